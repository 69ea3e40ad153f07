#include "app/tdateien.h"
#include "app/tmainform.h"
#include "app/windowplacement.h"
#include "explorer/list/qvfilelistview28.h"
#include "messagerecorder.h"
#include "privatesettings.h"
#include "testenv.h"

#include <QSplitter>
#include <gtest/gtest.h>

namespace {

// Which kept places are used and which give way to the default, on one screen of
// 1400 x 900 (a panel takes the top 30 pixels) and a second one right of it.
TEST(WindowPlacement, KeptPlacesOnAScreenAreUsedOthersFallBack)
{
    const QRect screen(0, 30, 1400, 870);
    const QRect second(1400, 0, 1024, 700);
    const QRect fallback(140, 90, 1120, 696);
    const struct
    {
        const char* what;
        QRect kept;
        QRect expected;
    } cases[] = {
        {"on the screen", QRect(100, 100, 900, 600), QRect(100, 100, 900, 600)},
        {"half off the left edge", QRect(-400, 100, 900, 600), QRect(-400, 100, 900, 600)},
        {"on the second screen", QRect(1500, 50, 800, 500), QRect(1500, 50, 800, 500)},
        {"larger than its screen", QRect(1400, 0, 2000, 1500), QRect(1400, 0, 1024, 700)},
        {"nothing kept", QRect(), fallback},
        {"right of every screen", QRect(5000, 100, 900, 600), fallback},
        {"below every screen", QRect(100, 2000, 900, 600), fallback},
        {"title bar above the top", QRect(100, -500, 900, 600), fallback},
        {"title bar under the panel", QRect(100, 10, 900, 600), fallback},
        {"only a sliver on the left", QRect(-880, 100, 900, 600), fallback},
    };
    for (const auto& c : cases)
        EXPECT_EQ(placement::keptOrDefault(c.kept, {screen, second}, fallback), c.expected)
            << c.what;
}

// A first start fills about 80 % of the screen; the list window lies beside the main
// window where there is room and never leaves the screen.
TEST(WindowPlacement, FirstStartFitsTheScreen)
{
    for (const QRect screen : {QRect(0, 0, 1400, 900), QRect(0, 0, 1024, 700)}) {
        const QRect main = placement::defaultMainRect(screen);
        EXPECT_EQ(main.width(), screen.width() * 4 / 5);
        EXPECT_EQ(main.height(), screen.height() * 4 / 5);
        EXPECT_TRUE(screen.contains(main));
        const QRect list = placement::defaultListRect(main, screen);
        EXPECT_TRUE(screen.contains(list)) << list.x() << "," << list.width();
        EXPECT_GE(list.width(), 560);
    }
    const QRect screen(0, 0, 2560, 1440);
    const QRect list = placement::defaultListRect(QRect(0, 0, 1200, 900), screen);
    EXPECT_GE(list.left(), 1200);
    EXPECT_EQ(list.top(), 0);
    EXPECT_EQ(list.height(), 900);
}

// What the user set survives a restart: the splits, the columns, the list window's
// place; a main window kept off every screen opens at the default place.
TEST(WindowSizes, SplitsColumnsAndPlacesSurviveARestart)
{
    TempDir dir;
    ScopedRecorder rec;
    usePrivateSettings(dir);
    auto form = std::make_unique<Tmainform>();
    auto* splitter = form->findChild<QSplitter*>(QStringLiteral("Splitter2"));
    ASSERT_NE(splitter, nullptr);
    splitter->setSizes({150, 300});
    const QList<int> split = splitter->sizes();
    form->FileList()->SetColWidth_Name(333);
    form->Zieldateien()->SetColWidth_Attr(77);
    form->Dateien()->ShowList();
    form->Dateien()->move(40, 50);
    form->Dateien()->resize(500, 320);
    form.reset();

    const QByteArray ini = fixture::readFile(dir / "settings/tobrin.ini");
    EXPECT_TRUE(ini.contains("[Fenster]")) << ini.constData();
    EXPECT_TRUE(ini.contains("Liste=40,50,500,320\n")) << ini.constData();

    form = std::make_unique<Tmainform>();
    splitter = form->findChild<QSplitter*>(QStringLiteral("Splitter2"));
    EXPECT_EQ(splitter->sizes(), split);
    EXPECT_EQ(form->FileList()->ColWidth_Name(), 333);
    EXPECT_EQ(form->Zieldateien()->ColWidth_Attr(), 77);
    EXPECT_EQ(form->Dateien()->KeptPlace().geometry, QRect(40, 50, 500, 320));
    form.reset();

    // Kept off the screen (another monitor that is gone): the default place.
    QByteArray edited = fixture::readFile(dir / "settings/tobrin.ini");
    const qsizetype at = edited.indexOf("Hauptfenster=");
    edited.insert(at + 13, "9000,9000,700,500\n; ");
    fixture::writeFile(dir / "settings/tobrin.ini", edited);
    form = std::make_unique<Tmainform>();
    const QRect screen = placement::screenAreaOf(form.get());
    EXPECT_EQ(QRect(form->pos(), form->size()), placement::defaultMainRect(screen));
}

} // namespace

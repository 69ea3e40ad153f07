#include "app/pathline.h"
#include "app/tmainform.h"
#include "explorer/list/qvfilelistview28.h"
#include "explorer/tree/qvdirtree21.h"
#include "messagerecorder.h"
#include "platform/desktop.h"
#include "platform/namecodec.h"
#include "privatesettings.h"
#include "testenv.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {
QString q(const QByteArray& b)
{
    return platform::decodeName(b);
}

// The path line of the source pane: it shows the list's folder, offers the folders of
// what is typed, opens a folder typed by hand and says why it refuses one that is none.
TEST(PathLine, ShowsCompletesAndOpensTheTypedFolder)
{
    TempDir dir;
    ScopedRecorder rec;
    usePrivateSettings(dir);
    for (const char* folder : {"src", "src/sub", "src/Stapel", "dst"})
        fixture::makeDir(dir / folder);
    fixture::writeFile(dir / "src/s-datei.txt", "x");
    const QString home = platform::homeDir() + QLatin1Char('/');
    fixture::makeDir(platform::encodeName(home + QStringLiteral("Bilder")));

    Tmainform form;
    form.Quellbaum()->OpenPath(q(dir / "src"));
    form.FileList()->SetDirectory(q(dir / "src"));
    PathLine* line = form.PathLineOf(0);
    EXPECT_EQ(line->text(), q(dir / "src/"));
    EXPECT_EQ(form.PathLineOf(1)->text(), QString()); // "My Computer"

    // Folders only, in the form they were typed in.
    EXPECT_EQ(line->Completions(q(dir / "src/S")),
              (QStringList{q(dir / "src/Stapel/"), q(dir / "src/sub/")}));
    EXPECT_EQ(line->Completions(QStringLiteral("~/Bi")).filter(QStringLiteral("Bilder")),
              QStringList{QStringLiteral("~/Bilder/")});
    EXPECT_TRUE(line->Completions(QStringLiteral("kein Pfad")).isEmpty());

    const struct
    {
        QString typed;
        QString opened; // the list's folder afterwards
        QString box;    // the error box, if any
    } cases[] = {
        {q(dir / "dst"), q(dir / "dst/"), QString()},
        {q(dir / "src/sub/"), q(dir / "src/sub/"), QString()},
        {QStringLiteral("../Stapel"), q(dir / "src/Stapel/"), QString()},
        {QStringLiteral("~/Bilder"), home + QStringLiteral("Bilder/"), QString()},
        {q(dir / "fehlt"), home + QStringLiteral("Bilder/"),
         QStringLiteral("Den Ordner gibt es nicht:\r") + q(dir / "fehlt")},
        {q(dir / "src/s-datei.txt"), home + QStringLiteral("Bilder/"),
         QStringLiteral("Das ist eine Datei, kein Ordner:\r") + q(dir / "src/s-datei.txt")},
    };
    form.FileList()->SetDirectory(q(dir / "src/sub"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        rec->shown.clear();
        line->setFocus();
        line->setText(c.typed);
        line->setModified(true);
        QTest::keyClick(line, Qt::Key_Return);
        EXPECT_EQ(form.FileList()->Directory(), c.opened);
        EXPECT_EQ(rec->texts(), c.box.isEmpty() ? QStringList() : QStringList{c.box});
        if (c.box.isEmpty()) {
            EXPECT_EQ(form.Quellbaum()->SelectedPath(), c.opened);
            EXPECT_EQ(line->text(), c.opened);
        } else {
            EXPECT_EQ(line->text(), c.typed); // left to be mended
        }
    }
    QTest::keyClick(line, Qt::Key_Escape);
    EXPECT_EQ(line->text(), home + QStringLiteral("Bilder/"));
}

} // namespace

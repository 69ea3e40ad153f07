/*
 * Checks two things the main window shows without being asked. The status line carries a hint
 * about the display filter. The target pane's list picks up a file copied into its folder. The
 * folders live in a temporary directory with private settings, and a message recorder answers the
 * filter's input box, so the panes are driven directly through the window.
 */
#include "app/tmainform.h"
#include "explorer/list/qvfilelistview28.h"
#include "explorer/tree/qvdirtree21.h"
#include "messagerecorder.h"
#include "platform/namecodec.h"
#include "privatesettings.h"
#include "testenv.h"

#include <QItemSelectionModel>
#include <QTest>
#include <gtest/gtest.h>

namespace {
QString q(const QByteArray& b)
{
    return platform::decodeName(b);
}

// Collects the list's row captions in row order, so a test can look for a name without knowing its
// row.
QStringList captions(const TQvFilelistView28* list)
{
    QStringList out;
    for (int row = 0; row < list->ItemCount(); ++row)
        out.append(list->ItemCaption(row));
    return out;
}

// The status line says how many files the display filter hides, and says nothing
// without a filter; files sent to a folder that the other pane shows appear there
// without a refresh.
TEST(VisibleState, FilterHintAndFilesSentToAShownFolder)
{
    TempDir dir;
    ScopedRecorder rec;
    usePrivateSettings(dir);
    fixture::makeDir(dir / "src");
    fixture::makeDir(dir / "src/sub.txt");
    // Three files with different extensions, so the masks below let through three, two or one of
    // them and the expected hints count 2, 1 and 0 hidden files.
    fixture::writeFile(dir / "src/a.txt", "a");
    fixture::writeFile(dir / "src/b.jpg", "b");
    fixture::writeFile(dir / "src/c.doc", "c");
    fixture::makeDir(dir / "dst");
    Tmainform form;
    form.Quellbaum()->OpenPath(q(dir / "src"));
    form.FileList()->SetDirectory(q(dir / "src"));
    form.Zielbaum()->OpenPath(q(dir / "dst"));
    form.Zieldateien()->SetDirectory(q(dir / "dst"));
    EXPECT_EQ(form.FilterHint(), QString());

    // Masks are applied in this order. The hint names the mask and counts the hidden files in the
    // singular or plural. It drops the count when nothing is hidden and is empty for *.*.
    const struct
    {
        const char* mask;
        const char* hint;
    } filters[] = {
        {"*.txt", "Anzeigefilter *.txt: 2 Dateien ausgeblendet"},
        {"*.txt; *.jpg", "Anzeigefilter *.txt; *.jpg: 1 Datei ausgeblendet"},
        {"*.txt;*.jpg;*.doc", "Anzeigefilter *.txt;*.jpg;*.doc"},
        {"*.*", ""},
    };
    for (const auto& f : filters) {
        // The queued answer takes the place of the filter's input box, so Anzeigefilter1Click
        // reads the mask without a user.
        rec->inputAnswers = {QString::fromUtf8(f.mask)};
        form.Anzeigefilter1Click();
        EXPECT_EQ(form.FilterHint(), QString::fromUtf8(f.hint)) << f.mask;
    }

    TQvFilelistView28* source = form.FileList();
    // Finds a.txt by its caption rather than by a fixed row number.
    for (int row = 0; row < source->ItemCount(); ++row)
        if (source->ItemCaption(row) == QStringLiteral("a.txt"))
            source->selectionModel()->select(source->ListModel()->index(row, 0),
                                             QItemSelectionModel::Select |
                                                 QItemSelectionModel::Rows);
    source->CopyToFolder(q(dir / "dst"));
    ASSERT_TRUE(fixture::exists(dir / "dst/a.txt"));
    // Nothing refreshes the target list here. The wait of up to 2000 ms passes only if the list
    // shows the new file by itself.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return captions(form.Zieldateien()).contains(QStringLiteral("a.txt")); }, 2000));
}

} // namespace

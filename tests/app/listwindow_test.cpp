#include "app/tdateien.h"
#include "app/tmainform.h"
#include "core/collectionlist.h"
#include "env/settings.h"
#include "explorer/list/qvfilelistview28.h"
#include "explorer/tree/qvdirtree21.h"
#include "messagerecorder.h"
#include "platform/filesystem.h"
#include "platform/namecodec.h"
#include "privatesettings.h"
#include "testenv.h"
#include "transferwait.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <cerrno>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString q(const QByteArray& b)
{
    return platform::decodeName(b);
}

// The main window with its list window, settings in a folder of their own.
struct ListWindow : ::testing::Test
{
    TempDir dir;
    ScopedRecorder rec;
    std::unique_ptr<Tmainform> form;
    Tdateien* list = nullptr;

    void SetUp() override
    {
        usePrivateSettings(dir);
        fixture::makeDir(dir / "src");
        fixture::makeDir(dir / "dst");
        form = std::make_unique<Tmainform>();
        list = form->Dateien();
    }

    QAction* action(const char* name) const
    {
        return list->Liste()->findChild<QAction*>(QString::fromLatin1(name));
    }
    QStringList lines() const { return form->Collection()->lines(); }
    // What the view shows in the column "Grund".
    QString reasonShown(int row) const
    {
        const QAbstractItemModel* m = list->Liste()->model();
        return m->data(m->index(row, CollectionList::ReasonColumn)).toString();
    }
    QString tooltip(int row) const
    {
        const CollectionList* c = form->Collection();
        return c->data(c->index(row), Qt::ToolTipRole).toString();
    }
    void openTarget(const QByteArray& path)
    {
        form->Zielbaum()->OpenPath(q(path));
        form->Zieldateien()->SetDirectory(form->Zielbaum()->SelectedPath());
    }
};
} // namespace

// Files dropped from another program are appended, byte for byte, unless listed
// already, and the status line counts them as after "hinzufügen"; folders and what is
// not there are left out.
TEST_F(ListWindow, DroppedFilesAreAppended)
{
    fixture::writeFile(dir / "src/a.txt", "aaaa");
    fixture::writeFile(dir / "src/caf\xe9 1.txt", "cc");
    fixture::makeDir(dir / "src/folder");
    form->Collection()->appendBatch({q(dir / "src/a.txt")});
    const QByteArray base = QByteArray(dir.path()).toPercentEncoding("/");
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), "# from a file manager\r\n"
                                                  "file://" +
                                                      base +
                                                      "src/caf%E9%201.txt\r\n"
                                                      "file://localhost" +
                                                      base +
                                                      "src/a.txt\r\n"
                                                      "file://" +
                                                      base +
                                                      "src/folder\r\n"
                                                      "file://" +
                                                      base +
                                                      "src/missing.txt\r\n"
                                                      "https://example.org/x.txt\r\n");

    // Onto the list itself and onto the rest of the window.
    for (QWidget* target : {list->Liste()->viewport(), static_cast<QWidget*>(list)}) {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &data,
                              Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        EXPECT_TRUE(drop.isAccepted());
    }
    const QString a = q(dir / "src/a.txt"), c = q(dir / "src/caf\xe9 1.txt");
    EXPECT_EQ(lines(), (QStringList{a, c}));
    EXPECT_EQ(form->StatusText(),
              QStringLiteral("2 Dateien mit 6 Bytes in der Liste, davon 0 neu"));

    // Nothing local to take: refused.
    QMimeData web;
    web.setData(QStringLiteral("text/uri-list"), "https://example.org/x.txt\r\n");
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->Liste()->viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

// Lines dragged out name their files as file URLs, every byte that is not plain
// percent-encoded.
TEST_F(ListWindow, LinesDragOutAsUriList)
{
    CollectionList* c = form->Collection();
    c->appendBatch({q("/tmp/a b.txt"), q("/tmp/caf\xe9"), q("/tmp/x\ny%")});
    EXPECT_TRUE(c->flags(c->index(0)).testFlag(Qt::ItemIsDragEnabled));
    EXPECT_EQ(list->Liste()->dragDropMode(), QAbstractItemView::DragOnly);
    std::unique_ptr<QMimeData> data(c->mimeData({c->index(2), c->index(0), c->index(1)}));
    EXPECT_EQ(data->data(QStringLiteral("text/uri-list")),
              "file:///tmp/a%20b.txt\r\nfile:///tmp/caf%E9\r\nfile:///tmp/x%0Ay%25\r\n");
    // What one list window gives, another takes back unchanged.
    fixture::writeFile(dir / "src/caf\xe9 b%.txt", "x");
    c->appendBatch({q(dir / "src/caf\xe9 b%.txt")});
    std::unique_ptr<QMimeData> own(c->mimeData({c->index(c->rowCount() - 1)}));
    Tdateien other(new CollectionList(list));
    EXPECT_EQ(other.DropFiles(own.get()), 1);
    EXPECT_EQ(other.Lines()->lines(), QStringList{q(dir / "src/caf\xe9 b%.txt")});
}

// The context menu saves the list and appends a saved one, awkward names included, and
// removes the marked lines like Delete.
TEST_F(ListWindow, SaveLoadAndRemoveFromTheContextMenu)
{
    EXPECT_EQ(action("Listespeichern")->text(), QStringLiteral("Liste speichern…"));
    EXPECT_EQ(action("Listeladen")->text(), QStringLiteral("Liste laden…"));
    EXPECT_EQ(action("Zeilenentfernen")->text(), QStringLiteral("Markierte Zeilen entfernen"));
    EXPECT_EQ(list->Liste()->contextMenuPolicy(), Qt::ActionsContextMenu);

    const QStringList paths{q(dir / "src/a.txt"), q(dir / "src/caf\xe9"), q(dir / "src/x\ny")};
    form->Collection()->appendBatch(paths);
    QString chosen = q(dir / "liste.lst");
    list->SetFileChooser([&](bool) { return chosen; });
    action("Listespeichern")->trigger();
    EXPECT_EQ(fixture::readFile(dir / "liste.lst"),
              dir / "src/a.txt\n\"" + dir / "src/caf\\xe9\"\n\"" + dir / "src/x\\ny\"\n");

    form->Dellisteclick();
    action("Listeladen")->trigger();
    EXPECT_EQ(form->StatusText(),
              QStringLiteral("3 Dateien mit 0 Bytes in der Liste, davon 3 neu"));
    form->Collection()->removeLine(1);
    action("Listeladen")->trigger(); // appends what is not listed
    EXPECT_EQ(lines(), (QStringList{paths[0], paths[2], paths[1]}));
    EXPECT_EQ(form->StatusText(),
              QStringLiteral("3 Dateien mit 0 Bytes in der Liste, davon 1 neu"));

    list->Liste()->selectionModel()->select(form->Collection()->index(0),
                                            QItemSelectionModel::Select);
    list->Liste()->selectionModel()->select(form->Collection()->index(2),
                                            QItemSelectionModel::Select);
    action("Zeilenentfernen")->trigger();
    EXPECT_EQ(lines(), QStringList{paths[2]});
    EXPECT_EQ(list->windowTitle(), QStringLiteral("2 Dateien gelöscht, 1 Datei verbleibt"));

    // Cancelled dialogs do nothing; files that cannot be read or written say so.
    chosen.clear();
    action("Listeladen")->trigger();
    action("Listespeichern")->trigger();
    EXPECT_TRUE(rec->shown.isEmpty());
    chosen = q(dir / "nowhere/liste.lst");
    action("Listeladen")->trigger();
    action("Listespeichern")->trigger();
    EXPECT_EQ(rec->texts(),
              (QStringList{QStringLiteral("Die Liste konnte nicht geladen werden:\r") + chosen +
                               QLatin1Char('\r') + platform::errorText(ENOENT),
                           QStringLiteral("Die Liste konnte nicht gespeichert werden:\r") + chosen +
                               QLatin1Char('\r') + platform::errorText(ENOENT)}));
    EXPECT_EQ(lines().size(), 1);
}

// During a transfer the bar below the list shows files and bytes, moving while a large
// file is copied, and no line can go under the running file; afterwards it hides, each
// line that stayed has its reason as tooltip and the closing box counts the reasons.
TEST_F(ListWindow, ProgressAndReasons)
{
    const qint64 big = 20 << 20;
    fixture::writeFile(dir / "src/big.bin", QByteArray(big, 'x'));
    fixture::writeFile(dir / "src/exists.txt", "new");
    fixture::writeFile(dir / "dst/exists.txt", "old");
    fixture::writeFile(dir / "src/ok.txt", "12345");
    const QStringList input{q(dir / "src/big.bin"), q(dir / "src/exists.txt"),
                            q(dir / "src/gone.txt"), QStringLiteral("relativ.txt"),
                            q(dir / "src/ok.txt")};
    form->Collection()->appendBatch(input);
    openTarget(dir / "dst");
    form->Item(QStringLiteral("Ueberschreiben"))->trigger(); // don't overwrite
    EXPECT_TRUE(list->ProgressPanel()->isHidden());

    // Inside the copy of the large file, at its first progress report (shown at once
    // here; a window waits 100 ms between two), while the job waits.
    list->SetProgressInterval(0);
    const InsideFile inside(*form, [&](qint64, qint64) {
        EXPECT_FALSE(list->ProgressPanel()->isHidden());
        EXPECT_TRUE(list->ProgressLabel()->text().startsWith(
            QStringLiteral("0 von 5 Dateien, 8,0 MB von 20,0 MB")))
            << list->ProgressLabel()->text().toStdString();
        EXPECT_EQ(list->ProgressBar()->value(), 399); // 8 MiB of 20 MiB + 8 bytes
        // Lines may go while the job runs: it works on the list as it was.
        EXPECT_TRUE(action("Zeilenentfernen")->isEnabled());
        // The source grows while it is copied: that file must fail.
        fixture::writeFile(dir / "src/big.bin", QByteArray(big + 1, 'y'));
    });
    form->Aktionclick();
    waitForTransfer(*form);
    EXPECT_TRUE(inside.seen());
    EXPECT_TRUE(list->ProgressPanel()->isHidden());

    const QStringList stayed{input[0], input[1], input[2], input[3]};
    ASSERT_EQ(lines(), stayed);
    const char* const reasons[] = {"Quelle hat sich beim Kopieren geändert",
                                   "Datei existiert bereits", "Quelldatei nicht gefunden",
                                   "Kein absoluter Pfad"};
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(tooltip(row), QString::fromUtf8(reasons[row])) << row;
    EXPECT_EQ(
        rec->texts().last(),
        QStringLiteral("1 Datei in ") + q(dir / "dst/") +
            QStringLiteral(" kopiert\r"
                           "1 Datei nicht übertragen: Quelle hat sich beim Kopieren geändert\r"
                           "1 Datei nicht übertragen: Datei existiert bereits\r"
                           "1 Datei nicht übertragen: Quelldatei nicht gefunden\r"
                           "1 Datei nicht übertragen: Kein absoluter Pfad\r\r"
                           "1 Datei wurde nicht übertragen, weil ihr Name am Ziel vergeben ist.\r"
                           "Jetzt umbenennen (\"NAME (2).EXT\" …) und übertragen?"));
    EXPECT_EQ(form->StatusText(),
              QStringLiteral("1 Datei in ") + q(dir / "dst/") +
                  QStringLiteral(" kopiert, 4 fehlgeschlagen – 4 Dateien mit ") +
                  QLocale(QLocale::German).toString(big + 1 + 3) +
                  QStringLiteral(" Bytes (20,0 MB) in der Liste"));

    // The next run keeps only its own reasons: a read-only target now, and the lines that
    // went have none.
    form->Item(QStringLiteral("Ueberschreiben"))->trigger();
    ::chmod((dir / "dst/exists.txt").constData(), 0444);
    form->Collection()->removeRows(QList<int>{2, 3});
    form->Aktionclick();
    waitForTransfer(*form);
    EXPECT_EQ(lines(), QStringList{input[1]});
    EXPECT_EQ(tooltip(0), QStringLiteral("Ziel ist schreibgeschützt"));
    EXPECT_EQ(form->Collection()->failureReason(input[0]), QString());
    EXPECT_EQ(rec->texts().last(), QStringLiteral("1 Datei in ") + q(dir / "dst/") +
                                       QStringLiteral(" kopiert\r1 Datei nicht übertragen: "
                                                      "Ziel ist schreibgeschützt\r\r"
                                                      "1 Datei wurde nicht übertragen, weil ihr "
                                                      "Name am Ziel vergeben ist.\r"
                                                      "Jetzt umbenennen (\"NAME (2).EXT\" …) und "
                                                      "übertragen?"));
}

// Escape pressed while a large file is copied stops at once: that file fails and
// stays listed with the next, nothing of it is left at the target, the bar goes, and
// the closing box counts what was done and what is left.
TEST_F(ListWindow, EscapeInsideAFileStopsAtOnce)
{
    const qint64 big = 20 << 20;
    fixture::writeFile(dir / "src/big.bin", QByteArray(big, 'x'));
    fixture::writeFile(dir / "src/next.txt", "n");
    form->Collection()->appendBatch({q(dir / "src/big.bin"), q(dir / "src/next.txt")});
    openTarget(dir / "dst");
    const InsideFile inside(
        *form, [&](qint64, qint64) { QTest::keyClick(list->Liste(), Qt::Key_Escape); });
    form->Aktionclick();
    waitForTransfer(*form);
    EXPECT_TRUE(inside.seen());
    EXPECT_TRUE(fixture::names(dir / "dst").isEmpty());
    EXPECT_EQ(lines(), (QStringList{q(dir / "src/big.bin"), q(dir / "src/next.txt")}));
    EXPECT_EQ(reasonShown(0), QStringLiteral("Abgebrochen"));
    EXPECT_TRUE(list->ProgressPanel()->isHidden());
    EXPECT_EQ(rec->texts(),
              QStringList{QStringLiteral("Angehalten: 0 Dateien in ") + q(dir / "dst/") +
                          QStringLiteral(" kopiert\r1 Datei nicht übertragen: Abgebrochen\r"
                                         "1 Datei offen, sie bleibt in der Liste")});
}

// After a run with failures each failed row names its reason in the column "Grund".
// "Nur fehlgeschlagene erneut versuchen" (context menu or Ctrl+R) tries exactly those
// lines with the window's current options: a line added since stays untried and without
// reason, the fixed ones go, one that fails again shows its new reason; a retry that is
// stopped leaves the lines it did not reach their reasons. The command is disabled while
// a transfer runs (the view is held then, and painted again afterwards) and when no line
// failed.
TEST_F(ListWindow, FailedLinesShowTheirReasonAndAreRetried)
{
    fixture::writeFile(dir / "src/exists.txt", "new");
    fixture::writeFile(dir / "dst/exists.txt", "old");
    fixture::writeFile(dir / "src/ok.txt", "ok");
    fixture::writeFile(dir / "src/stuck.txt", "new");
    fixture::writeFile(dir / "dst/stuck.txt", "old");
    ::chmod((dir / "dst/stuck.txt").constData(), 0444);
    const QString exists = q(dir / "src/exists.txt"), ok = q(dir / "src/ok.txt"),
                  gone = q(dir / "src/gone.txt"), stuck = q(dir / "src/stuck.txt");
    form->Collection()->appendBatch({exists, ok, gone, stuck});
    openTarget(dir / "dst");
    form->Item(QStringLiteral("Ueberschreiben"))->trigger(); // don't overwrite
    QAction* retry = action("Fehlgeschlageneerneut");
    EXPECT_EQ(retry->text(), QStringLiteral("Nur fehlgeschlagene erneut versuchen"));
    EXPECT_EQ(retry->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    EXPECT_FALSE(retry->isEnabled());
    const QAbstractItemModel* shown = list->Liste()->model();
    EXPECT_EQ(shown->headerData(CollectionList::PathColumn, Qt::Horizontal).toString(),
              QStringLiteral("Datei"));
    EXPECT_EQ(shown->headerData(CollectionList::ReasonColumn, Qt::Horizontal).toString(),
              QStringLiteral("Grund"));

    // Between two files of the run, after the first one failed.
    QSignalSpy requested(list, &Tdateien::RetryFailedRequested);
    bool during = false;
    std::optional<AfterFile> first;
    first.emplace(*form, 1, [&] {
        during = true;
        EXPECT_EQ(form->Collection()->failedCount(), 1);
        EXPECT_FALSE(retry->isEnabled());
        list->RetryFailed();
        EXPECT_TRUE(list->Liste()->Held());
    });
    form->Aktionclick();
    waitForTransfer(*form);
    EXPECT_TRUE(during);
    EXPECT_EQ(requested.count(), 0);
    EXPECT_FALSE(list->Liste()->Held());
    EXPECT_TRUE(list->Liste()->updatesEnabled());
    ASSERT_EQ(lines(), (QStringList{exists, gone, stuck}));
    EXPECT_EQ(reasonShown(0), QStringLiteral("Datei existiert bereits"));
    EXPECT_EQ(reasonShown(1), QStringLiteral("Quelldatei nicht gefunden"));
    EXPECT_EQ(reasonShown(2), QStringLiteral("Datei existiert bereits"));
    EXPECT_EQ(tooltip(1), QStringLiteral("Quelldatei nicht gefunden"));
    for (int row = 0; row < 3; ++row) // no reason cut short
        EXPECT_GE(list->Liste()->columnWidth(CollectionList::ReasonColumn),
                  list->Liste()
                      ->sizeHintForIndex(shown->index(row, CollectionList::ReasonColumn))
                      .width());
    EXPECT_TRUE(retry->isEnabled());

    // A line added since; two faults mended; overwriting allowed now, which the
    // read-only target still refuses.
    fixture::writeFile(dir / "src/later.txt", "later");
    const QString later = q(dir / "src/later.txt");
    form->Collection()->appendBatch({later});
    EXPECT_EQ(reasonShown(3), QString());
    ::unlink((dir / "dst/exists.txt").constData());
    fixture::writeFile(dir / "src/gone.txt", "back");
    form->Item(QStringLiteral("Ueberschreiben"))->trigger();

    // Stopped after the first file: the lines it did not reach keep their reasons.
    rec->shown.clear();
    first.emplace(*form, 1, [&] { form->SetAbbruch(true); });
    retry->trigger();
    waitForTransfer(*form);
    EXPECT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.last().first().toStringList(), (QStringList{exists, gone, stuck}));
    EXPECT_EQ(lines(), (QStringList{gone, stuck, later}));
    EXPECT_EQ(reasonShown(0), QStringLiteral("Quelldatei nicht gefunden"));
    EXPECT_EQ(reasonShown(1), QStringLiteral("Datei existiert bereits"));
    EXPECT_EQ(reasonShown(2), QString());
    EXPECT_EQ(fixture::readFile(dir / "dst/exists.txt"), "new");
    EXPECT_EQ(rec->texts(),
              QStringList{QStringLiteral("Angehalten: 1 Datei in ") + q(dir / "dst/") +
                          QStringLiteral(" kopiert\r2 Dateien offen, sie bleiben in der Liste")});

    // Ctrl+R in the list window tries the two again.
    first.reset();
    rec->shown.clear();
    list->ShowList();
    ASSERT_TRUE(QTest::qWaitForWindowActive(list));
    list->Liste()->setFocus();
    QTest::keyClick(list->Liste(), Qt::Key_R, Qt::ControlModifier);
    waitForTransfer(*form);
    EXPECT_EQ(requested.count(), 2);
    EXPECT_EQ(requested.last().first().toStringList(), (QStringList{gone, stuck}));
    EXPECT_EQ(lines(), (QStringList{stuck, later}));
    EXPECT_EQ(reasonShown(0), QStringLiteral("Ziel ist schreibgeschützt"));
    EXPECT_EQ(reasonShown(1), QString());
    EXPECT_EQ(fixture::readFile(dir / "dst/gone.txt"), "back");
    EXPECT_EQ(fixture::readFile(dir / "dst/stuck.txt"), "old");
    EXPECT_FALSE(fixture::exists(dir / "dst/later.txt"));
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("1 Datei in ") + q(dir / "dst/") +
                                        QStringLiteral(" kopiert\r1 Datei nicht übertragen: "
                                                       "Ziel ist schreibgeschützt\r\r"
                                                       "1 Datei wurde nicht übertragen, weil ihr "
                                                       "Name am Ziel vergeben ist.\r"
                                                       "Jetzt umbenennen (\"NAME (2).EXT\" …) "
                                                       "und übertragen?")});
    EXPECT_TRUE(retry->isEnabled());

    // The failed line deleted: nothing is left to retry.
    list->Liste()->selectionModel()->select(form->Collection()->index(0),
                                            QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(list->Liste(), Qt::Key_Delete);
    EXPECT_EQ(lines(), QStringList{later});
    EXPECT_FALSE(retry->isEnabled());
    QTest::keyClick(list->Liste(), Qt::Key_R, Qt::ControlModifier);
    waitForTransfer(*form);
    EXPECT_EQ(requested.count(), 2);
    EXPECT_FALSE(fixture::exists(dir / "dst/later.txt"));
}

// After a run with failures the window is in front and shows each line that stayed
// with its size, its state and its reason, and below the table the count and the
// bytes. Sorted by a column, Delete still removes the lines marked in the view; Escape
// closes the window when no transfer runs.
TEST_F(ListWindow, TableAfterARunWithFailures)
{
    fixture::writeFile(dir / "src/big.bin", QByteArray(1536 * 1024, 'x'));
    fixture::writeFile(dir / "dst/big.bin", "old");
    fixture::writeFile(dir / "src/ok.txt", "ok");
    fixture::writeFile(dir / "src/small.txt", "12345");
    fixture::writeFile(dir / "dst/small.txt", "old");
    const QString big = q(dir / "src/big.bin"), ok = q(dir / "src/ok.txt"),
                  gone = q(dir / "src/gone.txt"), small = q(dir / "src/small.txt");
    form->Collection()->appendBatch({big, ok, gone, small});
    openTarget(dir / "dst");
    form->Item(QStringLiteral("Ueberschreiben"))->trigger(); // don't overwrite
    list->hide();
    form->Aktionclick();
    waitForTransfer(*form);
    EXPECT_TRUE(list->isVisible());

    const QAbstractItemModel* shown = list->Liste()->model();
    QStringList headers;
    for (int column = 0; column < shown->columnCount(); ++column)
        headers.append(shown->headerData(column, Qt::Horizontal).toString());
    EXPECT_EQ(headers, (QStringList{QStringLiteral("Datei"), QStringLiteral("Größe"),
                                    QStringLiteral("Status"), QStringLiteral("Grund")}));
    const auto row = [&](int r) {
        QStringList cells;
        for (int column = 0; column < shown->columnCount(); ++column)
            cells.append(shown->data(shown->index(r, column)).toString());
        return cells;
    };
    ASSERT_EQ(shown->rowCount(), 3);
    EXPECT_EQ(row(0), (QStringList{big, QStringLiteral("1,5 MB"), QStringLiteral("Fehlgeschlagen"),
                                   QStringLiteral("Datei existiert bereits")}));
    EXPECT_EQ(row(1),
              (QStringList{gone, QStringLiteral("0 Bytes"), QStringLiteral("Fehlgeschlagen"),
                           QStringLiteral("Quelldatei nicht gefunden")}));
    EXPECT_EQ(row(2),
              (QStringList{small, QStringLiteral("5 Bytes"), QStringLiteral("Fehlgeschlagen"),
                           QStringLiteral("Datei existiert bereits")}));
    EXPECT_EQ(list->Summary()->text(), QStringLiteral("3 Dateien, 1,5 MB, davon 3 fehlgeschlagen"));
    EXPECT_TRUE(form->StatusText().endsWith(
        QStringLiteral("3 Dateien mit 1.572.869 Bytes (1,5 MB) in der Liste")))
        << form->StatusText().toStdString();

    // A line added since waits.
    const QString later = q(dir / "src/ok.txt");
    form->Collection()->appendBatch({later});
    EXPECT_EQ(row(3).mid(1),
              (QStringList{QStringLiteral("2 Bytes"), QStringLiteral("Wartet"), QString()}));

    // Sorted by size, smallest first, by a click on the header; the view's first two
    // rows are the list's lines 1 and 3.
    QHeaderView* header = list->Liste()->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(CollectionList::SizeColumn) +
                                 header->sectionSize(CollectionList::SizeColumn) / 2,
                             header->height() / 2));
    EXPECT_EQ(list->SortColumn(), CollectionList::SizeColumn);
    shown = list->Liste()->model();
    EXPECT_EQ(row(0).first(), gone);
    EXPECT_EQ(row(1).first(), later);
    EXPECT_EQ(row(3).first(), big);
    list->Liste()->clearSelection();
    for (int r : {0, 1})
        list->Liste()->selectionModel()->select(shown->index(r, 0), QItemSelectionModel::Select |
                                                                        QItemSelectionModel::Rows);
    list->Liste()->setFocus();
    QTest::keyClick(list->Liste(), Qt::Key_Delete);
    EXPECT_EQ(lines(), (QStringList{big, small}));
    EXPECT_EQ(list->windowTitle(), QStringLiteral("2 Dateien gelöscht, 2 Dateien verbleiben"));

    QTest::keyClick(list->Liste(), Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
}

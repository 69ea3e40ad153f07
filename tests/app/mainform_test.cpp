/*
 * Drives the main window of a file-transfer program through its menu actions, its source and
 * target panes and its list window, and checks what the user would see. Each test gets a fresh
 * fixture: a temporary folder with private settings, a small source tree, an empty dst folder and
 * a new Tmainform. A ScopedRecorder captures every message box and input prompt and feeds scripted
 * answers, so tests compare box titles, texts and details instead of showing dialogs. Runs started
 * with Aktionclick go on a job thread, so tests call waitForTransfer before they look at the
 * collection's lines, the status line or the files on disk.
 */
#include "app/tdateien.h"
#include "app/tmainform.h"
#include "core/collectionlist.h"
#include "core/listfile.h"
#include "env/settings.h"
#include "explorer/list/qvfilelistview28.h"
#include "explorer/tree/qvdirtree21.h"
#include "messagerecorder.h"
#include "platform/desktop.h"
#include "platform/namecodec.h"
#include "privatesettings.h"
#include "testenv.h"
#include "transferwait.h"

#include <QAction>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLibraryInfo>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <QTranslator>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Turns a byte path into the QString the views and the collection hold, through the platform's
// name codec. Paths with non-ASCII bytes, such as the .doc file made in SetUp, then compare equal
// to what the form reports.
QString q(const QByteArray& b)
{
    return platform::decodeName(b);
}

// Makes dir the process's current directory for one scope.
class CurrentDir
{
public:
    // The old directory is read before the change so that the destructor can return to it. The
    // target is created first so chdir has somewhere to go. A failed chdir only records a test
    // failure, and the test goes on in the old directory.
    explicit CurrentDir(const QByteArray& dir)
    {
        char buffer[4096];
        if (::getcwd(buffer, sizeof buffer))
            m_old = buffer;
        fixture::makeDir(dir);
        if (::chdir(dir.constData()) != 0)
            ADD_FAILURE() << "chdir " << dir.constData();
    }
    // Goes back only when getcwd succeeded. The working directory is process-wide, so leaving it
    // changed would move every relative path used after this scope.
    ~CurrentDir()
    {
        if (!m_old.isEmpty() && ::chdir(m_old.constData()) != 0)
            ADD_FAILURE() << "chdir back";
    }

private:
    // Stays empty when getcwd failed or the path did not fit the 4096-byte buffer. In that case
    // the destructor does nothing.
    QByteArray m_old;
};

// A program path of its own, so the settings of each test live in a fresh folder.
struct MainformFixture : ::testing::Test
{
    // Root of everything the test writes. Operator / appends a path segment and yields bytes that
    // can be extended further with +.
    TempDir dir;
    // Holds the boxes shown (title, text, details, helpUrl) and the input prompts asked, as
    // "title|prompt". It answers prompts from inputAnswers and boxes from answers, in order.
    ScopedRecorder rec;
    // Declared last, so it is destroyed first. Closing the form, which saves the settings,
    // therefore still finds the recorder and the temporary folder in place.
    std::unique_ptr<Tmainform> form;

    // Sizes matter for the status texts checked later: a.txt has 4 bytes, b.txt 2, the .doc file 1
    // and sub/d.txt 3. So a.txt plus the .doc file make 5, a.txt plus b.txt make 6, all three .txt
    // files make 9, and all four files make 10.
    void SetUp() override
    {
        // Must come before the form is built, so the form reads and writes its ini under dir
        // rather than in the user's real settings.
        usePrivateSettings(dir);
        fixture::makeDir(dir / "src");
        fixture::writeFile(dir / "src/a.txt", "aaaa");
        fixture::writeFile(dir / "src/b.txt", "bb");
        fixture::writeFile(dir / "src/c\xe4.doc", "c");
        fixture::makeDir(dir / "src/sub");
        fixture::writeFile(dir / "src/sub/d.txt", "ddd");
        fixture::makeDir(dir / "dst");
        // Built after the tree exists, so the views list these files when they first open.
        form = std::make_unique<Tmainform>();
    }

    // Looks an action up by its object name. Tests that dereference the result rely on that name
    // existing.
    QAction* item(const char* name) const { return form->Item(QString::fromLatin1(name)); }

    // Shows dir in the source list and selects the rows whose captions are given.
    void selectInSource(const QByteArray& path, const QStringList& captions)
    {
        // The list is pointed at the tree's SelectedPath rather than at path itself, so it holds
        // the same spelling the tree keeps, which ends in a slash.
        form->Quellbaum()->OpenPath(q(path));
        TQvFilelistView28* list = form->FileList();
        list->SetDirectory(form->Quellbaum()->SelectedPath());
        // Clearing first means only the given captions end up selected. A caption with no matching
        // row is simply skipped.
        list->clearSelection();
        for (int row = 0; row < list->ItemCount(); ++row)
            if (captions.contains(list->ItemCaption(row)))
                list->selectionModel()->select(list->model()->index(row, 0),
                                               QItemSelectionModel::Select |
                                                   QItemSelectionModel::Rows);
    }

    void openTarget(const QByteArray& path)
    {
        // Same pattern as selectInSource: the target list follows the target tree's selected path.
        form->Zielbaum()->OpenPath(q(path));
        form->Zieldateien()->SetDirectory(form->Zielbaum()->SelectedPath());
    }

    // The collection's paths, in the order they were added.
    QStringList lines() const { return form->Collection()->lines(); }
};
} // namespace

// Kopieren and Verschieben behave as a pair, one checked at a time, and the Aktion text follows
// whichever is checked. Ueberschreiben toggles on its own.
TEST_F(MainformFixture, MenuOptionsAndCaptions)
{
    EXPECT_EQ(form->objectName(), QStringLiteral("Tmainform"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tobrin"));
    EXPECT_EQ(form->Groupbox1()->title(), QStringLiteral("Quelle"));
    EXPECT_EQ(form->Groupbox2()->title(), QStringLiteral("Ziel"));
    EXPECT_EQ(item("Aktion")->text(), QStringLiteral("&Dateien kopieren"));
    EXPECT_TRUE(item("Kopieren")->isChecked());
    for (const char* off : {"Verschieben", "Ueberschreiben", "Umbenennen", "Attribute",
                            "Verzeichnisstrukturerhalten"})
        EXPECT_FALSE(item(off)->isChecked()) << off;

    item("Verschieben")->trigger();
    EXPECT_EQ(item("Aktion")->text(), QStringLiteral("&Dateien verschieben"));
    EXPECT_FALSE(item("Kopieren")->isChecked());
    item("Verschieben")->trigger(); // choosing the checked one again changes nothing
    EXPECT_TRUE(item("Verschieben")->isChecked());
    item("Kopieren")->trigger();
    EXPECT_EQ(item("Aktion")->text(), QStringLiteral("&Dateien kopieren"));
    EXPECT_FALSE(item("Verschieben")->isChecked());
    item("Ueberschreiben")->trigger();
    EXPECT_TRUE(item("Ueberschreiben")->isChecked());
    item("Ueberschreiben")->trigger();
    EXPECT_FALSE(item("Ueberschreiben")->isChecked());

    // Shortcut texts come from the toolkit's German translation.
    QTranslator german;
    // ASSERT, because the shortcut texts below only read "Strg" when Qt's German translation is
    // installed. If loading fails, the test stops before the translator is installed.
    ASSERT_TRUE(german.load(QStringLiteral("qtbase_de"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    // With the translator installed, NativeText renders the Ctrl modifier in German.
    QCoreApplication::installTranslator(&german);
    EXPECT_EQ(item("Hinzufuegen")->shortcut().toString(QKeySequence::NativeText),
              QStringLiteral("Strg+C"));
    EXPECT_EQ(item("Dateiensuchen1")->shortcut().toString(QKeySequence::NativeText),
              QStringLiteral("Strg+F"));
    // Removed before the local translator is destroyed, because installTranslator does not take
    // ownership of it.
    QCoreApplication::removeTranslator(&german);
}

TEST_F(MainformFixture, SourcePaneTakesHalfTheOuterWidth)
{
    form->show();
    // Lets the window be shown first, so frameGeometry includes the decorations when the frame
    // width is measured.
    QCoreApplication::processEvents();
    // resize() sets the inner size; the outer one adds the frame.
    const int frame = form->frameGeometry().width() - form->width();
    // An odd outer width shows the half is rounded down: 1001 / 2 gives 500.
    form->resize(1001 - frame, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Groupbox1()->width(), form->frameGeometry().width() / 2);
    EXPECT_EQ(form->frameGeometry().width(), 1001);
    EXPECT_EQ(form->Groupbox1()->width(), 500);
}

TEST_F(MainformFixture, AddMarkedFilesAndTotals)
{
    // With nothing selected, adding gives an error box whose help link points at anchor 200 of the
    // help page.
    item("Hinzufuegen")->trigger();
    ASSERT_EQ(rec->shown.size(), 1);
    EXPECT_EQ(rec->shown[0].title, QStringLiteral("Fehler"));
    EXPECT_EQ(rec->shown[0].text,
              QStringLiteral("Es sind keine Dateien markiert!\rMarkieren sie in der linken "
                             "Dateienliste Dateien mit Shif / STRG+Mausklick"));
    EXPECT_TRUE(rec->shown[0].helpUrl.endsWith(QStringLiteral(".html#200")));

    // Only the two files are added. The folder sub and the " Up one level" row are selected but
    // not taken, and the lines keep the list's order.
    selectInSource(dir / "src", {QStringLiteral("a.txt"), q("c\xe4.doc"), QStringLiteral("sub"),
                                 QStringLiteral(" Up one level")});
    form->Hinzufuegenclick();
    const QString src = q(dir / "src/");
    EXPECT_EQ(lines(), (QStringList{src + QStringLiteral("a.txt"), src + q("c\xe4.doc")}));
    EXPECT_TRUE(form->Dateien()->isVisible());
    EXPECT_EQ(form->StatusText(),
              QStringLiteral("2 Dateien mit 5 Bytes in der Liste, davon 2 neu"));

    // The same files again: nothing new.
    form->Hinzufuegenclick();
    EXPECT_EQ(form->Auswahlliste().size(), 2);
    EXPECT_EQ(form->StatusText(),
              QStringLiteral("2 Dateien mit 5 Bytes in der Liste, davon 0 neu"));

    // The 5 bytes in the list show as 0 KB in the information box.
    form->Information1Click();
    EXPECT_EQ(rec->shown.last().title, QStringLiteral("Informationen"));
    EXPECT_EQ(rec->shown.last().text,
              QStringLiteral("Selektiert: 2 Dateien\rmit einer Größe von 0 KB"));

    // Clearing empties both the collection and Auswahlliste. The status then drops its "davon …
    // neu" part.
    form->Dellisteclick();
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_TRUE(form->Auswahlliste().isEmpty());
    EXPECT_EQ(form->StatusText(), QStringLiteral("0 Dateien mit 0 Bytes in der Liste"));
}

TEST_F(MainformFixture, ListWindowKeys)
{
    // These paths name no existing files. The list window and deletion work on the text lines
    // alone.
    QStringList five;
    for (int i = 0; i < 5; ++i)
        five.append(q(dir / "src/") + QString::number(i));
    form->Collection()->appendBatch(five);
    Tdateien* dateien = form->Dateien();
    EXPECT_EQ(dateien->windowTitle(), QStringLiteral("Dateiliste"));
    dateien->ShowList();
    QTreeView* liste = dateien->Liste();
    liste->setFocus();
    liste->setCurrentIndex(liste->model()->index(0, 0));
    // A plain arrow key only moves the current row. The title already reports 0 deleted and 5
    // remaining.
    QTest::keyClick(liste, Qt::Key_Down);
    EXPECT_EQ(dateien->windowTitle(), QStringLiteral("0 Dateien gelöscht, 5 Dateien verbleiben"));

    liste->clearSelection();
    for (int row : {0, 2, 4})
        liste->selectionModel()->select(liste->model()->index(row, 0), QItemSelectionModel::Select);
    // Shift+Delete removes the three selected rows, rows 0, 2 and 4, and leaves paths 1 and 3 in
    // their order.
    QTest::keyClick(liste, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(dateien->windowTitle(), QStringLiteral("3 Dateien gelöscht, 2 Dateien verbleiben"));
    EXPECT_EQ(lines(), (QStringList{five[1], five[3]}));

    EXPECT_FALSE(form->Abbruch());
    // Escape in the list window sets the form's abort flag even when no run is going on.
    QTest::keyClick(liste, Qt::Key_Escape);
    EXPECT_TRUE(form->Abbruch());
}

TEST_F(MainformFixture, SearchAndDisplayFilter)
{
    // With no source folder chosen, the search asks nothing and only shows this error.
    form->Dateiensuchen1Click();
    ASSERT_EQ(rec->texts(), QStringList{QStringLiteral(
                                "Zuerst im Linken Baum ein Laufwerk / Verzeichnis auswählen !")});

    selectInSource(dir / "src", {});
    rec->inputAnswers = {QStringLiteral("*.TXT")};
    // The prompt names the folder searched. The upper-case mask still finds a.txt, b.txt and
    // sub/d.txt, so matching ignores letter case.
    form->Dateiensuchen1Click();
    EXPECT_EQ(rec->inputs.last(),
              QStringLiteral("Dateien suchen|Suche in Unterverzeichnissen von\r\n") +
                  q(dir / "src/"));
    EXPECT_EQ(form->Suchfilter(), QStringLiteral("*.TXT"));
    QStringList found = lines();
    EXPECT_EQ(found.size(), 3);
    EXPECT_EQ(found.last(), q(dir / "src/sub/d.txt")); // subfolders after the folder's files

    // Cancel keeps the mask; the display filter only touches the source list.
    form->Dateiensuchen1Click();
    EXPECT_EQ(form->Suchfilter(), QStringLiteral("*.TXT"));
    EXPECT_EQ(lines().size(), 3);

    rec->inputAnswers = {QStringLiteral("*.doc;*.txt")};
    form->Anzeigefilter1Click();
    EXPECT_EQ(rec->inputs.last(),
              QStringLiteral("Filter eingeben|Mehere Auswahlkriterien mit \";\" trennen"));
    // The display filter applies to the source list only. The target list keeps "*.*".
    EXPECT_EQ(form->FileList()->Mask(), QStringLiteral("*.doc;*.txt"));
    EXPECT_EQ(form->Zieldateien()->Mask(), QStringLiteral("*.*"));
    form->Anzeigefilter1Click(); // cancelled
    EXPECT_EQ(form->FileList()->Mask(), QStringLiteral("*.doc;*.txt"));
}

// The search takes a ";" list of masks like the display filter, blanks around each one
// ignored; a file that several masks match is listed once. A search that finds nothing
// says so with the mask as typed.
TEST_F(MainformFixture, SearchTakesAListOfMasks)
{
    const QString src = q(dir / "src/");
    selectInSource(dir / "src", {});
    // a.txt matches both "a*" and "*.txt" but is listed once. The four files found total 4+2+1+3 =
    // 10 bytes.
    rec->inputAnswers = {QStringLiteral(" *.DOC ; a*;*.txt ")};
    form->Dateiensuchen1Click();
    QStringList found = lines();
    ASSERT_EQ(found.size(), 4);
    EXPECT_EQ(found.last(), src + QStringLiteral("sub/d.txt"));
    found.sort();
    EXPECT_EQ(found, (QStringList{src + QStringLiteral("a.txt"), src + QStringLiteral("b.txt"),
                                  src + q("c\xe4.doc"), src + QStringLiteral("sub/d.txt")}));
    EXPECT_EQ(form->StatusText(),
              QStringLiteral("4 Dateien mit 10 Bytes in der Liste, davon 4 neu"));

    // A search that finds nothing leaves the list at 4 lines. It reports through the status line,
    // with the mask exactly as typed, and shows no box.
    rec->inputAnswers = {QStringLiteral("*.jpg; *.png")};
    form->Dateiensuchen1Click();
    EXPECT_EQ(form->Suchfilter(), QStringLiteral("*.jpg; *.png"));
    EXPECT_EQ(lines().size(), 4);
    EXPECT_EQ(form->StatusText(), QStringLiteral("Keine Dateien gefunden für *.jpg; *.png – 4 "
                                                 "Dateien mit 10 Bytes in der Liste"));
    EXPECT_TRUE(rec->shown.isEmpty()) << rec->texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(MainformFixture, TransferPreconditionsAndRun)
{
    // Even a refused run is waited for like any other, so its box is in rec before the check.
    form->Aktionclick();
    waitForTransfer(*form);
    EXPECT_EQ(rec->texts().last(),
              QStringLiteral("Zuerst im Rechten Baum das Zielverzeichnis auswählen !"));

    // The root of the target tree names no directory.
    form->Zielbaum()->OpenPath(q(dir / "dst"));
    // The tree's root row names no folder, so the run is refused just as when nothing is selected.
    form->Zielbaum()->SetSelectedPath(QStringLiteral("My Computer"));
    form->Aktionclick();
    waitForTransfer(*form);
    EXPECT_EQ(rec->shown.last().title, QStringLiteral("Fehler"));
    EXPECT_EQ(rec->texts().last(),
              QStringLiteral("Zuerst im Rechten Baum das Zielverzeichnis auswählen !"));

    // A real target with an empty list gives an information box, not an error.
    openTarget(dir / "dst");
    form->Aktionclick();
    waitForTransfer(*form);
    EXPECT_EQ(rec->shown.last().title, QStringLiteral("Informationen"));
    EXPECT_EQ(rec->texts().last(), QStringLiteral("Keine Dateien in der Liste"));

    const QString src = q(dir / "src/");
    // One of the three paths does not exist. It fails, and it is the only line left in the list
    // afterwards.
    form->Collection()->appendBatch({src + QStringLiteral("a.txt"), src + QStringLiteral("missing"),
                                     src + QStringLiteral("sub/d.txt")});
    item("Verschieben")->trigger();
    // With the structure kept, each file lands under dst followed by its full source path. That is
    // why the expected paths below join dst, dir.path() and src.
    item("Verzeichnisstrukturerhalten")->trigger();
    form->Aktionclick();
    waitForTransfer(*form);
    const QString status =
        QStringLiteral("2 Dateien in ") + q(dir / "dst/") + QStringLiteral(" verschoben");
    EXPECT_EQ(form->StatusText(),
              status + QStringLiteral(", 1 fehlgeschlagen – 1 Datei mit 0 Bytes in der Liste"));
    // The closing box adds why the line that stayed failed.
    EXPECT_EQ(rec->texts().last(),
              status + QStringLiteral("\r1 Datei nicht übertragen: Quelldatei nicht gefunden"));
    EXPECT_EQ(lines(), QStringList{src + QStringLiteral("missing")});
    EXPECT_EQ(fixture::readFile(dir / "dst" + dir.path() + "src/a.txt"), "aaaa");
    EXPECT_EQ(fixture::readFile(dir / "dst" + dir.path() + "src/sub/d.txt"), "ddd");
    // Moving removes the source file once it has been copied.
    EXPECT_FALSE(fixture::exists(dir / "src/a.txt"));
}

// Where the target's file system cannot take the listed files, the run is refused
// before any file: the box says how much is needed and there, the line stays, nothing
// is written, and Undo can be chosen again.
TEST_F(MainformFixture, NotEnoughFreeSpaceRefusesTheRun)
{
    const QByteArray mnt = dir / "small";
    // A 1 MiB tmpfs holds less than the 3 MiB file below. Mounting may be refused where the test
    // lacks the rights, and then the test is skipped.
    const fixture::ScopedTmpfs mounted(mnt, "1m");
    if (!mounted.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    fixture::writeFile(dir / "src/big.bin", QByteArray(3 * 1024 * 1024, 'b'));
    openTarget(mnt);
    form->Collection()->appendBatch({q(dir / "src/big.bin")});

    form->Aktionclick();
    // Looked at on the job's thread: the window goes on meanwhile.
    EXPECT_TRUE(form->TransferRunning());
    EXPECT_TRUE(rec->shown.isEmpty());
    waitForTransfer(*form);
    ASSERT_FALSE(rec->shown.isEmpty());
    EXPECT_EQ(rec->shown.last().title, QStringLiteral("Fehler"));
    // The need is shown in KB: 3 * 1024 * 1024 bytes / 1024 gives 3072.
    EXPECT_TRUE(rec->texts().last().startsWith(
        QStringLiteral("Nicht ausreichend freier Speicher vorhanden\rBenötigt: 3072\rvorhanden: ")))
        << qPrintable(rec->texts().last());
    EXPECT_EQ(lines(), QStringList{q(dir / "src/big.bin")});
    EXPECT_TRUE(fixture::names(mnt).isEmpty());
    EXPECT_FALSE(form->Dateien()->isVisible());
    EXPECT_TRUE(item("Rueckgaengig")->isEnabled());
}

// A run of many files into the folder the watching target list shows: every file
// arrives in it once, between the rows there were, in the order a fresh listing has,
// and the user's mark stays.
TEST_F(MainformFixture, ManyFilesArriveInTheWatchedTargetList)
{
    constexpr int Files = 1500;
    fixture::makeDir(dir / "many");
    QStringList sources;
    for (int k = 0; k < Files; ++k) {
        // In an order that spreads every batch over the whole list.
        const QByteArray name = "f" + QByteArray::number(10000 + k * 7 % Files);
        fixture::writeFile(dir / "many/" + name, "x");
        sources.append(q(dir / "many/" + name));
    }
    // The two f… names sort between the names created above, so arriving rows must be placed among
    // existing rows, not appended after them.
    for (const char* there : {"f10500x", "f11000x", "keep.txt"})
        fixture::writeFile(dir / "dst/" + there, "y");
    TQvFilelistView28* target = form->Zieldateien();
    // Watching is switched on before the folder opens, so the list follows changes made to dst by
    // the run.
    target->SetWatchChanges(true);
    openTarget(dir / "dst");
    const auto namesShown = [target] {
        QStringList names;
        for (int row = 0; row < target->ItemCount(); ++row)
            names.append(target->ListModel()->Name(row));
        return names;
    };
    const int before = target->ItemCount();
    target->selectionModel()->select(
        target->ListModel()->index(namesShown().indexOf(QStringLiteral("keep.txt")), 0),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    form->Collection()->appendBatch(sources);

    form->Aktionclick();
    waitForTransfer(*form);
    // Waits up to 10 seconds for the view to catch up after the run ends. The short wait after it
    // lets any duplicate rows show up before counting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return target->ItemCount() >= before + Files; }, 10000));
    QTest::qWait(100); // nothing more comes
    const QStringList shown = namesShown();
    EXPECT_EQ(shown.size(), before + Files);
    EXPECT_EQ(target->SelectedRows().size(), 1);
    EXPECT_EQ(target->ListModel()->Name(target->SelectedRows().value(0)),
              QStringLiteral("keep.txt"));
    // Rereading the folder must give exactly the rows and order the watched list built up by
    // itself.
    target->UpdateFileList();
    EXPECT_EQ(shown, namesShown());
}

// The menu item undoes the last run and shows both lists as they are then; while a run
// goes on it cannot be chosen.
TEST_F(MainformFixture, UndoFromTheMenuTakesTheRunBack)
{
    QAction* undo = item("Rueckgaengig");
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->text(), QStringLiteral("Letzte Übertragung &rückgängig"));
    const QList<QAction*> menu = form->findChild<QMenu*>(QStringLiteral("Datei1"))->actions();
    // The undo item sits directly after the Aktion item in the Datei1 menu.
    EXPECT_EQ(menu.indexOf(undo), menu.indexOf(item("Aktion")) + 1);

    selectInSource(dir / "src", {});
    const int sourceRows = form->FileList()->ItemCount();
    openTarget(dir / "dst");
    const int targetRows = form->Zieldateien()->ItemCount();
    const QString src = q(dir / "src/");
    form->Collection()->appendBatch({src + QStringLiteral("a.txt"), src + QStringLiteral("b.txt")});
    item("Verschieben")->trigger();
    QList<bool> enabledDuringRun;
    // Records the undo item's state each time a line leaves the collection during the run. Two
    // moved lines give two entries, both expected false.
    QObject::connect(form->Collection(), &QAbstractItemModel::rowsRemoved,
                     [&] { enabledDuringRun.append(undo->isEnabled()); });
    form->Aktionclick();
    waitForTransfer(*form);
    EXPECT_EQ(enabledDuringRun, (QList<bool>{false, false}));
    EXPECT_TRUE(undo->isEnabled());
    ASSERT_EQ(form->Zieldateien()->ItemCount(), targetRows + 2);

    // The source list is not watched, so it is reread to show the two moved files gone.
    form->FileList()->UpdateFileList();
    ASSERT_EQ(form->FileList()->ItemCount(), sourceRows - 2);
    // Undo puts both files back. Both lists show their earlier row counts without a reread, and no
    // override cursor is left behind.
    undo->trigger();
    EXPECT_EQ(rec->shown.last().title, QStringLiteral("Informationen"));
    EXPECT_EQ(rec->texts().last(), QStringLiteral("2 Dateien rückgängig gemacht, 0 übersprungen"));
    EXPECT_TRUE(form->StatusText().startsWith(
        QStringLiteral("2 Dateien rückgängig gemacht, 0 übersprungen – ")));
    EXPECT_EQ(form->Zieldateien()->ItemCount(), targetRows);
    EXPECT_EQ(form->FileList()->ItemCount(), sourceRows);
    EXPECT_EQ(fixture::readFile(dir / "src/a.txt"), "aaaa");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    undo->trigger();
    EXPECT_EQ(rec->texts().last(), QStringLiteral("Nichts rückgängig zu machen"));

    // A file changed since the run stays, and the box names it.
    form->Collection()->appendBatch({src + QStringLiteral("a.txt")});
    form->Aktionclick();
    waitForTransfer(*form);
    fixture::writeFile(dir / "dst/a.txt", "changed");
    undo->trigger();
    EXPECT_EQ(rec->shown.last().title, QStringLiteral("Fehler"));
    EXPECT_EQ(rec->texts().last(), QStringLiteral("0 Dateien rückgängig gemacht, 1 übersprungen"));
    EXPECT_EQ(rec->shown.last().details,
              q(dir / "dst/a.txt") +
                  QStringLiteral(" wurde seit der Übertragung verändert und bleibt"));
}

TEST_F(MainformFixture, EscapeAfterTheThirdOfFiveFiles)
{
    QStringList five;
    for (int i = 1; i <= 5; ++i) {
        const QByteArray name = "f" + QByteArray::number(i);
        // Each file holds its own name, so it is 2 bytes long. The two lines left after the stop
        // therefore total 4 bytes.
        fixture::writeFile(dir / "src/" + name, name);
        five.append(q(dir / "src/" + name));
    }
    form->Collection()->appendBatch(five);
    openTarget(dir / "dst");
    // Refreshes the status first, so the check below shows that the run replaced it.
    form->StatusAktualisieren();
    const QString statusBefore = form->StatusText();
    const int shownBefore = int(rec->shown.size());

    // Escape arrives in the list window after the third file.
    const AfterFile third(*form, 3,
                          [&] { QTest::keyClick(form->Dateien()->Liste(), Qt::Key_Escape); });
    form->Aktionclick();
    waitForTransfer(*form);

    EXPECT_EQ(lines(), (QStringList{five[3], five[4]}));
    EXPECT_EQ(form->Dateien()->windowTitle(),
              QStringLiteral("0 Dateien gelöscht, 2 Dateien verbleiben"));
    // The summary of a finished run, with the lines it did not reach.
    EXPECT_NE(form->StatusText(), statusBefore);
    EXPECT_EQ(form->StatusText(), QStringLiteral("Angehalten: 3 Dateien in ") + q(dir / "dst/") +
                                      QStringLiteral(" kopiert, 0 fehlgeschlagen, 2 offen – 2 "
                                                     "Dateien mit 4 Bytes in der Liste"));
    // The stop yields exactly one closing box.
    EXPECT_EQ(rec->shown.size(), shownBefore + 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(fixture::names(dir / "dst"), (QList<QByteArray>{"f1", "f2", "f3"}));
}

// The list and the status line after each operation, one step after the other on one
// window: a path already listed is not added again, and the status line shows the real
// count and bytes with how many lines were new, also after deleting lines, clearing the
// list and a run (finished or stopped by Escape, which sums up like a finished one).
TEST_F(MainformFixture, StatusLineCountsTheListAfterEveryOperation)
{
    const QString src = q(dir / "src/");
    const QString dst = q(dir / "dst/");
    openTarget(dir / "dst");
    // Loading adds the file's paths to the list; it does not replace them. The step counts below
    // rely on this.
    const auto load = [&](const QStringList& paths) {
        fixture::writeFile(dir / "load.lst", listFileText(paths));
        form->Dateien()->LoadList(q(dir / "load.lst"));
    };
    const auto search = [&](const QString& mask) {
        rec->inputAnswers = {mask};
        form->Dateiensuchen1Click();
    };
    QStringList five;
    fixture::makeDir(dir / "run");
    for (int i = 1; i <= 5; ++i) {
        const QByteArray name = "f" + QByteArray::number(i);
        fixture::writeFile(dir / "run/" + name, "ff");
        five.append(q(dir / "run/" + name));
    }

    // box empty means the step must show no box at all. Otherwise exactly one new box with that
    // text is expected. The lambdas capture the locals above by reference.
    const struct Step
    {
        const char* what;
        std::function<void()> run;
        int lines;
        QString status;
        QString box; // the closing box of the step; empty: none
    } steps[] = {
        {"add two files",
         [&] {
             selectInSource(dir / "src", {QStringLiteral("a.txt"), QStringLiteral("b.txt")});
             form->Hinzufuegenclick();
         },
         2,
         QStringLiteral("2 Dateien mit 6 Bytes in der Liste, davon 2 neu"),
         {}},
        {"add them again",
         [&] { form->Hinzufuegenclick(); },
         2,
         QStringLiteral("2 Dateien mit 6 Bytes in der Liste, davon 0 neu"),
         {}},
        {"search",
         [&] { search(QStringLiteral("*.txt")); },
         3,
         QStringLiteral("3 Dateien mit 9 Bytes in der Liste, davon 1 neu"),
         {}},
        {"search again",
         [&] { search(QStringLiteral("*.txt")); },
         3,
         QStringLiteral("3 Dateien mit 9 Bytes in der Liste, davon 0 neu"),
         {}},
        {"load a list with a listed path and one new path twice",
         [&] {
             // b.txt is already listed and the .doc path appears twice, so only 1 line is new: 3 +
             // 1 = 4 lines, and 9 + 1 = 10 bytes.
             load({src + QStringLiteral("b.txt"), src + q("c\xe4.doc"), src + q("c\xe4.doc")});
         },
         4,
         QStringLiteral("4 Dateien mit 10 Bytes in der Liste, davon 1 neu"),
         {}},
        {"delete a line in the list window",
         [&] {
             QTreeView* liste = form->Dateien()->Liste();
             liste->selectionModel()->select(liste->model()->index(0, 0),
                                             QItemSelectionModel::ClearAndSelect);
             // Row 0 is a.txt, so 10 - 4 = 6 bytes remain in 3 lines. After a deletion the status
             // carries no "neu" part.
             form->Dateien()->Listekeydown(Qt::Key_Delete, Qt::NoModifier);
         },
         3,
         QStringLiteral("3 Dateien mit 6 Bytes in der Liste"),
         {}},
        {"Liste löschen",
         [&] { form->Dellisteclick(); },
         0,
         QStringLiteral("0 Dateien mit 0 Bytes in der Liste"),
         {}},
        {"Escape during the third of five files",
         [&] {
             // The two lines left from before were removed by Liste löschen, so only the five run
             // files are listed. Each is 2 bytes, so the 2 lines left open total 4 bytes.
             load(five);
             const AfterFile third(
                 *form, 3, [&] { QTest::keyClick(form->Dateien()->Liste(), Qt::Key_Escape); });
             form->Aktionclick();
             waitForTransfer(*form);
         },
         2,
         QStringLiteral("Angehalten: 3 Dateien in ") + dst +
             QStringLiteral(" kopiert, 0 fehlgeschlagen, 2 offen – 2 Dateien mit 4 Bytes in "
                            "der Liste"),
         QStringLiteral("Angehalten: 3 Dateien in ") + dst +
             QStringLiteral(" kopiert\r2 Dateien offen, sie bleiben in der Liste")},
        {"a run with a failure",
         [&] {
             // Added to f4 and f5, which stayed open. The run copies those 2, the missing path
             // fails, and it is the 1 line left, with 0 bytes.
             load({src + QStringLiteral("missing")});
             form->Aktionclick();
             waitForTransfer(*form);
         },
         1,
         QStringLiteral("2 Dateien in ") + dst +
             QStringLiteral(" kopiert, 1 fehlgeschlagen – 1 Datei mit 0 Bytes in der Liste"),
         QStringLiteral("2 Dateien in ") + dst +
             QStringLiteral(" kopiert\r1 Datei nicht übertragen: Quelldatei nicht gefunden")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Boxes are counted per step, so each step is judged only by what it showed itself.
        const qsizetype boxes = rec->shown.size();
        step.run();
        EXPECT_EQ(form->Collection()->count(), step.lines);
        EXPECT_EQ(form->StatusText(), step.status);
        if (step.box.isEmpty()) {
            EXPECT_EQ(rec->shown.size(), boxes)
                << rec->texts().join(QLatin1Char('|')).toStdString();
        } else {
            // ASSERT stops the loop at the first step with the wrong number of boxes, before
            // .last() would read another step's box.
            ASSERT_EQ(rec->shown.size(), boxes + 1);
            EXPECT_EQ(rec->shown.last().text, step.box);
        }
    }
    EXPECT_EQ(lines(), QStringList{src + QStringLiteral("missing")});
    EXPECT_EQ(fixture::names(dir / "dst"), (QList<QByteArray>{"f1", "f2", "f3", "f4", "f5"}));
}

TEST_F(MainformFixture, PanesAndSearchMaskSurviveARestart)
{
    form->Quellbaum()->OpenPath(q(dir / "src/sub"));
    form->Zielbaum()->OpenPath(q(dir / "dst"));
    rec->inputAnswers = {QStringLiteral("*.jpg")};
    form->Dateiensuchen1Click();
    // Destroying the form closes it, and closing writes the panes and the search mask to the ini.
    form.reset(); // closing saves

    const QByteArray ini = fixture::readFile(dir / "settings/tobrin.ini");
    EXPECT_TRUE(ini.contains("[MainForm]")) << ini.constData();
    EXPECT_TRUE(ini.contains("Filter=*.jpg")) << ini.constData();

    form = std::make_unique<Tmainform>();
    // The saved folder comes back with a trailing slash, and the source list follows the tree.
    EXPECT_EQ(form->Quellbaum()->SelectedPath(), q(dir / "src/sub/"));
    EXPECT_EQ(form->FileList()->Directory(), q(dir / "src/sub/"));
    EXPECT_EQ(form->Zieldateien()->Directory(), q(dir / "dst/"));
    EXPECT_EQ(form->Suchfilter(), QStringLiteral("*.jpg"));

    // Edited by hand, in other letter case: read all the same.
    form.reset();
    // Lower-case section and key names still work. With no target key present, the target tree
    // selects nothing and the target list shows its root.
    fixture::writeFile(dir / "settings/tobrin.ini",
                       "[mainform]\nquellbaum=" + dir / "dst" + "\nFILTER=*.png\n");
    form = std::make_unique<Tmainform>();
    EXPECT_EQ(form->Quellbaum()->SelectedPath(), q(dir / "dst/"));
    EXPECT_EQ(form->Zielbaum()->SelectedPath(), QString());
    EXPECT_EQ(form->Zieldateien()->Directory(), QStringLiteral("My Computer"));
    EXPECT_EQ(form->Suchfilter(), QStringLiteral("*.png"));

    // "/" is a folder like any other: opened, and saved again at the close.
    form.reset();
    // The root folder is opened like any other folder and written back unchanged at the close.
    fixture::writeFile(dir / "settings/tobrin.ini", "[MainForm]\nQuellbaum=/\n");
    form = std::make_unique<Tmainform>();
    EXPECT_EQ(form->Quellbaum()->SelectedPath(), QStringLiteral("/"));
    EXPECT_EQ(form->FileList()->Directory(), QStringLiteral("/"));
    form.reset();
    EXPECT_TRUE(fixture::readFile(dir / "settings/tobrin.ini").contains("Quellbaum=/\n"));
}

// The root of the source tree, "My Computer", is no folder: the search finds
// nothing there and adding takes no volume, although "My Computer" and the volume
// rows' texts would name files in the current directory.
TEST_F(MainformFixture, MyComputerIsNoFolderToSearchOrAddFrom)
{
    const CurrentDir cwd(dir / "cwd");
    // Relative paths resolve inside cwd. A folder called My Computer there would be found if the
    // root's text were used as a path.
    fixture::makeDir(dir / "cwd/My Computer");
    fixture::writeFile(dir / "cwd/My Computer/found.txt", "x");
    form->Quellbaum()->SetSelectedPath(QStringLiteral("My Computer"));
    form->FileList()->SetDirectory(QStringLiteral("My Computer"));
    ASSERT_GE(form->FileList()->ItemCount(), 1);
    // The first row is "/": " (/)  label", so that path runs through a folder.
    const QByteArray volumePath =
        platform::encodeName(QStringLiteral("My Computer") + form->FileList()->ItemCaption(0));
    QByteArray made = dir / "cwd";
    const QList<QByteArray> parts = volumePath.split('/');
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        fixture::makeDir(made += "/" + parts[i]);
    fixture::writeFile(made + "/" + parts.last(), "x");

    rec->inputAnswers = {QStringLiteral("*.*")};
    form->Dateiensuchen1Click();
    EXPECT_EQ(rec->inputs.last(), QStringLiteral("Dateien suchen|Suche in Unterverzeichnissen "
                                                 "von\r\nMy Computer"));
    // Nothing is found, although the relative folder My Computer holds found.txt.
    EXPECT_EQ(lines(), QStringList());

    form->FileList()->selectionModel()->select(form->FileList()->model()->index(0, 0),
                                               QItemSelectionModel::Select |
                                                   QItemSelectionModel::Rows);
    // Adding the selected volume row takes nothing and shows no box.
    form->Hinzufuegenclick();
    EXPECT_EQ(lines(), QStringList());
    EXPECT_TRUE(rec->shown.isEmpty()) << rec->texts().join(QLatin1Char('|')).toStdString();
}

// The help page lies beside the program; when it is missing the browser is not
// asked to show an error page of its own.
TEST_F(MainformFixture, MissingHelpPageIsReported)
{
    const QString page = platform::programPath() + QStringLiteral(".html");
    ASSERT_FALSE(fixture::exists(platform::encodeName(page)));
    const QByteArray opened = dir / "opened";
    fixture::makeDir(dir / "path");
    fixture::writeFile(dir / "path/xdg-open", "#!/bin/sh\necho \"$1\" >> " + opened + "\n");
    ::chmod((dir / "path/xdg-open").constData(), 0755);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", dir / "path");

    form->Hilfe2Click();
    // PATH is restored right after the call, before any check can fail and end the test early.
    qputenv("PATH", oldPath);
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Die Hilfedatei ") + page +
                                        QStringLiteral(" wurde nicht gefunden.")});
    EXPECT_EQ(rec->shown.value(0).title, QStringLiteral("Fehler"));
    EXPECT_FALSE(fixture::exists(opened));
}

TEST_F(MainformFixture, UnwritableSettingsAreReportedAndTheWindowCloses)
{
    // The ini next to the program points the settings folder at dir/nowhere, which is never
    // created. InitEnvironment is called with a program path inside bin, so this ini is the one
    // read.
    fixture::writeFile(dir / "bin/usethis.ini", "[Settingsdir]\nDir=" + dir / "nowhere" + "\n");
    InitEnvironment(q(dir / "bin/tobrin"));
    form->show();
    // Saving fails at the close; an error box names the file, and the window still closes.
    form->close();
    EXPECT_FALSE(form->isVisible());
    ASSERT_FALSE(rec->shown.isEmpty());
    EXPECT_EQ(rec->texts().last(), QStringLiteral("In ") + q(dir / "nowhere/tobrin.ini") +
                                       QStringLiteral(" kann nicht geschrieben werden"));
}

// Two cameras' pictures of the same names into one folder: the closing box offers the
// ones whose name was taken under numbered names, and "Ja" transfers them so; with
// "Gleichnamige Dateien umbenennen" on, a rerun finds every picture there.
TEST_F(MainformFixture, SameNamesAreOfferedANumberedName)
{
    QStringList pictures;
    // Each camera folder holds the same two names, so four files compete for two names in dst.
    for (const char* camera : {"cam1", "cam2"}) {
        fixture::makeDir(dir / "src/" + camera);
        for (const char* name : {"IMG_0001.jpg", "IMG_0002.jpg"}) {
            fixture::writeFile(dir / "src/" + camera + "/" + name, QByteArray(camera) + " " + name);
            pictures.append(q(dir / "src/" + camera + "/" + name));
        }
    }
    form->Collection()->appendBatch(pictures);
    openTarget(dir / "dst");
    // The scripted Yes answers the box that offers numbered names for the files whose name is
    // taken.
    rec->answers.push_back({msg::Answer::Yes, false});
    form->Aktionclick();
    waitForTransfer(*form);
    ASSERT_GE(rec->shown.size(), 2);
    // The offer is the second-to-last box. The last box sums up the transfer made under the
    // numbered names.
    EXPECT_TRUE(rec->shown[rec->shown.size() - 2].text.contains(
        QStringLiteral("2 Dateien wurden nicht übertragen, weil ihr Name am Ziel vergeben ist.")));
    EXPECT_EQ(rec->texts().last(), QStringLiteral("2 Dateien in ") + q(dir / "dst/") +
                                       QStringLiteral(" kopiert, davon 2 umbenannt"));
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(fixture::readFile(dir / "dst/IMG_0001.jpg"), "cam1 IMG_0001.jpg");
    // The renamed copy keeps the name and inserts " (2)" before the extension.
    EXPECT_EQ(fixture::readFile(dir / "dst/IMG_0002 (2).jpg"), "cam2 IMG_0002.jpg");

    item("Umbenennen")->trigger();
    EXPECT_TRUE(item("Umbenennen")->isChecked());
    form->Collection()->appendBatch(pictures);
    // With Umbenennen checked, the rerun finds all four pictures already in dst, copies none and
    // adds no files there.
    form->Aktionclick();
    waitForTransfer(*form);
    EXPECT_EQ(rec->texts().last(), QStringLiteral("0 Dateien in ") + q(dir / "dst/") +
                                       QStringLiteral(" kopiert, 4 bereits vorhanden"));
    EXPECT_EQ(fixture::names(dir / "dst").size(), 4);
}

#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "collectionview.h"
#include "core/transferreport.h"
#include "env/settings.h"

class CollectionList;
class QAction;
class QLabel;
class QMimeData;
class QProgressBar;
class QSortFilterProxyModel;

// The list window: the collection list as a table, one path per line in the column
// "Datei" with its size and state; a line that failed in the last transfer shows why in
// the column "Grund" and as its tooltip. A click on a column's header sorts by it (a
// transfer shows the list in its own order again, and so does the context menu); a line
// below the table shows the count and the total size. Delete removes the selected
// lines, Escape stops a running transfer or else closes the window. Closing it only
// hides it.
//
// Its context menu saves the list to a list file, appends one, removes the marked
// lines, and tries the failed lines once more (Ctrl+R): the window only asks for that
// (RetryFailedRequested), the main window runs the transfer with its options. Files
// dropped from other programs are appended; lines dragged out carry text/uri-list. While
// a transfer runs, a progress bar below the list shows files and bytes done, the rate
// and the time left.
class Tdateien : public QWidget
{
    Q_OBJECT
public:
    explicit Tdateien(CollectionList* list, QWidget* parent = nullptr);
    ~Tdateien() override;

    CollectionView* Liste() const { return m_liste; }
    // The line below the table: "12 Dateien, 1,5 MB", and how many failed.
    QLabel* Summary() const { return m_summary; }
    // Shows the list's totals as the main window has just counted them.
    void ShowTotals(int lines, qint64 bytes);
    // Sorts the table by column (Qt's order), or shows the list's own order for -1.
    void SortBy(int column, Qt::SortOrder order = Qt::AscendingOrder);
    int SortColumn() const { return m_sortColumn; }
    // The collection list's row of a row of the view, and back.
    int SourceRow(const QModelIndex& viewIndex) const;
    QModelIndex ViewIndex(int row, int column) const;
    // Where the save and load dialogs start: the documents folder.
    static QString ListFolder();
    CollectionList* Lines() const { return m_lines; }

    // Every key pressed in the list: Delete removes the selected lines (whatever
    // modifiers are held), the caption reports the count, Escape asks for an abort.
    void Listekeydown(int key, Qt::KeyboardModifiers modifiers);
    // Brings the window up without making it modal. The first time it opens at the
    // place kept from the last run, or beside the main window.
    void ShowList();
    void SetKeptPlace(const Fensterplatz& place, const QWidget* beside);
    // Where the window stands now, or the kept place while it has not been shown.
    Fensterplatz KeptPlace() const;

    // The context menu's commands. Save and load show an error box when the file
    // cannot be written or read; load appends the paths the list does not hold yet and
    // returns how many lines came.
    bool SaveList(const QString& path);
    int LoadList(const QString& path);
    // Appends the regular files (links followed) that a drop's text/uri-list names and
    // the list does not hold yet; folders and what is not there are left out. Returns
    // how many lines came. A list with a refused path (platform::ClipboardFiles::refused)
    // adds nothing and says so in an error box.
    int DropFiles(const QMimeData* data);
    // Asks for a list file's path (save: a new name); empty when cancelled. Replaceable
    // so that tests need no dialog.
    using FileChooser = std::function<QString(bool save)>;
    void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

    // Asks for a transfer of exactly the lines that failed (RetryFailedRequested), unless
    // none failed or a transfer runs; the context menu's "Nur fehlgeschlagene erneut
    // versuchen" and Ctrl+R, which are disabled then.
    void RetryFailed();

    // A transfer job's reports (see TransferJob), queued to this window's thread. A
    // run limited to the failed lines (retry) keeps the reasons of those it does not
    // reach when it is stopped; any other run starts without reasons. Lines may be
    // deleted, added and loaded while it runs: the job works on its own snapshot.
    void TransferStarted(int files, qint64 totalBytes, bool retry = false);
    void NextFile(qint64 size);
    // Shows the progress at most every ProgressInterval ms.
    void FileProgress(qint64 done, qint64 total);
    int ProgressInterval() const { return m_interval; }
    void SetProgressInterval(int ms) { m_interval = ms; }
    // The line failed: its reason shows in its row, if it is still listed.
    void LineFailed(const QString& line, const QString& reason);
    void FileDone();
    // Hides the progress; returns one line per reason of the failed lines.
    QStringList TransferEnded();
    bool TransferRunning() const { return m_progress != nullptr; }
    QWidget* ProgressPanel() const { return m_panel; }
    QProgressBar* ProgressBar() const { return m_bar; }
    QLabel* ProgressLabel() const { return m_text; }

Q_SIGNALS:
    void AbortRequested();
    // A list was loaded or files were dropped; added of them were new to the list.
    void LinesAdded(int added);
    // Lines were deleted in the window.
    void LinesRemoved();
    // The user wants the lines that failed (lines, in list order) transferred again.
    void RetryFailedRequested(const QStringList& lines);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void saveClicked();
    void loadClicked();
    void removeMarked();
    void showListOrder();
    QString chooseFile(bool save);
    // Shows the figures when forced or ProgressInterval ms after the last time.
    void showProgress(bool force);
    bool acceptsDrop(const QDropEvent* event) const;
    void updateRetryAction();
    // Widens the reason column to the reason in row when it does not fit: O(1).
    void fitReasonColumn(int row);

    CollectionList* m_lines;
    CollectionView* m_liste;
    QAction* m_removeAction = nullptr;
    QAction* m_retryAction = nullptr;
    QSortFilterProxyModel* m_sorted = nullptr;
    int m_sortColumn = -1;
    QLabel* m_summary = nullptr;
    int m_totalLines = 0;
    qint64 m_totalBytes = 0;
    void showSummary();
    void setupHeader();
    QWidget* m_panel = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_text = nullptr;
    FileChooser m_chooser;

    std::unique_ptr<TransferProgress> m_progress;
    FailureTally m_tally;
    QElapsedTimer m_clock; // since the transfer began
    QElapsedTimer m_shown; // since the figures were last shown
    int m_interval = 100;
    Fensterplatz m_kept;
    const QWidget* m_beside = nullptr;
    bool m_placed = false;
};

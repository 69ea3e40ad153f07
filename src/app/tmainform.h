#pragma once

#include "core/transferengine.h"

#include <QMainWindow>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TransferJob;
class TransferJournal;
class CollectionList;
class QAction;
class QGroupBox;
class QLabel;
class QSplitter;
class PathLine;
class Tdateien;
struct Fenstergroessen;
class TQvDirTree21;
class TQvFilelistView28;

// The main window: the source pane ("Quelle") on the left and the target pane
// ("Ziel") on the right, each a directory tree coupled to a file list; the menu
// with every command; the option switches of the transfer; the status line.
class Tmainform : public QMainWindow
{
    Q_OBJECT
public:
    explicit Tmainform(QWidget* parent = nullptr);
    ~Tmainform() override;

    TQvDirTree21* Quellbaum() const { return m_quellbaum; }
    TQvFilelistView28* FileList() const { return m_fileList; }
    TQvDirTree21* Zielbaum() const { return m_zielbaum; }
    TQvFilelistView28* Zieldateien() const { return m_zieldateien; }
    QGroupBox* Groupbox1() const { return m_groupbox1; }
    QGroupBox* Groupbox2() const { return m_groupbox2; }
    Tdateien* Dateien() const { return m_dateien.get(); }
    // The path line above pane 0 (source) or 1 (target).
    PathLine* PathLineOf(int pane) const { return m_pathLines[pane]; }
    CollectionList* Collection() const { return m_collection; }

    // Menu items by their names (Aktion, Kopieren, Verschieben, ...).
    QAction* Item(const QString& name) const;

    const QStringList& Auswahlliste() const { return m_auswahlliste; }
    QString Suchfilter() const { return m_suchfilter; }
    bool Abbruch() const { return m_abbruch; }
    // Raises the abort flag; a running transfer stops at once (between two files or
    // within one).
    void SetAbbruch(bool abort);
    // Whether a transfer job runs (its numbered rerun included).
    bool TransferRunning() const { return m_job != nullptr; }
    // Tests: called on the job's thread after each file (see TransferJob::setPacer).
    void SetTransferPacer(std::function<void()> pacer) { m_pacer = std::move(pacer); }
    QString StatusText() const;
    // "Anzeigefilter *.jpg: 12 Dateien ausgeblendet" while the display filter hides
    // files of the source list; empty without a filter.
    QString FilterHint() const;

    // The commands.
    void Aktionclick();
    // The transfer of the list with the options of the menu. A run whose lines failed
    // only because their names are taken at the target offers to transfer those again
    // under numbered names.
    void Uebertragen(bool kopierend);
    // The same for onlyLines alone (all lines when empty), with numbered names for
    // taken ones when umbenennen is set.
    void Uebertragen(bool kopierend, const QSet<QString>& onlyLines, bool umbenennen);
    // Undoes the last transfer from its journal and shows what it did.
    void Rueckgaengigclick();
    // The list window's retry: the failed lines, with the options and the target of the
    // window, refused like Aktionclick when no target is chosen.
    void Fehlgeschlageneclick(const QStringList& lines);
    void Information1Click();
    void Beenden1Click();
    void Hinzufuegenclick();
    void Dateiensuchen1Click();
    void Anzeigefilter1Click();
    void Dellisteclick();
    void Listeanzeigen1Click();
    void Kopierenclick();
    void Verschiebenclick();
    void Hilfe2Click();
    void Verknuepfenclick();
    void Info1Click();
    void StatusAktualisieren();

    // The help page beside the program, opened at a topic.
    static QString HelpUrl(int topic);

Q_SIGNALS:
    // A transfer job is about to start, its reports connected to the windows.
    void TransferStarting(TransferJob* job);
    // A transfer started by Uebertragen has ended, its closing box answered (after the
    // numbered rerun it offered, when that was taken).
    void TransferFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Starts the job of one run; the closing box comes when it has finished.
    void runTransfer(bool kopierend, const QSet<QString>& onlyLines, bool umbenennen);
    void transferFinished(const TransferResult& result);
    void askReplaceWithoutTrash(const QString& line);
    // Says so in an error box when the target tree names no target directory.
    bool zielGewaehlt();
    void FormCreate();
    // The sizes kept from the last run (or those of a first start) and those to keep.
    void restoreSizes();
    Fenstergroessen keptSizes() const;
    void Formclose();
    void Formkeypress(QChar key);
    // The source pane always takes half of the window's outer width.
    void Formcanresize(int outerWidth);
    QGroupBox* createPane(const QString& caption, const QString& name, TQvDirTree21*& tree,
                          QSplitter*& splitter, TQvFilelistView28*& list);
    void createMenu();
    QAction* addItem(QMenu* menu, const QString& name, const QString& caption,
                     void (Tmainform::*handler)(), const QKeySequence& shortcut = {});
    // Appends Auswahlliste to the collection list and shows the list window; returns how
    // many lines were new.
    int appendBatchAndShow();
    // The list's totals as StatusAktualisieren writes them (asks every line's size);
    // the list window shows them too.
    QString totalsText();
    // Writes the status line and repaints it at once.
    void showStatus(const QString& text);
    void setStatusLine(const QString& text);
    void showAddedStatus(int added);
    void showFilterHint();

    PathLine* m_pathLines[2] = {nullptr, nullptr};
    QGroupBox* m_groupbox1 = nullptr;
    QGroupBox* m_groupbox2 = nullptr;
    TQvDirTree21* m_quellbaum = nullptr;
    TQvDirTree21* m_zielbaum = nullptr;
    QSplitter* m_splitter1 = nullptr;
    QSplitter* m_splitter2 = nullptr;
    TQvFilelistView28* m_fileList = nullptr;
    TQvFilelistView28* m_zieldateien = nullptr;

    CollectionList* m_collection = nullptr;
    std::unique_ptr<Tdateien> m_dateien;
    QLabel* m_status = nullptr;
    QLabel* m_filterHint = nullptr;
    QStringList m_auswahlliste;
    QString m_suchfilter = QStringLiteral("*.*");
    bool m_abbruch = false;
    bool m_closed = false;
    // The running transfer: its job, the journal it shares with a numbered rerun, and
    // its options for the closing box.
    std::unique_ptr<TransferJournal> m_journal; // outlives the job that writes it
    std::unique_ptr<TransferJob> m_job;
    std::optional<SpaceCheck> m_space; // the running job's free-space check, once it came
    bool m_kopierend = true;
    bool m_umbenennen = false;
    std::function<void()> m_pacer;
};

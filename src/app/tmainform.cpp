#include "tmainform.h"

#include "core/collectionlist.h"
#include "core/filecollector.h"
#include "core/filesizes.h"
#include "core/messages.h"
#include "core/transferengine.h"
#include "core/transferjob.h"
#include "core/transferjournal.h"
#include "core/transferundo.h"
#include "env/settings.h"
#include "explorer/list/qvfilelistview28.h"
#include "explorer/shell/mycomputer.h"
#include "explorer/shell/waitcursor.h"
#include "explorer/tree/qvdirtree21.h"
#include "helppage.h"
#include "info/installer.h"
#include "info/maker.h"
#include "info/tinfodialog.h"
#include "platform/desktop.h"
#include "platform/filesystem.h"
#include "platform/namecodec.h"
#include "tdateien.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QResizeEvent>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QUrl>
#include <algorithm>

namespace {
// The panes hand over directories as absolute paths, or "My Computer" for the drive
// view, which names no directory.
bool isAbsolute(const QString& path)
{
    return path.startsWith(QLatin1Char('/'));
}

} // namespace

Tmainform::Tmainform(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Tmainform"));
    setWindowTitle(QStringLiteral("Tobrin"));

    // No layout here: the source pane is placed by Formcanresize, the target pane
    // takes the rest.
    auto* central = new QWidget(this);
    m_groupbox1 = createPane(QStringLiteral("Quelle"), QStringLiteral("1"), m_quellbaum,
                             m_splitter1, m_fileList);
    m_groupbox2 = createPane(QStringLiteral("Ziel"), QStringLiteral("2"), m_zielbaum, m_splitter2,
                             m_zieldateien);
    m_quellbaum->setObjectName(QStringLiteral("Quellbaum"));
    m_fileList->setObjectName(QStringLiteral("FileList"));
    m_zielbaum->setObjectName(QStringLiteral("Zielbaum"));
    m_zieldateien->setObjectName(QStringLiteral("Zieldateien"));
    // Files dropped anywhere on the window from elsewhere go to the target list.
    setAcceptDrops(true);
    m_groupbox1->setParent(central);
    m_groupbox2->setParent(central);
    setCentralWidget(central);
    // One simple text that stays until it is written again (a temporary message
    // would be wiped by every menu item the mouse passes).
    m_status = new QLabel(statusBar());
    m_status->setObjectName(QStringLiteral("status"));
    statusBar()->addWidget(m_status, 1);

    m_collection = new CollectionList(this);
    m_dateien = std::make_unique<Tdateien>(m_collection);
    connect(m_dateien.get(), &Tdateien::AbortRequested, this, [this] { SetAbbruch(true); });
    connect(m_dateien.get(), &Tdateien::LinesAdded, this, &Tmainform::showAddedStatus);
    connect(m_dateien.get(), &Tdateien::LinesRemoved, this, &Tmainform::StatusAktualisieren);
    connect(m_dateien.get(), &Tdateien::RetryFailedRequested, this,
            &Tmainform::Fehlgeschlageneclick);

    createMenu();
    // Design size: a client area of 867 x 445.
    resize(867, 445 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    FormCreate();
    m_quellbaum->setFocus();
}

Tmainform::~Tmainform()
{
    Formclose();
}

QGroupBox* Tmainform::createPane(const QString& caption, const QString& number, TQvDirTree21*& tree,
                                 QSplitter*& splitter, TQvFilelistView28*& list)
{
    auto* box = new QGroupBox(caption);
    box->setObjectName(QStringLiteral("Groupbox") + number);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    splitter = new QSplitter(Qt::Horizontal, box);
    splitter->setObjectName(QStringLiteral("Splitter") + number);
    splitter->setChildrenCollapsible(false);
    tree = new TQvDirTree21(splitter);
    list = new TQvFilelistView28(splitter);
    splitter->addWidget(tree);
    splitter->addWidget(list);
    // The panes follow the window's width; let them become narrow.
    tree->setMinimumWidth(40);
    list->setMinimumWidth(40);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 400});
    layout->addWidget(splitter);

    // Set up as one block, then built once.
    tree->BeginLoad();
    list->BeginLoad();
    tree->SetLanguage(lnGerman);
    tree->SetFolderType(DefaultFileType);
    tree->setIndentation(23);
    list->SetDirectory(MyComputerName);
    list->SetMask(QStringLiteral("*.*"));
    list->SetFileType(DefaultFileType);
    list->SetLanguage(lnGerman);
    list->SetParentDirCaption(QStringLiteral(" Up one level"));
    list->SetTimeFormat(tfShortFormat);
    list->SetColWidth_Mod(125);
    list->SetDirTree(tree);
    tree->EndLoad();
    list->EndLoad();
    return box;
}

QAction* Tmainform::addItem(QMenu* menu, const QString& name, const QString& caption,
                            void (Tmainform::*handler)(), const QKeySequence& shortcut)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    if (handler)
        connect(action, &QAction::triggered, this, handler);
    return action;
}

void Tmainform::createMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("Mainmenu1"));

    QMenu* datei = bar->addMenu(QStringLiteral("&Datei"));
    datei->setObjectName(QStringLiteral("Datei1"));
    addItem(datei, QStringLiteral("Aktion"), QStringLiteral("Dateien kopieren"),
            &Tmainform::Aktionclick);
    addItem(datei, QStringLiteral("Rueckgaengig"), QStringLiteral("Letzte Übertragung &rückgängig"),
            &Tmainform::Rueckgaengigclick);
    addItem(datei, QStringLiteral("Verknuepfen"), QStringLiteral("&Verknüpfung einrichten"),
            &Tmainform::Verknuepfenclick);
    addItem(datei, QStringLiteral("Information1"), QStringLiteral("&Information"),
            &Tmainform::Information1Click);
    addItem(datei, QStringLiteral("Beenden1"), QStringLiteral("&Beenden"),
            &Tmainform::Beenden1Click, QKeySequence(Qt::ALT | Qt::Key_F4));

    QMenu* bearbeiten = bar->addMenu(QStringLiteral("&Bearbeiten"));
    bearbeiten->setObjectName(QStringLiteral("Bearbeiten1"));
    addItem(bearbeiten, QStringLiteral("Hinzufuegen"),
            QStringLiteral("Dateien zur Liste &hinzufügen"), &Tmainform::Hinzufuegenclick,
            QKeySequence(Qt::CTRL | Qt::Key_C));
    addItem(bearbeiten, QStringLiteral("Dateiensuchen1"), QStringLiteral("Dateien &suchen"),
            &Tmainform::Dateiensuchen1Click, QKeySequence(Qt::CTRL | Qt::Key_F));
    addItem(bearbeiten, QStringLiteral("Anzeigefilter1"), QStringLiteral("Anzeige &Filter"),
            &Tmainform::Anzeigefilter1Click);
    addItem(bearbeiten, QStringLiteral("Delliste"), QStringLiteral("Liste &löschen"),
            &Tmainform::Dellisteclick);
    addItem(bearbeiten, QStringLiteral("Listeanzeigen1"), QStringLiteral("Liste &anzeigen"),
            &Tmainform::Listeanzeigen1Click);

    QMenu* einstellungen = bar->addMenu(QStringLiteral("&Einstellungen"));
    einstellungen->setObjectName(QStringLiteral("Einstellungen1"));
    QAction* kopieren = addItem(einstellungen, QStringLiteral("Kopieren"),
                                QStringLiteral("&Kopieren"), &Tmainform::Kopierenclick);
    QAction* verschieben = addItem(einstellungen, QStringLiteral("Verschieben"),
                                   QStringLiteral("&Verschieben"), &Tmainform::Verschiebenclick);
    kopieren->setCheckable(true);
    verschieben->setCheckable(true);
    kopieren->setChecked(true);
    for (const auto& [name, caption] :
         {std::pair{"Ueberschreiben", "&Bestehende Dateien nicht überschreiben"},
          std::pair{"Umbenennen", "&Gleichnamige Dateien umbenennen"},
          std::pair{"Attribute", "Ignoriere Datei&attribute"},
          std::pair{"Verzeichnisstrukturerhalten", "Verzeichnisstruktur erhalten"}}) {
        // Each toggle inverts its own mark.
        QAction* toggle =
            addItem(einstellungen, QString::fromLatin1(name), QString::fromUtf8(caption), nullptr);
        toggle->setCheckable(true);
    }

    QMenu* hilfe = bar->addMenu(QStringLiteral("Hilfe"));
    hilfe->setObjectName(QStringLiteral("Hilfe1"));
    addItem(hilfe, QStringLiteral("Hilfe2"), QStringLiteral("&Hilfe"), &Tmainform::Hilfe2Click);
    // F1 anywhere in the window opens the help page at the main window's topic.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, &Tmainform::Hilfe2Click);
    addItem(hilfe, QStringLiteral("Info1"), QStringLiteral("&Info"), &Tmainform::Info1Click);
}

QAction* Tmainform::Item(const QString& name) const
{
    return menuBar()->findChild<QAction*>(name);
}

QString Tmainform::StatusText() const
{
    return m_status->text();
}

// ---- lifecycle -------------------------------------------------------------------

void Tmainform::FormCreate()
{
    m_auswahlliste.clear();
    const Fensterstatus state = FensterstatusLaden();
    m_quellbaum->OpenPath(state.quellbaum);
    m_fileList->SetDirectory(m_quellbaum->SelectedPath());
    m_zielbaum->OpenPath(state.zielbaum);
    m_zieldateien->SetDirectory(m_zielbaum->SelectedPath());
    m_suchfilter = state.filter;
}

void Tmainform::Formclose()
{
    if (m_closed)
        return;
    m_closed = true;
    m_auswahlliste.clear();
    Fensterstatus state;
    state.quellbaum = m_quellbaum->SelectedPath();
    state.zielbaum = m_zielbaum->SelectedPath();
    state.filter = m_suchfilter;
    QString error;
    // A settings file that cannot be written is reported; the window closes anyway.
    if (!FensterstatusSpeichern(state, &error))
        msg::ErrorBox(error);
}

void Tmainform::closeEvent(QCloseEvent* event)
{
    Formclose();
    m_dateien->hide();
    event->accept();
}

// Only drags from other programs: a drag out of one of our lists belongs to the tree
// it is dropped on (and would copy the target list's files onto themselves).
void Tmainform::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->source() && TQvFilelistView28::AcceptsDrop(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void Tmainform::dropEvent(QDropEvent* event)
{
    if (event->source() || !TQvFilelistView28::AcceptsDrop(event->mimeData()))
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    m_zieldateien->DropFiles(event->mimeData());
}

void Tmainform::keyPressEvent(QKeyEvent* event)
{
    if (!event->text().isEmpty())
        Formkeypress(event->text().front());
    QMainWindow::keyPressEvent(event);
}

void Tmainform::Formkeypress(QChar key)
{
    if (key == QChar(27))
        SetAbbruch(true);
}

void Tmainform::SetAbbruch(bool abort)
{
    m_abbruch = abort;
    if (abort && m_job)
        m_job->cancel();
}

void Tmainform::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    Formcanresize(frameGeometry().width());
}

void Tmainform::Formcanresize(int outerWidth)
{
    const QWidget* area = centralWidget();
    const int left = std::min(outerWidth / 2, area->width());
    m_groupbox1->setGeometry(0, 0, left, area->height());
    m_groupbox2->setGeometry(left, 0, area->width() - left, area->height());
}

// ---- options ---------------------------------------------------------------------

void Tmainform::Kopierenclick()
{
    Item(QStringLiteral("Kopieren"))->setChecked(true);
    Item(QStringLiteral("Verschieben"))->setChecked(false);
    Item(QStringLiteral("Aktion"))->setText(QStringLiteral("Dateien kopieren"));
}

void Tmainform::Verschiebenclick()
{
    Item(QStringLiteral("Kopieren"))->setChecked(false);
    Item(QStringLiteral("Verschieben"))->setChecked(true);
    Item(QStringLiteral("Aktion"))->setText(QStringLiteral("Dateien verschieben"));
}

// ---- collection list ---------------------------------------------------------------

int Tmainform::appendBatchAndShow()
{
    const int added = m_collection->appendBatch(m_auswahlliste);
    m_dateien->ShowList();
    return added;
}

void Tmainform::Hinzufuegenclick()
{
    if (m_fileList->SelectedRows().isEmpty()) {
        msg::ErrorBoxWithHelp(
            QStringLiteral("Es sind keine Dateien markiert!\rMarkieren sie in der "
                           "linken Dateienliste Dateien mit Shif / STRG+Mausklick"),
            HelpUrl(200));
        return;
    }
    m_auswahlliste.clear();
    const QString dir = m_fileList->Directory();
    // In the drive view Directory is "My Computer" and the rows are volumes: their
    // paths would be relative and be looked up in the process's current directory.
    if (isAbsolute(dir)) {
        for (int row : m_fileList->SelectedRows()) {
            const QString path = m_fileList->ListModel()->Path(row);
            platform::FileInfo info;
            if (platform::statPath(path, info) && !info.isDir())
                m_auswahlliste.append(path);
        }
    }
    showAddedStatus(appendBatchAndShow());
}

void Tmainform::Dellisteclick()
{
    m_auswahlliste.clear();
    m_collection->clear();
    StatusAktualisieren();
}

void Tmainform::Listeanzeigen1Click()
{
    m_dateien->ShowList();
}

void Tmainform::StatusAktualisieren()
{
    showStatus(totalsText());
}

QString Tmainform::totalsText() const
{
    return CollectionList::totalsText(m_collection->count(), Listengroesse(*m_collection));
}

void Tmainform::showStatus(const QString& text)
{
    m_status->setText(text);
    repaint();
}

void Tmainform::showAddedStatus(int added)
{
    showStatus(totalsText() + QStringLiteral(", davon %1 neu").arg(added));
}

void Tmainform::Information1Click()
{
    msg::InfoBox(QStringLiteral("Selektiert: %1 Dateien\rmit einer Größe von %2 KB")
                     .arg(m_collection->count())
                     .arg(Listengroesse(*m_collection) / 1024));
}

void Tmainform::Beenden1Click()
{
    close();
}

void Tmainform::Anzeigefilter1Click()
{
    QString mask = m_fileList->Mask();
    if (msg::InputBox(QStringLiteral("Filter eingeben"),
                      QStringLiteral("Mehere Auswahlkriterien mit \";\" trennen"), mask))
        m_fileList->SetMask(mask);
}

void Tmainform::Dateiensuchen1Click()
{
    if (m_quellbaum->SelectedPath().isEmpty()) {
        msg::ErrorBox(
            QStringLiteral("Zuerst im Linken Baum ein Laufwerk / Verzeichnis auswählen !"));
        return;
    }
    QString mask = m_suchfilter;
    if (!msg::InputBox(
            QStringLiteral("Dateien suchen"),
            QStringLiteral("Suche in Unterverzeichnissen von\r\n") + m_fileList->Directory(), mask))
        return;
    m_suchfilter = mask;
    {
        const WaitCursor wait;
        m_auswahlliste.clear();
        // "My Computer" holds no files of its own; as a relative path it would name a
        // folder in the process's current directory.
        const QString dir = m_fileList->Directory();
        if (isAbsolute(dir))
            SucheDateien(dir, m_suchfilter, m_auswahlliste, false);
    }
    const int added = appendBatchAndShow();
    if (m_auswahlliste.isEmpty())
        showStatus(QStringLiteral("Keine Dateien gefunden für ") + m_suchfilter +
                   QStringLiteral(" – ") + totalsText());
    else
        showAddedStatus(added);
}

// ---- transfer ----------------------------------------------------------------------

bool Tmainform::zielGewaehlt()
{
    const QString target = m_zielbaum->SelectedPath();
    // The root of the target tree names no directory: refused like no selection.
    if (target.isEmpty() || IsMyComputer(target)) {
        msg::ErrorBox(TextKeinZiel);
        return false;
    }
    return true;
}

void Tmainform::Aktionclick()
{
    if (!zielGewaehlt())
        return;
    if (m_collection->isEmpty()) {
        msg::InfoBox(TextListeLeer);
        return;
    }
    Uebertragen(Item(QStringLiteral("Kopieren"))->isChecked());
}

void Tmainform::Fehlgeschlageneclick(const QStringList& lines)
{
    if (!lines.isEmpty() && zielGewaehlt())
        Uebertragen(Item(QStringLiteral("Kopieren"))->isChecked(),
                    QSet<QString>(lines.begin(), lines.end()),
                    Item(QStringLiteral("Umbenennen"))->isChecked());
}

void Tmainform::Uebertragen(bool kopierend)
{
    Uebertragen(kopierend, {}, Item(QStringLiteral("Umbenennen"))->isChecked());
}

void Tmainform::Uebertragen(bool kopierend, const QSet<QString>& onlyLines, bool umbenennen)
{
    // A second transfer would take the lines of the first from under it.
    if (m_job) {
        msg::Beep();
        return;
    }
    // The run and the numbered rerun it may offer are one transfer to undo.
    m_journal = std::make_unique<TransferJournal>();
    runTransfer(kopierend, onlyLines, umbenennen);
    if (!m_job)
        m_journal.reset();
}

void Tmainform::runTransfer(bool kopierend, const QSet<QString>& onlyLines, bool umbenennen)
{
    const QString target = m_zieldateien->Directory();
    const SpaceCheck space = checkFreeSpace(*m_collection, target, !kopierend);
    if (!space.passes) {
        msg::ErrorBox(space.refusalText());
        return;
    }
    // The job works on the lines as they are now; what the user does to the list
    // meanwhile changes the list, not the run.
    QStringList snapshot;
    if (onlyLines.isEmpty()) {
        snapshot = m_collection->lines();
    } else {
        for (int i = 0, n = m_collection->count(); i < n; ++i)
            if (onlyLines.contains(m_collection->line(i)))
                snapshot.append(m_collection->line(i));
    }
    TransferOptions options;
    options.copy = kopierend;
    options.noOverwrite = Item(QStringLiteral("Ueberschreiben"))->isChecked();
    options.ignoreAttributes = Item(QStringLiteral("Attribute"))->isChecked();
    options.keepStructure = Item(QStringLiteral("Verzeichnisstrukturerhalten"))->isChecked();
    options.renameSameNames = umbenennen;
    options.journal = m_journal.get();
    m_kopierend = kopierend;
    m_umbenennen = umbenennen;
    m_abbruch = false;

    m_dateien->ShowList();
    m_dateien->TransferStarted(int(snapshot.size()), space.totalBytes, !onlyLines.isEmpty());
    // Undoing while the run goes on would undo the last run's files under its feet.
    Item(QStringLiteral("Rueckgaengig"))->setEnabled(false);

    m_job = std::make_unique<TransferJob>(snapshot, target, options);
    TransferJob* job = m_job.get();
    job->setPacer(m_pacer);
    connect(job, &TransferJob::fileStarted, m_dateien.get(), &Tdateien::NextFile);
    connect(job, &TransferJob::fileProgress, m_dateien.get(), &Tdateien::FileProgress);
    connect(job, &TransferJob::lineTransferred, this, [this](const QString& line) {
        m_collection->takeTransferred(line);
        m_dateien->setWindowTitle(CollectionList::captionText(1, m_collection->count()));
    });
    connect(job, &TransferJob::lineFailed, m_dateien.get(), &Tdateien::LineFailed);
    connect(job, &TransferJob::fileDone, m_dateien.get(), &Tdateien::FileDone);
    connect(job, &TransferJob::replaceWithoutTrashAsked, this, &Tmainform::askReplaceWithoutTrash);
    connect(job, &TransferJob::finished, this, &Tmainform::transferFinished);
    Q_EMIT TransferStarting(job);
    job->start();
}

void Tmainform::askReplaceWithoutTrash(const QString& line)
{
    const bool replace = msg::AskYesNo(
        QStringLiteral("Am Ziel kann kein Papierkorb angelegt werden (bei \"%1\").\r"
                       "Dateien, die diese Übertragung ersetzt, endgültig löschen?\r"
                       "Bei \"Nein\" bleiben sie, und die neuen Dateien bleiben in der Liste.")
            .arg(line));
    if (m_job)
        m_job->answerReplaceWithoutTrash(replace);
}

void Tmainform::transferFinished(const TransferResult& result)
{
    // The job's thread has ended with its last signal; nothing of it runs any more.
    m_job->wait();
    m_job.reset();
    Item(QStringLiteral("Rueckgaengig"))->setEnabled(true);
    // One line per reason of the lines that stayed.
    QStringList failures = m_dateien->TransferEnded();
    if (m_journal->failed())
        failures.append(m_journal->errorText());
    // A stopped run leaves the target list as it was; its summary is that of a finished
    // one with the lines it did not reach.
    if (!result.aborted)
        m_zieldateien->UpdateFileList();
    const QString stopped = result.aborted ? QStringLiteral("Angehalten: ") : QString();
    QString status = stopped + result.statusText;
    if (result.aborted || result.failed > 0)
        status += QStringLiteral(", %1 fehlgeschlagen").arg(result.failed);
    if (result.aborted) {
        status += QStringLiteral(", %1 offen").arg(result.left);
        failures.append(
            result.left == 1
                ? QStringLiteral("1 Datei offen, sie bleibt in der Liste")
                : QStringLiteral("%1 Dateien offen, sie bleiben in der Liste").arg(result.left));
    }
    m_status->setText(status + QStringLiteral(" – ") + totalsText());
    failures.prepend(stopped + result.statusText);
    // Lines that failed only because their name is taken: offered a numbered name now.
    QStringList sameName;
    for (const QString& line : result.sameNameFailed)
        if (m_collection->contains(line))
            sameName.append(line);
    if (!m_umbenennen && !sameName.isEmpty()) {
        failures.append(QString());
        failures.append(
            (sameName.size() == 1
                 ? QStringLiteral("1 Datei wurde nicht übertragen, weil ihr Name am Ziel "
                                  "vergeben ist.")
                 : QStringLiteral("%1 Dateien wurden nicht übertragen, weil ihr Name am Ziel "
                                  "vergeben ist.")
                       .arg(sameName.size())) +
            QStringLiteral("\rJetzt umbenennen (\"NAME (2).EXT\" …) und übertragen?"));
        if (msg::AskYesNo(failures.join(QLatin1Char('\r')), msg::TitleInformation)) {
            runTransfer(m_kopierend, QSet<QString>(sameName.begin(), sameName.end()), true);
            if (m_job)
                return; // the rerun's end finishes the transfer
        }
    } else {
        msg::InfoBox(failures.join(QLatin1Char('\r')));
    }
    m_journal->finish();
    m_journal.reset();
    Q_EMIT TransferFinished();
}

void Tmainform::Rueckgaengigclick()
{
    if (m_dateien->TransferRunning()) {
        msg::Beep();
        return;
    }
    UndoResult result;
    {
        const WaitCursor wait;
        result = undoLastTransfer();
    }
    m_fileList->UpdateFileList();
    m_zieldateien->UpdateFileList();
    const QStringList summary = result.summaryLines();
    m_status->setText(summary.value(0) + QStringLiteral(" – ") + totalsText());
    const QString text = summary.join(QLatin1Char('\r'));
    if (result.complete())
        msg::InfoBox(text);
    else
        msg::ErrorBoxWithDetails(text, result.problems.join(QLatin1Char('\n')));
}

// ---- help --------------------------------------------------------------------------

QString Tmainform::HelpUrl(int topic)
{
    const QString page = helpPagePath(platform::programPath());
    return QUrl::fromEncoded("file://" + platform::encodeName(page).toPercentEncoding("/"))
               .toString() +
           QLatin1Char('#') + QString::number(topic);
}

void Tmainform::Hilfe2Click()
{
    QString error;
    if (!platform::openHelpPage(HelpUrl(100), &error))
        msg::ErrorBox(error);
}

// ---- shortcuts and info ------------------------------------------------------------

void Tmainform::Verknuepfenclick()
{
    installer::Verknuepfenclick();
}

// A new window each time, not modal: several may be open at once.
void Tmainform::Info1Click()
{
    auto* dialog = new Tinfodialog(this);
    dialog->SetArchiveName(QStringLiteral("tobrin.zip"));
    dialog->SetHomepageAddress(maker::Homepage);
    dialog->SetMailAddress(maker::MailAddress);
    dialog->show();
}

#include "tmainform.h"

#include "core/collectionlist.h"
#include "core/desktopfailuretext.h"
#include "core/filecollector.h"
#include "core/filesizes.h"
#include "core/messages.h"
#include "core/sizetext.h"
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
#include "pathline.h"
#include "platform/desktop.h"
#include "platform/filesystem.h"
#include "platform/namecodec.h"
#include "tdateien.h"
#include "windowplacement.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QResizeEvent>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>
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
    m_status->setMinimumWidth(1);
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->addWidget(m_status, 1);
    // Whether the display filter hides files, beside the list's totals.
    m_filterHint = new QLabel(statusBar());
    m_filterHint->setObjectName(QStringLiteral("Filterhinweis"));
    statusBar()->addPermanentWidget(m_filterHint);
    m_filterHint->hide();
    connect(m_fileList, &TQvFilelistView28::Rebuilt, this, &Tmainform::showFilterHint);
    connect(m_fileList, &TQvFilelistView28::DiskChangesApplied, this, &Tmainform::showFilterHint);

    m_collection = new CollectionList(this);
    m_dateien = std::make_unique<Tdateien>(m_collection);
    connect(m_dateien.get(), &Tdateien::AbortRequested, this, [this] { SetAbbruch(true); });
    connect(m_dateien.get(), &Tdateien::LinesAdded, this, &Tmainform::showAddedStatus);
    connect(m_dateien.get(), &Tdateien::LinesRemoved, this, &Tmainform::StatusAktualisieren);
    connect(m_dateien.get(), &Tdateien::RetryFailedRequested, this,
            &Tmainform::Fehlgeschlageneclick);

    createMenu();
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
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    auto* pathLine = new PathLine(box);
    pathLine->setObjectName(QStringLiteral("Pfad") + number);
    m_pathLines[number.toInt() - 1] = pathLine;
    layout->addWidget(pathLine);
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
    splitter->setSizes({230, 400}); // until the window's size is known (restoreSizes)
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
    // The path line shows the list's folder and opens the one typed there.
    pathLine->SetFolder(list->Directory());
    connect(list, &TQvFilelistView28::Rebuilt, pathLine,
            [pathLine, list] { pathLine->SetFolder(list->Directory()); });
    connect(pathLine, &PathLine::FolderChosen, this, [tree, list](const QString& folder) {
        tree->OpenPath(folder);
        list->SetDirectory(folder);
    });
    connect(pathLine, &PathLine::Done, list, [list] { list->setFocus(); });
    // A column the user drags to a new width keeps it, in the drive view's columns too
    // (the list's five widths are those of its file columns).
    connect(list->header(), &QHeaderView::sectionResized, list, [list](int column, int, int width) {
        if (QGuiApplication::mouseButtons() == Qt::NoButton ||
            list->ListModel()->Columns() != FileListModel::ColumnSet::Files)
            return;
        switch (column) {
        case 0:
            list->SetColWidth_Name(width);
            break;
        case 1:
            list->SetColWidth_Size(width);
            break;
        case 2:
            list->SetColWidth_Type(width);
            break;
        case 3:
            list->SetColWidth_Mod(width);
            break;
        case 4:
            list->SetColWidth_Attr(width);
            break;
        default:
            break;
        }
    });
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
    // F9 starts the transfer from anywhere in the window (no other key uses it).
    addItem(datei, QStringLiteral("Aktion"), QStringLiteral("&Dateien kopieren"),
            &Tmainform::Aktionclick, QKeySequence(Qt::Key_F9));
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
    // Exactly one of the two is on: they show as a choice, not as two switches.
    auto* mode = new QActionGroup(einstellungen);
    mode->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    mode->addAction(kopieren);
    mode->addAction(verschieben);
    kopieren->setChecked(true);
    einstellungen->addSeparator();
    for (const auto& [name, caption] :
         {std::pair{"Ueberschreiben", "&Bestehende Dateien nicht überschreiben"},
          std::pair{"Umbenennen", "&Gleichnamige Dateien umbenennen"},
          std::pair{"Attribute", "Ignoriere Datei&attribute"},
          std::pair{"Verzeichnisstrukturerhalten", "Verzeichnis&struktur erhalten"}}) {
        // Each toggle inverts its own mark.
        QAction* toggle =
            addItem(einstellungen, QString::fromLatin1(name), QString::fromUtf8(caption), nullptr);
        toggle->setCheckable(true);
    }

    QMenu* hilfe = bar->addMenu(QStringLiteral("&Hilfe"));
    hilfe->setObjectName(QStringLiteral("Hilfe1"));
    // F1 anywhere in the window opens the help page at the main window's topic.
    addItem(hilfe, QStringLiteral("Hilfe2"), QStringLiteral("&Hilfe"), &Tmainform::Hilfe2Click,
            QKeySequence(Qt::Key_F1));
    addItem(hilfe, QStringLiteral("Info1"), QStringLiteral("&Info"), &Tmainform::Info1Click);
    // Ctrl+L: into the path line of the pane with the focus (the source pane otherwise).
    auto* toPath = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    connect(toPath, &QShortcut::activated, this, [this] {
        const QWidget* focus = QApplication::focusWidget();
        PathLine* line =
            focus && m_groupbox2->isAncestorOf(focus) ? m_pathLines[1] : m_pathLines[0];
        line->setFocus(Qt::ShortcutFocusReason);
        line->selectAll();
    });
}

QAction* Tmainform::Item(const QString& name) const
{
    return menuBar()->findChild<QAction*>(name);
}

QString Tmainform::FilterHint() const
{
    return m_filterHint->text();
}

QString Tmainform::StatusText() const
{
    return m_status->text();
}

// ---- lifecycle -------------------------------------------------------------------

void Tmainform::FormCreate()
{
    m_auswahlliste.clear();
    restoreSizes();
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
    // The sizes go into the same file: when it cannot be written the box below says so.
    FenstergroessenSpeichern(keptSizes());
    QString error;
    // A settings file that cannot be written is reported; the window closes anyway.
    if (!FensterstatusSpeichern(state, &error))
        msg::ErrorBox(error);
}

void Tmainform::restoreSizes()
{
    const Fenstergroessen kept = FenstergroessenLaden();
    placement::restore(this, kept.hauptfenster,
                       placement::defaultMainRect(placement::screenAreaOf(this)));
    m_dateien->SetKeptPlace(kept.liste, this);
    QSplitter* splitters[2] = {m_splitter1, m_splitter2};
    TQvFilelistView28* lists[2] = {m_fileList, m_zieldateien};
    // Without a kept split the tree takes two fifths of its pane: enough for a few
    // levels of names, and the list keeps room for its columns on a small screen.
    const int paneWidth = std::max(200, width() / 2 - 12);
    const QList<int> firstSplit{paneWidth * 2 / 5, paneWidth - paneWidth * 2 / 5};
    for (int pane = 0; pane < 2; ++pane) {
        splitters[pane]->setSizes(kept.teilung[pane].isEmpty() ? firstSplit : kept.teilung[pane]);
        const QList<int>& widths = kept.spalten[pane];
        if (widths.isEmpty())
            continue;
        TQvFilelistView28* list = lists[pane];
        list->SetColWidth_Name(widths[0]);
        list->SetColWidth_Size(widths[1]);
        list->SetColWidth_Type(widths[2]);
        list->SetColWidth_Mod(widths[3]);
        list->SetColWidth_Attr(widths[4]);
    }
}

Fenstergroessen Tmainform::keptSizes() const
{
    Fenstergroessen sizes;
    sizes.hauptfenster = placement::placeOf(this);
    sizes.liste = m_dateien->KeptPlace();
    const QSplitter* splitters[2] = {m_splitter1, m_splitter2};
    const TQvFilelistView28* lists[2] = {m_fileList, m_zieldateien};
    for (int pane = 0; pane < 2; ++pane) {
        sizes.teilung[pane] = splitters[pane]->sizes();
        const TQvFilelistView28* list = lists[pane];
        sizes.spalten[pane] = {list->ColWidth_Name(), list->ColWidth_Size(), list->ColWidth_Type(),
                               list->ColWidth_Mod(), list->ColWidth_Attr()};
    }
    return sizes;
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
    Item(QStringLiteral("Aktion"))->setText(QStringLiteral("&Dateien kopieren"));
}

void Tmainform::Verschiebenclick()
{
    Item(QStringLiteral("Kopieren"))->setChecked(false);
    Item(QStringLiteral("Verschieben"))->setChecked(true);
    Item(QStringLiteral("Aktion"))->setText(QStringLiteral("&Dateien verschieben"));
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

QString Tmainform::totalsText()
{
    const qint64 bytes = Listengroesse(*m_collection);
    m_dateien->ShowTotals(m_collection->count(), bytes);
    return CollectionList::totalsText(m_collection->count(), bytes);
}

void Tmainform::showStatus(const QString& text)
{
    setStatusLine(text);
    repaint();
}

void Tmainform::setStatusLine(const QString& text)
{
    // A long text is cut at the window's edge, not the window widened: the whole of it
    // is the tooltip.
    m_status->setText(text);
    m_status->setToolTip(text);
}

void Tmainform::showAddedStatus(int added)
{
    showStatus(totalsText() + QStringLiteral(", davon %1 neu").arg(added));
}

void Tmainform::Information1Click()
{
    // The size in whole KB, rounded down, as ever; the count in the singular for one.
    const qint64 bytes = Listengroesse(*m_collection);
    msg::InfoBox(QStringLiteral("Selektiert: %1\rmit einer Größe von %2 KB")
                     .arg(DateienText(m_collection->count()), ZahlText(bytes / 1024)));
}

void Tmainform::Beenden1Click()
{
    close();
}

void Tmainform::showFilterHint()
{
    const QString mask = m_fileList->Mask().trimmed();
    const QString dir = m_fileList->Directory();
    if (mask.isEmpty() || mask == QLatin1String("*.*") || mask == QLatin1String("*") ||
        !isAbsolute(dir)) {
        m_filterHint->clear();
        m_filterHint->hide();
        return;
    }
    // One more read of the folder's names, only while a filter is set.
    qint64 files = 0;
    platform::walkDirectory(dir, [&files](const QString&, platform::EntryKind kind) {
        if (kind != platform::EntryKind::Directory)
            ++files;
        return true;
    });
    const FileListModel* model = m_fileList->ListModel();
    qint64 shown = 0;
    for (int row = 0, n = model->EntryCount(); row < n; ++row)
        if (!model->IsFolder(row) && !model->IsParent(row))
            ++shown;
    const qint64 hidden = std::max<qint64>(0, files - shown);
    m_filterHint->setText(
        hidden > 0
            ? QStringLiteral("Anzeigefilter %1: %2 ausgeblendet").arg(mask, DateienText(hidden))
            : QStringLiteral("Anzeigefilter %1").arg(mask));
    m_filterHint->show();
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

    m_space.reset();
    // Undoing while the run goes on would undo the last run's files under its feet.
    Item(QStringLiteral("Rueckgaengig"))->setEnabled(false);

    m_job = std::make_unique<TransferJob>(snapshot, target, options);
    TransferJob* job = m_job.get();
    job->setPacer(m_pacer);
    // The free space is checked on the job's thread; the list window shows the run once
    // it suffices.
    job->setCheckSpaceFirst(true);
    connect(job, &TransferJob::spaceChecked, this,
            [this, lines = int(snapshot.size()),
             rerun = !onlyLines.isEmpty()](const SpaceCheck& space) {
                m_space = space;
                if (!space.passes)
                    return; // the job ends, and transferFinished says why
                m_dateien->ShowList();
                m_dateien->TransferStarted(lines, space.totalBytes, rerun);
            });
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
    if (m_space && !m_space->passes) {
        msg::ErrorBox(m_space->refusalText());
        // A refused rerun ends the transfer its first run began; a refused first run
        // recorded nothing and leaves the last run's undo as it was.
        m_journal->finish();
        m_journal.reset();
        Q_EMIT TransferFinished();
        return;
    }
    // One line per reason of the lines that stayed.
    QStringList failures = m_dateien->TransferEnded();
    // The list shows what stayed and why: in front, before the closing box.
    m_dateien->ShowList();
    if (m_journal->failed())
        failures.append(m_journal->errorText());
    // A stopped run leaves the target list as it was; its summary is that of a finished
    // one with the lines it did not reach.
    if (!result.aborted)
        m_zieldateien->ApplyDiskChangesNow();
    const QString stopped = result.aborted ? QStringLiteral("Angehalten: ") : QString();
    // The engine's text, which the command line prints as it is, in the singular for one.
    const QString resultText = result.statusText.startsWith(QStringLiteral("1 Dateien "))
                                   ? QStringLiteral("1 Datei ") + result.statusText.mid(10)
                                   : result.statusText;
    QString status = stopped + resultText;
    if (result.aborted || result.failed > 0)
        status += QStringLiteral(", %1 fehlgeschlagen").arg(result.failed);
    if (result.aborted) {
        status += QStringLiteral(", %1 offen").arg(result.left);
        failures.append(
            result.left == 1
                ? QStringLiteral("1 Datei offen, sie bleibt in der Liste")
                : QStringLiteral("%1 Dateien offen, sie bleiben in der Liste").arg(result.left));
    }
    setStatusLine(status + QStringLiteral(" – ") + totalsText());
    failures.prepend(stopped + resultText);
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
    setStatusLine(summary.value(0) + QStringLiteral(" – ") + totalsText());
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
    platform::DesktopFailure error;
    if (!platform::openHelpPage(HelpUrl(100), &error))
        msg::ErrorBox(desktopFailureText(error));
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

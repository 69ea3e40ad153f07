#include "tdateien.h"

#include "core/collectionlist.h"
#include "core/listfile.h"
#include "core/messages.h"
#include "core/pasterefusal.h"
#include "core/sizetext.h"
#include "env/settings.h"
#include "platform/clipboardfiles.h"
#include "platform/desktop.h"
#include "platform/filesystem.h"
#include "platform/wholefile.h"
#include "windowplacement.h"

#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>

namespace {

// The files of a drop's text/uri-list (see platform/clipboardfiles.h), byte for byte.
platform::ClipboardFiles droppedFiles(const QMimeData* data)
{
    if (!data || !data->hasFormat(QStringLiteral("text/uri-list")))
        return {};
    return platform::readFileList(data);
}

} // namespace

Tdateien::Tdateien(CollectionList* list, QWidget* parent)
    : QWidget(parent, Qt::Window), m_lines(list)
{
    setObjectName(QStringLiteral("Dateien"));
    setWindowTitle(QStringLiteral("Dateiliste"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_liste = new CollectionView(this);
    m_liste->setObjectName(QStringLiteral("Liste"));
    m_liste->setModel(list);
    m_liste->setRootIsDecorated(false);
    m_liste->setItemsExpandable(false);
    m_liste->setUniformRowHeights(true); // a million lines stay quick
    m_liste->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_liste->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_liste->setAllColumnsShowFocus(true);
    m_liste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A long path loses its middle, not its file name.
    m_liste->setTextElideMode(Qt::ElideMiddle);
    m_sorted = new QSortFilterProxyModel(this);
    m_sorted->setSortRole(CollectionList::SortRole);
    m_sorted->setSortCaseSensitivity(Qt::CaseInsensitive);
    m_sorted->setSortLocaleAware(true);
    setupHeader();
    // A click on a column's header sorts by it; a second click turns the order round.
    connect(m_liste->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        const bool again = column == m_sortColumn && m_sorted->sortOrder() == Qt::AscendingOrder;
        SortBy(column, again ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
    m_liste->installEventFilter(this);
    // Lines drag out; drops on the list are the window's, which appends them (the view
    // itself would hand them to the model as a move of rows).
    m_liste->setDragDropMode(QAbstractItemView::DragOnly);
    m_liste->setDefaultDropAction(Qt::CopyAction);
    m_liste->viewport()->setAcceptDrops(true);
    m_liste->viewport()->installEventFilter(this);
    setAcceptDrops(true);
    layout->addWidget(m_liste);

    m_liste->setContextMenuPolicy(Qt::ActionsContextMenu);
    const auto addAction = [this](const char* name, const QString& text, void (Tdateien::*slot)()) {
        auto* action = new QAction(text, m_liste);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, slot);
        m_liste->addAction(action);
        return action;
    };
    addAction("Listespeichern", QStringLiteral("Liste speichern…"), &Tdateien::saveClicked);
    addAction("Listeladen", QStringLiteral("Liste laden…"), &Tdateien::loadClicked);
    m_removeAction = addAction("Zeilenentfernen", QStringLiteral("Markierte Zeilen entfernen"),
                               &Tdateien::removeMarked);
    m_retryAction =
        addAction("Fehlgeschlageneerneut", QStringLiteral("Nur fehlgeschlagene erneut versuchen"),
                  &Tdateien::RetryFailed);
    m_retryAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    m_retryAction->setShortcutVisibleInContextMenu(true);
    addAction("Listenreihenfolge", QStringLiteral("In Listenreihenfolge zeigen"),
              &Tdateien::showListOrder);
    // Whether a line failed changes with every reason set or cleared and every line
    // that goes; each check is O(1).
    connect(list, &QAbstractItemModel::dataChanged, this, &Tdateien::updateRetryAction);
    connect(list, &QAbstractItemModel::rowsRemoved, this, &Tdateien::updateRetryAction);
    connect(list, &QAbstractItemModel::modelReset, this, &Tdateien::updateRetryAction);
    updateRetryAction();

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("Fortschritt"));
    auto* panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(4, 4, 4, 4);
    m_bar = new QProgressBar(m_panel);
    m_bar->setObjectName(QStringLiteral("Fortschrittsbalken"));
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_text = new QLabel(m_panel);
    m_text->setObjectName(QStringLiteral("Fortschrittstext"));
    m_text->setWordWrap(true);
    panelLayout->addWidget(m_bar);
    panelLayout->addWidget(m_text);
    m_panel->hide();
    layout->addWidget(m_panel);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("Summe"));
    m_summary->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(m_summary);
    // Escape closes the window (or stops a transfer) whichever of its parts has the focus.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { Listekeydown(Qt::Key_Escape, {}); });
    connect(list, &QAbstractItemModel::rowsInserted, this, &Tdateien::showSummary);
    connect(list, &QAbstractItemModel::rowsRemoved, this, &Tdateien::showSummary);
    connect(list, &QAbstractItemModel::modelReset, this, &Tdateien::showSummary);
    showSummary();
    resize(286, 339);
}

Tdateien::~Tdateien() = default;

void Tdateien::Listekeydown(int key, Qt::KeyboardModifiers)
{
    int removed = 0;
    if (key == Qt::Key_Delete) {
        QList<int> rows;
        const QModelIndexList selected = m_liste->selectionModel()->selectedIndexes();
        rows.reserve(selected.size());
        for (const QModelIndex& index : selected)
            rows.append(SourceRow(index));
        removed = m_lines->removeRows(rows);
    }
    setWindowTitle(CollectionList::captionText(removed, m_lines->count()));
    if (removed > 0)
        Q_EMIT LinesRemoved();
    if (key == Qt::Key_Escape) {
        // Outside a transfer the flag does nothing (the next run clears it); the key
        // closes the window then.
        const bool running = TransferRunning();
        Q_EMIT AbortRequested();
        if (!running)
            hide();
    }
}

void Tdateien::setupHeader()
{
    // The path takes the room the other columns leave. The reason column widens to each
    // reason as it is set (see fitReasonColumn): sizing it to its contents on every
    // change would measure a thousand rows after every file of a transfer.
    QHeaderView* header = m_liste->header();
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    header->setSectionsClickable(true);
    header->setSectionResizeMode(CollectionList::PathColumn, QHeaderView::Stretch);
    for (int column :
         {CollectionList::SizeColumn, CollectionList::StateColumn, CollectionList::ReasonColumn}) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        header->resizeSection(column, header->sectionSizeHint(column));
    }
    header->resizeSection(
        CollectionList::SizeColumn,
        std::max(header->sectionSizeHint(CollectionList::SizeColumn),
                 fontMetrics().horizontalAdvance(QStringLiteral("1023,9 MB")) + 16));
    header->resizeSection(
        CollectionList::StateColumn,
        std::max(header->sectionSizeHint(CollectionList::StateColumn),
                 fontMetrics().horizontalAdvance(QStringLiteral("Fehlgeschlagen")) + 16));
    header->setSortIndicatorShown(m_sortColumn >= 0);
    if (m_sortColumn >= 0)
        header->setSortIndicator(m_sortColumn, m_sorted->sortOrder());
}

void Tdateien::SortBy(int column, Qt::SortOrder order)
{
    // Sorted rows go through a proxy, which keeps a map of all rows and mends it on each
    // removal: the list's own order is shown without it, so that a transfer that takes
    // line after line stays O(1) per line.
    const bool wasSorted = m_sortColumn >= 0;
    m_sortColumn = column < 0 || column >= CollectionList::ColumnCount ? -1 : column;
    if (m_sortColumn >= 0) {
        if (!wasSorted) {
            m_sorted->setSourceModel(m_lines);
            m_liste->setModel(m_sorted);
        }
        m_sorted->sort(m_sortColumn, order);
    } else if (wasSorted) {
        m_liste->setModel(m_lines);
        m_sorted->setSourceModel(nullptr);
    }
    if (wasSorted != (m_sortColumn >= 0))
        setupHeader();
    m_liste->header()->setSortIndicatorShown(m_sortColumn >= 0);
    if (m_sortColumn >= 0)
        m_liste->header()->setSortIndicator(m_sortColumn, order);
}

void Tdateien::showListOrder()
{
    SortBy(-1);
}

int Tdateien::SourceRow(const QModelIndex& viewIndex) const
{
    if (viewIndex.model() == m_sorted)
        return m_sorted->mapToSource(viewIndex).row();
    return viewIndex.row();
}

QModelIndex Tdateien::ViewIndex(int row, int column) const
{
    const QModelIndex index = m_lines->index(row, column);
    return m_sortColumn >= 0 ? m_sorted->mapFromSource(index) : index;
}

void Tdateien::ShowTotals(int lines, qint64 bytes)
{
    m_totalLines = lines;
    m_totalBytes = bytes;
    showSummary();
}

void Tdateien::showSummary()
{
    // While a transfer takes line after line, the progress panel has the figures.
    if (m_progress)
        return;
    // The bytes are those the main window counted last; the count is the list's now.
    const int lines = m_lines->count();
    QString text = DateienText(lines);
    if (lines == m_totalLines)
        text += QStringLiteral(", ") + GroesseText(m_totalBytes);
    if (m_lines->failedCount() > 0)
        text += QStringLiteral(", davon %1 fehlgeschlagen").arg(ZahlText(m_lines->failedCount()));
    m_summary->setText(text);
}

void Tdateien::SetKeptPlace(const Fensterplatz& place, const QWidget* beside)
{
    m_kept = place;
    m_beside = beside;
}

Fensterplatz Tdateien::KeptPlace() const
{
    return m_placed ? placement::placeOf(this) : m_kept;
}

void Tdateien::ShowList()
{
    if (!m_placed) {
        m_placed = true;
        const QRect screen = placement::screenAreaOf(m_beside);
        const QRect main =
            m_beside ? m_beside->frameGeometry() : placement::defaultMainRect(screen);
        placement::restore(this, m_kept, placement::defaultListRect(main, screen));
    }
    show();
    raise();
    activateWindow();
}

bool Tdateien::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_liste->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
            dragEnterEvent(static_cast<QDragEnterEvent*>(event));
            return true;
        case QEvent::DragMove:
            dragMoveEvent(static_cast<QDragMoveEvent*>(event));
            return true;
        case QEvent::DragLeave:
            return true;
        case QEvent::Drop:
            dropEvent(static_cast<QDropEvent*>(event));
            return true;
        default:
            break;
        }
    }
    if (watched == m_liste && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        Listekeydown(key->key(), key->modifiers());
    }
    return QWidget::eventFilter(watched, event); // the list handles the key as usual
}

// ---- list files ---------------------------------------------------------------------

bool Tdateien::SaveList(const QString& path)
{
    if (platform::writeFileAtomically(path, listFileText(m_lines->lines())))
        return true;
    const int error = errno;
    msg::ErrorBox(QStringLiteral("Die Liste konnte nicht gespeichert werden:\r%1\r%2")
                      .arg(path, platform::errorText(error)));
    return false;
}

int Tdateien::LoadList(const QString& path)
{
    QByteArray text;
    if (!platform::readWholeFile(path, text)) {
        const int error = errno;
        msg::ErrorBox(QStringLiteral("Die Liste konnte nicht geladen werden:\r%1\r%2")
                          .arg(path, platform::errorText(error)));
        return 0;
    }
    const int added = m_lines->appendBatch(parseListFile(text));
    Q_EMIT LinesAdded(added);
    return added;
}

QString Tdateien::ListFolder()
{
    return PersonalDir().isEmpty() ? platform::homeDir() : PersonalDir();
}

QString Tdateien::chooseFile(bool save)
{
    if (m_chooser)
        return m_chooser(save);
    QFileDialog dialog(this,
                       save ? QStringLiteral("Liste speichern") : QStringLiteral("Liste laden"),
                       ListFolder());
    dialog.setNameFilters(
        {QStringLiteral("Dateilisten (*.lst)"), QStringLiteral("Alle Dateien (*)")});
    if (save) {
        // A name typed without an extension gets ".lst", so that the list shows under the
        // filter it is loaded with.
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QStringLiteral("lst"));
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

void Tdateien::saveClicked()
{
    const QString path = chooseFile(true);
    if (!path.isEmpty())
        SaveList(path);
}

void Tdateien::loadClicked()
{
    const QString path = chooseFile(false);
    if (!path.isEmpty())
        LoadList(path);
}

void Tdateien::removeMarked()
{
    Listekeydown(Qt::Key_Delete, Qt::NoModifier);
}

// ---- retry ---------------------------------------------------------------------------

void Tdateien::RetryFailed()
{
    if (TransferRunning() || m_lines->failedCount() == 0)
        return;
    Q_EMIT RetryFailedRequested(m_lines->failedLines());
}

void Tdateien::updateRetryAction()
{
    m_retryAction->setEnabled(!TransferRunning() && m_lines->failedCount() > 0);
}

// ---- drag and drop -------------------------------------------------------------------

int Tdateien::DropFiles(const QMimeData* data)
{
    const platform::ClipboardFiles dropped = droppedFiles(data);
    if (!dropped.refused.isEmpty()) {
        msg::ErrorBox(pasteRefusalText(dropped));
        return 0;
    }
    QStringList files;
    for (const QString& path : dropped.paths) {
        platform::FileInfo info;
        if (platform::statPath(path, info) && !info.isDir())
            files.append(path);
    }
    if (files.isEmpty())
        return 0;
    const int added = m_lines->appendBatch(files);
    Q_EMIT LinesAdded(added);
    return added;
}

bool Tdateien::acceptsDrop(const QDropEvent* event) const
{
    // Lines dragged within the list would only come back as copies of themselves.
    const QObject* source = event->source();
    if (source && (source == m_liste || source == m_liste->viewport()))
        return false;
    // A refused list is taken too, so that the drop can say why nothing came.
    const platform::ClipboardFiles dropped = droppedFiles(event->mimeData());
    return !dropped.paths.isEmpty() || !dropped.refused.isEmpty();
}

void Tdateien::dragEnterEvent(QDragEnterEvent* event)
{
    if (acceptsDrop(event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void Tdateien::dragMoveEvent(QDragMoveEvent* event)
{
    if (acceptsDrop(event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void Tdateien::dropEvent(QDropEvent* event)
{
    if (!acceptsDrop(event))
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    DropFiles(event->mimeData());
}

// ---- transfer progress ---------------------------------------------------------------

void Tdateien::TransferStarted(int files, qint64 totalBytes, bool retry)
{
    // A retry tries every line that has a reason: each either goes or gets its new one.
    // The table shows the order the transfer takes the lines in, with their sizes now.
    SortBy(-1);
    m_lines->forgetSizes();
    if (!retry) {
        m_lines->clearFailureReasons();
        QHeaderView* header = m_liste->header();
        header->resizeSection(CollectionList::ReasonColumn,
                              header->sectionSizeHint(CollectionList::ReasonColumn));
    }
    m_tally = FailureTally();
    m_progress = std::make_unique<TransferProgress>(files, totalBytes);
    m_retryAction->setEnabled(false);
    m_clock.start();
    m_panel->show();
    // Repainting the list after each line that goes would cost more than copying a small
    // file: while the transfer runs, the list is painted with the figures, at most every
    // ProgressInterval ms.
    m_liste->SetHeld(true);
    showProgress(true);
}

void Tdateien::NextFile(qint64 size)
{
    if (m_progress)
        m_progress->nextFile(size);
}

void Tdateien::FileProgress(qint64 done, qint64 total)
{
    if (!m_progress)
        return;
    m_progress->fileProgress(done, total);
    showProgress(false);
}

void Tdateien::LineFailed(const QString& line, const QString& reason)
{
    const int row = m_lines->markFailed(line, reason);
    if (row >= 0)
        fitReasonColumn(row);
    m_tally.add(reason);
    if (m_progress)
        m_progress->lineFailed();
}

void Tdateien::FileDone()
{
    if (!m_progress)
        return;
    m_progress->fileDone();
    showProgress(false);
}

QStringList Tdateien::TransferEnded()
{
    m_progress.reset();
    updateRetryAction();
    m_liste->SetHeld(false);
    m_panel->hide();
    showSummary();
    return m_tally.lines();
}

void Tdateien::showProgress(bool force)
{
    if (!m_progress || (!force && m_shown.isValid() && m_shown.elapsed() < m_interval))
        return;
    m_shown.start();
    m_liste->Refresh();
    const TransferFigures figures = m_progress->figures(m_clock.elapsed());
    m_bar->setValue(figures.permille());
    m_text->setText(figures.text());
}

void Tdateien::fitReasonColumn(int row)
{
    const int wanted =
        m_liste->sizeHintForIndex(ViewIndex(row, CollectionList::ReasonColumn)).width();
    QHeaderView* header = m_liste->header();
    if (wanted > header->sectionSize(CollectionList::ReasonColumn))
        header->resizeSection(CollectionList::ReasonColumn, wanted);
}

// The folder contents window of a tree, and the tree's ShowFolderFiles.
#include "explorer/tree/foldercontents.h"

#include "explorer/shell/iconlist.h"
#include "explorer/shell/shellhelpers.h"
#include "explorer/shell/waitcursor.h"
#include "explorer/tree/qvdirtree21.h"
#include "platform/filesystem.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

// Set by ShowFolderFiles to the folder the contents window lists. When the window was opened for
// the current node, the tree reopens this path after the window finishes.
QString FilesWindowPath;

namespace {
// Each item shows only the file name; its full path (list folder plus name) is stored under this
// role, and ItemPath reads it back.
constexpr int PathRole = Qt::UserRole;
}

// The frame is a child of the tree and covers its whole rectangle. Its contents are listed once,
// here; a later change to the folder is not picked up.
TFolderContents::TFolderContents(TQvDirTree21* tree, const QString& folder) : QFrame(tree)
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);

    // The title bar of a tool window.
    m_title = new QLabel(this);
    m_title->setAutoFillBackground(true);
    m_title->setBackgroundRole(QPalette::Highlight);
    m_title->setForegroundRole(QPalette::HighlightedText);
    m_title->setContentsMargins(4, 1, 4, 1);

    m_list = new QListWidget(this);
    m_list->setViewMode(QListView::ListMode);
    m_list->setFlow(QListView::TopToBottom); // names only, in columns
    m_list->setWrapping(true);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setPalette(tree->palette());
    m_list->setFont(tree->font());
    m_list->setIconSize(QSize(16, 16));
    m_list->setToolTip(QStringLiteral("LeftClick - Select\nDblClick  - Open"));
    m_list->setSortingEnabled(true);
    // A double click opens the file through the shell. OK emits Finished with the selected file's
    // path, or an empty string when nothing is selected.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OpenSelected(); });

    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    // At least 60 by 22 pixels; the size hint wins when it is larger.
    m_ok->setFixedSize(std::max(60, m_ok->sizeHint().width()),
                       std::max(22, m_ok->sizeHint().height()));
    connect(m_ok, &QPushButton::clicked, this, [this] {
        const QList<QListWidgetItem*> selected = m_list->selectedItems();
        Q_EMIT Finished(selected.isEmpty() ? QString() : ItemPath(selected.first()));
    });

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 1, 1);
    bottom->addStretch();
    bottom->addWidget(m_ok);
    bottom->addSpacing(19);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(m_title);
    layout->addWidget(m_list, 1);
    layout->addLayout(bottom);

    setGeometry(tree->rect());
    // Over the tree's scroll bars too, which are its children as well.
    raise();
    // The filter keeps the frame the size of the tree after each resize of the tree.
    tree->installEventFilter(this);
    Fill(folder);
}

bool TFolderContents::eventFilter(QObject* watched, QEvent* event)
{
    // Only resizes of the tree are acted on. The base class's result is returned, so no event is
    // swallowed.
    if (event->type() == QEvent::Resize && watched == parent()) {
        setGeometry(static_cast<QWidget*>(watched)->rect());
        raise();
    }
    return QFrame::eventFilter(watched, event);
}

// The caption is kept as the window title, which Caption reads back, and is also shown in the
// title label.
void TFolderContents::SetCaption(const QString& caption)
{
    setWindowTitle(caption);
    m_title->setText(caption);
}

QString TFolderContents::Caption() const
{
    return windowTitle();
}

QString TFolderContents::ItemPath(const QListWidgetItem* item)
{
    // A null item gives an empty string, which Finished's receiver treats as no file chosen.
    return item ? item->data(PathRole).toString() : QString();
}

void TFolderContents::Fill(const QString& folder)
{
    const WaitCursor wait;
    // Each item's path is dir + name, so a separator has to come from AddBackslash. An empty
    // result lists nothing and leaves the list empty.
    const QString dir = AddBackslash(folder);
    std::vector<platform::FileInfo> entries;
    if (!dir.isEmpty())
        platform::listDirectory(dir, entries);
    // Painting is off while the items are added; they are sorted once at the end.
    m_list->setUpdatesEnabled(false);
    for (const platform::FileInfo& e : entries) {
        // Folders are skipped, so only files are listed.
        if (e.isDir())
            continue;
        const QString path = dir + e.name;
        auto* item = new QListWidgetItem(IconList::instance().icon(SmallIconIndex(path)), e.name);
        item->setData(PathRole, path);
        m_list->addItem(item);
    }
    m_list->sortItems();
    m_list->setUpdatesEnabled(true);
    // Row 0 becomes current only when there is at least one file.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
}

void TFolderContents::OpenSelected()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    const QString path = ItemPath(selected.first());
    // The window stays hidden while ShellExecuteFile runs and is shown again whatever the call
    // returns.
    hide();
    ShellExecuteFile(QStringLiteral("Open"), platform::fileName(path), QString(),
                     platform::parentPath(path), 1);
    show();
}

// ---- the tree's side --------------------------------------------------------------

void TQvDirTree21::ShowFolderFiles(QTreeWidgetItem* node)
{
    // With no node and no current item, node stays null: there is then no suffix, and
    // operationPath gets null.
    if (!node)
        node = currentItem();
    FilesWindowPath = operationPath(node);
    // The tree closes its branches for the window; afterwards it opens the shown folder.
    const QString shown = node == currentItem() ? QString() : m_selectedPath;
    QString suffix;
    // Drive node: the mount point in quotes. Other non-root node: "../" plus the last name, e.g. a
    // folder ending "docs" gives " ../docs ". The root gets no suffix.
    if (node && IsDriveNode(node))
        suffix =
            QStringLiteral("\" ") + AddBackslash(DriveMountPoint(node)) + QStringLiteral(" \"");
    else if (node && node != RootNode())
        suffix = QStringLiteral("\" ../") + platform::fileName(RemoveBackslash(FilesWindowPath)) +
                 QStringLiteral(" \"");
    if (RootNode())
        collapseAll();

    // Any earlier window is deleted first; deleting null does nothing.
    delete m_filesWindow;
    m_filesWindow = new TFolderContents(this, FilesWindowPath);
    // The window emits this signal itself, so it is hidden and freed with deleteLater, not delete.
    // The pointer is cleared so the next call does not delete it again. The selected file is
    // cleared first and set only for a non-empty path.
    connect(m_filesWindow, &TFolderContents::Finished, this, [this, shown](const QString& path) {
        SetSelectedFile(QString());
        if (!path.isEmpty()) {
            SetSelectedFile(path);
            Q_EMIT OnFileChange(this, m_selectedFile);
        }
        m_filesWindow->hide();
        m_filesWindow->deleteLater();
        m_filesWindow = nullptr;
        OpenPath(shown.isEmpty() ? FilesWindowPath : shown);
    });
    m_filesWindow->SetCaption(SharedText(TStrKey::StrFilesIn) + suffix);
    m_filesWindow->show();
    m_filesWindow->raise();
    // Focus goes to the list, so keyboard selection works at once.
    m_filesWindow->List()->setFocus();
}

// The send-to commands of the file list: to any folder, contents or names to the
// clipboard, a desktop shortcut, and the entries of the user's Send To folder.
#include "explorer/list/qvfilelistview28.h"
#include "explorer/pane/panecontroller.h"

#include "core/messages.h"
#include "explorer/shell/shellfileop.h"
#include "explorer/shell/waitcursor.h"
#include "platform/clipboardfiles.h"
#include "platform/desktop.h"
#include "platform/filesystem.h"
#include "platform/volumes.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

// A result code for exec() that differs from QDialog::Accepted and QDialog::Rejected, so the
// Browse button can end the dialog with its own answer.
constexpr int BrowseResult = 10;

} // namespace

// n selects a fixed entry: 0 copies the selection to a folder the user types, 1 puts one file's
// contents on the clipboard, 2 puts the selected paths there as text, 3 makes a desktop shortcut;
// any other value does nothing.
void TQvFilelistView28::SendToSpecial(int n)
{
    switch (n) {
    case 0: {
        const QString folder = AskTargetFolder(QString());
        if (!folder.isEmpty())
            CopyToFolder(folder);
        break;
    }
    case 1: {
        const QList<int> rows = SelectedRows();
        if (rows.isEmpty())
            return;
        // Only the first selected row is placed, even when several rows are selected.
        const QString path = m_model->Path(rows.first());
        platform::ClipboardContents placed;
        {
            // The wait cursor is scoped to the copy alone, so it is gone again before an error box
            // can appear.
            WaitCursor wait;
            placed = platform::setClipboardFileContents(path);
        }
        // The limit is shown in megabytes: shifting by 20 divides by 1048576, so a limit of
        // 104857600 bytes reads as 100.
        if (placed == platform::ClipboardContents::TooLarge)
            msg::ErrorBox(QStringLiteral("Die Datei ist größer als %1 MB und wird nicht in die "
                                         "Zwischenablage gelegt:\r%2")
                              .arg(QString::number(platform::MaxClipboardFileBytes >> 20), path));
        break;
    }
    case 2: {
        QStringList paths;
        // Rows the model marks as parent are left out; if only such rows are selected, the
        // clipboard is not touched.
        for (int row : SelectedRows())
            if (!m_model->IsParent(row))
                paths.append(m_model->Path(row));
        if (!paths.isEmpty())
            platform::setClipboardPathsText(paths);
        break;
    }
    case 3:
        // CreateDesktopShortcut reports an empty selection itself, but from here it is reached
        // only when something is selected.
        if (!SelectedRows().isEmpty())
            CreateDesktopShortcut();
        break;
    default:
        break;
    }
}

// Returns the typed text on OK, and an empty string on Cancel or close. Browse opens a folder
// picker; a picked folder reopens this dialog with that folder and a trailing backslash prefilled,
// while a cancelled pick returns empty.
QString TQvFilelistView28::AskTargetFolder(const QString& initial)
{
    QDialog dialog(window());
    dialog.setObjectName(QStringLiteral("SendToFolderDialog"));
    dialog.setWindowTitle(SharedText(TStrKey::StrSendToAnyFolder));
    dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    // A starting size only; the button loop below may widen the dialog.
    dialog.setFixedSize(333, 135);

    auto* label = new QLabel(SharedText(TStrKey::StrEnterSendToPath), &dialog);
    label->move(20, 12);
    label->adjustSize();

    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("Zielpfad"));
    edit->setGeometry(20, 32, 293, edit->sizeHint().height());
    edit->setMaxLength(285);
    edit->setText(initial);
    edit->selectAll();

    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setGeometry(37, 80, 75, 25);
    ok->setDefault(true);
    auto* cancel = new QPushButton(SharedText(TStrKey::StrCancel), &dialog);
    cancel->setObjectName(QStringLiteral("Abbrechen"));
    cancel->setGeometry(129, 80, 75, 25);
    auto* browse = new QPushButton(SharedText(TStrKey::StrBrowse), &dialog);
    browse->setObjectName(QStringLiteral("Durchsuchen"));
    browse->setGeometry(221, 80, 75, 25);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(browse, &QPushButton::clicked, &dialog,
                     [&dialog] { dialog.done(BrowseResult); });

    // The buttons were laid out for short texts; in the desktop's font they take the
    // width their texts need, side by side, and the dialog grows to hold them.
    int x = 37;
    // Worked example: three buttons whose texts fit in 75 pixels give x = 37, 129, 221, 313, which
    // matches the geometry set above. The width is then max(333, 321, label edge + 20).
    for (QPushButton* button : {ok, cancel, browse}) {
        button->setGeometry(x, 80, std::max(75, button->sizeHint().width()), 25);
        x += button->width() + 17;
    }
    const int width = std::max({333, x + 8, label->x() + label->width() + 20});
    edit->resize(width - 40, edit->height());
    dialog.setFixedSize(width, 135);

    // Centred on the primary screen; without one, the dialog stays where Qt places it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    edit->setFocus();

    const int result = dialog.exec();
    if (result == QDialog::Accepted)
        return edit->text();
    if (result == BrowseResult) {
        QString picked;
        if (BrowseForFolder(window(), picked, brDesktop, false))
            return AskTargetFolder(AddBackslash(picked));
    }
    return QString();
}

void TQvFilelistView28::CopyToFolder(const QString& folder)
{
    // Nothing is copied while the drive view is shown or when the listed directory is not a
    // directory.
    if (showsDriveView() || !platform::isDirectory(m_directory))
        return;
    WaitCursor wait;
    // m_clipList holds the selection only for the length of the controller call.
    m_clipList = SelectedPaths();
    // The folder as typed: "~" is the home folder, a relative name lies below the
    // listed directory (where the current directory would have pointed).
    QString target = folder.trimmed();
    // For example, "~/docs" becomes the home folder followed by "/docs", "sub" is joined to
    // m_directory, and a path beginning with '/' stays as typed.
    if (target == QLatin1String("~") || target.startsWith(QLatin1String("~/")))
        target = platform::homeDir() + target.mid(1);
    else if (!target.startsWith(QLatin1Char('/')))
        target = JoinPath(m_directory, target);
    target = AddBackslash(target);
    m_controller->CopyToFolder(m_clipList, target); // a missing target is made
    m_clipList.clear();
}

void TQvFilelistView28::CopyToRemovable(const QString& path)
{
    WaitCursor wait;
    // The copy starts only if DriveReady reports the volume's mount point as ready.
    if (DriveReady(platform::volumeForPath(path).mountPoint, true))
        CopyToFolder(path);
}

QString TQvFilelistView28::ResolveShortcut(const QString& path)
{
    return TPaneController::ResolveShortcut(path);
}

void TQvFilelistView28::SendToShortcut(const QString& path)
{
    const QStringList files = SelectedPaths();
    if (files.isEmpty())
        return;
    bool removable = false;
    // An empty folder means the shortcut does not point to a folder, so the controller starts the
    // Send To entry with the files instead; a removable folder is checked for readiness before
    // copying.
    const QString folder = TPaneController::SendToFolder(path, &removable);
    if (folder.isEmpty())
        m_controller->StartSendTo(path, files); // says itself what did not start
    else if (removable)
        CopyToRemovable(folder);
    else
        CopyToFolder(folder);
}

void TQvFilelistView28::CreateDesktopShortcut()
{
    const QStringList files = SelectedPaths();
    if (files.isEmpty()) {
        msg::ErrorBox(SharedText(TStrKey::StrNoFileSelected));
        return;
    }
    // Only the first selected file gets a shortcut.
    if (!m_controller->CreateDesktopShortcut(files.first()))
        msg::ErrorBox(SharedText(TStrKey::StrShortcutFailed));
}

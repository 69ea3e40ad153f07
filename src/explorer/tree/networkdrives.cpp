// Network drives of the tree: connecting a share under a drive name, the shares as
// volumes, and disconnecting one of the network volumes.
#include "core/desktopfailuretext.h"
#include "core/messages.h"
#include "explorer/shell/mycomputer.h"
#include "explorer/shell/shellhelpers.h"
#include "explorer/tree/netconnector.h"
#include "explorer/tree/netpathdlg.h"
#include "explorer/tree/qvdirtree21.h"
#include "platform/filesystem.h"
#include "platform/netconnections.h"
#include "platform/shareunmount.h"
#include "platform/volumes.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

namespace {

// The network volumes that can be disconnected: Tobrin's connections, the other shares
// gio mounted and our own FUSE mounts. Returns the chosen one; nothing on cancel.
std::optional<platform::NetShare> chooseNetworkVolume(QWidget* owner)
{
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("DisconnectDialog"));
    dialog.setWindowTitle(QStringLiteral("Netzlaufwerk trennen"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Netzlaufwerke:"), &dialog));
    auto* list = new QListWidget(&dialog);
    layout->addWidget(list);
    const std::vector<platform::NetShare> shares = platform::disconnectableShares();
    for (size_t i = 0; i < shares.size(); ++i) {
        const platform::NetShare& s = shares[i];
        auto* item = new QListWidgetItem(
            (s.drive.isEmpty() ? QString() : s.drive + QLatin1Char(' ')) + s.description +
                QStringLiteral("  (") + s.path + QLatin1Char(')'),
            list);
        item->setData(Qt::UserRole, qulonglong(i));
    }
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* disconnect =
        buttons->addButton(QStringLiteral("&Trennen"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Abbrechen"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    const auto enable = [&] { disconnect->setEnabled(list->currentItem() != nullptr); };
    QObject::connect(list, &QListWidget::currentItemChanged, &dialog, enable);
    if (list->count() > 0)
        list->setCurrentRow(0);
    enable();
    if (dialog.exec() != QDialog::Accepted || !list->currentItem())
        return std::nullopt;
    return shares[list->currentItem()->data(Qt::UserRole).toULongLong()];
}

} // namespace

void TQvDirTree21::appendNetworkShares(QList<QTreeWidgetItem*>& nodes)
{
    for (const platform::NetShare& s : platform::gvfsShares()) {
        const QString label =
            s.drive.isEmpty() ? s.description : s.drive + QLatin1Char(' ') + s.description;
        nodes.append(makeDriveNode(s.path,
                                   QStringLiteral(" (") + s.path + QStringLiteral(")  ") + label,
                                   int(platform::DriveType::Network)));
    }
}

void TQvDirTree21::ConnectNetworkDrive()
{
    // A connect in progress comes to the front instead of a second one.
    if (m_netConnector && m_netConnector->Running()) {
        m_netConnector->Raise();
        return;
    }
    delete m_netPathDlg;
    m_netPathDlg = new TNetPathDlg(this);
    if (!m_netPathDlg->Execute())
        return;
    const QString drive = m_netPathDlg->NetDrive.trimmed().toUpper();
    // A name or path we could not record is refused before gio mounts anything.
    const platform::DesktopFailure problem =
        platform::connectionProblem(drive, m_netPathDlg->NetPath, m_netPathDlg->Reconnect);
    if (problem.failed()) {
        msg::ErrorBox(desktopFailureText(problem));
        return;
    }
    if (!m_netConnector) {
        m_netConnector = new TNetConnector(this);
        connect(m_netConnector, &TNetConnector::Connected, this, &TQvDirTree21::ShowConnectedShare);
    }
    m_netConnector->Start(drive, m_netPathDlg->NetPath, m_netPathDlg->Reconnect);
}

void TQvDirTree21::ShowConnectedShare(const QString& drive, const QString& path)
{
    UpdateDriveNodes();
    QTreeWidgetItem* root = RootNode();
    if (!root || root->childCount() == 0)
        return;
    root->setExpanded(true);
    // The new share, found by its drive name (or its folder); the last volume when
    // it shows none.
    QTreeWidgetItem* node = root->child(root->childCount() - 1);
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* child = root->child(i);
        if (!drive.isEmpty()
                ? child->text(0).contains(QStringLiteral(")  ") + drive + QLatin1Char(' '))
                : platform::withoutTrailingSlash(GetNodePath(child)) == path)
            node = child;
    }
    setCurrentItem(node);
    SetSelectedPath(GetNodePath(node));
    Q_EMIT ListDirectory(m_selectedPath);
}

void TQvDirTree21::DisconnectNetworkDrive()
{
    // A disconnect in progress comes to the front instead of a second one.
    if (auto* running = findChild<QProgressDialog*>(QStringLiteral("DisconnectProgress"))) {
        running->raise();
        running->activateWindow();
        return;
    }
    const std::optional<platform::NetShare> share = chooseNetworkVolume(window());
    if (!share)
        return;
    // gio (or fusermount3) and gvfs take their time: the window goes on meanwhile and
    // a small window says what is going on.
    auto* progress = new QProgressDialog(this);
    progress->setObjectName(QStringLiteral("DisconnectProgress"));
    progress->setWindowTitle(QStringLiteral("Netzlaufwerk trennen"));
    progress->setLabelText(QStringLiteral("Trenne %1 \u2026")
                               .arg(share->drive.isEmpty()
                                        ? share->description
                                        : share->drive + QLatin1Char(' ') + share->description));
    progress->setCancelButton(nullptr);
    progress->setRange(0, 0);
    progress->setWindowModality(Qt::NonModal);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(0);
    auto* unmount = new platform::ShareUnmount(progress);
    connect(unmount, &platform::ShareUnmount::finished, this,
            [this, progress](bool ok, const platform::DesktopFailure& error) {
                progress->setObjectName(QString());
                progress->hide();
                progress->deleteLater();
                if (!ok) {
                    msg::ErrorBox(desktopFailureText(error));
                    return;
                }
                ReloadTree();
                QTreeWidgetItem* root = RootNode();
                if (!root)
                    return;
                root->setExpanded(true);
                setCurrentItem(root);
                SetSelectedPath(MyComputerName);
                Q_EMIT ListDirectory(m_selectedPath);
                Q_EMIT ListReload();
            });
    progress->show();
    unmount->start(*share);
}

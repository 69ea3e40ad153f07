/*
 * Shows a fixed-layout dialog that asks for a drive name, a share path and whether to reconnect at
 * logon. The constructor places the widgets at fixed coordinates. It then moves them down when the
 * intro text wraps taller than its room, and widens the buttons and the check box to fit their
 * texts. FillDrives loads the proposed and offered drive names from the current connections.
 * Execute copies NetDrive and NetPath into the fields before the modal run and copies the fields
 * back afterwards. Browse replaces NetPath with the share URL of a picked folder.
 */
#include "explorer/tree/netpathdlg.h"

#include "explorer/shell/shellhelpers.h"
#include "platform/netconnections.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

TNetPathDlg::TNetPathDlg(QWidget* owner) : QObject(owner)
{
    m_dialog = new QDialog(owner);
    m_dialog->setWindowTitle(QStringLiteral("Map Network Drive"));
    m_dialog->setFixedSize(382, 160);
    m_dialog->setBackgroundRole(QPalette::Button);

    auto* intro = new QLabel(
        QStringLiteral("Specify an avilable Drive Letter in My Computer for the connection \n"
                       "and the path to the Network Computer that you want to connect to:"),
        m_dialog);
    intro->setWordWrap(true);
    // The text keeps the dialog's font: a line too wide for it wraps, and the fields
    // below move down by what the text needs beyond the room above them.
    const int introHeight = std::max(26, intro->heightForWidth(326));
    intro->setGeometry(28, 8, 326, introHeight);
    auto* driveLabel = new QLabel(QStringLiteral("Drive"), m_dialog);
    driveLabel->setGeometry(28, 56, 30, 13);
    auto* pathLabel = new QLabel(QStringLiteral("Path"), m_dialog);
    pathLabel->setGeometry(28, 88, 30, 13);

    m_drive = new QComboBox(m_dialog);
    m_drive->setEditable(true);
    m_drive->setGeometry(60, 52, 189, 21);
    m_path = new QLineEdit(m_dialog);
    m_path->setGeometry(60, 84, 189, 21);

    auto* ok = new QPushButton(QStringLiteral("OK"), m_dialog);
    ok->setGeometry(272, 52, 75, 23);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, m_dialog, &QDialog::accept);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), m_dialog);
    cancel->setGeometry(272, 116, 75, 23);
    connect(cancel, &QPushButton::clicked, m_dialog, &QDialog::reject); // Escape too
    m_browse = new QPushButton(QStringLiteral("Browse"), m_dialog);
    m_browse->setGeometry(272, 84, 75, 23);
    // Without auto-default, Browse never becomes the default button when it has focus, so Enter
    // keeps going to OK.
    m_browse->setAutoDefault(false);
    connect(m_browse, &QPushButton::clicked, this, &TNetPathDlg::BrowseClick);
    m_reconnect = new QCheckBox(QStringLiteral("Reconnect at logon"), m_dialog);
    m_reconnect->setGeometry(60, 116, 141, 21);
    m_reconnect->setChecked(true);

    // The intro's bottom edge (8 plus its height) beyond 48 pushes every other child down by that
    // much. Example: an intro 26 high gives 8 + 26 - 48 = -14, so nothing moves; one 60 high gives
    // 20, and the dialog becomes 180 high.
    const int grown = std::max(0, 8 + introHeight - 48);
    if (grown > 0) {
        for (QWidget* child : m_dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child != intro)
                child->move(child->x(), child->y() + grown);
        m_dialog->setFixedSize(382, 160 + grown);
    }
    // Buttons and the check box as wide as their texts need in the desktop's font.
    for (QWidget* child : m_dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (qobject_cast<QPushButton*>(child) || qobject_cast<QCheckBox*>(child))
            child->resize(std::max(child->width(), child->sizeHint().width()), child->height());

    QWidget::setTabOrder(m_drive, m_path);
    QWidget::setTabOrder(m_path, ok);
    QWidget::setTabOrder(ok, cancel);
    QWidget::setTabOrder(cancel, m_browse);

    FillDrives();
}

TNetPathDlg::~TNetPathDlg()
{
    delete m_dialog;
}

void TNetPathDlg::FillDrives()
{
    const platform::DriveProposal p = platform::proposeDrives(platform::netConnections());
    NetDrive = p.proposed;
    DriveList.clear();
    for (const QString& d : p.offered)
        DriveList.append(d);
    m_drive->clear();
    m_drive->addItems(DriveList);
}

bool TNetPathDlg::Execute()
{
    m_drive->setEditText(NetDrive);
    m_path->setText(NetPath);
    // The fields are read back even after Cancel, so NetDrive, NetPath and Reconnect hold the last
    // edits either way; only the return value tells whether the user accepted.
    const bool ok = m_dialog->exec() == QDialog::Accepted;
    NetDrive = m_drive->currentText();
    NetPath = m_path->text();
    Reconnect = m_reconnect->isChecked();
    return ok;
}

void TNetPathDlg::BrowseClick()
{
    QString path;
    if (!BrowseForFolder(m_dialog, path, brNetwork, false))
        return;
    // A folder of a mounted share stands for the share's URL.
    NetPath = platform::shareUrlForFolder(RemoveBackslash(path));
    m_path->setText(NetPath);
}

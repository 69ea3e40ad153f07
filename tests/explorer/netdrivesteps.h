#pragma once

#include "explorer/tree/netconnector.h"
#include "explorer/tree/netpathdlg.h"
#include "explorer/tree/qvdirtree21.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

// The steps of the tree's network drive commands as a user takes them.

// Answers the tree's next network path dialog with path, the drive (empty: the one the
// dialog proposes) and the reconnect box.
inline void answerPathDialog(TQvDirTree21& tree, const QString& drive, const QString& path,
                             bool reconnect)
{
    QTimer::singleShot(0, &tree, [&tree, drive, path, reconnect] {
        TNetPathDlg* dlg = tree.NetPathDialog();
        if (!drive.isEmpty())
            dlg->DriveBox()->setEditText(drive);
        dlg->PathEdit()->setText(path);
        dlg->ReconnectBox()->setChecked(reconnect);
        dlg->Dialog()->accept();
    });
}

// Waits up to ms for the connect running beside the window to end; true when it has
// (or none runs).
inline bool waitConnected(TQvDirTree21& tree, int ms = 10000)
{
    TNetConnector* connector = tree.NetConnector();
    if (!connector || !connector->Running())
        return true;
    QSignalSpy done(connector, &TNetConnector::Finished);
    return done.wait(ms);
}

// Disconnects the volume whose line in the disconnect dialog chosen picks, and waits
// until the disconnect beside the window has ended (its progress window is gone).
inline void disconnectChosen(TQvDirTree21& tree, const std::function<bool(const QString&)>& chosen)
{
    QTimer::singleShot(0, [chosen] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* volumes = dialog->findChild<QListWidget*>();
        for (int i = 0; i < volumes->count(); ++i)
            if (chosen(volumes->item(i)->text()))
                volumes->setCurrentRow(i);
        dialog->accept();
    });
    tree.DisconnectNetworkDrive();
    for (int i = 0;
         i < 600 && tree.findChild<QProgressDialog*>(QStringLiteral("DisconnectProgress")); ++i)
        QTest::qWait(50);
}

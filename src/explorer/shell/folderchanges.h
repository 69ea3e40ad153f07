#pragma once

#include <QObject>
#include <QString>

// Tells the window which folders a file operation of this program has just changed
// (copied or moved into, moved or deleted from), so that every pane showing one of
// them lists it anew; a pane does not see files arrive on its own. Lives on the
// window's thread; report() is called there after the operation has ended.
class FolderChanges : public QObject
{
    Q_OBJECT
public:
    static FolderChanges& instance();
    // folder with or without its trailing "/"; reported with one.
    void report(const QString& folder);

Q_SIGNALS:
    void changed(const QString& folder);

private:
    FolderChanges() = default;
};

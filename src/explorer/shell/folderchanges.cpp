/*
 * One process-wide notifier turns folder reports into changed signals, each with a trailing slash.
 */
#include "explorer/shell/folderchanges.h"

FolderChanges& FolderChanges::instance()
{
    static FolderChanges notifier;
    return notifier;
}

void FolderChanges::report(const QString& folder)
{
    if (folder.isEmpty())
        return;
    Q_EMIT changed(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

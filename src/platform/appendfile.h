#pragma once

#include "uniquefd.h"

#include <QByteArray>
#include <QString>

namespace platform {

// A record that grows entry by entry while a long job runs and must hold every entry
// written before the process was killed. Each entry reaches the file in one write()
// on a descriptor opened with O_APPEND, so a reader sees it whole or not at all (a full
// disk may cut the last one short); sync() makes what was written durable.
class AppendFile
{
public:
    AppendFile() = default;

    // Creates the file name in the private folder dir with first as its content and
    // keeps it open for appending. dir is created where missing (its parents as
    // makePath creates them, dir itself with mode 0700); an existing dir must be a real
    // directory of our user, never a symbolic link, and is made 0700. The content goes
    // into a new temporary file in dir (mode 0600), is synced and only then renamed onto
    // name: whatever was there is replaced at once (a symbolic link itself, never the
    // file it leads to), and a killed process leaves the old file as it was. Invalid
    // with error() set on failure; no temporary is left behind then.
    static AppendFile create(const QString& dir, const QByteArray& name, const QByteArray& first);

    // Writes data at the end with a single write(); false (error() set) when it was not
    // written whole.
    bool append(const QByteArray& data);
    // fdatasync: everything appended so far is on the disk.
    bool sync();

    bool valid() const { return m_fd.valid(); }
    int error() const { return m_error; }

private:
    UniqueFd m_fd;
    int m_error = 0;
};

} // namespace platform

/*
 * Collects the files below a directory whose names match a mask, working on the file system's
 * bytes. ByteCollector walks depth first with a single path buffer and reports each matching entry
 * that is not a directory through a callback. It records each walked directory's device and inode,
 * so a directory reached a second time through a link is not walked again. Durchsuche decodes each
 * found path into a QStringList, while SucheDateienStream hands the raw byte paths to the caller.
 */
#include "filecollector.h"

#include "fileidset.h"
#include "mask.h"
#include "platform/filesystem.h"
#include "platform/namecodec.h"

#include <utility>
#include <vector>

namespace {

// One search: its mask, one path buffer that grows and shrinks with the walk, and the
// directories walked so far (device and inode), which keep links from leading the walk
// in circles.
class ByteCollector
{
public:
    ByteCollector(const QString& maske, const std::function<void(const QByteArray&)>& found,
                  bool rekursiv = true)
        : m_mask(maske), m_found(found), m_rekursiv(rekursiv)
    {
    }

    bool start(QByteArray dir)
    {
        // walk appends names straight onto m_path, so the directory must end in a slash: "/a"
        // becomes "/a/".
        if (!dir.endsWith('/'))
            dir += '/';
        quint64 device = 0, inode = 0;
        // The start fails when the starting directory's identity cannot be read.
        if (!platform::directoryIdentity(dir, device, inode))
            return false;
        m_walked.insert(device, inode);
        m_path = dir;
        return walk();
    }

private:
    bool matches(const char* name, qsizetype length) const
    {
        // A name made only of bytes below 0x80 is matched byte for byte without decoding. A single
        // byte of 0x80 or more decodes the whole name first.
        for (qsizetype i = 0; i < length; ++i)
            if (static_cast<unsigned char>(name[i]) >= 0x80)
                return m_mask.matches(platform::decodeName(name, length));
        return m_mask.matchesAscii(name, length);
    }

    // Walks the directory m_path names (ending in "/") and every folder below it.
    bool walk()
    {
        // end marks where this directory's path stops. Every name appended is cut back to end, so
        // the buffer names this directory again when walk returns.
        const qsizetype end = m_path.size();
        std::vector<QByteArray> subdirs;
        const bool read = platform::walkDirectoryBytes(
            m_path, [&](const char* name, qsizetype length, platform::EntryKind kind) {
                if (kind == platform::EntryKind::Directory) {
                    if (m_rekursiv)
                        subdirs.emplace_back(name, length);
                } else if (matches(name, length)) {
                    m_path.append(name, length);
                    m_found(m_path);
                    m_path.truncate(end);
                }
                return true;
            });
        // The directory is closed again before descending: open descriptors stay at one
        // however deep the tree goes.
        for (const QByteArray& name : subdirs) {
            m_path.append(name);
            m_path.append('/');
            quint64 device = 0, inode = 0;
            if (platform::directoryIdentity(m_path, device, inode) &&
                m_walked.insert(device, inode))
                walk();
            m_path.truncate(end);
        }
        return read;
    }

    const MaskList m_mask;
    // Only a reference is kept, so the callback has to outlive the collector; both callers pass
    // one that lives through the whole call.
    const std::function<void(const QByteArray&)>& m_found;
    const bool m_rekursiv;
    FileIdSet m_walked;
    QByteArray m_path;
};

} // namespace

bool Durchsuche(const QString& verzeichnis, const QString& maske, QStringList& liste, bool leeren,
                bool rekursiv)
{
    // The list is cleared before the empty-directory check, so leeren empties it even when the
    // call then returns false.
    if (leeren)
        liste.clear();
    if (verzeichnis.isEmpty())
        return false;
    const std::function<void(const QByteArray&)> append = [&liste](const QByteArray& path) {
        liste.append(platform::decodeName(path));
    };
    // The whole search runs inside this call. Each found path is decoded and appended in the order
    // the walk reaches it.
    return ByteCollector(maske, append, rekursiv).start(platform::encodeName(verzeichnis));
}

bool SucheDateien(const QString& verzeichnis, const QString& maske, QStringList& liste, bool leeren)
{
    return Durchsuche(verzeichnis, maske, liste, leeren, true);
}

bool SucheDateienStream(const QByteArray& verzeichnis, const QString& maske,
                        const std::function<void(const QByteArray& path)>& found)
{
    if (verzeichnis.isEmpty())
        return false;
    // Unlike Durchsuche, the directory arrives already as bytes and is passed to the walk
    // unchanged.
    return ByteCollector(maske, found).start(verzeichnis);
}

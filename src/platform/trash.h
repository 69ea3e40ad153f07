#pragma once

#include <QByteArray>
#include <QString>

// The freedesktop trash, so that other file managers see, restore and empty what we
// throw away, and we theirs.
//
// An item goes into the home trash ($XDG_DATA_HOME/Trash) when it lies on the same file
// system as that folder. Otherwise it goes into its own volume's trash: $topdir/.Trash/$uid
// when the administrator prepared a shared $topdir/.Trash (a real directory with the
// sticky bit), else $topdir/.Trash-$uid. Missing trash folders are created with mode
// 0700. Items inside a trash are not trashed again.
namespace platform {

// Moves a file, folder or symbolic link (never followed) into the trash: first the
// entry's .trashinfo is created exclusively under a free name ("name", "name.2", ...),
// then the item is renamed into files/ under that name; if the rename fails, the
// .trashinfo goes again. Names that are not UTF-8 keep their exact bytes. trashedFile
// receives the item's new path. On failure errno tells why.
bool moveToTrash(const QString& path, QString* trashedFile = nullptr);

// Puts an item back from the trash: trashedFile is its path in a trash's files/ folder
// (as moveToTrash gives it), originalPath where it goes. The item's .trashinfo must be
// in the trash's info/ folder (else ENOENT: the item is no trashed one, or was restored
// or emptied meanwhile). The rename never replaces what is at originalPath (EEXIST)
// and works only within one file system (EXDEV); once it is done, the .trashinfo goes.
// False with errno set otherwise (EINVAL when trashedFile lies in no files/ folder).
bool restoreFromTrash(const QString& trashedFile, const QString& originalPath);

// Whether path exists and a trash could take it (without creating anything). False
// means the caller must ask before deleting for good.
bool canTrash(const QString& path);

// A place in the trash reserved for one item before it goes there: reserve() creates
// the entry's .trashinfo (which records the item's path and claims the name), take()
// renames the item into files/. A slot that holds nothing when it ends removes its
// .trashinfo again. Used where the item must go in one step with something else (a
// file that a copy replaces is swapped out first and then taken).
class TrashSlot
{
public:
    TrashSlot() = default;
    TrashSlot(TrashSlot&& other) noexcept;
    TrashSlot& operator=(TrashSlot&& other) noexcept;
    TrashSlot(const TrashSlot&) = delete;
    TrashSlot& operator=(const TrashSlot&) = delete;
    ~TrashSlot();

    // A slot for the existing item at path, in the trash moveToTrash would use; invalid
    // with errno set when there is none.
    static TrashSlot reserve(const QString& path);
    bool valid() const { return !m_info.isEmpty(); }

    // Renames the item (from in fromDir, or an absolute from with AT_FDCWD) into the
    // slot, never replacing anything. 0 or the errno; EXDEV when the trash lies on
    // another mount than the item.
    int take(int fromDir, const QByteArray& from);
    // Renames the taken item back to to in toDir, never replacing; the slot then
    // holds nothing again. 0 or the errno.
    int giveBack(int toDir, const QByteArray& to);
    bool taken() const { return m_taken; }
    // The item's path in the trash's files/ folder.
    QString trashedFile() const;

private:
    void release();
    QByteArray m_info; // the .trashinfo that claims the entry
    QByteArray m_file; // files/NAME
    bool m_taken = false;
};

} // namespace platform

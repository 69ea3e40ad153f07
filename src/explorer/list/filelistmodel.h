#pragma once

#include "explorer/lang/qvconsts.h"
#include "explorer/list/itemcolors.h"
#include "explorer/list/typeloader.h"

#include <QAbstractTableModel>
#include <QCollatorSortKey>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

// One entry of a file list as the list shows it: a file or folder of the shown
// directory, or a volume of the drive view. A snapshot made from the model's compact
// record (FileListRecord) when asked for; changing it changes nothing in the list.
struct TFileInfo
{
    QString Name;            // as the file system reports it; ".." for the parent item
    QString Path;            // directory + Name; a volume's mount point + "/"
    QString AttrText;        // attribute letters ("RHS"); empty for volumes
    QString DateText;        // the Modified text; empty for volumes; see DateLoaded
    QString Kind;            // "dir", "file" or "drv"
    qint64 Size = 0;         // bytes; a volume's total size in KB
    qint64 FreeSpace = 0;    // a volume's free space in KB; 0 for files and folders
    QString DateKey;         // FileTimeKey of the modification time; see DateLoaded
    quint32 Attributes = 0;  // platform::Attribute bits
    bool InfoLoaded = false; // icon and type name looked up (the row was shown)
    bool DateLoaded = false; // DateText and DateKey are filled (DatedEntry)
    int ImageIndex = 0;      // into IconList; filled with InfoLoaded
    QString TypeName;        // the type's display name; filled once looked up
    qint64 MTimeNs = 0;      // the modification time the Modified column sorts by

    bool isParent() const { return Name == QLatin1String(".."); }
};

// What a file list keeps of one entry: 56 bytes and the name's text. The path, the
// kind's text, the attribute letters and the date texts are made from it when a row
// is shown or an entry asked for; the type name is an index into a table of the
// distinct names, so 100,000 ".txt" files share one text. A volume's own data (mount
// point, sizes) lies in a table of the model that VolumeIndex points into; its size,
// time and attributes here are 0.
struct FileListRecord
{
    enum Kinds : quint8
    {
        File,
        Folder,
        Volume
    };
    QString Name;
    qint64 Size = 0;        // bytes
    qint64 MTimeNs = 0;     // modification time, nanoseconds since the epoch
    quint32 Attributes = 0; // platform::Attribute bits
    qint32 TypeIndex = -1;  // into the model's type names; -1 until looked up
    qint32 ImageIndex = 0;  // into IconList; filled with InfoLoaded
    quint8 Kind = File;
    bool InfoLoaded = false; // icon and type name looked up (the row was shown)
    quint16 VolumeIndex = 0; // volumes: into the model's volume table

    bool isParent() const { return Name.size() == 2 && Name == QLatin1String(".."); }
};

// A volume row's own data.
struct FileListVolume
{
    QString Path; // the mount point with a trailing "/"
    qint64 TotalKb = 0;
    qint64 FreeKb = 0;
};

// Size column of the directory view: whole KB or plain bytes.
enum TFileSize
{
    fsKB,
    fsByte,
};

// The entries of one file list and what the list view shows of them. Row i is entry i.
//
// Icon and type name of an entry are looked up only when a view asks for them (the
// icon of column 0 or the text of the Type column), never while entries are added: a
// listing of 100,000 files costs no per-file lookup until rows are shown. Neither asks
// the file system: the kind and the mount points are known from the listing, the type
// and its icon from the name, cached per ending (per name for names without one).
// Drawing a row never asks the type database: a type not known yet is asked of a
// TypeLoader, and the row shows the generic file icon and no type name meanwhile; the
// answers come back in batches, each cached and announced by one dataChanged over the
// icon and type columns of the rows that asked, so the view draws them again. Folders,
// volumes and the parent item have their icons at once. Sorting by type and
// LoadedEntry look the types up at once, once per ending.
// Lookups mutate the entry from the const data(); the entries are used on the window's
// thread only.
// Entries are held as FileListRecord, all of one directory (SetDirectory); the texts a
// row shows are made when it is drawn, so a listing costs little more than its names.
class FileListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum class ColumnSet
    {
        Files,
        Drives
    };
    static constexpr int ColumnCount = 5;
    static inline const QString KindDir = QStringLiteral("dir");
    static inline const QString KindFile = QStringLiteral("file");
    static inline const QString KindDrive = QStringLiteral("drv");

    // What a row answers besides its texts, by role: code asks these, never a column's
    // text or a caption.
    enum Role
    {
        PathRole = Qt::UserRole + 1, // QString: the entry's path; a volume's mount point + "/"
        NameRole,                    // QString: the name on disk; a volume's label text
        AttributesRole,              // uint: platform::Attribute bits; 0 for volumes
        IsParentRole,                // bool: the ".." item
        IsFolderRole,                // bool: a folder (the parent item too)
        IsVolumeRole,                // bool: a volume of the drive view
        SizeRole,                    // qint64: bytes; 0 for folders and volumes
        ModifiedRole,                // qint64: nanoseconds since the epoch; 0 for volumes
        VolumeTotalKbRole,           // qint64: a volume's size in KB; 0 for others
        VolumeFreeKbRole,            // qint64: a volume's free space in KB; 0 for others
        TypeNameRole,                // QString: the type's display name; empty until known
    };

    explicit FileListModel(QObject* parent = nullptr);
    // Waits for no more than the one type lookup in progress.
    ~FileListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An edited caption is reported through CaptionEdited; the entry itself stays.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // --- Entries -------------------------------------------------------------
    // Removes every entry (a model reset). O(n).
    void Clear();
    // The directory the entries of files and folders lie in, with its trailing "/":
    // an entry's path is this and its name.
    void SetDirectory(const QString& dir) { m_directory = dir; }
    const QString& Directory() const { return m_directory; }
    // Appends the entries as new rows at the end. O(batch) amortised.
    void Append(std::vector<FileListRecord>&& batch);
    // Appends volumes of the drive view (Kind "drv", with their path, sizes, type name
    // and icon) as new rows.
    void AppendVolumes(const std::vector<TFileInfo>& volumes);
    // Snapshots of all entries in row order. O(n); for checks, not for drawing.
    std::vector<TFileInfo> Entries() const;
    int EntryCount() const { return static_cast<int>(m_entries.size()); }
    // Snapshot of entry row; its icon and type may not be loaded yet (the type name is
    // filled once known), the date texts are left empty. O(1).
    TFileInfo Entry(int row) const;
    // Entry row with its date texts made (the Modified column and the date key). O(1).
    TFileInfo DatedEntry(int row) const;
    // The parts of entry row without a snapshot. O(1).
    const FileListRecord& Record(int row) const { return m_entries[std::size_t(row)]; }
    const QString& Name(int row) const { return Record(row).Name; }
    QString Path(int row) const;
    bool IsParent(int row) const
    {
        return Record(row).Kind != FileListRecord::Volume && Record(row).isParent();
    }
    bool IsFolder(int row) const { return Record(row).Kind == FileListRecord::Folder; }
    bool IsVolume(int row) const { return Record(row).Kind == FileListRecord::Volume; }
    quint32 Attributes(int row) const { return Record(row).Attributes; }
    // A volume row's own data; an empty one for other rows.
    FileListVolume Volume(int row) const;
    // The size a row counts with in a sum of the selected rows: a file's bytes, a
    // volume's total KB.
    qint64 SizeValue(int row) const;
    // --- Changes in place ---------------------------------------------------------
    // Rows are inserted, moved and removed one by one, so that the view keeps its
    // selection, current row, open editor and scroll position through them.
    // The rows that hold entries named name (a name that several masks take has a row
    // per mask), in row order. O(n) text comparisons.
    QList<int> RowsNamed(const QString& name) const;
    // Puts entry at its place in the current sort order (at the end while the rows are
    // not sorted) and returns its row. O(log n) comparisons and one move of the rows
    // after it.
    int InsertEntry(FileListRecord entry);
    // Inserts many rows at their sorted places; rows that land side by side go in as
    // one range. Entries spread over many places are merged in one pass, announced as
    // a change of layout (persistent indexes, the selection and the current row move
    // along).
    void InsertEntries(std::vector<FileListRecord> entries);
    // The names of all rows, for looking up many names at once.
    QSet<QString> Names() const;
    // Reads, once per process and on a thread of its own, what the type database knows
    // about names without an ending, which takes a look at every type it has; a listing
    // then does not wait for that on the window's thread. Call it where the application's
    // event loop runs and ends with aboutToQuit, which waits for the thread.
    static void PrepareTypesInBackground();
    void RemoveEntry(int row);
    // Removes the rows (rising, each once) as RemoveEntry would; rows spread over many
    // places go in one pass, announced as a change of layout.
    void RemoveEntries(const std::vector<int>& rows);
    // Replaces entry row with entry (the same file changed, or renamed) and moves it
    // to its place in the sort order; returns its new row. A new name has its icon and
    // type looked up again when the row is next shown.
    int ReplaceEntry(int row, FileListRecord entry);
    // The column and direction of the last Sort; -1 while the rows are in the order
    // they were appended.
    int SortedColumn() const { return m_sortColumn; }
    // The folder of that name inside Directory is the mount point of another file
    // system: it shows the volume's icon. Cleared with the entries.
    void SetMountPoint(const QString& name) { m_mountPoints.insert(name); }

    // Makes the Modified text of a modification time (nanoseconds since the epoch).
    void SetDateFormatter(std::function<QString(qint64)> formatter);
    // Entry row with its icon and type name loaded. O(1); the first call for a row
    // costs at most one MIME lookup by name on the calling thread, none when its ending
    // was seen before.
    TFileInfo LoadedEntry(int row) const;

    // The caption and the sub-item texts of a row: in the directory view 0 size,
    // 1 type, 2 modified, 3 attributes, 4 path, 5 kind, 6 date key; in the drive view
    // 0 type, 1 total size, 2 free space, 3 " ". Empty for rows or sub-items that do
    // not exist. Sub-item 1 of the directory view loads the row's info: it is empty
    // while its type is looked up.
    QString Caption(int row) const;
    QString SubItem(int row, int sub) const;

    // Orders the entries: folders before files, then by column (0 name and 4
    // attributes by the locale without regard to case, 1 size, 2 type name lower-cased
    // by the locale, 3 modification time). Ascending, the parent item is a folder like
    // any other; descending inverts everything (files before folders) except that the
    // parent item comes first. Not stable.
    // Costs O(n log n) comparisons of precomputed keys plus O(n) to build them: one
    // collation key per entry for the name; a ranking of the distinct texts for type
    // and attributes (the type names of all entries are looked up first, by name only,
    // so that rows never shown sort by their type too; the type database is asked
    // once per ending, not per file). Entries move in place.
    // Selection and current row follow their entries.
    void Sort(int column, bool descending);

    // --- What the rows show --------------------------------------------------
    ColumnSet Columns() const { return m_columns; }
    void SetColumns(ColumnSet columns);
    TLanguage Language() const { return m_language; }
    void SetLanguage(TLanguage language);
    void SetParentCaption(const QString& caption);
    void SetParentImageIndex(int index);
    void SetHideFileExt(bool hide);
    void SetFileSize(TFileSize mode);
    // Colours the rows' texts by their entries' attributes; nullptr leaves the view's
    // own colour. The colours are read at each drawing, not copied.
    void SetItemColors(const TListItemColors* colors);

Q_SIGNALS:
    // The user ended editing the caption of row with text.
    void CaptionEdited(int row, const QString& text);

private:
    // A type as the lookups share it: the index of its name and of its icon.
    struct TypeLookup
    {
        int type = -1;
        int icon = -1;
    };
    // Whether entry's icon and type are known: filled from the cache when they are,
    // else its type is asked of the loader (once per key) and it stays unknown. Never
    // asks the type database.
    // row is the row that asks, for the change that announces the answer.
    bool loadInfo(FileListRecord& entry, int row) const;
    // The icon column 0 shows for entry; the generic file icon while a file's type is
    // looked up.
    int iconIndex(FileListRecord& entry, int row) const;
    int folderIconIndex(const FileListRecord& entry) const;
    // The key entry's type is cached and asked under: "/" for folders, the name from
    // its first dot on when that is not its first character, else "/" and the name.
    static QString typeKey(const FileListRecord& entry);
    // Fills entry's type and a file's icon from the cache; false when not cached.
    bool cachedType(FileListRecord& entry) const;
    static void assignType(FileListRecord& entry, TypeLookup found);
    void askForType(const FileListRecord& entry, int row) const;
    // The answers of the loader: cached, then the view is told once.
    void typesResolved(const QList<TypeLoader::Answer>& answers);
    TypeLookup lookupOf(const QMimeType& type, bool folder) const;
    // The index of entry's type name, looked up at once by name only when not known
    // yet; a file's icon index is filled with it.
    int typeIndex(FileListRecord& entry) const;
    TypeLookup lookUpType(const FileListRecord& entry) const;
    int typeSlot(const QString& name) const;
    const QString& typeName(const FileListRecord& entry) const;
    QString sizeText(const FileListRecord& entry) const;
    TFileInfo snapshot(const FileListRecord& entry) const;
    QVariant roleData(int row, int role) const;
    void refreshAll();
    // Sort's keys for column: collation keys of the names (column 0), else one number
    // per entry that orders as the column does. O(n).
    void sortKeys(int column, std::vector<QCollatorSortKey>& nameKeys,
                  std::vector<qint64>& numbers) const;
    // Moves the entries into order (order[i] is the entry for row i); the selection
    // and the current row follow their entries. O(n) moves.
    void moveIntoOrder(const std::vector<int>& order);
    // Puts entries (sorted) in before the rows at places (rising), in one pass.
    void mergeEntries(std::vector<FileListRecord> entries, const std::vector<int>& places);
    // Drops the rows (rising) in one pass; persistent indexes of the others move up.
    void compactEntries(const std::vector<int>& rows);
    // Ends a change begun with layoutAboutToBeChanged: each persistent index moves to
    // newRow(its row), or goes where that is -1, and rows waiting for a type ask again.
    void endLayoutChange(
        const std::function<int(int)>& newRow,
        QAbstractItemModel::LayoutChangeHint hint = QAbstractItemModel::NoLayoutChangeHint);
    // Up to this many separate places an insert or a removal goes as rows.
    static constexpr std::size_t FewRanges = 8;
    // The comparisons of Sort for one pair: ascending, and in the current direction.
    int compareAscending(FileListRecord& a, FileListRecord& b) const;
    bool sortsBefore(FileListRecord& a, FileListRecord& b) const;
    // The row before which entry goes among the rows but skip (-1: none skipped),
    // counted without skip.
    int sortedPlace(FileListRecord& entry, int skip) const;

    mutable std::vector<FileListRecord> m_entries;
    QString m_directory;
    std::vector<FileListVolume> m_volumes; // of the drive view's rows, by VolumeIndex
    ColumnSet m_columns = ColumnSet::Files;
    TLanguage m_language = lnEnglish;
    QString m_parentCaption;
    int m_parentImageIndex = -1;
    bool m_hideFileExt = false;
    TFileSize m_fileSize = fsKB;
    const TListItemColors* m_itemColors = nullptr;
    std::function<QString(qint64)> m_dateFormatter;
    int m_sortColumn = -1;
    bool m_sortDescending = false;
    // The distinct type names (kept while entries point into them), and the lookups
    // that find them again: by typeKey, and for names without an ending that no
    // whole-name pattern can match (when sorting).
    mutable QStringList m_typeNames;
    mutable QHash<QString, int> m_typeSlotOfName;
    mutable QHash<QString, TypeLookup> m_typeByKey;
    mutable TypeLookup m_plainType;
    // The keys asked of the loader and not answered yet, with the first and last row
    // that asked for each. Rows inserted or removed meanwhile may shift them: the view
    // draws every row it shows after such a change anyway.
    struct AskedRows
    {
        int first = std::numeric_limits<int>::max();
        int last = -1;
    };
    mutable QHash<QString, AskedRows> m_typesAsked;
    std::unique_ptr<TypeLoader> m_typeLoader;
    QSet<QString> m_mountPoints;
};

// "A" archive, "R" read-only, "H" hidden, "S" system, in this order.
QString AttributeLetters(quint32 attributes);

// The date key text of an entry: the count of 100-ns units since 1601-01-01 as a
// double in general format with 15 significant digits, "E" notation without "+" and
// without trailing zeros (1.335E17). The Modified column sorts by the time itself:
// as text these keys misorder times before 1918 (E16) and keys that lost zeros.
QString FileTimeKey(qint64 mtimeNs);

// A volume's size in KB for reading, as every size of the window: "465,8 GB".
QString MbText(qint64 kb);

// The caption a name gets with HideFileExt: the name up to its last ".", so
// "a.b.c" gives "a.b" and ".profile" gives "".
QString NameWithoutExtension(const QString& name);

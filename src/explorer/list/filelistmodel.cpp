/*
 * A table model for a file list, holding a vector of compact records plus a side table of volumes
 * for the drive view. Type names and icons are filled in lazily and cached in three ways: by
 * typeKey, interned as slots in m_typeNames, and as a shared answer for plain dotless names. The
 * display path asks a background TypeLoader for missing types and repaints the waiting rows when
 * its queued answers arrive. Sorting and LoadedEntry look types up synchronously instead. Sort,
 * InsertEntries, RemoveEntries and ReplaceEntry keep the rows in the order of the last sort
 * column. Bulk changes spread over many ranges are sent to views as layout changes, with
 * persistent indexes remapped in endLayoutChange.
 */
#include "explorer/list/filelistmodel.h"

#include "core/sizetext.h"
#include "explorer/shell/iconlist.h"
#include "explorer/shell/shellhelpers.h"
#include "platform/filesystem.h"

#include <QCollator>
#include <QCoreApplication>
#include <QLocale>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <system_error>
#include <thread>

namespace {

const QString& KindDir = FileListModel::KindDir;
const QString& KindDrive = FileListModel::KindDrive;
// A single space, shown in cells that have no value, such as the parent row's size or the drive
// view's attribute column.
const QString Blank = QStringLiteral(" ");

// Longest type name a row shows.
constexpr int MaxTypeNameLength = 80;

const QMimeDatabase& mimeDatabase()
{
    static const QMimeDatabase db;
    return db;
}

// Sizes are right-aligned: column 1 of the directory view, 2 and 3 of the drive view.
QVariant alignment(FileListModel::ColumnSet columns, int column)
{
    // In the directory view only the size column (1) is right-aligned; in the drive view the two
    // size columns (2 and 3) are.
    const bool right =
        columns == FileListModel::ColumnSet::Files ? column == 1 : column == 2 || column == 3;
    return int((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

TStrKey captionKey(FileListModel::ColumnSet columns, int column)
{
    static const TStrKey files[FileListModel::ColumnCount] = {
        TStrKey::StrColName, TStrKey::StrColSize, TStrKey::StrColType, TStrKey::StrColModified,
        TStrKey::StrColAttr};
    static const TStrKey drives[FileListModel::ColumnCount] = {
        TStrKey::StrColName, TStrKey::StrColType, TStrKey::StrColDiskSize, TStrKey::StrColFreeSpace,
        TStrKey::StrColAttr};
    // column must lie in 0..ColumnCount-1; headerData checks that range before calling.
    return columns == FileListModel::ColumnSet::Files ? files[column] : drives[column];
}

// The type database's patterns that can match a name without any dot ("Makefile",
// "README*", "*~"), lower-cased. A name that none of them can match has the type of
// every such name, so the database is asked once for all of them instead of running
// every pattern over each name (some 25 us a name). The test is a superset: letter
// case is ignored and patterns in brackets are taken as they come, so a name it lets
// through is merely asked for itself.
class WholeNamePatterns
{
public:
    WholeNamePatterns()
    {
        const auto special = [](QChar c) {
            return c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[');
        };
        // Every glob of every MIME type is sorted into one of four buckets, so that mayMatch can
        // do cheap string tests before falling back to regular expressions.
        for (const QMimeType& type : mimeDatabase().allMimeTypes()) {
            for (const QString& glob : type.globPatterns()) {
                const QString p = glob.toLower();
                // A pattern with a dot outside brackets needs a dot in the name, so it can never
                // match a dotless name. A dot inside brackets, as in "[.a]", is kept, because the
                // bracket can still match another character.
                if (hasDotOutsideBrackets(p))
                    continue;
                // Examples: "makefile" has no wildcard and becomes a literal; "readme*" becomes
                // the prefix "readme"; "*~" becomes the suffix "~". A pattern such as
                // "[mm]akefile" counts '[' as a wildcard, fits neither end rule and becomes a
                // regular expression.
                const qsizetype wild = std::count_if(p.begin(), p.end(), special);
                if (wild == 0)
                    m_literals.insert(p);
                else if (wild == 1 && p.endsWith(QLatin1Char('*')))
                    m_prefixes.append(p.chopped(1));
                else if (wild == 1 && p.startsWith(QLatin1Char('*')))
                    m_suffixes.append(p.mid(1));
                else
                    m_others.append(QRegularExpression::fromWildcard(p, Qt::CaseInsensitive));
            }
        }
    }

    // Whether some pattern may match name, which holds no dot.
    bool mayMatch(const QString& name) const
    {
        // The literals, prefixes and suffixes were stored lower-cased, so the name is lowered the
        // same way before the plain string tests.
        const QString lower = name.toLower();
        if (m_literals.contains(lower))
            return true;
        for (const QString& p : m_prefixes)
            if (lower.startsWith(p))
                return true;
        for (const QString& s : m_suffixes)
            if (lower.endsWith(s))
                return true;
        for (const QRegularExpression& re : m_others)
            if (re.match(lower).hasMatch())
                return true;
        return false;
    }

private:
    static bool hasDotOutsideBrackets(const QString& p)
    {
        int depth = 0;
        // Depth counts open brackets. A ']' with no open bracket is treated as an ordinary
        // character, so it cannot push the depth below zero.
        for (QChar c : p) {
            if (c == QLatin1Char('['))
                ++depth;
            else if (c == QLatin1Char(']') && depth > 0)
                --depth;
            else if (c == QLatin1Char('.') && depth == 0)
                return true;
        }
        return false;
    }

    QSet<QString> m_literals;
    QStringList m_prefixes;
    QStringList m_suffixes;
    QList<QRegularExpression> m_others;
};

const WholeNamePatterns& wholeNamePatterns()
{
    // A function-local static is built on first use, and C++ makes that initialisation
    // thread-safe. If PrepareTypesInBackground has already started building it, a caller on
    // another thread waits for that build rather than starting a second one.
    static const WholeNamePatterns patterns;
    return patterns;
}

// Sorts with a second thread taking one half where a second core is there and the list
// is long enough to repay starting it; the halves are merged. The comparison must be
// safe to call from two threads at once (it only reads).
template <typename Less> void sortOnTwoCores(std::vector<int>& order, const Less& less)
{
    constexpr std::size_t WorthASecondThread = 20000;
    // Below 20,000 indexes, or on a single core, starting a thread would cost more than it saves,
    // so an ordinary sort is used.
    if (order.size() < WorthASecondThread || std::thread::hardware_concurrency() < 2) {
        std::sort(order.begin(), order.end(), less);
        return;
    }
    const auto middle = order.begin() + std::ptrdiff_t(order.size() / 2);
    std::thread firstHalf;
    try {
        // The first half is sorted on the new thread while this thread sorts the second half. The
        // two ranges do not overlap, so the threads never touch the same elements.
        firstHalf = std::thread([&] { std::sort(order.begin(), middle, less); });
    } catch (const std::system_error&) {
        std::sort(order.begin(), order.end(), less); // no thread to be had
        return;
    }
    std::sort(middle, order.end(), less);
    firstHalf.join();
    // Both halves are sorted with the same less, which is what std::inplace_merge requires in
    // order to produce one sorted sequence.
    std::inplace_merge(order.begin(), middle, order.end(), less);
}

// Ranks that order values by their texts under a collator, equal texts (by the
// collator) sharing a rank; empty texts first.
std::vector<int> rankDistinct(const std::vector<QString>& distinct, const QCollator& collator)
{
    auto collated = [&](const QString& a, const QString& b) {
        // Two empty texts compare equal; an empty text sorts before any text that is not empty.
        if (a.isEmpty() || b.isEmpty())
            return a.isEmpty() && !b.isEmpty();
        return collator.compare(a, b) < 0;
    };
    std::vector<int> order(distinct.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int x, int y) {
        return collated(distinct[std::size_t(x)], distinct[std::size_t(y)]);
    });
    std::vector<int> rankOf(distinct.size());
    int rank = 0;
    // The rank goes up only when the previous text is strictly less. Neighbours the collator
    // treats as equal therefore share a rank. Example: texts {"x", "", "y", "x"} sort to "", x, x,
    // y and get ranks 1, 0, 2, 1 by their original positions.
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && collated(distinct[std::size_t(order[i - 1])], distinct[std::size_t(order[i])]))
            ++rank;
        rankOf[std::size_t(order[i])] = rank;
    }
    return rankOf;
}

} // namespace

FileListModel::FileListModel(QObject* parent)
    : QAbstractTableModel(parent), m_typeLoader(std::make_unique<TypeLoader>())
{
    // The queued connection runs typesResolved in the model's own thread, whichever thread the
    // loader emits Resolved from.
    connect(m_typeLoader.get(), &TypeLoader::Resolved, this, &FileListModel::typesResolved,
            Qt::QueuedConnection);
}

FileListModel::~FileListModel()
{
    // Before the model's own parts go: the loader's thread may be emitting. Answers it
    // posted are dropped with the model.
    m_typeLoader.reset();
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : EntryCount();
}

int FileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    // Rows past the end give an empty value instead of reaching into the vector.
    if (!index.isValid() || index.row() >= EntryCount())
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return column == 0 ? Caption(row) : SubItem(row, column - 1);
    case Qt::DecorationRole: {
        if (column != 0)
            return QVariant();
        // data() is const, yet it fills in the record's type and icon on demand through iconIndex;
        // those lazy fields can be written from const methods.
        FileListRecord& e = m_entries[std::size_t(row)];
        // Volumes never show the parent image, whatever isParent would report for them.
        if (e.Kind != FileListRecord::Volume && e.isParent())
            return IconList::instance().icon(m_parentImageIndex);
        return IconList::instance().icon(iconIndex(e, row));
    }
    case Qt::TextAlignmentRole:
        return alignment(m_columns, column);
    case Qt::ForegroundRole: {
        // Colours apply only when a colour table is set and the directory view is showing; the
        // colour is chosen from the entry's attribute bits.
        if (!m_itemColors || m_columns != ColumnSet::Files)
            return QVariant();
        const QColor color = m_itemColors->ColorFor(m_entries[std::size_t(row)].Attributes);
        return color.isValid() ? QVariant(color) : QVariant();
    }
    case Qt::EditRole:
        return column == 0 ? Caption(row) : QVariant();
    default:
        // The model's own roles are answered by roleData.
        return roleData(row, role);
    }
}

QVariant FileListModel::roleData(int row, int role) const
{
    const FileListRecord& e = m_entries[std::size_t(row)];
    const bool volume = e.Kind == FileListRecord::Volume;
    switch (role) {
    case PathRole:
        return Path(row);
    case NameRole:
        return e.Name;
    case AttributesRole:
        return e.Attributes;
    case IsParentRole:
        return IsParent(row);
    case IsFolderRole:
        return e.Kind == FileListRecord::Folder;
    case IsVolumeRole:
        return volume;
    case SizeRole:
        return e.Size;
    case ModifiedRole:
        return e.MTimeNs;
    case VolumeTotalKbRole:
        // A volume's VolumeIndex is its position in m_volumes, assigned in AppendVolumes.
        return volume ? m_volumes[e.VolumeIndex].TotalKb : qint64(0);
    case VolumeFreeKbRole:
        return volume ? m_volumes[e.VolumeIndex].FreeKb : qint64(0);
    case TypeNameRole:
        // Asking for the type name may send a request to the loader. Until the answer arrives, the
        // name is empty.
        if (!volume)
            loadInfo(m_entries[std::size_t(row)], row);
        return typeName(e);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> FileListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractTableModel::roleNames();
    names.insert({{PathRole, "path"},
                  {NameRole, "name"},
                  {AttributesRole, "attributes"},
                  {IsParentRole, "isParent"},
                  {IsFolderRole, "isFolder"},
                  {IsVolumeRole, "isVolume"},
                  {SizeRole, "size"},
                  {ModifiedRole, "modified"},
                  {VolumeTotalKbRole, "volumeTotalKb"},
                  {VolumeFreeKbRole, "volumeFreeKb"},
                  {TypeNameRole, "typeName"}});
    return names;
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Captions of files and folders can be edited in place (renamed); the view asks
    // first whether it may.
    if (index.isValid() && index.column() == 0 && index.row() < EntryCount() &&
        m_columns == ColumnSet::Files && !IsParent(index.row()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool FileListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The entry changes only when the file system does: the view renames, then lists
    // the directory anew.
    if (role == Qt::EditRole && index.isValid() && index.column() == 0)
        Q_EMIT CaptionEdited(index.row(), value.toString());
    return false;
}

void FileListModel::SetItemColors(const TListItemColors* colors)
{
    m_itemColors = colors;
    // Only the foreground role is reported changed, across every cell, so views repaint colours
    // without fetching other data again.
    if (EntryCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(EntryCount() - 1, ColumnCount - 1),
                           {Qt::ForegroundRole});
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QVariant();
    if (role == Qt::DisplayRole)
        return ExplorerString(captionKey(m_columns, section), m_language);
    if (role == Qt::TextAlignmentRole)
        return alignment(m_columns, section);
    return QVariant();
}

void FileListModel::Clear()
{
    beginResetModel();
    m_entries.clear();
    m_entries.shrink_to_fit();
    m_volumes.clear();
    m_mountPoints.clear();
    // A sort column of -1 marks the rows as unsorted. sortedPlace then puts new entries at the
    // end.
    m_sortColumn = -1;
    // Types asked for rows that are gone are not wanted any more.
    m_typeLoader->DropQueued();
    m_typesAsked.clear();
    endResetModel();
}

void FileListModel::Append(std::vector<FileListRecord>&& batch)
{
    if (batch.empty())
        return;
    const int first = EntryCount();
    // Appended rows arrive in listing order, so any earlier sort order no longer holds.
    m_sortColumn = -1;
    beginInsertRows(QModelIndex(), first, first + int(batch.size()) - 1);
    // Into an empty model the batch is moved wholesale, with no copy of each record.
    if (m_entries.empty())
        m_entries = std::move(batch);
    else
        m_entries.insert(m_entries.end(), std::make_move_iterator(batch.begin()),
                         std::make_move_iterator(batch.end()));
    endInsertRows();
}

void FileListModel::AppendVolumes(const std::vector<TFileInfo>& volumes)
{
    std::vector<FileListRecord> batch;
    batch.reserve(volumes.size());
    for (const TFileInfo& v : volumes) {
        FileListRecord r;
        r.Kind = FileListRecord::Volume;
        r.Name = v.Name;
        // The index is taken before the push, so it is the slot that this volume takes up in
        // m_volumes.
        r.VolumeIndex = quint16(m_volumes.size());
        m_volumes.push_back({v.Path, v.Size, v.FreeSpace});
        r.TypeIndex = typeSlot(v.TypeName);
        r.ImageIndex = v.ImageIndex;
        // A volume comes with its type name and image already set, so loadInfo never sends it to
        // the loader.
        r.InfoLoaded = true;
        batch.push_back(std::move(r));
    }
    Append(std::move(batch));
}

QString FileListModel::Path(int row) const
{
    const FileListRecord& e = Record(row);
    if (e.Kind == FileListRecord::Volume)
        return Volume(row).Path;
    // The path is m_directory followed directly by the entry name.
    return m_directory + e.Name;
}

FileListVolume FileListModel::Volume(int row) const
{
    const FileListRecord& e = Record(row);
    // A row that is not a volume, or whose index is out of range, gives a default FileListVolume.
    if (e.Kind != FileListRecord::Volume || e.VolumeIndex >= m_volumes.size())
        return FileListVolume();
    return m_volumes[e.VolumeIndex];
}

qint64 FileListModel::SizeValue(int row) const
{
    // For a volume the size is its total as stored in TotalKb; for other rows it is the record's
    // Size.
    return IsVolume(row) ? Volume(row).TotalKb : Record(row).Size;
}

// snapshot leaves the date text unset; DatedEntry adds it only when a caller needs it.
TFileInfo FileListModel::snapshot(const FileListRecord& e) const
{
    TFileInfo s;
    s.Name = e.Name;
    if (e.Kind == FileListRecord::Volume) {
        const FileListVolume& v = m_volumes[e.VolumeIndex];
        s.Path = v.Path;
        s.Kind = KindDrive;
        s.Size = v.TotalKb;
        s.FreeSpace = v.FreeKb;
    } else {
        s.Size = e.Size;
        s.Path = m_directory + e.Name;
        s.Kind = e.Kind == FileListRecord::Folder ? KindDir : FileListModel::KindFile;
        s.Attributes = e.Attributes;
        s.AttrText = AttributeLetters(e.Attributes);
        s.MTimeNs = e.MTimeNs;
    }
    s.InfoLoaded = e.InfoLoaded;
    s.ImageIndex = e.ImageIndex;
    // A TypeIndex of -1 means no type is known yet, and TypeName stays empty.
    if (e.TypeIndex >= 0)
        s.TypeName = m_typeNames.at(e.TypeIndex);
    return s;
}

TFileInfo FileListModel::Entry(int row) const
{
    return snapshot(Record(row));
}

std::vector<TFileInfo> FileListModel::Entries() const
{
    std::vector<TFileInfo> all;
    all.reserve(m_entries.size());
    for (const FileListRecord& e : m_entries)
        all.push_back(snapshot(e));
    return all;
}

TFileInfo FileListModel::DatedEntry(int row) const
{
    TFileInfo e = Entry(row);
    if (e.Kind != KindDrive) {
        // The date is formatted only when asked for. With no formatter set, the text is empty but
        // the key is still filled in.
        e.DateText = m_dateFormatter ? m_dateFormatter(e.MTimeNs) : QString();
        e.DateKey = FileTimeKey(e.MTimeNs);
        e.DateLoaded = true;
    }
    return e;
}

void FileListModel::SetDateFormatter(std::function<QString(qint64)> formatter)
{
    m_dateFormatter = std::move(formatter);
}

TFileInfo FileListModel::LoadedEntry(int row) const
{
    FileListRecord& e = m_entries[std::size_t(row)];
    // typeIndex resolves the type synchronously first. loadInfo then finds TypeIndex set and never
    // sends this row to the loader.
    typeIndex(e);
    loadInfo(e, row);
    return Entry(row);
}

bool FileListModel::loadInfo(FileListRecord& entry, int row) const
{
    // Returns false only while the entry waits for a loader answer. Nothing is stored then, so the
    // next call checks the cache again.
    if (entry.InfoLoaded)
        return true;
    if (entry.TypeIndex < 0 && !cachedType(entry)) {
        askForType(entry, row);
        return false;
    }
    // A folder's icon depends on whether it is a mount point, not on its type, so it is set here
    // and not by assignType.
    if (entry.Kind == FileListRecord::Folder)
        entry.ImageIndex = folderIconIndex(entry);
    entry.InfoLoaded = true;
    return true;
}

int FileListModel::iconIndex(FileListRecord& entry, int row) const
{
    if (loadInfo(entry, row))
        return entry.ImageIndex;
    // While the type is pending, a folder shows its folder icon and a file shows the generic file
    // icon.
    return entry.Kind == FileListRecord::Folder ? folderIconIndex(entry) : GenericFileIconIndex();
}

int FileListModel::folderIconIndex(const FileListRecord& entry) const
{
    // A mount point shows the icon of its own path; other folders share the plain folder icon.
    return m_mountPoints.contains(entry.Name) ? SmallIconIndex(m_directory + entry.Name)
                                              : FolderIconIndex(false);
}

QString FileListModel::typeKey(const FileListRecord& entry)
{
    // Every folder shares the key "/", and through it one type and one icon.
    if (entry.Kind == FileListRecord::Folder)
        return QStringLiteral("/");
    const qsizetype dot = entry.Name.indexOf(QLatin1Char('.'));
    // The key is everything from the first dot on, unless the dot is the first character.
    // Examples: "a.tar.gz" gives ".tar.gz"; "Makefile" gives "/Makefile"; ".bashrc" gives
    // "/.bashrc". The leading '/' keeps whole-name keys apart from ending keys, which start with
    // '.'.
    return dot > 0 ? entry.Name.mid(dot) : QLatin1Char('/') + entry.Name;
}

bool FileListModel::cachedType(FileListRecord& entry) const
{
    const auto known = m_typeByKey.constFind(typeKey(entry));
    if (known == m_typeByKey.constEnd())
        return false;
    assignType(entry, known.value());
    return true;
}

void FileListModel::assignType(FileListRecord& entry, TypeLookup found)
{
    entry.TypeIndex = found.type;
    // Only files take their icon from the type; a folder keeps the icon chosen in loadInfo.
    if (entry.Kind == FileListRecord::File)
        entry.ImageIndex = found.icon;
}

void FileListModel::askForType(const FileListRecord& entry, int row) const
{
    const QString key = typeKey(entry);
    // Only the first row with a given key sends a request. Later rows only widen the waiting
    // range. Example: rows 5 and 90, both ".txt", record 5..90 and send one request.
    const auto asked = m_typesAsked.find(key);
    if (asked != m_typesAsked.end()) {
        asked->first = std::min(asked->first, row);
        asked->last = std::max(asked->last, row);
        return;
    }
    m_typesAsked.insert(key, {row, row});
    m_typeLoader->Request(key, entry.Name, entry.Kind == FileListRecord::Folder);
}

void FileListModel::typesResolved(const QList<TypeLoader::Answer>& answers)
{
    // One change over the rows that wait for these answers: a view spends time on
    // every row of a change, so a range of all 100,000 rows would cost more than the
    // lookups it saved.
    AskedRows changed;
    for (const TypeLoader::Answer& answer : answers) {
        // Answers for keys no longer being asked for, such as after Clear, still fill the cache
        // but mark no rows.
        const auto asked = m_typesAsked.constFind(answer.key);
        if (asked != m_typesAsked.constEnd()) {
            changed.first = std::min(changed.first, asked->first);
            changed.last = std::max(changed.last, asked->last);
            m_typesAsked.erase(asked);
        }
        // The key "/" belongs to folders, so its answer takes the folder icon rather than the
        // type's icon.
        m_typeByKey.insert(answer.key, lookupOf(answer.type, answer.key == QLatin1String("/")));
    }
    constexpr int TypeColumn = 2;
    // The range is clipped to rows that still exist, since rows may have been removed while the
    // answer was on its way. The check that follows skips an empty range.
    changed.last = std::min(changed.last, EntryCount() - 1);
    if (changed.first <= changed.last)
        Q_EMIT dataChanged(index(changed.first, 0), index(changed.last, TypeColumn),
                           {Qt::DecorationRole, Qt::DisplayRole, TypeNameRole});
}

FileListModel::TypeLookup FileListModel::lookupOf(const QMimeType& type, bool folder) const
{
    TypeLookup found;
    // Type names are cut to 80 characters and then interned, so records hold a small slot number
    // instead of a string.
    found.type = typeSlot(TypeNameOf(type).left(MaxTypeNameLength));
    found.icon = folder ? FolderIconIndex(false) : MimeIconIndex(type);
    return found;
}

int FileListModel::typeSlot(const QString& name) const
{
    // typeSlot returns the same slot for the same name. Nothing here removes names, so slots stay
    // valid across Clear.
    auto it = m_typeSlotOfName.constFind(name);
    if (it == m_typeSlotOfName.constEnd()) {
        it = m_typeSlotOfName.insert(name, int(m_typeNames.size()));
        m_typeNames.append(name);
    }
    return it.value();
}

const QString& FileListModel::typeName(const FileListRecord& entry) const
{
    static const QString none;
    // A reference to a static empty string is returned for an untyped entry, so callers never hold
    // a dangling reference.
    return entry.TypeIndex >= 0 ? m_typeNames.at(entry.TypeIndex) : none;
}

int FileListModel::typeIndex(FileListRecord& entry) const
{
    // The synchronous path: a cache miss is looked up right away instead of being queued, and the
    // result is stored through lookUpType.
    if (entry.TypeIndex < 0 && !cachedType(entry))
        assignType(entry, lookUpType(entry));
    return entry.TypeIndex;
}

FileListModel::TypeLookup FileListModel::lookUpType(const FileListRecord& entry) const
{
    // By name only: no file is opened or read. Names that share everything from their
    // first dot on ("a.tar.gz", "b.tar.gz") share their type (typeKey). Names without
    // an ending that no whole-name pattern ("Makefile") can match share the answer for
    // such names; the others, and hidden names, are asked one by one.
    const bool folder = entry.Kind == FileListRecord::Folder;
    const bool plain = !folder && !entry.Name.contains(QLatin1Char('.')) &&
                       !wholeNamePatterns().mayMatch(entry.Name);
    // A type of -1 in m_plainType means the shared answer for plain names has not been looked up
    // yet. SetLanguage resets it.
    if (plain && m_plainType.type >= 0)
        return m_plainType;
    const TypeLookup found =
        lookupOf(folder ? TypeLoader::FolderType() : TypeLoader::TypeOfName(entry.Name), folder);
    if (plain)
        m_plainType = found;
    else
        m_typeByKey.insert(typeKey(entry), found);
    return found;
}

QString FileListModel::Caption(int row) const
{
    if (row < 0 || row >= EntryCount())
        return QString();
    const FileListRecord& e = m_entries[std::size_t(row)];
    if (e.Kind == FileListRecord::Volume)
        return e.Name;
    if (e.isParent())
        return m_parentCaption;
    // Only the part from the last dot is hidden: "a.tar.gz" shows as "a.tar".
    return m_hideFileExt ? NameWithoutExtension(e.Name) : e.Name;
}

// sub is the display column minus one. Values 4 to 6 give the full path, kind text and time key,
// which no display column shows.
QString FileListModel::SubItem(int row, int sub) const
{
    if (row < 0 || row >= EntryCount())
        return QString();
    FileListRecord& e = m_entries[std::size_t(row)];
    if (e.Kind == FileListRecord::Volume) {
        switch (sub) {
        case 0:
            return typeName(e);
        case 1:
            // Volume sizes are stored in KB and shown through MbText.
            return MbText(m_volumes[e.VolumeIndex].TotalKb);
        case 2:
            return MbText(m_volumes[e.VolumeIndex].FreeKb);
        case 3:
            return Blank;
        default:
            return QString();
        }
    }
    const bool parent = e.isParent();
    switch (sub) {
    case 0:
        return sizeText(e);
    case 1:
        if (parent)
            return Blank;
        loadInfo(e, row);
        return typeName(e);
    case 2:
        return parent ? Blank : m_dateFormatter ? m_dateFormatter(e.MTimeNs) : QString();
    case 3:
        return parent ? Blank : AttributeLetters(e.Attributes);
    case 4:
        return m_directory + e.Name;
    case 5:
        return e.Kind == FileListRecord::Folder ? KindDir : FileListModel::KindFile;
    case 6:
        return FileTimeKey(e.MTimeNs);
    default:
        return QString();
    }
}

QString FileListModel::sizeText(const FileListRecord& entry) const
{
    const bool folder = entry.Kind == FileListRecord::Folder;
    // In KB mode the kind goes along, so SizeInKBText decides what folders show. Otherwise files
    // show the raw number and folders show a blank.
    if (m_fileSize == fsKB)
        return SizeInKBText(folder ? KindDir : FileListModel::KindFile, entry.Size);
    return folder ? Blank : QString::number(entry.Size);
}

void FileListModel::Sort(int column, bool descending)
{
    const std::size_t n = m_entries.size();
    if (column < 0 || column >= ColumnCount)
        return;
    // The column and direction are kept even for fewer than two rows, so later inserts follow this
    // order.
    m_sortColumn = column;
    m_sortDescending = descending;
    if (n < 2)
        return;

    // Keys first, so that the sort itself compares nothing but prepared values.
    std::vector<quint8> folder(n);
    std::vector<quint8> parent(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Folder and parent flags are packed into bytes before sorting, so the comparator reads
        // plain arrays rather than records.
        folder[i] = m_entries[i].Kind == FileListRecord::Folder;
        parent[i] = m_entries[i].Kind != FileListRecord::Volume && m_entries[i].isParent();
    }
    std::vector<QCollatorSortKey> nameKeys;
    std::vector<qint64> numbers;
    sortKeys(column, nameKeys, numbers);

    auto ascending = [&](int a, int b) -> int {
        if (folder[a] != folder[b])
            return folder[a] ? -1 : 1;
        // Names compare by collator sort keys, which are built once per entry instead of being
        // collated on each comparison.
        if (column == 0)
            return nameKeys[std::size_t(a)].compare(nameKeys[std::size_t(b)]);
        return numbers[a] < numbers[b] ? -1 : numbers[a] > numbers[b] ? 1 : 0;
    };
    // Descending turns every comparison round, folders after files included, but the
    // parent item stays on top: it cannot keep its ascending place among folders that
    // are now in reverse order without contradicting itself.
    auto less = [&](int a, int b) {
        if (!descending)
            return ascending(a, b) < 0;
        // Example, descending by name: the parent row comes first, then files from z to a, then
        // folders from z to a.
        if (parent[a] || parent[b])
            return parent[a] && !parent[b];
        return ascending(a, b) > 0;
    };

    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Indexes are sorted, not records. The comparator only reads the prepared arrays, which allows
    // the two-thread sort.
    sortOnTwoCores(order, less);
    moveIntoOrder(order);
}

void FileListModel::sortKeys(int column, std::vector<QCollatorSortKey>& nameKeys,
                             std::vector<qint64>& numbers) const
{
    const std::size_t n = m_entries.size();
    if (column == 0) {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        nameKeys.reserve(n);
        for (const FileListRecord& e : m_entries)
            nameKeys.push_back(collator.sortKey(e.Name));
    } else if (column == 2) {
        // Type names are few: they are ranked once, lower-cased by the locale, and
        // every entry takes the rank of its name.
        numbers.reserve(n);
        // typeIndex may look up and store the type of every untyped entry. This is why the loop
        // takes records by reference and why sortKeys is not const-safe in spirit.
        for (FileListRecord& e : m_entries)
            numbers.push_back(typeIndex(e));
        std::vector<QString> lowered;
        lowered.reserve(std::size_t(m_typeNames.size()));
        for (const QString& name : std::as_const(m_typeNames))
            lowered.push_back(name.toLower());
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseSensitive);
        const std::vector<int> rank = rankDistinct(lowered, collator);
        // Each type slot is replaced by its rank. Example: slots {"Text", "folder", "text"} lower
        // to {text, folder, text} and rank 1, 0, 1, so both spellings sort together.
        for (qint64& number : numbers)
            number = rank[std::size_t(number)];
    } else if (column == 4) {
        // The letters depend on four bits only.
        constexpr quint32 Letters = platform::AttrArchive | platform::AttrReadOnly |
                                    platform::AttrHidden | platform::AttrSystem;
        // The table is indexed directly by the masked attribute bits, so each possible combination
        // of the four letter bits gets its text once.
        std::vector<QString> texts(Letters + 1);
        for (quint32 bits = 0; bits <= Letters; ++bits)
            texts[bits] = AttributeLetters(bits & Letters);
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        const std::vector<int> rank = rankDistinct(texts, collator);
        numbers.reserve(n);
        for (const FileListRecord& e : m_entries)
            numbers.push_back(e.Kind == FileListRecord::Volume ? 0 : rank[e.Attributes & Letters]);
    } else {
        numbers.reserve(n);
        for (const FileListRecord& e : m_entries)
            numbers.push_back(column == 1 ? e.Size : e.MTimeNs);
    }
}

void FileListModel::moveIntoOrder(const std::vector<int>& order)
{
    const std::size_t n = order.size();
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Entries move in place along the cycles of the permutation, so a large listing
    // is never held twice.
    std::vector<int> newRow(n);
    // order[i] is the old row now at position i, so newRow inverts it to map each old row to its
    // new place.
    for (std::size_t i = 0; i < n; ++i)
        newRow[std::size_t(order[i])] = int(i);
    std::vector<bool> placed(n, false);
    for (std::size_t start = 0; start < n; ++start) {
        if (placed[start])
            continue;
        // Each cycle of the permutation is walked once with a single held record. Example: order
        // {2,0,1}: m[0] takes e2, m[2] takes e1, then the held e0 goes to m[1], giving e2, e0, e1.
        FileListRecord held = std::move(m_entries[start]);
        std::size_t to = start;
        for (;;) {
            placed[to] = true;
            const std::size_t from = std::size_t(order[to]);
            if (from == start) {
                m_entries[to] = std::move(held);
                break;
            }
            m_entries[to] = std::move(m_entries[from]);
            to = from;
        }
    }
    endLayoutChange([&newRow](int row) { return newRow[std::size_t(row)]; },
                    QAbstractItemModel::VerticalSortHint);
}

void FileListModel::endLayoutChange(const std::function<int(int)>& newRow,
                                    QAbstractItemModel::LayoutChangeHint hint)
{
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        const int row = newRow(index.row());
        // A negative new row means the row is gone, so its persistent index becomes invalid.
        after.append(row < 0 ? QModelIndex() : this->index(row, index.column()));
    }
    changePersistentIndexList(before, after);
    // Rows waiting for a type are somewhere else now; the view draws every row it shows
    // again, which asks for them at their new places.
    for (AskedRows& rows : m_typesAsked)
        rows = AskedRows();
    Q_EMIT layoutChanged({}, hint);
}

namespace {

constexpr quint32 AttributeLetterBits =
    platform::AttrArchive | platform::AttrReadOnly | platform::AttrHidden | platform::AttrSystem;

template <typename T> int threeWay(T a, T b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

const QCollator& caseInsensitiveCollator()
{
    // The collator is built once on first use and reused for every single-entry comparison.
    static const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

} // namespace

// Compares two records directly by the current sort column, for placing single entries. It is
// built to rank them the same way as Sort's comparator, but works without the prepared keys.
int FileListModel::compareAscending(FileListRecord& a, FileListRecord& b) const
{
    const bool folderA = a.Kind == FileListRecord::Folder;
    const bool folderB = b.Kind == FileListRecord::Folder;
    if (folderA != folderB)
        return folderA ? -1 : 1;
    switch (m_sortColumn) {
    case 0:
        return caseInsensitiveCollator().compare(a.Name, b.Name);
    case 1:
        return threeWay(a.Size, b.Size);
    case 2: {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseSensitive);
        // Lowered type names are compared case-sensitively, like the ranks that Sort builds for
        // this column.
        return collator.compare(m_typeNames.at(typeIndex(a)).toLower(),
                                m_typeNames.at(typeIndex(b)).toLower());
    }
    case 3:
        return threeWay(a.MTimeNs, b.MTimeNs);
    default:
        return caseInsensitiveCollator().compare(
            AttributeLetters(a.Attributes & AttributeLetterBits),
            AttributeLetters(b.Attributes & AttributeLetterBits));
    }
}

bool FileListModel::sortsBefore(FileListRecord& a, FileListRecord& b) const
{
    if (!m_sortDescending)
        return compareAscending(a, b) < 0;
    // As in Sort, a descending order keeps the parent row on top and reverses everything else.
    const bool parentA = a.Kind != FileListRecord::Volume && a.isParent();
    const bool parentB = b.Kind != FileListRecord::Volume && b.isParent();
    if (parentA || parentB)
        return parentA && !parentB;
    return compareAscending(a, b) > 0;
}

int FileListModel::sortedPlace(FileListRecord& entry, int skip) const
{
    const int count = EntryCount() - (skip >= 0 ? 1 : 0);
    // With no sort column the entry goes at the end.
    if (m_sortColumn < 0)
        return count;
    auto at = [&](int i) -> FileListRecord& {
        // With skip set, index i reads past the skipped row, so the entry is placed as if that row
        // were absent.
        return m_entries[std::size_t(skip >= 0 && i >= skip ? i + 1 : i)];
    };
    // The first row the entry sorts before: after any equal ones.
    int low = 0;
    int high = count;
    // Upper-bound search: the result follows every row that sorts equal. Example: sizes 1, 3, 3, 5
    // ascending; a new size-3 entry gets place 3.
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (sortsBefore(entry, at(mid)))
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

QList<int> FileListModel::RowsNamed(const QString& name) const
{
    QList<int> rows;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].Name.size() == name.size() && m_entries[i].Name == name)
            rows.append(int(i));
    return rows;
}

int FileListModel::InsertEntry(FileListRecord entry)
{
    const int row = sortedPlace(entry, -1);
    beginInsertRows(QModelIndex(), row, row);
    m_entries.insert(m_entries.begin() + row, std::move(entry));
    endInsertRows();
    return row;
}

void FileListModel::InsertEntries(std::vector<FileListRecord> entries)
{
    if (entries.empty())
        return;
    // The new entries are sorted first, so the places found for them rise with them and equal
    // places sit next to each other.
    if (m_sortColumn >= 0)
        std::stable_sort(entries.begin(), entries.end(),
                         [this](const FileListRecord& a, const FileListRecord& b) {
                             // The entries are ours; sorting may fill in their type.
                             return sortsBefore(const_cast<FileListRecord&>(a),
                                                const_cast<FileListRecord&>(b));
                         });
    // Each entry goes before the row it is placed at among the rows as they are; the
    // places rise with the entries.
    std::vector<int> places;
    places.reserve(entries.size());
    std::size_t ranges = 0;
    for (FileListRecord& entry : entries) {
        places.push_back(sortedPlace(entry, -1));
        // A range is a run of entries sharing one place. Example: places {2, 2, 7} make two
        // ranges.
        if (places.size() == 1 || places.back() != places[places.size() - 2])
            ++ranges;
    }
    // Beyond FewRanges, one merge pass is cheaper than many separate inserts.
    if (ranges > FewRanges) {
        mergeEntries(std::move(entries), places);
        return;
    }
    // A few ranges go in as rows, from the last to the first, so that each place is
    // still right when its turn comes.
    std::size_t end = entries.size();
    // Inserting the highest place first leaves the lower places unchanged. Example: places {2, 2,
    // 7}: one row at 7, then two rows at 2.
    while (end > 0) {
        const int row = places[end - 1];
        std::size_t begin = end - 1;
        while (begin > 0 && places[begin - 1] == row)
            --begin;
        beginInsertRows(QModelIndex(), row, row + int(end - begin) - 1);
        m_entries.insert(m_entries.begin() + row, std::make_move_iterator(entries.begin() + begin),
                         std::make_move_iterator(entries.begin() + end));
        endInsertRows();
        end = begin;
    }
}

void FileListModel::mergeEntries(std::vector<FileListRecord> entries,
                                 const std::vector<int>& places)
{
    // Inserting range by range would move the rows behind each range again: with new
    // names spread all over a large folder that is quadratic. One pass from the back
    // moves every row once, and the view is told as of a new order.
    Q_EMIT layoutAboutToBeChanged();
    const std::size_t old = m_entries.size();
    // The vector grows by the number of new entries. Old rows are then moved back from the end,
    // and each new entry is dropped into the gap at its place.
    m_entries.resize(old + entries.size());
    std::size_t to = m_entries.size();
    std::size_t from = old;
    for (std::size_t e = entries.size(); e > 0; --e) {
        for (; from > std::size_t(places[e - 1]); --from)
            m_entries[--to] = std::move(m_entries[from - 1]);
        m_entries[--to] = std::move(entries[e - 1]);
    }
    // An old row moves down by the number of entries placed at or before it.
    endLayoutChange([&places](int row) {
        // Example from the merge above: old row 3 (d) has two places at or before it, so it moves
        // to 5; old row 0 has none and stays at 0.
        return row + int(std::upper_bound(places.begin(), places.end(), row) - places.begin());
    });
}

void FileListModel::PrepareTypesInBackground()
{
    // The static flag limits this to one background build per process, however many models call
    // it.
    static bool started = false;
    // With no application object there is no aboutToQuit to wait on, so nothing is started.
    if (started || !QCoreApplication::instance())
        return;
    started = true;
    // The thread only builds the shared patterns at low priority, so the first type lookup in the
    // GUI finds them ready or waits for them to finish.
    QThread* thread = QThread::create([] { wholeNamePatterns(); });
    // A program that ends at once waits for it; one that runs on lets it go.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, thread,
                     [thread] { thread->wait(); });
    // The thread object deletes itself once finished.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::LowPriority);
}

QSet<QString> FileListModel::Names() const
{
    QSet<QString> names;
    names.reserve(qsizetype(m_entries.size()));
    for (const FileListRecord& entry : m_entries)
        names.insert(entry.Name);
    return names;
}

void FileListModel::RemoveEntry(int row)
{
    if (row < 0 || row >= EntryCount())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_entries.erase(m_entries.begin() + row);
    endRemoveRows();
}

void FileListModel::RemoveEntries(const std::vector<int>& rows)
{
    std::size_t ranges = 0;
    // rows must be in ascending order with no duplicates: the run counting, the back-to-front
    // erase and the binary search in compactEntries all rely on it.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (i == 0 || rows[i] != rows[i - 1] + 1)
            ++ranges;
    if (ranges > FewRanges) {
        compactEntries(rows);
        return;
    }
    std::size_t end = rows.size();
    while (end > 0) {
        std::size_t begin = end - 1;
        // Runs of consecutive rows are erased from the last run to the first, so row numbers
        // further up stay valid.
        while (begin > 0 && rows[begin - 1] == rows[begin] - 1)
            --begin;
        beginRemoveRows(QModelIndex(), rows[begin], rows[end - 1]);
        m_entries.erase(m_entries.begin() + rows[begin], m_entries.begin() + rows[end - 1] + 1);
        endRemoveRows();
        end = begin;
    }
}

void FileListModel::compactEntries(const std::vector<int>& rows)
{
    Q_EMIT layoutAboutToBeChanged();
    // Rows before the first removed one stay where they are; copying starts at that row.
    std::size_t to = std::size_t(rows.front());
    std::size_t next = 0;
    for (std::size_t from = to; from < m_entries.size(); ++from) {
        if (next < rows.size() && std::size_t(rows[next]) == from) {
            ++next;
            continue;
        }
        m_entries[to++] = std::move(m_entries[from]);
    }
    m_entries.resize(to);
    // A row that stays moves up by the number of rows removed before it.
    endLayoutChange([&rows](int row) {
        const auto at = std::lower_bound(rows.begin(), rows.end(), row);
        // Example: rows {1, 3} removed. Old row 2 becomes 1, row 3 becomes -1 (gone), and row 4
        // becomes 2.
        return at != rows.end() && *at == row ? -1 : row - int(at - rows.begin());
    });
}

int FileListModel::ReplaceEntry(int row, FileListRecord entry)
{
    if (row < 0 || row >= EntryCount())
        return -1;
    FileListRecord& old = m_entries[std::size_t(row)];
    // Type and icon come from the name and the kind alone.
    const bool same = entry.Name == old.Name && entry.Kind == old.Kind;
    entry.TypeIndex = same ? old.TypeIndex : -1;
    entry.ImageIndex = same ? old.ImageIndex : 0;
    entry.InfoLoaded = same && old.InfoLoaded;
    old = std::move(entry);
    // The new place is found with the row itself skipped, since it is the row being moved.
    const int place = sortedPlace(old, row);
    // The rows before which it goes, counted with itself still in place.
    const int before = place <= row ? place : place + 1;
    // A destination of the row itself or the row just after it would not move it, so no move is
    // reported. If beginMoveRows refuses, the row stays where it is.
    if (before != row && before != row + 1 &&
        beginMoveRows(QModelIndex(), row, row, QModelIndex(), before)) {
        // std::rotate shifts the rows in between by one and puts the record at its place.
        if (place < row)
            std::rotate(m_entries.begin() + place, m_entries.begin() + row,
                        m_entries.begin() + row + 1);
        else
            std::rotate(m_entries.begin() + row, m_entries.begin() + row + 1,
                        m_entries.begin() + place + 1);
        endMoveRows();
        row = place;
    }
    // The whole row is repainted at its final position.
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
    return row;
}

void FileListModel::SetColumns(ColumnSet columns)
{
    if (columns == m_columns)
        return;
    m_columns = columns;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    refreshAll();
}

void FileListModel::SetLanguage(TLanguage language)
{
    if (language == m_language)
        return;
    m_language = language;
    // Type names are in the list's language: lookups from here on ask again; names
    // already looked up stay as they are.
    m_typeByKey.clear();
    m_plainType = TypeLookup();
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void FileListModel::SetParentCaption(const QString& caption)
{
    if (caption == m_parentCaption)
        return;
    m_parentCaption = caption;
    refreshAll();
}

void FileListModel::SetParentImageIndex(int index)
{
    m_parentImageIndex = index;
}

void FileListModel::SetHideFileExt(bool hide)
{
    if (hide == m_hideFileExt)
        return;
    m_hideFileExt = hide;
    refreshAll();
}

void FileListModel::SetFileSize(TFileSize mode)
{
    if (mode == m_fileSize)
        return;
    m_fileSize = mode;
    refreshAll();
}

void FileListModel::refreshAll()
{
    if (!m_entries.empty())
        Q_EMIT dataChanged(index(0, 0), index(EntryCount() - 1, ColumnCount - 1));
}

QString FileTimeKey(qint64 mtimeNs)
{
    // 100-ns units between 1601-01-01 and 1970-01-01.
    constexpr qint64 EpochOffset = 116444736000000000LL;
    constexpr int Digits = 15;
    // The division rounds toward zero, so a negative remainder steps down once to floor. Example:
    // -150 ns gives -1, then -2.
    qint64 units = mtimeNs / 100;
    if (mtimeNs % 100 < 0)
        --units;
    // The count passes through a double, as the key always has; every double of this
    // size is a whole number, so the rest is integer work: %.15g without the cost of
    // a general float formatter.
    const qint64 value = qint64(double(units + EpochOffset));
    // Fewer than 16 digits print as a plain integer.
    if (value > -1000000000000000LL && value < 1000000000000000LL)
        return QString::number(value);
    // Computing the magnitude as -(value+1)+1 in unsigned arithmetic avoids overflowing when
    // negating the minimum value.
    QByteArray digits = QByteArray::number(value < 0 ? -(value + 1) + 1ULL : quint64(value));
    int exponent = int(digits.size()) - 1;
    // Larger values keep 15 significant digits, rounded on the 16th. Example: 1234567890123456789
    // gives 1.23456789012346E18.
    const bool roundUp = digits[Digits] >= '5';
    digits.truncate(Digits);
    if (roundUp) {
        int i = Digits - 1;
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        // When all 15 digits were nines, the carry gives "1" followed by zeros, and the exponent
        // goes up by one.
        if (i < 0) {
            digits.prepend('1');
            digits.truncate(Digits);
            ++exponent;
        } else {
            ++digits[i];
        }
    }
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);
    QString text;
    text.reserve(Digits + 8);
    if (value < 0)
        text += QLatin1Char('-');
    text += QLatin1Char(digits[0]);
    if (digits.size() > 1)
        text += QLatin1Char('.') + QLatin1String(digits.mid(1));
    text += QLatin1Char('E') + QString::number(exponent);
    return text;
}

QString MbText(qint64 kb)
{
    // The value is converted from KB to bytes before GroesseText formats it.
    return GroesseText(kb * 1024);
}

QString NameWithoutExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString AttributeLetters(quint32 attributes)
{
    QString letters;
    // The letters always appear in the order A, R, H, S, with absent bits skipped. Sort's
    // attribute ranks are built from these texts.
    if (attributes & platform::AttrArchive)
        letters += QLatin1Char('A');
    if (attributes & platform::AttrReadOnly)
        letters += QLatin1Char('R');
    if (attributes & platform::AttrHidden)
        letters += QLatin1Char('H');
    if (attributes & platform::AttrSystem)
        letters += QLatin1Char('S');
    return letters;
}

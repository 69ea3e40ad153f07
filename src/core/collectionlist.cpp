/*
 * Provides a table model of unique file paths waiting to be transferred, with columns for path,
 * size, state and failure reason. The lines sit in one vector that holds a single gap of dead
 * slots. Removing lines moves and widens the gap, so runs of removals near one another stay cheap,
 * and the vector is compacted only once the gap outweighs the live lines. m_present keeps every
 * path to refuse duplicates. Sizes are cached per path, and failure reasons are keyed by the path
 * text. A transfer consumes lines through takeTransferred and markFailed, which search from where
 * the previous line was found.
 */
#include "collectionlist.h"

#include "filesizes.h"
#include "platform/namecodec.h"
#include "sizetext.h"

#include <QMimeData>
#include <algorithm>

namespace {
// Beyond this many contiguous runs, one reset is cheaper for a view than a signal per
// run (each signal makes the view and the selection walk their persistent indexes).
constexpr size_t MaxRangeSignals = 32;
// A gap smaller than this is never closed: not worth the move.
constexpr size_t MinGapToCompact = 1024;
} // namespace

CollectionList::CollectionList(QObject* parent) : QAbstractTableModel(parent) {}

QStringList CollectionList::lines() const
{
    QStringList out;
    out.reserve(count());
    for (int i = 0, n = count(); i < n; ++i)
        out.append(line(i));
    return out;
}

int CollectionList::appendBatch(const QStringList& batch)
{
    // The new paths are known before the rows are announced; the texts are shared, not
    // copied.
    std::vector<QString> fresh;
    fresh.reserve(size_t(batch.size()));
    // m_present's growth tells a new path from a duplicate. A batch of [a, b, a] with a already
    // listed appends only b and returns 1.
    for (const QString& path : batch) {
        const qsizetype before = m_present.size();
        m_present.insert(path);
        if (m_present.size() != before)
            fresh.push_back(path);
    }
    if (fresh.empty())
        return 0;
    const int first = count();
    beginInsertRows(QModelIndex(), first, first + int(fresh.size()) - 1);
    // eraseRange trims a gap that reaches the vector's end, so the gap is always interior and the
    // new lines land after every live line.
    m_items.insert(m_items.end(), std::make_move_iterator(fresh.begin()),
                   std::make_move_iterator(fresh.end()));
    endInsertRows();
    return int(fresh.size());
}

void CollectionList::removeLine(int i)
{
    if (i < 0 || i >= count())
        return;
    beginRemoveRows(QModelIndex(), i, i);
    eraseRange(size_t(i), 1);
    endRemoveRows();
    // Compacting only moves slots and keeps the row order, so it needs no model signal after
    // endRemoveRows.
    compactIfSparse();
}

int CollectionList::rowNearHint(const QString& text) const
{
    if (!m_present.contains(text))
        return -1;
    const int n = count();
    // The search runs from the hint to the end and then wraps to the start. The m_present check
    // first spares a full scan for a path that is not listed.
    const int hint = std::clamp(m_takeHint, 0, std::max(0, n - 1));
    for (int r = hint; r < n; ++r)
        if (line(r) == text)
            return r;
    for (int r = 0; r < hint; ++r)
        if (line(r) == text)
            return r;
    return -1;
}

bool CollectionList::takeTransferred(const QString& text)
{
    const int row = rowNearHint(text);
    if (row < 0)
        return false;
    removeLine(row);
    // The removed row's successor now sits at the same index, so lines consumed in list order are
    // each found at the first try.
    m_takeHint = row;
    return true;
}

int CollectionList::markFailed(const QString& text, const QString& reason)
{
    const int row = rowNearHint(text);
    if (row < 0)
        return -1;
    setFailureReason(row, reason);
    // A failed line stays in the list, so the next line is expected one row further on.
    m_takeHint = row + 1;
    return row;
}

bool CollectionList::removeRows(int row, int n, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || n <= 0 || row + n > count())
        return false;
    beginRemoveRows(QModelIndex(), row, row + n - 1);
    eraseRange(size_t(row), size_t(n));
    endRemoveRows();
    compactIfSparse();
    return true;
}

int CollectionList::removeRows(const QList<int>& selectedRows)
{
    std::vector<int> rows;
    rows.reserve(size_t(selectedRows.size()));
    const int n = count();
    for (int r : selectedRows)
        if (r >= 0 && r < n)
            rows.push_back(r);
    std::sort(rows.begin(), rows.end());
    // Duplicates and out-of-range rows are dropped, so the returned count is the number of lines
    // actually removed.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty())
        return 0;

    // Contiguous runs as (first, length).
    std::vector<std::pair<size_t, size_t>> runs;
    for (int r : rows) {
        // For example, rows {5,6,7,10} become the runs (5,3) and (10,1). After the first run is
        // removed, the second one is erased at 10-3 = 7.
        if (!runs.empty() && runs.back().first + runs.back().second == size_t(r))
            ++runs.back().second;
        else
            runs.emplace_back(size_t(r), 1);
    }

    if (runs.size() <= MaxRangeSignals) {
        // Front to back: the gap only moves forward, so all runs together cost O(n).
        size_t removed = 0;
        for (const auto& [first, length] : runs) {
            const size_t at = first - removed;
            beginRemoveRows(QModelIndex(), int(at), int(at + length - 1));
            eraseRange(at, length);
            endRemoveRows();
            removed += length;
        }
    } else {
        beginResetModel();
        std::vector<QString> kept;
        kept.reserve(size_t(n) - rows.size());
        size_t next = 0;
        for (int i = 0; i < n; ++i) {
            // rows is sorted, so a single cursor walks it alongside i. Removed lines are dropped
            // from the sets and caches, and the kept lines are moved out in row order, leaving no
            // gap.
            if (next < rows.size() && rows[next] == i) {
                ++next;
                forget(physical(i));
                continue;
            }
            kept.push_back(std::move(m_items[physical(i)]));
        }
        m_items = std::move(kept);
        m_gapStart = m_gapLength = 0;
        endResetModel();
    }
    compactIfSparse();
    return int(rows.size());
}

void CollectionList::clear()
{
    // Sizes and reasons are cleared even when the list is already empty.
    m_reasons.clear();
    m_sizes.clear();
    if (m_items.empty())
        return;
    beginResetModel();
    m_items = {};
    m_present.clear();
    m_gapStart = m_gapLength = 0;
    endResetModel();
}

QString CollectionList::captionText(int removed, int left)
{
    // Only the verb follows the remaining count: "verbleibt" for exactly one, "verbleiben"
    // otherwise.
    return DateienText(removed) + QStringLiteral(" gelöscht, ") + DateienText(left) +
           (left == 1 ? QStringLiteral(" verbleibt") : QStringLiteral(" verbleiben"));
}

QString CollectionList::totalsText(int lines, qint64 bytes)
{
    // The exact count of bytes, and beside it the size for reading once it is a KB.
    return DateienText(lines) + QStringLiteral(" mit ") +
           AnzahlText(bytes, QStringLiteral("Byte"), QStringLiteral("Bytes")) +
           (bytes >= 1024 ? QStringLiteral(" (") + GroesseText(bytes) + QLatin1Char(')')
                          : QString()) +
           QStringLiteral(" in der Liste");
}

// index() and flags() are asked for every row each time a view lays the list out: they
// answer without a virtual call.
QModelIndex CollectionList::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= count() || column < 0 || column >= ColumnCount)
        return {};
    return createIndex(row, column);
}

int CollectionList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

int CollectionList::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CollectionList::data(const QModelIndex& index, int role) const
{
    if (index.parent().isValid() || index.row() < 0 || index.row() >= count() ||
        index.column() < 0 || index.column() >= ColumnCount)
        return {};
    const int column = index.column();
    if (column == PathColumn && (role == Qt::DisplayRole || role == SortRole))
        return line(index.row());
    if (column == SizeColumn) {
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (role == SortRole)
            return size(index.row());
        // Sorting uses the raw byte count while the display shows the formatted size, so sizes
        // sort by their value.
        if (role == Qt::DisplayRole)
            return GroesseText(size(index.row()));
    }
    // The tooltip shows the reason over every column, not only the reason column.
    const bool wantsReason =
        role == Qt::ToolTipRole ||
        (column == ReasonColumn && (role == Qt::DisplayRole || role == SortRole));
    const bool wantsState = column == StateColumn && (role == Qt::DisplayRole || role == SortRole);
    if (!wantsReason && !wantsState)
        return {};
    const auto reason =
        m_reasons.isEmpty() ? m_reasons.constEnd() : m_reasons.constFind(line(index.row()));
    const bool failed = reason != m_reasons.constEnd();
    if (wantsState)
        return failed ? QStringLiteral("Fehlgeschlagen") : QStringLiteral("Wartet");
    if (failed)
        return *reason;
    // An empty string keeps rows without a reason sortable against text, while the display shows
    // nothing.
    return role == SortRole ? QVariant(QString()) : QVariant();
}

QVariant CollectionList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case PathColumn:
        return QStringLiteral("Datei");
    case SizeColumn:
        return QStringLiteral("Größe");
    case StateColumn:
        return QStringLiteral("Status");
    case ReasonColumn:
        return QStringLiteral("Grund");
    default:
        return {};
    }
}

qint64 CollectionList::size(int row) const
{
    if (row < 0 || row >= count())
        return 0;
    const QString& path = line(row);
    const auto known = m_sizes.constFind(path);
    if (known != m_sizes.constEnd())
        return *known;
    // The size is asked once per path and then served from m_sizes until forgetSizes or removal of
    // the line.
    const qint64 bytes = Dateigroesse(path);
    m_sizes.insert(path, bytes);
    return bytes;
}

void CollectionList::forgetSizes()
{
    m_sizes.clear();
    if (!isEmpty())
        Q_EMIT dataChanged(index(0, SizeColumn), index(count() - 1, SizeColumn), {Qt::DisplayRole});
}

void CollectionList::setFailureReason(int row, const QString& reason)
{
    if (row < 0 || row >= count())
        return;
    m_reasons.insert(line(row), reason);
    Q_EMIT dataChanged(index(row, PathColumn), index(row, ReasonColumn),
                       {Qt::DisplayRole, Qt::ToolTipRole});
}

void CollectionList::clearFailureReasons()
{
    if (m_reasons.isEmpty())
        return;
    m_reasons.clear();
    if (!isEmpty())
        Q_EMIT dataChanged(index(0, PathColumn), index(count() - 1, ReasonColumn),
                           {Qt::DisplayRole, Qt::ToolTipRole});
}

QStringList CollectionList::failedLines() const
{
    QStringList out;
    if (m_reasons.isEmpty())
        return out;
    out.reserve(m_reasons.size());
    // Walking the rows instead of the hash returns the failed lines in list order.
    for (int i = 0, n = count(); i < n; ++i)
        if (m_reasons.contains(line(i)))
            out.append(line(i));
    return out;
}

Qt::ItemFlags CollectionList::flags(const QModelIndex& index) const
{
    // An index from another model gets no flags.
    if (!index.isValid() || index.model() != this)
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren |
           Qt::ItemIsDragEnabled;
}

QStringList CollectionList::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData* CollectionList::mimeData(const QModelIndexList& indexes) const
{
    QList<int> rows;
    for (const QModelIndex& i : indexes)
        if (i.isValid() && !i.parent().isValid() && i.row() < count())
            rows.append(i.row());
    // Several indexes of one row, such as one per selected column, yield that path only once.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QByteArray uris;
    for (int row : rows) {
        // Every byte that is not unreserved is percent-encoded, raw bytes of names that
        // are not UTF-8 included, so the receiver gets the name byte for byte.
        uris += "file://" + platform::encodeName(line(row)).toPercentEncoding("/") + "\r\n";
    }
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/uri-list"), uris);
    return data;
}

void CollectionList::moveGap(size_t i)
{
    // With no gap there is nothing to move; the empty gap is simply placed at i.
    if (m_gapLength == 0) {
        m_gapStart = i;
        return;
    }
    const auto base = m_items.begin();
    // For example, with the gap at 4 of length 2, moveGap(1) shifts slots 1–3 to 3–5, and the gap
    // becomes slots 1–2.
    if (i < m_gapStart) {
        std::move_backward(base + ptrdiff_t(i), base + ptrdiff_t(m_gapStart),
                           base + ptrdiff_t(m_gapStart + m_gapLength));
    } else if (i > m_gapStart) {
        // For example, with the gap at 2 of length 3 in eight slots, moveGap(4) moves slots 5–6 to
        // 2–3 and leaves the gap at 4–6, so rows 2 and 3 keep their order.
        std::move(base + ptrdiff_t(m_gapStart + m_gapLength), base + ptrdiff_t(i + m_gapLength),
                  base + ptrdiff_t(m_gapStart));
    }
    m_gapStart = i;
}

void CollectionList::eraseRange(size_t first, size_t n)
{
    // The caller must keep first + n within count(). After the move, the n lines to erase sit
    // directly past the gap, and widening the gap swallows them.
    moveGap(first);
    const size_t from = m_gapStart + m_gapLength;
    for (size_t k = from; k < from + n; ++k) {
        forget(k);
        m_items[k] = QString(); // free the text now, not at the next compaction
    }
    m_gapLength += n;
    if (m_gapStart + m_gapLength == m_items.size()) {
        // A gap at the end is just a shorter vector.
        m_items.resize(m_gapStart);
        m_gapLength = 0;
    }
}

void CollectionList::forget(size_t k)
{
    // The sizes and reasons hashes are consulted only when they hold anything, which skips the
    // lookups for the common case of empty caches.
    m_present.remove(m_items[k]);
    if (!m_sizes.isEmpty())
        m_sizes.remove(m_items[k]);
    if (!m_reasons.isEmpty())
        m_reasons.remove(m_items[k]);
}

void CollectionList::compactIfSparse()
{
    // A gap is closed only when it has at least 1024 slots and exceeds the live line count. A gap
    // of 1500 over 5000 lines stays; a gap of 1200 over 800 lines is compacted.
    if (m_gapLength < MinGapToCompact || m_gapLength <= size_t(count()))
        return;
    // Each compaction moves fewer live lines than the removals that made the gap, so the
    // cost per removal stays O(1) amortised.
    const auto base = m_items.begin();
    std::move(base + ptrdiff_t(m_gapStart + m_gapLength), m_items.end(),
              base + ptrdiff_t(m_gapStart));
    m_items.resize(m_items.size() - m_gapLength);
    m_gapLength = 0;
    // Spare capacity is released only when it exceeds four times the live size plus 1024 slots, so
    // a list that shrinks and grows again does not reallocate each time.
    if (m_items.capacity() > 4 * m_items.size() + 1024)
        m_items.shrink_to_fit();
}

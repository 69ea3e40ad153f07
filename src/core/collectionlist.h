#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

// The collection list: the ordered full paths the user gathers for the transfer, each
// path on one line at most: adding a path the list already holds does nothing. The list
// window shows it, the transfer consumes it.
// Paths are lossless QStrings (see platform/namecodec.h). Four columns: the path, the
// file's size, its state ("Wartet" until a transfer takes it, "Fehlgeschlagen" when the
// last one could not) and, for a line that failed, the reason, which is also the
// tooltip of the row; a reason goes with its line. Rows drag out as text/uri-list.
// SortRole gives each column's value to sort by (the size as a number).
//
// A size is asked of the file system when a view first shows it (or a sort compares
// it) and kept until the line goes or forgetSizes: a view shows a few dozen rows, a
// list may hold a million.
//
// Storage is a vector with one movable gap of dead slots. The transfer removes the
// line it has just transferred, which sits at the count of lines that failed before
// it; the gap follows that cursor, so each such removal moves no other line. Beside it,
// a hash set of the lines, kept in step by every addition and removal, answers whether
// a path is listed already, and a hash of the reasons of the lines that failed, which
// every removal keeps in step too.
//
// Costs (n = lines):
//   count(), line(i), data(), contains O(1) (contains: amortised, one hash of the path)
//   appendBatch(batch)                 O(batch) amortised, one beginInsertRows
//   removeLine(i)                      O(1) amortised when i is the previous removal's
//                                      index or next to it (the transfer's pattern);
//                                      O(distance to the previous removal) otherwise
//   removeRows(selectedRows)           O(n + k log k) for k rows, one pass; range signals
//                                      for a few contiguous runs, one reset for many
//   clear()                            O(n), one reset
//   setFailureReason(row)              O(1), one dataChanged for that row
//   failedLines()                      O(n)
class CollectionList : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        PathColumn,
        SizeColumn,
        StateColumn,
        ReasonColumn,
        ColumnCount
    };

    explicit CollectionList(QObject* parent = nullptr);

    int count() const { return int(m_items.size() - m_gapLength); }
    bool isEmpty() const { return count() == 0; }
    const QString& line(int i) const { return m_items[physical(i)]; }
    QStringList lines() const;

    bool contains(const QString& line) const { return m_present.contains(line); }

    // Appends the paths of batch that the list does not hold yet, in their order (a path
    // that comes twice in batch is taken once); returns how many lines came.
    int appendBatch(const QStringList& batch);
    void removeLine(int i);
    // Removes the line text wherever it stands now (a transfer job reports its lines by
    // text, and the user may have edited the list meanwhile); false when it is not
    // listed. The job's lines come in list order, so the search starts where the last
    // one was taken: O(lines passed over since) amortised.
    bool takeTransferred(const QString& text);
    // The same search for a line the job reports as failed: it gets reason (see
    // setFailureReason). Returns its row, -1 when it is not listed.
    int markFailed(const QString& text, const QString& reason);
    // Removes the given rows (any order, duplicates and rows out of range ignored);
    // returns how many lines went.
    int removeRows(const QList<int>& selectedRows);
    void clear();

    // The reason the line failed in the last transfer; empty when it did not fail (or
    // is not listed). The transfer knows the row of the line it works on: setting a
    // reason by row needs no search.
    QString failureReason(const QString& line) const { return m_reasons.value(line); }
    void setFailureReason(int row, const QString& reason);
    void clearFailureReasons();
    // How many listed lines have a reason, and those lines in list order.
    int failedCount() const { return int(m_reasons.size()); }
    QStringList failedLines() const;

    static constexpr int SortRole = Qt::UserRole;
    // The sizes are asked again when next shown (files change between two looks).
    void forgetSizes();
    // The size of line in bytes as the size column shows it (0 for what is no file).
    qint64 size(int row) const;

    // The list window's caption after lines went: "%d Dateien gelöscht, %d Dateien
    // verbleiben", in the singular for one ("1 Datei gelöscht, 1 Datei verbleibt").
    static QString captionText(int removed, int left);
    // The status line's totals: "%d Dateien mit %d Bytes in der Liste", in the singular
    // for one ("1 Datei mit 1 Byte in der Liste"), numbers in groups of three, and from
    // 1 KB on the size for reading after the bytes ("3.646.659 Bytes (3,5 MB)").
    static QString totalsText(int lines, qint64 bytes);

    // The path column unless told otherwise.
    QModelIndex index(int row, int column = PathColumn,
                      const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // "Datei", "Größe", "Status" and "Grund".
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    // file:// URLs of the rows (names percent-encoded byte for byte) as text/uri-list.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

private:
    size_t physical(int i) const
    {
        return size_t(i) < m_gapStart ? size_t(i) : size_t(i) + m_gapLength;
    }
    // Moves the gap so that it starts at logical index i.
    void moveGap(size_t i);
    // Removes the logical lines [first, first + n) by widening the gap over them.
    void eraseRange(size_t first, size_t n);
    // Closes the gap once it holds more dead slots than live lines.
    void compactIfSparse();

    std::vector<QString> m_items; // live lines around the gap [m_gapStart, +m_gapLength)
    size_t m_gapStart = 0;
    size_t m_gapLength = 0;
    // Forgets the line at physical slot k: its entry in m_present and its reason.
    void forget(size_t k);

    QSet<QString> m_present; // the live lines, for contains() and appendBatch()
    int m_takeHint = 0;      // where the job's last reported line stood
    // The row of text, searched from m_takeHint on and then from the top; -1 if none.
    int rowNearHint(const QString& text) const;
    QHash<QString, QString> m_reasons;      // line -> reason, live lines only
    mutable QHash<QString, qint64> m_sizes; // line -> size, as far as asked
};

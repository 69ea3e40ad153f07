/*
 * Tests the file list view as a directory listing: which entries the mask, the file-type bits and
 * the folder and parent switches let in, and the texts of names, sizes, types, dates and
 * attributes. It also covers sorting on every column with its header arrow, selection reports, the
 * drive view, the language and the link with a directory tree. Many tests build a view over a
 * fresh temporary directory with listOf and read rows back through its model, either as whole
 * entries or through ItemCaption and ItemSubItem. The helpers at the top turn rows into name
 * lists, check them against grouped orders and read the sort arrow from the header's pixels. The
 * QLocale default, the application style and the list language are process-wide, so the tests that
 * change them set them back.
 */
#include "explorer/lang/qvconsts.h"
#include "explorer/list/filelistmodel.h"
#include "explorer/list/qvfilelistview28.h"
#include "explorer/shell/iconlist.h"
#include "explorer/shell/shellhelpers.h"
#include "explorer/tree/qvdirtree21.h"
#include "platform/namecodec.h"
#include "platform/volumes.h"
#include "testenv.h"

#include <QApplication>
#include <QCollator>
#include <QDateTime>
#include <QHeaderView>
#include <QImage>
#include <QLocale>
#include <QMimeDatabase>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTest>
#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <numeric>
#include <ostream>
#include <sys/stat.h>

namespace {

// Turns raw file-name bytes into the QString the list itself holds, so expected paths and names
// compare equal with the view's entries even when the bytes are not valid UTF-8.
QString q(const QByteArray& bytes)
{
    return platform::decodeName(bytes);
}

// Sets both the access and the modification time of the path to noon UTC on 1 June of the given
// year; the ASSERT inside a void helper ends only this helper, so a failure shows up as its own
// message.
void setYear(const QByteArray& path, int year)
{
    const qint64 secs = QDateTime(QDate(year, 6, 1), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
    timespec times[2] = {{secs, 0}, {secs, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0) << path.constData();
}

// All entry names in the model's current row order, with the parent item "..", so that sort and
// listing checks can see where the rows sit.
QStringList names(const TQvFilelistView28& view)
{
    QStringList out;
    for (const TFileInfo& e : view.ListModel()->Entries())
        out.append(e.Name);
    return out;
}

// The file names only, sorted, so that listings can be compared as multisets.
QStringList fileNames(const TQvFilelistView28& view)
{
    QStringList out;
    for (const TFileInfo& e : view.ListModel()->Entries())
        if (e.Kind == FileListModel::KindFile)
            out.append(e.Name);
    std::sort(out.begin(), out.end());
    return out;
}

// Folder names sorted like fileNames; the parent item ".." is listed among them because its kind
// is the folder kind.
QStringList folderNames(const TQvFilelistView28& view)
{
    QStringList out;
    for (const TFileInfo& e : view.ListModel()->Entries())
        if (e.Kind == FileListModel::KindDir)
            out.append(e.Name);
    std::sort(out.begin(), out.end());
    return out;
}

// Linear search over the entries; -1 when the name is not listed.
int rowOf(const TQvFilelistView28& view, const QString& name)
{
    const auto& entries = view.ListModel()->Entries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].Name == name)
            return int(i);
    return -1;
}

// Adds whole rows to the current selection and leaves existing marks alone; the callers that need
// a fresh selection clear it themselves.
void selectRows(TQvFilelistView28& view, std::initializer_list<int> rows)
{
    for (int row : rows)
        view.selectionModel()->select(view.ListModel()->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Checks the order of the rows against groups written as "a|b,c|d": the groups in
// this order, the names within a group in any order (they compare equal).
void expectOrder(const TQvFilelistView28& view, const QString& groups)
{
    // The expected text is split at "|" into groups and each group at ","; for "..|a,b|c" the
    // first row must be "..", the next two rows a and b in either order, then c.
    const QStringList actual = names(view);
    // Counts the rows consumed so far, so each group is compared with the slice of rows that
    // directly follows the previous group.
    qsizetype at = 0;
    for (const QString& group : groups.split(QLatin1Char('|'))) {
        QStringList want = group.split(QLatin1Char(','));
        QStringList got = actual.mid(at, want.size());
        at += want.size();
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        // ASSERT stops at the first group that fails, so one wrong row does not bring a cascade of
        // follow-up messages for every later group.
        ASSERT_EQ(got, want) << "order " << actual.join(QLatin1Char(' ')).toStdString()
                             << " against " << groups.toStdString();
    }
    // Every row must belong to some group; rows left over after the last group fail here.
    EXPECT_EQ(at, actual.size()) << actual.join(QLatin1Char(' ')).toStdString();
}

// The view is neither shown nor sized; the rows are read straight after SetDirectory, so the tests
// rely on the listing being built before this returns.
std::unique_ptr<TQvFilelistView28> listOf(const QByteArray& dir)
{
    auto view = std::make_unique<TQvFilelistView28>();
    view->SetDirectory(q(dir));
    return view;
}

// None also stands for a hidden indicator, a window that never got exposed, or a grab where no ink
// was found.
enum class Arrow
{
    None,
    Up,
    Down
};

// Lets gtest print an Arrow by name in its failure messages.
std::ostream& operator<<(std::ostream& os, Arrow a)
{
    return os << (a == Arrow::Up ? "up" : a == Arrow::Down ? "down" : "none");
}

// Which way the sort arrow in the header points, read from its pixels: in the place
// the style gives the arrow, every pixel that differs from the section's background
// (taken right of that place, in the same row) is ink, and an arrow pointing down is
// wider in its upper rows.
Arrow sortArrow(QHeaderView& header)
{
    if (!header.isSortIndicatorShown())
        return Arrow::None;
    // Wide enough for every column, and laid out.
    QWidget* view = header.parentWidget();
    // The header paints its sections only once the view is laid out and exposed; the width of 1000
    // leaves room for every column so that the arrow is not clipped.
    view->resize(1000, 200);
    view->show();
    if (!QTest::qWaitForWindowExposed(view))
        return Arrow::None;
    const QImage image = header.grab().toImage();
    const int section = header.sortIndicatorSection();
    QStyleOptionHeader option;
    option.initFrom(&header);
    option.state |= QStyle::State_Horizontal;
    // Rebuilds the style option of the sorted section in viewport coordinates, so the arrow place
    // the style computes matches where the header painted it.
    option.orientation = Qt::Horizontal;
    option.section = section;
    option.sortIndicator = QStyleOptionHeader::SortDown;
    option.rect = QRect(header.sectionViewportPosition(section), 0, header.sectionSize(section),
                        header.height());
    const QRect place = header.style()->subElementRect(QStyle::SE_HeaderArrow, &option, &header);
    const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, &option, &header);
    std::vector<int> widths;
    for (int y = place.top(); y <= place.bottom(); ++y) {
        // The background of each row is sampled the header margin to the right of the arrow's
        // place, which the test takes to be plain section colour.
        const QRgb background = image.pixel(place.right() + margin, y);
        int left = -1;
        int right = -1;
        // The scan reaches one pixel past each side of the place, so a style that paints its arrow
        // slightly wider than its rectangle is still measured in full.
        for (int x = place.left() - 1; x <= place.right() + 1; ++x) {
            const QRgb c = image.pixel(x, y);
            // A pixel counts as ink once any one channel differs from the background by more than
            // 12, which ignores slight shading of the section.
            if (std::max({std::abs(qRed(c) - qRed(background)),
                          std::abs(qGreen(c) - qGreen(background)),
                          std::abs(qBlue(c) - qBlue(background))}) > 12) {
                if (left < 0)
                    left = x;
                right = x;
            }
        }
        if (left >= 0)
            widths.push_back(right - left + 1);
    }
    // Only rows that hold ink are compared, and with an odd count the middle row belongs to
    // neither half; widths 1,3,5,7,9 give upper 1+3=4 and lower 7+9=16, so Up.
    const auto half = std::ptrdiff_t(widths.size() / 2);
    const int upper = std::accumulate(widths.begin(), widths.begin() + half, 0);
    const int lower = std::accumulate(widths.end() - half, widths.end(), 0);
    // Equal sums, and a place with no ink at all, give None.
    return upper > lower ? Arrow::Down : upper < lower ? Arrow::Up : Arrow::None;
}

// Sets the application's style for one scope.
struct StyleGuard
{
    // Keeps the name of the style in use and restores it on leaving the scope, even when an ASSERT
    // ends the test early.
    explicit StyleGuard(const char* name) : m_old(QApplication::style()->name())
    {
        QApplication::setStyle(QString::fromLatin1(name));
    }
    ~StyleGuard() { QApplication::setStyle(m_old); }
    QString m_old;
};

// --- Helpers of the listing --------------------------------------------------------

TEST(FileListTexts, FileTimeKeyIsGeneralFormatWith15Digits)
{
    // The tick count named epoch is subtracted and the rest scaled by 100, so FileTimeKey gets
    // nanoseconds counted from that tick.
    constexpr qint64 epoch = 116444736000000000LL;
    const struct
    {
        qint64 ticks; // 100-ns units since 1601
        const char* key;
    } cases[] = {
        {133500000000000000LL, "1.335E17"},    {133497123456789012LL, "1.33497123456789E17"},
        {94354848000000000LL, "9.4354848E16"}, {epoch, "1.16444736E17"},
        {epoch + 1, "1.16444736E17"},
    };
    // epoch+1 is 100 ns later yet has the same key: 116444736000000001 has 18 digits and the key
    // keeps 15 significant ones, so the last tick is rounded away.
    for (const auto& c : cases)
        EXPECT_EQ(FileTimeKey((c.ticks - epoch) * 100), QLatin1String(c.key)) << c.key;

    // Against the C library's %.15g over the whole range of file times, rounding
    // carries (9.99...E16 -> 1E17) included.
    auto reference = [](qint64 ns) {
        // Floors the division for negative values: ns = -150 gives -150/100 = -1, and since -150 %
        // 100 = -50 is negative, 1 more is subtracted, giving -2.
        const double ticks = double(ns / 100 - (ns % 100 < 0) + epoch);
        // %.15G writes the exponent as "E+17"; the plus is removed to match the key's form.
        QString text = QString::asprintf("%.15G", ticks);
        text.replace(QLatin1String("E+"), QLatin1String("E"));
        return text;
    };
    // A fixed seed and a fixed multiply-add step give the same 20000 values on every run, so a
    // failure can be repeated.
    quint64 state = 42;
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The whole 64-bit state is taken as a signed value, so negative times and both extremes
        // of the range are tried.
        const qint64 ns = qint64(state);
        ASSERT_EQ(FileTimeKey(ns), reference(ns)) << ns;
    }
    // 99999999999999950 ticks has 17 digits; rounding it to 15 significant digits carries through
    // every 9 and gives 1E17, not 9.99...E16.
    const qint64 nearCarry = (99999999999999950LL - epoch) * 100;
    EXPECT_EQ(FileTimeKey(nearCarry), QStringLiteral("1E17"));
    EXPECT_EQ(FileTimeKey(nearCarry), reference(nearCarry));
}

// A volume's size reads as every other size of the window, whatever the locale.
TEST(FileListTexts, MbTextReadsAsTheWindowsOtherSizes)
{
    // The default locale is a process-wide setting; it is switched to en_US here and put back to
    // the system locale at the end.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    // MbText takes kilobytes: 476937 * 1024 KB is about 465.8 GB and is rounded to 466 GB.
    EXPECT_EQ(MbText(476937LL * 1024), QStringLiteral("466 GB"));
    EXPECT_EQ(MbText(0), QStringLiteral("0 Bytes"));
    // 1536 KB is 1.5 MB, and it is written with a decimal comma even under en_US.
    EXPECT_EQ(MbText(1536), QStringLiteral("1,5 MB"));
    QLocale::setDefault(QLocale::system());
}

// --- What is listed --------------------------------------------------------------

class FileListTest : public ::testing::Test
{
protected:
    // Each test gets its own temporary directory, created and removed with the fixture.
    TempDir tmp;
};

TEST_F(FileListTest, MasksSeparatedBySemicolons)
{
    const QByteArray dir = tmp / "m/";
    fixture::makeDir(dir);
    fixture::makeDir(dir + "sub.doc");
    // " d.doc" begins with a blank, so the trimming of blanks around masks must not touch file
    // names.
    for (const char* name : {"a.txt", "b.TXT", "c.doc", " d.doc", "noext"})
        fixture::writeFile(dir + name, "x");

    // Each mask of the list is its own pass and adds what it matches: "*.txt;*.TXT" lists a.txt
    // and b.TXT twice each, so matching ignores letter case. Empty masks between semicolons are
    // skipped, yet ";" alone lists no file, while "" and blanks alone mean all files.
    const struct
    {
        const char* mask;
        QStringList files;
    } cases[] = {
        {"*.*", {" d.doc", "a.txt", "b.TXT", "c.doc", "noext"}},
        {"", {" d.doc", "a.txt", "b.TXT", "c.doc", "noext"}},
        {"   ", {" d.doc", "a.txt", "b.TXT", "c.doc", "noext"}},
        {" *.txt ", {"a.txt", "b.TXT"}},
        {"*.txt;*.TXT", {"a.txt", "a.txt", "b.TXT", "b.TXT"}},
        {"*.txt;;*.doc", {" d.doc", "a.txt", "b.TXT", "c.doc"}},
        // Blanks around each mask of the list are not part of it.
        {"*.txt; *.doc", {" d.doc", "a.txt", "b.TXT", "c.doc"}},
        {"*.doc ;\t*.TXT", {" d.doc", "a.txt", "b.TXT", "c.doc"}},
        {"*.txt;", {"a.txt", "b.TXT"}},
        {";", {}},
        {"x*", {}},
        {"?oext", {"noext"}},
    };
    // One view serves every case; each SetMask that changes the mask rebuilds the listing over the
    // same directory.
    auto view = listOf(dir);
    for (const auto& c : cases) {
        view->SetMask(QString::fromUtf8(c.mask));
        QStringList want = c.files;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(fileNames(*view), want) << "mask '" << c.mask << "'";
        // Folders are listed whatever the mask.
        EXPECT_EQ(folderNames(*view), (QStringList{"..", "sub.doc"})) << c.mask;
    }
}

TEST_F(FileListTest, FileTypeDecidesWhichAttributesAreAdmitted)
{
    const QByteArray dir = tmp / "t/";
    fixture::makeDir(dir);
    fixture::makeDir(dir + "sub");
    fixture::makeDir(dir + ".hdir");
    fixture::writeFile(dir + ".hidden", "x");
    fixture::writeFile(dir + "plain.txt", "x");
    fixture::writeFile(dir + "ro.txt", "x");
    ::chmod((dir + "ro.txt").constData(), 0444);
    // A named pipe is neither a regular file nor a folder; the cases below show that it is listed
    // under the system bit.
    ASSERT_EQ(::mkfifo((dir + "pipe").constData(), 0644), 0);

    const QStringList all{"..", ".hdir", ".hidden", "pipe", "plain.txt", "ro.txt", "sub"};
    // Dropping ftHidden drops both the dot folder and the dot file, and dropping ftSystem drops
    // only the pipe. An empty type still lists the parent item, the plain file and the plain
    // folder. With ftVolumeID the folders come in place of files, and with the folder switch on as
    // well they are listed twice.
    const struct
    {
        TFileType type;
        bool showFolders;
        QStringList listed;
    } cases[] = {
        {DefaultFileType, true, all},
        {DefaultFileType | ftArchive | ftDirectory | ftNormal, true, all},
        {DefaultFileType & ~TFileType(ftHidden),
         true,
         {"..", "pipe", "plain.txt", "ro.txt", "sub"}},
        {DefaultFileType & ~TFileType(ftReadOnly),
         true,
         {"..", ".hdir", ".hidden", "pipe", "plain.txt", "sub"}},
        {DefaultFileType & ~TFileType(ftSystem),
         true,
         {"..", ".hdir", ".hidden", "plain.txt", "ro.txt", "sub"}},
        {TFileType(), true, {"..", "plain.txt", "sub"}},
        // ftVolumeID turns the file passes into folder passes.
        {DefaultFileType | ftVolumeID, false, {"..", ".hdir", "sub"}},
        {DefaultFileType | ftVolumeID, true, {"..", "..", ".hdir", ".hdir", "sub", "sub"}},
    };
    // Each case sets the folder switch before the file type, and the listing is read after both.
    auto view = listOf(dir);
    for (const auto& c : cases) {
        view->SetShowFolders(c.showFolders);
        view->SetFileType(c.type);
        QStringList got = names(*view);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.listed) << "file type " << int(c.type);
    }
    EXPECT_EQ(TQvFilelistView28::AdmissionMask(DefaultFileType), 0x87u);
    view->SetFileType(DefaultFileType);
    // The entries are looked up again because the last SetFileType has just rebuilt the list.
    const TFileInfo& ro = view->ListModel()->Entry(rowOf(*view, QStringLiteral("ro.txt")));
    EXPECT_EQ(ro.AttrText, QStringLiteral("R"));
    EXPECT_EQ(ro.Kind, QStringLiteral("file"));
    EXPECT_EQ(view->ListModel()->Entry(rowOf(*view, QStringLiteral("pipe"))).AttrText,
              QStringLiteral("S"));
}

TEST_F(FileListTest, ParentItemAndFolders)
{
    const QByteArray dir = tmp / "p/";
    fixture::makeDir(dir);
    fixture::makeDir(dir + "sub");
    fixture::writeFile(dir + "f", "x");

    // The parent item is listed only when both the folder switch and the parent switch are on;
    // without folders it goes with them.
    const struct
    {
        bool showFolders;
        bool parentDir;
        QStringList listed;
    } cases[] = {
        {true, true, {"..", "f", "sub"}},
        {true, false, {"f", "sub"}},
        {false, true, {"f"}},
        {false, false, {"f"}},
    };
    auto view = listOf(dir);
    for (const auto& c : cases) {
        view->SetParentDirEnabled(c.parentDir);
        view->SetShowFolders(c.showFolders);
        // Rebuilds explicitly, since a setter given the value it already holds does not rebuild.
        view->UpdateFileList();
        QStringList got = names(*view);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.listed) << c.showFolders << c.parentDir;
    }
    view->SetParentDirEnabled(true);
    view->SetShowFolders(true);
    const TFileInfo& up = view->ListModel()->Entry(rowOf(*view, QStringLiteral("..")));
    // The directory text ends with "/", so the parent's path is simply that text with ".."
    // appended.
    EXPECT_EQ(up.Path, q(dir) + QStringLiteral(".."));
    EXPECT_EQ(up.Kind, QStringLiteral("dir"));
    // The caption begins with one blank.
    EXPECT_EQ(view->ItemCaption(rowOf(*view, QStringLiteral(".."))),
              QStringLiteral(" Up one level"));

    // The file system root has no parent item.
    view->SetDirectory(QStringLiteral("/"));
    // At the root no ".." row is built, yet the other entries are still listed.
    EXPECT_EQ(rowOf(*view, QStringLiteral("..")), -1);
    EXPECT_GT(view->ItemCount(), 0);
}

TEST_F(FileListTest, EntryFieldsAndNamesThatAreNotUtf8)
{
    const QByteArray dir = tmp / "e/";
    fixture::makeDir(dir);
    // The name's bytes are not valid UTF-8, so decodeName and encodeName must hand the same bytes
    // back for the file to stay reachable.
    fixture::writeFile(dir + "caf\xe9.txt", "12345");
    setYear(dir + "caf\xe9.txt", 2010);
    auto view = listOf(dir);
    const QString name = q("caf\xe9.txt");
    const int row = rowOf(*view, name);
    ASSERT_GE(row, 0);
    const TFileInfo& e = view->ListModel()->DatedEntry(row);
    EXPECT_EQ(e.Path, q(dir) + name);
    // Encoding the decoded path gives back the exact bytes on disk.
    EXPECT_EQ(platform::encodeName(e.Path), dir + "caf\xe9.txt");
    EXPECT_EQ(e.Size, 5);
    EXPECT_EQ(e.AttrText, QString());
    // The date text and the date key both come from the entry's modification time in nanoseconds;
    // a time in 2010 has a key ending in "E17".
    EXPECT_EQ(e.DateText, FileTimeToText(e.MTimeNs, view->DatePattern(), view->TimePattern()));
    EXPECT_EQ(e.DateKey, FileTimeKey(e.MTimeNs));
    EXPECT_TRUE(e.DateKey.endsWith(QLatin1String("E17")));
    // Sub-items 4 to 6 are the full path, the kind and the date key, beyond the columns the header
    // shows.
    EXPECT_EQ(view->ItemSubItem(row, 4), e.Path);
    EXPECT_EQ(view->ItemSubItem(row, 5), QStringLiteral("file"));
    EXPECT_EQ(view->ItemSubItem(row, 6), e.DateKey);
}

// --- Directory and loading ------------------------------------------------------

TEST_F(FileListTest, DirectorySetterRebuildsOnlyOnChange)
{
    // The name has no trailing slash here, so the steps below can see the slash being added when
    // it is stored.
    const QByteArray dir = tmp / "d";
    fixture::makeDir(dir);
    TQvFilelistView28 view;
    QSignalSpy rebuilt(&view, &TQvFilelistView28::Rebuilt);
    // A new view starts on the drive view.
    EXPECT_EQ(view.Directory(), QStringLiteral("My Computer"));

    // The drive view is matched ignoring case and stored in its own spelling; a real directory is
    // stored with one "/" at the end. A missing path, a relative path and an empty text are
    // ignored and keep the stored directory. Setting the drive view again while it is shown does
    // not rebuild.
    const struct
    {
        QString value;
        QString stored;
        int rebuilds; // after this step, in total
    } steps[] = {
        {QStringLiteral("MY COMPUTER"), QStringLiteral("My Computer"), 0},
        {q(dir), q(dir) + QLatin1Char('/'), 1},
        {q(dir) + QLatin1Char('/'), q(dir) + QLatin1Char('/'), 1},
        {q(dir), q(dir) + QLatin1Char('/'), 2}, // differs from the stored text by the "/"
        {q(dir + "/missing"), q(dir) + QLatin1Char('/'), 2},
        {QStringLiteral("relative/dir"), q(dir) + QLatin1Char('/'), 2},
        {QString(), q(dir) + QLatin1Char('/'), 2},
        {QStringLiteral("my computer"), QStringLiteral("My Computer"), 3},
        {QStringLiteral("My Computer"), QStringLiteral("My Computer"), 3},
    };
    for (const auto& s : steps) {
        view.SetDirectory(s.value);
        EXPECT_EQ(view.Directory(), s.stored) << s.value.toStdString();
        EXPECT_EQ(rebuilt.count(), s.rebuilds) << s.value.toStdString();
    }
    // UpdateFileList rebuilds even though nothing has changed.
    view.UpdateFileList();
    EXPECT_EQ(rebuilt.count(), 4);

    // The same for the other setters: a change rebuilds, the same value does not.
    view.SetDirectory(q(dir));
    // SetDirectory on the stored directory without its slash rebuilds once, as above, so the count
    // is cleared after it.
    rebuilt.clear();
    // Each of these four setters gets the value it already holds and so rebuilds nothing.
    view.SetMask(QStringLiteral("*.*"));
    view.SetFileType(DefaultFileType);
    view.SetShowFolders(true);
    view.SetParentDirEnabled(false);
    EXPECT_EQ(rebuilt.count(), 0);
    // Three changed values give three rebuilds, one per setter.
    view.SetMask(QStringLiteral("*.txt"));
    view.SetFileType(DefaultFileType | ftVolumeID);
    view.SetShowFolders(false);
    EXPECT_EQ(rebuilt.count(), 3);
}

TEST_F(FileListTest, LoadingDefersTheRebuildToEndLoad)
{
    fixture::makeDir(tmp / "l");
    fixture::writeFile(tmp / "l/a.txt", "x");
    TQvFilelistView28 view;
    QSignalSpy rebuilt(&view, &TQvFilelistView28::Rebuilt);
    // Between BeginLoad and EndLoad the setters only store their values: no rebuild is counted and
    // no row exists yet.
    view.BeginLoad();
    view.SetDirectory(q(tmp / "l"));
    view.SetMask(QStringLiteral("*.txt"));
    view.SetFileType(DefaultFileType & ~TFileType(ftHidden));
    EXPECT_EQ(rebuilt.count(), 0);
    EXPECT_EQ(view.ItemCount(), 0);
    // EndLoad rebuilds once, with every value set meanwhile.
    view.EndLoad();
    EXPECT_EQ(rebuilt.count(), 1);
    // The mask keeps only a.txt, and the parent item is there because folders and the parent are
    // shown by default.
    EXPECT_EQ(names(view), (QStringList{"..", "a.txt"}));
}

TEST_F(FileListTest, VanishedDirectoryLeavesAUsableEmptyList)
{
    const QByteArray dir = tmp / "v/";
    fixture::makeDir(dir);
    fixture::makeDir(dir + "sub");
    fixture::writeFile(dir + "a.txt", "x");
    auto view = listOf(dir);
    view->resize(400, 300);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // chopped(1) drops the trailing "/" of dir before the tree is removed.
    fixture::removeTree(dir.chopped(1));

    // Rows read before the next rebuild still answer.
    for (int row = 0; row < view->ItemCount(); ++row)
        EXPECT_FALSE(view->ItemSubItem(row, 4).isEmpty());
    // Sorting and then rebuilding a directory that no longer exists leaves an empty list and no
    // error.
    view->SortColumnClick(2);
    view->UpdateFileList();
    EXPECT_EQ(view->ItemCount(), 0);
    EXPECT_EQ(view->SelectedNumber(), 0);
    EXPECT_EQ(view->DriveFreeSpace(), 0);
    // Click and the Down key on an empty list select nothing, and the selected item stays empty.
    view->Click();
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(view->SelectedItem(), QString());
}

// --- Display ----------------------------------------------------------------------

class FileListSortTest : public ::testing::Test
{
protected:
    // Two folders and six files of chosen sizes and years; a.txt is read-only and .h is a dot
    // name, so the attribute column has something to sort.
    void SetUp() override
    {
        dir = tmp / "list/";
        fixture::makeDir(dir);
        fixture::makeDir(dir + "alpha");
        fixture::makeDir(dir + "Beta");
        const struct
        {
            const char* name;
            int size;
            int year;
        } files[] = {{"a.txt", 10, 2010},  {"B.doc", 3000, 2005}, {"c", 0, 2020},
                     {"d.TXT", 500, 2015}, {"old.txt", 1, 1900},  {".h", 20, 2012}};
        // Each file gets its size in bytes of 'x' and then its year, so the date column is set for
        // every file.
        for (const auto& f : files) {
            fixture::writeFile(dir + f.name, QByteArray(f.size, 'x'));
            setYear(dir + f.name, f.year);
        }
        ::chmod((dir + "a.txt").constData(), 0444);
        setYear(dir + "alpha", 2001);
        setYear(dir + "Beta", 2003);
        // tmp is the listed folder's parent, so its year gives the ".." row its time: 2002 puts it
        // between alpha (2001) and Beta (2003) in the ascending date order below.
        setYear(tmp.path(), 2002); // the parent item's time
    }

    TempDir tmp;
    QByteArray dir;
};

TEST_F(FileListSortTest, EveryColumnInBothDirections)
{
    // Each case starts from a new listing sorted by name ascending and applies its header clicks
    // in order. The same column a second time turns the direction round; {3,3} is date ascending,
    // where the folders go by year as alpha, "..", Beta and the parent keeps no fixed place.
    const struct
    {
        QList<int> clicks; // after a rebuild, which sorts by name ascending
        const char* order;
    } cases[] = {
        {{}, "..|alpha|Beta|.h|a.txt|B.doc|c|d.TXT|old.txt"},
        {{0}, "..|old.txt|d.TXT|c|B.doc|a.txt|.h|Beta|alpha"},
        // A new column sorts descending first: files before folders, the parent on top.
        {{1}, "..|B.doc|d.TXT|.h|a.txt|old.txt|c|alpha,Beta"},
        {{1, 1}, "..,alpha,Beta|c|old.txt|a.txt|.h|d.TXT|B.doc"},
        // Dates on both sides of 1918, where the key text gets a shorter exponent.
        {{3}, "..|c|d.TXT|.h|a.txt|B.doc|old.txt|Beta|alpha"},
        {{3, 3}, "alpha|..|Beta|old.txt|B.doc|a.txt|.h|d.TXT|c"},
        {{4}, "..|a.txt|.h|B.doc,c,d.TXT,old.txt|alpha,Beta"},
        {{4, 4}, "..,alpha,Beta|B.doc,c,d.TXT,old.txt|.h|a.txt"},
        {{1, 0}, "..|old.txt|d.TXT|c|B.doc|a.txt|.h|Beta|alpha"},
    };
    for (const auto& c : cases) {
        // A fresh view per case, so the clicks of earlier cases leave no state behind.
        auto view = listOf(dir);
        for (int column : c.clicks)
            view->SortColumnClick(column);
        SCOPED_TRACE(c.order);
        expectOrder(*view, QString::fromLatin1(c.order));
        EXPECT_TRUE(view->header()->isSortIndicatorShown());
        EXPECT_EQ(view->header()->sortIndicatorSection(), c.clicks.isEmpty() ? 0 : c.clicks.last());
        // The arrow drawn must agree with the view's own direction after each sequence of clicks.
        EXPECT_EQ(sortArrow(*view->header()), view->SortDescending() ? Arrow::Down : Arrow::Up);
    }
}

// A folder long enough for the sort to share its work between two threads: every
// pair of neighbours is in order, by name (the collator, letter case aside) and by
// size, folders before files ascending and after them descending.
TEST_F(FileListSortTest, LongListsSortLikeShortOnes)
{
    const QByteArray big = tmp / "big/";
    fixture::makeDir(big);
    for (int i = 0; i < 30000; ++i) {
        // Names in no particular order, letter case mixed.
        const QByteArray name = (i % 2 ? "File" : "file") + QByteArray::number((i * 7919) % 30011);
        // The files are created empty and then truncated to (i * 4099) % 5003 bytes, so sizes
        // range from 0 to 5002 without any data being written.
        const int fd = ::open((big + name).constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, (i * 4099LL) % 5003), 0);
        ::close(fd);
    }
    for (const char* folder : {"zeta", "Alpha", "mid"})
        fixture::makeDir(big + folder);

    auto view = listOf(big);
    const FileListModel& model = *view->ListModel();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    auto checkPairs = [&](const char* what, auto inOrder) {
        int wrong = 0;
        for (int row = 2; row < model.EntryCount(); ++row) // row 0 is the parent item
            wrong += !inOrder(row - 1, row);
        EXPECT_EQ(wrong, 0) << what;
    };
    // 30000 files, three folders and the parent item.
    ASSERT_EQ(model.EntryCount(), 30004);
    // Ascending by name: every folder comes before every file, and within each kind the collator
    // orders names with letter case ignored.
    checkPairs("by name", [&](int a, int b) {
        if (model.IsFolder(a) != model.IsFolder(b))
            return model.IsFolder(a);
        return collator.compare(model.Name(a), model.Name(b)) <= 0;
    });
    view->SortColumnClick(1); // size, descending first
    EXPECT_TRUE(model.IsParent(0));
    // Descending by size: files come first, larger before smaller, and the folders follow them.
    checkPairs("by size", [&](int a, int b) {
        if (model.IsFolder(a) != model.IsFolder(b))
            return model.IsFolder(b);
        return model.Record(a).Size >= model.Record(b).Size;
    });
}

// Descending order shows the arrow pointing down, ascending the one pointing up.
// QHeaderView draws Qt::AscendingOrder with the style's "sort down" arrow, which
// Fusion on Linux points down and the Windows style up.
TEST_F(FileListSortTest, SortArrowPointsDownForDescendingInEveryStyle)
{
    // Each style is set for one pass of the loop only, and the guard restores the previous one at
    // the end of the pass.
    for (const char* style : {"fusion", "windows"}) {
        SCOPED_TRACE(style);
        const StyleGuard guard(style);
        auto view = listOf(dir); // name, ascending
        EXPECT_EQ(sortArrow(*view->header()), Arrow::Up);
        view->SortColumnClick(0);
        EXPECT_EQ(sortArrow(*view->header()), Arrow::Down);
        view->SortColumnClick(3); // another column starts descending
        EXPECT_EQ(sortArrow(*view->header()), Arrow::Down);
        // Under Fusion the header holds AscendingOrder while the list is descending, because that
        // is the order Fusion draws pointing down.
        if (QLatin1String(style) == QLatin1String("fusion")) {
            EXPECT_EQ(view->header()->sortIndicatorOrder(), Qt::AscendingOrder)
                << "Fusion draws Qt::AscendingOrder as the down arrow";
        }
        view->SortColumnClick(3);
        EXPECT_EQ(sortArrow(*view->header()), Arrow::Up);
    }

    // The style changing under a shown list: the arrow keeps its direction.
    const StyleGuard fusion("fusion");
    auto view = listOf(dir);
    view->SortColumnClick(0);
    // The style is changed directly while the list exists; the guard above restores the style of
    // the test's start.
    QApplication::setStyle(QStringLiteral("windows"));
    EXPECT_EQ(sortArrow(*view->header()), Arrow::Down);
}

TEST_F(FileListSortTest, TypeColumnSortsEveryRowNotOnlyTheShownOnes)
{
    auto view = listOf(dir);
    view->SortColumnClick(2);
    // The first click on a new column sorts descending and the second turns it ascending.
    view->SortColumnClick(2); // ascending
    const auto& entries = view->ListModel()->Entries();
    QCollator collator;
    for (std::size_t i = 1; i < entries.size(); ++i) {
        const TFileInfo& a = entries[i - 1];
        const TFileInfo& b = entries[i];
        // Where the kind changes from one row to the next, the earlier row must be a folder, so
        // all folders come before all files.
        if (a.Kind != b.Kind) {
            EXPECT_EQ(a.Kind, QStringLiteral("dir"));
            continue;
        }
        ASSERT_FALSE(b.TypeName.isEmpty()) << b.Name.toStdString();
        // Type names are compared lowercased with the default collator, so letter case alone never
        // puts a row out of order.
        EXPECT_LE(collator.compare(a.TypeName.toLower(), b.TypeName.toLower()), 0)
            << a.Name.toStdString() << " before " << b.Name.toStdString();
    }
    // Looking up the type for sorting is not showing the row (the view measures its
    // first row for the row height).
    EXPECT_LE(std::count_if(entries.begin(), entries.end(),
                            [](const TFileInfo& e) { return e.InfoLoaded; }),
              1);
}

// A rebuild of the directory shown keeps its sort order; listing a directory anew sorts
// by name again: ascending after the name column, descending after another column.
TEST_F(FileListSortTest, RebuildKeepsTheSortListingAnewSortsByName)
{
    auto view = listOf(dir);
    EXPECT_FALSE(view->SortDescending());
    view->UpdateFileList();
    EXPECT_FALSE(view->SortDescending()) << "a second rebuild keeps ascending order";
    view->SortColumnClick(1);
    view->UpdateFileList();
    EXPECT_EQ(view->SortColumn(), 1);
    EXPECT_TRUE(view->SortDescending());
    // Leaving for the drive view and coming back lists the folder anew rather than rebuilding it.
    view->SetDirectory(TQvFilelistView28::MyComputer);
    view->SetDirectory(q(dir));
    EXPECT_EQ(view->SortColumn(), 0);
    EXPECT_TRUE(view->SortDescending()) << "after another column, name descending";
    expectOrder(*view, QStringLiteral("..|old.txt|d.TXT|c|B.doc|a.txt|.h|Beta|alpha"));
}

TEST_F(FileListSortTest, SelectionFollowsItsEntriesThroughASort)
{
    auto view = listOf(dir);
    selectRows(*view, {rowOf(*view, QStringLiteral("B.doc")), rowOf(*view, QStringLiteral("c"))});
    view->SortColumnClick(1);
    QStringList selected;
    for (int row : view->SelectedRows())
        selected.append(view->ListModel()->Entry(row).Name);
    EXPECT_EQ(selected, (QStringList{"B.doc", "c"}));
}

TEST_F(FileListTest, CaptionsWithHiddenExtensions)
{
    const QByteArray dir = tmp / "x/";
    fixture::makeDir(dir);
    for (const char* name : {"a.b.c", "noext", ".profile", "x.txt"})
        fixture::writeFile(dir + name, "x");
    auto view = listOf(dir);
    // The caption is stored trimmed with one blank in front, so "  Hoch  " shows as " Hoch".
    view->SetParentDirCaption(QStringLiteral("  Hoch  "));
    view->SetHideFileExt(true);
    // Only the last ending is hidden: "a.b.c" shows "a.b", and ".profile", whose whole name is the
    // ending, shows an empty caption.
    const struct
    {
        const char* name;
        const char* caption;
    } cases[] = {
        {"a.b.c", "a.b"}, {"noext", "noext"}, {".profile", ""}, {"x.txt", "x"}, {"..", " Hoch"}};
    for (const auto& c : cases) {
        const int row = rowOf(*view, QString::fromLatin1(c.name));
        EXPECT_EQ(view->ItemCaption(row), QString::fromLatin1(c.caption)) << c.name;
        EXPECT_EQ(view->ListModel()->data(view->ListModel()->index(row, 0)).toString(),
                  QString::fromLatin1(c.caption));
    }
    view->SetHideFileExt(false);
    EXPECT_EQ(view->ItemCaption(rowOf(*view, QStringLiteral("a.b.c"))), QStringLiteral("a.b.c"));

    // The caption changes only when its trimmed text does, case ignored.
    view->SetParentDirCaption(QStringLiteral("HOCH "));
    // "HOCH " trimmed equals "Hoch" when case is ignored, so the stored caption keeps its old
    // spelling.
    EXPECT_EQ(view->ParentDirCaption(), QStringLiteral(" Hoch"));
    view->SetParentDirCaption(QStringLiteral("Up"));
    EXPECT_EQ(view->ParentDirCaption(), QStringLiteral(" Up"));
}

TEST_F(FileListTest, SizeTextsInKilobytesAndBytes)
{
    const QByteArray dir = tmp / "s/";
    fixture::makeDir(dir);
    fixture::makeDir(dir + "sub");
    for (int size : {0, 1, 1023, 1024, 2047, 2048})
        fixture::writeFile(dir + "f" + QByteArray::number(size), QByteArray(size, 'x'));
    // A file of 5 GiB whose size exceeds 32 bits; fixture::makeSparse creates it without writing
    // its data.
    fixture::makeSparse(dir + "big", 5LL << 30);
    // In kilobytes a size of 0 stays 0 and any size from 1 to 2047 bytes shows 1 KB; otherwise the
    // bytes are divided by 1024 rounding down, as 2048 gives 2. 5368709120 / 1024 = 5242880,
    // grouped with dots; folders and the parent show a single blank.
    const struct
    {
        const char* name;
        const char* kb;
        const char* bytes;
    } cases[] = {
        {"f0", "0 KB", "0"},
        {"f1", "1 KB", "1"},
        {"f1023", "1 KB", "1023"},
        {"f1024", "1 KB", "1024"},
        {"f2047", "1 KB", "2047"},
        {"f2048", "2 KB", "2048"},
        {"big", "5.242.880 KB", "5368709120"},
        {"sub", " ", " "},
        {"..", " ", " "},
    };
    auto view = listOf(dir);
    // The same rows are read in both modes; SetFileSize changes the texts of the size column.
    for (TFileSize mode : {fsKB, fsByte}) {
        view->SetFileSize(mode);
        for (const auto& c : cases) {
            const int row = rowOf(*view, QString::fromLatin1(c.name));
            EXPECT_EQ(view->ItemSubItem(row, 0), QString::fromLatin1(mode == fsKB ? c.kb : c.bytes))
                << c.name;
        }
    }
    EXPECT_EQ(view->ListModel()->Entry(rowOf(*view, QStringLiteral("big"))).Size, 5368709120LL);
    // The parent item shows blanks besides its size.
    const int up = rowOf(*view, QStringLiteral(".."));
    // Sub-items 1 to 3 of the parent item are single blanks as well.
    for (int sub = 1; sub <= 3; ++sub)
        EXPECT_EQ(view->ItemSubItem(up, sub), QStringLiteral(" "));
}

TEST_F(FileListTest, TypeNamesAreTheTypeDatabaseAnswerForEachName)
{
    // Names without an ending share one lookup unless a whole-name pattern may match
    // them; either way each row shows what the database says for its own name.
    const QByteArray dir = tmp / "types/";
    fixture::makeDir(dir);
    const char* names[] = {"Makefile", "makefile", "README", "core",     "plain",  "Datei 7",
                           "notes~",   "a.txt",    "x.TXT",  "b.tar.gz", ".bashrc"};
    for (const char* name : names)
        fixture::writeFile(dir + name, "");
    fixture::makeDir(dir + "sub");
    auto view = listOf(dir);
    // Sorting on the type column makes the view look up the type of every row, so each row has its
    // text to compare.
    view->SortColumnClick(2); // every type looked up, in name order

    const QMimeDatabase db;
    int checked = 0;
    for (int row = 0; row < view->ItemCount(); ++row) {
        const TFileInfo e = view->ListModel()->Entry(row);
        if (e.isParent())
            continue;
        // Folders are expected to show the directory type and files the type the database gives
        // from the name alone, without reading the content.
        const QMimeType type = e.Kind == FileListModel::KindDir
                                   ? db.mimeTypeForName(QStringLiteral("inode/directory"))
                                   : db.mimeTypeForFile(e.Name, QMimeDatabase::MatchExtension);
        // The shown type text is the database's name cut to 80 characters.
        EXPECT_EQ(view->ItemSubItem(row, 1), TypeNameOf(type).left(80)) << e.Name.toStdString();
        ++checked;
    }
    // Every file was checked, and the sub folder too; the parent item is skipped.
    EXPECT_EQ(checked, int(std::size(names)) + 1);
}

TEST_F(FileListTest, IconAndTypeAreLoadedOnlyForRowsAskedFor)
{
    const QByteArray dir = tmp / "lazy/";
    fixture::makeDir(dir);
    // 2000 files, so that a shown list cannot fit all of them on screen.
    for (int i = 0; i < 2000; ++i)
        fixture::writeFile(dir + "f" + QByteArray::number(i) + ".txt", "");
    auto view = listOf(dir);
    auto loaded = [&] {
        const auto& e = view->ListModel()->Entries();
        return std::count_if(e.begin(), e.end(), [](const TFileInfo& f) { return f.InfoLoaded; });
    };
    const auto before = loaded();
    EXPECT_LE(before, 1) << "nothing is looked up while listing";

    // The type comes from a thread: the row is loaded when it is asked again after
    // the answer came.
    const int row = 1500;
    ASSERT_FALSE(view->ListModel()->Entry(row).InfoLoaded);
    const QModelIndex index = view->ListModel()->index(row, 0);
    // An icon is returned at once, before the type is known.
    EXPECT_FALSE(view->ListModel()->data(index, Qt::DecorationRole).value<QIcon>().isNull());
    // The type is filled in later, so the test waits until the row answers with a non-empty type
    // name.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !view->ListModel()->data(index, FileListModel::TypeNameRole).toString().isEmpty();
    }));
    EXPECT_TRUE(view->ListModel()->Entry(row).InfoLoaded);
    EXPECT_FALSE(view->ListModel()->data(index, Qt::DecorationRole).value<QIcon>().isNull());
    // Exactly one more entry was loaded: the row that was asked for.
    EXPECT_EQ(loaded(), before + 1);

    // A shown list looks up what is on screen, not the whole directory.
    view->resize(500, 300);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QCoreApplication::processEvents();
    // Showing the list loads the visible rows, more than the one asked for, yet far fewer than the
    // 2000 listed.
    EXPECT_GT(loaded(), before + 1);
    EXPECT_LT(loaded(), 200);
}

// --- Selection --------------------------------------------------------------------

TEST_F(FileListTest, SelectedNumberAndSizeOverLargeFiles)
{
    const QByteArray dir = tmp / "big/";
    fixture::makeDir(dir);
    // 3 GiB and 5 GiB sparse files make a total of 8 GiB, beyond the reach of 32-bit arithmetic.
    fixture::makeSparse(dir + "three", 3LL << 30);
    fixture::makeSparse(dir + "five", 5LL << 30);
    fixture::writeFile(dir + "small", "abc");
    auto view = listOf(dir);
    ASSERT_EQ(view->ItemCount(), 4); // with the parent item
    // With nothing marked, the count is every row, the parent included, and the size is 0.
    EXPECT_EQ(view->SelectedNumber(), 4);
    EXPECT_EQ(view->SelectedSize(), 0);
    selectRows(*view,
               {rowOf(*view, QStringLiteral("three")), rowOf(*view, QStringLiteral("five"))});
    EXPECT_EQ(view->SelectedNumber(), 2);
    // The two marked sizes add up to 8 << 30 bytes without overflowing.
    EXPECT_EQ(view->SelectedSize(), 8LL << 30);
    selectRows(*view, {rowOf(*view, QStringLiteral("small")), rowOf(*view, QStringLiteral(".."))});
    EXPECT_EQ(view->SelectedNumber(), 4);
    // The parent item adds to the count but nothing to the size.
    EXPECT_EQ(view->SelectedSize(), (8LL << 30) + 3);
    EXPECT_GT(view->DriveFreeSpace(), 0);
    // DriveFreeSpace reports the same kilobytes as DiskFreeKB for the directory shown.
    EXPECT_EQ(view->DriveFreeSpace(), DiskFreeKB(q(dir)));
}

TEST_F(FileListTest, ClickAndArrowKeysReportTheSelectedItem)
{
    const QByteArray dir = tmp / "k/";
    fixture::makeDir(dir);
    for (int i = 0; i < 60; ++i)
        fixture::writeFile(dir + QByteArray("f") + QByteArray::number(100 + i), "x");
    auto view = listOf(dir);
    view->resize(400, 300);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->setFocus();
    // Each report carries the view as its sender and the path of the selected item.
    QSignalSpy changes(view.get(), &TQvFilelistView28::OnItemChange);
    auto path = [&](int row) { return view->ListModel()->Entry(row).Path; };

    // Nothing selected: the first row has the focus mark only, and a click reports nothing.
    EXPECT_EQ(view->currentIndex().row(), 0);
    EXPECT_TRUE(view->SelectedRows().isEmpty());
    view->Click();
    EXPECT_EQ(changes.count(), 0);

    // A click on row 3 selects it and reports once.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->ListModel()->index(3, 0)).center());
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(view->SelectedItem(), path(3));
    EXPECT_EQ(changes.at(0).at(0).value<QObject*>(), view.get());
    EXPECT_EQ(changes.at(0).at(1).toString(), path(3));

    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(view->SelectedItem(), path(4));

    // PageDown, End and Home move the focus mark and send no report; after Home only row 0 is
    // marked, while the reported item stays row 4.
    for (Qt::Key key : {Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home})
        QTest::keyClick(view.get(), key);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(view->SelectedItem(), path(4));
    EXPECT_EQ(view->SelectedRows(), QList<int>{0});

    // A release of Up alone, with no press, reports row 0, the row Home left marked.
    QTest::keyRelease(view.get(), Qt::Key_Up);
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(view->SelectedItem(), path(0));

    // The first selected row in display order is reported.
    view->clearSelection();
    // Rows 7 and 5 are marked in that order, yet Click reports row 5, the first in display order.
    selectRows(*view, {7, 5});
    view->Click();
    EXPECT_EQ(view->SelectedItem(), path(5));
}

// --- Drive view and language ------------------------------------------------------

TEST_F(FileListTest, DriveViewListsTheVolumes)
{
    // tmp / "" ends with "/", so the listing is tmp's own directory.
    auto view = listOf(tmp / "");
    // The size column becomes the sort column, so the indicator values read next belong to that
    // sort.
    view->SortColumnClick(1);
    const int indicatorSection = view->header()->sortIndicatorSection();
    const Qt::SortOrder indicatorOrder = view->header()->sortIndicatorOrder();

    view->SetDirectory(QStringLiteral("MY COMPUTER"));
    EXPECT_EQ(view->Directory(), QStringLiteral("My Computer"));
    EXPECT_FALSE(view->FileColumnsShown());
    EXPECT_FALSE(view->SortEnabled());
    EXPECT_EQ(view->DriveFreeSpace(), 0);
    // The drive view has one row for each volume the platform lists.
    const std::vector<platform::Volume> volumes = platform::listVolumes();
    ASSERT_EQ(view->ItemCount(), int(volumes.size()));

    // The first row is the root volume, with its type and sizes already loaded.
    const int root = 0;
    const TFileInfo& e = view->ListModel()->Entry(root);
    EXPECT_EQ(e.Path, QStringLiteral("/"));
    EXPECT_EQ(e.Kind, QStringLiteral("drv"));
    EXPECT_TRUE(e.InfoLoaded);
    EXPECT_EQ(e.Name, platform::volumeNodeText(volumes.front()));
    EXPECT_TRUE(e.Name.startsWith(QLatin1String(" (/)  ")));
    EXPECT_EQ(e.TypeName, TQvFilelistView28::DriveTypeName(volumes.front().type));
    EXPECT_FALSE(e.TypeName.isEmpty());
    // Disk size and free space are in kilobytes and are shown by MbText, which is why their texts
    // end in "B".
    EXPECT_EQ(e.Size, DiskSizeKB(QStringLiteral("/")));
    EXPECT_GT(e.Size, 0);
    EXPECT_EQ(view->ItemCaption(root), e.Name);
    EXPECT_EQ(view->ItemSubItem(root, 0), e.TypeName);
    EXPECT_EQ(view->ItemSubItem(root, 1), MbText(e.Size));
    EXPECT_EQ(view->ItemSubItem(root, 2), MbText(e.FreeSpace));
    EXPECT_EQ(view->ItemSubItem(root, 3), QStringLiteral(" "));
    EXPECT_TRUE(view->ItemSubItem(root, 1).endsWith(QLatin1String("B")));

    const QStringList captions{"Name", "Type", "Disk Size", "Free Space", "Attr"};
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(view->ListModel()->headerData(column, Qt::Horizontal).toString(),
                  captions[column]);
    // The name column is 160 pixels wide in the drive view and 165 in a directory.
    EXPECT_EQ(view->header()->sectionSize(0), 160);

    // Header clicks neither sort nor move the indicator.
    const QStringList before = names(*view);
    view->resize(600, 300);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // A click on the third section of the header.
    QTest::mouseClick(view->header()->viewport(), Qt::LeftButton, {},
                      QPoint(view->header()->sectionViewportPosition(2) + 10, 5));
    EXPECT_EQ(names(*view), before);
    EXPECT_EQ(view->header()->sortIndicatorSection(), indicatorSection);
    EXPECT_EQ(view->header()->sortIndicatorOrder(), indicatorOrder);
    EXPECT_FALSE(view->header()->isSortIndicatorShown());

    // Back in a directory the file columns return with their widths.
    view->SetColWidth_Mod(200);
    // The drive view's width, or its caption's where that is wider.
    EXPECT_GE(view->header()->sectionSize(3), 90);
    // The drive view keeps its own width for this column, and at least as wide as the width its
    // caption needs.
    EXPECT_GE(view->header()->sectionSize(3), view->header()->sectionSizeHint(3));
    // The width set while drives were shown is applied once the file columns return.
    view->SetDirectory(q(tmp / ""));
    EXPECT_TRUE(view->FileColumnsShown());
    EXPECT_EQ(view->header()->sectionSize(3), 200);
    EXPECT_EQ(view->header()->sectionSize(0), 165);
    EXPECT_EQ(view->ListModel()->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));

    // Here a header click sorts: a new column descending first.
    QTest::mouseClick(view->header()->viewport(), Qt::LeftButton, {},
                      QPoint(view->header()->sectionViewportPosition(1) + 10, 5));
    // A header click on the size column sorts it, and a new column starts descending.
    EXPECT_EQ(view->SortColumn(), 1);
    EXPECT_TRUE(view->SortDescending());
    EXPECT_EQ(view->header()->sortIndicatorSection(), 1);
    EXPECT_EQ(sortArrow(*view->header()), Arrow::Down);
}

TEST_F(FileListTest, LanguageChangesCaptionsAndListTexts)
{
    // A new view starts in English and sets the global CurrentListLanguage, which the shared texts
    // read.
    TQvFilelistView28 view;
    EXPECT_EQ(view.Language(), lnEnglish);
    EXPECT_EQ(CurrentListLanguage, lnEnglish);
    view.SetLanguage(lnGerman);
    EXPECT_EQ(view.Language(), lnGerman);
    EXPECT_EQ(CurrentListLanguage, lnGerman);
    EXPECT_EQ(SharedText(TStrKey::StrNoFileSelected), QStringLiteral("Keine Datei(en) markiert!"));
    const QStringList files{"Dateiname", "Größe", "Typ", "Geändert am", "Attribute"};
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(view.ListModel()->headerData(column, Qt::Horizontal).toString(), files[column]);

    // With no directory set the list is the drive view, so its own header texts are in German.
    view.UpdateFileList(); // the drive view
    EXPECT_EQ(view.ListModel()->headerData(2, Qt::Horizontal).toString(),
              QStringLiteral("Gesamtgröße"));
    EXPECT_EQ(TQvFilelistView28::DriveTypeName(platform::DriveType::Fixed),
              QStringLiteral("Lokales Laufwerk"));

    // The system default resolves to a concrete language.
    view.SetLanguage(lnSysDefault);
    // lnSysDefault is turned into a concrete language when it is stored.
    EXPECT_NE(view.Language(), lnSysDefault);
    // The language is global, so English is set back for the tests that follow.
    view.SetLanguage(lnEnglish);
}

// --- Coupling with a tree -------------------------------------------------------

TEST_F(FileListTest, DirTreeCoupling)
{
    // The link between view and tree is kept on both sides: setting a tree on the view also sets
    // the view on the tree.
    TQvFilelistView28 view;
    auto first = std::make_unique<TQvDirTree21>();
    auto second = std::make_unique<TQvDirTree21>();
    view.SetDirTree(first.get());
    EXPECT_EQ(view.DirTree(), first.get());
    EXPECT_EQ(first->FileList(), &view);

    // Setting another tree clears the old tree's pointer to the view.
    view.SetDirTree(second.get());
    EXPECT_EQ(first->FileList(), nullptr);
    EXPECT_EQ(second->FileList(), &view);

    // Destroying the linked tree clears the view's pointer, so the view is never left pointing at
    // a deleted tree.
    second.reset();
    EXPECT_EQ(view.DirTree(), nullptr);
    // Setting null when no tree is linked does nothing, and a tree linked before can be linked
    // again.
    view.SetDirTree(nullptr);
    view.SetDirTree(first.get());
    EXPECT_EQ(first->FileList(), &view);
}

} // namespace

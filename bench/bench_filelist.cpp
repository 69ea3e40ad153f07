// The file list over a 100,000-entry directory. A whole process that starts, lists the
// directory in a shown file list (read, filtered, sorted by name, the visible rows
// drawn) and exits, against `ls -l` of the same directory as a whole process; rounds
// alternate which side goes first, and the median of the paired ratios is printed with
// its spread, then the peak memory of one run of each. Then, in this process, every
// sort of that list: each column in each direction, the first sort by type (which
// looks up the type of every entry by its name) apart from the later ones.
// Before all that, in this process while the type database is still cold: the time the
// window's thread spends in the first paint of a shown list of 100,000 files with 500
// distinct endings, then in the paints of the next pages (each with endings not seen
// yet), and how long it takes until the first page shows every type.
// Usage: bench_filelist SCRATCH [quick|endings]  ("quick" runs fewer rounds, "endings"
// only the paints).
#include "benchutil.h"
#include "explorer/list/filelistmodel.h"
#include "explorer/list/qvfilelistview28.h"
#include "platform/namecodec.h"

#include <QApplication>
#include <QMimeDatabase>
#include <QScrollBar>
#include <algorithm>
#include <cstring>

namespace {

// dir/f000000.<ending 0> .. dir/f099999.<ending 499>: 500 endings the type database
// knows, most of them of types of their own; the rows in name order take them in turn,
// so every page of the list brings new ones. Made once, by a child process, so that
// this one starts with the database cold.
void manyEndings(const std::string& dir)
{
    constexpr int Count = 100000;
    const std::string done = dir + ".done"; // beside it, not listed
    struct stat st;
    if (::stat(done.c_str(), &st) == 0)
        return;
    std::printf("creating %d files in %s ...\n", Count, dir.c_str());
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        QStringList endings;
        for (const QMimeType& type : QMimeDatabase().allMimeTypes())
            for (const QString& glob : type.globPatterns())
                if (glob.startsWith(QLatin1String("*.")) && glob.size() > 2 &&
                    std::all_of(glob.begin() + 2, glob.end(),
                                [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 128; }))
                    endings.append(glob.mid(2));
        endings.removeDuplicates();
        endings.sort();
        while (endings.size() > 500)
            endings.removeAt(endings.size() / 2); // spread over the alphabet
        bench::shell("rm -rf '" + dir + "'");
        ::mkdir(dir.c_str(), 0755);
        char name[32];
        for (int i = 0; i < Count; ++i) {
            std::snprintf(name, sizeof name, "/f%06d.", i);
            const std::string path = dir + name + endings[i % endings.size()].toStdString();
            ::close(::open(path.c_str(), O_WRONLY | O_CREAT, 0644));
        }
        ::close(::open(done.c_str(), O_WRONLY | O_CREAT, 0644));
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}

// Counts the paints of the object it filters.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void paintsOfManyEndings(const std::string& dir)
{
    TQvFilelistView28 view;
    view.resize(800, 600);
    view.SetDirectory(platform::decodeName(QByteArray::fromStdString(dir)));
    QElapsedTimer t;
    PaintCounter counter;
    view.viewport()->installEventFilter(&counter);
    double answers = -1; // the first change of the rows' data after the listing
    QObject::connect(view.ListModel(), &QAbstractItemModel::dataChanged, &view, [&] {
        if (answers < 0)
            answers = t.nsecsElapsed() / 1e6;
    });
    // The first paint: the turns of the event loop from showing the list to its first
    // paint, all on the window's thread.
    t.start();
    view.show();
    while (counter.paints == 0)
        QCoreApplication::processEvents();
    const double first = t.nsecsElapsed() / 1e6;
    const QModelIndex top = view.indexAt(QPoint(1, 1));
    const QModelIndex bottom = view.indexAt(QPoint(1, view.viewport()->height() - 2));
    const int rows = bottom.isValid() ? bottom.row() - top.row() + 1 : 1;
    // Until every row of the first page has its type (at once where it is looked up
    // while painting).
    const FileListModel& model = *view.ListModel();
    auto pageTyped = [&] {
        for (int row = top.row(); row <= top.row() + rows - 1; ++row)
            if (!model.IsParent(row) &&
                model.data(model.index(row, 0), FileListModel::TypeNameRole).toString().isEmpty())
                return false;
        return true;
    };
    while (!pageTyped())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double typed = t.nsecsElapsed() / 1e6;
    std::printf("500 endings: first paint of %d rows %.2f ms on the window's thread; "
                "first answers after %.2f ms, all its types after %.2f ms\n",
                rows, first, answers, typed);
    // The next pages, each painted at once after it is scrolled to.
    std::vector<double> paints;
    for (int page = 1; page <= 12; ++page) {
        view.verticalScrollBar()->setValue(page * rows);
        QCoreApplication::processEvents();
        t.restart();
        view.viewport()->repaint();
        paints.push_back(t.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
    }
    std::printf("500 endings: paint of a page with new endings %.2f ms on the window's "
                "thread (median of %zu)\n",
                median(paints), paints.size());
}

// The child: builds the list for dir in a shown window and exits.
int listOnce(int argc, char** argv, const char* dir)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TQvFilelistView28 view;
    view.resize(800, 600);
    view.show();
    view.SetDirectory(platform::decodeName(QByteArray(dir)));
    return view.ItemCount() > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--list") == 0)
        return listOnce(argc, argv, argv[2]);

    const std::string dir = bench::scratch(argc, argv, "filelist");
    const bool quick = argc > 2 && std::string(argv[2]) == "quick";
    const bool endingsOnly = argc > 2 && std::string(argv[2]) == "endings";
    const std::string endings = bench::scratch(argc, argv, "endings");
    manyEndings(endings);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // While nothing has asked the type database yet.
    paintsOfManyEndings(endings);
    if (endingsOnly)
        return 0;
    bench::manyFiles(dir, 100000);

    const std::string ours =
        bench::quoted(bench::selfPath()) + " --list " + bench::quoted(dir) + " >/dev/null 2>&1";
    const std::string ls = "ls -l --color=never " + bench::quoted(dir) + " >/dev/null";
    bench::shell(ours); // warms the caches for both sides
    bench::paired(
        "file list 100,000 entries vs ls -l", quick ? 5 : 11, [] {}, ours, ls);
    std::printf("%-40s ours %ld KB  ls -l %ld KB\n", "peak memory, 100,000 entries",
                bench::childPeakKb(ours), bench::childPeakKb(ls));

    TQvFilelistView28 view;
    view.resize(800, 600);
    view.show();
    QElapsedTimer t;
    t.start();
    view.SetDirectory(platform::decodeName(QByteArray::fromStdString(dir)));
    std::printf("in process: UpdateFileList of %d entries %.1f ms\n", view.ItemCount(),
                t.nsecsElapsed() / 1e6);

    // A click on a new column sorts descending, a second one ascending. Type comes
    // first, while no type name is known yet.
    const char* names[] = {"name", "size", "type", "date", "attributes"};
    for (const int column : {2, 0, 1, 3, 4}) {
        for (int click = 0; click < 2; ++click) {
            t.restart();
            view.SortColumnClick(column);
            const double ms = t.nsecsElapsed() / 1e6;
            std::printf("in process: sort by %-10s %-10s %8.1f ms%s\n", names[column],
                        view.SortDescending() ? "descending" : "ascending", ms,
                        column == 2 && click == 0 ? "  (first: looks up every type)" : "");
        }
    }
}

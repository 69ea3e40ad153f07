// A shown file list over a 100,000-entry directory while other programs change it: an
// outside touch of one file, a file created, renamed and deleted, and 2,000 files
// created at once between the rows and deleted again. Each is applied to the rows in
// place; printed is the window thread's processor
// time from the change on disk until the list has redrawn (median and spread over the
// rounds), then the process's memory after the listing (peak, and what the listing
// added to it).
// Usage: bench_listwatch SCRATCH [quick]  (shares its folder with bench_filelist).
#include "benchutil.h"
#include "explorer/list/qvfilelistview28.h"
#include "platform/dirwatcher.h"
#include "platform/namecodec.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <ctime>

namespace {

double threadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

long rssKb()
{
    long kb = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        long pages = 0;
        long resident = 0;
        if (std::fscanf(f, "%ld %ld", &pages, &resident) == 2)
            kb = resident * (::sysconf(_SC_PAGESIZE) / 1024);
        std::fclose(f);
    }
    return kb;
}

// Window-thread processor time of one change: the change itself is made by a shell
// command outside the process and is not counted; waiting for the notification is
// idle time and costs next to nothing. A change that arrives in several batches is
// waited for until the list holds count rows (any count: the first batch).
double measure(TQvFilelistView28& view, const std::string& command, int count = -1)
{
    QEventLoop loop;
    QObject::connect(&view, &TQvFilelistView28::DiskChangesApplied, &loop, [&] {
        if (count < 0 || view.ItemCount() == count)
            loop.quit();
    });
    QTimer::singleShot(20000, &loop, [&] {
        std::printf("  (not done after 20 s: %s)\n", command.c_str());
        loop.quit();
    });
    bench::shell(command);
    const double before = threadCpuMs();
    loop.exec();
    QApplication::processEvents(); // the redraw
    return threadCpuMs() - before;
}

void printFigure(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s %6.2f ms  (%.2f-%.2f)\n", what, ms[ms.size() / 2], ms.front(), ms.back());
}

} // namespace

int main(int argc, char** argv)
{
    const std::string dir = bench::scratch(argc, argv, "filelist");
    const bool quick = argc > 2 && std::string(argv[2]) == "quick";
    bench::manyFiles(dir, 100000);

    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    platform::DirWatcher::setActiveByDefault(true);
    TQvFilelistView28 view;
    view.SetNotifyDelay(0);
    view.resize(800, 600);
    view.show();
    QApplication::processEvents();
    const long before = rssKb();
    view.SetDirectory(platform::decodeName(QByteArray::fromStdString(dir)));
    QApplication::processEvents();
    std::printf("%-44s %ld MB peak, listing %ld MB\n", "memory with 100,000 entries listed",
                bench::peakRssMb(), (rssKb() - before) / 1024);
    // Scrolled into the middle with rows marked, as a user would have it.
    view.scrollTo(view.ListModel()->index(50000, 0), QAbstractItemView::PositionAtTop);
    for (int row = 50000; row < 50010; row += 2)
        view.selectionModel()->select(view.ListModel()->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);

    const int rounds = quick ? 5 : 21;
    const std::string q = bench::quoted(dir);
    std::vector<double> touch, create, rename, remove, many, manyGone;
    // 2,000 names, each beside another row somewhere in the list.
    const std::string manyNames = "cd " + q + " && seq 1 50 99951 | sed 's/^/bild_/; s/$/b.jpg/'";
    const int listed = view.ItemCount();
    for (int i = 0; i < rounds; ++i) {
        touch.push_back(measure(view, "touch " + q + "/'Datei 30000.txt'"));
        create.push_back(measure(view, "touch " + q + "/neu.txt"));
        rename.push_back(measure(view, "mv " + q + "/neu.txt " + q + "/anders.txt"));
        remove.push_back(measure(view, "rm " + q + "/anders.txt"));
        if (i < 5) {
            many.push_back(measure(view, manyNames + " | xargs touch", listed + 2000));
            manyGone.push_back(measure(view, manyNames + " | xargs rm", listed));
        }
    }
    printFigure("outside touch of one file, window thread", touch);
    printFigure("outside new file", create);
    printFigure("outside rename", rename);
    printFigure("outside delete", remove);
    printFigure("2,000 new files between the rows", many);
    printFigure("the 2,000 deleted again", manyGone);
    std::printf("%-44s %ld MB\n", "peak memory at the end", bench::peakRssMb());
    return view.ItemCount() > 100000 ? 0 : 1;
}

// Whether the window stays responsive while it transfers: the main window, shown, runs
// a transfer of 20,000 small files (100 folders of 200, the list window showing them)
// and then the copy of one 1 GiB file, while a zero timer notes every turn of its event
// loop; printed are the longest gap between two turns and the 99th percentile, with
// the time the run took. Settings and the trash live in the scratch folder.
// Usage: bench_window SCRATCH [quick]   ("quick" leaves out the 1 GiB file).
#include "app/tmainform.h"
#include "benchutil.h"
#include "core/collectionlist.h"
#include "core/transferjob.h"
#include "env/settings.h"
#include "explorer/list/filelistmodel.h"
#include "explorer/list/qvfilelistview28.h"
#include "explorer/tree/qvdirtree21.h"
#include "platform/namecodec.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

QString q(const std::string& path)
{
    return platform::decodeName(QByteArray::fromStdString(path));
}

// Runs one transfer of lines into target in the shown window and prints how long the
// event loop was away at most.
void measure(Tmainform& form, const char* what, const QStringList& lines, const std::string& target)
{
    bench::emptyDir(target);
    form.Collection()->clear();
    form.Collection()->appendBatch(lines);
    form.Zielbaum()->OpenPath(q(target));
    form.Zieldateien()->SetDirectory(form.Zielbaum()->SelectedPath());

    std::vector<qint64> gaps;
    gaps.reserve(1 << 20);
    qint64 longestAt = 0, longestGap = 0;
    QElapsedTimer clock;
    qint64 last = 0;
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        gaps.push_back(now - last);
        if (now - last > longestGap) {
            longestGap = now - last;
            longestAt = last;
        }
        last = now;
    });
    // The run proper ends with its last file; after it the window lists the target anew.
    qint64 lastFile = 0;
    std::vector<std::pair<qint64, qint64>> ends; // (end of a gap, its length)
    ends.reserve(1 << 20);
    QObject::connect(&turn, &QTimer::timeout, [&] { ends.emplace_back(last, gaps.back()); });
    QObject context;
    QObject::connect(&form, &Tmainform::TransferStarting, &context, [&](TransferJob* job) {
        QObject::connect(job, &TransferJob::fileDone, &context,
                         [&] { lastFile = clock.nsecsElapsed(); });
    });
    QEventLoop loop;
    QObject::connect(&form, &Tmainform::TransferFinished, &loop, &QEventLoop::quit);
    clock.start();
    turn.start();
    form.Aktionclick();
    loop.exec();
    turn.stop();
    const double total = clock.nsecsElapsed() / 1e6;
    std::sort(gaps.begin(), gaps.end());
    const double longest = gaps.empty() ? 0 : gaps.back() / 1e6;
    const double p99 = gaps.empty() ? 0 : gaps[gaps.size() * 99 / 100] / 1e6;
    qint64 during = 0;
    for (const auto& [end, gap] : ends)
        if (end <= lastFile)
            during = std::max(during, gap);
    std::printf("%-40s longest gap %7.1f ms while files went, %7.1f ms in all (at %.0f ms); "
                "99%% %5.2f ms; %zu turns in %.0f ms\n",
                what, during / 1e6, longest, longestAt / 1e6, p99, gaps.size(), total);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string base = bench::scratch(argc, argv, "window");
    const bool quick = argc > 2 && std::string(argv[2]) == "quick";
    ::mkdir(base.c_str(), 0755);
    for (const char* sub : {"/home", "/bin", "/settings", "/state", "/data"})
        ::mkdir((base + sub).c_str(), 0755);
    qputenv("HOME", QByteArray::fromStdString(base + "/home"));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(base + "/data"));
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString(base + "/state"));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(base + "/settings"));
    QApplication app(argc, argv);
    bench::shell("printf '[Settingsdir]\\nDir=" + base + "/settings\\n' > '" + base +
                 "/bin/usethis.ini'");
    InitEnvironment(q(base + "/bin/tobrin"));

    // 20,000 small files in 100 folders.
    const std::string small = base + "/small";
    QStringList lines;
    struct stat st;
    const bool present = ::stat((small + "/done").c_str(), &st) == 0;
    if (!present) {
        bench::shell("rm -rf '" + small + "'");
        ::mkdir(small.c_str(), 0755);
    }
    for (int d = 0; d < 100; ++d) {
        const std::string dir = small + "/d" + std::to_string(d);
        if (!present)
            ::mkdir(dir.c_str(), 0755);
        for (int f = 0; f < 200; ++f) {
            const std::string path = dir + "/f" + std::to_string(d * 200 + f);
            if (!present)
                bench::writeFile(path, 1000 + size_t(f % 7) * 1000);
            lines.append(q(path));
        }
    }
    if (!present)
        ::close(::open((small + "/done").c_str(), O_WRONLY | O_CREAT, 0644));

    // As the program does when it starts its window.
    FileListModel::PrepareTypesInBackground();
    Tmainform form;
    form.resize(1400, 900);
    form.show();
    app.processEvents();
    measure(form, "20,000 small files, window shown", lines, base + "/out");
    if (!quick) {
        const std::string big = base + "/big.bin";
        if (::stat(big.c_str(), &st) != 0 || st.st_size != (1LL << 30))
            bench::writeFile(big, size_t(1) << 30);
        measure(form, "one 1 GiB file, window shown", {q(big)}, base + "/out");
    }
    bench::removeAside(base + "/out");
    std::printf("peak RSS %ld MB\n", bench::peakRssMb());
    return 0;
}

// A move from a tmpfs (/dev/shm) onto the disk of the scratch folder as the program runs
// it (`tobrin transfer --move`, a whole process), which removes each source only once its
// copy is on the disk, against mv (which does not wait for the disk) and against mv
// followed by sync, on the same data in the same run: 10,000 small files in a tree of
// 200 folders (about 50 files each), and one 1 GiB file. Rounds alternate which side goes
// first; everything is synced before each timed run. Printed: the median of the paired
// ratios with the lowest and the highest, and the median times.
#include "benchutil.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string shm = "/dev/shm/tobrin-bench-move";
std::string base;

double timed(const std::string& command)
{
    bench::shell("sync");
    QElapsedTimer t;
    t.start();
    bench::shell(command);
    return t.nsecsElapsed() / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void print(const char* what, const std::vector<double>& ours, const std::vector<double>& theirs)
{
    std::vector<double> ratio;
    for (size_t i = 0; i < ours.size(); ++i)
        ratio.push_back(ours[i] / theirs[i]);
    std::printf("%-34s %.2fx (%.2f-%.2f)  %.0f ms against %.0f ms, %zu rounds\n", what,
                median(ratio), *std::min_element(ratio.begin(), ratio.end()),
                *std::max_element(ratio.begin(), ratio.end()), median(ours), median(theirs),
                ours.size());
}

// The template the sources of each round are copied from (on the tmpfs, so that
// making them costs no disk time): 20 folders of 10 folders of 50 files of 1 to 7 KB.
void makeTree(const std::string& root)
{
    bench::shell("rm -rf '" + root + "'");
    ::mkdir(root.c_str(), 0755);
    for (int a = 0; a < 20; ++a) {
        const std::string top = root + "/p" + std::to_string(a);
        ::mkdir(top.c_str(), 0755);
        for (int b = 0; b < 10; ++b) {
            const std::string dir = top + "/s" + std::to_string(b);
            ::mkdir(dir.c_str(), 0755);
            for (int c = 0; c < 50; ++c) {
                const int n = (a * 10 + b) * 50 + c;
                bench::writeFile(dir + "/f" + std::to_string(n) + ".dat",
                                 1000 + size_t(n * 7919 % 7) * 1000);
            }
        }
    }
}

void run(const char* what, const std::string& tmpl, int rounds)
{
    const std::string src = shm + "/src", dst = base + "/dst", list = shm + "/list";
    std::vector<double> ours, mv, mvSync;
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < 3; ++k) {
            const int side = (k + round) % 3;
            bench::shell("rm -rf '" + src + "' '" + dst + "' && cp -a '" + tmpl + "' '" + src +
                         "' && mkdir -p '" + dst + "'");
            if (side == 0) {
                bench::shell("cd '" + src + "' && find \"$PWD\" -type f -print0 > '" + list + "'");
                ours.push_back(timed(std::string(TOBRIN_BINARY) +
                                     " transfer --move --keep-structure -0 '" + dst + "' < '" +
                                     list + "' > /dev/null"));
            } else if (side == 1) {
                mv.push_back(timed("mv '" + src + "'/* '" + dst + "'/"));
            } else {
                mvSync.push_back(timed("mv '" + src + "'/* '" + dst + "'/ && sync"));
            }
        }
    }
    bench::shell("rm -rf '" + src + "' '" + dst + "' && sync");
    print((std::string(what) + ", against mv").c_str(), ours, mv);
    print((std::string(what) + ", against mv; sync").c_str(), ours, mvSync);
}

} // namespace

int main(int argc, char** argv)
{
    base = bench::scratch(argc, argv, "move");
    bench::shell("rm -rf '" + base + "' && mkdir -p '" + base + "' '" + shm + "'");
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 7;
    makeTree(shm + "/tree");
    run("move 10,000 small files", shm + "/tree", rounds);
    bench::shell("rm -rf '" + shm + "/tree'");
    if (!(argc > 2 && std::string(argv[2]) == "quick")) {
        ::mkdir((shm + "/big").c_str(), 0755);
        bench::writeFile(shm + "/big/large.bin", size_t(1) << 30);
        run("move one 1 GiB file", shm + "/big", std::max(3, rounds / 2));
    }
    bench::shell("rm -rf '" + shm + "' '" + base + "'");
    return 0;
}

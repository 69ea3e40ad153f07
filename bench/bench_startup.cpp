// How long the program takes to start and end when it has nothing to do:
// `tobrin --version` against `find` on an empty folder, and `tobrin search` on an empty
// folder against `find -iname` there (the command line's module and the toolkit's core
// library loaded). Both sides are started directly, without a shell in between, a
// batch of 100 starts per side and round; rounds alternate which side goes first, and
// the median of the paired ratios is printed with its spread.
#include "benchutil.h"

#include <spawn.h>

extern char** environ;

namespace {

void runQuietly(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}

void pairedStarts(const char* what, const std::vector<std::string>& ours,
                  const std::vector<std::string>& theirs)
{
    const int starts = 100;
    bench::pairedWork(what, 9, [] {}, [&] {
        for (int i = 0; i < starts; ++i)
            runQuietly(ours);
    }, [&] {
        for (int i = 0; i < starts; ++i)
            runQuietly(theirs);
    }, starts);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string base = bench::scratch(argc, argv, "startup");
    ::mkdir(base.c_str(), 0755);
    pairedStarts("--version vs find, empty folder", {TOBRIN_BINARY, "--version"},
                 {"find", base});
    pairedStarts("search vs find, empty folder", {TOBRIN_BINARY, "search", base, "*.txt"},
                 {"find", base, "-type", "f", "-iname", "*.txt"});
}

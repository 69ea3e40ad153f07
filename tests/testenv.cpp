/*
 * Implements TempDir and the fixture helpers with raw POSIX calls on byte paths. Helpers that
 * create or write throw std::runtime_error through fail, carrying the errno text. Lookups (exists,
 * statOf, names, removeTree) instead return quietly on a missing path. TempDir's default folder
 * lies below testHome(), so test main must have set the home first, and its destructor hands the
 * whole folder to removeTree.
 */
#include "testenv.h"

#include <QList>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mount.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Reads errno only here, so the message shows whatever the caller's last system call left in it.
[[noreturn]] void fail(const char* what, const QByteArray& path)
{
    throw std::runtime_error(std::string(what) + " " + path.toStdString() + ": " +
                             std::strerror(errno));
}
} // namespace

TempDir::TempDir()
{
    QByteArray base = testHome() + "tmp/";
    ::mkdir(base.constData(), 0700);
    QByteArray templ = base + "t.XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so templ holds the real folder name afterwards.
    if (!::mkdtemp(templ.data()))
        fail("mkdtemp", templ);
    m_path = templ + "/";
}

TempDir::TempDir(const QByteArray& parent)
{
    QByteArray templ = parent + "tobrin-t.XXXXXX";
    if (!::mkdtemp(templ.data()))
        fail("mkdtemp", templ);
    m_path = templ + "/";
}

TempDir::~TempDir()
{
    // chopped(1) drops the trailing "/", so removeTree gets the folder itself.
    fixture::removeTree(m_path.chopped(1));
}

namespace fixture {

void writeFile(const QByteArray& path, const QByteArray& content)
{
    int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("open", path);
    qsizetype done = 0;
    // write may take fewer bytes than asked, so this loops until all are written; a return of 0 or
    // less counts as failure.
    while (done < content.size()) {
        ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n <= 0) {
            ::close(fd);
            fail("write", path);
        }
        done += n;
    }
    ::close(fd);
}

QByteArray readFile(const QByteArray& path)
{
    int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail("open", path);
    QByteArray out;
    char buf[65536];
    ssize_t n;
    // Stops at end of file or on a read error alike; an error just returns the bytes read so far.
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        out.append(buf, n);
    ::close(fd);
    return out;
}

void makeDir(const QByteArray& path)
{
    // Accepting EEXIST lets writeFileBelow pass through folders that already exist.
    if (::mkdir(path.constData(), 0755) != 0 && errno != EEXIST)
        fail("mkdir", path);
}

void writeFileBelow(const QByteArray& root, const QByteArray& name, const QByteArray& content)
{
    const qsizetype slash = name.lastIndexOf('/');
    // For "a/b/c.txt" this makes root+"a/" and then root+"a/b/" before writing the file; a name
    // without a slash is written directly.
    if (slash > 0) {
        QByteArray part = root;
        for (const QByteArray& step : name.left(slash).split('/'))
            makeDir(part += step + '/');
    }
    writeFile(root + name, content);
}

struct stat statOf(const QByteArray& path)
{
    struct stat st = {};
    ::lstat(path.constData(), &st);
    return st;
}

bool exists(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

void makeSparse(const QByteArray& path, long long size)
{
    int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("open", path);
    // Extending with ftruncate allocates no blocks; the four marker bytes then land at size-4, so
    // size must be at least 4.
    if (::ftruncate(fd, size) != 0) {
        ::close(fd);
        fail("ftruncate", path);
    }
    const char marker[] = "END!";
    if (::pwrite(fd, marker, 4, size - 4) != 4) {
        ::close(fd);
        fail("pwrite", path);
    }
    ::close(fd);
}

void removeTree(const QByteArray& path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        ::chmod(path.constData(), 0700);
        for (const QByteArray& n : names(path))
            removeTree(path + "/" + n);
        ::rmdir(path.constData());
    } else {
        ::unlink(path.constData());
    }
}

QList<QByteArray> names(const QByteArray& dir)
{
    QList<QByteArray> out;
    DIR* d = ::opendir(dir.constData());
    if (!d)
        return out;
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            out.append(QByteArray(e->d_name));
    }
    ::closedir(d);
    // readdir order depends on the filesystem; sorting makes listings comparable between runs.
    std::sort(out.begin(), out.end());
    return out;
}

bool mountTmpfs(const QByteArray& dir, const char* size)
{
    makeDir(dir);
    QByteArray opts = QByteArray("size=") + size;
    // Returns false rather than throwing when this process may not mount.
    return ::mount("tmpfs", dir.constData(), "tmpfs", 0, opts.constData()) == 0;
}

void unmount(const QByteArray& dir)
{
    ::umount2(dir.constData(), MNT_DETACH);
}

QList<QByteArray> awkwardNames()
{
    return {
        QByteArray("latin1-\xe4\xf6\xfc.txt"),     // ISO-8859-1, not UTF-8
        QByteArray("mixed-\xc3\xa4-\xff\xfe.bin"), // valid UTF-8 next to invalid bytes
        QByteArray("line\nbreak.txt"),             // a newline in the name
        QByteArray("truncated-\xe2\x82.txt"),      // a cut-off UTF-8 sequence
        QByteArray("surrogate-\xed\xa0\x80.txt"),  // an encoded surrogate (invalid UTF-8)
        QByteArray("emoji-\xf0\x9f\x98\x80.txt"),  // four-byte UTF-8
        QByteArray(255, 'n'),                      // the longest name allowed
        QByteArray(127, 'x') + QByteArray(64, '\xe4'),
    };
}

int asUnprivileged(const std::function<int()>& work)
{
    if (::geteuid() != 0)
        return work();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(60);
        // The groups and gid are dropped before the uid, since once the uid is dropped the process
        // may no longer change them; exit code 99 marks a failed drop.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(99);
        ::_exit(work());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace fixture

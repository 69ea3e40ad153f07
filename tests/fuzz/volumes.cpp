// Mount tables (/proc/self/mountinfo): every mount read has an absolute mount point; the
// drives are "/" first, then in order, each mount point once; the mount found for a
// path holds that path.

#include "platform/volumes.h"
#include "fuzzcheck.h"
#include "platform/namecodec.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content = fuzzBytes(data, size);

    const std::vector<platform::Volume> table = platform::parseMountTable(content);
    for (const platform::Volume& v : table) {
        FUZZ_CHECK(v.mountPoint.startsWith(QLatin1Char('/')), "a mount point that is not absolute");
        FUZZ_CHECK(v.mountPoint == QLatin1String("/") || !v.mountPoint.endsWith(QLatin1Char('/')),
                   "a mount point with a trailing slash");
    }

    const std::vector<platform::Volume> drives =
        platform::parseMountInfo(content, QStringLiteral("/home/user/"));
    FUZZ_CHECK(!drives.empty() && drives.front().mountPoint == QLatin1String("/"),
               "the drives do not start with \"/\"");
    QSet<QString> seen;
    for (size_t i = 0; i < drives.size(); ++i) {
        FUZZ_CHECK(!seen.contains(drives[i].mountPoint), "a mount point listed twice");
        seen.insert(drives[i].mountPoint);
        if (i > 1)
            FUZZ_CHECK(drives[i - 1].mountPoint < drives[i].mountPoint, "drives out of order");
        platform::volumeNodeText(drives[i]);
    }

    // Each mount point, and a path below it, finds a mount that holds it.
    for (const platform::Volume& v : table) {
        for (const QString& path : {v.mountPoint, v.mountPoint + QStringLiteral("/x")}) {
            const platform::Volume found = platform::mountForPath(table, path);
            const QString& m = found.mountPoint;
            FUZZ_CHECK(m == QLatin1String("/") || path == m ||
                           path.startsWith(m + QLatin1Char('/')),
                       "the mount found does not hold the path");
            FUZZ_CHECK(m.size() >= v.mountPoint.size(),
                       "a shorter mount point won over the path's own");
        }
    }
    return 0;
}

// The record of network connections (Vetmark/netdrives) and the names of gio's mount
// folders: every connection read has a drive name "A:" to "Z:" and a URL without
// control characters or line breaks and is its own location; the drives offered are
// unique and hold the proposal; a folder name and a URL are matched and turned into
// URLs and paths below the share without fault.

#include "fuzzcheck.h"
#include "platform/netconnections.h"

#include <QSet>
#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content = fuzzBytes(data, size);

    const std::vector<platform::NetConnection> connections =
        platform::parseNetConnections(content);
    for (const platform::NetConnection& c : connections) {
        FUZZ_CHECK(c.drive.size() == 2 && c.drive[0] >= QLatin1Char('A') &&
                       c.drive[0] <= QLatin1Char('Z') && c.drive[1] == QLatin1Char(':'),
                   "a drive name that is not a letter and a colon");
        FUZZ_CHECK(!c.url.isEmpty(), "an empty URL");
        FUZZ_CHECK(std::none_of(c.url.begin(), c.url.end(),
                                [](QChar ch) { return ch.category() == QChar::Other_Control; }),
                   "a URL with a control character");
        // What the record holds can be put in an autostart entry.
        FUZZ_CHECK(!platform::autostartEntryText(c.drive, c.url,
                                                 {QStringLiteral("%1"), QStringLiteral("%1")})
                        .isEmpty(),
                   "a recorded URL no autostart entry can hold");
        FUZZ_CHECK(platform::sameLocation(c.url, c.url), "a location that is not itself");
    }

    const platform::DriveProposal proposal = platform::proposeDrives(connections);
    QSet<QString> offered;
    for (const QString& d : proposal.offered) {
        FUZZ_CHECK(!offered.contains(d), "a drive offered twice");
        offered.insert(d);
    }
    FUZZ_CHECK(proposal.proposed.isEmpty() == proposal.offered.empty(),
               "a proposal without offers or offers without a proposal");
    FUZZ_CHECK(proposal.proposed.isEmpty() || offered.contains(proposal.proposed),
               "a proposal that is not offered");

    // The first line as a gio folder name, against each URL read.
    const QString folderName = QString::fromUtf8(content.left(content.indexOf('\n')));
    for (const platform::NetConnection& c : connections) {
        (void)platform::gvfsNameMatches(folderName, c.url);
        const QString below = platform::pathBelowShare(folderName, c.url);
        FUZZ_CHECK(!below.startsWith(QLatin1Char('/')) && !below.endsWith(QLatin1Char('/')),
                   "a path below a share with a slash at an end");
    }
    (void)platform::gvfsNameMatches(folderName, QStringLiteral("smb://srv/data"));
    (void)platform::gvfsNameMatches(folderName, QStringLiteral("sftp://user@host/x"));
    const QString inside = platform::gvfsFolder() + QLatin1Char('/') + folderName;
    (void)platform::shareUrlForFolder(inside);
    (void)platform::shareUrlForFolder(inside + QStringLiteral("/dir/file"));
    return 0;
}

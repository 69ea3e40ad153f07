/*
 * Returns the "Key=Value" pairs of one "[Group]" section of UTF-8 key-file text, scanning line by
 * line and skipping blank and "#" lines; a header switches the scan into or out of the wanted
 * group.
 */
#include "keyfile.h"

namespace platform {

QHash<QString, QString> keyFileGroup(const QByteArray& text, const QString& group)
{
    QHash<QString, QString> keys;
    const QString header = QLatin1Char('[') + group + QLatin1Char(']');
    bool inGroup = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // The first header after the wanted group ends the scan, so a later section with the
            // same name is never read.
            if (inGroup)
                break;
            inGroup = line == header;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines with no "=" and lines that start with "=" (an empty key).
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // The first value wins: "A=1" then "A=2" keeps "1".
        if (!keys.contains(key))
            keys.insert(key, line.mid(eq + 1).trimmed());
    }
    return keys;
}

} // namespace platform

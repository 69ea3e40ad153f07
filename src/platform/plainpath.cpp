/*
 * Checks that a path begins with "/", holds no NUL and has no empty, "." or ".." step between
 * slashes.
 */
#include "plainpath.h"

namespace platform {

bool isPlainAbsolutePath(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(u'\0')))
        return false;
    if (path.size() == 1)
        return true;
    for (const QStringView step : QStringView(path).mid(1).tokenize(QLatin1Char('/')))
        if (step.isEmpty() || step == QLatin1String(".") || step == QLatin1String(".."))
            return false;
    return true;
}

} // namespace platform

#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace platform {

// The keys of one group of a key file such as a desktop entry or mimeapps.list:
// "[Group]" lines, "Key=Value" lines, "#" comments, UTF-8. Only the first group named
// group counts; blanks around keys and values do not, and a key given twice keeps its
// first value. Values are raw (escapes and lists are the caller's).
QHash<QString, QString> keyFileGroup(const QByteArray& text, const QString& group);

} // namespace platform

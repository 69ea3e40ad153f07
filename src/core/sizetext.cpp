/*
 * Formats counts and sizes through one fixed German locale, so digit groups and decimal commas
 * never follow the desktop's locale.
 */
#include "sizetext.h"

#include <QLocale>
#include <array>

namespace {

// Built once on first use and shared by every formatter below.
const QLocale& german()
{
    static const QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}

} // namespace

QString ZahlText(qint64 n)
{
    return german().toString(n);
}

QString GroesseText(qint64 bytes)
{
    if (bytes < 1024)
        return bytes == 1 ? QStringLiteral("1 Byte") : ZahlText(bytes) + QStringLiteral(" Bytes");
    static const std::array<const char*, 4> units = {"KB", "MB", "GB", "TB"};
    // Example: 1,572,864 bytes give 1536 KB, which reaches 1023.95, so one more division yields
    // 1.5 in MB.
    double value = double(bytes) / 1024.0;
    size_t unit = 0;
    // 1023,96 KB would read "1024,0 KB": such a value is already the next unit.
    while (unit + 1 < units.size() && value >= 1023.95) {
        value /= 1024.0;
        ++unit;
    }
    // Values from 99.95 on would round to 100,0, so they take no decimal.
    const int decimals = value < 99.95 ? 1 : 0;
    return german().toString(value, 'f', decimals) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString KBText(qint64 bytes)
{
    // Negative sizes also give 0 KB.
    const qint64 kb = bytes <= 0 ? 0 : bytes < 1024 ? 1 : bytes / 1024;
    return ZahlText(kb) + QStringLiteral(" KB");
}

QString AnzahlText(qint64 n, const QString& singular, const QString& plural)
{
    return ZahlText(n) + QLatin1Char(' ') + (n == 1 ? singular : plural);
}

QString DateienText(qint64 n)
{
    return AnzahlText(n, QStringLiteral("Datei"), QStringLiteral("Dateien"));
}

#include "explorer/shell/datetimetext.h"

#include "core/messages.h"
#include "explorer/lang/qvconsts.h"
#include "explorer/shell/iconlist.h"
#include "explorer/shell/shellhelpers.h"
#include "platform/desktop.h"
#include "platform/filesystem.h"
#include "platform/namecodec.h"
#include "platform/netconnections.h"
#include "platform/volumes.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// --- Date and time patterns -----------------------------------------------------

bool isQuote(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('"');
}

// Reads the quoted literal that starts at i; appends its text to out (when given) and
// returns the index after the closing quote. '' inside single quotes is one quote.
qsizetype readQuoted(const QString& p, qsizetype i, QString* out)
{
    const QChar quote = p[i++];
    while (i < p.size()) {
        if (p[i] == quote) {
            if (quote == QLatin1Char('\'') && i + 1 < p.size() && p[i + 1] == quote) {
                if (out)
                    out->append(quote);
                i += 2;
                continue;
            }
            return i + 1;
        }
        if (out)
            out->append(p[i]);
        ++i;
    }
    return i;
}

qsizetype runLength(const QString& p, qsizetype i)
{
    qsizetype n = 1;
    while (i + n < p.size() && p[i + n] == p[i])
        ++n;
    return n;
}

bool isMarkerStart(QChar c)
{
    return c == QLatin1Char('a') || c == QLatin1Char('A');
}

// Length of the AM/PM marker at i, in any of its forms.
qsizetype markerLength(const QString& p, qsizetype i)
{
    const QStringView rest = QStringView(p).mid(i);
    if (rest.startsWith(QLatin1String("am/pm"), Qt::CaseInsensitive))
        return 5;
    if (rest.startsWith(QLatin1String("a/p"), Qt::CaseInsensitive))
        return 3;
    if (rest.size() > 1 && (rest[1] == QLatin1Char('p') || rest[1] == QLatin1Char('P')))
        return 2;
    return 1;
}

bool hasMarker(const QString& p)
{
    for (qsizetype i = 0; i < p.size();) {
        if (isQuote(p[i]))
            i = readQuoted(p, i, nullptr);
        else if (isMarkerStart(p[i]))
            return true;
        else
            ++i;
    }
    return false;
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString formatPattern(const QDateTime& dt, const QString& p)
{
    const QLocale locale;
    const QDate date = dt.date();
    const QTime time = dt.time();
    const bool clock12 = hasMarker(p);
    const bool pm = time.hour() >= 12;
    QString out;
    for (qsizetype i = 0; i < p.size();) {
        const QChar c = p[i];
        if (c == QLatin1Char('\'') && i + 1 < p.size() && p[i + 1] == c) {
            out.append(c);
            i += 2;
            continue;
        }
        if (isQuote(c)) {
            i = readQuoted(p, i, &out);
            continue;
        }
        if (isMarkerStart(c)) {
            const qsizetype len = markerLength(p, i);
            const bool upper = c == QLatin1Char('A');
            QString text;
            if (len == 5)
                text = pm ? QStringLiteral("PM") : QStringLiteral("AM");
            else if (len == 3)
                text = pm ? QStringLiteral("P") : QStringLiteral("A");
            else
                text = pm ? locale.pmText() : locale.amText();
            out += upper ? text.toUpper() : text.toLower();
            i += len;
            continue;
        }
        const qsizetype run = runLength(p, i);
        qsizetype used = 1;
        switch (c.unicode()) {
        case 'd':
            used = qMin<qsizetype>(run, 4);
            if (used == 4)
                out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (used == 3)
                out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else
                out += used == 2 ? twoDigits(date.day()) : QString::number(date.day());
            break;
        case 'M':
            used = qMin<qsizetype>(run, 4);
            if (used == 4)
                out += locale.monthName(date.month(), QLocale::LongFormat);
            else if (used == 3)
                out += locale.monthName(date.month(), QLocale::ShortFormat);
            else
                out += used == 2 ? twoDigits(date.month()) : QString::number(date.month());
            break;
        case 'y':
            if (run >= 4) {
                used = 4;
                out += QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
            } else if (run >= 2) {
                used = 2;
                out += twoDigits(qAbs(date.year()) % 100);
            } else {
                out += QString::number(date.year());
            }
            break;
        case 'h':
        case 'H': {
            used = qMin<qsizetype>(run, 2);
            int hour = time.hour();
            if (clock12) {
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += used == 2 ? twoDigits(hour) : QString::number(hour);
            break;
        }
        case 'm':
            used = qMin<qsizetype>(run, 2);
            out += used == 2 ? twoDigits(time.minute()) : QString::number(time.minute());
            break;
        case 's':
            used = qMin<qsizetype>(run, 2);
            out += used == 2 ? twoDigits(time.second()) : QString::number(time.second());
            break;
        case 'z':
            used = run >= 3 ? 3 : 1;
            out += used == 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'))
                             : QString::number(time.msec());
            break;
        case 't':
            out += dt.timeZoneAbbreviation();
            break;
        default:
            out += c;
            break;
        }
        i += used;
    }
    return out;
}

// Removes every unquoted token for which tokenLength gives a length above 0, together
// with the blanks before it (after it, when it leads the pattern).
template <typename TokenLength> QString removeTokens(const QString& p, TokenLength tokenLength)
{
    QString out;
    bool dropBlanks = false; // right after a token removed at the start
    for (qsizetype i = 0; i < p.size();) {
        if (isQuote(p[i])) {
            const qsizetype end = readQuoted(p, i, nullptr);
            out += QStringView(p).mid(i, end - i);
            i = end;
            dropBlanks = false;
            continue;
        }
        if (const qsizetype len = tokenLength(p, i); len > 0) {
            while (!out.isEmpty() && out.back().isSpace())
                out.chop(1);
            dropBlanks = out.isEmpty();
            i += len;
            continue;
        }
        if (!(dropBlanks && p[i].isSpace())) {
            out += p[i];
            dropBlanks = false;
        }
        ++i;
    }
    return out.trimmed();
}

qsizetype zoneLength(const QString& p, qsizetype i)
{
    return p[i] == QLatin1Char('t') ? runLength(p, i) : 0;
}

qsizetype zoneOrMarkerLength(const QString& p, qsizetype i)
{
    return isMarkerStart(p[i]) ? markerLength(p, i) : zoneLength(p, i);
}

} // namespace

// --- Date and time texts --------------------------------------------------------

QString DatePatternFor(TDtFormat format)
{
    switch (format) {
    case df_MMddyyyy:
        return QStringLiteral("MM/dd/yyyy");
    case df_MMddyy:
        return QStringLiteral("MM/dd/yy");
    case df_ddMMyyyy:
        return QStringLiteral("dd/MM/yyyy");
    case df_ddMMyy_GB:
        return QStringLiteral("dd/MM/yy");
    case df_ddMMyy_DE:
        return QStringLiteral("dd.MM.yy");
    case df_ddMMyy_IT:
        return QStringLiteral("dd-MM-yy");
    case df_yyyyMMdd:
        return QStringLiteral("yyyy-MM-dd");
    case df_yyMMdd:
        return QStringLiteral("yy-MM-dd");
    case df_Customize:
        break;
    }
    // The locale's short date, with the whole year: a file list spans decades.
    const QString p = QLocale().dateFormat(QLocale::ShortFormat);
    QString out;
    for (qsizetype i = 0; i < p.size();) {
        if (isQuote(p[i])) {
            const qsizetype end = readQuoted(p, i, nullptr);
            out += QStringView(p).mid(i, end - i);
            i = end;
        } else if (p[i] == QLatin1Char('y')) {
            out += QStringLiteral("yyyy");
            i += runLength(p, i);
        } else {
            out += p[i++];
        }
    }
    return out;
}

QString TimePatternFor(TTmFormat format)
{
    const QLocale locale;
    switch (format) {
    case tfShortFormat:
        return removeTokens(locale.timeFormat(QLocale::ShortFormat), zoneLength);
    case tfCustomize:
        // The locale's time without its own marker and zone, on a 12-hour clock.
        return removeTokens(locale.timeFormat(QLocale::LongFormat), zoneOrMarkerLength) +
               QStringLiteral(" AM/PM");
    case tfLongFormat:
        break;
    }
    return removeTokens(locale.timeFormat(QLocale::LongFormat), zoneLength);
}

QString FileTimeToText(qint64 mtimeNs, const QString& datePattern, const QString& timePattern)
{
    qint64 ms = mtimeNs / 1000000;
    if (mtimeNs % 1000000 < 0)
        --ms;
    return FileTimeToText(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC), datePattern, timePattern);
}

QString FileTimeToText(const QDateTime& utc, const QString& datePattern, const QString& timePattern)
{
    if (!utc.isValid())
        return QString();
    return formatPattern(utc.toLocalTime(), datePattern + QLatin1Char(' ') + timePattern);
}

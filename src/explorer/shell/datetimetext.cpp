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

// The AM/PM marker of len letters that starts with c: "AM/PM" and "A/P" give the Latin
// letters, a single marker the locale's own words; in the case of c.
QString markerText(QChar c, qsizetype len, bool pm, const QLocale& locale)
{
    QString text;
    if (len == 5)
        text = pm ? QStringLiteral("PM") : QStringLiteral("AM");
    else if (len == 3)
        text = pm ? QStringLiteral("P") : QStringLiteral("A");
    else
        text = pm ? locale.pmText() : locale.amText();
    return c == QLatin1Char('A') ? text.toUpper() : text.toLower();
}

// A day or month field: 1 or 2 letters the number, 3 the short name, 4 the long one.
// Returns the letters it took of the run.
qsizetype appendDayOrMonth(QString& out, QChar c, qsizetype run, const QDate& date,
                           const QLocale& locale)
{
    const qsizetype used = qMin<qsizetype>(run, 4);
    const bool day = c == QLatin1Char('d');
    const int number = day ? date.day() : date.month();
    if (used >= 3) {
        const auto format = used == 4 ? QLocale::LongFormat : QLocale::ShortFormat;
        out += day ? locale.dayName(date.dayOfWeek(), format) : locale.monthName(number, format);
    } else {
        out += used == 2 ? twoDigits(number) : QString::number(number);
    }
    return used;
}

qsizetype appendYear(QString& out, qsizetype run, const QDate& date)
{
    if (run >= 4) {
        out += QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
        return 4;
    }
    if (run >= 2) {
        out += twoDigits(qAbs(date.year()) % 100);
        return 2;
    }
    out += QString::number(date.year());
    return 1;
}

// A time field (hour, minute, second, milliseconds, zone). Returns the letters it took
// of the run, 0 when c is not a time letter.
qsizetype appendTimeField(QString& out, QChar c, qsizetype run, const QDateTime& dt, bool clock12)
{
    const QTime time = dt.time();
    const qsizetype upToTwo = qMin<qsizetype>(run, 2);
    auto number = [&](int n) { out += upToTwo == 2 ? twoDigits(n) : QString::number(n); };
    switch (c.unicode()) {
    case 'h':
    case 'H': {
        int hour = time.hour();
        if (clock12) {
            hour %= 12;
            if (hour == 0)
                hour = 12;
        }
        number(hour);
        return upToTwo;
    }
    case 'm':
        number(time.minute());
        return upToTwo;
    case 's':
        number(time.second());
        return upToTwo;
    case 'z':
        if (run >= 3) {
            out += QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'));
            return 3;
        }
        out += QString::number(time.msec());
        return 1;
    case 't':
        out += dt.timeZoneAbbreviation();
        return 1;
    default:
        return 0;
    }
}

// The field the run of letter c stands for. Returns the letters it took; a letter that
// stands for nothing is copied.
qsizetype appendField(QString& out, QChar c, qsizetype run, const QDateTime& dt, bool clock12,
                      const QLocale& locale)
{
    if (c == QLatin1Char('d') || c == QLatin1Char('M'))
        return appendDayOrMonth(out, c, run, dt.date(), locale);
    if (c == QLatin1Char('y'))
        return appendYear(out, run, dt.date());
    if (const qsizetype used = appendTimeField(out, c, run, dt, clock12); used > 0)
        return used;
    out += c;
    return 1;
}

QString formatPattern(const QDateTime& dt, const QString& p)
{
    const QLocale locale;
    const bool clock12 = hasMarker(p);
    const bool pm = dt.time().hour() >= 12;
    QString out;
    for (qsizetype i = 0; i < p.size();) {
        const QChar c = p[i];
        if (c == QLatin1Char('\'') && i + 1 < p.size() && p[i + 1] == c) {
            out.append(c);
            i += 2;
        } else if (isQuote(c)) {
            i = readQuoted(p, i, &out);
        } else if (isMarkerStart(c)) {
            const qsizetype len = markerLength(p, i);
            out += markerText(c, len, pm, locale);
            i += len;
        } else {
            i += appendField(out, c, runLength(p, i), dt, clock12, locale);
        }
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

#pragma once

// Date and time texts of the file list: the patterns of its date and time formats and the Modified
// texts made with them.

#include <QDateTime>
#include <QMimeType>
#include <QString>
#include <QtGlobal>

// --- Date and time texts --------------------------------------------------------

// Fixed date patterns of the file list, and df_Customize for the short date of the
// locale (with a four-digit year).
enum TDtFormat
{
    df_MMddyyyy,
    df_MMddyy,
    df_ddMMyyyy,
    df_ddMMyy_GB,
    df_ddMMyy_DE,
    df_ddMMyy_IT,
    df_yyyyMMdd,
    df_yyMMdd,
    df_Customize,
};

// tfLongFormat: hours, minutes and seconds of the locale; tfShortFormat: hours and
// minutes; tfCustomize: the locale's time with a 12-hour clock and " AM/PM".
enum TTmFormat
{
    tfLongFormat,
    tfShortFormat,
    tfCustomize,
};

// The patterns, derived from QLocale() at the moment of the call.
QString DatePatternFor(TDtFormat format);
QString TimePatternFor(TTmFormat format);

// The time in local time, formatted with datePattern + " " + timePattern.
//
// Pattern notation (letters are case-sensitive except the hour):
//   d dd ddd dddd   day, two-digit day, short and long weekday name
//   M MM MMM MMMM   month, two-digit month, short and long month name
//   yy yyyy         two-digit and four-digit year
//   h hh H HH       hour, two-digit hour; a 12-hour clock when the pattern holds an
//                   AM/PM marker, else 24 hours
//   m mm  s ss      minutes, seconds; z zzz milliseconds
//   AM/PM am/pm     "AM"/"PM" respectively "am"/"pm"; A/P a/p one letter
//   AP ap           the locale's AM/PM text, upper respectively lower case
//   t               the time zone's abbreviation
//   '...' "..."     literal text ('' is a single quote); anything else is literal
// This is QLocale's notation plus the AM/PM forms, so the locale's own patterns work.
QString FileTimeToText(qint64 mtimeNs, const QString& datePattern, const QString& timePattern);
QString FileTimeToText(const QDateTime& utc, const QString& datePattern,
                       const QString& timePattern);

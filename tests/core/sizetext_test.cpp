/*
 * Checks that byte sizes and file counts are written in German form while the default locale is US
 * English, comparing each size against a readable text in a unit and a text in whole KB, then the
 * singular and plural of file counts and the list captions built from them.
 */
#include "core/collectionlist.h"
#include "core/sizetext.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// German style whatever the desktop's locale: the borders between the units, the
// rounding at them, groups of three digits, and the singular for one.
TEST(SizeText, GermanSizesAndCounts)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const struct
    {
        qint64 bytes;
        const char* readable;
        // Whole KB rounded down, yet at least 1 for any nonzero size: 1023 bytes give "1 KB",
        // 1048575 give "1.023 KB".
        const char* kb;
    } cases[] = {
        {0, "0 Bytes", "0 KB"},
        {1, "1 Byte", "1 KB"},
        {1023, "1.023 Bytes", "1 KB"},
        {1024, "1,0 KB", "1 KB"},
        {1536, "1,5 KB", "1 KB"},
        {5427, "5,3 KB", "5 KB"},
        {102348, "99,9 KB", "99 KB"},
        {102349, "100 KB", "99 KB"},
        {1048575, "1,0 MB", "1.023 KB"},
        {1572864, "1,5 MB", "1.536 KB"},
        {716800LL * 1024, "700 MB", "716.800 KB"},
        {270552186880LL, "252 GB", "264.211.120 KB"},
        {5368709120LL, "5,0 GB", "5.242.880 KB"},
        {3LL << 50, "3.072 TB", "3.298.534.883.328 KB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GroesseText(c.bytes), QString::fromUtf8(c.readable)) << c.bytes;
        EXPECT_EQ(KBText(c.bytes), QString::fromUtf8(c.kb)) << c.bytes;
    }
    EXPECT_EQ(DateienText(1), QStringLiteral("1 Datei"));
    EXPECT_EQ(DateienText(0), QStringLiteral("0 Dateien"));
    EXPECT_EQ(DateienText(1500), QStringLiteral("1.500 Dateien"));
    EXPECT_EQ(CollectionList::captionText(1, 1),
              QStringLiteral("1 Datei gelöscht, 1 Datei verbleibt"));
    EXPECT_EQ(CollectionList::totalsText(1, 1), QStringLiteral("1 Datei mit 1 Byte in der Liste"));
    EXPECT_EQ(CollectionList::totalsText(12, 3646659),
              QStringLiteral("12 Dateien mit 3.646.659 Bytes (3,5 MB) in der Liste"));
    // EXPECT failures do not end the test, so this reset is always reached and later tests see the
    // C locale.
    QLocale::setDefault(QLocale::c());
}

} // namespace

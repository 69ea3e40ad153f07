// One group of a key file (desktop entries, mimeapps.list), as both readers take it.
#include "platform/keyfile.h"

#include <gtest/gtest.h>

TEST(KeyFile, OnlyTheFirstGroupOfTheNameAndTheFirstValueOfAKey)
{
    // Keys and values are trimmed, including the carriage return of a CRLF line. A later Name,
    // comment lines, keyless lines, other groups and the repeated [Desktop Entry] group add
    // nothing.
    const QByteArray text = "# a comment=no\n"
                            "[Other]\nName=wrong\n"
                            "[Desktop Entry]\n"
                            "  Name = Editor  \n"
                            "Name=second\n"
                            "#Exec=commented\n"
                            "=no key\n"
                            "Name[de]=Bearbeiter\n"
                            "Exec=ed %f\r\n"
                            "[Desktop Action new]\nExec=later\n"
                            "[Desktop Entry]\nIcon=again\n";
    const QHash<QString, QString> keys =
        platform::keyFileGroup(text, QStringLiteral("Desktop Entry"));
    // Name[de] stays a key of its own, separate from Name.
    const QHash<QString, QString> expected = {
        {QStringLiteral("Name"), QStringLiteral("Editor")},
        {QStringLiteral("Name[de]"), QStringLiteral("Bearbeiter")},
        {QStringLiteral("Exec"), QStringLiteral("ed %f")}};
    EXPECT_EQ(keys, expected);
    // A group that never appears yields an empty hash.
    EXPECT_TRUE(platform::keyFileGroup(text, QStringLiteral("Missing")).isEmpty());
    // Keys before any group header belong to no group.
    EXPECT_TRUE(platform::keyFileGroup("Name=x\n", QStringLiteral("Desktop Entry")).isEmpty());
}

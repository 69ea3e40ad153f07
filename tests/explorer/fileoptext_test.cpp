/*
 * Checks that fileOpFailureText turns a platform::FileOpFailure into a message for every kind of
 * failure, keeping its path verbatim, and pins the exact German text for four kinds. A loop over
 * the enum's range builds each kind with the same path, target, EACCES and CopyStatus. A table
 * then compares whole sentences.
 */
#include "explorer/shell/fileoptext.h"
#include "platform/filesystem.h"

#include <cerrno>
#include <gtest/gtest.h>

using platform::FileOpFailure;

// Every failure has its sentence, naming its path as it is (placeholders and quotes
// in a name stay what they are) and, where the system refused, the system's reason.
TEST(FileOpFailureText, EveryKindNamesItsPathAndReason)
{
    // The "%1" and quotes in the path, and "%2" in the target, would change if the text were built
    // with arg() substitution or quoted again, so the contains check catches that.
    const QString path = QStringLiteral("/tmp/%1 \"a\"");
    const QString target = QStringLiteral("/ziel/%2");
    const QString reason = platform::errorText(EACCES);
    // Walks every enum value from OneRenameOnly to ReplaceWithoutTrash by casting ints.
    for (int w = int(FileOpFailure::What::OneRenameOnly);
         w <= int(FileOpFailure::What::ReplaceWithoutTrash); ++w) {
        SCOPED_TRACE(w);
        const auto what = FileOpFailure::What(w);
        const QString text = fileOpFailureText(
            FileOpFailure(what, path, target, EACCES, platform::CopyStatus::SourceChanged));
        EXPECT_FALSE(text.isEmpty());
        // OneRenameOnly is the only kind whose text need not contain the path.
        if (what != FileOpFailure::What::OneRenameOnly) {
            EXPECT_TRUE(text.contains(path)) << qPrintable(text);
        }
    }
    // Each failure below omits what its kind does not use: Read and Trash have no target, and
    // ReplaceWithoutTrash has only a path.
    const QString q = QStringLiteral("\"");
    const struct
    {
        FileOpFailure failure;
        QString text;
    } cases[] = {
        {{FileOpFailure::What::Read, path, {}, EACCES},
         QStringLiteral("Fehler beim Lesen von ") + q + path + q + QStringLiteral(": ") + reason},
        {{FileOpFailure::What::Trash, path, {}, EACCES},
         QStringLiteral("Fehler beim Verschieben in den Papierkorb: ") + q + path + q +
             QStringLiteral(": ") + reason},
        {{FileOpFailure::What::Copy, path, target, 0, platform::CopyStatus::SourceChanged},
         q + path + q + QStringLiteral(" \u2192 ") + q + target + q +
             QStringLiteral(": Quelle hat sich beim Kopieren geändert")},
        {{FileOpFailure::What::ReplaceWithoutTrash, path},
         q + path + q +
             QStringLiteral(": Die vorhandene Datei kann nicht in den Papierkorb und wird nicht "
                            "ersetzt")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileOpFailureText(c.failure), c.text);
}

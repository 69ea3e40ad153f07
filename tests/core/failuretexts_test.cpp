#include "core/copystatustext.h"
#include "core/desktopfailuretext.h"
#include "platform/filesystem.h"

#include <cerrno>
#include <gtest/gtest.h>

using platform::CopyStatus;
using platform::DesktopFailure;

namespace {

// A subject that holds placeholders of QString::arg itself: a sentence that fills in
// its parts one after the other would put the second part into the subject.
const QString Hostile = QStringLiteral("/tmp/%1 %2 \"x\"");

} // namespace

// Every failure has its sentence, and what it names (a path, a program, a folder)
// appears in it as it is, never filled in with the other parts.
TEST(DesktopFailureText, EveryCodeSaysSomethingAndNamesItsSubject)
{
    EXPECT_TRUE(desktopFailureText({}).isEmpty());
    for (int c = DesktopFailure::NoFileGiven; c <= DesktopFailure::RecordNotSaved; ++c) {
        SCOPED_TRACE(c);
        const DesktopFailure failure(DesktopFailure::Code(c), Hostile, ENOENT,
                                     QStringLiteral("gio: Zugriff verweigert"));
        const QString text = desktopFailureText(failure);
        EXPECT_FALSE(text.trimmed().isEmpty());
        if (text.contains(QStringLiteral("/tmp/"))) {
            EXPECT_TRUE(text.contains(Hostile)) << qPrintable(text);
        }
    }
    // The parts each code names: the system's reason, a number, the program's words.
    const struct
    {
        DesktopFailure failure;
        QString text;
    } cases[] = {
        {{DesktopFailure::OpenFailed, QStringLiteral("/a"), ENOENT},
         QStringLiteral("\"/a\" konnte nicht geöffnet werden: ") + platform::errorText(ENOENT)},
        {{DesktopFailure::StartFailed, QStringLiteral("gio"), 0, QStringLiteral("Timed out")},
         QStringLiteral("\"gio\" konnte nicht gestartet werden: Timed out")},
        {{DesktopFailure::StartFailed, QStringLiteral("tool"), EACCES},
         QStringLiteral("\"tool\" konnte nicht gestartet werden: ") + platform::errorText(EACCES)},
        {{DesktopFailure::ToolFailed, QStringLiteral("gio mount smb://s/%1"), 2},
         QStringLiteral("\"gio mount smb://s/%1\" ist fehlgeschlagen (Code 2).")},
        {{DesktopFailure::ToolMessage, QStringLiteral("gio"), 0, QStringLiteral("gio: nein")},
         QStringLiteral("gio: nein")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktopFailureText(c.failure), c.text);
}

// Our own words for our refusals, the system's where the system refused.
TEST(CopyStatusText, EveryStatusSaysSomethingAndSystemReasonsAreTheSystems)
{
    for (int s = int(CopyStatus::Ok); s <= int(CopyStatus::Cancelled); ++s)
        EXPECT_FALSE(copyStatusText(CopyStatus(s)).isEmpty()) << s;
    EXPECT_EQ(copyStatusText(CopyStatus::SourceUnreadable, EACCES), platform::errorText(EACCES));
    EXPECT_EQ(copyStatusText(CopyStatus::SourceUnreadable, EISDIR),
              QStringLiteral("Keine gewöhnliche Datei"));
    EXPECT_EQ(copyStatusText(CopyStatus::TargetUnwritable, EROFS), platform::errorText(EROFS));
    EXPECT_EQ(copyStatusText(CopyStatus::SourceNotRemovable, EBUSY),
              QStringLiteral("Quelle kann nicht entfernt werden: ") + platform::errorText(EBUSY));
}

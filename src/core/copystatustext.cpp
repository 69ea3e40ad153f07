/*
 * Turns a copy outcome and its error number into the words a person reads. Outcomes the program
 * itself decided get fixed wording. Where the system refused and a nonzero error was given, the
 * text comes from platform::errorText instead.
 */
#include "core/copystatustext.h"

#include "platform/filesystem.h"

#include <cerrno>

QString copyStatusText(platform::CopyStatus status, int error)
{
    using platform::CopyStatus;
    switch (status) {
    case CopyStatus::Ok:
        return QStringLiteral("kopiert");
    case CopyStatus::SourceMissing:
        return QStringLiteral("Quelldatei nicht gefunden");
    case CopyStatus::SourceUnreadable:
        // EISDIR and EINVAL on the source read as "not a regular file" rather than as the system's
        // text. Any other nonzero error shows the system's text, and zero shows the fixed
        // sentence.
        if (error == EISDIR || error == EINVAL)
            return QStringLiteral("Keine gewöhnliche Datei");
        return error ? platform::errorText(error)
                     : QStringLiteral("Quelldatei kann nicht gelesen werden");
    case CopyStatus::SourceChanged:
        return QStringLiteral("Quelle hat sich beim Kopieren geändert");
    case CopyStatus::SourceNotRemovable:
        // Unlike the read and write cases, the error text is appended here without checking for
        // zero.
        return QStringLiteral("Quelle kann nicht entfernt werden: ") + platform::errorText(error);
    case CopyStatus::TargetExists:
        return QStringLiteral("Datei existiert bereits");
    case CopyStatus::TargetReadOnly:
        return QStringLiteral("Ziel ist schreibgeschützt");
    case CopyStatus::TargetIsDirectory:
        return QStringLiteral("Am Ziel steht ein Ordner gleichen Namens");
    case CopyStatus::TargetTaken:
        return QStringLiteral("Am Ziel liegt schon eine Datei aus dieser Übertragung");
    case CopyStatus::TargetPathIsLink:
        return QStringLiteral("Ein Ordner im Zielpfad ist eine symbolische Verknüpfung");
    case CopyStatus::NoTrash:
        return QStringLiteral("Die vorhandene Datei kann nicht in den Papierkorb und wird nicht "
                              "ersetzt");
    case CopyStatus::SameFile:
        return QStringLiteral("Quelle und Ziel sind dieselbe Datei");
    case CopyStatus::NoSpace:
        return QStringLiteral("Kein Speicherplatz am Ziel");
    case CopyStatus::TargetUnwritable:
        // A nonzero error shows the system's reason for the refused write. Zero falls back to the
        // fixed sentence.
        return error ? platform::errorText(error)
                     : QStringLiteral("Ziel kann nicht geschrieben werden");
    case CopyStatus::Cancelled:
        return QStringLiteral("Abgebrochen");
    }
    // Reached only when status matches none of the cases above; the text is then empty.
    return {};
}

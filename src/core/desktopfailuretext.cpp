/*
 * Turns a DesktopFailure into the sentence the window's boxes and the command line show. Each code
 * picks its own wording. subject is inserted where the sentence names a file, program, folder or
 * drive. value appears either as a plain number (exit code, signal, seconds, tool code) or through
 * platform::errorText as a system error. detail is used as it stands where the code carries one,
 * and None gives an empty string.
 */
#include "core/desktopfailuretext.h"

#include "platform/filesystem.h"

QString desktopFailureText(const platform::DesktopFailure& failure)
{
    using F = platform::DesktopFailure;
    const QString& subject = failure.subject;
    // Formatted once for all cases, but used only where value is a code, signal or number of
    // seconds rather than an error number.
    const QString number = QString::number(failure.value);
    switch (failure.code) {
    case F::None:
        return QString();
    case F::NoFileGiven:
        return QStringLiteral("Es wurde keine Datei angegeben.");
    case F::NoProgramGiven:
        return QStringLiteral("Es wurde kein Programm angegeben.");
    case F::ProgramMissing:
        return QStringLiteral("Das Programm \"%1\" wurde nicht gefunden.").arg(subject);
    case F::NotFound:
        return QStringLiteral("\"%1\" wurde nicht gefunden.").arg(subject);
    case F::HelpPageMissing:
        return QStringLiteral("Die Hilfedatei %1 wurde nicht gefunden.").arg(subject);
    case F::OpenFailed:
        // Here value is read as a system error number and rendered by errorText.
        return QStringLiteral("\"%1\" konnte nicht geöffnet werden: %2")
            .arg(subject, platform::errorText(failure.value));
    case F::OpenerExited:
        // For example, value 3 reads as "…xdg-open endete mit Code 3."
        return QStringLiteral("\"%1\" konnte nicht geöffnet werden: xdg-open endete mit Code %2.")
            .arg(subject, number);
    case F::OpenerKilled:
        return QStringLiteral("\"%1\" konnte nicht geöffnet werden: xdg-open wurde durch Signal "
                              "%2 beendet.")
            .arg(subject, number);
    case F::StartFailed:
        // A nonempty detail wins over the error text of value.
        return QStringLiteral("\"%1\" konnte nicht gestartet werden: %2")
            .arg(subject,
                 failure.detail.isEmpty() ? platform::errorText(failure.value) : failure.detail);
    case F::TimedOut:
        return QStringLiteral("\"%1\" hat nach %2 Sekunden nicht geantwortet.")
            .arg(subject, number);
    case F::ToolFailed:
        return QStringLiteral("\"%1\" ist fehlgeschlagen (Code %2).").arg(subject, number);
    case F::ToolMessage:
        // The tool's own message is passed through unchanged, even when it is empty.
        return failure.detail;
    case F::EntryWithoutProgram:
        return QStringLiteral("Der Eintrag nennt kein Programm.");
    case F::NotAnApplication:
        return QStringLiteral("%1 nennt kein Programm").arg(subject);
    case F::KeyringNotAnswering:
        return QStringLiteral("Der Schlüsselbund des Desktops antwortet nicht.");
    case F::KeyringRefused:
        return QStringLiteral("Der Schlüsselbund des Desktops hat das Kennwort nicht angenommen.");
    case F::ShareFolderNotAnswering:
        return QStringLiteral("Die Freigabe ist verbunden, aber ihr Ordner %1 antwortet nicht: %2")
            .arg(subject, platform::errorText(failure.value));
    case F::MountCancelled:
        return QStringLiteral("Das Verbinden wurde abgebrochen.");
    case F::InvalidDriveName:
        return QStringLiteral("\u201E%1\u201C ist kein gültiger Laufwerksname. Bitte einen "
                              "Buchstaben von A bis Z angeben, zum Beispiel \u201EX:\u201C.")
            .arg(subject);
    case F::ReconnectNeedsDrive:
        return QStringLiteral("Zum Wiederverbinden bei der Anmeldung braucht die Verbindung "
                              "einen Laufwerksnamen (A: bis Z:).");
    case F::ControlCharacterInPath:
        return QStringLiteral("Der Pfad enthält einen Zeilenumbruch oder ein anderes "
                              "Steuerzeichen. So kann er nicht verbunden werden.");
    case F::AutostartFolderIsLink:
        return QStringLiteral("Der Autostart-Ordner %1 ist ein symbolischer Link. Tobrin legt "
                              "dort keinen Eintrag zum Wiederverbinden an.")
            .arg(subject);
    case F::RecordNotSaved:
        return QStringLiteral("Die Verbindung konnte nicht in %1 gespeichert werden.").arg(subject);
    }
    // Reached only when code matches none of the cases above; the text is then empty.
    return QString();
}

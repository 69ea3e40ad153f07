/*
 * Turns the record of a failed file operation into the German sentence the explorer shows. A
 * switch on what failed picks a fixed sentence around the quoted path. Failures that carry a
 * system error get that error's text appended. A failed copy names both its source and its target
 * and takes its reason from the copy status. The result depends only on the failure's fields, and
 * nothing is kept between calls.
 */
#include "explorer/shell/fileoptext.h"

#include "core/copystatustext.h"
#include "platform/filesystem.h"

#include <QStringBuilder>

namespace {

// 'What "path": reason', the form of every failure the system gave an errno for.
QString withReason(QStringView what, const platform::FileOpFailure& failure)
{
    // With what = "Fehler beim Lesen von" and path /a/b this gives: Fehler beim Lesen von "/a/b":
    // followed by the text errorText gives for failure.error.
    return what % u" \"" % failure.path % u"\": " % platform::errorText(failure.error);
}

} // namespace

QString fileOpFailureText(const platform::FileOpFailure& failure)
{
    using What = platform::FileOpFailure::What;
    const QString& path = failure.path;
    switch (failure.what) {
    // This case quotes no path; the sentence stands on its own.
    case What::OneRenameOnly:
        return QStringLiteral("Es kann nur ein Objekt auf einmal umbenannt werden.");
    case What::TargetNotAFolder:
        return u"Das Ziel \"" % path % u"\" ist kein Ordner.";
    case What::NotFound:
        return u"\"" % path % u"\" wurde nicht gefunden.";
    case What::CopyIntoItself:
        return u"Der Ordner \"" % path % u"\" kann nicht in sich selbst kopiert werden.";
    case What::MoveIntoItself:
        return u"Der Ordner \"" % path % u"\" kann nicht in sich selbst verschoben werden.";
    case What::SameSourceAndTarget:
        return u"Quelle und Ziel sind gleich: \"" % path % u"\"";
    case What::ContainsItself:
        return u"Der Ordner \"" % path % u"\" enthält sich selbst und wird nicht kopiert.";
    case What::NotARegularFile:
        return u"\"" % path % u"\" ist keine gewöhnliche Datei.";
    case What::FolderInTheWay:
        return u"\"" % path % u"\" ist ein Ordner und wird nicht durch eine Datei ersetzt.";
    case What::FileInTheWay:
        return u"\"" % path % u"\" existiert bereits und ist kein Ordner.";
    case What::Read:
        return withReason(u"Fehler beim Lesen von", failure);
    case What::Move:
        return withReason(u"Fehler beim Verschieben von", failure);
    case What::Create:
        return withReason(u"Fehler beim Anlegen von", failure);
    case What::Trash:
        return withReason(u"Fehler beim Verschieben in den Papierkorb:", failure);
    case What::Replace:
        return withReason(u"Fehler beim Ersetzen von", failure);
    case What::RemoveSource:
        return withReason(u"Die Quelle konnte nicht entfernt werden:", failure);
    case What::RemoveFolder:
        return withReason(u"Der Ordner konnte nicht entfernt werden:", failure);
    case What::Delete:
        return withReason(u"Fehler beim Löschen von", failure);
    case What::Rename:
        return withReason(u"Fehler beim Umbenennen von", failure);
    case What::Copy:
        // A copy names both ends as source → target, and its reason comes from copyStatusText over
        // the status together with the error, not from errorText alone.
        return u"\"" % path % u"\" \u2192 \"" % failure.target % u"\": " %
               copyStatusText(failure.status, failure.error);
    case What::ReplaceWithoutTrash:
        // This case reuses the copy status text for NoTrash and leaves failure.error unused.
        return u"\"" % path % u"\": " % copyStatusText(platform::CopyStatus::NoTrash);
    }
    // Reached for a What value the switch does not list; the caller then gets an empty text.
    return {};
}

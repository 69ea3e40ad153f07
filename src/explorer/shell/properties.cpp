/*
 * Gathers what the properties dialog shows about a path and builds that dialog. GatherProperties
 * lstats the path and follows a link whose target can be stat'ed. It fills PathProperties with
 * name, folder, local times, owner, group and permissions, and for a folder that is a mount point
 * also the volume's file system, label and space. ShowPropertiesDialog calls it and turns a
 * failing errno into a box text through PropertiesErrorText. Otherwise it lays out one selectable
 * row per property in a modal dialog, labelled in German or English by locale.
 */
#include "explorer/shell/properties.h"

#include "core/messages.h"
#include "core/sizetext.h"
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

// --- Properties ------------------------------------------------------------------

struct PropertyLabels
{
    const char* title;
    const char* name;
    const char* kind;
    const char* location;
    const char* size;
    const char* modified;
    const char* accessed;
    const char* owner;
    const char* group;
    const char* permissions;
    const char* fileSystem;
    const char* label;
    const char* capacity;
    const char* free;
};

// Aggregate initialisation fills the fields by position, so the order here must match
// PropertyLabels or a label lands on the wrong row.
constexpr PropertyLabels kGermanLabels = {
    "Eigenschaften von %1",
    "Name:",
    "Typ:",
    "Ort:",
    "Größe:",
    "Geändert:",
    "Letzter Zugriff:",
    "Besitzer:",
    "Gruppe:",
    "Berechtigungen:",
    "Dateisystem:",
    "Bezeichnung:",
    "Kapazität:",
    "Frei:",
};

constexpr PropertyLabels kEnglishLabels = {
    "Properties of %1", "Name:",     "Type:",     "Location:",   "Size:",
    "Modified:",        "Accessed:", "Owner:",    "Group:",      "Permissions:",
    "File system:",     "Label:",    "Capacity:", "Free space:",
};

// The dialog speaks the user's language, as the desktop's own dialogs do.
const PropertyLabels& labels()
{
    // Any German locale, whatever its country, gets the German labels; every other language gets
    // the English ones.
    return QLocale().language() == QLocale::German ? kGermanLabels : kEnglishLabels;
}

QString sizeText(qint64 bytes)
{
    // Two views of one size: the GroesseText form, then the exact count with Byte or Bytes as
    // AnzahlText chooses.
    return GroesseText(bytes) + QStringLiteral(" (") +
           AnzahlText(bytes, QStringLiteral("Byte"), QStringLiteral("Bytes")) + QLatin1Char(')');
}

QString timeText(const QDateTime& local)
{
    // An invalid time gives an empty row.
    if (!local.isValid())
        return QString();
    // Converted to UTC because this FileTimeToText overload takes a UTC time.
    return FileTimeToText(local.toUTC(), DatePatternFor(df_Customize),
                          TimePatternFor(tfLongFormat));
}

void buildPropertiesDialog(QDialog& dialog, const PathProperties& p)
{
    const PropertyLabels& l = labels();
    // %1 becomes the name, e.g. "Eigenschaften von notes.txt".
    dialog.setWindowTitle(QString::fromUtf8(l.title).arg(p.name));
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    auto row = [&](const char* label, const QString& value) {
        auto* text = new QLabel(value, &dialog);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Plain text, so a name holding markup such as "<b>" is shown as typed.
        text->setTextFormat(Qt::PlainText);
        form->addRow(QString::fromUtf8(label), text);
    };
    row(l.name, p.name);
    row(l.kind, p.kind);
    row(l.location, p.location);
    // Folders get no size row; GatherProperties sets their size to 0.
    if (!p.isDir)
        row(l.size, sizeText(p.size));
    row(l.modified, timeText(p.modified));
    row(l.accessed, timeText(p.accessed));
    row(l.owner, p.owner);
    row(l.group, p.group);
    row(l.permissions, PermissionText(p.mode) + QStringLiteral(" (") +
                           QString::number(p.mode & 07777, 8) + QLatin1Char(')'));
    if (p.isVolume) {
        row(l.fileSystem, p.fileSystem);
        row(l.label, p.volumeLabel);
        row(l.capacity, sizeText(p.volumeTotal));
        row(l.free, sizeText(p.volumeFree));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
}

} // namespace

// --- Properties ------------------------------------------------------------------

bool GatherProperties(const QString& path, PathProperties& props, int* error)
{
    // Reset first so nothing from an earlier call survives in props, not even on failure.
    props = PathProperties();
    props.path = path;
    platform::FileInfo info;
    platform::FileInfo self;
    // lstat, not stat: the path itself must exist even when it is a link; otherwise this returns
    // false with its errno.
    if (!platform::lstatPath(path, self)) {
        if (error)
            *error = platform::lastError();
        return false;
    }
    // A dangling link is described by the link itself.
    if (!self.isLink || !platform::statPath(path, info))
        info = self;

    // "/a/b/" becomes "/a/b", so the name is b; the root compares as "/" and gets no location.
    const QString clean = platform::withoutTrailingSlash(path);
    props.name = platform::fileName(clean);
    props.location = clean == QLatin1String("/") ? QString() : platform::parentPath(clean);
    props.isDir = info.isDir();
    props.isLink = self.isLink;
    props.size = props.isDir ? 0 : info.size;
    props.mode = info.mode & 07777;
    // Nanoseconds are cut to the milliseconds QDateTime holds: 5123456789 ns gives 5123 ms.
    props.modified = QDateTime::fromMSecsSinceEpoch(info.mtimeNs / 1000000, Qt::UTC).toLocalTime();
    props.accessed = QDateTime::fromMSecsSinceEpoch(info.atimeNs / 1000000, Qt::UTC).toLocalTime();
    props.owner = platform::userName(info.owner);
    props.group = platform::groupName(info.group);

    // Static, so the MIME database is opened once for all calls.
    static const QMimeDatabase db;
    if (props.isDir) {
        const platform::Volume volume = platform::volumeForPath(clean);
        // A folder counts as a volume only when it is the mount point itself, not a folder
        // somewhere inside one.
        props.isVolume = volume.type != platform::DriveType::NotExist && volume.mountPoint == clean;
        props.kind = db.mimeTypeForName(props.isVolume ? QStringLiteral("inode/mount-point")
                                                       : QStringLiteral("inode/directory"))
                         .comment();
        if (props.isVolume) {
            props.fileSystem = volume.fsType;
            props.volumeLabel = volume.label;
            platform::diskSpace(clean, props.volumeTotal, props.volumeFree);
        }
    } else {
        // A file's kind is looked up from its name only.
        props.kind = MimeTypeOfName(props.name).comment();
    }
    return true;
}

QString PermissionText(quint32 mode)
{
    // Starts as "---------". Bit 0400 >> i is tested for each place: i = 0 tests 0400, the owner's
    // r, and i = 8 tests 01, the others' x.
    QString text(9, QLatin1Char('-'));
    static constexpr char kLetters[] = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i)
        if (mode & (0400u >> i))
            text[i] = QLatin1Char(kLetters[i]);
    // A special bit shows in lower case where execute is set and in upper case where it is not:
    // setuid with 0644 gives "rwSr--r--".
    auto special = [&](int at, quint32 bit, char set, char unset) {
        if (mode & bit)
            text[at] = QLatin1Char(text[at] == QLatin1Char('x') ? set : unset);
    };
    special(2, S_ISUID, 's', 'S');
    special(5, S_ISGID, 's', 'S');
    special(8, S_ISVTX, 't', 'T');
    return text;
}

QString PropertiesErrorText(int error, const QString& path)
{
    // Errors not listed return empty, and ShowPropertiesDialog then shows nothing.
    switch (error) {
    case ENOENT:
        // ENOENT is split by what MissingPathCode reports for the path without its slash: a
        // missing file in an existing folder, or a missing folder along the way.
        return MissingPathCode(platform::withoutTrailingSlash(path)) == SeFileNotFound
                   ? QStringLiteral("The specified file was not found.")
                   : QStringLiteral("The specified path was not found.");
    case ENOTDIR:
        return QStringLiteral("The specified path was not found.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Access denied");
    case ENOMEM:
        return QStringLiteral("Not enough memory for this operation");
    default:
        return QString();
    }
}

void ShowPropertiesDialog(const QString& path)
{
    PathProperties props;
    int error = 0;
    if (!GatherProperties(path, props, &error)) {
        const QString text = PropertiesErrorText(error, path);
        if (!text.isEmpty())
            msg::PlainBox(text, QApplication::applicationDisplayName());
        return;
    }
    QDialog dialog(QApplication::activeWindow());
    buildPropertiesDialog(dialog, props);
    // The dialog lives on the stack and exec() blocks until it is closed; its child widgets go
    // with it.
    dialog.exec();
}

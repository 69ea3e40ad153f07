/*
 * Runs the "open" and "find" verbs, and provides the path texts, disk sizes, drive readiness,
 * special folders, folder picker and network connection that the explorer controls share.
 * ShellExecuteFile picks openFile or findIn by the verb. Both return Se codes and show nothing
 * except openFile's question about programs, so the single error box comes from ShellExecuteFile.
 * openFile calls MissingPathCode to tell a missing file from a missing folder. CreateFolderDialog
 * builds the picker, starting in BrowseRootFolder's folder unless given a usable start path, and
 * BrowseForFolder runs it modally and writes the choice back. Directory texts handed between these
 * helpers end in "/" through AddBackslash and lose it through RemoveBackslash.
 */
#include "explorer/shell/shellhelpers.h"

#include "core/desktopfailuretext.h"
#include "core/messages.h"
#include "core/netdriveautostarttexts.h"
#include "core/sizetext.h"
#include "explorer/lang/qvconsts.h"
#include "explorer/shell/iconlist.h"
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

const QChar Slash = QLatin1Char('/');

// --- Running a verb ------------------------------------------------------------------

// The code for a path that is not there: the file is missing, or already a folder
// above it.

int openFile(const QString& fileName, const QString& parameters, const QString& directory)
{
    // An empty name fails before the directory is looked at.
    if (fileName.isEmpty())
        return SeFileNotFound;
    // A working directory that is given but missing fails with SePathNotFound, even when fileName
    // is absolute.
    if (!directory.isEmpty() && !platform::isDirectory(directory))
        return SePathNotFound;

    // Resolution order: an absolute name as given, then a name that exists in directory, then a
    // bare name found on PATH; anything else is missing.
    QString path;
    if (fileName.startsWith(Slash)) {
        path = fileName;
    } else if (!directory.isEmpty() && platform::exists(JoinPath(directory, fileName))) {
        path = JoinPath(directory, fileName);
    } else if (!fileName.contains(Slash)) {
        // A program name, as on a command line.
        if (QStandardPaths::findExecutable(fileName).isEmpty())
            return SeFileNotFound;
        // The bare name is kept, and since it has no "/" the program question below is skipped and
        // it starts at once.
        path = fileName;
    } else {
        // With no directory this is always SeFileNotFound; otherwise "sub/x" in "/home/u" gives
        // SeFileNotFound when "/home/u/sub" exists, else SePathNotFound.
        return directory.isEmpty() ? SeFileNotFound
                                   : MissingPathCode(JoinPath(directory, fileName));
    }
    // Only the absolute-name branch reaches here unchecked; the relative branch already tested
    // existence.
    if (path.startsWith(Slash) && !platform::exists(path))
        return MissingPathCode(path);

    // Folders are handed to the default application and never started as programs.
    if (platform::isDirectory(path))
        return platform::openWithDefaultApp(path) ? SeOk : SeNoAssociation;
    if (path.contains(Slash)) {
        // A file the user picked. What is not a program by its type opens with its
        // application, whatever its execute bit says; a program runs only when the user
        // says so. A "No" is no failure and gets no error box.
        if (!platform::isProgram(path))
            return platform::openWithDefaultApp(path) ? SeOk : SeNoAssociation;
        // Answering No returns SeOk, so ShellExecuteFile shows no error box.
        if (!msg::AskYesNo(QStringLiteral("\"%1\" ist ein Programm. Ausführen?")
                               .arg(platform::fileName(path))))
            return SeOk;
    }
    // splitCommand honours double quotes: `a "b c"` becomes the two arguments "a" and "b c".
    return platform::startProgram(path, QProcess::splitCommand(parameters), directory)
               ? SeOk
               : SeNoAssociation;
}

// One entry per search tool; an empty pathFlag passes the folder as a bare argument.
struct SearchTool
{
    const char* program;
    const char* desktop;  // XDG_CURRENT_DESKTOP entry it belongs to
    const char* pathFlag; // prefix of the folder argument
};

constexpr SearchTool kSearchTools[] = {
    {"kfind", "KDE", ""},
    {"gnome-search-tool", "GNOME", "--path="},
    {"mate-search-tool", "MATE", "--path="},
    {"catfish", "XFCE", ""},
};

int findIn(const QString& folder)
{
    // The folder must be absolute and exist.
    if (!folder.startsWith(Slash) || !platform::isDirectory(folder))
        return SePathNotFound;

    // The running desktop's own tool first, then any other one installed.
    const QStringList desktops =
        QString::fromLocal8Bit(qgetenv("XDG_CURRENT_DESKTOP")).split(QLatin1Char(':'));
    // The two passes have opposite conditions, so each tool is added exactly once, the matching
    // ones first in table order: with "ubuntu:GNOME" the order is gnome-search-tool, kfind,
    // mate-search-tool, catfish.
    std::vector<const SearchTool*> order;
    for (const SearchTool& tool : kSearchTools)
        if (desktops.contains(QLatin1String(tool.desktop), Qt::CaseInsensitive))
            order.push_back(&tool);
    for (const SearchTool& tool : kSearchTools)
        if (!desktops.contains(QLatin1String(tool.desktop), Qt::CaseInsensitive))
            order.push_back(&tool);

    // The first installed tool decides the result; if its start fails, the remaining tools are not
    // tried.
    for (const SearchTool* tool : order) {
        const QString program = QStandardPaths::findExecutable(QLatin1String(tool->program));
        if (program.isEmpty())
            continue;
        // For example "--path=/home/u" for gnome-search-tool, and "/home/u" for kfind.
        const QStringList args{QLatin1String(tool->pathFlag) + folder};
        return platform::startProgram(program, args, folder) ? SeOk : SeNoAssociation;
    }
    // No tool in the table is installed.
    return SeNoAssociation;
}

} // namespace

int MissingPathCode(const QString& path)
{
    // "/a/b/c" gives SeFileNotFound when "/a/b" is a folder and SePathNotFound when it is not; an
    // empty parent counts as SeFileNotFound.
    const QString parent = platform::parentPath(path);
    return parent.isEmpty() || platform::isDirectory(parent) ? SeFileNotFound : SePathNotFound;
}

// --- Running a verb --------------------------------------------------------------

int ShellExecuteFile(const QString& operation, const QString& fileName, const QString& parameters,
                     const QString& directory, int /*showCommand*/)
{
    // A verb other than open or find keeps this code and so gets the error box.
    int result = SeNoAssociation;
    if (operation.compare(QLatin1String("open"), Qt::CaseInsensitive) == 0)
        result = openFile(fileName, parameters, directory);
    else if (operation.compare(QLatin1String("find"), Qt::CaseInsensitive) == 0)
        result = findIn(fileName.isEmpty() ? directory : fileName);
    // Codes of 32 and below are failures; one box covers every failure reason.
    if (result <= 32)
        msg::ErrorBox(SharedText(TStrKey::StrErrorCant) + operation +
                      SharedText(TStrKey::StrFileWord) + fileName);
    return result;
}

// --- Texts -----------------------------------------------------------------------

QString AppendNul(const QString& text)
{
    // The function is idempotent: a second call adds no second NUL.
    if (text.isEmpty() || text.back() == QChar(0))
        return text;
    return text + QChar(0);
}

bool ContainsAnyChar(const QString& set, const QString& text)
{
    for (const QChar c : set)
        if (text.contains(c))
            return true;
    return false;
}

int LastCharPos(QChar c, const QString& text)
{
    // lastIndexOf gives -1 when c is absent, so the result is 0; '/' in "/a/b" sits at index 2,
    // giving 3.
    return static_cast<int>(text.lastIndexOf(c)) + 1;
}

QString AddBackslash(const QString& path)
{
    if (path.isEmpty() || path.endsWith(Slash))
        return path;
    return path + Slash;
}

QString RemoveBackslash(const QString& path)
{
    // Only one "/" is removed: "/a//" becomes "/a/".
    return path.endsWith(Slash) ? path.chopped(1) : path;
}

QString JoinPath(const QString& directory, const QString& name)
{
    // Either part empty gives empty, so a missing directory never turns a name into a root path.
    if (directory.isEmpty() || name.isEmpty())
        return QString();
    return AddBackslash(directory) + name;
}

QString NameWithoutExt(const QString& path)
{
    // A path ending in "/" leaves an empty name.
    const QString name = path.mid(path.lastIndexOf(Slash) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // dot > 0 keeps a leading dot: ".profile" stays whole, while "a." gives "a".
    return dot > 0 ? name.left(dot) : name;
}

QString SizeInKBText(const QString& kind, qint64 size)
{
    // Upper-casing makes "dir" and "Dir" match too.
    if (kind.toUpper() == QLatin1String("DIR"))
        return QStringLiteral(" ");
    return KBText(size);
}

// --- Drives, sizes, existence ----------------------------------------------------

qint64 DiskSizeKB(const QString& path)
{
    qint64 total = 0;
    qint64 available = 0;
    // Bytes are truncated to whole KB, so 1536 gives 1. A failed query also gives 0, which looks
    // the same as an empty volume.
    return platform::diskSpace(path, total, available) ? total / 1024 : 0;
}

qint64 DiskFreeKB(const QString& path)
{
    qint64 total = 0;
    qint64 available = 0;
    return platform::diskSpace(path, total, available) ? available / 1024 : 0;
}

bool DriveReady(const QString& drive, bool showMessages)
{
    bool ready = false;
    // A relative text always shows StrInvalidDrive, and then also the StrNoDisk warning when
    // showMessages is set.
    if (!drive.startsWith(Slash))
        msg::ErrorBox(SharedText(TStrKey::StrInvalidDrive));
    else
        ready = platform::volumeReady(drive);
    if (!ready && showMessages) {
        msg::Beep();
        msg::WarningBox(SharedText(TStrKey::StrNoDisk));
    }
    return ready;
}

bool ReportIfExists(const QString& path)
{
    if (!platform::exists(path))
        return false;
    // The trailing "/" is dropped first so that "/a/b/" names "b".
    QString name = RemoveBackslash(path);
    name = name.mid(name.lastIndexOf(Slash) + 1);
    // A path taken from a NUL-ended list would otherwise show its NUL in the box.
    if (name.endsWith(QChar(0)))
        name.chop(1);
    msg::ErrorBox(QLatin1Char('"') + name + QStringLiteral("\" ") +
                  SharedText(TStrKey::StrAlreadyExists));
    return true;
}

// --- Special folders ---------------------------------------------------------------

QString ShellFolderPath(TShellFolder kind)
{
    // sfFavorites, sfNetHood and values outside the enumeration fall through to an empty result.
    switch (kind) {
    case sfDesktop:
        return AddBackslash(platform::specialFolderPath(16));
    case sfPersonal:
        return AddBackslash(platform::specialFolderPath(5));
    case sfPrograms:
    case sfStartMenu:
        return AddBackslash(platform::specialFolderPath(2));
    case sfSendTo:
        return AddBackslash(platform::specialFolderPath(9));
    case sfStartUp:
        // The autostart folder lies under the config home and gets its "/" added here.
        return AddBackslash(platform::configHome() + QStringLiteral("/autostart"));
    case sfWindows:
        return QStringLiteral("/usr/");
    case sfSystem:
        return QStringLiteral("/usr/bin/");
    case sfFavorites:
    case sfNetHood:
        break;
    }
    return QString();
}

// --- Folder picker -----------------------------------------------------------------

QString BrowseRootFolder(TBrowseRoot root)
{
    // Home is the fallback for every root without a folder of its own.
    const QString home = AddBackslash(platform::homeDir());
    switch (root) {
    case brPersonal:
        return AddBackslash(platform::specialFolderPath(5));
    case brCommonPrograms:
    case brCommonStartMenu: {
        const QString menu = QStringLiteral("/usr/share/applications/");
        // The fallback is home when the system menu folder is missing.
        return platform::isDirectory(menu) ? menu : home;
    }
    case brNetwork: {
        // gio shows the shares it mounted below the runtime folder.
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        // Only an absolute runtime folder is used; decodeName turns its bytes into a path.
        if (runtime.startsWith('/')) {
            const QString gvfs = platform::decodeName(runtime) + QStringLiteral("/gvfs/");
            if (platform::isDirectory(gvfs))
                return gvfs;
        }
        // The first network volume in listVolumes order is chosen.
        for (const platform::Volume& v : platform::listVolumes())
            if (v.type == platform::DriveType::Network)
                return AddBackslash(v.mountPoint);
        return home;
    }
    case brDesktop:
    case brPrinters:
        break;
    }
    // brDesktop, brPrinters and values outside the enumeration end here.
    return home;
}

std::unique_ptr<QFileDialog> CreateFolderDialog(QWidget* owner, const QString& startPath,
                                                TBrowseRoot root, bool includeFiles)
{
    auto dialog = std::make_unique<QFileDialog>(owner, SharedText(TStrKey::StrSpecifyDir));
    // The dialog is Qt's own widget, not the platform's.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, !includeFiles);
    // A relative or missing start path falls back to the root's folder.
    const bool startHere = startPath.startsWith(Slash) && platform::isDirectory(startPath);
    dialog->setDirectory(startHere ? startPath : BrowseRootFolder(root));
    return dialog;
}

bool BrowseForFolder(QWidget* owner, QString& path, TBrowseRoot root, bool includeFiles)
{
    // The unique_ptr frees the dialog on every return.
    const auto dialog = CreateFolderDialog(owner, path, root, includeFiles);
    if (dialog->exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog->selectedFiles();
    // An empty or relative choice counts as cancel, and path stays untouched.
    if (chosen.isEmpty() || !chosen.first().startsWith(Slash))
        return false;
    // A chosen folder gets "/"; a file (possible with includeFiles) is returned as picked.
    path = platform::isDirectory(chosen.first()) ? AddBackslash(chosen.first()) : chosen.first();
    return true;
}

// --- Network and system ------------------------------------------------------------

int ConnectNetDrive(const QString& localName, const QString& remoteName, bool showError,
                    bool reconnect)
{
    platform::DesktopFailure error;
    // error is only read when connectShare fails.
    if (platform::connectShare(localName, remoteName, reconnect, netDriveAutostartTexts(), &error))
        return 0;
    if (showError)
        msg::PlainBox(QStringLiteral("An error occured while connecting:\r\n") +
                          desktopFailureText(error).trimmed(),
                      QStringLiteral("Error while connecting!"));
    // 1 is returned for every failure, whether or not the box was shown.
    return 1;
}

bool IsModernNT()
{
    return true;
}

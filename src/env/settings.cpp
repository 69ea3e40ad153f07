/*
 * Works out where the program keeps its settings, registers the program in a shared file, and
 * reads and writes window state in the settings file. InitEnvironment must run first: it fills a
 * function-local static Environment that SettingsDir, SettingsFile and PersonalDir return by
 * reference. All load and save functions build on SettingsFile and use IniFile without following
 * links. Window places and widths are kept as comma-separated numbers, read by numbersOf and
 * placeOf and written by the textOf overloads.
 */
#include "settings.h"

#include "core/inifile.h"
#include "platform/filesystem.h"
#include "platform/module.h"
#include "sonderordner.h"

namespace {

struct Environment
{
    QString settingsDir;
    QString settingsFile;
    QString personalDir;
};

// The static is built on first call and holds empty strings until InitEnvironment has run.
Environment& environment()
{
    static Environment env;
    return env;
}

const QChar Slash = QLatin1Char('/');
const QString MainForm = QStringLiteral("MainForm");

// The program file's name without directory and extension ("tobrin.AppImage" gives
// "tobrin"; a leading dot does not start an extension).
QString programBaseName(const QString& programPath)
{
    QString name = platform::fileName(programPath);
    // Only the last extension goes, and dot > 0 keeps a leading dot: "x.tar.gz" gives "x.tar",
    // ".rc" stays ".rc".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return name;
}

// The title the program registers under: "TOBRIN" gives "Tobrin", "tobrin" stays.
QString programTitle(const QString& programPath)
{
    const QString name = programBaseName(programPath);
    // The first character keeps its case and the rest is lowered: "aBC" gives "abc"; an empty name
    // gives an empty title.
    return name.left(1) + name.mid(1).toLower();
}

void store(IniFile& ini, const QString& section, const QString& key, const QString& value)
{
    // When IniFile refuses the value, the key is stored empty so that no old value is left behind.
    if (!ini.setValue(section, key, value))
        ini.setValue(section, key, QString());
}

const QString Fenster = QStringLiteral("Fenster");

// "a,b,c": exactly count whole numbers, each within [min, max]; else empty.
QList<int> numbersOf(const QString& text, int count, int min, int max)
{
    // An empty text splits into one empty part, which fails the count or toInt. Example: "10, 20"
    // with count 2 gives [10, 20] after trimming.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != count)
        return {};
    QList<int> out;
    for (const QString& part : parts) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok || n < min || n > max)
            return {};
        out.append(n);
    }
    return out;
}

QString textOf(const QList<int>& numbers)
{
    QStringList parts;
    for (int n : numbers)
        parts.append(QString::number(n));
    return parts.join(QLatin1Char(','));
}

// "x,y,width,height" or the same with ",max" for a maximised window.
const int MaxExtent = 100000;

// ",max" is cut off before the numbers are read. Example: "0,0,800,600,max" gives 800x600 at 0,0,
// maximised. Bad numbers or a width or height of 0 or less give the default, which drops a ",max"
// too.
Fensterplatz placeOf(const QString& text)
{
    Fensterplatz place;
    QString numbers = text.trimmed();
    if (numbers.endsWith(QStringLiteral(",max"))) {
        place.maximized = true;
        numbers.chop(4);
    }
    const QList<int> n = numbersOf(numbers, 4, -MaxExtent, MaxExtent);
    if (n.isEmpty() || n[2] <= 0 || n[3] <= 0)
        return {};
    place.geometry = QRect(n[0], n[1], n[2], n[3]);
    return place;
}

QString textOf(const Fensterplatz& place)
{
    // A null rectangle is written as empty text, which placeOf reads back as nothing kept.
    if (place.geometry.isNull())
        return QString();
    const QRect& r = place.geometry;
    return textOf({r.x(), r.y(), r.width(), r.height()}) +
           (place.maximized ? QStringLiteral(",max") : QString());
}

} // namespace

const QString& SettingsDir()
{
    return environment().settingsDir;
}

const QString& SettingsFile()
{
    return environment().settingsFile;
}

const QString& PersonalDir()
{
    return environment().personalDir;
}

void InitEnvironment(const QString& programPath)
{
    Environment& env = environment();
    // The order matters: SettingsFile is built on settingsDir, and ProgrammRegistrieren reads
    // PersonalDir(), so it comes last.
    env.settingsDir = SettingsDirErmitteln(programPath);
    env.personalDir = Sonderordner(5);
    env.settingsFile = env.settingsDir + programBaseName(programPath) + QStringLiteral(".ini");
    ProgrammRegistrieren(programPath);
}

QString SettingsDirErmitteln(const QString& programPath)
{
    // This folder is created at each call and is the answer whenever no redirection applies.
    QString vetmark = Sonderordner(26) + QStringLiteral("Vetmark");
    platform::makePath(vetmark);
    vetmark = ZeichenAnhaengen(vetmark, Slash);

    const QString programDir = platform::parentPath(programPath);
    // A program path without a directory part cannot have a usethis.ini beside it.
    if (programDir.isEmpty())
        return vetmark;
    // Only a file that no one but root, the user or the program's owner could have
    // written there counts; anyone else could send the settings where they like.
    QByteArray redirection;
    // An unreadable or refused usethis.ini falls back to the default folder.
    if (!platform::readTrustedFile(programDir + QStringLiteral("usethis.ini"), redirection))
        return vetmark;

    IniFile ini;
    ini.setContent(redirection);
    QString dir = ini.value(QStringLiteral("Settingsdir"), QStringLiteral("Dir"));
    if (dir.isEmpty())
        return programDir;
    if (!dir.startsWith(Slash))
        dir = programDir + dir;
    return ZeichenAnhaengen(dir, Slash);
}

void ProgrammRegistrieren(const QString& programPath)
{
    // Registration is skipped without a word when there is no personal folder.
    if (PersonalDir().isEmpty())
        return;
    IniFile ini;
    if (!ini.load(PersonalDir() + QStringLiteral("Vetmark.ini")))
        return;
    // A refused value leaves the file unsaved.
    if (!ini.setValue(QStringLiteral("Vetmark"), programTitle(programPath), programPath))
        return;
    ini.save();
}

Fensterstatus FensterstatusLaden()
{
    Fensterstatus state;
    IniFile ini;
    // A failing load, including one refused because of a link, leaves the defaults.
    if (!ini.load(SettingsFile(), platform::FollowLinks::No))
        return state;
    state.quellbaum = ini.value(MainForm, QStringLiteral("Quellbaum"));
    state.zielbaum = ini.value(MainForm, QStringLiteral("Zielbaum"));
    state.filter =
        ini.value(QStringLiteral("Mainform"), QStringLiteral("Filter"), QStringLiteral("*.*"));
    return state;
}

bool FensterstatusSpeichern(const Fensterstatus& state, QString* errorText)
{
    // The settings file is never written through a symbolic link: whoever placed the
    // link would choose which file gets our lines. The link itself is replaced.
    IniFile ini;
    // If the load fails, nothing is saved and the file on disk is not touched.
    bool ok = ini.load(SettingsFile(), platform::FollowLinks::No);
    if (ok) {
        store(ini, MainForm, QStringLiteral("Quellbaum"), state.quellbaum);
        store(ini, MainForm, QStringLiteral("Zielbaum"), state.zielbaum);
        store(ini, QStringLiteral("Mainform"), QStringLiteral("Filter"), state.filter);
        ok = ini.save();
    }
    if (!ok && errorText)
        *errorText = QStringLiteral("In ") + SettingsFile() +
                     QStringLiteral(" kann nicht geschrieben werden");
    return ok;
}

Fenstergroessen FenstergroessenLaden()
{
    Fenstergroessen sizes;
    IniFile ini;
    if (!ini.load(SettingsFile(), platform::FollowLinks::No))
        return sizes;
    sizes.hauptfenster = placeOf(ini.value(Fenster, QStringLiteral("Hauptfenster")));
    sizes.liste = placeOf(ini.value(Fenster, QStringLiteral("Liste")));
    // The panes are numbered 1 and 2 in the keys: Teilung1, Spalten2.
    for (int pane = 0; pane < 2; ++pane) {
        const QString number = QString::number(pane + 1);
        sizes.teilung[pane] =
            numbersOf(ini.value(Fenster, QStringLiteral("Teilung") + number), 2, 1, MaxExtent);
        sizes.spalten[pane] =
            numbersOf(ini.value(Fenster, QStringLiteral("Spalten") + number), 5, 1, MaxExtent);
    }
    return sizes;
}

bool FenstergroessenSpeichern(const Fenstergroessen& sizes)
{
    IniFile ini;
    if (!ini.load(SettingsFile(), platform::FollowLinks::No))
        return false;
    // Empty lists and null places become empty values through textOf; only the result of save
    // decides the return value.
    ini.setValue(Fenster, QStringLiteral("Hauptfenster"), textOf(sizes.hauptfenster));
    ini.setValue(Fenster, QStringLiteral("Liste"), textOf(sizes.liste));
    for (int pane = 0; pane < 2; ++pane) {
        const QString number = QString::number(pane + 1);
        ini.setValue(Fenster, QStringLiteral("Teilung") + number, textOf(sizes.teilung[pane]));
        ini.setValue(Fenster, QStringLiteral("Spalten") + number, textOf(sizes.spalten[pane]));
    }
    return ini.save();
}

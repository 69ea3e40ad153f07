/*
 * A line edit that shows a pane's folder and takes a folder typed by hand. absolute turns "~",
 * absolute and relative text into a cleaned path against m_folder. Completions fills the
 * completer's model with the subfolders of the typed path's folder, and reads that folder again
 * only when it changes. ResolveTyped checks that the text names a folder; Enter then emits
 * FolderChosen and Done. Escape, or leaving by mouse or Tab, restores the shown folder, and
 * SetFolder leaves the text alone while the user is editing.
 */
#include "pathline.h"

#include "core/messages.h"
#include "platform/desktop.h"
#include "platform/filesystem.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QStringListModel>
#include <algorithm>

namespace {
// Shown as an empty line rather than as text; SetFolder compares it case-insensitively.
const QString MyComputer = QStringLiteral("My Computer");
const QChar Slash = QLatin1Char('/');
} // namespace

PathLine::PathLine(QWidget* parent) : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("Ordner eingeben und mit Enter öffnen"));
    setClearButtonEnabled(false);
    m_model = new QStringListModel(this);
    m_completer = new QCompleter(m_model, this);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_completer->setCaseSensitivity(Qt::CaseSensitive);
    m_completer->setMaxVisibleItems(12);
    setCompleter(m_completer);
    connect(this, &QLineEdit::textEdited, this, &PathLine::textTyped);
}

void PathLine::SetFolder(const QString& folder)
{
    m_folder = folder;
    // m_folder is still updated while the user types, so a later Escape or focus loss restores the
    // newest folder.
    if (hasFocus() && isModified())
        return;
    setText(folder.compare(MyComputer, Qt::CaseInsensitive) == 0 ? QString() : folder);
    setModified(false);
    setCursorPosition(int(text().size()));
}

namespace {

// path with "." and ".." steps taken out and doubled "/" made one; a trailing "/" stays.
QString cleaned(const QString& path)
{
    // Example: "/a/./b/../c//" keeps the steps a and c and gives "/a/c/". A ".." at the root is
    // dropped, so "/.." gives "/".
    QStringList steps;
    for (const QString& step : path.split(Slash, Qt::SkipEmptyParts)) {
        if (step == QLatin1String("."))
            continue;
        if (step == QLatin1String("..")) {
            if (!steps.isEmpty())
                steps.removeLast();
            continue;
        }
        steps.append(step);
    }
    QString out = Slash + steps.join(Slash);
    if (path.endsWith(Slash) && !out.endsWith(Slash))
        out += Slash;
    return out;
}

} // namespace

QString PathLine::absolute(const QString& typed) const
{
    const QString text = typed.trimmed();
    if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/")))
        return cleaned(platform::homeDir() + Slash + text.mid(1));
    if (text.startsWith(Slash))
        return cleaned(text);
    // When the shown folder is no absolute path, relative text stays as typed; ResolveTyped then
    // refuses it because it lacks a leading "/".
    if (!m_folder.startsWith(Slash))
        return text;
    return cleaned(m_folder + Slash + text);
}

QStringList PathLine::Completions(const QString& text)
{
    const qsizetype slash = text.lastIndexOf(Slash);
    // Text without a "/" names no folder yet, so nothing is offered.
    if (slash < 0)
        return {};
    // What the user typed up to the last "/" stays as typed ("~/Bil" offers "~/Bilder/").
    const QString typedFolder = text.left(slash + 1);
    const QString folder = absolute(typedFolder);
    if (folder != m_listedFolder) {
        m_listedFolder = folder;
        QStringList names;
        // A folder that is not absolute lists nothing, so the model is emptied.
        if (folder.startsWith(Slash))
            platform::listFolders(folder,
                                  [&names](platform::FileInfo& info) { names.append(info.name); });
        std::sort(names.begin(), names.end(),
                  [](const QString& a, const QString& b) { return a.localeAwareCompare(b) < 0; });
        QStringList entries;
        entries.reserve(names.size());
        for (const QString& name : std::as_const(names))
            entries.append(typedFolder + name + Slash);
        m_model->setStringList(entries);
    } else if (!m_model->stringList().isEmpty() &&
               !m_model->stringList().constFirst().startsWith(typedFolder)) {
        // The same folder typed another way ("~/" or the full path).
        m_listedFolder.clear();
        return Completions(text);
    }
    return m_model->stringList();
}

void PathLine::textTyped(const QString& text)
{
    Completions(text);
    // The full text filters the entries, so "~/Bil" matches "~/Bilder/".
    m_completer->setCompletionPrefix(text);
}

QString PathLine::ResolveTyped()
{
    const QString typed = text().trimmed();
    if (typed.isEmpty())
        return QString();
    const QString path = absolute(typed);
    platform::FileInfo info;
    if (!path.startsWith(Slash) || !platform::statPath(path, info)) {
        msg::ErrorBox(QStringLiteral("Den Ordner gibt es nicht:\r%1").arg(path));
        return QString();
    }
    if (!info.isDir()) {
        msg::ErrorBox(QStringLiteral("Das ist eine Datei, kein Ordner:\r%1").arg(path));
        return QString();
    }
    // The chosen folder always ends in "/".
    return path.endsWith(Slash) ? path : path + Slash;
}

void PathLine::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // The completer's list takes Enter and Escape itself while it is open.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        event->accept();
        const QString folder = ResolveTyped();
        if (folder.isEmpty())
            return;
        setModified(false);
        if (m_completer->popup())
            m_completer->popup()->hide();
        Q_EMIT FolderChosen(folder);
        // Because setModified(false) came first, SetFolder replaces the text with m_folder as it
        // stands after the FolderChosen handlers ran.
        SetFolder(m_folder);
        Q_EMIT Done();
        return;
    }
    if (key == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        setModified(false);
        SetFolder(m_folder);
        Q_EMIT Done();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void PathLine::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Left for another control without Enter: the line shows the folder again. A box or
    // the completion list taking the focus for a while leaves the typed text.
    const Qt::FocusReason reason = event->reason();
    // Other reasons, such as a popup or a message box taking the focus, keep the typed text.
    if (reason != Qt::MouseFocusReason && reason != Qt::TabFocusReason &&
        reason != Qt::BacktabFocusReason)
        return;
    if (m_completer->popup() && m_completer->popup()->isVisible())
        return;
    setModified(false);
    SetFolder(m_folder);
}

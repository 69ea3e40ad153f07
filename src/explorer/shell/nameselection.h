#pragma once

#include <QLineEdit>
#include <QWidget>

// Marks the part of a name the user most likely retypes when an in-place editor
// opens on it: a file's name without its extension ("Bericht" of "Bericht.2024.pdf"
// leaves ".pdf"), a folder's whole name. A name whose only dot leads it (".profile")
// is marked whole. Editors that are no line edit are left as they are.
inline void selectNameForTyping(QWidget* editor, bool wholeName)
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line)
        return;
    const QString text = line->text();
    const qsizetype dot = wholeName ? -1 : text.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        line->setSelection(0, int(dot));
    else
        line->selectAll();
}

#pragma once

#include <QString>
#include <QStringList>

// Undoing the last transfer from its journal (see transferjournal.h). UI-free: the window
// and `tobrin undo` show the result each in their way.
//
// The entries are undone from the last to the first. Each one only when the file at its
// target is still the one the run left there (same device, inode, size and modification
// time, not a symbolic link); anything else is left alone and reported:
//   copied           the copy is removed (not when its source is gone meanwhile: then
//                    the copy is the only one left)
//   moved            the file goes back to its source path (its folder is created again
//                    when it vanished), never replacing what is there now
//   moved-identical  the target held the same bytes before the run and stays; a copy of
//                    it goes back to the source path, again never replacing anything
// Then a file that the target had replaced comes back from the trash. A journal without
// end mark (a killed run) is undone as far as the run got. Afterwards the journal is
// removed, so that a second undo finds nothing to undo; a journal that cannot be read
// stays as it is.

inline const QString TextNichtsRueckgaengig = QStringLiteral("Nichts rückgängig zu machen");

struct UndoResult
{
    bool nothingToUndo = false; // there was no journal
    bool runFinished = true;    // false: the run had been killed
    int undone = 0;
    int skipped = 0; // entries left alone
    // One line per entry left alone, or per other trouble, with its reason.
    QStringList problems;

    bool complete() const { return problems.isEmpty(); }
    // "3 Dateien rückgängig gemacht, 1 übersprungen", followed by a line about a killed
    // run where there was one; TextNichtsRueckgaengig when there was no journal.
    QStringList summaryLines() const;
};

UndoResult undoLastTransfer();

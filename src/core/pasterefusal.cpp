/*
 * Builds the German refusal message, with the text of files.refused filled into %1 after a
 * carriage return.
 */
#include "core/pasterefusal.h"

QString pasteRefusalText(const platform::ClipboardFiles& files)
{
    return QStringLiteral("Es wurde nichts eingefügt: ein Pfad mit leeren, \".\"- oder "
                          "\"..\"-Schritten oder mit einem NUL-Zeichen wird nicht "
                          "angenommen.\r%1")
        .arg(files.refused);
}

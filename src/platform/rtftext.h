#pragma once

#include <QByteArray>
#include <QString>

// Reading RTF documents for their text: what a file's contents become as plain text
// on the clipboard beside the rich text. No file is touched here.
namespace platform {

// The plain text of an RTF document: paragraphs become line breaks, destinations
// (font and colour tables, pictures, ...) are skipped, \'hh is read as Windows-1252
// and \uN as Unicode. Any bytes give a text no longer than they are.
QString rtfToPlainText(const QByteArray& rtf);

} // namespace platform

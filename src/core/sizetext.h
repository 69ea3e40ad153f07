#pragma once

#include <QString>

// How the window writes sizes and counts: German style whatever the desktop's locale
// ("1,5 MB", "3.646.659", "1 Datei"), one form everywhere it shows a size.

// A whole number with "." between groups of three digits: "3.646.659".
QString ZahlText(qint64 n);
// A size for reading: bytes below 1 KB ("0 Bytes", "1 Byte", "512 Bytes"), else KB,
// MB, GB or TB of 1024 each, with one decimal below 100 ("1,5 MB", "12,3 GB") and none
// from 100 on ("258 MB").
QString GroesseText(qint64 bytes);
// A size where a column asks for KB: whole KB with groups ("716.800 KB"); 1 to 1023
// bytes count as 1 KB, 0 bytes as 0 KB.
QString KBText(qint64 bytes);
// A count with its noun in the singular for exactly one: AnzahlText(1, "Datei",
// "Dateien") is "1 Datei", 1500 gives "1.500 Dateien".
QString AnzahlText(qint64 n, const QString& singular, const QString& plural);
// AnzahlText for files.
QString DateienText(qint64 n);

#pragma once

#include <QString>

namespace platform {

// Whether path is an absolute path in the plain form a listing of the file system
// gives: it begins with "/", no step between its slashes is empty (a doubled or a
// trailing slash), "." or "..", and it holds no NUL character. "/" itself passes.
//
// Paths that come from outside (list files, standard input, the clipboard, drops)
// must pass before they are used, and are refused as a whole otherwise, never
// shortened into another path: a ".." step would lead out of the folder the path
// seems to lie in, and the system would read a path only up to a NUL, so that
// "/a.txt\0/x/b.doc" would name /a.txt while its name looks like b.doc.
bool isPlainAbsolutePath(const QString& path);

} // namespace platform

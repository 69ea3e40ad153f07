#pragma once

#include "platform/clipboardfiles.h"

#include <QString>

// The German message that nothing was pasted or dropped because files.refused names
// a path that is not taken (see platform::ClipboardFiles::refused).
QString pasteRefusalText(const platform::ClipboardFiles& files);

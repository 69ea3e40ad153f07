#pragma once

#include "platform/filecopy.h"

#include <QString>

// How a file copy's outcome reads for a person, in the transfer's list, its report, the
// undo and the command line: the system's error text where the system refused, our own
// words where we did.
QString copyStatusText(platform::CopyStatus status, int error = 0);

#pragma once

#include "platform/fileoperation.h"

#include <QString>

// The sentence the explorer shows for a failure of a copy, move, delete or rename: what
// failed, on which path, and the system's reason.
QString fileOpFailureText(const platform::FileOpFailure& failure);

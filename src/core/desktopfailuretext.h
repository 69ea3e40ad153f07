#pragma once

#include "platform/desktopfailure.h"

#include <QString>

// The sentence for why the desktop did not open, start, mount or keep something; empty
// where nothing failed. The window's boxes and the command line show it as it is.
QString desktopFailureText(const platform::DesktopFailure& failure);

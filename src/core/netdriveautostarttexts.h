#pragma once

#include "platform/netconnections.h"

// How the autostart entry of a network drive that is connected again at login reads
// in the desktop's list of programs started then: "Tobrin: Netzlaufwerk X:",
// "Verbindet smb://srv/data bei der Anmeldung wieder".
platform::AutostartTexts netDriveAutostartTexts();

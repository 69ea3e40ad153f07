/*
 * Returns the German autostart name and description, each leaving %1 to fill.
 */
#include "core/netdriveautostarttexts.h"

platform::AutostartTexts netDriveAutostartTexts()
{
    return {QStringLiteral("Tobrin: Netzlaufwerk %1"),
            QStringLiteral("Verbindet %1 bei der Anmeldung wieder")};
}

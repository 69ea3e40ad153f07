#pragma once

#include <QString>

// Passwords of network shares in the desktop's secret store (the Secret Service of
// GNOME Keyring, KWallet and the like), through secret-tool. Items use the attributes
// of the network password schema that gvfs itself looks up, so a share whose password
// is kept there mounts again at login without a question. Where there is no
// secret-tool, or no secret service answers, nothing is kept and nothing found.
namespace platform {

struct NetLocation;

// Whether secret-tool is there at all.
bool secretStoreAvailable();

// The password kept for user at location; empty when none is kept.
QString lookupSharePassword(const NetLocation& location, const QString& user,
                            const QString& domain);

// Keeps password for user at location. False with a reason when it could not be kept.
bool storeSharePassword(const NetLocation& location, const QString& user, const QString& domain,
                        const QString& password, QString* error = nullptr);

// How long secret-tool may take before it counts as not answering.
void setSecretStoreTimeout(int milliseconds);

} // namespace platform

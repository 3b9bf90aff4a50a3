#pragma once

#include <QString>

// Deletes every secret that the secure store keeps under `service` in the session's Secret
// Service (the real keyring the tests run against). Returns how many items were deleted, or -1
// when no Secret Service answered.
int wipeSecureStorageService(const QString &service);

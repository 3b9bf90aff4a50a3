#pragma once

#include <QString>

#include <functional>

namespace preferences_flushes {

// Tests: runs on the writing thread each time a write of a preferences file ends, with whether the
// file took it.
void setObserverForTesting(std::function<void(const QString &filePath, bool written)> observer);

} // namespace preferences_flushes

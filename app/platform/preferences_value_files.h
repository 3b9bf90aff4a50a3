#pragma once

#include <QtGlobal>

#include <functional>

// A preferences text longer than `threshold` lives in a file of its own in a folder beside the INI
// file ("<name>.values"), written whole before the INI entry that names it: saving a large value
// does not rewrite every other setting, and a crash between the two steps leaves the old value or
// the new one. A large value an older build stored inside the INI file is still read; its next
// write moves it out.
namespace preferences_value_files {

constexpr qsizetype threshold = 64 * 1024;

// Tests: runs after a large value's file is written and before the entry naming it.
void setBetweenStepsForTesting(std::function<void()> hook);

} // namespace preferences_value_files

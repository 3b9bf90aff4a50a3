#pragma once

#include <QStringList>

// The environment variables that, when set, take the place of the values the build was given
// (each named as its CMake cache value; KESTROVA_FIREBASE_CONFIG names the Firebase configuration
// file): one build can be pointed at other services, such as the local ones, without rebuilding.
namespace AppConfigEnvironment {
QStringList names();
}

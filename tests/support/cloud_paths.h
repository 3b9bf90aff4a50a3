#pragma once

#include <QString>

// Paths of the cloud API that tests answer on the fake backend.
inline const QString kBootstrapPath = QStringLiteral("/v1/app/bootstrap");
inline const QString kProfilePath = QStringLiteral("/api/profile");

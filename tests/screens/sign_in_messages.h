#pragma once

#include <QString>

// The sign-in screen's message for a failure it has no more specific text for.
inline const QString kGeneralSignInFailure =
    QStringLiteral("Could not sign in right now. Please try again. If this continues, contact support.");

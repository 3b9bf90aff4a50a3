#include "screens/auth_screen_controller.h"

// The family account flows of the sign-in screen.

void AuthScreenController::toggleShowConfirmPassword()
{
    m_state.showConfirmPassword = !m_state.showConfirmPassword;
    Q_EMIT changed();
}

void AuthScreenController::registerAccount(const QString &, const QString &, const QString &, const QString &)
{
    if (m_state.loading)
        return;
}

void AuthScreenController::continueWithGoogle()
{
    if (m_state.loading)
        return;
}

void AuthScreenController::sendPasswordReset(const QString &)
{
    if (m_state.loading)
        return;
    if (m_state.useZentaro) {
        Q_EMIT centrePasswordHelpRequested();
        return;
    }
}

void AuthScreenController::registerViaNearestFranchise()
{
    if (m_state.loading)
        return;
}

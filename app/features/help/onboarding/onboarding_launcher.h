#pragma once

#include "features/help/support/yarla_help_actions.h"
#include "features/help/onboarding/onboarding_service.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class DashboardTourController;
class QWidget;

// The first opening of the centre dashboard for a centre on this device: a welcome, Zode's
// introduction and one tour of the user's choice. Recorded as done whatever the user chose.
class OnboardingLauncher
{
public:
    // Nothing for an empty key, a centre already done or a dashboard that is gone. Leaving the
    // dashboard while the welcome or the introduction is open records nothing.
    static QCoro::Task<> maybeStart(QWidget *context, QString key, DashboardTourController *tourController,
                                    OnboardingService service = OnboardingService());

    // True for "Start Tour", false for "Skip"; none when the dashboard went away.
    static QCoro::Task<std::optional<bool>> showWelcomeDialog(QWidget *context);
    // The tour chosen on the introduction sheet; none when it was closed without a choice.
    static QCoro::Task<std::optional<YarlaMenuAction>> showYarlaIntro(QWidget *context);
};

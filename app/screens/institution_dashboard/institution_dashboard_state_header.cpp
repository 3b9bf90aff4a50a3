/*
 * Opens the pages, dialogs and settings sheet reached from the dashboard, and signs the centre
 * out. The openers return without effect when the page is not mounted; otherwise they launch their
 * work through ErrorZone and do not wait for it. The dialogs object is made on first use and
 * shared, so an open dialog can outlast the dashboard. Sign-out is a task guarded by a flag, whose
 * changes are announced with changed().
 */
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "features/arcade/hub/arcade_leaderboard_screen.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "features/centre/dashboard/views/dashboard_settings_sheet.h"
#include "features/centre/dashboard/views/institution_dashboard_dialogs.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/help/legal/legal_policies_screen.h"
#include "kit/shared/dashboard/dashboard_view_mode_controller.h"
#include "features/arcade/hub/revez/zoralune_rewards_guide.h"
#include "screens/desktop_updates_screen.h"
#include "kit/ui/app_nav.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/overlay_sheet.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace {
// Height fractions for the settings sheet: it opens at 0.34 and is given 0.24 and 0.48 as its
// limits.
constexpr double kSettingsSheetOpen = 0.34;
constexpr double kSettingsSheetMin = 0.24;
constexpr double kSettingsSheetMax = 0.48;
} // namespace

QString InstitutionDashboardState::dayLabel(const QDateTime &day)
{
    return rosterDayLabel(day.date());
}

// Setting the same count again emits nothing, which spares the listeners a needless rebuild.
void InstitutionDashboardState::setNewCentreNotificationCount(int count)
{
    if (count == m_newCentreNotificationCount)
        return;
    m_newCentreNotificationCount = count;
    Q_EMIT changed();
}

// Dialogs given in the options win over the widget ones. The reference is good while m_dialogs
// holds the object; code that waits needs a shared pointer instead.
InstitutionDashboardDialogs &InstitutionDashboardState::dialogs()
{
    if (!m_dialogs)
        m_dialogs = m_options.dialogs ? m_options.dialogs
                                      : std::make_shared<WidgetInstitutionDashboardDialogs>(pageWidget());
    return *m_dialogs;
}

// Calls dialogs() first, since m_dialogs is null until then.
std::shared_ptr<InstitutionDashboardDialogs> InstitutionDashboardState::sharedDialogs()
{
    dialogs();
    return m_dialogs;
}

void InstitutionDashboardState::openRewardsGuide()
{
    if (!isMounted())
        return;
    ErrorZone::launch(showZoraluneRewardsGuide(pageWidget(), true), this);
}

void InstitutionDashboardState::openCentreLeaderboard()
{
    // One null test covers both an unmounted page and a page without a navigator.
    Navigator *navigator = isMounted() ? Navigator::of(routePage()) : nullptr;
    if (!navigator)
        return;
    ArcadeLeaderboardSettings settings;
    settings.centreMode = true;
    settings.learnerKey = QString();
    ErrorZone::launch(navigator->push(new ArcadeLeaderboardScreen(settings)), this);
}

void InstitutionDashboardState::openEditFranchiseDialog()
{
    if (!isMounted())
        return;
    // Keeps the dialogs alive while the dialog is open, also if the dashboard closes meanwhile.
    dialogs();
    const std::shared_ptr<InstitutionDashboardDialogs> dialogs = m_dialogs;
    // The pointer is passed as a parameter, not captured. A coroutine copies its parameters into
    // its frame, but captures live in the lambda object, which is destroyed at the end of this
    // statement while the dialog is still open.
    ErrorZone::launch(
        [](std::shared_ptr<InstitutionDashboardDialogs> held) -> QCoro::Task<> { co_await held->showCentreBadge(); }(
            dialogs),
        this);
}

void InstitutionDashboardState::openSettingsSheet()
{
    if (!isMounted())
        return;
    const QPointer<InstitutionDashboardState> self(this);
    // The entries are built before the sheet exists, so they share this holder, which is filled
    // once the sheet is shown. Its QPointer turns null when the sheet is destroyed.
    auto sheet = std::make_shared<QPointer<OverlaySheet>>();
    // Each entry closes the sheet first, then does its work.
    const auto closingSheet = [self, sheet](std::function<void(InstitutionDashboardState &)> then) {
        return [self, sheet, then] {
            if (*sheet)
                (*sheet)->dismiss();
            // Tested when the entry is chosen, not when the sheet is built, as the dashboard may
            // have closed in between.
            if (self && self->isMounted())
                then(*self);
        };
    };
    DashboardSettingsSheet::Actions actions;
    actions.aboutAndUpdates = closingSheet([](InstitutionDashboardState &state) {
        if (Navigator *navigator = Navigator::of(state.routePage()))
            ErrorZone::launch(navigator->push(new DesktopUpdatesScreen()), &state);
    });
    actions.legalAndPolicies = closingSheet([](InstitutionDashboardState &state) {
        if (Navigator *navigator = Navigator::of(state.routePage()))
            ErrorZone::launch(navigator->push(new LegalPoliciesScreen(launchLegalPolicy)), &state);
    });
    actions.logOut = closingSheet([](InstitutionDashboardState &state) {
        ErrorZone::launch(state.logoutInstitution(), state.pageWidget());
    });
    auto *content = new DashboardSettingsSheet(dashboardViewModeProvider(), std::move(actions));
    *sheet = OverlaySheet::showBottomSheet(pageWidget(), content,
                                           KestrovaCopy::of(pageWidget()).text(QStringLiteral("centreSettings.title")));
    if (!*sheet)
        return;
    (*sheet)->setHeightFraction(kSettingsSheetOpen, kSettingsSheetMin, kSettingsSheetMax);
    // The title was looked up once, at opening; the function given here lets it be looked up again
    // in another language.
    if (auto *title = (*sheet)->findChild<QLabel *>(QStringLiteral("overlay-sheet-title")))
        LanguageReread::text(title, [title] { return KestrovaCopy::of(title).text(QStringLiteral("centreSettings.title")); });
}

QCoro::Task<> InstitutionDashboardState::logoutInstitution()
{
    // A second request during a running sign-out ends here.
    if (m_signingOut)
        co_return;
    const QPointer<InstitutionDashboardState> self(this);
    m_signingOut = true;
    Q_EMIT changed();
    try {
        // The session is cleared before the pages are replaced, so a failure leaves the user on
        // the dashboard.
        co_await m_facade->clearLocalAuthSession();
        if (!self || !isMounted())
            co_return;
        // Sign-in replaces every page; the dashboard's stop sequence runs as its page leaves.
        AppNav::toPublicLogin(routePage(), true);
    } catch (...) {
        // The flag is reset before the error goes on to the caller, or a retry would be refused by
        // the test at the top.
        if (self) {
            m_signingOut = false;
            Q_EMIT changed();
        }
        throw;
    }
    // Leaving for sign-in may have destroyed the dashboard, so it is tested once more.
    if (self) {
        m_signingOut = false;
        Q_EMIT changed();
    }
}

/*
 * Carries out what the parent taps on the home: settings and log out, adding or editing a player,
 * asking a centre to enrol a player, the profile page and the rewards guide. An action finds the
 * Navigator through the host widget or lays a bottom sheet over that widget, then waits for it to
 * finish. Callbacks given to sheets and pages hold a QPointer to the state, and code that goes on
 * after a co_await tests that pointer before it touches a member. Both player forms end in load(),
 * so their outcome reaches the home through the normal reload.
 */
#include "screens/parent_dashboard/parent_dashboard_screen_state.h"

#include "features/centre/dashboard/create_student_screen.h"
#include "features/arcade/hub/revez/zoralune_rewards_guide.h"
#include "core/app_exception.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "features/family/profile/parent_profile_screen.h"
#include "features/family/hub/family_stars_controller.h"
#include "kit/family/family_copy.h"
#include "kit/family/family_views.h"
#include "features/family/hub/player_start_sheet.h"
#include "kit/zori/zori_icons.h"
#include "features/help/legal/legal_policies_screen.h"
#include "features/help/legal/legal_policy.h"
#include "platform/preferences.h"
#include "platform/routing/navigator.h"
#include "screens/arcade_player_create_screen.h"
#include "screens/parent_dashboard/parent_dashboard_texts.h"
#include "backend/session/local_session_cleanup.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/overlay_sheet.h"
#include "kit/ui/text_colour.h"
#include "kit/family/family_colours.h"

#include <algorithm>

#include <QMessageBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Completes when `sheet` is dismissed (at once for none).
QCoro::Task<> dismissalOf(OverlaySheet *sheet)
{
    if (!sheet)
        co_return;
    SharedResult<> dismissed;
    // The lambda completes its own copy of the result, which shares its state with the one awaited
    // below. With the sheet as context object, the connection ends with the sheet.
    QObject::connect(sheet, &OverlaySheet::dismissed, sheet, [dismissed]() mutable { dismissed.complete(); });
    co_await dismissed;
}

} // namespace

// Static, with the pointer taken by value, so the profile page can still call it once the state is
// gone; the call then does nothing.
QCoro::Task<> ParentDashboardScreenState::saveAvatarThrough(QPointer<ParentDashboardScreenState> self, QString assetPath)
{
    if (self)
        co_await self->saveGuardianAvatar(std::move(assetPath));
}

// Without a host or a Navigator the message is dropped silently, so callers need no check of their
// own.
void ParentDashboardScreenState::showSnack(const QString &message, std::chrono::milliseconds duration)
{
    if (Navigator *navigator = m_host ? Navigator::of(m_host) : nullptr)
        navigator->showSnackBar(message, duration);
}

void ParentDashboardScreenState::openSettingsSheet()
{
    if (!mounted())
        return;
    QPointer<ParentDashboardScreenState> self(this);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("parent-settings-sheet"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 10, 20, 20);
    layout->setSpacing(12);
    auto *heading = new QLabel(content);
    heading->setObjectName(QStringLiteral("parent-settings-title"));
    heading->setTextFormat(Qt::PlainText);
    // The words come from a closure rather than a fixed string, so they can be looked up again
    // when the language changes.
    LanguageReread::text(heading, [heading] { return FamilyCopy::of(heading).text(QStringLiteral("Account & Settings")); });
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    heading->setFont(font);
    layout->addWidget(heading);

    OverlaySheet *sheet = OverlaySheet::showBareBottomSheet(m_host, content);
    if (!sheet)
        return;
    // The title names the words colour of the look the panel took in its own style sheet, so no
    // later polish of the panel or of the pages around it can leave it in the platform's black.
    setTextColour(heading, sheet->panel()->palette().color(QPalette::WindowText));
    sheet->setHeightFraction(0.35, 0.30, 0.60);
    QPointer<OverlaySheet> guard(sheet);
    // The helper captures by reference because it runs only inside this function. The closure
    // given to LanguageReread runs later and so copies the tile and the title; the title stays the
    // English lookup text, not its translation.
    const auto row = [&](const char *name, const QString &title, const char *icon, std::function<void()> action) {
        auto *tile = new FamilyDestination(FamilyCopy::of(content).text(title), QString(),
                                           zoriIcon(QString::fromLatin1(icon)), std::move(action),
                                           QColor::fromRgba(FamilyColour::primary), content);
        tile->setObjectName(QString::fromLatin1(name));
        LanguageReread::watch(tile, [tile, title] { tile->setTexts(FamilyCopy::of(tile).text(title), QString()); });
        layout->addWidget(tile);
    };
    // The sheet goes first so that the policies page does not open beneath it. The sheet and the
    // state are guarded separately because either can be gone when the row is tapped.
    row("parent-settings-legal", QStringLiteral("Legal & Policies"), "verified", [self, guard] {
        if (guard)
            guard->dismiss();
        if (!self || !self->mounted())
            return;
        if (Navigator *navigator = Navigator::of(self->m_host))
            ErrorZone::launch(navigator->push(new LegalPoliciesScreen(launchLegalPolicy)), self.data());
    });
    // No mounted() test here: logoutParent() clears the session in any case and tests the screen
    // only before it navigates.
    row("parent-settings-logout", QStringLiteral("Log out"), "sign_out", [self, guard] {
        if (guard)
            guard->dismiss();
        if (self)
            ErrorZone::launch(self->logoutParent(), self.data());
    });
    layout->addStretch(1);
}

// The session is cleared before the login route replaces the pages, so the login page never starts
// on the old session. After the wait, `self` has to be tested first, since mounted() is a call on
// this object.
QCoro::Task<> ParentDashboardScreenState::logoutParent()
{
    QPointer<ParentDashboardScreenState> self(this);
    QPointer<QWidget> host = m_host;
    co_await LocalSessionCleanup::clear();
    if (!self || !mounted() || !host)
        co_return;
    if (Navigator *navigator = Navigator::of(host))
        navigator->replaceAllNamed(QStringLiteral("/apiLogin"));
}

QCoro::Task<> ParentDashboardScreenState::showPlayerModeSelection()
{
    if (!mounted())
        co_return;
    QPointer<ParentDashboardScreenState> self(this);
    // The sheet's content needs its callbacks before the sheet around it exists. The callbacks
    // therefore share this still empty pointer, which is filled in once the sheet is made.
    auto guard = std::make_shared<QPointer<OverlaySheet>>();
    const auto closeThen = [self, guard](std::function<void(ParentDashboardScreenState &)> then) {
        return [self, guard, then] {
            if (*guard)
                (*guard)->dismiss();
            // An empty `then` makes a callback that just closes the sheet, as the third one below
            // does.
            if (self && then)
                then(*self);
        };
    };
    // In order: create a player on this account, open the provider directory, or simply close.
    auto *content = new PlayerStartSheet(
        {closeThen([](ParentDashboardScreenState &state) { ErrorZone::launch(state.openArcadePlayerCreate(), &state); }),
         closeThen([](ParentDashboardScreenState &state) { state.openTenantDirectory(); }), closeThen({})});
    content->setObjectName(QStringLiteral("parent-player-start"));
    OverlaySheet *sheet = OverlaySheet::showBareBottomSheet(m_host, content);
    if (!sheet)
        co_return;
    *guard = sheet;
    // Tall enough for its two choices in full, up to nine tenths of the window.
    sheet->setPanelRule([content = QPointer<PlayerStartSheet>(content)](const QRect &area) {
        const int width = std::min(area.width(), 680);
        // The content can be gone while the sheet still applies its rule; it then asks for no
        // height and the minimums below decide.
        const int needs = !content ? 0 : content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
        // The content's need is raised to at least half the window and 320, then capped at nine
        // tenths. In a window of 1000 by 800 with a need of 500, the width is 680, the height
        // max(400, 320, 500) = 500 under the cap of 720, and the left edge 160. In a window 300
        // high the cap of 270 wins over the 320.
        const int height = std::min(int(area.height() * 0.9), std::max({area.height() / 2, 320, needs}));
        // QRect::bottom() is the last row inside the rectangle, hence the + 1 that sets the panel
        // flush with the window's lower edge.
        return QRect(area.left() + (area.width() - width) / 2, area.bottom() + 1 - height, width, height);
    });
    co_await dismissalOf(sheet);
}

// Reads the loaded parent record alone and does not fall back to m_parentId. An id of 42 or "42"
// gives 42; a missing, null or non-numeric id shows the message and gives none.
std::optional<qint64> ParentDashboardScreenState::parentIdOrSayMissing()
{
    const QVariant id = m_parent ? m_parent->value(QStringLiteral("id")) : QVariant();
    bool ok = false;
    const qint64 parentId = id.toLongLong(&ok);
    if (m_parent && id.isValid() && !id.isNull() && ok)
        return parentId;
    showSnack(dashboardText(m_host, QStringLiteral("Missing parent ID. Please log in again.")), m_options.missingParentMessage);
    return std::nullopt;
}

QCoro::Task<> ParentDashboardScreenState::openArcadePlayerCreate(std::optional<QVariantMap> player)
{
    QPointer<ParentDashboardScreenState> self(this);
    const std::optional<qint64> parentId = parentIdOrSayMissing();
    if (!parentId)
        co_return;
    Navigator *navigator = m_host ? Navigator::of(m_host) : nullptr;
    if (!navigator)
        co_return;
    QVariant created;
    // A failure is reported here and goes no further, so callers see a normal end. The state may
    // have gone during the wait, hence the test before the snack bar.
    try {
        created = co_await navigator->push(new ArcadePlayerCreateScreen(*parentId, std::move(player)));
    } catch (...) {
        if (self && mounted())
            showSnack(dashboardText(m_host, QStringLiteral("Create failed: ")) + describeError(std::current_exception()));
        co_return;
    }
    // The type is tested as well because QVariant::toBool() also turns numbers and most texts into
    // true. Closing the editor without a true result causes no reload.
    if (self && created.typeId() == QMetaType::Bool && created.toBool())
        co_await load();
}

QCoro::Task<> ParentDashboardScreenState::applyArcadePlayerForAffiliation(QVariantMap player)
{
    QPointer<ParentDashboardScreenState> self(this);
    const std::optional<qint64> parentId = parentIdOrSayMissing();
    if (!parentId)
        co_return;
    // The centre is looked for in m_franchiseId, then in the franchise row, then in the id the
    // screen was opened with; the first non-empty one wins.
    QString centreId = m_franchiseId.value_or(QString());
    if (centreId.isEmpty() && m_franchise) {
        // The order of the keys is their priority: a row with an empty "slug" and a "franchise_id"
        // of 7 gives "7", and "id" is not read.
        for (const char *key : {"slug", "franchise_id", "id"}) {
            const QVariant value = m_franchise->value(QString::fromLatin1(key));
            if (value.isValid() && !value.isNull() && !value.toString().isEmpty()) {
                centreId = value.toString();
                break;
            }
        }
    }
    if (centreId.isEmpty())
        centreId = m_screenFranchiseId.value_or(QString());
    if (centreId.isEmpty()) {
        showSnack(dashboardText(m_host, QStringLiteral("No affiliated centre found yet. Join or request a tenant first.")),
                  m_options.missingParentMessage);
        co_return;
    }
    Navigator *navigator = m_host ? Navigator::of(m_host) : nullptr;
    if (!navigator)
        co_return;
    // Turns an empty text into none, so the form can tell a value that was not given from one that
    // was.
    const auto present = [&player](const char *key) -> std::optional<QString> {
        const QString value = player.value(QString::fromLatin1(key)).toString();
        return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
    };
    const QVariant created = co_await navigator->push(new CreateStudentScreen(
        centreId, *parentId, false, player.value(QStringLiteral("screen_name")).toString(), present("language"), present("avatar")));
    // Here a result of any type counts, as long as it is valid and not null; the player editor
    // above insists on a true bool.
    if (self && mounted() && created.isValid() && !created.isNull())
        co_await load();
}

// The path is stored before the change is announced, so a redraw set off by notifyChanged()
// already finds the new avatar. The preference key is built from the screen's parent id and the
// record's name.
QCoro::Task<> ParentDashboardScreenState::saveGuardianAvatar(QString assetPath)
{
    const QString name = m_parent ? m_parent->value(QStringLiteral("name")).toString() : QString();
    const std::optional<int> id = m_parentId ? std::optional<int>(int(*m_parentId)) : std::nullopt;
    Preferences::instance().setString(guardianAvatarPreferenceKey(id, name), assetPath);
    notifyChanged();
    co_return;
}

QCoro::Task<> ParentDashboardScreenState::openParentProfile()
{
    if (!mounted())
        co_return;
    Navigator *navigator = Navigator::of(m_host);
    if (!navigator)
        co_return;
    QPointer<ParentDashboardScreenState> self(this);
    // The tenant context's name for the parent is handed over as a second source beside the
    // record's own name.
    const QVariant tenantName = m_tenantContext && m_tenantContext->parentDisplayName()
                                    ? QVariant(*m_tenantContext->parentDisplayName())
                                    : QVariant();
    const QString greeting = parentGreetingName(m_parent ? m_parent->value(QStringLiteral("name")) : QVariant(), tenantName);
    auto *page = new ParentProfileScreen(greeting, familyStars().selectedFamily(),
                                         [self](QString assetPath) { return saveAvatarThrough(self, std::move(assetPath)); });
    // Nothing after this wait touches the state, so no test of `self` is needed.
    co_await navigator->push(page);
}

QCoro::Task<> ParentDashboardScreenState::showRewardsGuide()
{
    if (mounted())
        co_await showZoraluneRewardsGuide(m_host);
}

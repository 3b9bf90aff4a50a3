/*
 * Turns the dashboard's current state into what the family home draws. homeInputs() gathers the
 * greeting, child summaries, notices, cards, load status and callbacks into one value. Child
 * summaries are cached and made again when a snapshot of their sources differs from the last one.
 * Views are handed over as factories that the page calls with its own parent widget. Factories and
 * callbacks can run long after they were made, so those that need the state hold a QPointer to it
 * and do nothing once it is gone.
 */
#include "screens/parent_dashboard/parent_dashboard_screen_state.h"

#include "features/arcade/hub/platform/arcade_profile.h"
#include "core/error_zone.h"
#include "features/players/identity/player_avatar.h"
#include "features/family/hub/family_player_avatar.h"
#include "features/family/hub/family_stars_controller.h"
#include "kit/ui/language_reread.h"
#include "kit/family/family_copy.h"
#include "kit/family/family_views.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_views.h"
#include "features/notifications/inbox/activity_inbox_controller.h"
#include "features/family/public/parent_dashboard/parent_dashboard_refresh.h"
#include "screens/parent_dashboard/parent_dashboard_rows.h"
#include "screens/parent_dashboard/parent_dashboard_texts.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/family/family_colours.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/sync_scope.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Text of spaces alone counts as missing, but text that is kept is returned untrimmed: "  " gives
// the fallback, " Ana" stays " Ana".
QString textOr(const QVariantMap &row, const char *key, const QString &fallback)
{
    const QString text = row.value(QLatin1String(key)).toString();
    return text.trimmed().isEmpty() ? fallback : text;
}

// A portrait is drawn from the whole row (its look, its avatar, its name as a fallback).
QString portraitKeyOf(const QVariantMap &row)
{
    // Both the map and the JSON object keep their keys sorted, so equal rows give the same text
    // whatever order they were filled in. A change to a single field gives a new key.
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(row)).toJson(QJsonDocument::Compact));
}

} // namespace

// An error ends the loading state just as success does; failedWithoutData() then tells the two
// apart.
bool ParentDashboardScreenState::loading() const
{
    return !(m_refresh->ready() || m_refresh->lastError());
}

// With an error but earlier data, this is false and refreshMessage() speaks of the last loaded
// details instead.
bool ParentDashboardScreenState::failedWithoutData() const
{
    return m_refresh->lastError() && !m_refresh->ready();
}

std::optional<QString> ParentDashboardScreenState::refreshMessage() const
{
    const QWidget *host = m_host;
    // An error takes precedence over the saved players notice, which appears only when no error is
    // recorded.
    if (!m_refresh->lastError()) {
        if (m_savedPlayers)
            return KestrovaCopy::of(host).text(QStringLiteral("provider.savedPlayers"));
        return std::nullopt;
    }
    if (m_refresh->ready())
        return dashboardText(host, QStringLiteral("Couldn’t refresh. Showing your last loaded details."));
    return dashboardText(host, QStringLiteral("Couldn’t load your family. Please try again."));
}

// The learner avatar needs no family player: it is also used when familyDisplayPlayer() finds no
// single match or the match has no appearance.
QWidget *ParentDashboardScreenState::teamPortrait(const QVariantMap &child, bool linkedLearner, int size, QWidget *parent)
{
    const std::optional<FamilyPlayer> player = familyDisplayPlayer(child, linkedLearner);
    if (player && player->appearance())
        return new FamilyPlayerAvatar(FamilyPlayerLook::of(*player), size, parent);
    // Players have no slug, so their key is a prefix and their id: id 12 gives "arcade_player:12".
    const QString key = linkedLearner ? dashboardStudentSlug(child)
                                      : QStringLiteral("arcade_player:") + child.value(QStringLiteral("id")).toString();
    // Learners keep their name under "name", players under "screen_name". The fallback is read in
    // the language of the widget the portrait is placed in.
    const QString name = textOr(child, linkedLearner ? "name" : "screen_name", dashboardText(parent, QStringLiteral("Your child")));
    const QString avatar = child.value(QStringLiteral("avatar")).toString();
    return new PlayerAvatar(key, avatar, name, size, parent);
}

// Must hold whatever makeChildSummaries() reads, directly or through the worlds and
// homeLessonFor(). A source left out here would leave old summaries on the home after it changed.
ParentDashboardScreenState::SummaryBasis ParentDashboardScreenState::summaryBasis() const
{
    SummaryBasis basis;
    basis.students = m_students;
    basis.players = m_arcadePlayers;
    basis.liveLessons = m_liveLessons;
    basis.homeTasks = m_homeTasks;
    // Reads the pointer itself, since homeInbox() is not const. Having no inbox compares equal to
    // having an empty one.
    if (m_homeInbox) {
        for (const QVariant &item : m_homeInbox->items())
            basis.inboxItems << item.toMap();
    }
    basis.tenantContext = m_tenantContext;
    const SessionManager *manager = SessionRuntime::manager();
    // Without a session manager the configuration counts as none, so a manager that later brings
    // one makes the snapshots differ.
    basis.tenantConfig = manager ? manager->tenantConfig() : std::nullopt;
    basis.franchise = m_franchise;
    basis.invoiceNotices = m_invoiceNotices;
    basis.invoiceScope = m_invoiceScope;
    basis.syncScope = currentSyncScope();
    // Names and world names in the summaries are translated text, so a change of language has to
    // rebuild them even when no row changed.
    basis.afrikaans = KestrovaCopy::of(m_host).isAfrikaans();
    return basis;
}

QList<FamilyChildSummary> ParentDashboardScreenState::childSummaries()
{
    SummaryBasis basis = summaryBasis();
    // On the first call m_summaryBasis is empty and differs from any snapshot, so the summaries
    // are always built once.
    if (m_summaryBasis != basis) {
        m_summaries = makeChildSummaries();
        // Stored after the build: if that throws, the old snapshot stays and the next call tries
        // again. The snapshot itself was taken before the build, so a source that changes during
        // it is noticed next time.
        m_summaryBasis = std::move(basis);
    }
    return m_summaries;
}

QList<FamilyChildSummary> ParentDashboardScreenState::makeChildSummaries()
{
    QList<FamilyChildSummary> summaries;
    DashboardWorlds &worlds = this->worlds();
    const KestrovaCopy copy = KestrovaCopy::of(m_host);
    // The summaries stay in m_summaries and are copied to the home, so the closures in them must
    // not rely on this object still being there.
    QPointer<ParentDashboardScreenState> self(this);
    const QString yourChild = dashboardText(m_host, QStringLiteral("Your child"));
    const QString worldName = learningWorldName();
    // The row is copied into the factory, so a portrait shows the child as it was when the summary
    // was made, even if the lists have been replaced since.
    const auto portrait = [self](QVariantMap child, bool linked) -> FamilyViewFactory {
        return [self, child, linked](QWidget *parent) -> QWidget * {
            return self ? self->teamPortrait(child, linked, 64, parent) : nullptr;
        };
    };
    // The action text is passed on to openUnifiedChild(): "learning-plan" and "school" ask for
    // those screens, while the plain open action passes no text.
    const auto opener = [self](QVariantMap child, bool linked, QString action) -> FamilyAction {
        return [self, child, linked, action] {
            if (self)
                self->openUnifiedChild(child, linked, action);
        };
    };
    // Linked learners come before the players, and within each group the order of the source list
    // is kept.
    for (const QVariantMap &learner : std::as_const(m_students)) {
        FamilyChildSummary summary;
        summary.key = FamilyChildSummary::studentKey(dashboardStudentSlug(learner));
        summary.name = textOr(learner, "name", yourChild);
        summary.worldName = worldName;
        summary.schoolGrade = ArcadeProfile::schoolGrade(learner);
        summary.portrait = portrait(learner, true);
        summary.portraitKey = portraitKeyOf(learner);
        summary.world = worlds.childWorld(learner, copy);
        const std::optional<QVariantMap> lesson = homeLessonFor(learner);
        // True only when there is a home lesson and its row says it is available; a row without
        // that field counts as not available.
        summary.homeLessonStartable = lesson && lesson->value(QStringLiteral("available")).toBool();
        summary.open = opener(learner, true, QString());
        summary.openLearningPlan = opener(learner, true, QStringLiteral("learning-plan"));
        summary.openSchool = opener(learner, true, QStringLiteral("school"));
        summaries << summary;
    }
    // Players get no school grade, learning world or home lesson here, so those fields keep their
    // defaults. They are keyed by id rather than slug.
    for (const QVariantMap &player : std::as_const(m_arcadePlayers)) {
        FamilyChildSummary summary;
        summary.key = FamilyChildSummary::playerKey(player.value(QStringLiteral("id")).toString());
        summary.name = textOr(player, "screen_name", yourChild);
        summary.worldName = dashboardText(m_host, QStringLiteral("Kestrova player"));
        summary.portrait = portrait(player, false);
        summary.portraitKey = portraitKeyOf(player);
        summary.open = opener(player, false, QString());
        summary.openLearningPlan = opener(player, false, QStringLiteral("learning-plan"));
        summary.openSchool = opener(player, false, QStringLiteral("school"));
        summaries << summary;
    }
    return summaries;
}

QList<FamilyViewFactory> ParentDashboardScreenState::actionCards()
{
    QPointer<ParentDashboardScreenState> self(this);
    // Nothing is built yet: the widget is made when the page calls the factory, and the page's
    // parent then owns it.
    return {[self](QWidget *parent) -> QWidget * {
        auto *card = new FamilyActionCard(
            dashboardText(parent, QStringLiteral("Player connections & devices")),
            dashboardText(parent, QStringLiteral("Manage existing family links and connected devices.")),
            zoriIcon(QStringLiteral("qr_code")),
            [self] {
                if (self)
                    self->openFamilyWorkspace();
            },
            QColor::fromRgba(FamilyColour::devicesCard), parent);
        card->setObjectName(QStringLiteral("parent-card-devices"));
        // Built before it is placed under the page's language: its words are read again there.
        LanguageReread::watch(card, [card] {
            // The same two texts as in the constructor above. Change them in both places, or the
            // card will switch wording when its language is read again.
            card->setTexts(dashboardText(card, QStringLiteral("Player connections & devices")),
                           dashboardText(card, QStringLiteral("Manage existing family links and connected devices.")));
        });
        return card;
    }};
}

QList<FamilyViewFactory> ParentDashboardScreenState::accountCards()
{
    QPointer<ParentDashboardScreenState> self(this);
    // Holds the untranslated texts; the translation is looked up when the view is built. The
    // actions take the state as a parameter and capture nothing, so the guard against a state that
    // is gone sits in one place below.
    struct Card
    {
        const char *name;
        QString title;
        QString subtitle;
        const char *icon;
        std::function<void(ParentDashboardScreenState &)> action;
    };
    const QList<Card> cards{
        {"parent-card-settings", QStringLiteral("Account & settings"), QStringLiteral("Your profile, preferences and sign out"),
         "people", [](ParentDashboardScreenState &state) { state.openSettingsSheet(); }},
        {"parent-card-add-child", QStringLiteral("Add a child"), QStringLiteral("Create a player or connect a learner"),
         "rocket_launch", [](ParentDashboardScreenState &state) { ErrorZone::launch(state.showPlayerModeSelection(), &state); }},
        {"parent-card-profile", QStringLiteral("Your parent profile"), QStringLiteral("Your captain and parent ID"), "face",
         [](ParentDashboardScreenState &state) { ErrorZone::launch(state.openParentProfile(), &state); }},
        {"parent-card-worlds", QStringLiteral("Connect to Vuvivovo Dereds"),
         QStringLiteral("Connect your first provider or explore more Vuvivovo Dereds"), "globe",
         [](ParentDashboardScreenState &state) { state.openTenantDirectory(); }},
        {"parent-card-rewards", QStringLiteral("How rewards work"), QStringLiteral("Revez, XP and achievements"), "auto_awesome",
         [](ParentDashboardScreenState &state) { ErrorZone::launch(state.showRewardsGuide(), &state); }},
    };
    // The section heading goes in first, so the list holds one view more than there are cards:
    // five cards give six views.
    QList<FamilyViewFactory> views{[](QWidget *parent) -> QWidget * {
        return new ZoriSection(FamilyCopy::of(parent).text(QStringLiteral("Your account")), QString(), {}, parent);
    }};
    for (const Card &card : cards) {
        // The card is copied because `cards` ends with this function, while the page calls the
        // factory later. Its const char fields can be copied as pointers since they refer to
        // string literals.
        views << [self, card](QWidget *parent) -> QWidget * {
            auto *view = new FamilyDestination(
                FamilyCopy::of(parent).text(card.title), FamilyCopy::of(parent).text(card.subtitle),
                zoriIcon(QString::fromLatin1(card.icon)),
                [self, action = card.action] {
                    if (self)
                        action(*self);
                },
                QColor::fromRgba(FamilyColour::primary), parent);
            view->setObjectName(QString::fromLatin1(card.name));
            return view;
        };
    }
    return views;
}

ParentFamilyHomeInputs ParentDashboardScreenState::homeInputs()
{
    QPointer<ParentDashboardScreenState> self(this);
    // Wraps a plain void method as a guarded action. Methods that return a QCoro::Task do not fit
    // this signature and are started through ErrorZone::launch in their own lambdas.
    const auto run = [self](void (ParentDashboardScreenState::*member)()) -> FamilyAction {
        return [self, member] {
            if (self)
                (self.data()->*member)();
        };
    };
    // Shared by refresh and retry, so both run the same full load().
    const auto reload = [self] {
        if (self)
            ErrorZone::launch(self->load(), self.data());
    };

    ParentFamilyHomeInputs inputs;
    // The key carries the session scope's revision: revision 3 gives "parent-family-3". A change
    // of scope thus gives the home a different key.
    inputs.key = QStringLiteral("parent-family-%1").arg(SessionScopeChanges::revision());
    const QVariant tenantName = m_tenantContext && m_tenantContext->parentDisplayName()
                                    ? QVariant(*m_tenantContext->parentDisplayName())
                                    : QVariant();
    inputs.greetingName = parentGreetingName(m_parent ? m_parent->value(QStringLiteral("name")) : QVariant(), tenantName);
    // Goes through the cache, so asking for the inputs on each redraw does not rebuild unchanged
    // summaries. The card factories below are made anew each time.
    inputs.children = childSummaries();
    inputs.attention = attentionItems();
    inputs.inboxLoaded = homeInbox().loaded();
    inputs.inboxFailed = homeInbox().failed();
    inputs.openNotifications = [self] {
        if (self)
            ErrorZone::launch(self->openNotifications(), self.data());
    };
    inputs.openSettings = run(&ParentDashboardScreenState::openSettingsSheet);
    inputs.addChild = [self] {
        if (self)
            ErrorZone::launch(self->showPlayerModeSelection(), self.data());
    };
    inputs.actionCards = actionCards();
    inputs.accountCards = accountCards();
    inputs.learningWorlds = learningWorlds();
    inputs.connectWorlds = run(&ParentDashboardScreenState::openTenantDirectory);
    inputs.refreshMessage = refreshMessage();
    inputs.loading = loading();
    inputs.failedWithoutData = failedWithoutData();
    inputs.refresh = reload;
    inputs.retry = reload;
    // Without a connected tenant openSchedule stays empty, so the home has no schedule action to
    // call. The connection is read now, not at the tap, so a later change takes effect with the
    // next inputs.
    if (m_tenantContext && m_tenantContext->connected()) {
        inputs.openSchedule = [self] {
            if (self && self->mounted())
                ErrorZone::launch(self->openAffiliatedInstitutionCalendar(), self.data());
        };
    }
    // Until the first schedule refresh there is no schedule object, and both flags are false:
    // neither loaded nor failed, which is how a schedule still to come looks to the home.
    inputs.scheduleLoaded = m_homeSchedule && m_homeSchedule->loaded();
    inputs.scheduleFailed = m_homeSchedule && m_homeSchedule->failed();
    inputs.unreadCount = unreadNotifications();
    // The home names the tab the report is about, and that name is passed on as the report's
    // section.
    inputs.bugReport = [self](const QString &tab) {
        if (self)
            self->openBugReport(tab);
    };
    return inputs;
}

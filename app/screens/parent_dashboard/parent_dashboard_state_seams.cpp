/*
 * Connects the dashboard's data to the views and pages that show a learner, a provider or the
 * family. Live pieces such as the wallet, portrait and lesson card sit in a holder that rebuilds
 * its content when its source signals a change. The worlds object is brought up to date from the
 * dashboard's fields each time it is asked for, so callers reach it through its accessor.
 * openChild is the centre of it: it gathers data, views and callbacks for one child, then runs a
 * single card action or pushes the overview. Callbacks can outlive the dashboard, so they hold
 * guarded pointers, and reloads after a page closes depend on the same adult session still being
 * in place.
 */
#include "screens/parent_dashboard/parent_dashboard_screen_state.h"

#include "features/arcade/hub/platform/arcade_screen.h"
#include "features/players/revez/revez_wallet.h"
#include "core/error_zone.h"
#include "features/assessments/evaluation/evaluation_booking_screen.h"
#include "features/centre/dashboard/student_profile_edit_screen.h"
#include "features/family/hub/family_stars_controller.h"
#include "features/family/hub/family_workspace.h"
#include "features/family/lesson_launch/home_lesson_card.h"
#include "kit/family/family_views.h"
#include "features/family/kid_space/learning_world_screen.h"
#include "features/family/hub/parent_child_arcade.h"
#include "features/family/hub/parent_child_cards.h"
#include "features/family/hub/parent_child_overview.h"
#include "features/family/hub/parent_lesson_launcher.h"
#include "features/notifications/inbox/activity_inbox_controller.h"
#include "features/family/public/parent_dashboard/parent_dashboard_facade.h"
#include "platform/routing/navigator.h"
#include "screens/parent_dashboard/parent_dashboard_rows.h"
#include "screens/parent_dashboard/parent_dashboard_texts.h"
#include "screens/parent_dashboard/parent_tenant_directory_screen.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"
#include "backend/sync/node_sync_service.h"
#include "kit/ui/kestrova_copy.h"

#include <QJsonObject>
#include <QVBoxLayout>

// The views and pages other parts of the family home bring, wired to the dashboard's data: the
// provider's worlds, a child's overview and card actions, the learner's lesson card, the provider
// directory and the family workspace.

namespace {

// A frameless holder whose one child `build` makes again each time `sender` emits `signal`.
template <typename Sender, typename Signal>
QWidget *followingView(Sender *sender, Signal signal, std::function<QWidget *(QWidget *)> build, QWidget *parent)
{
    // The holder stays in place while its content is replaced, so the page around it need not know
    // about updates. `build` may return null, which leaves the holder empty until a later signal
    // gives it something to show.
    auto *view = new QWidget(parent);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto rebuild = [view, layout, build = std::move(build)] {
        // takeAt hands over the layout item, so it must be deleted here; that does not delete the
        // widget it refers to.
        while (QLayoutItem *item = layout->takeAt(0)) {
            if (QWidget *old = item->widget()) {
                // deleteLater leaves the old widget alive until control is back in the event loop,
                // which matters if one of its own handlers caused the rebuild. Hiding it first
                // keeps it from showing beside the new one.
                old->hide();
                old->deleteLater();
            }
            delete item;
        }
        if (QWidget *child = build(view))
            layout->addWidget(child);
    };
    rebuild();
    // The holder is the connection's context object, so the connection ends with it and rebuild
    // cannot run on a deleted view or layout.
    QObject::connect(sender, signal, view, rebuild);
    return view;
}

// Linked learners and personal players keep their name under different keys. A name of blanks
// counts as missing and gives the translated "Your child".
QString childName(const QVariantMap &child, bool linkedLearner, const QWidget *context)
{
    const QString name = child.value(QLatin1String(linkedLearner ? "name" : "screen_name")).toString();
    return name.trimmed().isEmpty() ? dashboardText(context, QStringLiteral("Your child")) : name;
}

// An already finished task, for callbacks that must return one even when the dashboard is gone.
QCoro::Task<> nothingToOpen()
{
    co_return;
}

// Wraps a lookup that answers at once in a task, so linked learners fit the same loader type as
// personal players.
QCoro::Task<std::optional<QJsonObject>> studentSource(QString slug)
{
    co_return ParentLessonLauncher::learnerSource(slug);
}

} // namespace

// Copies the dashboard's present state into the worlds object before returning it. Reading
// m_worlds directly would risk showing an earlier tenant, learner list or inbox. Missing records
// are passed as empty values, which clears what was set before.
DashboardWorlds &ParentDashboardScreenState::worlds()
{
    m_worlds.setTenantContext(m_tenantContext);
    const SessionManager *manager = SessionRuntime::manager();
    m_worlds.setTenantConfig(manager ? manager->tenantConfig() : std::nullopt);
    m_worlds.setCentreRecord(m_franchise.value_or(QVariantMap()));
    // Each replacement moves the worlds' revisions; an unchanged list keeps their attention cache.
    if (m_worlds.students() != m_students)
        m_worlds.setStudents(m_students);
    // With no inbox the list stays empty, and if the previous one had entries, that empty list
    // replaces it.
    QList<QVariantMap> items;
    if (m_homeInbox) {
        for (const QVariant &item : m_homeInbox->items())
            items << item.toMap();
    }
    // The last list handed over is kept for this comparison, so equal content is not set again. It
    // has to be stored before the move below empties the local list.
    if (items != m_worldInboxItems) {
        m_worldInboxItems = items;
        m_worlds.setInboxItems(std::move(items));
    }
    // The scope is an optional inside an optional. Both "no scope recorded" and "recorded as none"
    // are passed on as none.
    m_worlds.setInvoiceNotices(m_invoiceNotices, m_invoiceScope.value_or(std::nullopt));
    return m_worlds;
}

std::optional<LearningWorld> ParentDashboardScreenState::childWorld(const QVariantMap &learner)
{
    return worlds().childWorld(learner, KestrovaCopy::of(m_host));
}

// Gives at most one world, that of the provider, or an empty list when there is none.
QList<LearningWorld> ParentDashboardScreenState::learningWorlds()
{
    if (std::optional<LearningWorld> world = worlds().providerWorld(KestrovaCopy::of(m_host)))
        return {*world};
    return {};
}

// An empty action opens the child's overview; a named one runs that card action directly.
void ParentDashboardScreenState::openUnifiedChild(const QVariantMap &child, bool linkedLearner, const QString &initialAction)
{
    ErrorZone::launch(openChild(child, linkedLearner, initialAction), this);
}

void ParentDashboardScreenState::openTenantDirectory()
{
    if (!mounted())
        return;
    QPointer<ParentDashboardScreenState> self(this);
    // The directory calls back into the dashboard, which then restores its tenant context. The
    // guarded pointer turns the callback into nothing if the dashboard has gone by then.
    ErrorZone::launch(openParentTenantDirectory(m_host, *m_tenantService,
                                                [self] {
                                                    if (self)
                                                        ErrorZone::launch(self->restoreTenantContext(), self.data());
                                                }),
                      this);
}

void ParentDashboardScreenState::openFamilyWorkspace()
{
    ErrorZone::launch(openFamilyWorkspaceScreen(true), this);
}

QCoro::Task<> ParentDashboardScreenState::openFamilyWorkspaceScreen(bool devices)
{
    Navigator *navigator = mounted() ? Navigator::of(m_host) : nullptr;
    if (!navigator)
        co_return;
    QPointer<ParentDashboardScreenState> self(this);
    // The leading :: is needed because the member of the same name would otherwise hide the free
    // function. The check passed along turns false as soon as the dashboard is gone, unmounted or
    // no longer ready for an adult.
    co_await ::openFamilyWorkspace(*navigator, &familyStars(), devices,
                                   [self] { return self && self->mounted() && self->m_adultReady; });
}

// The learner is captured once, but the lesson is looked up again at each rebuild, so the card
// appears, changes or disappears with the live revision. With no lesson the holder stays empty.
QWidget *ParentDashboardScreenState::parentLessonCard(const QVariantMap &learner, QWidget *parent)
{
    QPointer<ParentDashboardScreenState> self(this);
    return followingView(
        m_liveRevision, &IntNotifier::changed,
        [self, learner](QWidget *holder) -> QWidget * {
            if (!self)
                return nullptr;
            const std::optional<QVariantMap> lesson = self->homeLessonFor(learner);
            if (!lesson)
                return nullptr;
            return new HomeLessonCard(
                lesson,
                [self, learner] {
                    if (self)
                        ErrorZone::launch(self->launchStudentLesson(learner), self.data());
                },
                self->m_homeTasksOffline, false, std::nullopt, holder);
        },
        parent);
}

// The active lessons are read at the moment of launching, not when the card was drawn.
QCoro::Task<> ParentDashboardScreenState::launchStudentLesson(QVariantMap learner)
{
    co_await m_lessonLauncher->launchStudentLesson(m_host, learner, activeLessonsForStudent(dashboardStudentSlug(learner)));
}

// Rebuilds the wallet whenever the family stars change. If no player matches the child, the
// amounts keep their defaults and a wallet is still shown.
QWidget *ParentDashboardScreenState::childWallet(const QVariantMap &child, bool linkedLearner, QWidget *parent)
{
    QPointer<ParentDashboardScreenState> self(this);
    return followingView(
        &familyStars(), &FamilyStarsController::changed,
        [self, child, linkedLearner](QWidget *holder) -> QWidget * {
            if (!self)
                return nullptr;
            KidWallet::Options options;
            options.compact = true;
            const FamilyStarsController &stars = self->familyStars();
            // Set both while the stars are loading and after loading has failed, so the wallet can
            // present its figures as saved ones.
            options.saved = stars.loading() || stars.failed();
            if (const std::optional<FamilyPlayer> player = self->familyDisplayPlayer(child, linkedLearner)) {
                options.reduz = player->zoriStars();
                options.xp = player->xp();
                // A player without a known balance leaves this amount unset, which is different
                // from a balance of zero: zero is formatted and shown.
                if (const std::optional<qint64> units = player->balanceUnits())
                    options.revez = RevezWallet::formatUnits(*units);
            }
            return new KidWallet(std::move(options), holder);
        },
        parent);
}

// Opens the arcade route with the given arguments plus a callback for requesting an assessment.
// The arguments are taken by value because an entry is added to them.
QCoro::Task<> ParentDashboardScreenState::openStudentArcadeStore(QVariantMap arguments)
{
    QPointer<ParentDashboardScreenState> self(this);
    // The revision is fixed when the store opens and checked when the request is made, so a
    // request from an earlier session scope is recognised.
    const int revision = SessionScopeChanges::revision();
    // Copied before the callback is inserted, so the learner passed to the request does not
    // contain the callback itself.
    const QVariantMap learner = arguments;
    arguments.insert(QStringLiteral("onRequestProfessionalAssessment"),
                     QVariant::fromValue(ArcadeRequestAssessment([self, learner, revision] {
                         if (self)
                             self->requestProfessionalAssessment(learner, revision);
                     })));
    if (Navigator *navigator = mounted() ? Navigator::of(m_host) : nullptr)
        co_await navigator->pushNamed(QStringLiteral("/arcade"), arguments);
}

// Decides where a request for an assessment leads: nowhere, to the provider directory, or to the
// booking page. The decision is made from the session, the tenant context, the learner and the
// parent's id as they are now.
void ParentDashboardScreenState::requestProfessionalAssessment(const QVariantMap &learner, int revision)
{
    const bool current = mounted() && m_adultReady && SessionScopeChanges::revision() == revision
                         && SessionScopeChanges::steady();
    const SessionManager *manager = SessionRuntime::manager();
    // Without a session manager the guest session stands in, and the route is then worked out from
    // that session's centre data.
    const AppSession session = manager ? manager->session() : AppSession::guest();
    QVariantList centres;
    if (session.bootstrap) {
        for (const QJsonObject &centre : session.bootstrap->centres)
            centres << centre.toVariantMap();
    }
    const AssessmentRequestRoute route = assessmentRequestRoute(
        current, m_tenantContext ? m_tenantContext->centreId() : QString(), session.centreId.value_or(QString()), centres,
        learner, m_parent ? m_parent->value(QStringLiteral("id")) : QVariant());
    switch (route.kind) {
    case AssessmentRequestRoute::nothing:
        return;
    // Leads to the same directory as the next case, but first tells the parent why a provider has
    // to be chosen.
    case AssessmentRequestRoute::chooseProvider:
        showSnack(KestrovaCopy::of(m_host).text(QStringLiteral("assessment.chooseProvider")));
        openTenantDirectory();
        return;
    case AssessmentRequestRoute::directory:
        openTenantDirectory();
        return;
    case AssessmentRequestRoute::booking:
        break;
    }
    Navigator *navigator = Navigator::of(m_host);
    if (!navigator)
        return;
    // Uses the same order as scheduleCentreName: the franchise record, then the tenant context,
    // then a fixed wording, with blanks counting as missing.
    QString centreName = m_franchise ? m_franchise->value(QStringLiteral("name")).toString().trimmed() : QString();
    if (centreName.isEmpty() && m_tenantContext)
        centreName = m_tenantContext->centreName().trimmed();
    if (centreName.isEmpty())
        centreName = QStringLiteral("Your centre");
    const QString slug = learner.value(QStringLiteral("slug")).toString();
    const QString name = learner.value(QStringLiteral("name")).toString();
    // Empty slug and name are passed as no value, so the booking page can tell a missing learner
    // detail from real text.
    ErrorZone::launch(navigator->push(new EvaluationBookingScreen(int(route.parentId), route.centreId, centreName,
                                                                  slug.isEmpty() ? std::nullopt : std::optional<QString>(slug),
                                                                  name.isEmpty() ? std::nullopt : std::optional<QString>(name))),
                      navigator);
}

// Reloads the dashboard if the edit page returns a true value and the adult scope is unchanged.
// Leaving the page without a result gives an invalid variant, which reads as false, so nothing is
// reloaded.
QCoro::Task<> ParentDashboardScreenState::editStudent(QVariantMap learner)
{
    Navigator *navigator = mounted() ? Navigator::of(m_host) : nullptr;
    if (!navigator)
        co_return;
    QPointer<ParentDashboardScreenState> self(this);
    const int revision = SessionScopeChanges::revision();
    const std::optional<QString> scope = currentSyncScope();
    const QVariant saved = co_await navigator->push(new StudentProfileEditScreen(learner));
    if (self && saved.toBool() && sameAdultScope(revision, scope))
        co_await load();
}

// Serves linked learners and personal players alike; linkedLearner selects the name key, the data
// source and the callbacks. The parameters are taken by value because they are still needed after
// the coroutine has waited.
QCoro::Task<> ParentDashboardScreenState::openChild(QVariantMap child, bool linkedLearner, QString initialAction)
{
    if (!mounted())
        co_return;
    QPointer<ParentDashboardScreenState> self(this);
    const int revision = SessionScopeChanges::revision();
    const std::optional<QString> scope = currentSyncScope();
    const QWidget *context = m_host;
    const QString name = childName(child, linkedLearner, context);
    const QString slug = linkedLearner ? dashboardStudentSlug(child) : QString();
    // Tests that the dashboard exists and that revision and scope are those noted on opening. The
    // pointer comes first, since the second half calls into it.
    const auto sameScope = [self, revision, scope] { return self && self->sameAdultScope(revision, scope); };

    // Linked learners are loaded by slug, personal players from the child record itself.
    FamilyCardActionFlow::SourceLoader base;
    if (linkedLearner)
        base = [slug] { return studentSource(slug); };
    else
        base = [child] { return personalSource(child); };
    // The last callback supplies the family and player id that belong to the loaded child. It
    // gives nothing if the stars are absent or failed, no family is selected, or no player
    // matches, so a half-known pair is never passed on.
    const FamilyCardActionFlow::SourceLoader source = rememberingChildSource(
        base, sameScope, [self, child, linkedLearner]() -> std::optional<QPair<FamilySummary, QString>> {
            if (!self || !self->m_familyStars || self->m_familyStars->failed())
                return std::nullopt;
            const std::optional<FamilySummary> family = self->m_familyStars->selectedFamily();
            const std::optional<FamilyPlayer> player = self->familyDisplayPlayer(child, linkedLearner);
            if (!family || !player)
                return std::nullopt;
            return QPair<FamilySummary, QString>(*family, player->playerId());
        });
    // Stays an empty function for a personal player, who has no centre world to open. For a linked
    // learner the world is worked out at the click, from the data of that moment.
    std::function<void()> centreWork;
    if (linkedLearner) {
        centreWork = [self, child, sameScope] {
            Navigator *navigator = self && sameScope() ? Navigator::of(self->m_host) : nullptr;
            if (!navigator)
                return;
            if (const std::optional<LearningWorld> world = self->childWorld(child))
                ErrorZone::launch(navigator->push(new LearningWorldScreen(*world)), navigator);
        };
    }

    // With an action such as "kid" the overview is skipped altogether, and so is the reload at the
    // end of this method.
    if (!initialAction.isEmpty()) {
        co_await openChildCardAction(m_host, name, source, initialAction, centreWork);
        co_return;
    }

    ParentChildOverviewInputs inputs;
    inputs.name = name;
    inputs.avatar = child.value(QStringLiteral("avatar")).toString();
    inputs.subtitle = linkedLearner ? learningWorldName() : KestrovaCopy::of(context).text(QStringLiteral("player.identity"));
    // Two lifetimes are guarded here: the dashboard may be gone when the overview asks for the
    // portrait, and again when a later change of the stars rebuilds it.
    inputs.portrait = [self, child, linkedLearner](QWidget *parent) -> QWidget * {
        if (!self)
            return nullptr;
        return followingView(
            &self->familyStars(), &FamilyStarsController::changed,
            [self, child, linkedLearner](QWidget *holder) -> QWidget * {
                return self ? self->teamPortrait(child, linkedLearner, 76, holder) : nullptr;
            },
            parent);
    };
    inputs.wallet = childWallet(child, linkedLearner, nullptr);
    inputs.onPlayAsKid = [self, name, source] {
        if (self)
            ErrorZone::launch(openChildCardAction(self->m_host, name, source, QStringLiteral("kid")), self.data());
    };
    if (linkedLearner) {
        // Lesson card and world belong to linked learners. The card's holder is added even if
        // there is no lesson yet, so that one can appear while the overview is open.
        if (worlds().worldLessons())
            inputs.rightNow << parentLessonCard(child, nullptr);
        if (const std::optional<LearningWorld> world = childWorld(child))
            inputs.worlds << *world;
    }

    ParentChildCardActions actions;
    actions.learner = linkedLearner;
    actions.name = name;
    actions.source = source;
    actions.workspace = [self, name, source, centreWork] {
        if (self)
            ErrorZone::launch(openChildCardAction(self->m_host, name, source, QStringLiteral("workspace"), centreWork),
                              self.data());
    };
    actions.centreWork = centreWork;
    if (linkedLearner) {
        actions.shop = [self, child] {
            if (!self)
                return;
            // The launcher prepares the arguments and hands them to openStudentArcadeStore, which
            // adds the assessment callback. If the dashboard has gone in between, a finished task
            // is returned instead.
            ErrorZone::launch(launchStudentArcade(self->m_host, child, ArcadeTab::store, *self->m_lessonLauncher,
                                                  [self](QVariantMap arguments) -> QCoro::Task<> {
                                                      return self ? self->openStudentArcadeStore(std::move(arguments))
                                                                  : nothingToOpen();
                                                  }),
                              self.data());
        };
        actions.edit = [self, child] {
            if (self)
                ErrorZone::launch(self->editStudent(child), self.data());
        };
        actions.connect = [self] {
            if (self)
                self->openTenantDirectory();
        };
    } else {
        // A personal player goes through the arcade's own flows: shop plays as that player, edit
        // reopens the player form, and connect applies for an affiliation instead of opening the
        // provider directory.
        actions.shop = [self, child] {
            if (self)
                ErrorZone::launch(playArcadeAs(self->m_host, child, ArcadeTab::store, *self->m_lessonLauncher), self.data());
        };
        actions.edit = [self, child] {
            if (self)
                ErrorZone::launch(self->openArcadePlayerCreate(child), self.data());
        };
        actions.connect = [self, child] {
            if (self)
                ErrorZone::launch(self->applyArcadePlayerForAffiliation(child), self.data());
        };
    }
    // Comes after the callbacks are filled in and before the inputs are moved into the overview.
    addParentChildCards(inputs, actions, context);

    Navigator *navigator = Navigator::of(m_host);
    if (!navigator)
        co_return;
    co_await navigator->push(new ParentChildOverview(std::move(inputs)));
    // Reached once the overview has closed. The child may have been changed from there, so the
    // dashboard loads again, unless the adult or scope is no longer the one that opened it.
    if (self && sameAdultScope(revision, scope))
        co_await load();
}

/*
 * Decides when the child's home is loaded and which answer may be shown. Each load takes a new
 * m_loadGeneration and compares it after its waits, so an overtaken load stops without touching
 * the home. Timer, push, sync and app signals meet in refreshLesson, which drops them while other
 * work is running. A finished load starts the follow-ups: retrying a pending submission, opening a
 * tapped lesson and opening the intent. A session change raises the generation, clears the home
 * and sets m_ended, which those follow-ups test before acting.
 */
#include "features/family/kid_mode/player_mode_screen_state.h"

#include "features/arcade/hub/platform/services/arcade_platform_store.h"
#include "core/error_zone.h"
#include "core/timer_factory.h"
#include "features/family/kid_mode/player_learning_sync.h"
#include "features/family/team_shop/kid_appearance_controller.h"
#include "features/rewards/ledger/rewards/arcade_cloud_session.h"
#include "platform/preferences.h"
#include "backend/session/device_token_service.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/shared_phone_vault.h"
#include "backend/session/sync_scope.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <utility>

PlayerModeScreenState::PlayerModeScreenState(std::optional<ChildLearningIntent> intent, Hooks hooks, QObject *parent)
    : QObject(parent), m_intent(std::move(intent)), m_hooks(std::move(hooks))
{
}

PlayerModeScreenState::~PlayerModeScreenState()
{
    dispose();
}

// Created on first use and then kept. Closing it in sessionChanged or dispose does not drop the
// object, so later calls return the same, closed repository.
PlayerRepository &PlayerModeScreenState::api()
{
    if (!m_api)
        m_api = std::make_unique<PlayerRepository>();
    return *m_api;
}

// Connects before the first load, so that no signal is missed while it runs. Meant to be called
// once, as a second call would connect everything again.
void PlayerModeScreenState::start()
{
    if (auto *app = qGuiApp)
        m_connections << connect(app, &QGuiApplication::applicationStateChanged, this,
                                 &PlayerModeScreenState::applicationStateChanged);
    // The returned task is dropped on purpose here and below: a QCoro task starts at once and runs
    // on without its handle.
    m_connections << connect(&DeviceTokenService::instance(), &DeviceTokenService::pushEventsChanged, this,
                             [this](int) { refreshLesson(); });
    m_connections << connect(&NodeSyncService::instance().lessonChanges(), &IntNotifier::changed, this,
                             [this](int) { refreshLesson(); });
    TimerFactory &timers = m_hooks.timers ? *m_hooks.timers : TimerFactory::system();
    // The timer is no QObject connection that ends with its receiver, so its callback needs its
    // own check.
    QPointer<PlayerModeScreenState> self(this);
    m_timer = timers.periodic(kRefreshInterval, [self] {
        if (self)
            self->refreshLesson();
    });
    m_connections << connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
                             [this](int) { sessionChanged(); });
    // If the vault cannot be read, the flag keeps its initial false and the load goes ahead.
    try {
        m_kidModeLocked = SharedPhoneVault().locked();
    } catch (...) {
    }
    load();
}

// May run twice, by hand and from the destructor; the second call returns at once. The flag is set
// first because suspended coroutines look at it through mounted() when they resume.
void PlayerModeScreenState::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    if (m_timer)
        m_timer->cancel();
    m_timer.reset();
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    disconnect(m_lookConnection);
    m_look.reset();
    // Before the repository is closed, since the uploader was built on it.
    disposeLearningSync();
    if (m_api)
        m_api->close();
}

void PlayerModeScreenState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT changed();
}

void PlayerModeScreenState::setExitingKidMode(bool exiting)
{
    if (m_exitingKidMode == exiting)
        return;
    m_exitingKidMode = exiting;
    Q_EMIT changed();
}

// Without a hook the home counts as on top, so refreshes are not held back.
bool PlayerModeScreenState::onTop() const
{
    return !m_hooks.onTop || m_hooks.onTop();
}

// Runs in three stages: find the cache key, show the cached copy if asked, then fetch and show the
// fresh home. m_loading starts true and is only ever cleared, so later reloads leave the page as
// it is while they run.
QCoro::Task<> PlayerModeScreenState::load(bool showCached)
{
    QPointer<PlayerModeScreenState> self(this);
    const int generation = ++m_loadGeneration;
    // Two overlapping loads take, say, 1 and 2. When the first resumes it finds 2, and gives up
    // without writing the cache or the home. It has to be asked again after each co_await.
    auto isCurrent = [&] { return self && self->mounted() && self->m_loadGeneration == generation; };

    // A credential that cannot be read counts as none.
    std::optional<QString> key;
    try {
        key = co_await playerCacheKey();
    } catch (...) {
        key.reset();
    }
    if (!self || !mounted())
        co_return;
    // No key means no child is signed in on this device, which ends the home instead of showing it
    // offline.
    if (!key) {
        m_loading = false;
        m_ended = true;
        Q_EMIT changed();
        co_return;
    }
    if (!isCurrent())
        co_return;

    std::optional<QJsonObject> cached = cachedPlayerHome(*key);
    if (cached)
        cached = co_await withSubmission(*cached);
    if (!isCurrent())
        co_return;
    if (showCached && cached) {
        prepareAppearance(*cached);
        m_home = cached;
        // A cached home counts as offline until the fetch below succeeds.
        m_offline = true;
        Q_EMIT changed();
    }

    try {
        const QJsonObject answer = co_await api().home();
        const QJsonObject fresh = co_await withSubmission(answer);
        if (isCurrent()) {
            // The credential is read again because it may have changed during the request. If the
            // keys differ, the answer is neither stored nor shown, so one child's home cannot land
            // in another's cache.
            const std::optional<QString> keyNow = co_await playerCacheKey();
            if (isCurrent() && keyNow == key) {
                // The stored copy includes the submission state, so a lesson marked completed
                // stays so when the cache is read next time.
                Preferences::instance().setString(*key, QString::fromUtf8(QJsonDocument(fresh).toJson(QJsonDocument::Compact)));
                if (isCurrent()) {
                    prepareAppearance(fresh);
                    ErrorZone::launch(prepareLearningSync(fresh), this);
                    m_home = fresh;
                    m_offline = false;
                }
            }
        }
    } catch (...) {
        // The home already held stays in place; only the offline mark changes.
        if (isCurrent())
            m_offline = true;
    }

    if (!isCurrent())
        co_return;
    m_loading = false;
    // Reached after a failed fetch as well, so listeners learn that the attempt is over.
    m_refreshTick.setValue(m_refreshTick.value() + 1);
    Q_EMIT changed();
    retryPendingSubmission();
    // Waits for the next turn of the event loop, when the listeners of changed() have run. `this`
    // as context cancels it if the object is destroyed.
    QTimer::singleShot(0, this, [this] {
        if (!m_ended)
            drainLessonTap();
    });
    if (!m_ended && m_home && m_intent && !m_intentOpened) {
        // Set before the timer is posted, so that the next load does not post the intent again.
        m_intentOpened = true;
        QTimer::singleShot(0, this, [this, generation] {
            if (!m_ended && m_loadGeneration == generation && m_intent)
                openIntent(*m_intent);
        });
    }
}

// With status "submitted" the lesson becomes completed and not pending, with "pending" the
// reverse; in both cases it is no longer available or new. A failed lookup marks it unavailable,
// so it is not offered while its state is unknown. No status leaves the home untouched.
QCoro::Task<QJsonObject> PlayerModeScreenState::withSubmission(QJsonObject home)
{
    const QJsonValue lessonValue = home.value(QStringLiteral("homeLesson"));
    if (!lessonValue.isObject())
        co_return home;
    QJsonObject lesson = lessonValue.toObject();
    const QJsonValue assignment = lesson.value(QStringLiteral("assignmentId"));
    if (!assignment.isString() || lesson.value(QStringLiteral("completed")) == QJsonValue(true))
        co_return home;
    std::optional<QString> status;
    bool failed = false;
    try {
        status = co_await NodeSyncService::instance().homeLessonSubmission(assignment.toString());
    } catch (...) {
        failed = true;
    }
    if (!failed && !status)
        co_return home;
    lesson.insert(QStringLiteral("available"), false);
    lesson.insert(QStringLiteral("isNew"), false);
    if (failed) {
        lesson.insert(QStringLiteral("unavailable"), true);
    } else {
        lesson.insert(QStringLiteral("completed"), *status == QLatin1String("submitted"));
        lesson.insert(QStringLiteral("submissionPending"), *status == QLatin1String("pending"));
    }
    // `lesson` is a copy, so the changes count only once it is put back.
    home.insert(QStringLiteral("homeLesson"), lesson);
    co_return home;
}

// Sends a pending submission and reloads if it went through. That reload calls this method again,
// but it then reads "submitted" instead of "pending" and stops, so the two do not loop.
QCoro::Task<> PlayerModeScreenState::retryPendingSubmission()
{
    if (m_retryingSubmission || !mounted() || m_ended || !SessionScopeChanges::steady() || !m_home)
        co_return;
    const QString assignmentId =
        m_home->value(QStringLiteral("homeLesson")).toObject().value(QStringLiteral("assignmentId")).toString();
    if (assignmentId.isEmpty())
        co_return;
    QPointer<PlayerModeScreenState> self(this);
    const int revision = SessionScopeChanges::revision();
    // Tied to the session revision and not to the load generation, so an ordinary reload in
    // between does not abandon the retry.
    auto isCurrent = [&] {
        return self && self->mounted() && !self->m_ended && SessionScopeChanges::steady()
               && SessionScopeChanges::revision() == revision;
    };
    m_retryingSubmission = true;
    bool reload = false;
    try {
        NodeSyncService &sync = NodeSyncService::instance();
        const std::optional<QString> status = co_await sync.homeLessonSubmission(assignmentId);
        if (status == QLatin1String("pending") && isCurrent()) {
            co_await sync.drainPending(20);
            if (isCurrent()) {
                const std::optional<QString> after = co_await sync.homeLessonSubmission(assignmentId);
                reload = after == QLatin1String("submitted") && isCurrent();
            }
        }
    } catch (...) {
        reload = false;
    }
    // Only destruction stops here. In every other case the flag below must be cleared, or later
    // retries would be blocked.
    if (!self)
        co_return;
    m_retryingSubmission = false;
    // The exchange comes first, so the request is used up even when the session has moved on.
    const bool refreshAsked = std::exchange(m_refreshAfterRetry, false) && isCurrent();
    if (reload || refreshAsked)
        co_await load(false);
}

// Requests that arrive at a bad moment are dropped, not queued, except during a retry.
// m_refreshing is needed beside m_loading because a quiet reload does not set the latter; two
// signals in a row thus cause one load.
QCoro::Task<> PlayerModeScreenState::refreshLesson()
{
    if (!mounted() || m_ended || m_loading || m_busy || m_refreshing || m_paused || !onTop())
        co_return;
    // The submission's own lesson change comes while it is retried: one reload, at its end.
    if (m_retryingSubmission) {
        m_refreshAfterRetry = true;
        co_return;
    }
    QPointer<PlayerModeScreenState> self(this);
    m_refreshing = true;
    co_await load(false);
    if (self)
        m_refreshing = false;
}

// A tap stays pending if the home is not ready or the type is a different one, so a later call can
// still take it.
QCoro::Task<> PlayerModeScreenState::drainLessonTap()
{
    DeviceTokenService &tokens = DeviceTokenService::instance();
    if (!mounted() || m_ended || m_loading || m_busy || !tokens.pendingTap() || !onTop())
        co_return;
    const QVariantMap tap = *tokens.pendingTap();
    const QString type = tap.value(QStringLiteral("type")).toString();
    if (type != QLatin1String("catchup_home_assigned") && type != QLatin1String("home_task_assigned"))
        co_return;
    const int revision = SessionScopeChanges::revision();
    const std::optional<QString> scope = currentSyncScope();
    if (!mounted() || m_ended || SessionScopeChanges::revision() != revision || tokens.pendingTap() != tap)
        co_return;
    // Cleared before the checks below, so a tap for another scope or with a malformed id is
    // dropped and does not come back after each load.
    tokens.clearPendingTap();
    static const QRegularExpression kAssignment(QStringLiteral("^[A-Za-z0-9_-]{1,100}$"));
    // Must be a real string: the number 12 would convert to "12" and match. "hw_12" passes, while
    // "a/b" and an empty id do not.
    const QVariant assignment = tap.value(QStringLiteral("assignmentId"));
    if (DeviceTokenService::tapMatchesScope(tap, scope) && assignment.typeId() == QMetaType::QString
        && kAssignment.match(assignment.toString()).hasMatch())
        openLesson(assignment.toString());
}

// load calls this for the cached and then for the fresh home. If both name the same eligible id,
// the second call keeps the controller and its state. A new id replaces it, and an ineligible home
// leaves none.
void PlayerModeScreenState::prepareAppearance(const QJsonObject &home)
{
    const QJsonValue idValue = home.value(QStringLiteral("arcadeId"));
    const QString id = idValue.isString() ? idValue.toString() : QString();
    const bool eligible = !id.isEmpty()
                          && (home.value(QStringLiteral("sourceKind")).toString() == QLatin1String("student")
                              || isHomeRewardPlayer(id));
    if (eligible && m_look && m_look->playerId() == id)
        return;
    disconnect(m_lookConnection);
    m_look.reset();
    if (!eligible)
        return;
    m_look = std::make_unique<KidAppearanceController>(id);
    // Connected before refresh(), so a change reported at once is not lost.
    m_lookConnection = connect(m_look.get(), &KidAppearanceController::changed, this, &PlayerModeScreenState::lookChanged);
    m_look->refresh();
}

QCoro::Task<> PlayerModeScreenState::prepareLearningSync(QJsonObject home)
{
    const QJsonValue idValue = home.value(QStringLiteral("arcadeId"));
    if (!idValue.isString() || idValue.toString().isEmpty() || idValue.toString() == m_learningSyncArcadeId)
        co_return;
    const QString id = idValue.toString();
    // The previous player's uploader stops before the wait, not after it. This also clears the
    // stored id, so a failed opening does not look like a finished one.
    disposeLearningSync();
    const QPointer<PlayerModeScreenState> self(this);
    const int generation = m_loadGeneration;
    std::optional<ArcadePlatformStore> journal;
    try {
        journal = co_await ArcadePlatformStore::forPlayer(id);
    } catch (...) {
        // The next fetched home tries again.
        co_return;
    }
    // A newer load may have begun while the journal opened; its own call then makes the uploader.
    if (!self || !mounted() || m_ended || m_loadGeneration != generation)
        co_return;
    disposeLearningSync();
    m_learningSyncArcadeId = id;
    m_learningSync = std::make_unique<PlayerLearningSync>(api(), id, *journal, m_hooks.timers);
}

void PlayerModeScreenState::disposeLearningSync()
{
    if (m_learningSync)
        m_learningSync->dispose();
    m_learningSync.reset();
    m_learningSyncArcadeId.reset();
}

void PlayerModeScreenState::lookChanged()
{
    if (mounted() && !m_ended)
        Q_EMIT changed();
}

// The generation is raised first, so loads still waiting on the old session find themselves
// outdated. Clearing m_home also turns away the page methods that test it.
void PlayerModeScreenState::sessionChanged()
{
    ++m_loadGeneration;
    disposeLearningSync();
    if (m_api)
        m_api->close();
    if (!mounted())
        return;
    m_home.reset();
    m_ended = true;
    m_loading = false;
    Q_EMIT changed();
}

void PlayerModeScreenState::openIntent(const ChildLearningIntent &intent)
{
    if (m_hooks.openIntent)
        m_hooks.openIntent(intent);
}

void PlayerModeScreenState::openLesson(const std::optional<QString> &assignmentId)
{
    if (m_hooks.openLesson)
        m_hooks.openLesson(assignmentId);
}

// Inactive, such as a brief loss of focus, neither pauses nor refreshes. m_paused is updated first
// because refreshLesson reads it.
void PlayerModeScreenState::applicationStateChanged(Qt::ApplicationState state)
{
    m_paused = state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden;
    if (state == Qt::ApplicationActive)
        refreshLesson();
}

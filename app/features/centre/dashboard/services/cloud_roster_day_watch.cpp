/*
 * Watches one roster day through Firestore and reads its rows from the app API. Starting signs in,
 * settles tenant and centre, and attaches three listeners whose signals all run into
 * scheduleRefresh; its debounce timer then launches readSharedRoster. Signals carry no rows: what
 * is emitted comes from InstitutionDashboardFacade::readRosterDay, which also serves direct loads
 * of a day. The session revision noted at the start, the signal sequence and the cancelled flag
 * together decide whether an answer may still be emitted.
 */
#include "features/centre/dashboard/services/cloud_roster_day_watch.h"

#include "backend/app_contract/kestrova_api_client.h"
#include "backend/app_contract/kestrova_api_error.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/tenant/active_tenant_store.h"
#include "platform/firebase/firestore_watch.h"

#include <QJsonObject>
#include <QPointer>
#include <QTimer>

namespace {
// An equal revision is not enough: the session also counts as changed while credentials are being
// replaced, after sign-out and while a protected return is pending.
bool rosterSessionStillAt(int revision)
{
    return SessionScopeChanges::revision() == revision && !SessionScopeChanges::credentialChangeInProgress()
        && !SessionScopeChanges::signedOut() && !SessionScopeChanges::protectedReturnPending();
}

// The arguments are taken by value so that the coroutine frame owns the client and both strings
// for as long as the request runs.
QCoro::Task<RosterDayDto> fetchCloudRosterDay(std::shared_ptr<KestrovaApiClient> client, QString day, QString centreId)
{
    co_return co_await client->getRosterDay(std::move(day), std::move(centreId));
}
} // namespace

std::unique_ptr<RosterDayWatch> makeCloudRosterDayWatch(QString day, QString franchiseId, CloudRosterTimings timings)
{
    return std::make_unique<CloudRosterDayWatch>(std::move(day), std::move(franchiseId), timings);
}

// The queued call needs a running event loop on this object's thread. With `this` as its context,
// Qt drops the call if the watch is destroyed first.
CloudRosterDayWatch::CloudRosterDayWatch(QString day, QString franchiseId, CloudRosterTimings timings)
    : m_day(std::move(day)), m_franchiseId(std::move(franchiseId)), m_timings(timings)
{
    // Started after the caller has connected to the events.
    QMetaObject::invokeMethod(this, [this] { ErrorZone::launch(start(), this); }, Qt::QueuedConnection);
}

CloudRosterDayWatch::~CloudRosterDayWatch() = default;

void CloudRosterDayWatch::end()
{
    Q_EMIT ended();
}

// Runs once per watch and either attaches the listeners or emits ended, unless the watch was
// cancelled or destroyed meanwhile. The mirror switch is checked first, so a disabled mirror costs
// no sign-in attempt.
QCoro::Task<> CloudRosterDayWatch::start()
{
    if (m_cancelled)
        co_return;
    if (InstitutionDashboardFacade::firestoreMirrorDisabled()) {
        end();
        co_return;
    }
    // The watch may be destroyed during the sign-in, so after the wait `self` is tested before any
    // member is touched. The error handling ahead of that test uses only static functions.
    QPointer<CloudRosterDayWatch> self(this);
    try {
        co_await InstitutionDashboardFacade::ensureFirestoreSignedIn();
    } catch (...) {
        const QString error = describeError(std::current_exception());
        InstitutionDashboardFacade::disableFirestoreMirrorOnChannelError(error);
        qCWarning(lcRoster).noquote() << QStringLiteral("[warn] roster firestore watch init failed: ") + error;
        if (self)
            end();
        co_return;
    }
    if (!self || m_cancelled)
        co_return;
    const SessionManager *manager = SessionRuntime::manager();
    const QString tenant = manager ? manager->session().activeTenantId.value_or(QString()).trimmed() : QString();
    QString centre = manager ? manager->session().centreId.value_or(QString()).trimmed() : QString();
    // The session's own centre id wins; the id given to the constructor is only the fallback, in
    // its canonical form.
    if (centre.isEmpty())
        centre = resolveCanonicalFranchiseId(m_franchiseId);
    if (tenant.isEmpty() || centre.isEmpty()) {
        end();
        co_return;
    }
    m_centre = centre;
    // Must be set before the listeners start and before the first scheduleRefresh, because
    // current() compares against it. It is not renewed later, so a watch whose revision has passed
    // stays silent and a new session needs a new watch.
    m_revision = SessionScopeChanges::revision();
    const auto period = m_timings.watchPeriod;
    m_listeners = {
        FirestoreWatch::query({QStringLiteral("tenants"), tenant}, QStringLiteral("scheduleEntries"),
                              {{QStringLiteral("centreId"), centre}, {QStringLiteral("day"), m_day}}, period, this),
        FirestoreWatch::document({QStringLiteral("tenants"), tenant, QStringLiteral("scheduleDayStates"),
                                  centre + QStringLiteral("__") + m_day},
                                 period, this),
        FirestoreWatch::collection({QStringLiteral("tenants"), tenant, QStringLiteral("centres"), centre,
                                    QStringLiteral("weeklyRosterPatterns")},
                                   period, this),
    };
    // Signals are connected before start(), so a change or failure reported straight away is not
    // lost.
    for (FirestoreWatch *listener : std::as_const(m_listeners)) {
        connect(listener, &FirestoreWatch::changed, this, &CloudRosterDayWatch::scheduleRefresh);
        connect(listener, &FirestoreWatch::failed, this, &CloudRosterDayWatch::startFallbackPoll);
        listener->start();
    }
    // Asks for the first read without waiting for a change signal.
    scheduleRefresh();
}

bool CloudRosterDayWatch::polling() const
{
    return m_pollTimer && m_pollTimer->isActive();
}

bool CloudRosterDayWatch::current() const
{
    return rosterSessionStillAt(m_revision);
}

// Each signal restarts the single-shot timer, so a burst ends in one read: with a 250 ms debounce,
// signals at 0, 100 and 200 ms lead to a read at about 450 ms. Raising the sequence also marks the
// answer of a read already under way as outdated.
void CloudRosterDayWatch::scheduleRefresh()
{
    if (m_cancelled || !current())
        return;
    ++m_sequence;
    if (!m_debounce) {
        m_debounce = new QTimer(this);
        m_debounce->setSingleShot(true);
        m_debounce->setInterval(m_timings.debounce);
        connect(m_debounce, &QTimer::timeout, this, [this] { ErrorZone::launch(readSharedRoster(), this); });
    }
    m_debounce->start();
}

QCoro::Task<> CloudRosterDayWatch::readSharedRoster()
{
    if (m_cancelled || !current())
        co_return;
    // Only one read runs at a time. A timer that fires during a read leaves a note in m_rerun, and
    // the running read schedules the follow-up when it ends.
    if (m_reading) {
        m_rerun = true;
        co_return;
    }
    QPointer<CloudRosterDayWatch> self(this);
    m_reading = true;
    const int sequence = m_sequence;
    try {
        const std::optional<QList<QVariantMap>> rows =
            co_await InstitutionDashboardFacade::readRosterDay(m_day, m_centre, m_timings.readLimit);
        // If the read began at sequence 4 and a signal has since made it 5, its rows are dropped,
        // as that signal has already arranged a newer read. A missing result emits nothing,
        // whereas an empty list is emitted as a day without rows.
        if (self && !m_cancelled && current() && m_sequence == sequence && rows)
            Q_EMIT rowsChanged(*rows);
    } catch (...) {
        // A read that failed is dropped; the next change reads again.
    }
    if (!self)
        co_return;
    // Cleared on success and failure alike; left set, it would turn every later read into a mere
    // rerun note.
    m_reading = false;
    if (m_rerun && !m_cancelled && current()) {
        m_rerun = false;
        scheduleRefresh();
    }
}

// However many listeners fail, one poll timer is made. It goes through scheduleRefresh, so polled
// reads obey the same debounce, session and sequence checks as signalled ones.
void CloudRosterDayWatch::startFallbackPoll(const QString &error)
{
    qCWarning(lcRoster).noquote() << QStringLiteral("[warn] shared roster firestore watch failed: ") + error;
    if (m_pollTimer || m_cancelled)
        return;
    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(m_timings.fallbackPoll);
    connect(m_pollTimer, &QTimer::timeout, this, &CloudRosterDayWatch::scheduleRefresh);
    m_pollTimer->start();
}

// Does not wait for a read in progress; the flag set first makes that read discard its rows when
// it returns.
QCoro::Task<> CloudRosterDayWatch::cancel()
{
    m_cancelled = true;
    if (m_debounce)
        m_debounce->stop();
    if (m_pollTimer)
        m_pollTimer->stop();
    for (FirestoreWatch *listener : std::as_const(m_listeners))
        listener->stop();
    co_return;
}

QCoro::Task<std::optional<QList<QVariantMap>>> InstitutionDashboardFacade::loadScheduleDayFromCloud(QString day,
                                                                                                    QString centreId)
{
    return readRosterDay(std::move(day), std::move(centreId), m_cloudTimings.readLimit);
}

// Static and free of facade members, so a read may outlive the facade or watch that began it. An
// empty list means that the day has no usable rows, while nullopt means that there is no answer to
// use.
QCoro::Task<std::optional<QList<QVariantMap>>> InstitutionDashboardFacade::readRosterDay(QString day, QString centreId,
                                                                                        std::chrono::milliseconds limit)
{
    const int revision = SessionScopeChanges::revision();
    try {
        const RosterDayDto answer = co_await withTimeLimit(
            fetchCloudRosterDay(std::make_shared<KestrovaApiClient>(), day, centreId), limit,
            QStringLiteral("authoritative roster day"));
        if (!rosterSessionStillAt(revision))
            co_return std::nullopt;
        const QString franchise = resolveCanonicalFranchiseId(centreId);
        QList<QVariantMap> rows;
        // Rows without a learner slug are skipped. Day and weekday fall back to the answer's own
        // values when a row lacks them.
        for (const RosterRowDto &row : answer.rows) {
            const QString student = row.studentSlug.trimmed();
            if (student.isEmpty())
                continue;
            QVariantMap mapped{
                {QStringLiteral("franchise_id"), franchise},
                {QStringLiteral("day"), row.day.value_or(answer.day)},
                {QStringLiteral("week_day"), row.weekDay.value_or(answer.weekDay)},
                {QStringLiteral("slot"), row.slot},
                {QStringLiteral("student_slug"), student},
                {QStringLiteral("teaching_space_slug"), row.teachingSpaceSlug.value_or(QString())},
            };
            if (row.zentaroBooking)
                mapped.insert(QStringLiteral("zentaro_booking"), row.zentaroBooking->toVariantMap());
            const std::pair<QString, std::optional<QString>> optional[] = {
                {QStringLiteral("student_number"), row.studentNumber},
                {QStringLiteral("display_name"), row.displayName},
                {QStringLiteral("class_session_slug"), row.classSessionSlug},
            };
            // Blank values leave the key out altogether, so readers of the map see it as absent,
            // not as empty text; other values are stored untrimmed.
            for (const auto &[key, value] : optional) {
                if (value && !value->trimmed().isEmpty())
                    mapped.insert(key, *value);
            }
            rows.append(mapped);
        }
        co_return rows;
    } catch (const KestrovaApiError &error) {
        qCWarning(lcRoster).noquote() << QStringLiteral("[warn] authoritative roster API load failed: ")
                + describeError(std::current_exception());
        // Only an answer that arrived but could not be read is passed on, and only within the same
        // session. Other API errors, and the time limit through the handler below, end as nullopt.
        if (error.statusCode() == 200 && rosterSessionStillAt(revision))
            throw;
    } catch (...) {
        qCWarning(lcRoster).noquote() << QStringLiteral("[warn] authoritative roster API load failed: ")
                + describeError(std::current_exception());
    }
    co_return std::nullopt;
}

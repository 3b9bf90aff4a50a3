/*
 * Loads the saved assessments of one learner, one centre or the whole device, and holds the
 * filters, selection and learner records that a list of them is drawn from. Results live in a
 * process-wide cache keyed by the query arguments, so controllers with equal arguments watch the
 * same entry. When an entry changes, the controller prunes its selection, asks for interrupted
 * sends to be settled and emits its own change signal, after which filtered() derives the rows
 * afresh. Learner records are fetched separately on request, shared between sessions of one
 * learner, and discarded through a generation number when the query changes or the list is
 * refreshed.
 */
#include "features/reports/report_cards/evaluations/evaluation_report_list_controller.h"

#include "features/assessments/evaluation/services/evaluation_sync_service.h"
#include "core/logging.h"
#include "data/database/local_database.h"
#include "data/database/learner_rows.h"
#include "features/assessments/evaluation/engine/final_point_score_engine.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"
#include "features/assessments/zentaro_student/zentaro_student_records.h"
#include "core/utils/json_read.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QHashFunctions>

#include <algorithm>

namespace {

// The learner row of an id: by slug, else by number (whose failed read is raised).
QCoro::Task<std::optional<QVariantMap>> readReportListStudent(QString studentId)
{
    const QList<QVariantMap> bySlug = co_await LearnerRows::getStudentBySlug(studentId);
    if (!bySlug.isEmpty())
        co_return bySlug.first();
    // An empty map counts as no learner, just like an absent one, so callers only have to test the
    // optional.
    std::optional<QVariantMap> byNumber = co_await LearnerRows::getStudentByNumber(studentId);
    if (byNumber && !byNumber->isEmpty())
        co_return byNumber;
    co_return std::nullopt;
}

// The first key holding a non-null value decides, and later keys are then not read. A record with
// a null franchiseId and a centreId of " c7 " gives "c7". No record, or none of the keys, gives an
// empty string, which can never equal the non-empty centre asked for in loadEvaluationReportList.
QString reportListCentreOf(const std::optional<QVariantMap> &record)
{
    if (!record)
        return QString();
    for (const char *key : {"franchise_id", "franchiseId", "franchiseSlug", "centreId"}) {
        const QVariant value = record->value(QString::fromLatin1(key));
        if (value.isValid() && !value.isNull())
            return textOf(value).trimmed();
    }
    return QString();
}

} // namespace

// Hashing the has_value flags as well keeps an absent key apart from an empty one, which value_or
// alone would merge.
size_t qHash(const EvaluationReportListArgs &args, size_t seed)
{
    return qHashMulti(seed, args.studentKey.has_value(), args.studentKey.value_or(QString()),
                      args.franchiseId.has_value(), args.franchiseId.value_or(QString()), args.canonicalOnly);
}

// A non-empty learner key takes precedence and the centre is then ignored; canonicalOnly has an
// effect only in that case. Without a learner key, a blank centre returns every saved assessment,
// and any other keeps those whose learner record names that centre. A failed read is raised to
// whoever awaits the result rather than yielding a partial list.
QCoro::Task<QList<EvaluationSession>> loadEvaluationReportList(EvaluationReportListArgs args)
{
    EvaluationLocalDb store(LocalDatabase::instance());
    if (args.studentKey && !args.studentKey->isEmpty()) {
        const QString key = *args.studentKey;
        QList<EvaluationSession> sessions = co_await store.listForStudent(key);
        if (args.canonicalOnly) {
            sessions.removeIf([&key](const EvaluationSession &s) {
                return !matchesCanonicalEvaluation(key, s.zentaroStudentSlug.value_or(QString()), s.studentId);
            });
        }
        co_return sessions;
    }
    QList<EvaluationSession> all = co_await store.listAll();
    const QString franchise = args.franchiseId.value_or(QString()).trimmed();
    if (franchise.isEmpty())
        co_return all;
    // A large centre has many assessments per learner: one read per learner answers them all.
    QHash<QString, QString> centreOf;
    QList<EvaluationSession> kept;
    for (const EvaluationSession &session : std::as_const(all)) {
        auto found = centreOf.constFind(session.studentId);
        // Learners without a record are remembered too, as an empty centre, so they are not read
        // again for their next assessment. With 200 assessments of 10 learners this looks up 10
        // learners.
        if (found == centreOf.cend())
            found = centreOf.insert(session.studentId,
                                    reportListCentreOf(co_await readReportListStudent(session.studentId)));
        if (*found == franchise)
            kept.append(session);
    }
    co_return kept;
}

EvaluationReportListCache::EvaluationReportListCache()
    : m_family(std::make_unique<Family>([](EvaluationReportListArgs args) { return loadEvaluationReportList(args); }))
{
}

EvaluationReportListCache &EvaluationReportListCache::instance()
{
    // Allocated once and never destroyed, so no teardown at program exit can run ahead of a
    // controller that still holds an entry.
    static EvaluationReportListCache *cache = new EvaluationReportListCache();
    return *cache;
}

void EvaluationReportListCache::resetForTesting()
{
    EvaluationReportListCache &cache = instance();
    // The kept handles are released before the family that made them is replaced; a handle left
    // behind would make watch() return an entry of the old family.
    cache.m_kept.clear();
    cache.m_family = std::make_unique<Family>([](EvaluationReportListArgs args) { return loadEvaluationReportList(args); });
}

// Keeping the handle in m_kept holds the entry after its last controller has gone, so reopening
// the same list finds its result at once. Entries stay until resetForTesting(), which makes
// invalidate() the way to get newer data.
EvaluationReportListCache::Handle EvaluationReportListCache::watch(const EvaluationReportListArgs &args)
{
    if (Handle kept = m_kept.value(args))
        return kept;
    Handle handle = m_family->watch(args);
    m_kept.insert(args, handle);
    return handle;
}

void EvaluationReportListCache::invalidate(const EvaluationReportListArgs &args)
{
    // Arguments nobody has watched have nothing to reload; their first watch() loads anyway.
    if (m_kept.contains(args))
        m_family->invalidate(args);
}

namespace evaluation_report_labels {

QString pathLabel(const EvaluationSession &session)
{
    return session.path == EvaluationPath::basicSkills ? QStringLiteral("Basic Skills") : QStringLiteral("Scientific");
}

QString whereSavedLabel(const EvaluationSession &session)
{
    if (session.syncStatus == QLatin1String("synced"))
        return QStringLiteral("Saved in Zentaro");
    // A "syncing" one whose send no longer runs was interrupted: not confirmed.
    if (session.syncStatus == QLatin1String("syncing") && EvaluationSyncService::isSending(session.id))
        return QStringLiteral("Sending to Zentaro");
    if (session.syncStatus == QLatin1String("failed") || session.syncStatus == QLatin1String("syncing"))
        return QStringLiteral("Saved here · check Zentaro");
    return QStringLiteral("Saved on this device");
}

// The texts must stay identical to those whereSavedLabel() returns, because filtered() compares
// the two as strings. "All" is the exception: it switches the filter off.
const QStringList &whereSavedFilters()
{
    static const QStringList values{QStringLiteral("All"), QStringLiteral("Saved on this device"),
                                    QStringLiteral("Sending to Zentaro"), QStringLiteral("Saved here · check Zentaro"),
                                    QStringLiteral("Saved in Zentaro")};
    return values;
}

QColor statusColour(const EvaluationSession &session)
{
    const QString status = session.syncStatus.trimmed().toLower();
    if (status == QLatin1String("synced"))
        return QColor::fromRgba(DashboardColour::syncedStatus);
    if (status == QLatin1String("failed"))
        return QColor::fromRgba(DashboardColour::failedStatus);
    if (status == QLatin1String("syncing"))
        return QColor::fromRgba(DashboardColour::syncingStatus);
    return QColor::fromRgba(DashboardColour::pendingStatus);
}

// Month, day, hour and minute are padded to two digits, so 5 March at 7:04 ends in "03-05 07:04".
// The time is shown in whatever time zone the value carries.
QString dateText(const QDateTime &when)
{
    const QDate date = when.date();
    const QTime time = when.time();
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

// The same key gives the same colour on every run, since it depends only on the sum of the UTF-16
// units. "AB" sums to 65 + 66 = 131, and 131 % 6 = 5 picks the last tone; "BA" gets the same one.
// A blank key gets the first tone.
QColor toneFromKey(const QString &key)
{
    static const QColor tones[] = {
        QColor::fromRgba(DashboardColour::linkBlue),     QColor::fromRgba(DashboardColour::tealDark),
        QColor::fromRgba(DashboardColour::keyToneThird), QColor::fromRgba(DashboardColour::keyToneFourth),
        QColor::fromRgba(DashboardColour::keyToneFifth), QColor::fromRgba(DashboardColour::successGreen)};
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty())
        return tones[0];
    quint64 sum = 0;
    for (const QChar unit : trimmed)
        sum += unit.unicode();
    // The divisor must match the number of tones above: a larger one would read past the array, a
    // smaller one would leave tones unused.
    return tones[sum % 6];
}

bool deletesRemoteEvaluation(const EvaluationSession &session)
{
    const bool noRemote = session.remoteEvaluationSlug.value_or(QString()).trimmed().isEmpty();
    return noRemote && session.syncStatus.trimmed().toLower() != QLatin1String("synced");
}

int finalPoints(const EvaluationSession &session)
{
    const FinalPointScores points = FinalPointScoreEngine::fromSession(session);
    return points.formPerception + points.sequence + points.auditory + points.spacialRelations;
}

} // namespace evaluation_report_labels

EvaluationReportListController::EvaluationReportListController(Configuration configuration, QObject *parent)
    : QObject(parent), m_configuration(std::move(configuration))
{
    // No reload is forced here, so a list opened again shows the kept result immediately.
    watchCurrent(false);
}

void EvaluationReportListController::setConfiguration(Configuration configuration)
{
    // Both comparisons need the old configuration, so they come before the move. A change of
    // arguments reloads and emits changed(); a change of names or palette alone leaves the data as
    // it is and emits lookChanged(). When both differ, only changed() is emitted.
    const bool newKey = !(configuration.args() == m_configuration.args());
    const bool newLook = configuration.showStudentNames != m_configuration.showStudentNames
                         || configuration.useDashboardPalette != m_configuration.useDashboardPalette;
    m_configuration = std::move(configuration);
    if (newKey) {
        forgetRecords();
        watchCurrent(true);
        Q_EMIT changed();
    } else if (newLook) {
        Q_EMIT lookChanged();
    }
}

void EvaluationReportListController::watchCurrent(bool invalidateKept)
{
    EvaluationReportListCache &cache = EvaluationReportListCache::instance();
    const EvaluationReportListArgs args = m_configuration.args();
    // Asked before watch(), which adds the arguments to the cache and would make the answer always
    // true. An entry that was not there before is loading already and needs no invalidation.
    const bool kept = cache.contains(args);
    // The cache keeps the old entry alive, so without this its later changes would still reach
    // this controller after it has moved to other arguments.
    QObject::disconnect(m_entryConnection);
    m_entry = cache.watch(args);
    m_entryConnection = connect(m_entry.get(), &AutoDisposeEntryBase::changed, this, [this] {
        pruneSelection();
        settleInterrupted();
        Q_EMIT changed();
    });
    if (kept && invalidateKept)
        cache.invalidate(args);
    // An entry that already holds a result may not signal again, so its rows are handled here as
    // well as in the slot.
    pruneSelection();
    settleInterrupted();
}

// Picks the sessions still marked "syncing" although no send is running for them. Each is asked
// about once until forgetRecords(); without m_settleAsked, a session that stays "syncing" would be
// asked about again on every change of the entry.
void EvaluationReportListController::settleInterrupted()
{
    QList<EvaluationSession> interrupted;
    for (const EvaluationSession &session : loaded()) {
        if (session.syncStatus != QLatin1String("syncing") || EvaluationSyncService::isSending(session.id)
            || m_settleAsked.contains(session.id))
            continue;
        m_settleAsked.insert(session.id);
        interrupted.append(session);
    }
    if (!interrupted.isEmpty())
        ErrorZone::launch(settle(std::move(interrupted), m_configuration.args()));
}

// The arguments are passed by value because the controller may switch to another query while this
// waits; the list that is invalidated is the one the sessions came from. It is reloaded once at
// the end, and only if some status really changed.
QCoro::Task<> EvaluationReportListController::settle(QList<EvaluationSession> sessions, EvaluationReportListArgs args)
{
    EvaluationSyncService service;
    bool settled = false;
    for (const EvaluationSession &session : std::as_const(sessions)) {
        const EvaluationSession now = co_await service.reconcileInterrupted(session);
        settled = settled || now.syncStatus != session.syncStatus;
    }
    if (settled)
        EvaluationReportListCache::instance().invalidate(args);
}

void EvaluationReportListController::refresh()
{
    forgetRecords();
    EvaluationReportListCache::instance().invalidate(m_configuration.args());
    Q_EMIT changed();
}

// Raising the generation makes lookups still under way drop their answer in lookUp(). Clearing
// m_byStudent also drops failed results, so the next request reads the learner again.
void EvaluationReportListController::forgetRecords()
{
    m_settleAsked.clear();
    ++m_recordGeneration;
    m_records.clear();
    m_pendingRecords.clear();
    m_byStudent.clear();
}

bool EvaluationReportListController::isFirstLoad() const
{
    return m_entry->value().isLoading();
}

bool EvaluationReportListController::isReloading() const
{
    return m_entry->value().isRefreshing();
}

bool EvaluationReportListController::hasError() const
{
    return m_entry->value().hasError();
}

// Empty both before the first result and when there are no assessments; isFirstLoad() and
// hasError() tell these apart.
QList<EvaluationSession> EvaluationReportListController::loaded() const
{
    const QList<EvaluationSession> *value = m_entry->value().valueOrNull();
    return value ? *value : QList<EvaluationSession>();
}

QString EvaluationReportListController::displayName(const EvaluationSession &session) const
{
    if (!m_configuration.showStudentNames)
        return QStringLiteral("Evaluation Report");
    const QString name = session.studentName.trimmed();
    return name.isEmpty() ? session.studentId : name;
}

// Works on a copy and computes it on each call, so the cached list keeps its own order. The query
// ignores case and surrounding spaces, and a row stays if its display name, learner id or own id
// contains it.
QList<EvaluationSession> EvaluationReportListController::filtered() const
{
    using namespace evaluation_report_labels;
    QList<EvaluationSession> rows = loaded();
    if (m_pathFilter != QLatin1String("All"))
        rows.removeIf([this](const EvaluationSession &s) { return pathLabel(s) != m_pathFilter; });
    if (m_whereSavedFilter != QLatin1String("All"))
        rows.removeIf([this](const EvaluationSession &s) { return whereSavedLabel(s) != m_whereSavedFilter; });
    const QString q = m_query.trimmed().toLower();
    if (!q.isEmpty()) {
        rows.removeIf([this, &q](const EvaluationSession &s) {
            return !displayName(s).toLower().contains(q) && !s.studentId.toLower().contains(q)
                   && !s.id.toLower().contains(q);
        });
    }
    const bool oldest = m_dateOrder == QLatin1String("Oldest");
    // Any order other than "Oldest" puts the newest first. The stable sort leaves rows with equal
    // times in the order the store gave them, so they do not swap places between rebuilds.
    std::stable_sort(rows.begin(), rows.end(), [oldest](const EvaluationSession &a, const EvaluationSession &b) {
        return oldest ? a.lastUpdated < b.lastUpdated : b.lastUpdated < a.lastUpdated;
    });
    return rows;
}

void EvaluationReportListController::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT changed();
}

void EvaluationReportListController::setPathFilter(const QString &value)
{
    m_pathFilter = value;
    Q_EMIT changed();
}

void EvaluationReportListController::setWhereSavedFilter(const QString &value)
{
    m_whereSavedFilter = value;
    Q_EMIT changed();
}

void EvaluationReportListController::setDateOrder(const QString &value)
{
    m_dateOrder = value;
    Q_EMIT changed();
}

void EvaluationReportListController::toggleSelected(const QString &id)
{
    // remove() reports whether the id was there, so one call both deselects and tells whether to
    // select instead.
    if (!m_selected.remove(id))
        m_selected.insert(id);
    Q_EMIT changed();
}

// Replaces the selection instead of adding to it, so rows selected earlier but hidden by the
// present filters are dropped. Changing a filter does not touch the selection by itself.
void EvaluationReportListController::selectAllShown()
{
    m_selected.clear();
    for (const EvaluationSession &session : filtered())
        m_selected.insert(session.id);
    Q_EMIT changed();
}

void EvaluationReportListController::clearSelection()
{
    m_selected.clear();
    Q_EMIT changed();
}

void EvaluationReportListController::deselect(const QStringList &ids)
{
    for (const QString &id : ids)
        m_selected.remove(id);
    Q_EMIT changed();
}

void EvaluationReportListController::pruneSelection()
{
    const QList<EvaluationSession> *value = m_entry->value().valueOrNull();
    // Without a loaded value there is nothing to compare with, so the selection is kept instead of
    // being emptied.
    if (!value || m_selected.isEmpty())
        return;
    QSet<QString> ids;
    for (const EvaluationSession &session : *value)
        ids.insert(session.id);
    m_selected.intersect(ids);
}

// Nothing returned means the lookup has not finished or was never requested; an empty map means it
// failed.
std::optional<QVariantMap> EvaluationReportListController::studentRecord(const QString &sessionId) const
{
    const auto found = m_records.constFind(sessionId);
    if (found == m_records.cend())
        return std::nullopt;
    return *found;
}

// Callable repeatedly for the same session: a record that is known or on its way is not requested
// again. The first session of a learner starts the read, and others of that learner wait on the
// same SharedResult, so three sessions of one learner cost one lookup and give three
// studentRecordReady signals.
void EvaluationReportListController::requestStudentRecord(const EvaluationSession &session)
{
    if (m_records.contains(session.id) || m_pendingRecords.contains(session.id))
        return;
    m_pendingRecords.insert(session.id);
    auto &shared = m_byStudent[session.studentId];
    const bool first = !shared;
    if (first)
        shared = std::make_shared<SharedResult<std::optional<QVariantMap>>>();
    ErrorZone::launch(lookUp(this, m_recordGeneration, session, displayName(session), shared, first));
}

QCoro::Task<> EvaluationReportListController::lookUp(QPointer<EvaluationReportListController> self,
                                                     quint64 generation, EvaluationSession session,
                                                     QString displayName,
                                                     std::shared_ptr<SharedResult<std::optional<QVariantMap>>> shared,
                                                     bool first)
{
    // Only the first caller feeds the shared result; the others go straight to waiting for it
    // below.
    if (first)
        co_await feedSharedResult(readReportListStudent(session.studentId), *shared);
    QVariantMap record;
    try {
        const std::optional<QVariantMap> found = co_await *shared;
        // A learner without a row still gets a usable record, made from the session's learner id
        // and display name.
        record = found ? *found
                       : QVariantMap{{QStringLiteral("slug"), session.studentId},
                                     {QStringLiteral("name"), displayName},
                                     {QStringLiteral("avatar"), QString()}};
    } catch (...) {
        // The failure ends here and the empty record is stored below, so the session is not looked
        // up again until forgetRecords().
        qCWarning(lcEvaluation).noquote() << "[evaluation] learner lookup failed:"
                                          << describeError(std::current_exception());
    }
    // The controller may have been destroyed during the wait, or its records forgotten; a late
    // answer must not enter the new set. Testing self first is what makes reading its generation
    // valid.
    if (!self || generation != self->m_recordGeneration)
        co_return;
    self->m_pendingRecords.remove(session.id);
    // Stored before the signal, so a slot that calls studentRecord() finds it.
    self->m_records.insert(session.id, record);
    Q_EMIT self->studentRecordReady(session.id);
}

// Deletes one after another; an error stops the run, with the earlier ids already gone and the
// later ones untouched. Neither the selection nor the cached list is updated here: deselect() and
// refresh() do that.
QCoro::Task<> EvaluationReportListController::deleteSessions(QStringList ids)
{
    EvaluationLocalDb store(LocalDatabase::instance());
    for (const QString &id : ids)
        co_await store.deleteSession(id);
}

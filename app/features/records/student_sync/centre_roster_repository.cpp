#include "features/records/student_sync/centre_roster_repository.h"

#include "backend/auth/device_id_service.h"
#include "core/app_exception.h"
#include "core/app_config.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "data/database/learner_rows.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/firebase_auth.h"
#include "platform/firebase/firebase_firestore.h"
#include "platform/firebase/firestore_watch.h"
#include "platform/preferences.h"
#include "backend/session/app_session.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "core/utils/json_read.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <vector>

namespace rosterdocs = CentreRosterDocuments;

namespace {
CentreRosterRepository *s_rosterOverride = nullptr;

const QString kRosterServerUpdatedAt = QStringLiteral("updatedAt");
const QString kRosterServerLastChangedAt = QStringLiteral("lastChangedAt");

void logCentreRoster(const QString &line)
{
    qCWarning(lcStudentSync).noquote() << QStringLiteral("[centre.roster] ") + line;
}

QList<QVariantMap> rosterActiveOnly(QList<QVariantMap> rows)
{
    rows.removeIf([](const QVariantMap &row) { return !rosterdocs::isRosterActive(row); });
    return rows;
}

QList<QVariantMap> mappedCentreRoster(const QList<FirestoreDocument> &documents, const QString &centreId)
{
    QList<QVariantMap> rows;
    for (const FirestoreDocument &document : documents)
        if (std::optional<QVariantMap> row = rosterdocs::mapCloudToLocal(document.data, centreId); row && rosterdocs::isRosterActive(*row))
            rows.append(std::move(*row));
    rosterdocs::sortByName(rows);
    return rows;
}

// One learner document, or none when it is missing or cannot be read.
QCoro::Task<std::optional<FirestoreDocument>> readRosterLearnerQuietly(QStringList segments)
{
    try {
        FirebaseFirestore::checkDocumentPath(segments);
        co_return co_await FirebaseFirestore::instance().getDocument(segments);
    } catch (...) {
        co_return std::nullopt;
    }
}

// What this device last pushed to one cloud roster: a fingerprint per learner. Kept per tree (the
// backend, its project, the tenant and centre), so a roster never pushed to gets everything.
struct PushedRoster
{
    QHash<QString, QString> learners;
    bool migrated = false;
};

QString pushedRosterKey(const CentreRosterScope &scope)
{
    const QString tree = AppConfig::firestoreBase() + QLatin1Char('|') + FirebaseApp::app().options().projectId
        + QLatin1Char('|') + scope.tenantDoc().join(QLatin1Char('/')) + QLatin1Char('|') + scope.centreId;
    return QStringLiteral("centre_roster_pushed_v1_")
        + QString::fromLatin1(QCryptographicHash::hash(tree.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

// The last text read or written per key and what it holds: a pass parses the text again only when
// it changed under it.
struct KnownPushedRoster
{
    QString text;
    PushedRoster roster;
};

QHash<QString, KnownPushedRoster> &knownPushedRosters()
{
    static QHash<QString, KnownPushedRoster> s_known;
    return s_known;
}

PushedRoster readPushedRoster(const CentreRosterScope &scope)
{
    const QString key = pushedRosterKey(scope);
    const QString text = Preferences::instance().getString(key).value_or(QString());
    if (const auto known = knownPushedRosters().constFind(key); known != knownPushedRosters().cend() && known->text == text)
        return known->roster;
    PushedRoster pushed;
    const QJsonObject stored = QJsonDocument::fromJson(text.toUtf8()).object();
    const QJsonObject learners = stored.value(QLatin1String("learners")).toObject();
    for (auto it = learners.begin(); it != learners.end(); ++it)
        pushed.learners.insert(it.key(), it.value().toString());
    pushed.migrated = stored.value(QLatin1String("migrated")).toBool();
    knownPushedRosters().insert(key, KnownPushedRoster{text, pushed});
    return pushed;
}

void writePushedRoster(const CentreRosterScope &scope, const PushedRoster &pushed)
{
    QJsonObject learners;
    for (auto it = pushed.learners.cbegin(); it != pushed.learners.cend(); ++it)
        learners.insert(it.key(), it.value());
    const QJsonObject stored{{QStringLiteral("learners"), learners}, {QStringLiteral("migrated"), pushed.migrated}};
    const QString key = pushedRosterKey(scope);
    const QString text = QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact));
    // A write the file refuses is logged by the store; the roster is then pushed again after a restart.
    Preferences::instance().setString(key, text);
    knownPushedRosters().insert(key, KnownPushedRoster{text, pushed});
}

// One learner's documents as one commit: the tenant's change time, the learner, its class and group.
FirestoreWriteBatch learnerWrites(const QVariantMap &row, const CentreRosterScope &scope, qint64 nowMs)
{
    const QString slug = rosterdocs::rowSlug(row);
    // The slug is the document id: one that is not a single segment sends nothing at all.
    FirebaseFirestore::checkDocumentPath({QStringLiteral("students"), slug});
    FirestoreWriteBatch batch;
    batch.setMerge(scope.tenantDoc(), {{QStringLiteral("updatedAtMs"), nowMs}}, {kRosterServerUpdatedAt});
    batch.setMerge(scope.studentDoc(slug), rosterdocs::learnerDocument(row, scope, DeviceIdService::getDeviceId(), nowMs),
                   {kRosterServerUpdatedAt});
    if (const auto classDoc = rosterdocs::classDocument(row, scope))
        batch.setMerge(scope.classDoc(classDoc->first), classDoc->second, {kRosterServerUpdatedAt});
    if (const auto groupDoc = rosterdocs::groupDocument(row, scope))
        batch.setMerge(scope.groupDoc(groupDoc->first), groupDoc->second, {kRosterServerUpdatedAt});
    return batch;
}

// The learner's documents without their change time: equal fingerprints, nothing new to push.
QString computeLearnerFingerprint(const QVariantMap &row, const CentreRosterScope &scope)
{
    QVariantMap learner = rosterdocs::learnerDocument(row, scope, DeviceIdService::getDeviceId(), 0);
    learner.remove(QStringLiteral("updatedAtMs"));
    QJsonObject documents{{QStringLiteral("learner"), QJsonObject::fromVariantMap(learner)}};
    if (const auto classDoc = rosterdocs::classDocument(row, scope))
        documents.insert(QStringLiteral("class:") + classDoc->first, QJsonObject::fromVariantMap(classDoc->second));
    if (const auto groupDoc = rosterdocs::groupDocument(row, scope))
        documents.insert(QStringLiteral("group:") + groupDoc->first, QJsonObject::fromVariantMap(groupDoc->second));
    return QString::fromLatin1(
        QCryptographicHash::hash(QJsonDocument(documents).toJson(QJsonDocument::Compact), QCryptographicHash::Sha256).toHex());
}

// Per roster and learner, the row last fingerprinted and its fingerprint: an unchanged row is not
// turned into documents again on the next pass.
struct KnownFingerprint
{
    QVariantMap row;
    QString fingerprint;
};

QString learnerFingerprint(const QVariantMap &row, const CentreRosterScope &scope, const QString &slug)
{
    static QHash<QString, QHash<QString, KnownFingerprint>> s_known;
    QHash<QString, KnownFingerprint> &roster =
        s_known[scope.key() + QLatin1Char('|') + scope.actingUserId + QLatin1Char('|') + DeviceIdService::getDeviceId()];
    if (const auto known = roster.constFind(slug); known != roster.cend() && known->row == row)
        return known->fingerprint;
    QString fingerprint = computeLearnerFingerprint(row, scope);
    roster.insert(slug, KnownFingerprint{row, fingerprint});
    return fingerprint;
}

QCoro::Task<> storeRosterRowsQuietly(QList<QVariantMap> rows, QString centreId)
{
    try {
        co_await LearnerRows::upsertStudentsFromApi(rows, centreId);
    } catch (...) {
        logCentreRoster(QStringLiteral("background local cache update failed centre=%1: %2")
                      .arg(centreId, describeError(std::current_exception())));
    }
}
} // namespace

CentreRosterRepository &CentreRosterRepository::instance()
{
    static CentreRosterRepository s_instance;
    return s_rosterOverride ? *s_rosterOverride : s_instance;
}

void CentreRosterRepository::setInstanceForTesting(CentreRosterRepository *repository)
{
    s_rosterOverride = repository;
}

namespace {

// The signed-in staff session the roster is mirrored for; none without a cloud app, when signed out
// or for any other role.
std::optional<AppSession> rosterSession()
{
    if (!FirebaseApp::hasDefaultApp())
        return std::nullopt;
    SessionManager *manager = SessionRuntime::manager();
    if (!manager || !manager->session().signedIn)
        return std::nullopt;
    AppSession session = manager->session();
    if (session.role != UserRole::institutionAdmin && session.role != UserRole::institutionStaff
        && session.role != UserRole::superAdmin)
        return std::nullopt;
    return session;
}

} // namespace

QCoro::Task<std::optional<CentreRosterScope>> CentreRosterRepository::resolveScope(QString centreHint) const
{
    const std::optional<AppSession> staff = rosterSession();
    if (!staff)
        co_return std::nullopt;
    const AppSession &session = *staff;

    CentreRosterScope scope;
    scope.tenantId = session.activeTenantId.value_or(QString()).trimmed();
    scope.centreId = centreHint.trimmed();
    if (scope.centreId.isEmpty())
        scope.centreId = session.centreId.value_or(QString()).trimmed();
    if (scope.centreId.isEmpty() && session.bootstrap && !session.bootstrap->centres.isEmpty()) {
        const QVariantMap centre = session.bootstrap->centres.first().toVariantMap();
        scope.centreId = rosterdocs::firstNonEmpty(centre, {"centreId", "centre_id", "franchiseSlug", "franchise_slug", "id"});
    }
    try {
        if (const std::optional<FirebaseUser> user = co_await FirebaseAuth::instance().currentUser())
            scope.actingUserId = user->uid.trimmed();
    } catch (...) {
        // An unreadable cloud identity leaves the session's user.
    }
    if (scope.actingUserId.isEmpty())
        scope.actingUserId = session.userId.trimmed();
    if (scope.tenantId.isEmpty() || scope.centreId.isEmpty() || scope.actingUserId.isEmpty())
        co_return std::nullopt;
    co_return scope;
}

QCoro::Task<> CentreRosterRepository::syncStudentBySlug(QString studentSlug, QString franchiseId)
{
    const QString slug = studentSlug.trimmed();
    // Nothing is read from the device when there is no cloud roster to write to.
    if (slug.isEmpty() || !rosterSession())
        co_return;
    std::optional<QVariantMap> row;
    try {
        row = co_await LearnerRows::getStudentByNumber(slug);
    } catch (...) {
        logCentreRoster(QStringLiteral("sync failed slug=%1: %2").arg(slug, describeError(std::current_exception())));
        co_return;
    }
    if (row)
        co_await syncStudentRow(*row, franchiseId);
}

QCoro::Task<> CentreRosterRepository::syncStudentRow(QVariantMap row, QString franchiseId)
{
    const QString slug = rosterdocs::rowSlug(row);
    if (slug.isEmpty())
        co_return;
    const QString hint = franchiseId.trimmed().isEmpty() ? textOf(row.value(QStringLiteral("franchise_id"))).trimmed()
                                                         : franchiseId.trimmed();
    const std::optional<CentreRosterScope> scope = co_await resolveScope(hint);
    if (!scope)
        co_return;
    QString error;
    try {
        co_await FirebaseFirestore::instance().commit(learnerWrites(row, *scope, Clock::nowMs()));
        scheduleCounts(*scope);
        co_return;
    } catch (...) {
        error = describeError(std::current_exception());
    }
    logCentreRoster(QStringLiteral("sync failed tenant=%1 centre=%2 slug=%3: %4").arg(scope->tenantId, scope->centreId, slug, error));
}

QCoro::Task<> CentreRosterRepository::syncStoredStudents(QStringList studentSlugs, QString franchiseId)
{
    studentSlugs.removeAll(QString());
    if (studentSlugs.isEmpty() || !rosterSession())
        co_return;
    const std::optional<CentreRosterScope> scope = co_await resolveScope(franchiseId.trimmed());
    if (!scope)
        co_return;
    try {
        const QList<QVariantMap> rows = co_await LearnerRows::getStudentsBySlugs(studentSlugs);
        co_await pushRows(*scope, rows);
    } catch (...) {
        logCentreRoster(QStringLiteral("sync of stored learners failed tenant=%1 centre=%2: %3")
                            .arg(scope->tenantId, scope->centreId, describeError(std::current_exception())));
    }
}

QCoro::Task<qsizetype> CentreRosterRepository::pushRows(CentreRosterScope scope, QList<QVariantMap> rows)
{
    const QString key = scope.key();
    std::optional<SharedResult<void>> previous;
    if (const auto found = m_passTails.find(key); found != m_passTails.end())
        previous = found->second;
    SharedResult<void> mine;
    m_passTails[key] = mine;
    // Completed however the pass ends, so the next pass of the roster never waits for ever.
    struct PassEnd
    {
        std::map<QString, SharedResult<void>> &tails;
        QString key;
        SharedResult<void> result;
        ~PassEnd()
        {
            if (const auto found = tails.find(key); found != tails.end() && found->second == result)
                tails.erase(found);
            result.complete();
        }
    } end{m_passTails, key, mine};
    if (previous)
        co_await *previous;

    PushedRoster pushed = readPushedRoster(scope);
    struct Due
    {
        QVariantMap row;
        QString slug;
        QString fingerprint;
    };
    std::vector<Due> due;
    for (const QVariantMap &row : std::as_const(rows)) {
        const QString slug = rosterdocs::rowSlug(row);
        if (slug.isEmpty())
            continue;
        QString fingerprint = learnerFingerprint(row, scope, slug);
        if (pushed.learners.value(slug) != fingerprint)
            due.push_back({row, slug, std::move(fingerprint)});
    }
    if (due.empty())
        co_return 0;

    const std::optional<FirestoreBearer> bearer = co_await FirebaseFirestore::signedInBearer();
    const FirebaseFirestore &firestore = FirebaseFirestore::instance();
    qsizetype sent = 0;
    for (std::size_t start = 0; start < due.size(); start += kPushGroup) {
        const std::size_t stop = std::min(due.size(), start + kPushGroup);
        // Started together; a learner whose writes cannot be built is left for a later pass.
        std::vector<std::optional<QCoro::Task<>>> group;
        for (std::size_t i = start; i < stop; ++i) {
            try {
                group.emplace_back(firestore.commit(learnerWrites(due.at(i).row, scope, Clock::nowMs()), bearer));
            } catch (...) {
                group.emplace_back(std::nullopt);
                logCentreRoster(QStringLiteral("sync failed tenant=%1 centre=%2 slug=%3: %4")
                                    .arg(scope.tenantId, scope.centreId, due.at(i).slug, describeError(std::current_exception())));
            }
        }
        for (std::size_t i = start; i < stop; ++i) {
            std::optional<QCoro::Task<>> &commit = group.at(i - start);
            if (!commit)
                continue;
            try {
                co_await std::move(*commit);
                pushed.learners.insert(due.at(i).slug, due.at(i).fingerprint);
                ++sent;
            } catch (...) {
                logCentreRoster(QStringLiteral("sync failed tenant=%1 centre=%2 slug=%3: %4")
                                    .arg(scope.tenantId, scope.centreId, due.at(i).slug, describeError(std::current_exception())));
            }
        }
    }
    if (sent > 0) {
        writePushedRoster(scope, pushed);
        scheduleCounts(scope);
    }
    co_return sent;
}

QCoro::Task<> CentreRosterRepository::deactivateStudent(QString studentSlug)
{
    const QString slug = studentSlug.trimmed();
    if (slug.isEmpty())
        co_return;
    const std::optional<CentreRosterScope> scope = co_await resolveScope(QString());
    if (!scope)
        co_return;
    QString error;
    try {
        FirebaseFirestore::checkDocumentPath({QStringLiteral("students"), slug});
        const QVariantMap fields{
            {QStringLiteral("schemaVersion"), 1},
            {QStringLiteral("studentSlug"), slug},
            {QStringLiteral("centreId"), scope->centreId},
            {QStringLiteral("tenantId"), scope->tenantId},
            {QStringLiteral("active"), false},
            {QStringLiteral("status"), QStringLiteral("inactive")},
            {QStringLiteral("updatedAtMs"), Clock::nowMs()},
            {QStringLiteral("updatedBy"), scope->actingUserId},
        };
        co_await FirebaseFirestore::instance().setMerge(scope->studentDoc(slug), fields, {kRosterServerUpdatedAt});
        scheduleCounts(*scope);
        co_return;
    } catch (...) {
        error = describeError(std::current_exception());
    }
    logCentreRoster(QStringLiteral("deactivate failed tenant=%1 centre=%2 slug=%3: %4").arg(scope->tenantId, scope->centreId, slug, error));
}

void CentreRosterRepository::scheduleCounts(const CentreRosterScope &scope)
{
    // Replacing the handle cancels the pending timer of the same centre.
    m_countTimers[scope.key()] = m_timers->singleShot(kCountsDelay, [this, scope] {
        ErrorZone::launch(updateCounts(scope));
    });
}

QCoro::Task<> CentreRosterRepository::updateCounts(CentreRosterScope scope)
{
    try {
        const QList<FirestoreDocument> documents = co_await FirebaseFirestore::instance().runQuery(
            scope.queryParent(), QStringLiteral("students"), {{QStringLiteral("centreId"), scope.centreId}});
        const qsizetype active = std::count_if(documents.begin(), documents.end(), [](const FirestoreDocument &document) {
            const QVariant value = document.data.value(QStringLiteral("active"));
            return value.typeId() == QMetaType::Bool && value.toBool();
        });
        const QVariantMap fields{
            {QStringLiteral("schemaVersion"), 1},
            {QStringLiteral("centreId"), scope.centreId},
            {QStringLiteral("studentCount"), documents.size()},
            {QStringLiteral("activeStudentCount"), active},
            {QStringLiteral("lastChangedBy"), scope.actingUserId},
        };
        co_await FirebaseFirestore::instance().setMerge(scope.rosterMetaDoc(), fields, {kRosterServerLastChangedAt});
    } catch (...) {
        logCentreRoster(QStringLiteral("metadata update failed tenant=%1 centre=%2: %3")
                      .arg(scope.tenantId, scope.centreId, describeError(std::current_exception())));
    }
}

QCoro::Task<> CentreRosterRepository::reconcileCentreRoster(QString centreId)
{
    const std::optional<CentreRosterScope> scope = co_await resolveScope(centreId.trimmed());
    if (!scope)
        co_return;
    SingleFlight<void> flight = m_pushes[scope->key()];
    try {
        co_await flight.run([this, scope = *scope] { return pushScope(scope); });
    } catch (...) {
        // The push logs its own failures.
    }
}

QCoro::Task<> CentreRosterRepository::pushScope(CentreRosterScope scope)
{
    try {
        const QList<QVariantMap> rows = co_await LearnerRows::getStudentsForFranchise(scope.centreId);
        const qsizetype sent = co_await pushRows(scope, rows);
        // A roster already marked and given nothing new gets no write at all.
        if (sent == 0 && readPushedRoster(scope).migrated)
            co_return;
        co_await markMigration(scope, rows.size());
        PushedRoster pushed = readPushedRoster(scope);
        pushed.migrated = true;
        writePushedRoster(scope, pushed);
    } catch (...) {
        logCentreRoster(QStringLiteral("background reconciliation failed tenant=%1 centre=%2: %3")
                      .arg(scope.tenantId, scope.centreId, describeError(std::current_exception())));
    }
}

QCoro::Task<> CentreRosterRepository::markMigration(CentreRosterScope scope, qsizetype count)
{
    const QVariantMap fields{
        {QStringLiteral("schemaVersion"), 1},
        {QStringLiteral("centreId"), scope.centreId},
        {QStringLiteral("lastChangedBy"), scope.actingUserId},
        {QStringLiteral("migrationVersion"), 1},
        {QStringLiteral("localToFirestoreMigrationComplete"), true},
        {QStringLiteral("migratedAt"), Clock::localTimestamp()},
        {QStringLiteral("migratedBy"), scope.actingUserId},
        {QStringLiteral("migratedDeviceId"), DeviceIdService::getDeviceId()},
        {QStringLiteral("localStudentCount"), count},
    };
    co_await FirebaseFirestore::instance().setMerge(scope.rosterMetaDoc(), fields, {kRosterServerLastChangedAt});
}

QCoro::Task<QList<QVariantMap>> CentreRosterRepository::queryRoster(CentreRosterScope scope) const
{
    co_return (co_await queryRosterDocuments(std::move(scope))).first;
}

QCoro::Task<std::pair<QList<QVariantMap>, QList<FirestoreDocument>>>
CentreRosterRepository::queryRosterDocuments(CentreRosterScope scope) const
{
    QList<FirestoreDocument> documents = co_await FirebaseFirestore::instance().runQuery(
        scope.queryParent(), QStringLiteral("students"), {{QStringLiteral("centreId"), scope.centreId}});
    QList<QVariantMap> rows = mappedCentreRoster(documents, scope.centreId);
    // The watch compares names and update times only.
    for (FirestoreDocument &document : documents)
        document.data.clear();
    co_return std::pair{std::move(rows), std::move(documents)};
}

QCoro::Task<> CentreRosterRepository::copyLocally(CentreRosterScope scope, QList<QVariantMap> rows)
{
    try {
        const QString key = rosterdocs::rosterCopyKey(scope);
        const QString copy = rosterdocs::rosterCopyText(scope, rows);
        if (Preferences::instance().getString(key) != copy)
            Preferences::instance().setString(key, copy);
        co_await LearnerRows::upsertStudentsFromApi(rows, scope.centreId);
    } catch (...) {
        logCentreRoster(QStringLiteral("background local cache update failed tenant=%1 centre=%2: %3")
                      .arg(scope.tenantId, scope.centreId, describeError(std::current_exception())));
    }
}

QCoro::Task<QList<QVariantMap>> CentreRosterRepository::loadRoster(QString centreId)
{
    co_return (co_await sharedLoad(std::move(centreId))).rows;
}

QCoro::Task<CentreRosterRepository::RosterLoad> CentreRosterRepository::sharedLoad(QString centreId)
{
    const QString centre = centreId.trimmed();
    SingleFlight<RosterLoad> flight = m_loads[centre];
    co_return co_await flight.run([this, centre] { return readRoster(centre); });
}

QCoro::Task<CentreRosterRepository::RosterLoad> CentreRosterRepository::readRoster(QString centreId)
{
    const QString centre = centreId;
    QList<QVariantMap> fallback;
    if (!centre.isEmpty()) {
        fallback = rosterActiveOnly(co_await LearnerRows::getStudentsForFranchise(centre));
        rosterdocs::sortByName(fallback);
    }
    const std::optional<CentreRosterScope> scope = co_await resolveScope(centre);
    if (!scope)
        co_return RosterLoad{fallback, std::nullopt};
    ErrorZone::launch(reconcileCentreRoster(scope->centreId));
    QString error;
    try {
        auto [rows, names] = co_await queryRosterDocuments(*scope);
        ErrorZone::launch(copyLocally(*scope, rows));
        co_return RosterLoad{std::move(rows), std::move(names)};
    } catch (...) {
        error = describeError(std::current_exception());
    }
    logCentreRoster(QStringLiteral("remote load failed tenant=%1 centre=%2: %3").arg(scope->tenantId, scope->centreId, error));
    const QList<QVariantMap> copy = rosterdocs::rosterCopyRows(Preferences::instance().getString(rosterdocs::rosterCopyKey(*scope)).value_or(QString()));
    co_return RosterLoad{copy.isEmpty() ? fallback : rosterActiveOnly(copy), std::nullopt};
}

std::unique_ptr<RosterWatch> CentreRosterRepository::watchRoster(QString centreId)
{
    auto watch = std::make_unique<RosterWatch>();
    ErrorZone::launch(runWatch(QPointer<RosterWatch>(watch.get()), centreId.trimmed()), watch.get());
    return watch;
}

QCoro::Task<> CentreRosterRepository::runWatch(QPointer<RosterWatch> watch, QString centreId)
{
    // The caller connects to the watch before the first list arrives.
    co_await yieldToEventLoop();
    RosterLoad loaded;
    try {
        loaded = co_await sharedLoad(centreId);
    } catch (...) {
        const QString error = describeError(std::current_exception());
        logCentreRoster(QStringLiteral("roster load failed centre=%1: %2").arg(centreId, error));
        if (watch)
            Q_EMIT watch->failed(error);
        co_return;
    }
    if (!watch)
        co_return;
    Q_EMIT watch->changed(loaded.rows);
    const std::optional<CentreRosterScope> scope = co_await resolveScope(centreId);
    if (!scope || !watch)
        co_return;
    FirestoreWatch *live = FirestoreWatch::query(scope->queryParent(), QStringLiteral("students"),
                                                 {{QStringLiteral("centreId"), scope->centreId}}, m_watchPeriod, watch.data());
    QObject::connect(live, &FirestoreWatch::changed, watch.data(), [this, watch, scope = *scope] {
        ErrorZone::launch(readWatchList(watch, scope), watch.data());
    });
    QObject::connect(live, &FirestoreWatch::failed, watch.data(), [watch](const QString &error) {
        if (watch)
            Q_EMIT watch->failed(error);
    });
    // The roster just read is the watch's first result: it is not read again at once.
    if (loaded.cloudNames)
        live->startFrom(*loaded.cloudNames);
    else
        live->start();
}

QCoro::Task<> CentreRosterRepository::readWatchList(QPointer<RosterWatch> watch, CentreRosterScope scope)
{
    QList<QVariantMap> rows;
    try {
        rows = co_await queryRoster(scope);
    } catch (...) {
        if (watch)
            Q_EMIT watch->failed(describeError(std::current_exception()));
        co_return;
    }
    ErrorZone::launch(copyLocally(scope, rows));
    if (watch)
        Q_EMIT watch->changed(rows);
}

QCoro::Task<std::optional<QVariantMap>> CentreRosterRepository::loadStudent(QString key)
{
    const QString slug = key.trimmed();
    if (slug.isEmpty())
        co_return std::nullopt;
    const std::optional<CentreRosterScope> scope = co_await resolveScope(QString());
    if (!scope)
        co_return co_await LearnerRows::getStudentByNumber(slug);
    ErrorZone::launch(reconcileCentreRoster(scope->centreId));
    QString error;
    try {
        FirebaseFirestore::checkDocumentPath({QStringLiteral("students"), slug});
        const std::optional<FirestoreDocument> document = co_await FirebaseFirestore::instance().getDocument(scope->studentDoc(slug));
        if (document) {
            if (std::optional<QVariantMap> row = rosterdocs::mapCloudToLocal(document->data, scope->centreId)) {
                co_await LearnerRows::upsertStudentFromApi(*row, scope->centreId);
                co_return row;
            }
        }
    } catch (...) {
        error = describeError(std::current_exception());
    }
    if (!error.isEmpty())
        logCentreRoster(QStringLiteral("loadStudent failed slug=%1: %2").arg(slug, error));
    co_return co_await LearnerRows::getStudentByNumber(slug);
}

namespace {
QStringList uniqueTrimmedKeys(const QStringList &slugs)
{
    QStringList keys;
    QSet<QString> seen;
    for (const QString &slug : slugs) {
        const QString key = slug.trimmed();
        if (key.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        keys.append(key);
    }
    return keys;
}

void sortStoredByName(QList<QVariantMap> &rows)
{
    // Each name read once, not at every comparison.
    std::vector<std::pair<QString, qsizetype>> names;
    names.reserve(size_t(rows.size()));
    for (qsizetype index = 0; index < rows.size(); ++index)
        names.emplace_back(textOf(rows.at(index).value(QStringLiteral("name"))), index);
    std::stable_sort(names.begin(), names.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<QVariantMap> sorted;
    sorted.reserve(rows.size());
    for (const auto &name : names)
        sorted.append(std::move(rows[name.second]));
    rows = std::move(sorted);
}
} // namespace

QCoro::Task<QList<QVariantMap>> CentreRosterRepository::loadStoredStudentsBySlugs(QStringList slugs)
{
    const QStringList keys = uniqueTrimmedKeys(slugs);
    if (keys.isEmpty())
        co_return QList<QVariantMap>{};
    QList<QVariantMap> local = co_await LearnerRows::getStudentsBySlugs(keys);
    sortStoredByName(local);
    co_return local;
}

QCoro::Task<QList<QVariantMap>> CentreRosterRepository::loadStudentsBySlugs(QStringList slugs)
{
    const QStringList keys = uniqueTrimmedKeys(slugs);
    if (keys.isEmpty())
        co_return QList<QVariantMap>{};
    const std::optional<CentreRosterScope> scope = co_await resolveScope(QString());
    QList<QVariantMap> local = co_await LearnerRows::getStudentsBySlugs(keys);
    if (!scope) {
        sortStoredByName(local);
        co_return local;
    }
    ErrorZone::launch(reconcileCentreRoster(scope->centreId));

    QStringList order;
    QHash<QString, QVariantMap> entries;
    for (const QVariantMap &row : std::as_const(local)) {
        const QString slug = rosterdocs::rowSlug(row);
        if (!entries.contains(slug))
            order.append(slug);
        entries.insert(slug, row);
    }
    QList<QVariantMap> cloudRows;
    if (keys.size() <= kReadGroup) {
        std::vector<QCoro::Task<std::optional<FirestoreDocument>>> group;
        for (const QString &key : std::as_const(keys))
            group.push_back(readRosterLearnerQuietly(scope->studentDoc(key)));
        for (auto &read : group) {
            const std::optional<FirestoreDocument> document = co_await std::move(read);
            if (!document)
                continue;
            if (std::optional<QVariantMap> row = rosterdocs::mapCloudToLocal(document->data, scope->centreId))
                cloudRows.append(std::move(*row));
        }
    } else {
        // Many learners: the centre's roster in one query rather than a read per learner; a learner
        // it does not hold keeps its row of this device.
        const QSet<QString> wanted(keys.begin(), keys.end());
        try {
            const QList<FirestoreDocument> documents = co_await FirebaseFirestore::instance().runQuery(
                scope->queryParent(), QStringLiteral("students"), {{QStringLiteral("centreId"), scope->centreId}});
            for (const FirestoreDocument &document : documents) {
                std::optional<QVariantMap> row = rosterdocs::mapCloudToLocal(document.data, scope->centreId);
                if (row && (wanted.contains(rosterdocs::rowSlug(*row))
                            || wanted.contains(textOf(row->value(QStringLiteral("studentNumber"))).trimmed())))
                    cloudRows.append(std::move(*row));
            }
        } catch (...) {
            logCentreRoster(QStringLiteral("roster read failed tenant=%1 centre=%2: %3")
                                .arg(scope->tenantId, scope->centreId, describeError(std::current_exception())));
        }
    }
    for (const QVariantMap &row : std::as_const(cloudRows)) {
        const QString slug = rosterdocs::rowSlug(row);
        if (!entries.contains(slug))
            order.append(slug);
        entries.insert(slug, row);
    }
    if (!cloudRows.isEmpty())
        ErrorZone::launch(storeRosterRowsQuietly(cloudRows, scope->centreId));
    QList<QVariantMap> rows;
    for (const QString &slug : std::as_const(order))
        rows.append(entries.value(slug));
    rosterdocs::sortByName(rows);
    co_return rows;
}

#include "moc_centre_roster_repository.cpp"

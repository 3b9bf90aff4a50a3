/*
 * Loads the institution dashboard and the catch-ups, each merged from the local cache, the mirror
 * and the API. A load reads both copies first, because they are merged into a good answer as well
 * as standing in for a refused one. The public loads only pass the shared pointers on to
 * coroutines in the anonymous namespace, which do the work and call back into the static merge
 * functions. The dashboard has one more source: when the API gave nothing and the copies hold no
 * students, the gateway is asked for them. Two flags shared by the whole process decide whether an
 * endpoint is still asked.
 */
#include "backend/app_contract/kestrova_repository.h"

#include "backend/api/gateway_api_client.h"
#include "backend/api/learner_list_reads.h"
#include "backend/app_contract/kestrova_api_client.h"
#include "backend/app_contract/kestrova_api_error.h"
#include "backend/app_contract/kestrova_firestore_store.h"
#include "backend/app_contract/kestrova_local_cache.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <initializer_list>

namespace {
// One flag per endpoint, so a 404 for the dashboard leaves the catch-ups still asked. Once a flag
// is true, a load goes from the copies straight to its fallback.
bool s_dashboardApiUnavailable = false;
bool s_catchupsApiUnavailable = false;

// Passed to both stores on load and on save, so a snapshot is looked up under the kind it was
// written with.
const QString kInstitutionKind = QStringLiteral("institution");

// The statuses a load answers from the device copies instead of failing.
bool answeredFromCopies(const KestrovaApiError &error)
{
    // An error without a status gives false and is rethrown by the loads, as is a 500. True
    // implies that a status is present, which the handlers rely on when they dereference it.
    const std::optional<int> &status = error.statusCode();
    return status && (*status == 401 || *status == 404 || *status == 422);
}

// Items in first-seen order; an item whose key was seen replaces the earlier one in its place.
template<typename T>
class RepositoryOrderedMap
{
public:
    // Putting a, b and then a newer a gives the newer a followed by b.
    void put(const QString &key, const T &item)
    {
        // The stored indices stay right because nothing is ever removed or reordered.
        if (const auto place = m_placeOf.constFind(key); place != m_placeOf.cend()) {
            m_items[*place] = item;
        } else {
            // The size before the append is the new item's index, so this must come ahead of the
            // append.
            m_placeOf.insert(key, m_items.size());
            m_items.append(item);
        }
    }
    void reserve(qsizetype size)
    {
        m_placeOf.reserve(size);
        m_items.reserve(size);
    }
    const QList<T> &items() const { return m_items; }

private:
    QHash<QString, qsizetype> m_placeOf;
    QList<T> m_items;
};

// A gateway value's text form, untrimmed; none when absent or null.
std::optional<QString> gatewayTextOf(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    switch (value.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return std::nullopt;
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers take the integer path because QString::number on a double keeps six
        // significant digits: 1234567 would come out as 1.23457e+06. A fraction such as 2.5 stays
        // "2.5".
        if (number == static_cast<double>(static_cast<qint64>(number)))
            return QString::number(static_cast<qint64>(number));
        return QString::number(number);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return std::nullopt;
}

// The order of the keys is their priority. An empty string counts as present and ends the search;
// only an absent or null value moves on to the next key.
std::optional<QString> firstGatewayText(const QJsonObject &json, std::initializer_list<QString> keys)
{
    for (const QString &key : keys) {
        if (std::optional<QString> text = gatewayTextOf(json, key))
            return text;
    }
    return std::nullopt;
}

// Keeps a missing copy apart from an empty one, which the merge needs to choose whose summary to
// use.
std::optional<DashboardSnapshot> institutionRecordOf(const std::optional<DashboardSnapshotDto> &dto)
{
    if (!dto)
        return std::nullopt;
    return dto->toDomain(DashboardKind::institution);
}

QList<Catchup> catchupRecordsOf(const QList<CatchupDto> &dtos)
{
    QList<Catchup> records;
    records.reserve(dtos.size());
    for (const CatchupDto &dto : dtos)
        records.append(dto.toDomain());
    return records;
}

// The parameters are taken by value so that they live in the coroutine frame across the wait; the
// reader lambda holds its own copies too.
QCoro::Task<QList<StudentSummary>> studentsFromGateway(std::shared_ptr<GatewayApiClient> gateway, QString franchiseId)
{
    QList<QJsonObject> rows;
    try {
        rows = co_await LearnerListReads::read(franchiseId, LearnerListReads::Reader::DashboardSummary,
                                               [gateway, franchiseId]() { return gateway->getStudents(franchiseId); });
    } catch (...) {
        // A failed read looks the same as a centre without learners, and the dashboard load then
        // keeps its merged result unchanged.
        co_return QList<StudentSummary>();
    }
    QList<StudentSummary> students;
    for (const QJsonObject &row : std::as_const(rows)) {
        StudentSummary::Fields fields;
        fields.slug = firstGatewayText(row, {QStringLiteral("slug"), QStringLiteral("student_slug")}).value_or(QString());
        // The slug is the merge key, so a row without one is dropped. Only the test trims: " a1 "
        // is stored with its spaces, and the merge trims it again for its key.
        if (fields.slug.trimmed().isEmpty())
            continue;
        fields.displayName = firstGatewayText(row, {QStringLiteral("display_name"), QStringLiteral("displayName"),
                                                    QStringLiteral("name"), QStringLiteral("studentName")})
                                 .value_or(QString());
        // The codes stay optional, so an absent code is not turned into an empty one.
        fields.levelCode = firstGatewayText(row, {QStringLiteral("level_code"), QStringLiteral("levelCode")});
        fields.storyCode = firstGatewayText(row, {QStringLiteral("story_code"), QStringLiteral("storyCode")});
        students.append(StudentSummary(std::move(fields)));
    }
    co_return students;
}

// The cache is written first, and an exception from it ends the function before the mirror is
// touched. The loads await this, so their caller gets the snapshot only after both writes.
QCoro::Task<> writeDashboardBack(std::shared_ptr<KestrovaLocalCache> cache, std::shared_ptr<KestrovaFirestoreStore> mirror,
                                 QString franchiseId, DashboardSnapshotDto snapshot)
{
    co_await cache->saveDashboardSnapshot(franchiseId, kInstitutionKind, snapshot);
    co_await mirror->saveDashboardSnapshot(franchiseId, kInstitutionKind, snapshot);
}

// Runs on its own copies of the pointers and never touches a repository object. It ends in one of
// two ways: the API's answer merged over the copies, or the copies alone, topped up from the
// gateway if they have no students.
QCoro::Task<DashboardSnapshot> loadDashboardFrom(std::shared_ptr<KestrovaApiClient> api, std::shared_ptr<KestrovaLocalCache> cache,
                                                 std::shared_ptr<KestrovaFirestoreStore> mirror,
                                                 std::shared_ptr<GatewayApiClient> gateway, QString day, QString franchiseId)
{
    const std::optional<DashboardSnapshot> cached =
        institutionRecordOf(co_await cache->loadDashboardSnapshot(franchiseId, kInstitutionKind));
    const std::optional<DashboardSnapshot> cloud =
        institutionRecordOf(co_await mirror->loadDashboardSnapshot(franchiseId, kInstitutionKind));

    // A refused request leaves the answer empty and control falls through to the copies. The
    // fallback sits after the handler because C++ does not allow co_await inside a catch block.
    if (!s_dashboardApiUnavailable) {
        std::optional<DashboardSnapshotDto> answer;
        try {
            answer = co_await api->getInstitutionDashboard(day, franchiseId);
        } catch (const KestrovaApiError &error) {
            if (!answeredFromCopies(error))
                throw;
            // 401 and 422 leave the flag alone, so the next load asks the API again.
            if (*error.statusCode() == 404)
                s_dashboardApiUnavailable = true;
        }
        if (answer) {
            // The API goes in last and wins on a shared key, while items known only to a copy are
            // kept.
            const DashboardSnapshot merged = KestrovaRepositoryImpl::mergeDashboardSnapshots(
                cached, cloud, DashboardKind::institution, answer->toDomain(DashboardKind::institution));
            co_await writeDashboardBack(cache, mirror, franchiseId, merged.toDto());
            co_return merged;
        }
    }

    DashboardSnapshot result = KestrovaRepositoryImpl::mergeDashboardSnapshots(cached, cloud, DashboardKind::institution, std::nullopt);
    // The gateway is a last resort: one student in either copy is enough to skip it.
    if (result.students().isEmpty()) {
        QList<StudentSummary> students = co_await studentsFromGateway(gateway, franchiseId);
        if (!students.isEmpty()) {
            DashboardSnapshot::Fields fields;
            // The summary is built anew because the merged one does not count the gateway's
            // students. With 12 of them and two spaces in the copies, the totals are 12 and 2. The
            // student count is read here, before the list is moved into the fields below.
            fields.summary = DashboardSummary(DashboardSummary::Fields{
                .kind = DashboardKind::institution,
                .title = QStringLiteral("Institution"),
                .subtitle = QStringLiteral("Kestrova"),
                .totalStudents = students.size(),
                .totalSpaces = result.teachingSpaces().size(),
                .totalSessions = result.classSessions().size(),
                .totalCatchups = result.catchups().size(),
                .activeDayIso = day,
            });
            fields.teachingSpaces = result.teachingSpaces();
            fields.classSessions = result.classSessions();
            fields.catchups = result.catchups();
            fields.students = std::move(students);
            fields.rosterDay = result.rosterDay();
            result = DashboardSnapshot(std::move(fields));
        }
    }
    // The fallback result is stored as well, even when it is empty, so both stores end up with the
    // same merged snapshot.
    co_await writeDashboardBack(cache, mirror, franchiseId, result.toDto());
    co_return result;
}

// Works on the DTOs throughout and converts to domain records only on return, since the stores and
// the merge take DTOs.
QCoro::Task<QList<Catchup>> loadCatchupsFrom(std::shared_ptr<KestrovaApiClient> api, std::shared_ptr<KestrovaLocalCache> cache,
                                             std::shared_ptr<KestrovaFirestoreStore> mirror)
{
    const QList<CatchupDto> cached = co_await cache->loadCatchups();
    const QList<CatchupDto> cloud = co_await mirror->loadCatchups();
    if (!s_catchupsApiUnavailable) {
        std::optional<QList<CatchupDto>> answer;
        try {
            answer = co_await api->getCatchups(QString());
        } catch (const KestrovaApiError &error) {
            if (!answeredFromCopies(error))
                throw;
            if (*error.statusCode() == 404)
                s_catchupsApiUnavailable = true;
        }
        if (answer) {
            // The last list wins, so the order is the priority: API, then cache, then mirror. The
            // dashboard merge ranks the mirror above the cache instead; for an item held by both
            // copies and not by the API, the two loads pick different ones.
            const QList<CatchupDto> merged = KestrovaRepositoryImpl::mergeCatchups(cloud + cached + *answer);
            co_await cache->saveCatchups(merged);
            // The mirror gets only what the API said: copies of other devices stay theirs.
            co_await mirror->saveCatchups(*answer);
            co_return catchupRecordsOf(merged);
        }
    }
    // Unlike the dashboard fallback, this one writes nothing back.
    co_return catchupRecordsOf(KestrovaRepositoryImpl::mergeCatchups(cloud + cached));
}
} // namespace

KestrovaRepository::~KestrovaRepository() = default;

// Each pointer is tested before it is moved from. The gateway client cannot be passed in; every
// repository makes its own.
KestrovaRepositoryImpl::KestrovaRepositoryImpl(std::shared_ptr<KestrovaApiClient> apiClient,
                                               std::shared_ptr<KestrovaFirestoreStore> firestoreStore,
                                               std::shared_ptr<KestrovaLocalCache> localCache)
    : m_apiClient(apiClient ? std::move(apiClient) : std::make_shared<KestrovaApiClient>()),
      m_localCache(localCache ? std::move(localCache) : std::make_shared<KestrovaLocalCache>()),
      m_firestoreStore(firestoreStore ? std::move(firestoreStore) : std::make_shared<KestrovaFirestoreStore>()),
      m_gateway(std::make_shared<GatewayApiClient>())
{
}

KestrovaRepositoryImpl::~KestrovaRepositoryImpl() = default;

// Not a coroutine itself: the pointers are copied into the frame of the one it starts. Awaiting in
// this method and then using members would tie the load to the life of the repository.
QCoro::Task<DashboardSnapshot> KestrovaRepositoryImpl::loadInstitutionDashboard(QString day, QString franchiseId)
{
    return loadDashboardFrom(m_apiClient, m_localCache, m_firestoreStore, m_gateway, std::move(day), std::move(franchiseId));
}

QCoro::Task<QList<Catchup>> KestrovaRepositoryImpl::loadCatchups()
{
    return loadCatchupsFrom(m_apiClient, m_localCache, m_firestoreStore);
}

QCoro::Task<QList<StudentSummary>> KestrovaRepositoryImpl::loadStudentsFromGateway(QString franchiseId) const
{
    return studentsFromGateway(m_gateway, std::move(franchiseId));
}

// The maps take the position from the first source that has a key and the content from the last.
// With students a and b cached and b and c from the API, the result is a, the API's b, then c.
DashboardSnapshot KestrovaRepositoryImpl::mergeDashboardSnapshots(const std::optional<DashboardSnapshot> &cached,
                                                                  const std::optional<DashboardSnapshot> &cloud, DashboardKind kind,
                                                                  const std::optional<DashboardSnapshot> &api)
{
    RepositoryOrderedMap<TeachingSpace> spaces;
    RepositoryOrderedMap<ClassSession> sessions;
    RepositoryOrderedMap<Catchup> catchups;
    RepositoryOrderedMap<StudentSummary> students;
    // This order is the precedence: a later source replaces what an earlier one put in.
    const std::optional<DashboardSnapshot> *const sources[] = {&cached, &cloud, &api};
    for (const std::optional<DashboardSnapshot> *source : sources) {
        if (!*source)
            continue;
        const DashboardSnapshot &snapshot = **source;
        for (const TeachingSpace &space : snapshot.teachingSpaces())
            spaces.put(space.slug().trimmed(), space);
        for (const ClassSession &session : snapshot.classSessions())
            sessions.put(session.slug().trimmed(), session);
        // Catch-ups are keyed by id here, but by slug in mergeCatchups.
        for (const Catchup &catchup : snapshot.catchups())
            catchups.put(catchup.id().trimmed(), catchup);
        for (const StudentSummary &student : snapshot.students())
            students.put(student.slug().trimmed(), student);
    }

    DashboardSnapshot::Fields fields;
    // A source's totals are carried over as they are, not recounted from the merged lists. The
    // built summary is reached only when no source exists at all, so its totals are all zero.
    if (api)
        fields.summary = api->summary();
    else if (cloud)
        fields.summary = cloud->summary();
    else if (cached)
        fields.summary = cached->summary();
    else
        fields.summary = DashboardSummary(DashboardSummary::Fields{
            .kind = kind,
            .title = kind == DashboardKind::parent ? QStringLiteral("Parent") : QStringLiteral("Institution"),
            .subtitle = QStringLiteral("Kestrova"),
            .totalStudents = students.items().size(),
            .totalSpaces = spaces.items().size(),
            .totalSessions = sessions.items().size(),
            .totalCatchups = catchups.items().size(),
            .activeDayIso = std::nullopt,
        });

    // Chosen apart from the summary: an API snapshot without a roster day still gives its summary,
    // while the day comes from the mirror or the cache.
    if (api && api->rosterDay())
        fields.rosterDay = api->rosterDay();
    else if (cloud && cloud->rosterDay())
        fields.rosterDay = cloud->rosterDay();
    else if (cached && cached->rosterDay())
        fields.rosterDay = cached->rosterDay();

    fields.teachingSpaces = spaces.items();
    fields.classSessions = sessions.items();
    fields.catchups = catchups.items();
    fields.students = students.items();
    return DashboardSnapshot(std::move(fields));
}

QList<CatchupDto> KestrovaRepositoryImpl::mergeCatchups(const QList<CatchupDto> &catchups)
{
    RepositoryOrderedMap<CatchupDto> merged;
    // The input size is the upper limit, reached when no slug is empty or repeated.
    merged.reserve(catchups.size());
    for (const CatchupDto &catchup : catchups) {
        // Slugs " a", "b" and "a" give two items, the third and then the second. The trimmed text
        // is only the key; the item keeps its own slug.
        const QString slug = catchup.slug.trimmed();
        if (!slug.isEmpty())
            merged.put(slug, catchup);
    }
    return merged.items();
}

bool KestrovaRepositoryImpl::dashboardApiUnavailable()
{
    return s_dashboardApiUnavailable;
}

bool KestrovaRepositoryImpl::catchupsApiUnavailable()
{
    return s_catchupsApiUnavailable;
}

// Clears both flags, so a 404 seen in one test does not keep the next from asking the API.
void KestrovaRepositoryImpl::resetForTesting()
{
    s_dashboardApiUnavailable = false;
    s_catchupsApiUnavailable = false;
}

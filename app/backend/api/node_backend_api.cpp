#include "backend/api/node_backend_api.h"

#include "backend/api/node_api_client.h"
#include "core/logging.h"
#include "data/database/db_records.h"
#include "platform/http_client.h"
#include "core/utils/uri_component.h"


namespace {
const QString kFranchiseId = QStringLiteral("franchiseId");

void putIfSet(QJsonObject &body, const QString &key, const std::optional<qint64> &value)
{
    if (value)
        body.insert(key, *value);
}

void putIfNotEmpty(QJsonObject &body, const QString &key, const std::optional<QString> &value)
{
    if (value && !value->isEmpty())
        body.insert(key, *value);
}

QVariantMap franchiseQuery(const QString &franchiseId)
{
    QVariantMap query;
    if (!franchiseId.isEmpty())
        query.insert(kFranchiseId, franchiseId);
    return query;
}

} // namespace

QJsonObject ClassSessionFields::body() const
{
    return QJsonObject{
        {QStringLiteral("name"), name},
        {QStringLiteral("code"), code},
        {QStringLiteral("colour"), colour},
        {QStringLiteral("duration"), duration},
        {QStringLiteral("language"), language},
        {QStringLiteral("level_code"), levelCode},
        {QStringLiteral("teaching_space_slug"), teachingSpaceSlug},
    };
}

QJsonObject TeachingSpaceFields::body() const
{
    return QJsonObject{
        {QStringLiteral("name"), name},
        {QStringLiteral("capacity"), capacity},
        {QStringLiteral("colour"), colour},
        {QStringLiteral("therapist_slug"), therapistSlug},
    };
}

NodeBackendApi::NodeBackendApi(std::shared_ptr<NodeApiClient> client) : m_client(std::move(client)) {}

QJsonObject NodeBackendApi::asMap(const QJsonValue &body)
{
    return body.isObject() ? body.toObject() : QJsonObject();
}

QList<QJsonObject> NodeBackendApi::extractItems(const QJsonValue &body)
{
    QJsonArray list;
    if (body.isArray()) {
        list = body.toArray();
    } else if (body.isObject()) {
        const QJsonObject object = body.toObject();
        if (object.value(QStringLiteral("items")).isArray())
            list = object.value(QStringLiteral("items")).toArray();
        else if (object.value(QStringLiteral("class_sessions")).isArray())
            list = object.value(QStringLiteral("class_sessions")).toArray();
    }
    QList<QJsonObject> items;
    for (const QJsonValue &element : std::as_const(list)) {
        if (element.isObject())
            items.append(element.toObject());
    }
    return items;
}

QString NodeBackendApi::pathSegment(const QString &id)
{
    return encodePathSegment(id);
}

QCoro::Task<QJsonValue> NodeBackendApi::send(Client client, QByteArray method, QString path, QVariantMap query,
                                             std::optional<QJsonObject> body)
{
    HttpRequestOptions request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.query = std::move(query);
    if (body)
        request.data = QVariant::fromValue(*body);
    const HttpResponse response = co_await client->httpClient().fetch(std::move(request));
    co_return response.json();
}

QCoro::Task<QJsonObject> NodeBackendApi::sendForMap(Client client, QByteArray method, QString path, QVariantMap query,
                                                    std::optional<QJsonObject> body)
{
    co_return asMap(co_await send(std::move(client), std::move(method), std::move(path), std::move(query), std::move(body)));
}

QCoro::Task<QList<QJsonObject>> NodeBackendApi::getItems(Client client, QString path, QVariantMap query)
{
    co_return extractItems(co_await send(std::move(client), "GET", std::move(path), std::move(query), std::nullopt));
}

QCoro::Task<QJsonObject> NodeBackendApi::post(Client client, QString path, QJsonObject body)
{
    const HttpResponse response = co_await client->postJson(std::move(path), body);
    co_return asMap(response.json());
}

// ---- Writes the offline outbox sends ----

QCoro::Task<QJsonObject> NodeBackendApi::postLessonCompletion(QJsonObject payload, QString studentSlug)
{
    co_return co_await post(m_client, QStringLiteral("/students/%1/lesson-completions").arg(pathSegment(studentSlug)), payload);
}

QCoro::Task<QJsonObject> NodeBackendApi::postStudentSettingsSync(std::optional<qint64> clientUpdatedAtMs,
                                                                 QJsonObject settings, QString studentSlug)
{
    QJsonObject body{{QStringLiteral("studentSlug"), studentSlug}, {QStringLiteral("settings"), settings}};
    putIfSet(body, QStringLiteral("clientUpdatedAtMs"), clientUpdatedAtMs);
    qCDebug(lcSync).noquote() << QStringLiteral("[cloud-sync] POST /sync/student-settings student=%1 keys=[%2]")
                                     .arg(studentSlug, settings.keys().join(QStringLiteral(", ")));
    return post(m_client, QStringLiteral("/sync/student-settings"), body);
}

QCoro::Task<QJsonObject> NodeBackendApi::postSelectedFileSync(QString feature, QString fileName,
                                                              std::optional<QString> language,
                                                              std::optional<qint64> speedMs, QString studentSlug)
{
    QJsonObject body{{QStringLiteral("studentSlug"), studentSlug},
                     {QStringLiteral("feature"), feature},
                     {QStringLiteral("fileName"), fileName}};
    putIfNotEmpty(body, QStringLiteral("language"), language);
    putIfSet(body, QStringLiteral("speedMs"), speedMs);
    qCDebug(lcSync).noquote() << QStringLiteral("[cloud-sync] POST /sync/selected-file student=%1 feature=%2 file=%3")
                                     .arg(studentSlug, feature, fileName);
    return post(m_client, QStringLiteral("/sync/selected-file"), body);
}

QCoro::Task<QJsonObject> NodeBackendApi::postScheduleSyncDay(QString day, QString franchiseId, QJsonArray rows,
                                                             std::optional<QString> teachingSpaceSlug, QString weekDay)
{
    QJsonObject body{{QStringLiteral("day"), day},
                     {QStringLiteral("weekDay"), weekDay},
                     {kFranchiseId, franchiseId},
                     {QStringLiteral("rows"), rows}};
    if (teachingSpaceSlug)
        body.insert(QStringLiteral("teachingSpaceSlug"), *teachingSpaceSlug);
    return post(m_client, QStringLiteral("/schedule/sync-day"), body);
}

QCoro::Task<QJsonObject> NodeBackendApi::postRosterMove(std::optional<qint64> fromScheduleId, QString fromSlot,
                                                        std::optional<qint64> studentId, QString studentSlug,
                                                        std::optional<qint64> toScheduleId, QString toSlot)
{
    QJsonObject body{{QStringLiteral("studentSlug"), studentSlug},
                     {QStringLiteral("fromSlot"), fromSlot},
                     {QStringLiteral("toSlot"), toSlot}};
    putIfSet(body, QStringLiteral("studentId"), studentId);
    putIfSet(body, QStringLiteral("fromScheduleId"), fromScheduleId);
    putIfSet(body, QStringLiteral("toScheduleId"), toScheduleId);
    return post(m_client, QStringLiteral("/roster/move"), body);
}

QCoro::Task<QJsonObject> NodeBackendApi::postRosterRemove(std::optional<qint64> fromScheduleId, QString fromSlot,
                                                          std::optional<qint64> studentId, QString studentSlug)
{
    QJsonObject body{{QStringLiteral("studentSlug"), studentSlug}, {QStringLiteral("fromSlot"), fromSlot}};
    putIfSet(body, QStringLiteral("studentId"), studentId);
    putIfSet(body, QStringLiteral("fromScheduleId"), fromScheduleId);
    return post(m_client, QStringLiteral("/roster/remove"), body);
}

QCoro::Task<QJsonObject> NodeBackendApi::postRosterCatchup(QString day, std::optional<QString> franchiseId,
                                                           std::optional<QString> guardianId, QString slot,
                                                           QString studentSlug, QString target, RosterCatchupExtras extras)
{
    QJsonObject body{{QStringLiteral("studentSlug"), studentSlug},
                     {QStringLiteral("day"), day},
                     {QStringLiteral("slot"), slot},
                     {QStringLiteral("target"), target},
                     {QStringLiteral("taskType"), extras.taskType.value_or(QStringLiteral("catchup_lesson"))},
                     {QStringLiteral("lessonId"), day + QLatin1Char(':') + slot + QLatin1Char(':') + studentSlug}};
    putIfNotEmpty(body, QStringLiteral("guardianId"), guardianId);
    putIfNotEmpty(body, QStringLiteral("title"), extras.title);
    if (!extras.payload.isEmpty())
        body.insert(QStringLiteral("payload"), extras.payload);
    putIfNotEmpty(body, kFranchiseId, franchiseId);
    return post(m_client, QStringLiteral("/catchup-assignments"), body);
}

QCoro::Task<> NodeBackendApi::completeCatchupAssignment(QString assignmentId, QJsonObject result)
{
    co_await post(m_client, QStringLiteral("/catchup-assignments/%1/completed").arg(pathSegment(assignmentId)),
                  QJsonObject{{QStringLiteral("result"), result}});
}

QCoro::Task<> NodeBackendApi::removeCatchupAssignment(QString assignmentId)
{
    co_await post(m_client, QStringLiteral("/catchup-assignments/%1/removed").arg(pathSegment(assignmentId)), QJsonObject());
}

QCoro::Task<QJsonObject> NodeBackendApi::postXpAdd(std::optional<QString> eventId, std::optional<QString> reason,
                                                   QString studentSlug, qint64 xp)
{
    QJsonObject body{{QStringLiteral("studentSlug"), studentSlug}, {QStringLiteral("xp"), xp}};
    putIfNotEmpty(body, QStringLiteral("reason"), reason);
    putIfNotEmpty(body, QStringLiteral("eventId"), eventId);
    return post(m_client, QStringLiteral("/xp/add"), body);
}

QCoro::Task<QJsonObject> NodeBackendApi::postNotificationSend(QString body, std::optional<QString> franchiseId,
                                                              std::optional<QString> studentSlug, QString title)
{
    QJsonObject request{{QStringLiteral("title"), title}, {QStringLiteral("body"), body}};
    putIfNotEmpty(request, QStringLiteral("studentSlug"), studentSlug);
    putIfNotEmpty(request, kFranchiseId, franchiseId);
    return post(m_client, QStringLiteral("/notifications/send"), request);
}

// ---- Reads and edits of the centre and parent screens ----

QCoro::Task<QList<QJsonObject>> NodeBackendApi::getCatchupAssignments(std::optional<QString> studentSlug,
                                                                      std::optional<QString> status)
{
    QVariantMap query;
    if (studentSlug && !studentSlug->isEmpty())
        query.insert(QStringLiteral("studentSlug"), *studentSlug);
    if (status && !status->isEmpty())
        query.insert(QStringLiteral("status"), *status);
    return getItems(m_client, QStringLiteral("/catchup-assignments"), query);
}

QCoro::Task<> NodeBackendApi::markCatchupAssignmentViewed(QString assignmentId)
{
    co_await post(m_client, QStringLiteral("/catchup-assignments/%1/viewed").arg(pathSegment(assignmentId)), QJsonObject());
}

QCoro::Task<QList<QJsonObject>> NodeBackendApi::getCentreHomeLessonResults()
{
    return getItems(m_client, QStringLiteral("/institution/home-lesson-results"), {});
}

QCoro::Task<QJsonObject> NodeBackendApi::getXp(QString studentSlug)
{
    co_return co_await sendForMap(m_client, "GET", QStringLiteral("/xp/%1").arg(pathSegment(studentSlug)), {}, std::nullopt);
}

QCoro::Task<QList<QJsonObject>> NodeBackendApi::getScheduleRequests(QString day)
{
    QVariantMap query;
    if (!day.isEmpty())
        query.insert(QStringLiteral("day"), day);
    return getItems(m_client, QStringLiteral("/schedule-requests"), query);
}

QCoro::Task<QList<QJsonObject>> NodeBackendApi::getClassSessions(QString franchiseId)
{
    return getClassSessionsOf(m_client, franchiseId.trimmed());
}

QCoro::Task<QList<QJsonObject>> NodeBackendApi::getClassSessionsOf(Client client, QString franchiseId)
{
    bool useOlderRoute = false;
    try {
        co_return co_await getItems(client, QStringLiteral("/class-session/list"), franchiseQuery(franchiseId));
    } catch (const HttpException &error) {
        const int status = error.response() ? error.response()->statusCode : 0;
        useOlderRoute = (status == 404 || status == 400 || status == 405) && !franchiseId.isEmpty();
        if (!useOlderRoute)
            throw;
    }
    QVariantMap query;
    query.insert(kFranchiseId, franchiseId);
    co_return co_await getItems(client, QStringLiteral("/franchise/%1/class_sessions").arg(pathSegment(franchiseId)), query);
}

QCoro::Task<QList<QJsonObject>> NodeBackendApi::getTeachingSpaces(QString franchiseId)
{
    return getItems(m_client, QStringLiteral("/teaching-space/list"), franchiseQuery(franchiseId));
}

QCoro::Task<QList<QJsonObject>> NodeBackendApi::getTherapists(QString franchiseId)
{
    return getItems(m_client, QStringLiteral("/therapists"), franchiseQuery(franchiseId));
}

QCoro::Task<QJsonObject> NodeBackendApi::getTimetableProfilesBundle(QString franchiseId)
{
    QVariantMap query;
    query.insert(kFranchiseId, franchiseId);
    return sendForMap(m_client, "GET", QStringLiteral("/timetable/profiles"), query, std::nullopt);
}

QCoro::Task<QJsonObject> NodeBackendApi::putTimetableProfile(QString franchiseId, QJsonObject profile, QString profileId)
{
    profile.insert(kFranchiseId, franchiseId);
    co_return co_await sendForMap(m_client, "PUT", QStringLiteral("/timetable/profiles/%1").arg(pathSegment(profileId)), {}, profile);
}

QCoro::Task<QJsonObject> NodeBackendApi::createClassSession(ClassSessionFields fields)
{
    return sendForMap(m_client, "POST", QStringLiteral("/class-session/create"), franchiseQuery(fields.franchiseId),
                      fields.body());
}

QCoro::Task<QJsonObject> NodeBackendApi::patchClassSession(QString classSessionSlug, ClassSessionFields fields)
{
    co_return co_await sendForMap(m_client, "PATCH", QStringLiteral("/class-session/%1").arg(pathSegment(classSessionSlug)),
                      franchiseQuery(fields.franchiseId), fields.body());
}

QCoro::Task<QJsonObject> NodeBackendApi::deleteClassSession(QString classSessionSlug, QString franchiseId)
{
    co_return co_await sendForMap(m_client, "DELETE", QStringLiteral("/class-session/%1").arg(pathSegment(classSessionSlug)),
                      franchiseQuery(franchiseId), std::nullopt);
}

QCoro::Task<QJsonObject> NodeBackendApi::createTeachingSpace(TeachingSpaceFields fields)
{
    return sendForMap(m_client, "POST", QStringLiteral("/teaching-space/create"), franchiseQuery(fields.franchiseId),
                      fields.body());
}

QCoro::Task<QJsonObject> NodeBackendApi::patchTeachingSpace(QString teachingSpaceSlug, TeachingSpaceFields fields)
{
    co_return co_await sendForMap(m_client, "PATCH", QStringLiteral("/teaching-space/%1").arg(pathSegment(teachingSpaceSlug)),
                      franchiseQuery(fields.franchiseId), fields.body());
}

QCoro::Task<QJsonObject> NodeBackendApi::deleteTeachingSpace(QString franchiseId, QString teachingSpaceSlug)
{
    co_return co_await sendForMap(m_client, "DELETE", QStringLiteral("/teaching-space/%1").arg(pathSegment(teachingSpaceSlug)),
                      franchiseQuery(franchiseId), std::nullopt);
}

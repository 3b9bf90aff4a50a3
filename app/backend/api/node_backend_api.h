#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class NodeApiClient;

// The optional parts of a catch-up assignment request.
struct RosterCatchupExtras
{
    std::optional<QString> title;
    // "catchup_lesson" when unset.
    std::optional<QString> taskType;
    QJsonObject payload;
};

// The fields of a class session as the timetable screens edit them; sent unchanged.
struct ClassSessionFields
{
    QString code;
    QString colour;
    int duration = 0;
    QString franchiseId;
    QString language;
    QString levelCode;
    QString name;
    QString teachingSpaceSlug;

    // The body the node API takes (the franchise goes in the query).
    QJsonObject body() const;
};

// The fields of a teaching space as the timetable screens edit them; sent unchanged.
struct TeachingSpaceFields
{
    int capacity = 0;
    QString colour;
    QString franchiseId;
    QString name;
    QString therapistSlug;

    // The body the node API takes (the franchise goes in the query).
    QJsonObject body() const;
};

// The typed operations of the node API. Holds nothing but its client; every failure is the
// client's HttpException (with its ApiException cause) and reaches the caller unchanged, except
// that the class-session list tries the older route once. Identifiers go into paths as single
// encoded segments.
class NodeBackendApi
{
public:
    explicit NodeBackendApi(std::shared_ptr<NodeApiClient> client);

    NodeApiClient &client() const { return *m_client; }

    // ---- Writes the offline outbox sends ----
    QCoro::Task<QJsonObject> postLessonCompletion(QJsonObject payload, QString studentSlug);
    QCoro::Task<QJsonObject> postStudentSettingsSync(std::optional<qint64> clientUpdatedAtMs, QJsonObject settings,
                                                     QString studentSlug);
    QCoro::Task<QJsonObject> postSelectedFileSync(QString feature, QString fileName, std::optional<QString> language,
                                                  std::optional<qint64> speedMs, QString studentSlug);
    // A null teaching space leaves the key out; an empty one is sent as "".
    QCoro::Task<QJsonObject> postScheduleSyncDay(QString day, QString franchiseId, QJsonArray rows,
                                                 std::optional<QString> teachingSpaceSlug, QString weekDay);
    QCoro::Task<QJsonObject> postRosterMove(std::optional<qint64> fromScheduleId, QString fromSlot,
                                            std::optional<qint64> studentId, QString studentSlug,
                                            std::optional<qint64> toScheduleId, QString toSlot);
    QCoro::Task<QJsonObject> postRosterRemove(std::optional<qint64> fromScheduleId, QString fromSlot,
                                              std::optional<qint64> studentId, QString studentSlug);
    // "lessonId" is day:slot:slug, so one learner has one assignment per day and slot.
    QCoro::Task<QJsonObject> postRosterCatchup(QString day, std::optional<QString> franchiseId,
                                               std::optional<QString> guardianId, QString slot, QString studentSlug,
                                               QString target, RosterCatchupExtras extras = {});
    QCoro::Task<> completeCatchupAssignment(QString assignmentId, QJsonObject result);
    QCoro::Task<> removeCatchupAssignment(QString assignmentId);
    QCoro::Task<QJsonObject> postXpAdd(std::optional<QString> eventId, std::optional<QString> reason, QString studentSlug,
                                       qint64 xp);
    QCoro::Task<QJsonObject> postNotificationSend(QString body, std::optional<QString> franchiseId,
                                                  std::optional<QString> studentSlug, QString title);

    // ---- Reads and edits of the centre and parent screens ----
    QCoro::Task<QList<QJsonObject>> getCatchupAssignments(std::optional<QString> studentSlug = std::nullopt,
                                                          std::optional<QString> status = std::nullopt);
    QCoro::Task<> markCatchupAssignmentViewed(QString assignmentId);
    QCoro::Task<QList<QJsonObject>> getCentreHomeLessonResults();
    QCoro::Task<QJsonObject> getXp(QString studentSlug);
    QCoro::Task<QList<QJsonObject>> getScheduleRequests(QString day);
    // Falls back to the older per-centre route on 404, 400 or 405, for a non-blank centre only.
    QCoro::Task<QList<QJsonObject>> getClassSessions(QString franchiseId);
    QCoro::Task<QList<QJsonObject>> getTeachingSpaces(QString franchiseId);
    QCoro::Task<QList<QJsonObject>> getTherapists(QString franchiseId);
    // Sends "franchiseId" even when empty.
    QCoro::Task<QJsonObject> getTimetableProfilesBundle(QString franchiseId);
    QCoro::Task<QJsonObject> putTimetableProfile(QString franchiseId, QJsonObject profile, QString profileId);
    QCoro::Task<QJsonObject> createClassSession(ClassSessionFields fields);
    QCoro::Task<QJsonObject> patchClassSession(QString classSessionSlug, ClassSessionFields fields);
    QCoro::Task<QJsonObject> deleteClassSession(QString classSessionSlug, QString franchiseId);
    QCoro::Task<QJsonObject> createTeachingSpace(TeachingSpaceFields fields);
    QCoro::Task<QJsonObject> patchTeachingSpace(QString teachingSpaceSlug, TeachingSpaceFields fields);
    QCoro::Task<QJsonObject> deleteTeachingSpace(QString franchiseId, QString teachingSpaceSlug);

    // An answer body as an object: an object as it is, anything else empty.
    static QJsonObject asMap(const QJsonValue &body);
    // The objects of a list answer: a bare list, else "items", else "class_sessions"; other
    // elements are skipped.
    static QList<QJsonObject> extractItems(const QJsonValue &body);
    // One path segment: letters, digits and - _ . ~ : @ stay, everything else is percent-encoded,
    // so an id can never reach another route. A bare "." or ".." fails with ArgumentError.
    static QString pathSegment(const QString &id);

private:
    using Client = std::shared_ptr<NodeApiClient>;

    static QCoro::Task<QJsonObject> post(Client client, QString path, QJsonObject body);
    static QCoro::Task<QJsonValue> send(Client client, QByteArray method, QString path, QVariantMap query,
                                        std::optional<QJsonObject> body);
    static QCoro::Task<QJsonObject> sendForMap(Client client, QByteArray method, QString path, QVariantMap query,
                                               std::optional<QJsonObject> body);
    static QCoro::Task<QList<QJsonObject>> getItems(Client client, QString path, QVariantMap query);
    static QCoro::Task<QList<QJsonObject>> getClassSessionsOf(Client client, QString franchiseId);

    Client m_client;
};

// Sending a lesson home: the learner's guardian, the lesson payload, the home task and the local
// request.
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "data/database/learner_rows.h"

#include "backend/api/api_error_mapping.h"
#include "backend/api/node_api_client.h"
#include "backend/api/node_backend_api.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "core/logging.h"
#include "features/lessons/player/home_lesson_snapshot.h"
#include "features/services/repositories/gateway_parent_repository.h"
#include "core/utils/json_read.h"

#include <QJsonValue>
#include <QSet>

namespace {

// The first element of a list whose text, trimmed, is not empty.
std::optional<QString> idfFirstListValue(const QVariant &value)
{
    // Only the two list types are read. A single text or a missing field gives no value, as does a
    // list of blanks.
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return std::nullopt;
    for (const QVariant &item : value.toList()) {
        const QString text = textOf(item).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

std::optional<QString> idfTrimmedText(const QVariantMap &row, const char *field)
{
    const QString text = textOf(row.value(QString::fromLatin1(field))).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The fallback stands in for a missing or null field only. A target stored as an empty text is
// sent empty and does not become "home".
QString idfPayloadText(const QVariantMap &payload, const char *field, const QString &fallback)
{
    const QVariant value = payload.value(QString::fromLatin1(field));
    if (!value.isValid() || value.isNull())
        return fallback;
    return textOf(value);
}

} // namespace

// Asks the stored learner rows first and goes through the parents only when no row names a
// guardian. There it matches on any slug or number gathered from the rows, and writes the match
// back to the learner so that a later call can be answered from the row. A blank slug or no match
// gives nullopt.
QCoro::Task<std::optional<QString>> InstitutionDashboardFacade::resolveGuardianSlugForStudent(QString studentSlug)
{
    const QString slug = studentSlug.trimmed();
    if (slug.isEmpty())
        co_return std::nullopt;
    QStringList aliases{slug};
    const QList<QVariantMap> rows = co_await m_studentStore.getStudentBySlug(slug);
    for (const QVariantMap &row : rows) {
        // A parent may list the learner under any of these, so each distinct value is kept for the
        // search below. They are gathered before the guardian check, so rows without a guardian
        // still add theirs.
        for (const char *field : {"slug", "student_slug", "studentSlug", "studentNumber", "student_number"}) {
            const std::optional<QString> alias = idfTrimmedText(row, field);
            if (alias && !aliases.contains(*alias))
                aliases.append(*alias);
        }
        // The first non-blank source wins, in this fixed order. A row with a blank guardian_slug,
        // no parent_slug, guardianIds of ["", "g4"] and parentSlug "p2" gives "g4".
        std::optional<QString> guardian = idfTrimmedText(row, "guardian_slug");
        if (!guardian)
            guardian = idfTrimmedText(row, "parent_slug");
        if (!guardian)
            guardian = idfFirstListValue(row.value(QStringLiteral("guardianIds")));
        if (!guardian)
            guardian = idfFirstListValue(row.value(QStringLiteral("linkedParentIds")));
        if (!guardian)
            guardian = idfTrimmedText(row, "guardianSlug");
        if (!guardian)
            guardian = idfTrimmedText(row, "parentSlug");
        if (guardian)
            co_return guardian;
    }

    try {
        // A source set on the facade takes the place of the gateway repository.
        const QList<GatewayParent> guardians = m_guardianSource ? co_await m_guardianSource()
                                                                : co_await GatewayParentRepository().listParents();
        for (const GatewayParent &guardian : guardians) {
            QSet<QString> learners;
            for (const QString &learner : guardian.studentSlugs) {
                if (!learner.trimmed().isEmpty())
                    learners.insert(learner.trimmed());
            }
            // The comparison is exact and case-sensitive on trimmed values; one shared alias is
            // enough.
            bool matched = false;
            for (const QString &alias : std::as_const(aliases))
                matched = matched || learners.contains(alias);
            if (!matched)
                continue;
            const QString id = guardian.id.trimmed();
            // A matching parent without an id cannot be linked, so the search goes on to the next
            // parent.
            if (id.isEmpty())
                continue;
            // Both columns are the ones read first above. The update is awaited before the return,
            // so the id goes back only once the store has finished with it.
            co_await m_studentStore.updateStudentBySlug(
                slug, QVariantMap{{QStringLiteral("guardian_slug"), id}, {QStringLiteral("parent_slug"), id}});
            co_return id;
        }
    } catch (...) {
        // A failed parent lookup looks the same to the caller as no match: it is logged and
        // nullopt follows. Errors from reading the learner rows happen before the try and do reach
        // the caller.
        qCInfo(lcRoster).noquote() << QStringLiteral("No guardian found for %1 through the gateway: %2")
                                                    .arg(slug, describeError(std::current_exception()));
    }
    co_return std::nullopt;
}

// Takes the lesson settings from the learner's saved row, so edits not yet saved are not part of
// what goes home. Without a row it throws before anything is built.
QCoro::Task<QVariantMap> InstitutionDashboardFacade::lessonPayloadFromSavedStudent(QString day, QString franchiseSlug,
                                                                                    QString slot, QString source,
                                                                                    QString studentSlug)
{
    const std::optional<QVariantMap> row = co_await LearnerRows::getStudentByNumber(studentSlug);
    if (!row)
        throw StateError(QStringLiteral("Save the student lesson before sending it home."));
    co_return QVariantMap{{QStringLiteral("studentSlug"), studentSlug},
                          {QStringLiteral("franchiseSlug"), franchiseSlug},
                          {QStringLiteral("day"), day},
                          {QStringLiteral("slot"), slot},
                          {QStringLiteral("target"), QStringLiteral("home")},
                          {QStringLiteral("source"), source},
                          {QStringLiteral("lessonSnapshotVersion"), 1},
                          {QStringLiteral("lessonSettingsSnapshot"), homeLessonSettingsSnapshot(*row)},
                          {QStringLiteral("requestedAtMs"), Clock::nowMs()}};
}

// Reports a failed request as a failure result, so the caller checks the result and need not catch
// errors from the call.
QCoro::Task<InstitutionApiResult<QString>> InstitutionDashboardFacade::createInstitutionHomeTask(
    QString franchiseId, std::optional<QString> guardianSlug, QVariantMap payload, QString studentSlug, QString title)
{
    std::optional<QString> guardian;
    // A blank slug counts as no guardian, so the request carries either a trimmed slug or nothing.
    if (guardianSlug && !guardianSlug->trimmed().isEmpty())
        guardian = guardianSlug->trimmed();
    try {
        NodeApiClient::Options options;
        options.tokenStore = m_tokenStore;
        NodeBackendApi api(std::make_shared<NodeApiClient>(std::move(options)));
        RosterCatchupExtras extras;
        extras.taskType = QStringLiteral("reading");
        if (!title.isEmpty())
            extras.title = title;
        extras.payload = QJsonObject::fromVariantMap(payload);
        // Day, slot and target are sent twice: as arguments of their own, read from the payload,
        // and again inside extras.payload, which holds the whole map.
        const QJsonObject answer = co_await api.postRosterCatchup(
            idfPayloadText(payload, "day", QString()), franchiseId.isEmpty() ? std::nullopt : std::optional<QString>(franchiseId),
            guardian, idfPayloadText(payload, "slot", QString()), studentSlug,
            idfPayloadText(payload, "target", QStringLiteral("home")), extras);
        QString id = textOf(answer.value(QStringLiteral("assignmentId")));
        // assignmentId is preferred and id is the second choice. An answer with neither still
        // counts as ok with an empty text, so ok alone does not promise an id.
        if (id.isEmpty())
            id = textOf(answer.value(QStringLiteral("id")));
        co_return InstitutionApiResult<QString>::ok(id);
    } catch (const HttpException &error) {
        // The person reads the service's own words or the program's sentence; the request stays in the log.
        qCWarning(lcInstitution).noquote() << QStringLiteral("[institution] home task not sent: ") + error.toString();
        // Status 403 gets a fixed sentence whatever the service answered; other statuses go
        // through apiErrorMessage. This handler must stay ahead of the general one, which would
        // otherwise take these errors too.
        co_return InstitutionApiResult<QString>::failure(
            error.statusCode() == 403 ? QStringLiteral("Permission denied (admin key missing)")
                                      : apiErrorMessage(apiErrorDetails(error), error.message()));
    } catch (...) {
        co_return InstitutionApiResult<QString>::failure(describeError(std::current_exception()));
    }
}

// Passes straight on to the roster store. Unlike createInstitutionHomeTask, it lets the store's
// errors reach the caller.
QCoro::Task<> InstitutionDashboardFacade::addCatchupRequest(QString franchiseId, QString day, QString slot,
                                                            QString studentSlug, bool assignedToParent, bool doAtHome,
                                                            QString target)
{
    co_await m_rosterStore.addCatchupRequest(std::move(franchiseId), std::move(day), std::move(slot), std::move(studentSlug),
                                             assignedToParent, doAtHome, std::move(target));
}

/*
 * Loads one document of assignments through a family client and reports each step through
 * changed(). A finished load leaves either a document or a message, while a reload keeps the old
 * document until the answer comes. load() is a coroutine, so after its wait it must check again
 * that the object still exists and that the session is the one it was made under.
 */
#include "features/family/learning/learning_assignment_controller.h"

#include "core/app_exception.h"
#include "features/family/family_records.h"
#include "session/session_scope_changes.h"

#include <QPointer>

const QString LearningAssignmentController::kVersion = QStringLiteral("learning-assignments-v1");
const QString LearningAssignmentController::kServiceUpdateMessage =
    QStringLiteral("Centre Arcade assignments need the service update. Existing centre lessons remain available.");
const QString LearningAssignmentController::kBlockedMessage =
    QStringLiteral("Learning assignments are not available to this account.");
const QString LearningAssignmentController::kUnavailableMessage =
    QStringLiteral("Learning assignments could not load. Try again.");

LearningAssignmentController::LearningAssignmentController(FamilyRepository client, QString path, QObject *parent)
    : QObject(parent), m_client(std::move(client)), m_path(std::move(path)), m_revision(SessionScopeChanges::revision())
{
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this, [this] {
        // Another account's assignments are never shown.
        if (!current() && m_document) {
            m_document.reset();
            Q_EMIT changed();
        }
    });
}

bool LearningAssignmentController::current() const
{
    return !m_disposed && SessionScopeChanges::revision() == m_revision && SessionScopeChanges::steady();
}

QList<QJsonObject> LearningAssignmentController::items() const
{
    QList<QJsonObject> list;
    if (!m_document)
        return list;
    for (const QJsonValue &item : m_document->value(QStringLiteral("items")).toArray()) {
        if (item.isObject())
            list.append(item.toObject());
    }
    return list;
}

QCoro::Task<> LearningAssignmentController::load()
{
    // A call made during a running load returns at once; it neither queues another request nor
    // waits for the first.
    if (!current() || m_busy)
        co_return;
    // The controller can be destroyed during the wait; the pointer then turns null and no member
    // may be touched.
    const QPointer<LearningAssignmentController> self(this);
    m_busy = true;
    m_message.reset();
    Q_EMIT changed();
    std::optional<QJsonObject> answer;
    std::optional<QString> failure;
    try {
        const QJsonObject document = co_await m_client.request(m_path);
        // A wrong version or a missing list is thrown into the handlers below, so it ends as a
        // message and is never stored.
        if (document.value(QStringLiteral("version")) != QJsonValue(kVersion)
            || !document.value(QStringLiteral("items")).isArray())
            throw FormatException(QStringLiteral("Unexpected learning assignments."));
        answer = document;
    } catch (const FamilyRequestException &error) {
        // The missing route is tested before the status, so it wins over a 401 or 403; any other
        // failure shows its own message.
        failure = error.routeUnavailable() ? kServiceUpdateMessage
                  : (error.status() == 401 || error.status() == 403) ? kBlockedMessage
                                                                     : error.message();
    } catch (...) {
        failure = kUnavailableMessage;
    }
    if (!self)
        co_return;
    // After a change of session neither result is kept, but the busy mark is still cleared and
    // announced.
    if (current()) {
        // On failure the answer is empty, so this also drops the document of an earlier load.
        m_document = answer;
        m_message = failure;
    }
    m_busy = false;
    Q_EMIT changed();
}

void LearningAssignmentController::dispose()
{
    // From here current() stays false, so a load still waiting stores nothing when it resumes.
    m_disposed = true;
    m_document.reset();
}

/*
 * Loads a learner's assignments and sends new ones, surviving lost answers and account changes.
 * load() first restores a command left in preferences, then fetches the document; send() stores
 * its command, posts it and clears the store once the answer is in. Both run check() around their
 * waits, which ties the work to one session scope, and both use m_busy to keep out a second run.
 * After a wait the object may be gone, so a guarded pointer is tested before members are touched.
 */
#include "features/family/learning_plan/learning_assignment_controller.h"

#include "features/arcade/hub/platform/data/developmental_catalogue.h"
#include "core/app_exception.h"
#include "features/family/client/family_records.h"
#include "features/family/school_records/school_records.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"

#include <QJsonDocument>
#include <QPointer>

#include <cmath>

const QString LearningAssignmentController::kVersion = QStringLiteral("learning-assignments-v1");
const QString LearningAssignmentController::kPendingPrefix = QStringLiteral("learning_assignment_pending_v1_");
const QString LearningAssignmentController::kServiceUpdateMessage =
    QStringLiteral("Centre Arcade assignments need the service update. Existing centre lessons remain available.");
const QString LearningAssignmentController::kBlockedMessage =
    QStringLiteral("Learning assignments are not available to this account.");
const QString LearningAssignmentController::kRefreshFailedMessage =
    QStringLiteral("Could not refresh assigned practice. Try again when connected.");
const QString LearningAssignmentController::kNotConfirmedMessage =
    QStringLiteral("Assignment not confirmed. Retry the saved request; do not create a second copy.");
const QString LearningAssignmentController::kAccountChangedMessage =
    QStringLiteral("Your account changed. Reopen this player.");

LearningAssignmentController::LearningAssignmentController(FamilyRepository client, QString path, QObject *parent)
    : LearningAssignmentController(std::move(client), std::move(path), Preferences::instance(), parent)
{
}

// The session revision is fixed here. Once it moves on, current() stays false for this object, and
// a new account needs a new controller.
LearningAssignmentController::LearningAssignmentController(FamilyRepository client, QString path, Preferences &preferences,
                                                           QObject *parent)
    : QObject(parent), m_client(std::move(client)), m_path(std::move(path)), m_preferences(preferences),
      m_revision(SessionScopeChanges::revision())
{
    m_revisionListener = connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
                                 &LearningAssignmentController::invalidate);
}

bool LearningAssignmentController::current() const
{
    return !m_disposed && SessionScopeChanges::revision() == m_revision && SessionScopeChanges::steady();
}

bool LearningAssignmentController::canAssign() const
{
    // The document must hold a real JSON true; a missing field or the text "true" does not allow
    // assigning. A pending command also blocks a new one.
    return current() && !m_busy && !m_blocked && !m_pending && m_document
           && m_document->value(QStringLiteral("canAssign")) == QJsonValue(true);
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

void LearningAssignmentController::notify()
{
    // Guards the end of a disposed controller's pending work, so listeners hear nothing more from
    // it.
    if (!m_disposed)
        Q_EMIT changed();
}

// Throws when the object is gone, the session has moved on or the scope differs from the first one
// seen. The first successful call fixes the scope and builds the storage key from it and the path,
// so callers may use m_pendingKey only after this.
QCoro::Task<> LearningAssignmentController::check()
{
    const QPointer<LearningAssignmentController> self(this);
    const std::optional<QString> scope = co_await resolveCurrentSyncScope();
    if (!self)
        throw SessionChangedError();
    if (!current() || !scope || (m_scope && *m_scope != *scope))
        throw SessionChangedError();
    if (!m_scope)
        m_scope = scope;
    if (!m_pendingKey)
        m_pendingKey = kPendingPrefix + schoolDraftKey(*m_scope, m_path);
}

QCoro::Task<> LearningAssignmentController::load()
{
    if (!current() || m_busy)
        co_return;
    const QPointer<LearningAssignmentController> self(this);
    m_busy = true;
    m_loadStarted = true;
    m_message.reset();
    notify();
    try {
        co_await check();
        const std::optional<QString> stored = m_preferences.getString(*m_pendingKey);
        co_await check();
        if (stored && !stored->isEmpty()) {
            const QJsonDocument command = QJsonDocument::fromJson(stored->toUtf8());
            if (!command.isObject())
                throw FormatException(QStringLiteral("The saved assignment command cannot be read."));
            // Restored before the request is made, so the unsent command is known even if fetching
            // the document then fails.
            m_pending = command.object();
        }
        const QJsonObject answer = co_await m_client.request(m_path);
        // A panel that went while the answer travelled takes its controller with it.
        if (!self)
            co_return;
        co_await check();
        // The answer is checked in full before it replaces the document, so items() does not meet
        // an unknown version.
        if (answer.value(QStringLiteral("version")) != QJsonValue(kVersion) || !answer.value(QStringLiteral("items")).isArray())
            throw FormatException(QStringLiteral("Unexpected learning assignments."));
        m_document = answer;
        m_routeUnavailable = false;
        m_blocked = false;
    } catch (...) {
        if (!self)
            co_return;
        // After a session change this is skipped, which leaves the message set by invalidate() in
        // place.
        if (current()) {
            m_document.reset();
            m_routeUnavailable = false;
            m_blocked = false;
            // Rethrows the caught exception to sort it by type. Anything but a request error
            // leaves both flags false and so ends in the general refresh message.
            try {
                throw;
            } catch (const FamilyRequestException &error) {
                m_routeUnavailable = error.routeUnavailable();
                m_blocked = error.status() == 401 || error.status() == 403;
            } catch (...) {
            }
            // An unavailable route outranks a refusal when both flags are set.
            m_message = m_routeUnavailable ? kServiceUpdateMessage : m_blocked ? kBlockedMessage : kRefreshFailedMessage;
        }
    }
    if (!self)
        co_return;
    m_busy = false;
    notify();
}

QCoro::Task<bool> LearningAssignmentController::send(QJsonObject command)
{
    if (!current() || m_busy || m_blocked)
        co_return false;
    // A pending command may be retried without a loaded document; a new one needs the document's
    // permission.
    if (!m_pending && !(m_document && m_document->value(QStringLiteral("canAssign")) == QJsonValue(true)))
        co_return false;
    const QPointer<LearningAssignmentController> self(this);
    m_busy = true;
    m_message.reset();
    notify();
    try {
        co_await check();
        // The pending command wins over the argument. If A's answer was lost, a later send(B)
        // posts A again and B is not sent.
        const QJsonObject body = m_pending ? *m_pending : command;
        // Stored before it is sent: a crash or a lost answer leaves it to be sent again unchanged.
        m_preferences.setString(*m_pendingKey, QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)));
        co_await m_preferences.written();
        if (!self)
            co_return false;
        co_await check();
        m_pending = body;
        co_await m_client.request(m_path, std::nullopt, body);
        // Gone meanwhile: the stored command stays, to be sent again unchanged.
        if (!self)
            co_return false;
        co_await check();
        // The slot is emptied only after the answer has come and the session has been checked
        // again. A failure before this keeps the command for a retry.
        m_preferences.remove(*m_pendingKey);
        co_await m_preferences.written();
        // The request has already succeeded by now, so the result is true even though the object
        // has gone.
        if (!self)
            co_return true;
        m_pending.reset();
        m_busy = false;
        notify();
        co_return true;
    } catch (...) {
        if (!self)
            co_return false;
        // m_pending is left as it is, which makes the next send() a retry of the same body.
        if (current())
            m_message = kNotConfirmedMessage;
    }
    m_busy = false;
    notify();
    co_return false;
}

void LearningAssignmentController::invalidate()
{
    // The in-memory copy goes; the slot stays with the old account and path.
    m_document.reset();
    m_pending.reset();
    // Stops send() as well as canAssign(); with the revision changed, load() returns early too, so
    // the block is not lifted.
    m_blocked = true;
    m_message = kAccountChangedMessage;
    notify();
}

void LearningAssignmentController::dispose()
{
    // Set first, so that current() fails for a coroutine still waiting, and its next check()
    // throws instead of filling the document again.
    m_disposed = true;
    m_document.reset();
    m_pending.reset();
    disconnect(m_revisionListener);
}

bool installedAssignment(const QJsonObject &assignment)
{
    const QString language = assignment.value(QStringLiteral("language")).toString();
    if (language != QLatin1String("en") && language != QLatin1String("af"))
        return false;
    const QJsonValue difficulty = assignment.value(QStringLiteral("difficulty"));
    // Only whole JSON numbers pass: 2 and 2.0 do, while 2.5 and the string "2" do not. The later
    // toInt() relies on this, as it gives its default for a fraction.
    if (!difficulty.isDouble() || difficulty.toDouble() != std::floor(difficulty.toDouble()))
        return false;
    const QString gameId = assignment.value(QStringLiteral("gameId")).toString();
    for (const DevelopmentalActivity &activity : DevelopmentalCatalogue::activities()) {
        // The id alone is not enough: the same activity must also be a library game and offer this
        // difficulty step.
        if (activity.game.id == gameId && activity.game.isLibraryGame() && activity.offersStep(difficulty.toInt()))
            return true;
    }
    return false;
}

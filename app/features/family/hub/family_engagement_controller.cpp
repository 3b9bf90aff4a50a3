/*
 * Loads a player's engagement data, sends commands about it and pages through its messages,
 * publishing each step through `changed`. Every request takes a new generation number, and after
 * each await the result is used only if the object still exists and that number is still the
 * latest. Data, error, notice and the busy flag are shared by all three operations. A session
 * change or close() raises the number too, which cuts off whatever is in flight.
 */
#include "features/family/hub/family_engagement_controller.h"

#include "core/app_exception.h"
#include "features/family/client/family_records.h"
#include "backend/session/session_scope_changes.h"

#include <QJsonArray>
#include <QPointer>
#include <QUuid>

const QString FamilyEngagementController::kAccountChanged = QStringLiteral("Your account changed. Reopen Family.");
const QString FamilyEngagementController::kSent = QStringLiteral("Encouragement sent. A little love goes a long way!");
const QString FamilyEngagementController::kSaved = QStringLiteral("Saved successfully.");

FamilyEngagementController::FamilyEngagementController(QString familyId, QString playerId, bool kidMode, QObject *parent)
    : QObject(parent)
    , m_familyId(std::move(familyId))
    , m_playerId(std::move(playerId))
    , m_kidMode(kidMode)
{
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
            &FamilyEngagementController::accountChanged);
}

FamilyEngagementController::~FamilyEngagementController()
{
    close();
}

const FamilyRepository &FamilyEngagementController::client()
{
    // Created on first use; the mode picks the root that engagementPath() continues. In Kid Mode
    // the path carries no family or player id.
    if (!m_client)
        m_client.emplace(m_kidMode ? QStringLiteral("/player") : QStringLiteral("/families"));
    return *m_client;
}

QString FamilyEngagementController::engagementPath() const
{
    if (m_kidMode)
        return QStringLiteral("/family");
    return FamilyRepository::path({m_familyId, QStringLiteral("players"), m_playerId, QStringLiteral("engagement")});
}

bool FamilyEngagementController::isCurrent(int generation) const
{
    return !m_ended && !m_closed && generation == m_generation;
}

QString FamilyEngagementController::messageOf(const std::exception &failure)
{
    if (const auto *known = dynamic_cast<const AppException *>(&failure))
        return known->message();
    return FamilyRepository::kOffline;
}

QCoro::Task<> FamilyEngagementController::load()
{
    // A running request does not block load(), unlike send() and more(). The newer generation
    // wins: the older call returns without touching the data or the busy flag, which then belongs
    // to the newer one.
    if (m_closed || m_ended)
        co_return;
    const int generation = ++m_generation;
    m_busy = true;
    m_error.reset();
    Q_EMIT changed();
    const QPointer<FamilyEngagementController> self(this);
    const FamilyRepository repository = client();
    std::optional<QString> failure;
    QJsonObject answer;
    try
    {
        answer = co_await repository.request(engagementPath());
    }
    catch (const std::exception &error)
    {
        failure = messageOf(error);
    }
    if (!self || !isCurrent(generation))
        co_return;
    if (failure)
    {
        // A failed load empties the data, so old content does not stand beside the error.
        m_data = {};
        m_error = failure;
    }
    else
    {
        m_data = answer;
    }
    m_busy = false;
    Q_EMIT changed();
}

QCoro::Task<> FamilyEngagementController::send(QJsonObject command)
{
    if (m_closed || m_ended || m_busy)
        co_return;
    const int generation = ++m_generation;
    // A body still pending from a failed attempt is sent again as it stands, with the same
    // requestId, and `command` is not read into it. A fresh id is made only when nothing is
    // pending.
    if (!m_pending)
    {
        QJsonObject body{{QStringLiteral("requestId"), QUuid::createUuid().toString(QUuid::WithoutBraces)}};
        for (auto it = command.begin(); it != command.end(); ++it)
            body.insert(it.key(), it.value());
        m_pending = body;
    }
    m_busy = true;
    m_error.reset();
    m_notice.reset();
    Q_EMIT changed();
    const QPointer<FamilyEngagementController> self(this);
    const FamilyRepository repository = client();
    const QString path = engagementPath();
    bool accepted = false;
    std::optional<QString> failure;
    bool answered = false;
    try
    {
        co_await repository.request(path + QStringLiteral("/commands"), std::nullopt, *m_pending);
        accepted = true;
    }
    catch (const SessionChangedError &)
    {
        failure = kAccountChanged;
    }
    catch (const FamilyRequestException &error)
    {
        failure = error.message();
        // A status below 500 counts as an answer: after 409 the pending body is dropped and the
        // next send gets a new id. After 503, or with no status, it is kept for a repeat.
        answered = error.status() && *error.status() < 500;
    }
    catch (const std::exception &error)
    {
        failure = messageOf(error);
    }
    if (!self || !isCurrent(generation))
        co_return;
    if (accepted)
    {
        m_pending.reset();
        m_notice = command.value(QStringLiteral("kind")).toString() == QLatin1String("message_send") ? kSent : kSaved;
        // The command has gone through, so listeners see the notice with emptied data while the
        // state is read again. If that read fails, the notice stays and the error is set beside
        // it.
        m_data = {};
        Q_EMIT changed();
        try
        {
            const QJsonObject answer = co_await repository.request(path);
            // Test the pointer before isCurrent(), which reads members.
            if (!self)
                co_return;
            if (isCurrent(generation))
                m_data = answer;
        }
        catch (const std::exception &error)
        {
            failure = messageOf(error);
        }
        if (!self || !isCurrent(generation))
            co_return;
    }
    else if (answered)
    {
        m_pending.reset();
    }
    if (failure)
        m_error = failure;
    m_busy = false;
    Q_EMIT changed();
}

QCoro::Task<> FamilyEngagementController::more()
{
    const QJsonValue cursor = m_data.value(QStringLiteral("messages")).toObject().value(QStringLiteral("nextCursor"));
    // A cursor that is missing or null means there are no further messages.
    if (m_busy || m_closed || m_ended || !cursor.isString())
        co_return;
    const int generation = ++m_generation;
    m_busy = true;
    Q_EMIT changed();
    const QPointer<FamilyEngagementController> self(this);
    const FamilyRepository repository = client();
    std::optional<QString> failure;
    QJsonObject answer;
    try
    {
        answer = co_await repository.request(engagementPath() + QStringLiteral("/messages"), cursor.toString());
    }
    catch (const std::exception &error)
    {
        failure = messageOf(error);
    }
    if (!self || !isCurrent(generation))
        co_return;
    if (failure)
    {
        // Unlike load(), a failure here keeps the messages already held.
        m_error = failure;
    }
    else
    {
        // New items go after the held ones and the cursor is replaced. With 20 held, 5 more and a
        // null cursor, the list has 25 and the next call returns at once.
        QJsonArray items = m_data.value(QStringLiteral("messages")).toObject().value(QStringLiteral("items")).toArray();
        for (const QJsonValue &item : answer.value(QStringLiteral("items")).toArray())
            items.append(item);
        m_data.insert(QStringLiteral("messages"),
                      QJsonObject{{QStringLiteral("items"), items},
                                  {QStringLiteral("nextCursor"), answer.value(QStringLiteral("nextCursor"))}});
    }
    m_busy = false;
    Q_EMIT changed();
}

void FamilyEngagementController::accountChanged()
{
    if (m_ended)
        return;
    ++m_generation;
    if (m_client)
        m_client->close();
    // Closed but not ended: the object stays up to show the message, while load(), send() and
    // more() now return at once.
    m_closed = true;
    m_busy = false;
    m_data = {};
    m_pending.reset();
    m_notice.reset();
    m_error = kAccountChanged;
    Q_EMIT changed();
}

// May be called repeatedly, and the destructor does so as well. It emits nothing, so listeners are
// not called during destruction.
void FamilyEngagementController::close()
{
    if (m_ended)
        return;
    m_ended = true;
    ++m_generation;
    disconnect(&SessionScopeChanges::instance(), nullptr, this, nullptr);
    if (m_client)
        m_client->close();
}

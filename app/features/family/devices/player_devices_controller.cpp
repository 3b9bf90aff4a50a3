/*
 * Lists a child's devices, creates and revokes pairing codes, and revokes device sessions through
 * FamilyRepository. load(), add(), cancel() and remove() hand a step to run(), which holds the
 * busy flag, turns exceptions into a message and emits changed(). Each run gets a generation
 * number, and the steps that write members after a wait check isCurrent() first, so a late answer
 * leaves the state alone. After accountChanged() or close(), run() refuses new work for good.
 */
#include "features/family/devices/player_devices_controller.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "features/family/client/family_records.h"
#include "backend/session/session_scope_changes.h"

#include <QDateTime>
#include <QPointer>

const QString PlayerDevicesController::kFailed = QStringLiteral("Could not update devices. Please try again.");

PlayerDevicesController::PlayerDevicesController(QString familyId, QString playerId, std::optional<FamilyRepository> client,
                                                 bool createOnOpen, QObject *parent)
    : QObject(parent)
    , m_familyId(std::move(familyId))
    , m_playerId(std::move(playerId))
    , m_createOnOpen(createOnOpen)
    , m_client(std::move(client))
{
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
            &PlayerDevicesController::accountChanged);
}

PlayerDevicesController::~PlayerDevicesController()
{
    close();
}

QString PlayerDevicesController::path() const
{
    return FamilyRepository::path({m_familyId, QStringLiteral("players"), m_playerId});
}

const FamilyRepository &PlayerDevicesController::client()
{
    if (!m_client)
        m_client.emplace(QStringLiteral("/families"));
    return *m_client;
}

TimerFactory &PlayerDevicesController::timers() const
{
    return m_timers ? *m_timers : TimerFactory::system();
}

bool PlayerDevicesController::isCurrent(int generation) const
{
    return !m_closed && generation == m_generation;
}

QCoro::Task<> PlayerDevicesController::run(std::function<QCoro::Task<>(int)> action)
{
    // A call made while another is in flight is dropped, not queued; its task finishes at once and
    // sets no error.
    if (m_closed || m_sessionChanged || m_busy)
        co_return;
    const int generation = ++m_generation;
    m_busy = true;
    m_error.reset();
    Q_EMIT changed();
    const QPointer<PlayerDevicesController> self(this);
    std::optional<QString> failure;
    try {
        co_await action(generation);
    } catch (const SessionChangedError &) {
        failure = QStringLiteral("Your account changed. Reopen My Team.");
    } catch (const FamilyRequestException &error) {
        failure = error.message();
    } catch (...) {
        failure = kFailed;
    }
    // `self` is tested first, since the controller may have been destroyed during the wait. An
    // overtaken run leaves m_busy and m_error alone; accountChanged() has already cleared the
    // flag.
    if (!self || !isCurrent(generation))
        co_return;
    if (failure)
        m_error = failure;
    m_busy = false;
    Q_EMIT changed();
}

QCoro::Task<> PlayerDevicesController::open()
{
    const QPointer<PlayerDevicesController> self(this);
    co_await load();
    // If the first load fails, m_pairingAllowed is still false, so no code is requested.
    if (!self || m_closed || m_sessionChanged || !m_pairingAllowed || !m_createOnOpen)
        co_return;
    co_await add();
}

QCoro::Task<> PlayerDevicesController::load(bool more)
{
    // The lambda is not a coroutine itself: it only calls loadStep(), whose own frame holds the
    // arguments, so the captures are not needed after that call.
    return run([this, more](int generation) { return loadStep(generation, more); });
}

QCoro::Task<> PlayerDevicesController::add()
{
    return run([this](int generation) { return addStep(generation); });
}

QCoro::Task<> PlayerDevicesController::cancel()
{
    return run([this](int generation) { return cancelStep(generation); });
}

QCoro::Task<> PlayerDevicesController::remove(QString sessionId)
{
    if (m_closed || m_sessionChanged)
        co_return;
    const QPointer<PlayerDevicesController> self(this);
    co_await run([this, sessionId](int generation) { return removeStep(generation, sessionId); });
    // A failed removal keeps its message on show instead of being wiped by the reload.
    if (!self || m_closed || m_sessionChanged || m_error)
        co_return;
    co_await load();
}

QCoro::Task<> PlayerDevicesController::loadStep(int generation, bool more)
{
    const QPointer<PlayerDevicesController> self(this);
    // A copy in the coroutine frame, so the request does not rest on a member of a controller that
    // may be gone before the answer comes.
    const FamilyRepository api = client();
    const QString devicesPath = path() + QStringLiteral("/devices");
    SharedResult<QJsonObject> capabilities;
    SharedResult<QJsonObject> page;
    // Both requests are started before either is awaited, so they overlap. Members are written
    // only once both answers are in and the page is parsed; a failure therefore keeps the earlier
    // list and cursor.
    ErrorZone::launch(feedSharedResult(api.request(QStringLiteral("/capabilities")), capabilities));
    ErrorZone::launch(feedSharedResult(api.request(devicesPath, more ? m_nextCursor : std::nullopt), page));
    const QJsonObject offered = co_await capabilities;
    const QJsonObject answer = co_await page;
    const FamilyPage<QJsonObject> devices =
        FamilyPage<QJsonObject>::fromJson(answer, [](const QJsonObject &device) { return QJsonObject(device); });
    if (!self || !isCurrent(generation))
        co_return;
    // Only a JSON true counts; a missing field or the string "true" means not allowed.
    m_pairingAllowed = offered.value(QStringLiteral("playerPairing")) == QJsonValue(true);
    if (!more)
        m_devices.clear();
    m_devices.append(devices.items);
    m_nextCursor = devices.nextCursor;
}

QCoro::Task<> PlayerDevicesController::addStep(int generation)
{
    const QPointer<PlayerDevicesController> self(this);
    const FamilyRepository api = client();
    const QJsonObject answer = co_await api.request(path() + QStringLiteral("/pairing"), std::nullopt, QJsonObject());
    if (!self || !isCurrent(generation))
        co_return;
    // The previous code's timer goes first, or it could clear the new code when it fires.
    m_expiry.reset();
    m_pairing = answer;
    const QJsonValue expiresAt = answer.value(QStringLiteral("expiresAt"));
    const QDateTime until = expiresAt.isString() ? QDateTime::fromString(expiresAt.toString(), Qt::ISODateWithMs) : QDateTime();
    if (!until.isValid())
        throw FormatException(QStringLiteral("The code's expiry time cannot be read."));
    // An expiry ten minutes ahead gives 600000 ms. One already past gives 0 instead of a negative
    // delay, so the code is cleared as soon as the timer fires.
    const qint64 left = qMax<qint64>(0, Clock::nowUtc().msecsTo(until));
    m_expiry = timers().singleShot(std::chrono::milliseconds(left), [self] {
        if (!self || self->m_closed)
            return;
        self->m_pairing.reset();
        self->m_expiry.reset();
        Q_EMIT self->changed();
    });
}

QCoro::Task<> PlayerDevicesController::cancelStep(int generation)
{
    if (!m_pairing)
        co_return;
    const QPointer<PlayerDevicesController> self(this);
    const QString id = m_pairing->value(QStringLiteral("id")).toString();
    const FamilyRepository api = client();
    // path({id}) encodes the id and puts a slash in front; mid(1) takes it off because the literal
    // already ends in one: "/ab12" becomes "ab12".
    co_await api.request(path() + QStringLiteral("/pairing/") + FamilyRepository::path({id}).mid(1) + QStringLiteral("/revoke"),
                         std::nullopt, QJsonObject());
    if (!self || !isCurrent(generation))
        co_return;
    m_expiry.reset();
    m_pairing.reset();
}

QCoro::Task<> PlayerDevicesController::removeStep(int generation, QString sessionId)
{
    const FamilyRepository api = client();
    co_await api.request(path() + QStringLiteral("/devices/") + FamilyRepository::path({sessionId}).mid(1)
                             + QStringLiteral("/revoke"),
                         std::nullopt, QJsonObject());
    // No member is touched after the wait, so neither a `self` check nor the generation is needed;
    // remove() does the reload.
    Q_UNUSED(generation);
}

void PlayerDevicesController::setForeground(bool foreground)
{
    if (m_foreground == foreground)
        return;
    m_foreground = foreground;
    Q_EMIT changed();
}

void PlayerDevicesController::accountChanged()
{
    // Raised before the client is closed, so a call that wakes up because of the closing already
    // finds itself outdated. Such a call skips its own m_busy reset, hence the one below.
    ++m_generation;
    if (m_client)
        m_client->close();
    m_expiry.reset();
    if (m_closed)
        return;
    m_sessionChanged = true;
    m_devices.clear();
    m_nextCursor.reset();
    m_pairing.reset();
    m_busy = false;
    Q_EMIT changed();
}

void PlayerDevicesController::close()
{
    // The screen's destructor calls this and so does the controller's own, so a second call must
    // do nothing.
    if (m_closed)
        return;
    m_closed = true;
    disconnect(&SessionScopeChanges::instance(), nullptr, this, nullptr);
    m_expiry.reset();
    if (m_client)
        m_client->close();
}

#include "moc_player_devices_controller.cpp"

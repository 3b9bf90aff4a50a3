/*
 * Two triggers, a repeating timer and push events, lead to the same coroutine, which handles at
 * most one tap at a time. The pending tap lives in the token service, so leaving it there is what
 * makes a later poll try again. After a suspension the coroutine checks that this object still
 * exists before it touches members, then that the host and account still fit.
 */
#include "features/notifications/inbox/push_inbox_binding.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "features/notifications/inbox/activity_inbox_repository.h"
#include "platform/routing/navigator.h"
#include "backend/session/device_token_service.h"
#include "backend/session/startup_recovery.h"
#include "backend/session/sync_scope.h"
#include "core/utils/json_read.h"

#include <QTimer>
#include <QWidget>

const QString PushInboxBinding::kOpenFailedMessage =
    QStringLiteral("Couldn’t open this update. Find it in Notifications when you’re online.");

bool hostPageOnTop(const QWidget *host)
{
    if (!host || !Navigator::isMounted(host))
        return false;
    const Navigator *navigator = Navigator::of(host);
    return navigator && navigator->topPageHolds(host);
}

PushInboxBinding::PushInboxBinding(QWidget *host, Open open, IsReady isReady, Refresh refresh,
                                   std::shared_ptr<ActivityInboxRepository> repository, AcceptsTap acceptsTap,
                                   std::chrono::milliseconds pollPeriod, std::chrono::milliseconds retryAfter)
    : QObject(host)
    , m_host(host)
    , m_open(std::move(open))
    , m_isReady(std::move(isReady))
    , m_refresh(std::move(refresh))
    , m_repository(std::move(repository))
    , m_acceptsTap(std::move(acceptsTap))
    , m_retryAfter(retryAfter)
{
    DeviceTokenService &tokens = DeviceTokenService::instance();
    connect(&tokens, &DeviceTokenService::pushEventsChanged, this, [this](int) { onPushEvents(); });
    m_timer = new QTimer(this);
    m_timer->setInterval(pollPeriod);
    connect(m_timer, &QTimer::timeout, this, [this] { ErrorZone::launch(drain(), this); });
    m_timer->start();
    ErrorZone::launch(tokens.registerAfterLogin());
}

PushInboxBinding::~PushInboxBinding() = default;

bool PushInboxBinding::isPolling() const { return m_timer->isActive(); }

void PushInboxBinding::dispose()
{
    // The flag also stops a drain that was already launched: it is tested on entry and again after
    // the item loads.
    m_disposed = true;
    m_timer->stop();
    disconnect(&DeviceTokenService::instance(), nullptr, this, nullptr);
}

bool PushInboxBinding::hostMounted() const { return m_host && Navigator::isMounted(m_host); }

void PushInboxBinding::onPushEvents()
{
    if (m_disposed)
        return;
    QPointer<PushInboxBinding> self(this);
    // The pointer and the callback are parameters, not captures, because parameters are kept in
    // the coroutine frame while the temporary lambda is gone after the first suspension.
    ErrorZone::launch([](QPointer<PushInboxBinding> self, Refresh refresh) -> QCoro::Task<> {
        if (refresh) {
            try {
                co_await refresh();
            } catch (...) {
                // The host's own read; a failure here changes nothing for the tap.
            }
        }
        if (self)
            co_await self->drain();
    }(self, m_refresh), this);
}

QCoro::Task<> PushInboxBinding::drain()
{
    // A poll that fires during a running drain ends here, so one tap is not opened twice.
    if (m_disposed || m_busy)
        co_return;
    DeviceTokenService &tokens = DeviceTokenService::instance();
    const std::optional<QVariantMap> pending = tokens.pendingTap();
    if (!pending)
        co_return;
    const QVariantMap tap = *pending;
    // With the default periods, a tap that failed at 12:00:00 is skipped by the two-second polls
    // until 12:00:30. A different tap does not wait.
    if (m_failedTap == tap && m_retryAt && Clock::now() < *m_retryAt)
        co_return;
    // A refused tap stays pending. Without a callback each tap is accepted.
    if (m_acceptsTap && !m_acceptsTap(tap))
        co_return;
    // A missing readiness callback counts as not ready; the tap stays pending until the host page
    // is on top.
    if (!(m_isReady && m_isReady()) || !hostPageOnTop(m_host))
        co_return;

    QPointer<PushInboxBinding> self(this);
    // This copy keeps the repository alive across the awaits, even if the binding is destroyed
    // meanwhile.
    const std::shared_ptr<ActivityInboxRepository> repository = m_repository;
    // A newer tap may replace this one during an await; clearing without this test would lose it.
    const auto stillThisTap = [&tokens, tap] { return tokens.pendingTap() == tap; };
    m_busy = true;
    try {
        const std::optional<QString> scope = co_await resolveCurrentSyncScope();
        if (!self)
            co_return;
        if (!DeviceTokenService::tapMatchesScope(tap, scope)) {
            if (stillThisTap())
                tokens.clearPendingTap();
            m_busy = false;
            co_return;
        }
        const QVariantMap item = co_await repository->getById(textOf(tap.value(QStringLiteral("notificationId"))));
        const std::optional<QString> now = co_await resolveCurrentSyncScope();
        if (!self)
            co_return;
        // If the account changed while the item loaded, the tap stays pending and the next poll
        // matches it against the new scope.
        if (m_disposed || !hostMounted() || now != scope) {
            m_busy = false;
            co_return;
        }
        // Cleared before opening, so an error thrown by the open operation cannot lead to a retry.
        if (stillThisTap())
            tokens.clearPendingTap();
        ActivityInboxRepository::markOpenedItemRead(repository, item);
        if (!m_disposed && hostMounted()) {
            // The local copy keeps the callable alive if opening the item destroys this binding.
            const Open open = m_open;
            co_await open(item);
        }
        if (self)
            m_busy = false;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!self)
            co_return;
        // Only a network failure with the tap still pending sets a retry; other errors fall
        // through to the message below.
        if (!m_disposed && stillThisTap() && StartupRecovery::classify(error) == StartupFailureKind::network) {
            m_failedTap = tap;
            m_retryAt = Clock::now().addMSecs(m_retryAfter.count());
            m_busy = false;
            co_return;
        }
        if (stillThisTap())
            tokens.clearPendingTap();
        if (!m_disposed && hostMounted()) {
            if (Navigator *navigator = Navigator::of(m_host))
                navigator->showSnackBar(kOpenFailedMessage, std::chrono::seconds(4));
        }
        m_busy = false;
    }
}

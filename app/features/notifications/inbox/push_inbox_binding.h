#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ActivityInboxRepository;
class QTimer;
class QWidget;

// Whether `host` is mounted and the page holding it is its navigator's top page.
bool hostPageOnTop(const QWidget *host);

// Turns a tapped push notification into the screen it concerns: polls the device token service
// for a pending tap, checks that it belongs to the signed-in account, loads its item, marks it
// read (not reports and invoices) and hands it to the host's open operation. A tap that failed on
// the network is tried again after the retry time; any other failure drops it with a message.
class PushInboxBinding : public QObject
{
    Q_OBJECT
public:
    using Open = std::function<QCoro::Task<>(QVariantMap)>;
    using IsReady = std::function<bool()>;
    using Refresh = std::function<QCoro::Task<>()>;
    using AcceptsTap = std::function<bool(const QVariantMap &)>;

    static constexpr std::chrono::milliseconds kPollPeriod{2000};
    static constexpr std::chrono::milliseconds kRetryAfter{30000};
    static const QString kOpenFailedMessage;

    PushInboxBinding(QWidget *host, Open open, IsReady isReady, Refresh refresh,
                     std::shared_ptr<ActivityInboxRepository> repository, AcceptsTap acceptsTap = {},
                     std::chrono::milliseconds pollPeriod = kPollPeriod, std::chrono::milliseconds retryAfter = kRetryAfter);
    ~PushInboxBinding() override;

    bool isDisposed() const { return m_disposed; }
    bool isPolling() const;
    // When the tap that failed on the network may be tried again; none before such a failure.
    const std::optional<QDateTime> &retryAt() const { return m_retryAt; }
    void dispose();

private:
    void onPushEvents();
    QCoro::Task<> drain();
    bool hostMounted() const;

    QPointer<QWidget> m_host;
    Open m_open;
    IsReady m_isReady;
    Refresh m_refresh;
    std::shared_ptr<ActivityInboxRepository> m_repository;
    AcceptsTap m_acceptsTap;
    std::chrono::milliseconds m_retryAfter;
    std::optional<QVariantMap> m_failedTap;
    std::optional<QDateTime> m_retryAt;
    bool m_busy = false;
    bool m_disposed = false;
    QTimer *m_timer = nullptr;
};

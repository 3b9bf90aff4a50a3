#pragma once

#include <QJsonArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class NodeApiClient;
class QTimer;
class SerialWork;

// Tells the node API, while a screen is open, that a learner is active in it: every interval,
// whenever the app comes to the front or leaves it, and once more, as inactive, on dispose().
// Best effort: failed reports are dropped, and a report never goes out under an account other
// than the one that was signed in when the learner was started.
class StudentPresence : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kReportInterval{30000};

    explicit StudentPresence(QString activity, std::chrono::milliseconds reportInterval = kReportInterval,
                             QObject *parent = nullptr);
    ~StudentPresence() override;

    const QString &activity() const { return m_activity; }
    const QString &presenceSessionId() const { return m_presenceSessionId; }
    std::chrono::milliseconds reportInterval() const { return m_reportInterval; }
    const std::optional<QString> &studentSlug() const { return m_studentSlug; }
    const std::optional<QString> &syncScope() const { return m_syncScope; }
    bool isDisposed() const;
    bool isObserving() const { return m_observing; }
    // Whether the periodic report is scheduled.
    bool isReporting() const;

    void start(const QString &studentSlug);
    void didChangeAppLifecycleState(Qt::ApplicationState state);
    void dispose();

private:
    void send(bool active);

    QString m_activity;
    std::chrono::milliseconds m_reportInterval;
    QString m_presenceSessionId;
    std::shared_ptr<SerialWork> m_chain;
    std::shared_ptr<NodeApiClient> m_client;
    // Read by queued reports when they run, so shared: a report may outlive the instance.
    std::shared_ptr<bool> m_disposed;
    // Unknown until a state has been delivered.
    std::shared_ptr<std::optional<Qt::ApplicationState>> m_lifecycleState;
    std::optional<QString> m_studentSlug;
    std::optional<QString> m_syncScope;
    QTimer *m_timer = nullptr;
    bool m_observing = false;
    QMetaObject::Connection m_lifecycleConnection;
};

// Whether any presence entry names one of the non-empty `candidateIds` (its "studentSlug" or one
// of its "aliases") and its "expiresAt" is still ahead of Clock::now().
bool studentIsOnline(const QJsonArray &entries, const QStringList &candidateIds);

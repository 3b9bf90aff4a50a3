#include "features/services/app_services/student_presence.h"

#include "backend/api/node_api_client.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "backend/session/sync_scope.h"
#include "backend/sync/serial_work.h"
#include "core/utils/json_read.h"
#include "core/utils/uri_component.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QJsonObject>
#include <QTimer>
#include <QUuid>

#include <exception>
#include <utility>

namespace {

bool isPresenceIgnoredSlug(const QString &slug)
{
    return slug.isEmpty() || slug == QLatin1String("unknown") || slug == QLatin1String("arcade_guest");
}

// Values only: the report may run after its StudentPresence is gone.
QCoro::Task<> postPresenceReport(std::shared_ptr<NodeApiClient> client, std::shared_ptr<const bool> disposed,
                                 std::shared_ptr<const std::optional<Qt::ApplicationState>> lifecycleState,
                                 QString scope, QString slug, QString sessionId, QString activity, bool active)
{
    if (currentSyncScope() != scope)
        co_return;
    if (active && (*disposed || (lifecycleState->has_value() && **lifecycleState != Qt::ApplicationActive)))
        co_return;
    // The transport resolves "." and ".." even when encoded, which would reach another route.
    if (slug == QLatin1String(".") || slug == QLatin1String(".."))
        co_return;
    const QJsonObject body{{QStringLiteral("sessionId"), sessionId},
                           {QStringLiteral("active"), active},
                           {QStringLiteral("activity"), activity}};
    try {
        co_await client->postJson(QStringLiteral("/students/%1/presence").arg(encodePathSegment(slug)), body);
    } catch (const std::exception &error) {
        qCDebug(lcSync).noquote() << "[presence] report dropped:" << error.what();
    } catch (...) {
        qCDebug(lcSync) << "[presence] report dropped";
    }
}

} // namespace

StudentPresence::StudentPresence(QString activity, std::chrono::milliseconds reportInterval, QObject *parent)
    : QObject(parent)
    , m_activity(std::move(activity))
    , m_reportInterval(reportInterval)
    , m_presenceSessionId(QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_chain(std::make_shared<SerialWork>())
    , m_client(std::make_shared<NodeApiClient>())
    , m_disposed(std::make_shared<bool>(false))
    , m_lifecycleState(std::make_shared<std::optional<Qt::ApplicationState>>())
{
}

StudentPresence::~StudentPresence() = default;

bool StudentPresence::isDisposed() const
{
    return *m_disposed;
}

bool StudentPresence::isReporting() const
{
    return m_timer && m_timer->isActive();
}

void StudentPresence::start(const QString &studentSlug)
{
    if (*m_disposed || isPresenceIgnoredSlug(studentSlug))
        return;
    const std::optional<QString> scope = currentSyncScope();
    if (m_studentSlug == studentSlug && m_syncScope == scope)
        return;
    m_studentSlug = studentSlug;
    m_syncScope = scope;

    if (!m_observing) {
        // A plain QCoreApplication (tools, logic tests) has no lifecycle to follow.
        if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            m_lifecycleConnection = connect(gui, &QGuiApplication::applicationStateChanged, this,
                                            &StudentPresence::didChangeAppLifecycleState);
            m_observing = true;
        }
    }

    if (m_timer)
        m_timer->stop();
    send(true);
    if (!m_timer) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, [this] { send(true); });
    }
    m_timer->start(m_reportInterval);
}

void StudentPresence::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    *m_lifecycleState = state;
    send(state == Qt::ApplicationActive);
}

void StudentPresence::dispose()
{
    *m_disposed = true;
    if (m_timer)
        m_timer->stop();
    if (m_observing) {
        disconnect(m_lifecycleConnection);
        m_observing = false;
    }
    send(false);
}

void StudentPresence::send(bool active)
{
    if (!m_studentSlug || !m_syncScope)
        return;
    // The chain's place is taken now, so reports leave in call order even when the instance is
    // deleted before they run.
    ErrorZone::launch(m_chain->run([client = m_client, disposed = std::shared_ptr<const bool>(m_disposed),
                                    state = std::shared_ptr<const std::optional<Qt::ApplicationState>>(m_lifecycleState),
                                    scope = *m_syncScope, slug = *m_studentSlug, sessionId = m_presenceSessionId,
                                    activity = m_activity, active] {
        return postPresenceReport(client, disposed, state, scope, slug, sessionId, activity, active);
    }));
}

bool studentIsOnline(const QJsonArray &entries, const QStringList &candidateIds)
{
    QStringList candidates;
    for (const QString &id : candidateIds) {
        if (!id.isEmpty())
            candidates.append(id);
    }
    if (candidates.isEmpty())
        return false;
    const QDateTime now = Clock::now();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QDateTime expiresAt = QDateTime::fromString(textOf(entry.value(QStringLiteral("expiresAt"))), Qt::ISODateWithMs);
        if (!expiresAt.isValid() || expiresAt <= now)
            continue;
        QStringList identities{textOf(entry.value(QStringLiteral("studentSlug")))};
        const QJsonValue aliases = entry.value(QStringLiteral("aliases"));
        if (aliases.isArray()) {
            for (const QJsonValue &alias : aliases.toArray())
                identities.append(textOf(alias));
        }
        for (const QString &identity : std::as_const(identities)) {
            if (candidates.contains(identity))
                return true;
        }
    }
    return false;
}

/*
 * Uploads learning results from a local journal in batches and acknowledges those the service
 * accepted. Journal changes for this learner, the app becoming active, a periodic timer and the
 * constructor all lead to flush(), which runs one pass at a time. The dirty flag is cleared only
 * when the journal is found empty, so a pass that fails or stops early is tried again by a later
 * flush. The object is tied to the session revision it was created under and sends nothing under
 * another.
 */
#include "features/family/kid_mode/player_learning_sync.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "core/timer_factory.h"
#include "backend/session/session_scope_changes.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSet>

namespace {
// Goes through text and back, because the request body is built from Qt's own JSON types.
QJsonValue jsonOf(const OrderedJsonObject &item)
{
    const QJsonDocument document = QJsonDocument::fromJson(ordered_json::write(QVariant::fromValue(item), 0));
    if (!document.isObject())
        throw FormatException(QStringLiteral("A learning observation is not an object."));
    return document.object();
}

// Missing or null aliases are none; anything but a list of texts is an unreadable answer.
bool namesLearner(const QJsonObject &learner, const QString &arcadeId)
{
    const QJsonValue aliases = learner.value(QStringLiteral("learnerAliases"));
    if (aliases.isUndefined() || aliases.isNull())
        return false;
    if (!aliases.isArray())
        throw FormatException(QStringLiteral("The learner aliases are not a list."));
    // The loop goes on after a match so that the whole list is checked: for the id a1, the list
    // ["a1", 7] still throws.
    bool found = false;
    for (const QJsonValue &alias : aliases.toArray()) {
        if (!alias.isString())
            throw FormatException(QStringLiteral("A learner alias is not a text."));
        found = found || alias.toString() == arcadeId;
    }
    return found;
}

QSet<QString> acceptedKeys(const QJsonObject &answer)
{
    const QJsonValue accepted = answer.value(QStringLiteral("accepted"));
    if (!accepted.isArray())
        throw FormatException(QStringLiteral("The accepted learning results are not a list."));
    QSet<QString> keys;
    for (const QJsonValue &key : accepted.toArray()) {
        if (!key.isString())
            throw FormatException(QStringLiteral("An accepted learning result is not a text."));
        keys.insert(key.toString());
    }
    return keys;
}
} // namespace

const QString PlayerLearningSync::kFormat = QStringLiteral("arcade-learning-v1");

PlayerLearningSync::PlayerLearningSync(const PlayerRepository &client, QString arcadeId, ArcadePlatformStore journal,
                                       TimerFactory *timers, QObject *parent)
    : QObject(parent), m_client(client), m_arcadeId(std::move(arcadeId)), m_journal(std::move(journal))
{
    m_revision = SessionScopeChanges::revision();
    m_connections << connect(&ArcadeLearningChanges::instance(), &ArcadeLearningChanges::changed, this,
                             [this](const QString &playerKey) {
                                 if (playerKey == m_arcadeId)
                                     markDirty();
                             });
    const QPointer<PlayerLearningSync> self(this);
    m_timer = (timers ? *timers : TimerFactory::system()).periodic(kInterval, [self] {
        if (self)
            self->flush();
    });
    if (auto *app = qGuiApp)
        m_connections << connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                markDirty();
        });
    // Comes last because it compares against m_revision and may start a pass at once.
    flush();
}

PlayerLearningSync::~PlayerLearningSync()
{
    dispose();
}

// Can be called more than once; the destructor calls it too. A request already on its way is not
// cancelled: its pass finds current() false at the next check and stops.
void PlayerLearningSync::dispose()
{
    if (m_closed)
        return;
    m_closed = true;
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    if (m_timer)
        m_timer->cancel();
    m_timer.reset();
}

bool PlayerLearningSync::current() const
{
    return !m_closed && SessionScopeChanges::steady() && SessionScopeChanges::revision() == m_revision;
}

void PlayerLearningSync::markDirty()
{
    m_dirty = true;
    flush();
}

void PlayerLearningSync::flush()
{
    if (!current() || m_inFlight || !m_dirty)
        return;
    // Set before pass() is called, because a QCoro task runs at once up to its first real wait. A
    // pass that ended without waiting would clear the flag first, and setting it afterwards would
    // block later passes.
    m_inFlight = true;
    ErrorZone::launch(pass(), this);
}

// Catches every exception so that the in-flight flag is cleared after a failure too, provided the
// object still exists.
QCoro::Task<> PlayerLearningSync::pass()
{
    const QPointer<PlayerLearningSync> self(this);
    try {
        co_await sendBatches();
    } catch (const std::exception &error) {
        qCDebug(lcTeamShop).noquote() << "[learning] upload pass ended:" << error.what();
    } catch (...) {
        qCDebug(lcTeamShop) << "[learning] upload pass ended";
    }
    if (self)
        m_inFlight = false;
}

QCoro::Task<> PlayerLearningSync::sendBatches()
{
    const QPointer<PlayerLearningSync> self(this);
    // Copies that outlive this object while a request is on its way.
    const PlayerRepository client = m_client;
    const ArcadePlatformStore journal = m_journal;
    const QString arcadeId = m_arcadeId;
    const auto live = [&self] { return self && self->current(); };

    // The limit keeps one pass from running on while new results arrive. What is left goes with a
    // later flush, as the dirty flag is still set.
    for (int batch = 0; batch < kBatchesPerPass; ++batch) {
        if (!live())
            co_return;
        const QList<OrderedJsonObject> items = co_await journal.pendingLearning();
        if (!self)
            co_return;
        if (items.isEmpty()) {
            m_dirty = false;
            co_return;
        }
        if (!live())
            co_return;

        const QJsonObject learner = co_await client.request(QStringLiteral("/learning"));
        if (!live())
            co_return;
        const QJsonValue learnerId = learner.value(QStringLiteral("learnerId"));
        if (learnerId.isUndefined())
            throw FormatException(QStringLiteral("The learner answer names no learner."));
        // Not an error: nothing is sent, and the flag stays dirty so that a later flush asks
        // again.
        if (!namesLearner(learner, arcadeId))
            co_return;

        QJsonArray sent;
        for (const OrderedJsonObject &item : items)
            sent.append(jsonOf(item));
        const QJsonObject answer = co_await client.request(
            QStringLiteral("/learning/results"), std::nullopt,
            QJsonObject{{QStringLiteral("version"), kFormat}, {QStringLiteral("items"), sent}});
        if (!live())
            co_return;
        // Both answers must name the same learner. If the learner changed between the two
        // requests, nothing is acknowledged in the journal.
        if (answer.value(QStringLiteral("learnerId")) != learnerId)
            co_return;
        co_await journal.acknowledgeLearning(items, acceptedKeys(answer));
        if (!self)
            co_return;
    }
}

/*
 * Reads a notification inbox over HTTP, lays locally kept read receipts over the items and saves
 * the result for the next start. The shared State is held by a shared_ptr that coroutines copy, so
 * work under way can outlive the repository object. load goes through ScopedRefresh to readInbox,
 * which restores receipts, fetches, resends pending ones, projects and saves; markRead adds a
 * receipt, announces it, then saves and sends it. Both work with a key and session revision taken
 * at their start and compared again after requests, so one account's answer does not land in
 * another's data.
 */
#include "features/notifications/inbox/activity_inbox_repository.h"

#include "backend/api/node_api_client.h"
#include "core/error_zone.h"
#include "platform/preferences.h"
#include "backend/session/device_token_service.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"
#include "core/utils/json_read.h"
#include "core/utils/uri_component.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QString kInboxKeyPrefix = QStringLiteral("activity_inbox.v1.");
const QString kReceiptsSuffix = QStringLiteral(".opened");

// Names one account inbox within one session, such as "activity_inbox.v1.abc.false:3" for revision
// 3; without a key it is just ":3".
QString stampOf(const std::optional<QString> &key, int revision)
{
    return key.value_or(QString()) + QLatin1Char(':') + QString::number(revision);
}

// The test is on text, so the number 0 and false count as filled, while null and "" are blank.
bool isBlank(const QVariant &value)
{
    return !value.isValid() || value.isNull() || value.toString().isEmpty();
}
} // namespace

// Everything the coroutines need after the repository itself may be gone. receipts and itemsById
// are emptied together when receiptsStamp changes to another inbox or session.
struct ActivityInboxRepository::State
{
    bool institution = false;
    std::unique_ptr<ScopedRefresh<QVariantList>> reads;
    QHash<QString, std::shared_ptr<Receipt>> receipts;
    QHash<QString, QVariantMap> itemsById;
    std::optional<QString> receiptsStamp;
    // The latest queued receipt write; the next one waits for it, which keeps the stored text in
    // order.
    SharedResult<> writeChain;
    QSet<QString> readsInFlight;
    NodeApiClient client;

    std::optional<QString> key() const { return ActivityInboxRepository::inboxKeyFor(institution); }
    QString path() const
    {
        return institution ? QStringLiteral("/institution/notifications") : QStringLiteral("/notifications");
    }
};

ActivityInboxRepository::ActivityInboxRepository(bool institution, std::chrono::milliseconds freshFor)
    : m_state(std::make_shared<State>())
{
    m_state->institution = institution;
    // An already finished start for the chain; the first saveReceipts would otherwise wait
    // forever.
    m_state->writeChain.complete();
    // Weak, because State owns reads and reads owns these callbacks: a shared pointer here would
    // form a cycle and State would never be freed.
    std::weak_ptr<State> weak = m_state;
    m_state->reads = std::make_unique<ScopedRefresh<QVariantList>>(
        [weak]() -> QCoro::Task<std::optional<QString>> {
            const auto state = weak.lock();
            if (!state || !SessionScopeChanges::steady())
                co_return std::nullopt;
            co_return stampOf(state->key(), SessionScopeChanges::revision());
        },
        [weak]() -> QCoro::Task<QVariantList> {
            const auto state = weak.lock();
            if (!state)
                throw SessionChangedError();
            co_return co_await readInbox(state, state->key(), SessionScopeChanges::revision());
        },
        freshFor);
}

ActivityInboxRepository::~ActivityInboxRepository() = default;

bool ActivityInboxRepository::institution() const { return m_state->institution; }

QString ActivityInboxRepository::path() const { return m_state->path(); }

std::optional<QString> ActivityInboxRepository::inboxKey() const { return m_state->key(); }

std::optional<QString> ActivityInboxRepository::inboxKeyFor(bool institution)
{
    const std::optional<QString> scope = currentSyncScope();
    if (!scope)
        return std::nullopt;
    return kInboxKeyPrefix + *scope + (institution ? QStringLiteral(".true") : QStringLiteral(".false"));
}

// An absent value becomes null, so an item created at "a" with shareVersion 2 gives ["a",2] and
// one with neither gives [null,null]. createdAt wins whenever the field is present, even when it
// holds null.
QString ActivityInboxRepository::itemVersion(const QVariantMap &item)
{
    const QVariant created = item.contains(QStringLiteral("createdAt")) ? item.value(QStringLiteral("createdAt"))
                                                                        : item.value(QStringLiteral("created_at"));
    const QVariant share = item.value(QStringLiteral("shareVersion"));
    const QJsonArray pair{created.isValid() ? QJsonValue::fromVariant(created) : QJsonValue(QJsonValue::Null),
                          share.isValid() ? QJsonValue::fromVariant(share) : QJsonValue(QJsonValue::Null)};
    return QString::fromUtf8(json::compact(pair));
}

// Both are compared because an equal key alone does not prove that the session stayed the same.
bool ActivityInboxRepository::stillCurrent(const State &state, const std::optional<QString> &key, int revision)
{
    return state.key() == key && SessionScopeChanges::revision() == revision && SessionScopeChanges::steady();
}

// Loads the stored receipts once per stamp; later calls with the same stamp return at once and
// keep receipts added in memory since. Without a key the maps are still emptied, so nothing of the
// previous account remains.
QCoro::Task<> ActivityInboxRepository::restoreReceipts(std::shared_ptr<State> state, std::optional<QString> key,
                                                       int revision)
{
    const QString stamp = stampOf(key, revision);
    if (state->receiptsStamp == stamp)
        co_return;
    Preferences &preferences = Preferences::instance();
    if (!stillCurrent(*state, key, revision))
        throw SessionChangedError();
    if (state->receiptsStamp == stamp)
        co_return;
    state->receipts.clear();
    state->itemsById.clear();
    state->receiptsStamp = stamp;
    if (!key)
        co_return;
    const QString stored = preferences.getString(*key + kReceiptsSuffix).value_or(QStringLiteral("{}"));
    // Stored text that does not parse gives an empty object, hence no receipts rather than an
    // error.
    const QJsonObject receipts = QJsonDocument::fromJson(stored.toUtf8()).object();
    for (auto it = receipts.begin(); it != receipts.end(); ++it) {
        if (!it.value().isObject())
            continue;
        const QJsonObject entry = it.value().toObject();
        auto receipt = std::make_shared<Receipt>();
        receipt->version = entry.value(QStringLiteral("version")).toString();
        receipt->pending = entry.value(QStringLiteral("pending")).toBool();
        state->receipts.insert(it.key(), receipt);
    }
}

QVariantList ActivityInboxRepository::project(State &state, const QVariantList &items)
{
    QVariantList projected;
    projected.reserve(items.size());
    for (const QVariant &value : items) {
        QVariantMap item = value.toMap();
        const QString id = textOf(item.value(QStringLiteral("id")));
        // Kept as it came in, before the flags below are changed; markRead takes its version from
        // here.
        state.itemsById.insert(id, item);
        const auto receipt = state.receipts.value(id);
        // A receipt counts only for the version it was made for: one for ["a",1] leaves the item
        // new once the service sends ["a",2].
        if (receipt && receipt->version == itemVersion(item)) {
            item.insert(QStringLiteral("isNew"), false);
            item.insert(QStringLiteral("is_new"), false);
            item.insert(QStringLiteral("openedAt"), QStringLiteral("opened"));
        }
        projected.append(item);
    }
    return projected;
}

QCoro::Task<QVariantList> ActivityInboxRepository::readInbox(std::shared_ptr<State> state, std::optional<QString> key,
                                                             int revision)
{
    // Receipts come first, as both the resend and project below depend on them.
    co_await restoreReceipts(state, key, revision);
    const HttpResponse response = co_await state->client.getJson(state->path());
    if (!stillCurrent(*state, key, revision))
        throw SessionChangedError();

    QVariantList items;
    const QJsonArray raw = response.json().toObject().value(QStringLiteral("items")).toArray();
    for (const QJsonValue &entry : raw)
        items.append(entry.toObject().toVariantMap());

    // Pending receipts are resent only for items still in the answer and of unchanged version;
    // they are launched without waiting, so a slow send does not delay the list.
    for (const QVariant &value : std::as_const(items)) {
        const QVariantMap item = value.toMap();
        const QString id = textOf(item.value(QStringLiteral("id")));
        const auto receipt = state->receipts.value(id);
        if (receipt && receipt->pending && receipt->version == itemVersion(item))
            ErrorZone::launch(sendReadQuietly(state, id, key, revision, receipt));
    }

    const QVariantList projected = project(*state, items);
    if (key) {
        try {
            // The projected list is saved, so items opened earlier are already marked read in it.
            Preferences::instance().setString(
                *key, QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(projected)).toJson(QJsonDocument::Compact)));
        } catch (...) {
            // The saved list only speeds up the next first paint.
        }
    }
    if (!stillCurrent(*state, key, revision))
        throw SessionChangedError();
    std::weak_ptr<State> weak = state;
    ErrorZone::launch(DeliveredNotificationCleanup::clearRead(
        projected, currentSyncScope(), [weak, key, revision](const QVariantMap &) {
            const auto alive = weak.lock();
            return alive && stillCurrent(*alive, key, revision);
        }));
    co_return projected;
}

QCoro::Task<> ActivityInboxRepository::sendReadQuietly(std::shared_ptr<State> state, QString id,
                                                       std::optional<QString> key, int revision,
                                                       std::shared_ptr<Receipt> receipt)
{
    try {
        co_await sendRead(std::move(state), std::move(id), std::move(key), revision, std::move(receipt));
    } catch (...) {
        // Still pending: the next read sends it again.
    }
}

// Posts one read and then settles its receipt. A second call for the same token returns while the
// first is under way, so a refresh during markRead does not post twice; each way out after the
// insert removes the token, or the item could not be sent again.
QCoro::Task<> ActivityInboxRepository::sendRead(std::shared_ptr<State> state, QString id, std::optional<QString> key,
                                                int revision, std::shared_ptr<Receipt> receipt)
{
    const QString token = stampOf(key, revision) + QLatin1Char(':') + id;
    if (state->readsInFlight.contains(token))
        co_return;
    state->readsInFlight.insert(token);
    try {
        if (!stillCurrent(*state, key, revision)) {
            state->readsInFlight.remove(token);
            co_return;
        }
        // Refuses "." and "..", which would lead the request to another route.
        const QString segment = encodePathSegment(id);
        co_await state->client.httpClient().post(state->path() + QLatin1Char('/') + segment + QStringLiteral("/read"));
        // Compared by pointer: if markRead has put in a newer receipt during the post, this answer
        // must not settle that one.
        if (stillCurrent(*state, key, revision) && state->receipts.value(id) == receipt) {
            receipt->pending = false;
            co_await saveReceipts(state, key);
        }
    } catch (...) {
        state->readsInFlight.remove(token);
        throw;
    }
    state->readsInFlight.remove(token);
}

// Takes the snapshot at once but writes it after the previous write, so the last call made is also
// the last one stored. The returned result completes even when the write failed, so callers go on
// to send.
SharedResult<> ActivityInboxRepository::saveReceipts(const std::shared_ptr<State> &state,
                                                     const std::optional<QString> &key)
{
    SharedResult<> done;
    if (!key) {
        done.complete();
        return done;
    }
    QJsonObject snapshot;
    for (auto it = state->receipts.cbegin(); it != state->receipts.cend(); ++it)
        snapshot.insert(it.key(), QJsonObject{{QStringLiteral("version"), it.value()->version},
                                              {QStringLiteral("pending"), it.value()->pending}});
    const QString text = QString::fromUtf8(QJsonDocument(snapshot).toJson(QJsonDocument::Compact));
    const SharedResult<> previous = state->writeChain;
    state->writeChain = done;
    // The values go in as parameters, not captures: parameters are copied into the coroutine
    // frame, while captures would vanish with this temporary lambda.
    ErrorZone::launch([](SharedResult<> previous, QString entry, QString text, SharedResult<> done) -> QCoro::Task<> {
        try {
            co_await previous;
        } catch (...) {
        }
        try {
            Preferences::instance().setString(entry, text);
        } catch (...) {
            // A failed write leaves the chain intact; the next write carries these receipts too.
        }
        done.complete();
    }(previous, *key + kReceiptsSuffix, text, done));
    return done;
}

QCoro::Task<QVariantList> ActivityInboxRepository::load(bool force)
{
    return m_state->reads->read(force);
}

QCoro::Task<QVariantList> ActivityInboxRepository::cached()
{
    const std::shared_ptr<State> state = m_state;
    try {
        const std::optional<QString> key = state->key();
        if (!key)
            co_return QVariantList();
        co_await restoreReceipts(state, key, SessionScopeChanges::revision());
        const std::optional<QString> stored = Preferences::instance().getString(*key);
        if (state->key() != key || !stored)
            co_return QVariantList();
        const QJsonArray array = QJsonDocument::fromJson(stored->toUtf8()).array();
        QVariantList items;
        for (const QJsonValue &entry : array)
            items.append(entry.toObject().toVariantMap());
        // project also fills itemsById, which gives markRead an item's version before the first
        // load has finished.
        co_return project(*state, items);
    } catch (...) {
        co_return QVariantList();
    }
}

// The scope is resolved before and after the request and both must agree; without a scope the
// answer is thrown away too.
QCoro::Task<QVariantMap> ActivityInboxRepository::getById(QString id)
{
    const std::shared_ptr<State> state = m_state;
    const std::optional<QString> scope = co_await resolveCurrentSyncScope();
    const QString segment = encodePathSegment(id);
    const HttpResponse response = co_await state->client.getJson(state->path() + QLatin1Char('/') + segment);
    const std::optional<QString> now = co_await resolveCurrentSyncScope();
    if (!scope || now != scope)
        throw SessionChangedError();
    const QVariantMap item = response.json().toObject().toVariantMap();
    state->itemsById.insert(textOf(item.value(QStringLiteral("id"), id)), item);
    co_return item;
}

QCoro::Task<> ActivityInboxRepository::markRead(QString id)
{
    const std::shared_ptr<State> state = m_state;
    state->reads->invalidate();
    const std::optional<QString> key = state->key();
    const int revision = SessionScopeChanges::revision();
    // Taken before restoreReceipts, which may empty itemsById. An unknown id gives an empty map
    // and so the version [null,null], which no item with a creation time or share version matches.
    const QVariantMap known = state->itemsById.value(id);

    co_await restoreReceipts(state, key, revision);
    auto receipt = std::make_shared<Receipt>();
    receipt->version = itemVersion(known);
    receipt->pending = true;
    // The receipt is in place and announced before anything is stored or sent, so open lists
    // change without waiting for the network.
    state->receipts.insert(id, receipt);

    opened().setValue(QVariantMap{{QStringLiteral("id"), id},
                                  {QStringLiteral("key"), key ? QVariant(*key) : QVariant()},
                                  {QStringLiteral("revision"), revision},
                                  {QStringLiteral("institution"), state->institution}});
    co_await saveReceipts(state, key);
    co_await sendRead(state, id, key, revision, receipt);
}

void ActivityInboxRepository::markOpenedItemRead(const std::shared_ptr<ActivityInboxRepository> &repository,
                                                 const QVariantMap &item)
{
    const QString destination = textOf(item.value(QStringLiteral("destination")));
    if (destination == QLatin1String("report") || destination == QLatin1String("invoice"))
        return;
    // The coroutine holds its own shared pointer, so the repository lives until the read has been
    // sent or has failed.
    ErrorZone::launch([](std::shared_ptr<ActivityInboxRepository> repository, QString id) -> QCoro::Task<> {
        try {
            co_await repository->markRead(id);
        } catch (...) {
            // The receipt stays pending and goes with the next read.
        }
    }(repository, textOf(item.value(QStringLiteral("id")))));
}

InboxNotice &ActivityInboxRepository::opened()
{
    // Never deleted, so listeners can still disconnect from it late in program shutdown.
    static InboxNotice *notice = new InboxNotice;
    return *notice;
}

InboxNotice &ActivityInboxRepository::documentViewed()
{
    static InboxNotice *notice = new InboxNotice;
    return *notice;
}

void ActivityInboxRepository::notifyDocumentViewed(const std::optional<QString> &scope)
{
    if (!scope || scope != currentSyncScope())
        return;
    // An invalid value goes out first; ActivityInboxController::onDocumentViewed ignores it and
    // acts on the scope that follows.
    documentViewed().setValue(QVariant());
    documentViewed().setValue(*scope);
}

// For a completed lesson, an origin of "centre" or a target of "center" decides against it first,
// even when the other field says "home". The result's own target is consulted only when neither
// field settles it, so a lesson with both fields absent and a result of {"target": "home"} counts.
bool isCentreWorkNotification(const QVariantMap &item)
{
    const QString type = textOf(item.value(QStringLiteral("type")));
    if (type == QLatin1String("schedule_request_updated") || type == QLatin1String("catchup_home_completed"))
        return true;
    if (type != QLatin1String("lesson_completed"))
        return false;
    const QString origin = textOf(item.value(QStringLiteral("completionOrigin")));
    const QString target = textOf(item.value(QStringLiteral("target")));
    if (origin == QLatin1String("centre"))
        return false;
    if (target == QLatin1String("center"))
        return false;
    if (origin == QLatin1String("home") || target == QLatin1String("home"))
        return true;
    const QVariant result = item.value(QStringLiteral("result"));
    if (result.typeId() == QMetaType::QVariantMap)
        return textOf(result.toMap().value(QStringLiteral("target"))) == QLatin1String("home");
    return false;
}

bool isCentreNewNotification(const QVariantMap &item)
{
    if (!isCentreWorkNotification(item))
        return false;
    const QVariant isNew = item.value(QStringLiteral("isNew"));
    const QVariant isNewSnake = item.value(QStringLiteral("is_new"));
    // isNew must be a real boolean, while is_new may also be the number 1; text such as "true"
    // does not count.
    const bool flagged = (isNew.typeId() == QMetaType::Bool && isNew.toBool())
                         || (isNewSnake.typeId() == QMetaType::Bool && isNewSnake.toBool())
                         || (isNumberVariant(isNewSnake) && isNewSnake.toDouble() == 1);
    if (!flagged)
        return false;
    // The "opened" marker written by project fills openedAt, so an opened item stays out even if a
    // flag were still set.
    return isBlank(item.value(QStringLiteral("openedAt"))) && isBlank(item.value(QStringLiteral("readAt")))
           && isBlank(item.value(QStringLiteral("read_at")));
}

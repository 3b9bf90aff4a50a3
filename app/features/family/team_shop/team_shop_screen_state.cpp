/*
 * Keeps the family shop's data and sends its commands, announcing each step through signals. start
 * shows a cached document first and then runs load, which checks the service's answer before it
 * replaces the document. The shop actions build a command, after a dialog where one is needed, and
 * hand it to send, which keeps it in m_pending until its outcome is known. In the child's own view
 * a second path loads the wallet and cosmetics, and buyRevez purchases directly from the cloud
 * store. The coroutines test a QPointer to this object and current() after waiting, because the
 * object may be gone or the session changed.
 */
#include "features/family/team_shop/team_shop_screen_state.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "features/family/team_shop/kid_appearance_controller.h"
#include "kit/zori/zori_presentation_cache.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_cloud_store.h"
#include "features/rewards/ledger/rewards/arcade_cloud_session.h"
#include "backend/session/session_scope_changes.h"
#include "core/utils/json_read.h"

#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

// Shown when checked refuses the version, the item or order lists, a bad spent count, or a child's
// balance that does not add up.
const QString TeamShopScreenState::kNotVerified = QStringLiteral("Your Team shop could not be verified. Please refresh.");
// Used only in manage mode, when stockCatalogue is present but its version, its items or the
// parent's allowance is malformed.
const QString TeamShopScreenState::kCollectionNotVerified =
    QStringLiteral("Your reward collection could not be verified. Please refresh.");
// The fallback for load failures that carry no message of their own, including an answer whose
// entries cannot be parsed.
const QString TeamShopScreenState::kConnect = QStringLiteral("Connect to refresh your Team shop.");
// Shown when the service answered a stock command but the amounts or the item do not match. The
// request stays in m_pending, so retry sends it again with the same requestId.
const QString TeamShopScreenState::kStockNotConfirmed =
    QStringLiteral("That stock purchase was not confirmed. Retry this same request.");
// Covers both a command that failed without a service message and a buy answer without a
// believable order.
const QString TeamShopScreenState::kNotConfirmed = QStringLiteral("That action was not confirmed. Retry this same request.");
// Final for this object: the revision it was built with is not renewed here, so the page has to be
// opened again.
const QString TeamShopScreenState::kAccountChanged = QStringLiteral("Your account changed. Reopen your Team shop.");
// Also the filter a new state starts with.
const QString TeamShopScreenState::kAllGoodies = QStringLiteral("All goodies");
const QString TeamShopScreenState::kZoriTreats = QStringLiteral("Zori treats");
const QString TeamShopScreenState::kRevezLooks = QStringLiteral("Revez looks");
const QString TeamShopScreenState::kXpDiscoveries = QStringLiteral("XP discoveries");
const QString TeamShopScreenState::kNotConfirmedRevez = QStringLiteral("Purchase not confirmed. Retry the same item to check it.");
const QString TeamShopScreenState::kNoLearner = QStringLiteral("Connect your learner to use the Revez store.");

namespace {

// Gives an empty string for a value that is not text, with no conversion: a numeric id 7 reads as
// empty, not as "7". Callers treat empty as "no id" or "no cursor".
QString tssText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

bool tssList(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantList;
}

bool tssMap(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap;
}

// Returns nothing for a value that is not an integer, so callers can tell a missing or malformed
// number from a real 0.
std::optional<qint64> tssInteger(const QVariant &value)
{
    if (!isIntegerVariant(value))
        return std::nullopt;
    return value.toLongLong();
}

// Accepts 0 and above; a missing value is not a count.
bool tssCount(const QVariant &value)
{
    const std::optional<qint64> number = tssInteger(value);
    return number && *number >= 0;
}

// Skips entries that are not maps, so one odd entry does not stop the rest of the page from being
// drawn. A value that is not a list gives an empty result.
QList<QVariantMap> tssObjects(const QVariant &list)
{
    QList<QVariantMap> objects;
    for (const QVariant &entry : list.toList()) {
        if (tssMap(entry))
            objects.append(entry.toMap());
    }
    return objects;
}

QString tssNewId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

// The session revision is taken here, not in start, so a session change between the two already
// makes current() false.
TeamShopScreenState::TeamShopScreenState(TeamShopInputs inputs, QObject *parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_revision(SessionScopeChanges::revision()), m_filter(kAllGoodies)
{
}

// The controller is a child of this object and is deleted by QObject afterwards; it is disposed
// first. After close() the pointer is empty, so it is not disposed twice. The client is not closed
// here, only in close().
TeamShopScreenState::~TeamShopScreenState()
{
    QObject::disconnect(m_revisionListener);
    if (m_appearance)
        m_appearance->dispose();
}

// Call once, after construction. The listener is connected before any request starts, so a session
// change during the first load is noticed.
void TeamShopScreenState::start()
{
    m_revisionListener = connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
                                 [this](int) { sessionChanged(); });
    if (const std::optional<QVariantMap> cached = ZoriPresentationCache::read(cacheKey())) {
        m_document = *cached;
        // Counts as the first load, so the answer that follows will not switch tabs while the
        // parent is already looking at the cached page.
        m_loadedOnce = true;
        const QVariant collection = cached->value(QStringLiteral("stockCatalogue"));
        if (m_inputs.manageMode && tssMap(collection)) {
            // The cache holds only documents this state accepted; a damaged one shows no offers.
            try {
                const QVariantMap map = collection.toMap();
                const qint64 version = map.value(QStringLiteral("version")).toLongLong();
                for (const QVariant &entry : map.value(QStringLiteral("items")).toList())
                    m_offers.append(TeamRewardOffer::parse(entry.toMap(), version));
            } catch (const FormatException &) {
                // Parsing may fail after some offers were appended, so the partial list is
                // dropped. The tab check below then sees no offers and leaves the tab alone.
                m_offers.clear();
            }
            // A parent with an empty shelf but offers to choose from starts on the stocking tab.
            // load makes the same choice when there was no cache.
            const QVariant items = cached->value(QStringLiteral("items"));
            if (tssList(items) && items.toList().isEmpty() && !m_offers.isEmpty())
                m_stockUpTab = true;
        }
    }
    ErrorZone::launch(load(), this);
    if (m_inputs.kidMode && !m_inputs.manageMode)
        startKid();
}

// Can be called repeatedly. Setting m_closed first makes current() false, so coroutines still
// waiting stop before they apply their answers.
void TeamShopScreenState::close()
{
    if (m_closed)
        return;
    m_closed = true;
    QObject::disconnect(m_revisionListener);
    if (m_appearance) {
        // Disconnected before dispose, so nothing the controller emits while shutting down reaches
        // this state. deleteLater defers the deletion to the event loop instead of destroying it
        // inside this call.
        m_appearance->disconnect(this);
        m_appearance->dispose();
        m_appearance->deleteLater();
        m_appearance.clear();
    }
    // The client is closed only when the inputs hand over that duty; otherwise it is left open for
    // its other users.
    if (m_inputs.closesClient)
        m_inputs.client.close();
}

// The gate for nearly everything here. Since m_revision stays at its starting value, one session
// change makes this false for good, even if the same account returns under a newer revision.
bool TeamShopScreenState::current() const
{
    return !m_closed && SessionScopeChanges::steady() && SessionScopeChanges::revision() == m_revision;
}

// Looser than canAct: it allows a running load or a shown error, so a dialog can open over the
// existing document. The action must pass a stricter check once the dialog has answered.
bool TeamShopScreenState::canBrowse() const
{
    return current() && !m_sending && !m_pending && m_document.has_value();
}

// Needed before a command is built. It also guarantees that m_document has a value, which
// buyAllowed and buy rely on when they dereference it. A pending command blocks new ones until it
// is retried and settled.
bool TeamShopScreenState::canAct() const
{
    return current() && !m_loading && !m_sending && !m_error && !m_pending && m_document.has_value();
}

// No value means no document or no integer balance; stock() then refuses to open its dialog, while
// a balance of 0 still lets it open.
std::optional<qint64> TeamShopScreenState::allowance() const
{
    if (!m_document)
        return std::nullopt;
    return tssInteger(m_document->value(QStringLiteral("allowance")).toMap().value(QStringLiteral("balance")));
}

bool TeamShopScreenState::canManage() const
{
    return m_document && m_document->value(QStringLiteral("canManage")) == QVariant(true);
}

// Includes the manage flag because the same path gives different documents to a parent and a
// child, and one must not be shown as the other.
QString TeamShopScreenState::cacheKey() const
{
    return QStringLiteral("team-shop:") + m_inputs.client.basePath() + QLatin1Char(':') + m_inputs.shopPath
           + QLatin1Char(':') + (m_inputs.manageMode ? QStringLiteral("true") : QStringLiteral("false"));
}

// Does nothing when the tab is already chosen, so listeners get no needless changed signal.
void TeamShopScreenState::setStockUpTab(bool on)
{
    if (!current() || m_stockUpTab == on)
        return;
    m_stockUpTab = on;
    Q_EMIT changed();
}

QList<QVariantMap> TeamShopScreenState::items() const
{
    return m_document ? tssObjects(m_document->value(QStringLiteral("items"))) : QList<QVariantMap>();
}

QList<QVariantMap> TeamShopScreenState::orders() const
{
    return m_document ? tssObjects(m_document->value(QStringLiteral("orders"))) : QList<QVariantMap>();
}

std::optional<TeamRewardOffer> TeamShopScreenState::offer(const QString &catalogueId) const
{
    for (const TeamRewardOffer &candidate : m_offers) {
        if (candidate.catalogueId == catalogueId)
            return candidate;
    }
    return std::nullopt;
}

// Finds the newest copy of an item by id, since the caller may hold one from before a reload. If
// the item has gone, the old copy is returned so a dialog still has something to show; buyAllowed
// then refuses it.
QVariantMap TeamShopScreenState::freshItem(const QVariantMap &item) const
{
    const QString id = tssText(item.value(QStringLiteral("id")));
    for (const QVariantMap &candidate : items()) {
        if (tssText(candidate.value(QStringLiteral("id"))) == id)
            return candidate;
    }
    return item;
}

// Only a PENDING order counts, so an approved or declined one does not stop the child from asking
// for the same item again.
bool TeamShopScreenState::requested(const QString &itemId) const
{
    for (const QVariantMap &order : orders()) {
        if (tssText(order.value(QStringLiteral("itemId"))) == itemId
            && order.value(QStringLiteral("status")) == QVariant(QStringLiteral("PENDING")))
            return true;
    }
    return false;
}

// An item without an id is new and can be saved whenever the parent may manage. One with an id
// must still be in the document, so an edit is not sent for an item that vanished while the dialog
// was open.
bool TeamShopScreenState::canSave(const std::optional<QVariantMap> &item) const
{
    if (!canAct() || !canManage())
        return false;
    const QString id = item ? tssText(item->value(QStringLiteral("id"))) : QString();
    if (id.isEmpty())
        return true;
    for (const QVariantMap &candidate : items()) {
        if (tssText(candidate.value(QStringLiteral("id"))) == id)
            return true;
    }
    return false;
}

// Loading is tested first because m_error keeps its old text until a load succeeds; otherwise a
// retry would still show the previous failure.
QString TeamShopScreenState::saveHint() const
{
    if (m_loading)
        return QStringLiteral("Checking your Team shop… You can keep editing.");
    if (m_error)
        return *m_error;
    return QStringLiteral("Refresh your Team shop before saving.");
}

// Looks the offer up again by id, so an open dialog follows a reload's new price or version. When
// the offer is gone, the chosen one is still shown but allowed is false.
TeamStockInputs TeamShopScreenState::stockInputs(const TeamRewardOffer &chosen) const
{
    TeamStockInputs inputs;
    const std::optional<TeamRewardOffer> now = offer(chosen.catalogueId);
    inputs.offer = now.value_or(chosen);
    inputs.budget = allowance().value_or(0);
    inputs.allowed = canAct() && canManage() && now.has_value();
    if (m_loading)
        inputs.hint = QStringLiteral("Checking current stock and your Zori budget…");
    else if (m_error)
        inputs.hint = *m_error;
    else
        inputs.hint = QStringLiteral("This reward is not available to stock right now.");
    return inputs;
}

bool TeamShopScreenState::buyAllowed(const QVariantMap &fresh) const
{
    if (!canAct())
        return false;
    const QString id = tssText(fresh.value(QStringLiteral("id")));
    bool exists = false;
    for (const QVariantMap &candidate : items())
        exists = exists || tssText(candidate.value(QStringLiteral("id"))) == id;
    if (!exists || fresh.value(QStringLiteral("available")) != QVariant(true) || requested(id))
        return false;
    // A null remaining means no stock limit. Any other value must be an integer of at least 1, so
    // 0 or malformed text refuses the purchase.
    const QVariant remaining = fresh.value(QStringLiteral("remaining"));
    if (!remaining.isNull() && tssInteger(remaining).value_or(0) < 1)
        return false;
    // The spendable amount comes from the document, not the item. With 50 available a price of 50
    // passes and 51 fails; a missing amount counts as 0, and a missing price refuses.
    const qint64 available = tssInteger(m_document->value(QStringLiteral("available"))).value_or(0);
    const std::optional<qint64> price = tssInteger(fresh.value(QStringLiteral("price")));
    return price && available >= *price;
}

// Tests the refreshed item rather than the one passed in, so the displayed price and the
// permission come from the same document.
TeamBuyInputs TeamShopScreenState::buyInputs(const QVariantMap &item) const
{
    TeamBuyInputs inputs;
    inputs.item = freshItem(item);
    inputs.allowed = buyAllowed(inputs.item);
    inputs.instant = m_document && m_document->value(QStringLiteral("purchaseMode")) == QVariant(QStringLiteral("instant"));
    if (m_loading)
        inputs.hint = QStringLiteral("Checking current stock and your Reduz…");
    else if (m_error)
        inputs.hint = *m_error;
    else
        inputs.hint = QStringLiteral("This reward is not available to request right now.");
    return inputs;
}

// The number rises with each call, so listeners can tell one update from the next. load calls this
// at its start and end, because both moments change what the dialogs' inputs allow and hint.
void TeamShopScreenState::updateDetails()
{
    ++m_detailsVersion;
    Q_EMIT detailsChanged(m_detailsVersion);
}

FamilyCopy TeamShopScreenState::copy() const
{
    return m_copy ? m_copy() : FamilyCopy::of(nullptr);
}

// Validates an answer before anything is stored and returns the parsed offers, or throws. It
// changes no members, so a refused answer leaves the previous document and offers as they were.
QList<TeamRewardOffer> TeamShopScreenState::checked(const QVariantMap &answer) const
{
    const auto notVerified = [] { return FamilyRequestException(kNotVerified); };
    if (answer.value(QStringLiteral("version")) != QVariant(QStringLiteral("team-shop-v1"))
        || !tssList(answer.value(QStringLiteral("items"))) || !tssList(answer.value(QStringLiteral("orders"))))
        throw notVerified();
    if (answer.contains(QStringLiteral("spent")) && !tssCount(answer.value(QStringLiteral("spent"))))
        throw notVerified();
    if (!m_inputs.manageMode) {
        const std::optional<qint64> balance = tssInteger(answer.value(QStringLiteral("balance")));
        const std::optional<qint64> reserved = tssInteger(answer.value(QStringLiteral("reserved")));
        const std::optional<qint64> available = tssInteger(answer.value(QStringLiteral("available")));
        // A child's figures must add up: 70 available and 30 reserved need a balance of 100. With
        // a balance of 90 the whole answer is refused rather than showing amounts that disagree.
        if (!balance || !reserved || !available || *reserved < 0 || *available < 0 || *available + *reserved != *balance)
            throw notVerified();
        return {};
    }
    const QVariant collection = answer.value(QStringLiteral("stockCatalogue"));
    // A parent's answer may lack the collection; that is valid and simply gives no offers.
    if (collection.isNull())
        return {};
    const QVariantMap map = collection.toMap();
    const std::optional<qint64> version = tssInteger(map.value(QStringLiteral("version")));
    const QVariant allowance = answer.value(QStringLiteral("allowance"));
    if (!tssMap(collection) || !version || *version < 1 || !tssList(map.value(QStringLiteral("items")))
        || !tssMap(allowance) || !tssCount(allowance.toMap().value(QStringLiteral("balance"))))
        throw FamilyRequestException(kCollectionNotVerified);
    QList<TeamRewardOffer> offers;
    QSet<QString> seen;
    for (const QVariant &entry : map.value(QStringLiteral("items")).toList()) {
        if (!tssMap(entry))
            throw FormatException(QStringLiteral("Invalid reward"));
        TeamRewardOffer offer = TeamRewardOffer::parse(entry.toMap(), *version);
        // Ids must be unique because offer() returns the first match; a second entry with the same
        // id could never be found, and its price would be mistaken.
        if (seen.contains(offer.catalogueId))
            throw FormatException(QStringLiteral("Duplicate reward"));
        seen.insert(offer.catalogueId);
        offers.append(std::move(offer));
    }
    return offers;
}

// Loads the shop, or the next page of orders when more is set. A load may start while another
// runs: the newer one takes over and the older answer is dropped. Nothing loads during a send,
// which reloads by itself after a confirmed command.
QCoro::Task<> TeamShopScreenState::load(bool more)
{
    if (!current() || m_sending)
        co_return;
    const QPointer<TeamShopScreenState> self(this);
    // Each load takes its own number. If load 1 is still waiting when load 2 starts, the counter
    // is 2, so load 1 returns without touching the document or m_loading, which now belong to load
    // 2.
    const int generation = ++m_loadGeneration;
    m_loading = true;
    updateDetails();
    Q_EMIT changed();
    std::optional<QString> after;
    if (more && m_document)
        after = tssText(m_document->value(QStringLiteral("nextCursor")));
    // Without a cursor there is no next page, so the request becomes an ordinary load, whose
    // orders replace the old ones instead of being added to them.
    if (after && after->isEmpty())
        after.reset();
    more = after.has_value();
    const FamilyRepository client = m_inputs.client;
    std::optional<QVariantMap> answer;
    std::optional<QString> failure;
    bool refused = false;
    try {
        answer = (co_await client.request(m_inputs.shopPath, after)).toVariantMap();
    } catch (const SessionChangedError &) {
        failure = kAccountChanged;
    } catch (const FamilyRequestException &error) {
        failure = error.message();
        // These statuses mean the shop may no longer be shown to this user, so the document and
        // its cache are dropped below. Other failures keep the old document visible, with m_error
        // blocking actions.
        refused = error.status() == 401 || error.status() == 403 || error.status() == 404;
    } catch (const std::exception &) {
        failure = kConnect;
    }
    if (!self || generation != self->m_loadGeneration || !self->current())
        co_return;
    QList<TeamRewardOffer> offers;
    if (answer) {
        try {
            offers = checked(*answer);
        } catch (const FamilyRequestException &error) {
            failure = error.message();
            answer.reset();
        } catch (const std::exception &) {
            failure = kConnect;
            answer.reset();
        }
    }
    if (answer) {
        const QVariant items = answer->value(QStringLiteral("items"));
        // Only the first accepted answer may choose the tab; later reloads respect the parent's
        // own choice.
        if (!m_loadedOnce && m_inputs.manageMode && items.toList().isEmpty() && !offers.isEmpty())
            m_stockUpTab = true;
        m_loadedOnce = true;
        m_offers = offers;
        // The new page holds only its own orders, so the earlier ones are put in front. Items,
        // amounts and the next cursor come from the newer answer.
        if (more && m_document) {
            QVariantList joined = m_document->value(QStringLiteral("orders")).toList();
            joined.append(answer->value(QStringLiteral("orders")).toList());
            answer->insert(QStringLiteral("orders"), joined);
        }
        m_document = *answer;
        m_error.reset();
        ZoriPresentationCache::remember(cacheKey(), *answer);
    } else {
        qCInfo(lcTeamShop).noquote() << "[team-shop] load failed:" << *failure;
        if (refused) {
            ZoriPresentationCache::forget(cacheKey());
            m_document.reset();
            m_offers.clear();
        }
        m_error = failure;
    }
    m_loading = false;
    updateDetails();
    Q_EMIT changed();
    // Opens the editor once for a page started to create a reward. It waits for the first load
    // that leaves canAct true, so a failed load only delays it, and m_editorOpened stops later
    // reloads from opening it again.
    if (canAct() && m_inputs.manageMode && m_inputs.create && !m_editorOpened) {
        m_editorOpened = true;
        ErrorZone::launch(edit(m_inputs.copy), this);
    }
}

// Sends one command and settles it. If a request is already pending, the argument is ignored and
// the pending one goes out unchanged, which is how retry repeats it.
QCoro::Task<> TeamShopScreenState::send(OrderedJsonObject command)
{
    if (!current() || m_sending)
        co_return;
    if (!m_pending) {
        OrderedJsonObject fresh;
        // The id is made once per command and kept across retries, so a repeated request carries
        // the same requestId as the attempt whose outcome was unclear.
        fresh.insert(QStringLiteral("requestId"), tssNewId());
        for (const auto &[key, value] : command.entries())
            fresh.insert(key, value);
        m_pending = fresh;
    }
    // A copy, because a session change during the wait clears m_pending while the checks below
    // still need the command's fields.
    const OrderedJsonObject sent = *m_pending;
    const QString kind = sent.value(QStringLiteral("kind")).toString();
    // Dropped before the request, since the command may be applied even if no answer arrives; a
    // page opened later must not start from the old stock and balance.
    ZoriPresentationCache::forget(cacheKey());
    // The notice of the last command describes a state this command is about to change.
    m_notice.reset();
    m_sending = true;
    Q_EMIT changed();
    const QPointer<TeamShopScreenState> self(this);
    const FamilyRepository client = m_inputs.client;
    std::optional<QJsonObject> answer;
    std::optional<QString> failure;
    std::optional<int> status;
    try {
        answer = co_await client.post(m_inputs.shopPath + QStringLiteral("/commands"),
                                      ordered_json::write(QVariant::fromValue(sent), 0));
    } catch (const SessionChangedError &) {
        failure = kAccountChanged;
    } catch (const FamilyRequestException &error) {
        failure = error.message();
        status = error.status();
    } catch (const std::exception &) {
        failure = kNotConfirmed;
    }
    // Only destruction ends the method here. After a session change it must still go on to clear
    // m_sending.
    if (!self)
        co_return;
    if (answer && current() && kind == QLatin1String("stock")) {
        const std::optional<TeamRewardOffer> stocked = offer(sent.value(QStringLiteral("catalogueId")).toString());
        const qint64 quantity = sent.value(QStringLiteral("quantity")).toLongLong();
        const QVariantMap reply = answer->toVariantMap();
        const std::optional<qint64> charged = tssInteger(reply.value(QStringLiteral("charged")));
        // The charge must equal the known unit price times the quantity: at 40 each, 3 units need
        // exactly 120. The quantity and the catalogue id must match as well, or the success
        // message would report something that did not happen.
        const bool confirmed = stocked && charged && *charged == stocked->stockPrice * quantity
                               && tssInteger(reply.value(QStringLiteral("quantity"))) == quantity
                               && tssMap(reply.value(QStringLiteral("item")))
                               && reply.value(QStringLiteral("item")).toMap().value(QStringLiteral("catalogueId"))
                                      == QVariant(stocked->catalogueId);
        if (confirmed) {
            m_notice = copy().format(QStringLiteral("Stock added · {amount} parent Reduz used"),
                                     {{QStringLiteral("amount"), *charged}});
            m_stockUpTab = false;
        } else {
            // No status is set on this path, so the refusal test below does not apply and the
            // request is kept for retry.
            answer.reset();
            failure = kStockNotConfirmed;
        }
    }
    // A purchase is believed only when the answer shows its order for this item and a status that
    // says what happened; any other answer may or may not have bought it.
    std::optional<QString> bought;
    if (answer && kind == QLatin1String("buy")) {
        const QJsonValue order = answer->value(QStringLiteral("order"));
        const QJsonValue status = order.toObject().value(QStringLiteral("status"));
        const QJsonValue item = order.toObject().value(QStringLiteral("itemId"));
        // An answer may leave out itemId, but one that is given must be text equal to the item
        // asked for.
        const bool sameItem = item.isUndefined()
                              || (item.isString() && item.toString() == sent.value(QStringLiteral("itemId")).toString());
        if (order.isObject() && sameItem && (status == QLatin1String("APPROVED") || status == QLatin1String("PENDING"))) {
            bought = status.toString();
        } else {
            answer.reset();
            failure = kNotConfirmed;
        }
    }
    if (!current()) {
        m_sending = false;
        Q_EMIT changed();
        co_return;
    }
    // Copied out because the callback may destroy this object, and with it m_inputs, while it
    // runs.
    const std::function<void()> onChanged = m_inputs.onChanged;
    if (answer) {
        if (bought)
            m_notice = *bought == QLatin1String("APPROVED") ? QStringLiteral("Purchased! Your reward is ready.")
                                                             : QStringLiteral("Request sent to your parent.");
        m_pending.reset();
        m_error.reset();
        qCInfo(lcTeamShop).noquote() << "[team-shop] command" << kind << "confirmed";
    } else {
        // A refusal means the service did not apply it; anything else may have been applied.
        if (status && *status >= 400 && *status <= 499)
            m_pending.reset();
        qCInfo(lcTeamShop).noquote() << "[team-shop] command" << kind << "failed, status" << status.value_or(0)
                                     << (m_pending ? "(kept for retry)" : "");
        m_error = failure;
    }
    // Must come before the reload below, because load returns at once while m_sending is true.
    m_sending = false;
    Q_EMIT changed();
    // The owner is also told when the outcome is unknown, since the command may have taken effect;
    // after a plain refusal nothing changed and it is not called.
    if ((answer || m_pending) && onChanged)
        onChanged();
    if (!self)
        co_return;
    // Only a confirmed command reloads. After a failure the message stays in m_error, which a
    // successful load would clear.
    if (current() && !m_pending && !m_error) {
        co_await load();
        if (!self)
            co_return;
    }
    if (current())
        Q_EMIT scrollToTopRequested();
}

// The empty command is never sent, because send uses m_pending when there is one.
QCoro::Task<> TeamShopScreenState::retry()
{
    if (m_pending)
        co_await send({});
}

// Opens the editor under the looser canBrowse, so it can appear during a load, then requires
// canSave for the answer. If that fails, nothing is sent.
QCoro::Task<> TeamShopScreenState::edit(std::optional<QVariantMap> item)
{
    if (!canBrowse() || !m_inputs.manageMode || !canManage() || !m_dialogs)
        co_return;
    const QPointer<TeamShopScreenState> self(this);
    const std::optional<QVariantMap> fields = co_await m_dialogs->editReward(item);
    if (!self || !fields || !canSave(item))
        co_return;
    const QString id = item ? tssText(item->value(QStringLiteral("id"))) : QString();
    OrderedJsonObject command;
    command.insert(QStringLiteral("kind"), QStringLiteral("save"));
    // A new item gets its id here, before sending, so a retry names the same item instead of
    // creating another.
    command.insert(QStringLiteral("itemId"), id.isEmpty() ? tssNewId() : id);
    for (const char *key : {"title", "description", "price", "stock", "visualId"})
        command.insert(QLatin1String(key), fields->value(QLatin1String(key)));
    co_await send(command);
}

// The command takes the offer and version from the dialog's choice, not from the argument, because
// the dialog may have followed a reload while it was open.
QCoro::Task<> TeamShopScreenState::stock(TeamRewardOffer chosen)
{
    if (!canBrowse() || !m_inputs.manageMode || !canManage() || !allowance() || !m_dialogs)
        co_return;
    const QPointer<TeamShopScreenState> self(this);
    const std::optional<TeamStockChoice> choice = co_await m_dialogs->stockReward(chosen);
    if (!self || !choice || !canAct() || !canManage())
        co_return;
    OrderedJsonObject command;
    command.insert(QStringLiteral("kind"), QStringLiteral("stock"));
    command.insert(QStringLiteral("catalogueId"), choice->offer.catalogueId);
    command.insert(QStringLiteral("catalogueVersion"), choice->offer.catalogueVersion);
    command.insert(QStringLiteral("quantity"), choice->quantity);
    co_await send(command);
}

QCoro::Task<> TeamShopScreenState::buy(QVariantMap item)
{
    if (!canBrowse() || !m_dialogs)
        co_return;
    const QPointer<TeamShopScreenState> self(this);
    const std::optional<QVariantMap> fresh = co_await m_dialogs->buyReward(item);
    if (!self || !fresh || !canAct())
        co_return;
    // The price and version come from the item the dialog returned, and go along as the expected
    // values. purchaseMode is sent only for an instant shop; otherwise the key is left out.
    OrderedJsonObject command;
    command.insert(QStringLiteral("kind"), QStringLiteral("buy"));
    if (m_document->value(QStringLiteral("purchaseMode")) == QVariant(QStringLiteral("instant")))
        command.insert(QStringLiteral("purchaseMode"), QStringLiteral("instant"));
    command.insert(QStringLiteral("itemId"), fresh->value(QStringLiteral("id")));
    command.insert(QStringLiteral("expectedPrice"), fresh->value(QStringLiteral("price")));
    command.insert(QStringLiteral("expectedVersion"), fresh->value(QStringLiteral("version")));
    co_await send(command);
}

// Needs canAct both before and after the question, because an answer can take long enough for a
// load or another command to start.
QCoro::Task<> TeamShopScreenState::archive(QVariantMap item)
{
    if (!canAct() || !m_dialogs)
        co_return;
    const QPointer<TeamShopScreenState> self(this);
    const bool hide = co_await m_dialogs->confirmHide(item);
    if (!self || !hide || !canAct())
        co_return;
    OrderedJsonObject command;
    command.insert(QStringLiteral("kind"), QStringLiteral("archive"));
    command.insert(QStringLiteral("itemId"), item.value(QStringLiteral("id")));
    co_await send(command);
}

QCoro::Task<> TeamShopScreenState::restore(QVariantMap item)
{
    if (!canAct())
        co_return;
    OrderedJsonObject command;
    command.insert(QStringLiteral("kind"), QStringLiteral("restore"));
    command.insert(QStringLiteral("itemId"), item.value(QStringLiteral("id")));
    co_await send(command);
}

// Sends a parent's decision on an order. Any value of approve other than true becomes "decline".
QCoro::Task<> TeamShopScreenState::review(QVariantMap order, bool approve)
{
    if (!canAct())
        co_return;
    OrderedJsonObject command;
    command.insert(QStringLiteral("kind"), QStringLiteral("review"));
    command.insert(QStringLiteral("orderId"), order.value(QStringLiteral("id")));
    command.insert(QStringLiteral("decision"), approve ? QStringLiteral("approve") : QStringLiteral("decline"));
    co_await send(command);
}

QCoro::Task<> TeamShopScreenState::cancel(QVariantMap order)
{
    if (!canAct())
        co_return;
    OrderedJsonObject command;
    command.insert(QStringLiteral("kind"), QStringLiteral("cancel"));
    command.insert(QStringLiteral("orderId"), order.value(QStringLiteral("id")));
    co_await send(command);
}

// Clears whatever belonged to the old account, including a pending command, which must not be
// retried under another one. m_loading is reset here because the interrupted load returns without
// doing so; m_sending is left for send to clear.
void TeamShopScreenState::sessionChanged()
{
    if (m_closed)
        return;
    m_document.reset();
    m_offers.clear();
    m_notice.reset();
    m_pending.reset();
    m_cosmetics = StoreCatalogue();
    m_loading = false;
    m_error = kAccountChanged;
    updateDetails();
    Q_EMIT changed();
}

void TeamShopScreenState::setFilter(const QString &filter)
{
    if (!current() || m_filter == filter)
        return;
    m_filter = filter;
    Q_EMIT changed();
}

// The controller's wallet wins once it has one; until then the wallet passed in is shown. After a
// session change there is none, so the previous account's figures disappear.
std::optional<RevezWallet> TeamShopScreenState::wallet() const
{
    if (!current())
        return std::nullopt;
    if (m_appearance && m_appearance->wallet())
        return m_appearance->wallet();
    return m_inputs.wallet;
}

std::optional<qint64> TeamShopScreenState::xp() const
{
    if (!current())
        return std::nullopt;
    if (m_appearance && m_appearance->wallet())
        return m_appearance->wallet()->totalXp;
    return m_inputs.xp;
}

// The shelf and the ownership test use one wallet snapshot, so they cannot disagree if the
// controller updates meanwhile. Without a wallet the base list is empty and nothing counts as
// owned.
QList<ArcadeCosmetic> TeamShopScreenState::catalogue() const
{
    const std::optional<RevezWallet> shown = wallet();
    const QList<ArcadeCosmetic> base = shown ? shown->catalogue() : QList<ArcadeCosmetic>();
    return mergeStoreCatalogue(base, m_cosmetics, [shown](const ArcadeCosmetic &item) { return shown && shown->owns(item); });
}

// Includes the learner's id, so two children on the same shop path do not read each other's cached
// shelf.
QString TeamShopScreenState::cosmeticsKey() const
{
    return QStringLiteral("kid-market:") + m_inputs.client.basePath() + QLatin1Char(':') + m_inputs.shopPath + QLatin1Char(':')
           + m_inputs.arcadeId.value_or(QString());
}

// False during a purchase and while the shelf is loading or has failed, so buying needs a store
// catalogue that loaded without error.
bool TeamShopScreenState::revezOffered() const
{
    return current() && !m_revezBuying && !m_cosmeticsLoading && !m_cosmeticsFailed && m_inputs.arcadeId.has_value();
}

void TeamShopScreenState::startKid()
{
    if (const std::optional<QVariantMap> cached = ZoriPresentationCache::read(cosmeticsKey())) {
        try {
            // Entries are gathered in a local list, so a bad one cannot leave half a shelf behind;
            // the damaged cache is also forgotten so it is not read again.
            QList<ArcadeCosmetic> items;
            const QVariant list = cached->value(QStringLiteral("items"));
            if (!tssList(list))
                throw FormatException(QStringLiteral("Invalid store cache"));
            for (const QVariant &entry : list.toList())
                items.append(ArcadeCosmetic::fromStoreJson(entry.toMap()));
            m_cosmetics = StoreCatalogue(items, StoreCatalogue::parseRules(cached->value(QStringLiteral("discoveryRules"))));
        } catch (const std::exception &) {
            ZoriPresentationCache::forget(cosmeticsKey());
            m_cosmetics = StoreCatalogue();
        }
    }
    if (m_inputs.arcadeId && !m_inputs.arcadeId->isEmpty()) {
        m_appearance = new KidAppearanceController(*m_inputs.arcadeId, this);
        // Connected before refresh starts, so a change reported straight away is passed on.
        // Without a learner id no controller is made and wallet() falls back to the inputs.
        connect(m_appearance, &KidAppearanceController::changed, this, [this] { Q_EMIT changed(); });
        ErrorZone::launch(m_appearance->refresh(), this);
    }
    ErrorZone::launch(loadCosmetics(), this);
}

// One load runs at a time; a second call returns at once. The catalogue is cached only when it
// arrives under the session that asked for it.
QCoro::Task<> TeamShopScreenState::loadCosmetics()
{
    if (!current() || m_cosmeticsLoading || !m_inputs.loadStoreCatalogue)
        co_return;
    const QPointer<TeamShopScreenState> self(this);
    m_cosmeticsLoading = true;
    m_cosmeticsFailed = false;
    Q_EMIT changed();
    // A local copy keeps the function alive during the wait, even if this object and its inputs
    // are destroyed.
    const std::function<QCoro::Task<StoreCatalogue>()> source = m_inputs.loadStoreCatalogue;
    std::optional<StoreCatalogue> loaded;
    try {
        loaded = co_await source();
    } catch (const std::exception &error) {
        qCInfo(lcTeamShop).noquote() << "[team-shop] store catalogue failed:" << error.what();
    }
    if (!self || self->m_closed)
        co_return;
    // After a session change the result is dropped, but the loading flag below is still cleared so
    // the page does not go on waiting.
    if (current()) {
        if (loaded) {
            m_cosmetics = *loaded;
            QVariantList items;
            for (const ArcadeCosmetic &item : loaded->items())
                items.append(item.toStoreJson());
            QVariantMap cached{{QStringLiteral("items"), items}};
            // Absent rules are stored as no key at all, which keeps them distinct from an empty
            // list when the cache is read.
            if (loaded->discoveryRules()) {
                QVariantList rules;
                for (const QVariantMap &rule : *loaded->discoveryRules())
                    rules.append(rule);
                cached.insert(QStringLiteral("discoveryRules"), rules);
            }
            ZoriPresentationCache::remember(cosmeticsKey(), cached);
        } else {
            m_cosmeticsFailed = true;
        }
    }
    m_cosmeticsLoading = false;
    Q_EMIT changed();
}

// Buys a look for the learner, outside send and m_pending. The wallet must allow purchases and not
// already own the item, and this is settled before the child is asked to confirm.
QCoro::Task<> TeamShopScreenState::buyRevez(ArcadeCosmetic item)
{
    if (!current() || m_revezBuying || m_cosmeticsLoading || m_cosmeticsFailed || !m_dialogs)
        co_return;
    const std::optional<RevezWallet> shown = wallet();
    if (!item.available || !item.purchasable() || !shown || !shown->canPurchase || shown->owns(item))
        co_return;
    const QPointer<TeamShopScreenState> self(this);
    const bool yes = co_await m_dialogs->confirmRevez(item);
    // m_revezBuying is tested again because it is set only after the answer, so two confirmations
    // could be open together; the first yes wins.
    if (!self || !yes || !current() || m_revezBuying)
        co_return;
    m_revezBuying = true;
    Q_EMIT changed();
    std::optional<QString> failure;
    try {
        if (!m_inputs.arcadeId || m_inputs.arcadeId->isEmpty())
            throw ArcadeCloudException(kNoLearner);
        // The price is multiplied by 1000 for this call, so a price of 5 is sent as 5000.
        co_await ArcadeCloudService::instance().store().selectRewardCosmetic(*m_inputs.arcadeId, item.id, false, item.price * 1000);
    } catch (const SessionChangedError &) {
        failure = kAccountChanged;
    } catch (const ArcadeCloudException &error) {
        failure = error.message();
    } catch (const FamilyRequestException &error) {
        failure = error.message();
    } catch (const std::exception &) {
        failure = kNotConfirmedRevez;
    }
    if (!self)
        co_return;
    if (!current()) {
        m_revezBuying = false;
        Q_EMIT changed();
        co_return;
    }
    const std::function<void()> onChanged = m_inputs.onChanged;
    // Called after a failure too, unlike in send, because an unconfirmed purchase may still have
    // gone through.
    if (onChanged)
        onChanged();
    if (!self)
        co_return;
    if (!failure) {
        // The child reads the look as theirs only once the wallet and the shelf show it.
        if (m_appearance) {
            const QPointer<KidAppearanceController> appearance = m_appearance;
            co_await appearance->refresh();
            if (!self)
                co_return;
        }
        co_await loadCosmetics();
        if (!self)
            co_return;
        if (current() && m_dialogs)
            m_dialogs->showMessage(item.name + QStringLiteral(" is in your collection!"));
    } else if (current() && m_dialogs) {
        m_dialogs->showMessage(*failure);
    }
    // Cleared only after the wallet and shelf have reloaded, so revezOffered stays false until the
    // page can show the new look as owned.
    if (current()) {
        m_revezBuying = false;
        Q_EMIT changed();
    }
}

// The child's wallet and shelf are started on their own, so a slow or failing one does not hold up
// the shop. The caller waits only for load.
QCoro::Task<> TeamShopScreenState::refresh()
{
    if (m_inputs.kidMode && !m_inputs.manageMode) {
        ErrorZone::launch(loadCosmetics(), this);
        if (m_appearance)
            ErrorZone::launch(m_appearance->refresh(), m_appearance);
    }
    co_await load();
}

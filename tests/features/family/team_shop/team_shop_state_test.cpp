/*
 * Drives the team shop's screen state against a fake family service and checks what it shows,
 * sends and keeps after good, damaged, late and missing answers. The fixture signs in and stocks
 * the fake shop, open() builds the state for a parent or a child and waits for the first load, and
 * the tests then await the state's tasks. A scripted dialog object stands in for the person, so an
 * action runs from its conditions through the dialog to the command body the service records. The
 * service is altered through hooks, mostly after open(), so that the first load succeeds and there
 * is a good document to fall back on. Teardown closes the state and lets background work end
 * before session and configuration go.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "test_environment.h"

#include "backend/auth/token_store.h"
#include "core/app_exception.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "features/family/client/family_repository.h"
#include "features/family/team_shop/team_shop_screen_state.h"
#include "kit/zori/zori_presentation_cache.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Answers the shop's dialogs as a person would, reading the state's conditions as they open.
class AnsweringDialogs : public TeamShopDialogs
{
public:
    // Not owned. open() sets it before start(), because a state opened with `create` shows its
    // editor without a further call from the test. It is null again after init().
    TeamShopScreenState *state = nullptr;
    // Counts the dialogs that return an answer; showMessage() does not add to it. Tests compare it
    // to prove that a blocked action stopped before any dialog opened.
    int opened = 0;
    std::optional<QVariantMap> editedItem;
    // What the editor returns. Left empty, the editor counts as cancelled, so a test that wants a
    // save must fill it before the editor opens.
    std::optional<QVariantMap> fields;
    // An empty value means the person backs out of the stock dialog; otherwise this many units are
    // chosen.
    std::optional<int> quantity = 1;
    bool confirm = true;
    TeamBuyInputs buy;
    TeamStockInputs stock;

    QCoro::Task<std::optional<QVariantMap>> editReward(std::optional<QVariantMap> item) override
    {
        ++opened;
        editedItem = item;
        co_return fields;
    }
    QCoro::Task<std::optional<TeamStockChoice>> stockReward(TeamRewardOffer offer) override
    {
        ++opened;
        // The conditions are read from the state at opening time, and the choice carries the offer
        // found in them, not the one passed in. A refusal by the state therefore ends like a
        // cancel.
        stock = state->stockInputs(offer);
        if (!quantity || !stock.allowed)
            co_return std::nullopt;
        co_return TeamStockChoice{stock.offer, *quantity};
    }
    QCoro::Task<std::optional<QVariantMap>> buyReward(QVariantMap item) override
    {
        ++opened;
        // Kept in a member so that a test can look at the conditions after the dialog closed. The
        // returned item is again the state's own, not the argument.
        buy = state->buyInputs(item);
        if (!confirm || !buy.allowed)
            co_return std::nullopt;
        co_return buy.item;
    }
    QCoro::Task<bool> confirmHide(QVariantMap) override
    {
        ++opened;
        co_return confirm;
    }
    QCoro::Task<bool> confirmRevez(ArcadeCosmetic) override
    {
        ++opened;
        co_return confirm;
    }
    void showMessage(const QString &message) override { messages.append(message); }
    QStringList messages;
};

// The keys of a JSON object's text in the order they are written.
QStringList keysInOrder(const QByteArray &body)
{
    // Reads the raw text because QJsonObject sorts its keys, which would lose the written order.
    // For {"requestId":"x","kind":"buy"} it gives requestId, kind. It relies on compact JSON with
    // no space before the colon, and it would list nested keys as well.
    QStringList keys;
    static const QRegularExpression key(QStringLiteral("\"(\\w+)\":"));
    for (const QRegularExpressionMatch &match : key.globalMatch(QString::fromUtf8(body)))
        keys.append(match.captured(1));
    return keys;
}

} // namespace

// QTest uses one instance for the whole run and calls init() and cleanup() around each test
// function and each data row. Whatever a test changes in these members must therefore be put back
// there, or it leaks into the next row.
class TeamShopStateTest : public QObject
{
    Q_OBJECT

    FakeFamilyService m_service;
    // Declared before m_manager, so it is destroyed after the manager that was signed in with it.
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;
    std::unique_ptr<TeamShopScreenState> m_state;
    AnsweringDialogs m_dialogs;
    // Number of onChanged calls since init(). It tells whether the state reported a change to its
    // owner, also when a command's outcome is still unknown.
    int m_changes = 0;

    FakeTeamShop &shop() { return m_service.teamShop(); }

    // The shop page's state for a parent (manage mode, the family "f1") or for the child signed in
    // on this device with the player credential, its first load finished.
    void open(bool manage, bool create = false, std::optional<QVariantMap> copy = std::nullopt,
              std::chrono::milliseconds limit = 15s, QString shopPath = {})
    {
        FamilyRepository::Options options;
        // Tests that hold an answer back pass a short limit, such as 400 ms, so that the timeout
        // comes quickly; the others keep 15 s.
        options.timeouts.standard = limit;
        TeamShopInputs inputs;
        if (manage) {
            inputs.client = FamilyRepository(QStringLiteral("/families"), options);
            inputs.shopPath = shopPath.isEmpty() ? FamilyRepository::path({QStringLiteral("f1"), QStringLiteral("team-shop")}) : shopPath;
        } else {
            // init() signed in a parent session. The child case takes the runtime and its manager
            // down first and then waits until the player token is stored, so that the client built
            // next finds the child's credential and no parent session.
            SessionRuntime::resetForTesting();
            m_manager.reset();
            awaitTask(TokenStore().saveToken(FakeFamilyService::childToken(QStringLiteral("p1"))));
            inputs.client = FamilyRepository(QStringLiteral("/player"), FamilyRepository::scopedByTheChildCredential(options));
            inputs.shopPath = QStringLiteral("/team-shop");
            inputs.kidMode = true;
        }
        inputs.manageMode = manage;
        // Hands the client to the state: closing the state closes the client too, which
        // closeClosesTheOwnedClient checks.
        inputs.closesClient = true;
        inputs.create = create;
        inputs.copy = std::move(copy);
        inputs.onChanged = [this] { ++m_changes; };
        m_state = std::make_unique<TeamShopScreenState>(std::move(inputs));
        // Both links to the dialogs must exist before start(), since the first load can lead
        // straight into the editor.
        m_dialogs.state = m_state.get();
        m_state->setDialogs(&m_dialogs);
        m_state->start();
        QVERIFY(settled());
    }

    // Runs the event loop for up to 10 s until the state neither loads nor sends. It returns false
    // on timeout, so callers wrap it in QVERIFY.
    bool settled() { return detail::spinUntil([&] { return !m_state->isLoading() && !m_state->isSending(); }, 10000); }

    void run(QCoro::Task<> task) { awaitTask(std::move(task)); }

    // Gives an empty map when no item has the id, so a test can still pass the result to an action
    // after the state lost its items.
    QVariantMap item(const QString &id) const
    {
        for (const QVariantMap &candidate : m_state->items()) {
            if (candidate.value(QStringLiteral("id")).toString() == id)
                return candidate;
        }
        return {};
    }

    // The numbers here are used by later checks: "iou" costs 30 to stock, so two cost 60, and
    // "park" sells for 8, which is the expectedPrice of a buy command.
    void stockShop()
    {
        shop().catalogue = {FakeTeamShop::offer(QStringLiteral("iou"), QStringLiteral("IOU"), 30, 12),
                            FakeTeamShop::offer(QStringLiteral("movie_night"), QStringLiteral("Movie night"), 60, 25)};
        shop().items = {FakeTeamShop::item(QStringLiteral("park"), QStringLiteral("Park trip"), 8),
                        FakeTeamShop::item(QStringLiteral("story"), QStringLiteral("Extra story"), 5, 3)};
    }

private Q_SLOTS:
    // The order matters: the configuration points at the fake service before the sign-in, and the
    // service is reset before the shop is stocked, or the stock would be wiped. Fresh dialogs drop
    // choices such as quantity 2 from an earlier test, and the cleared cache makes the first open
    // a true first load.
    void init()
    {
        m_config = std::make_unique<AppConfigOverride>(m_service.origin());
        m_service.reset();
        m_manager = signInFamilyTestSession(m_secure);
        ZoriPresentationCache::resetForTesting();
        m_changes = 0;
        m_dialogs = AnsweringDialogs();
        stockShop();
    }

    void cleanup()
    {
        // Null for a test that never opens the shop, such as offerParse.
        if (m_state)
            m_state->close();
        // Closing comes first, then the wait for running tasks to reach zero, and only then is the
        // state destroyed, because a task still under way may refer to it. Session parts and the
        // configuration follow for the same reason.
        QTRY_COMPARE(ErrorZone::running(), 0);
        m_state.reset();
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
        m_config.reset();
    }

    void documentChecks_data()
    {
        QTest::addColumn<bool>("manage");
        QTest::addColumn<QJsonObject>("patch");
        QTest::addColumn<bool>("accepted");
        // 5 + 2 is 7, not 8. The same patch serves a child row and a parent row, which shows that
        // the sum is a rule for the child's wallet only.
        const QJsonObject unbalanced{{"available", 5}, {"reserved", 2}, {"balance", 8}};
        QTest::newRow("child, 5 + 2 is not 8") << false << unbalanced << false;
        QTest::newRow("child, 5 + 2 is 7") << false << QJsonObject{{"available", 5}, {"reserved", 2}, {"balance", 7}} << true;
        QTest::newRow("parent, wallet not checked") << true << unbalanced << true;
        QTest::newRow("child, spent -1") << false << QJsonObject{{"spent", -1}} << false;
        QTest::newRow("parent, spent -1") << true << QJsonObject{{"spent", -1}} << false;
        QTest::newRow("child, items an object") << false << QJsonObject{{"items", QJsonObject()}} << false;
        // "<remove>" is a marker understood by the edit hook in documentChecks: the key is taken
        // out instead of being given that text.
        QTest::newRow("parent, orders missing") << true << QJsonObject{{"orders", "<remove>"}} << false;
        // The sum is right here, 5.5 + 2 = 7.5, so the refusal can only come from the fractions.
        QTest::newRow("child, balance 7.5") << false << QJsonObject{{"available", 5.5}, {"reserved", 2}, {"balance", 7.5}} << false;
        QTest::newRow("child, another version") << false << QJsonObject{{"version", "team-shop-v2"}} << false;
    }

    void documentChecks()
    {
        QFETCH(bool, manage);
        QFETCH(QJsonObject, patch);
        QFETCH(bool, accepted);
        open(manage);
        QVERIFY(m_state->document().has_value());
        QCOMPARE(m_state->errorText(), std::nullopt);
        const QVariantMap before = *m_state->document();
        // Installed after open(), so the first document is intact and only the reload sees the
        // patch. The patch is captured by value because the hook stays in the service after this
        // function returns.
        shop().editDocument = [patch](QJsonObject &document, bool) {
            for (auto it = patch.begin(); it != patch.end(); ++it) {
                if (it.value() == QJsonValue("<remove>"))
                    document.remove(it.key());
                else
                    document.insert(it.key(), it.value());
            }
        };
        run(m_state->load());
        if (accepted) {
            QCOMPARE(m_state->errorText(), std::nullopt);
            // The balance is 7 or 8 in the accepted rows, so this proves that the patched document
            // was really taken over and not just tolerated.
            QCOMPARE(m_state->document()->value("balance"), patch.value("balance").toVariant());
        } else {
            // A document that fails the checks changes nothing on screen: the earlier one stays
            // and can be browsed, but acting on it is blocked.
            QCOMPARE(m_state->errorText(), std::optional<QString>(TeamShopScreenState::kNotVerified));
            QCOMPARE(*m_state->document(), before);
            QVERIFY(!m_state->canAct());
            QVERIFY(m_state->canBrowse());
        }
    }

    void collectionChecks_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("error");
        // Two messages are told apart: damage to a single offer gives the connect text, while a
        // bad collection version or a missing allowance gives the collection text.
        const QString connect = TeamShopScreenState::kConnect;
        const QString collection = TeamShopScreenState::kCollectionNotVerified;
        QTest::newRow("stock price 0") << "stockPrice 0" << connect;
        QTest::newRow("stock price 1001") << "stockPrice 1001" << connect;
        QTest::newRow("price 2.5") << "price 2.5" << connect;
        // The offer names a version other than that of the collection around it. offerParse shows
        // the same rule directly.
        QTest::newRow("foreign catalogue version") << "catalogueVersion 2" << connect;
        QTest::newRow("duplicate id") << "duplicate" << connect;
        QTest::newRow("offer not an object") << "not an object" << connect;
        QTest::newRow("empty title") << "empty title" << connect;
        QTest::newRow("collection version 0") << "version 0" << collection;
        QTest::newRow("no parent budget") << "no allowance" << collection;
    }

    void collectionChecks()
    {
        QFETCH(QString, damage);
        QFETCH(QString, error);
        open(true);
        QCOMPARE(m_state->offers().size(), 2);
        const QVariantMap before = *m_state->document();
        shop().editDocument = [damage](QJsonObject &document, bool) {
            QJsonObject collection = document.value("stockCatalogue").toObject();
            QJsonArray offers = collection.value("items").toArray();
            QJsonObject first = offers.at(0).toObject();
            // Only the last branch uses the words: "stockPrice 1001" sets stockPrice to 1001, and
            // a dot makes the value a double, as in "price 2.5". The named cases must be tested
            // first; "empty title" would otherwise insert a key called "empty", and "duplicate"
            // has no second word.
            const QStringList words = damage.split(' ');
            if (damage == "duplicate")
                offers.append(first);
            else if (damage == "not an object")
                offers.append(QStringLiteral("iou"));
            else if (damage == "empty title")
                first.insert("title", "");
            else if (damage == "version 0")
                collection.insert("version", 0);
            else if (damage == "no allowance")
                document.remove("allowance");
            else
                first.insert(words[0], words[1].contains('.') ? QJsonValue(words[1].toDouble()) : QJsonValue(words[1].toInt()));
            // Qt's JSON containers are values, so the changed offer has to be written back into
            // the array, the array into the collection and the collection into the document.
            // Without these steps the damage would stay in local copies.
            offers.replace(0, first);
            collection.insert("items", offers);
            document.insert("stockCatalogue", collection);
        };
        run(m_state->load());
        QCOMPARE(m_state->errorText(), std::optional<QString>(error));
        // One bad offer refuses the whole document; the state does not drop that offer and keep
        // the rest, so both earlier offers remain.
        QCOMPARE(*m_state->document(), before);
        QCOMPARE(m_state->offers().size(), 2);
    }

    // An offer survives its JSON form.
    void offerParse()
    {
        // The last argument is the catalogue version. Parsing takes the version the collection
        // claims, so 3 against 3 succeeds and 3 against 4 throws.
        const QVariantMap json = FakeTeamShop::offer("iou", "IOU", 30, 12, 3).toVariantMap();
        const TeamRewardOffer offer = TeamRewardOffer::parse(json, 3);
        QCOMPARE(offer.toJson(), json);
        QCOMPARE(offer.stockPrice, 30);
        QVERIFY_THROWS_EXCEPTION(FormatException, TeamRewardOffer::parse(json, 4));
    }

    void stockUpTabOnlyOnTheFirstLoad()
    {
        // No items while the catalogue still has offers: this is the shop for which the state
        // starts on the stock-up tab.
        shop().items.clear();
        open(true);
        QVERIFY(m_state->stockUpTab());
        m_state->setStockUpTab(false);
        run(m_state->load());
        QVERIFY(!m_state->stockUpTab());
        // Reopened from the cache: the cached document alone turns it on again, the load does not.
        m_state->close();
        open(true);
        QVERIFY(m_state->stockUpTab());
    }

    void moreOrdersKeepsTheEarlierOrders()
    {
        for (int index = 0; index < 3; ++index)
            shop().orders.append(QJsonObject{{"id", QString("o%1").arg(index)}, {"itemId", "park"}, {"title", "Park trip"},
                                             {"price", 1}, {"status", "APPROVED"}});
        // Three orders in pages of two: the first load brings o0 and o1 with the cursor
        // "orders-2", and the next page holds only o2 and no cursor.
        shop().pageSize = 2;
        open(false);
        QCOMPARE(m_state->orders().size(), 2);
        QCOMPARE(m_state->document()->value("nextCursor").toString(), QStringLiteral("orders-2"));
        // The shop changes between the two pages. The second page must extend the orders but
        // replace the rest, so the items fall from two to one and the balance becomes 40.
        shop().items.removeLast();
        shop().balance = 40;
        run(m_state->load(true));
        QCOMPARE(m_service.requests("/player/team-shop", "GET").last().queryValue("after"), QStringLiteral("orders-2"));
        QStringList ids;
        for (const QVariantMap &order : m_state->orders())
            ids.append(order.value("id").toString());
        QCOMPARE(ids, QStringList({"o0", "o1", "o2"}));
        QCOMPARE(m_state->items().size(), 1);
        QCOMPARE(m_state->document()->value("balance").toLongLong(), 40);
        // The old cursor has to go when the last page comes without one, or the same page could be
        // asked for again.
        QVERIFY(!m_state->document()->contains("nextCursor"));
    }

    // Each command in the order its keys are written; the editor opened by `create` once.
    void commandBodies_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("save") << "save" << QStringList{"requestId", "kind", "itemId", "title", "description", "price", "stock", "visualId"};
        QTest::newRow("stock") << "stock" << QStringList{"requestId", "kind", "catalogueId", "catalogueVersion", "quantity"};
        QTest::newRow("buy") << "buy" << QStringList{"requestId", "kind", "itemId", "expectedPrice", "expectedVersion"};
        // Instant mode adds purchaseMode, and its place is between kind and itemId, not at the
        // end.
        QTest::newRow("instant buy") << "instant buy"
                                     << QStringList{"requestId", "kind", "purchaseMode", "itemId", "expectedPrice", "expectedVersion"};
        QTest::newRow("approve") << "approve" << QStringList{"requestId", "kind", "orderId", "decision"};
        QTest::newRow("cancel") << "cancel" << QStringList{"requestId", "kind", "orderId"};
        QTest::newRow("archive") << "archive" << QStringList{"requestId", "kind", "itemId"};
        QTest::newRow("restore") << "restore" << QStringList{"requestId", "kind", "itemId"};
    }

    void commandBodies()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, keys);
        // One pending order serves both sides: the parent approves it and the child cancels it.
        shop().orders = {QJsonObject{{"id", "o1"}, {"itemId", "story"}, {"title", "Extra story"}, {"price", 5}, {"status", "PENDING"}}};
        if (action == "instant buy")
            shop().purchaseMode = "instant";
        const bool manage = action == "save" || action == "stock" || action == "approve" || action == "archive" || action == "restore";
        const QVariantMap copy{{"title", "Copied"}, {"description", ""}, {"price", 7}, {"visualId", "reward_ice_cream"}};
        // Set before open(), because the editor appears during the start of the state and takes
        // its answer from here. The invalid QVariant for stock stands for no limit entered.
        if (action == "save")
            m_dialogs.fields = QVariantMap{{"title", "Pancakes"}, {"description", "Sunday"}, {"price", 9}, {"stock", QVariant()},
                                           {"visualId", "reward_ice_cream"}};
        open(manage, action == "save", copy);
        if (action == "save") {
            // There is no task to await, since the editor was opened by the state itself. The wait
            // therefore watches for the body to arrive and for sending to end.
            QVERIFY(detail::spinUntil([&] { return shop().commandBodies().size() == 1 && !m_state->isSending(); }, 10000));
            QVERIFY(settled());
            QCOMPARE(m_dialogs.opened, 1);
            QCOMPARE(m_dialogs.editedItem, std::optional<QVariantMap>(copy));
            // `create` is used up by the first load; a reload must not bring the editor back, so
            // the count stays at 1.
            run(m_state->load());
            QCOMPARE(m_dialogs.opened, 1);
        } else if (action == "stock") {
            run(m_state->stock(*m_state->offer("iou")));
        } else if (action.endsWith("buy")) {
            run(m_state->buy(item("park")));
        } else if (action == "approve") {
            run(m_state->review(m_state->orders().first(), true));
        } else if (action == "cancel") {
            run(m_state->cancel(m_state->orders().first()));
        } else if (action == "archive") {
            run(m_state->archive(item("park")));
        } else {
            run(m_state->restore(item("park")));
        }
        QCOMPARE(shop().commandBodies().size(), 1);
        const QByteArray body = shop().commandBodies().first();
        QCOMPARE(keysInOrder(body), keys);
        const QJsonObject command = QJsonDocument::fromJson(body).object();
        QVERIFY(!QUuid::fromString(command.value("requestId").toString()).isNull());
        // A confirmed command leaves nothing pending and no error, and reports exactly one change
        // to the owner.
        QCOMPARE(m_state->pendingCommand(), std::nullopt);
        QCOMPARE(m_state->errorText(), std::nullopt);
        QCOMPARE(m_changes, 1);
        if (action == "save") {
            // The empty stock must be sent as an explicit null. Leaving the key out would also
            // fail the key list above.
            QCOMPARE(command.value("stock"), QJsonValue(QJsonValue::Null));
            QCOMPARE(m_state->items().last().value("title").toString(), QStringLiteral("Pancakes"));
        }
        if (action == "buy") {
            QCOMPARE(command.value("expectedPrice"), QJsonValue(8));
            QCOMPARE(m_state->noticeText(), std::optional<QString>("Request sent to your parent."));
        }
        if (action == "instant buy")
            QCOMPARE(m_state->noticeText(), std::optional<QString>("Purchased! Your reward is ready."));
    }

    // A command whose answer never came stays pending, blocks every other action and goes again
    // byte for byte; the shop applied it once.
    void lostAnswerIsRetriedUnchanged_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("buy, held past the limit") << "buy" << false;
        QTest::newRow("buy, applied then dropped") << "buy" << true;
        QTest::newRow("stock, held past the limit") << "stock" << false;
        QTest::newRow("stock, applied then dropped") << "stock" << true;
    }

    void lostAnswerIsRetriedUnchanged()
    {
        QFETCH(QString, kind);
        QFETCH(bool, dropped);
        const bool manage = kind == "stock";
        open(manage, false, std::nullopt, 400ms);
        // Both modes let the shop apply the command first; they differ in whether the connection
        // breaks at once or the client's 400 ms run out.
        shop().afterApply = dropped ? FakeTeamShop::AfterApply::drop : FakeTeamShop::AfterApply::hang;
        if (manage)
            run(m_state->stock(*m_state->offer("iou")));
        else
            run(m_state->buy(item("park")));
        QVERIFY(m_state->pendingCommand().has_value());
        QCOMPARE(m_state->errorText(), std::optional<QString>(FamilyRepository::kOffline));
        // The change is reported although the answer is missing, because the command may have been
        // applied. The confirmed retry reports again, which makes 2.
        QCOMPARE(m_changes, 1);
        QVERIFY(!m_state->canBrowse());
        QVERIFY(!m_state->canAct());
        const int opened = m_dialogs.opened;
        // The transport may itself send a dropped request again: always the same text.
        const int sent = int(shop().commandBodies().size());
        // The three calls must end before a dialog opens or a body is sent. value_or covers the
        // child's shop, where the offer may not be present.
        run(m_state->buy(item("park")));
        run(m_state->edit());
        run(m_state->stock(m_state->offer("iou").value_or(TeamRewardOffer())));
        QCOMPARE(m_dialogs.opened, opened);
        QCOMPARE(int(shop().commandBodies().size()), sent);

        shop().afterApply = FakeTeamShop::AfterApply::answer;
        run(m_state->retry());
        QVERIFY(shop().commandBodies().size() > sent);
        // Equal bodies include an equal requestId. That is what lets the shop recognise the
        // repeat, so it counts one application and one ledger entry however often the text
        // arrived.
        for (const QByteArray &body : shop().commandBodies())
            QCOMPARE(body, shop().commandBodies().first());
        const QString requestId = QJsonDocument::fromJson(shop().commandBodies().first()).object().value("requestId").toString();
        QCOMPARE(shop().applications(requestId), 1);
        QCOMPARE(shop().ledger().size(), 1);
        QCOMPARE(m_state->pendingCommand(), std::nullopt);
        QCOMPARE(m_state->errorText(), std::nullopt);
        QVERIFY(m_state->canAct());
        QCOMPARE(m_changes, 2);
    }

    void conflictDropsTheCommandWithoutReload()
    {
        open(false);
        shop().refuseCommand = [](const QJsonObject &) {
            return std::optional<FakeReply>(FakeFamilyService::refusal(409, "TEAM_OFFER_CHANGED"));
        };
        // Taken after the first load, so that a hidden reload following the refusal would show up
        // as a higher count.
        const int reads = m_service.requestCount("/player/team-shop", "GET");
        run(m_state->buy(item("park")));
        // A 409 is a definite answer: nothing was applied, so unlike a lost answer the command is
        // dropped and no change is reported.
        QCOMPARE(m_state->pendingCommand(), std::nullopt);
        QCOMPARE(m_state->errorText(), std::optional<QString>("This reward changed. Refresh the shop before buying."));
        QCOMPARE(m_changes, 0);
        QVERIFY(settled());
        QCOMPARE(m_service.requestCount("/player/team-shop", "GET"), reads);
        // The next action waits for the refresh the text asks for.
        QVERIFY(!m_state->canAct());
        QVERIFY(m_state->canBrowse());
        QVERIFY(!m_state->buyInputs(item("park")).allowed);
    }

    void stockAnswerIsChecked_data()
    {
        QTest::addColumn<qint64>("charged");
        QTest::addColumn<bool>("afrikaans");
        QTest::addColumn<QString>("notice");
        // Two units at 30 must cost 60. An answer that claims 30 contradicts the price and cannot
        // confirm the command.
        QTest::newRow("wrong charge") << qint64(30) << false << QString();
        QTest::newRow("English") << qint64(60) << false << "Stock added · 60 parent Reduz used";
        QTest::newRow("Afrikaans") << qint64(60) << true << "Voorraad bygevoeg · 60 ouer-Reduz gebruik";
    }

    void stockAnswerIsChecked()
    {
        QFETCH(qint64, charged);
        QFETCH(bool, afrikaans);
        QFETCH(QString, notice);
        shop().items.clear();
        // Only the answer is altered; the shop has done the work by then, which is why the ledger
        // holds one entry in every row.
        shop().editAnswer = [charged](QJsonObject &answer) { answer.insert("charged", charged); };
        open(true);
        m_state->setCopy([afrikaans] { return FamilyCopy(afrikaans); });
        QVERIFY(m_state->stockUpTab());
        m_dialogs.quantity = 2;
        run(m_state->stock(*m_state->offer("iou")));
        QCOMPARE(shop().ledger().size(), 1);
        if (notice.isEmpty()) {
            // The wrong charge is treated like a lost answer: the command stays pending, the
            // change is still reported and the stock-up tab stays, as the stock is not confirmed.
            QVERIFY(m_state->pendingCommand().has_value());
            QCOMPARE(m_state->errorText(), std::optional<QString>(TeamShopScreenState::kStockNotConfirmed));
            QCOMPARE(m_changes, 1);
            QVERIFY(m_state->stockUpTab());
        } else {
            QCOMPARE(m_state->noticeText(), std::optional<QString>(notice));
            QCOMPARE(m_state->pendingCommand(), std::nullopt);
            QVERIFY(!m_state->stockUpTab());
            QCOMPARE(m_state->items().size(), 1);
        }
    }

    // A child's purchase counts only when the answer shows its order and what became of it; any
    // other answer leaves it pending for the same request again, and never claims a parent request.
    void buyAnswerIsChecked_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("notice");
        QTest::newRow("empty") << QJsonObject() << QString();
        QTest::newRow("status not text") << QJsonObject{{"order", QJsonObject{{"status", true}}}} << QString();
        QTest::newRow("status unknown") << QJsonObject{{"order", QJsonObject{{"status", "queued"}}}} << QString();
        // The status alone would be good enough, but the order is for "story" while "park" was
        // bought, so it confirms nothing.
        QTest::newRow("order of another item")
            << QJsonObject{{"order", QJsonObject{{"itemId", "story"}, {"status", "APPROVED"}}}} << QString();
        QTest::newRow("approved") << QJsonObject{{"order", QJsonObject{{"itemId", "park"}, {"status", "APPROVED"}}}}
                                  << "Purchased! Your reward is ready.";
        // The shop is in instant mode in this test, yet the notice speaks of a request: it follows
        // the status of the order in the answer, not the purchase mode.
        QTest::newRow("pending") << QJsonObject{{"order", QJsonObject{{"itemId", "park"}, {"status", "PENDING"}}}}
                                 << "Request sent to your parent.";
    }

    void buyAnswerIsChecked()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, notice);
        shop().purchaseMode = "instant";
        // The first answer is the one of the row, in place of the service's own.
        auto first = std::make_shared<bool>(true);
        // The flag is shared, so copies of the hook see the same value. std::exchange yields true
        // once, giving the row's answer, and false afterwards, when the empty result lets the
        // service handle the retry itself.
        shop().refuseCommand = [answer, first](const QJsonObject &) -> std::optional<FakeReply> {
            if (!std::exchange(*first, false))
                return std::nullopt;
            return FakeReply::json(answer);
        };
        open(false);
        run(m_state->buy(item("park")));
        QCOMPARE(shop().commandBodies().size(), 1);
        QCOMPARE(m_changes, 1);
        if (notice.isEmpty()) {
            QVERIFY(m_state->pendingCommand().has_value());
            QCOMPARE(m_state->errorText(), std::optional<QString>(TeamShopScreenState::kNotConfirmed));
            QCOMPARE(m_state->noticeText(), std::nullopt);
            run(m_state->retry());
            QCOMPARE(shop().commandBodies().size(), 2);
            // The retry must repeat the very same text, so the service sees one request and not a
            // second purchase.
            QCOMPARE(shop().commandBodies().last(), shop().commandBodies().first());
            QCOMPARE(m_state->pendingCommand(), std::nullopt);
            QCOMPARE(m_state->noticeText(), std::optional<QString>("Purchased! Your reward is ready."));
        } else {
            QCOMPARE(m_state->pendingCommand(), std::nullopt);
            QCOMPARE(m_state->noticeText(), std::optional<QString>(notice));
        }
    }

    // A success notice describes one command: the next command takes it away.
    void noticeGoesWithTheNextCommand()
    {
        shop().orders = {QJsonObject{{"id", "o1"}, {"itemId", "story"}, {"title", "Extra story"}, {"price", 5}, {"status", "PENDING"}}};
        open(false);
        run(m_state->buy(item("park")));
        QCOMPARE(m_state->noticeText(), std::optional<QString>("Request sent to your parent."));
        QVERIFY(settled());
        QVERIFY(!m_state->orders().isEmpty());
        run(m_state->cancel(m_state->orders().first()));
        QCOMPARE(m_state->pendingCommand(), std::nullopt);
        // Cancelling brings no notice of its own, so an empty value proves that the buy's text was
        // cleared.
        QCOMPARE(m_state->noticeText(), std::nullopt);
    }

    void loadFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("error");
        QTest::newRow("404 empties") << 404 << false << "My Family or this Player is not available yet.";
        QTest::newRow("403 empties") << 403 << false << "This Family or Player is no longer available to your account.";
        // Status 0 is no HTTP status; the test turns it into a dropped connection.
        QTest::newRow("no connection keeps") << 0 << true << FamilyRepository::kOffline;
        QTest::newRow("500 keeps") << 500 << true << "My Family could not refresh. Please try again.";
    }

    void loadFailures()
    {
        QFETCH(int, status);
        QFETCH(bool, kept);
        QFETCH(QString, error);
        open(true);
        // Makes sure the cache was filled, or finding it empty after a 404 or 403 would prove
        // nothing.
        QVERIFY(ZoriPresentationCache::read(m_state->cacheKey()).has_value());
        m_service.failRoute("/team-shop", status ? FakeReply::json(QJsonObject{{"message", "No."}}, status) : FakeReply::dropped());
        run(m_state->load());
        QCOMPARE(m_state->errorText(), std::optional<QString>(error));
        QCOMPARE(m_state->document().has_value(), kept);
        QCOMPARE(m_state->offers().isEmpty(), !kept);
        // The cache follows the screen: a refusal of access clears both, while a passing failure
        // leaves both in place.
        QCOMPARE(ZoriPresentationCache::read(m_state->cacheKey()).has_value(), kept);
    }

    void sessionChangeWhileACommandIsHeld()
    {
        open(false, false, std::nullopt, 600ms);
        shop().afterApply = FakeTeamShop::AfterApply::hang;
        // Held in a variable and not awaited, because the session has to change while the answer
        // is outstanding.
        auto buying = m_state->buy(item("park"));
        QVERIFY(detail::spinUntil([&] { return shop().commandBodies().size() == 1; }, 5000));
        SessionScopeChanges::beginCredentialChange();
        SessionScopeChanges::endCredentialChange();
        // Checked before the event loop runs again, so the state must react to the scope change at
        // once and not when the command ends.
        QCOMPARE(m_state->errorText(), std::optional<QString>(TeamShopScreenState::kAccountChanged));
        awaitTask(std::move(buying));
        // The 600 ms have now run out. The late failure must not replace this text with the
        // offline one, bring the command back as pending or report a change.
        QCOMPARE(m_state->errorText(), std::optional<QString>(TeamShopScreenState::kAccountChanged));
        QCOMPARE(m_state->document(), std::nullopt);
        QCOMPARE(m_state->pendingCommand(), std::nullopt);
        QCOMPARE(m_state->noticeText(), std::nullopt);
        QCOMPARE(m_changes, 0);
        QVERIFY(!m_state->current());
        QVERIFY(!m_state->canBrowse());
        QVERIFY(!m_state->canAct());
        QVERIFY(!m_state->canSave(std::nullopt));
        QVERIFY(!m_state->buyInputs(item("park")).allowed);
        // The state stays dead for the old account: another load must not fetch a document under
        // the new credential.
        run(m_state->load());
        QCOMPARE(m_state->document(), std::nullopt);
    }

    void familyIdIsOneSegment()
    {
        open(true, false, std::nullopt, 15s, FamilyRepository::path({QStringLiteral("f/1"), QStringLiteral("team-shop")}));
        QVERIFY(m_state->document().has_value());
        // The raw path is compared because a decoded one would read f/1 and hide whether the slash
        // was escaped. Unescaped, the id would become two segments and address another route.
        QCOMPARE(m_service.backend().lastRequest().rawPath, QByteArray("/v1/families/f%2F1/team-shop"));
        const int before = int(m_service.backend().requests().size());
        // Percent-encoding does not change "..", so such a segment is refused while the path is
        // built, before any request leaves.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, FamilyRepository::path({QStringLiteral(".."), QStringLiteral("team-shop")}));
        QCOMPARE(int(m_service.backend().requests().size()), before);
    }

    void closeClosesTheOwnedClient()
    {
        open(true);
        // A copy taken before closing; it reports closed as well, so copies of the repository
        // share that state.
        const FamilyRepository client = m_state->inputs().client;
        m_state->close();
        QVERIFY(client.isClosed());
        // Loading after close() must end quietly and not leave the loading flag set.
        run(m_state->load());
        QVERIFY(!m_state->isLoading());
    }
};

KESTROVA_WIDGET_TEST_MAIN(TeamShopStateTest)
#include "team_shop_state_test.moc"

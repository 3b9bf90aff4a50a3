/*
 * Tests the Team shop page for a child and for a parent, alone in a window or opened from the hub.
 * The lists, balances and faults are placed in the fake shop first; open() then loads the page
 * with the child's or the parent's route and waits for it to settle. A click is followed on both
 * sides, first as a change in the fake's orders, ledger or command bodies, then as new text or
 * button states on the page. Because a reload may rebuild the tiles, most checks find their widget
 * anew by object name.
 */
#include "../zori_hub/zori_hub_fixture.h"
#include "await_task.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "test_environment.h"

#include "backend/auth/token_store.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "features/family/team_shop/team_reward_tile.h"
#include "features/family/team_shop/team_shop_screen.h"
#include "kit/zori/zori_presentation_cache.h"
#include "kit/zori/zori_sheet.h"
#include "kit/zori/zori_shell.h"
#include "kit/zori/zori_views.h"
#include "platform/preferences.h"
#include "backend/session/session_runtime.h"
#include "startup/app_bindings.h"
#include "kit/ui/clamped_label.h"
#include "kit/ui/kestrova_language_scope.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

class TeamShopScreenTest : public QObject
{
    Q_OBJECT

    ZoriHubFixture m_fx;
    // A QPointer, because the screen is owned elsewhere: by m_window after open(), or by the
    // navigator when the hub opened it. It turns null when the owner deletes the page.
    QPointer<TeamShopScreen> m_screen;
    // Holds the topmost widget, which is the screen or the wrapper that open() was given around
    // it. Resetting it destroys the page with everything inside.
    std::unique_ptr<QWidget> m_window;

    // Changes made through this reference reach the page with its next load, so set them before
    // open() or before a refresh.
    FakeTeamShop &shop() { return m_fx.service().teamShop(); }

    // The shop page in a window of its own, its first load drawn.
    void open(bool manage, std::function<void(QWidget *)> around = {})
    {
        TeamShopInputs inputs;
        if (manage) {
            inputs.client = FamilyRepository(QStringLiteral("/families"));
            inputs.shopPath = QStringLiteral("/f1/team-shop");
            inputs.manageMode = true;
        } else {
            // The child's token is stored before the repository that is scoped to the child's
            // credential is made, and so before the first request that needs it.
            awaitTask(TokenStore().saveToken(FakeFamilyService::childToken(QStringLiteral("p1"))));
            inputs.client = FamilyRepository(QStringLiteral("/player"), FamilyRepository::scopedByTheChildCredential({}));
            inputs.shopPath = QStringLiteral("/team-shop");
        }
        inputs.closesClient = true;
        m_screen = new TeamShopScreen(inputs);
        QWidget *top = m_screen;
        if (around) {
            // The callback must give the screen a parent, since the parent becomes the window.
            // Without one, top would be null.
            around(m_screen);
            top = m_screen->parentWidget();
        }
        // From here m_window owns the page. A window from an earlier open() is deleted at this
        // point, if the test has not already reset it.
        m_window.reset(top);
        top->resize(900, 1400);
        top->show();
        QVERIFY(QTest::qWaitForWindowExposed(top));
        QVERIFY(settled());
    }

    // True once the page neither loads nor sends, false after 10 seconds. It is also true before a
    // click has had any effect, so tests first wait for that effect, such as a new ledger entry,
    // and call this afterwards.
    bool settled()
    {
        return detail::spinUntil([&] {
            QCoreApplication::sendPostedEvents(m_screen, QEvent::MetaCall);
            return !m_screen->state()->isLoading() && !m_screen->state()->isSending();
        }, 10000);
    }

    // Names such as "order-cancel" repeat from order to order, so pass the order, tile or dialog
    // as `within` to get the right one. The result is null when no visible match exists.
    template<typename T = QWidget>
    T *find(const QString &name, QWidget *within = nullptr)
    {
        QCoreApplication::processEvents();
        QWidget *root = within ? within : m_screen.data();
        for (T *found : root->findChildren<T *>(name))
            if (found->isVisibleTo(root))
                return found;
        return nullptr;
    }

    TeamRewardTile *tile(const QString &name) { return find<TeamRewardTile>(name); }

    // A label that is absent reads as an empty string, so a failed comparison may mean either; use
    // find() where the difference matters.
    QString text(const QString &name, QWidget *within = nullptr)
    {
        auto *label = find<QLabel>(name, within);
        return label ? label->text() : QString();
    }

    // Gives a dialog 5 seconds to appear and returns null after that, which the callers check
    // before they use it.
    QDialog *dialog(const QString &name)
    {
        QDialog *found = nullptr;
        detail::spinUntil([&] { return (found = find<QDialog>(name)) != nullptr; }, 5000);
        return found;
    }

private Q_SLOTS:
    void init()
    {
        m_fx.start();
        installAppBindings();
        ZoriPresentationCache::resetForTesting();
    }

    void cleanup()
    {
        // The pages go before the service they talk to. First the test's own window and the
        // navigator's pages are deleted, then running tasks are given time to end, and the fixture
        // stops last.
        m_window.reset();
        m_fx.navigator.reset();
        QTRY_COMPARE(ErrorZone::running(), 0);
        m_fx.stop();
    }

    void childTilesAndTheBuyDialog()
    {
        // Of 5 Reduz the pending bike order holds 1, so 4 are left. The lost order for the kite
        // also costs 1 but reserves nothing, which is why the header shows 1 reserved and not 2.
        shop().balance = 5;
        shop().items = {FakeTeamShop::item("park", "Park trip", 5, 2), FakeTeamShop::item("story", "<b>Extra</b> story", 1, 0),
                        FakeTeamShop::item("kite", "Kite", 1), FakeTeamShop::item("bike", "Bike ride", 1)};
        shop().orders = {QJsonObject{{"id", "o1"}, {"itemId", "bike"}, {"title", "Bike ride"}, {"price", 1}, {"status", "PENDING"}},
                         QJsonObject{{"id", "o2"}, {"itemId", "kite"}, {"title", "Kite"}, {"price", 1}, {"status", "LOST"}}};
        open(false);
        QCOMPARE(m_screen->shell()->title(), QStringLiteral("My Team’s shop"));
        QCOMPARE(text("header-amount"), QStringLiteral("4 Reduz available"));
        QCOMPARE(text("header-reserved"), QStringLiteral("1 reserved · 5 total"));
        // 4 available and a price of 5: keep saving, but the card still opens the dialog.
        TeamRewardTile *park = tile("shop-item-park");
        QCOMPARE(park->mainButton()->text(), QStringLiteral("Keep saving"));
        QVERIFY(!park->mainButton()->isEnabled());
        QCOMPARE(park->badge()->text(), QStringLiteral("2 in stock"));
        // The main button is disabled, so the click goes to the card itself, 6 pixels above its
        // lower edge.
        QTest::mouseClick(park, Qt::LeftButton, {}, QPoint(10, park->height() - 6));
        QDialog *buy = dialog("team-buy-dialog");
        QVERIFY(buy);
        QCOMPARE(text("buy-title", buy), QStringLiteral("Buy Park trip?"));
        QCOMPARE(text("buy-hint", buy), QStringLiteral("This reward is not available to request right now."));
        auto *confirm = find<QPushButton>("buy-confirm", buy);
        QCOMPARE(confirm->text(), QStringLiteral("Buy for 5 Reduz"));
        QVERIFY(!confirm->isEnabled());
        QTest::mouseClick(find<QPushButton>("buy-not-now", buy), Qt::LeftButton);
        QTRY_VERIFY(!find<QDialog>("team-buy-dialog"));

        // The last number given for an item is its stock: 0 is sold out, while the kite has none
        // given and is offered without a count.
        QCOMPARE(tile("shop-item-story")->badge()->text(), QStringLiteral("Sold out"));
        QVERIFY(!tile("shop-item-story")->mainButton()->isEnabled());
        QCOMPARE(find<QLabel>("tile-title", tile("shop-item-story"))->textFormat(), Qt::PlainText);
        QCOMPARE(tile("shop-item-kite")->badge()->text(), QStringLiteral("For your Team"));
        // An order in status LOST does not block a new request, so the kite can be bought. The
        // pending order for the bike does block it, even though 1 Reduz is within the 4 available.
        QCOMPARE(tile("shop-item-kite")->mainButton()->text(), QStringLiteral("Buy for 1 Reduz"));
        QCOMPARE(tile("shop-item-bike")->mainButton()->text(), QStringLiteral("Request sent"));
        QVERIFY(!tile("shop-item-bike")->mainButton()->isEnabled());
        QWidget *pending = find("order-o1");
        QCOMPARE(text("order-status", pending), QStringLiteral("Waiting for approval"));
        QVERIFY(find<QPushButton>("order-cancel", pending)->isEnabled());
        QWidget *lost = find("order-o2");
        QCOMPARE(text("order-status", lost), QStringLiteral("Check status"));
        QVERIFY(!find<QPushButton>("order-cancel", lost));

        // While the shop reloads every card in stock reads "View reward" and the dialog waits.
        m_fx.service().failRoute("/team-shop", FakeReply::json(shop().document(false)).heldUntilReleased());
        QTest::mouseClick(m_screen->refreshButton(), Qt::LeftButton);
        // One held request proves that the refresh has reached the service before the loading
        // texts are checked.
        QTRY_COMPARE(m_fx.service().backend().heldCount(), 1);
        QTRY_COMPARE(tile("shop-item-park")->mainButton()->text(), QStringLiteral("View reward"));
        // Even the reward that was out of reach a moment ago can be opened now, as the price and
        // the balance are both being checked again.
        QVERIFY(tile("shop-item-park")->mainButton()->isEnabled());
        QVERIFY(text("shop-updating").startsWith("Updating prices"));
        QTest::mouseClick(tile("shop-item-park")->mainButton(), Qt::LeftButton);
        buy = dialog("team-buy-dialog");
        QVERIFY(buy);
        QCOMPARE(text("buy-hint", buy), QStringLiteral("Checking current stock and your Reduz…"));
        QVERIFY(!find<QPushButton>("buy-confirm", buy)->isEnabled());
        m_fx.service().backend().releaseHeld();
        // The dialog stays open through the reload and changes its own hint when the answer
        // arrives; `buy` is still the same dialog.
        QTRY_COMPARE(text("buy-hint", buy), QStringLiteral("This reward is not available to request right now."));
        QTest::mouseClick(find<QPushButton>("buy-not-now", buy), Qt::LeftButton);
    }

    void childBuysAndCancels()
    {
        shop().balance = 9;
        shop().items = {FakeTeamShop::item("kite", "Kite", 3)};
        open(false);
        QTest::mouseClick(tile("shop-item-kite")->mainButton(), Qt::LeftButton);
        QDialog *buy = dialog("team-buy-dialog");
        QVERIFY(buy);
        QCOMPARE(text("buy-text", buy), QStringLiteral("3 Reduz will be reserved from your wallet. Your parent will review this order."));
        QTest::mouseClick(find<QPushButton>("buy-confirm", buy), Qt::LeftButton);
        // The ledger shows that the service has taken the order. Only after that does settled()
        // speak of this command and not of the quiet before it.
        QTRY_COMPARE(shop().ledger().size(), 1);
        QVERIFY(settled());
        QTRY_VERIFY(find<ZoriNotice>("shop-notice"));
        QCOMPARE(find<ZoriNotice>("shop-notice")->message(), QStringLiteral("Request sent to your parent."));
        QTRY_COMPARE(tile("shop-item-kite")->mainButton()->text(), QStringLiteral("Request sent"));
        // The widget's name is the prefix "order-" followed by the order's id, and the fake named
        // this order "order-1".
        QWidget *order = find("order-order-1");
        QVERIFY(order);
        QTest::mouseClick(find<QPushButton>("order-cancel", order), Qt::LeftButton);
        QTRY_COMPARE(shop().orders.first().value("status").toString(), QStringLiteral("CANCELLED"));
        QVERIFY(settled());
        // Cancelling ends the pending order, so the card offers the kite again at its price of 3.
        QTRY_COMPARE(tile("shop-item-kite")->mainButton()->text(), QStringLiteral("Buy for 3 Reduz"));
    }

    void parentTiles()
    {
        QJsonObject readyMade = FakeTeamShop::item("stocked-iou", "IOU", 12, 3);
        readyMade.insert("catalogueId", "iou");
        // Its catalogueId matches no offer in the catalogue below, so the reward stays in the shop
        // but cannot be restocked. The IOU has a matching offer and can.
        QJsonObject retired = FakeTeamShop::item("stocked-old", "Old treat", 12, 1);
        retired.insert("catalogueId", "old");
        // The closing false makes the park trip unavailable, which a parent sees as a muted tile
        // with the badge "Hidden".
        shop().items = {FakeTeamShop::item("park", "Park trip", 8, std::nullopt, false), readyMade, retired};
        shop().catalogue = {FakeTeamShop::offer("iou", "IOU", 30, 12), FakeTeamShop::offer("movie_night", "Movie night", 900, 25)};
        shop().allowance = 100;
        open(true);
        QCOMPARE(text("header-label"), QStringLiteral("Parent Zori budget"));
        QCOMPARE(text("header-amount"), QStringLiteral("100 Reduz to reward with"));
        TeamRewardTile *hidden = tile("shop-item-park");
        QVERIFY(hidden->isMuted());
        QCOMPARE(hidden->badge()->text(), QStringLiteral("Hidden"));
        QCOMPARE(hidden->secondButton()->text(), QStringLiteral("Show again"));
        QCOMPARE(hidden->mainButton()->text(), QStringLiteral("Edit"));
        TeamRewardTile *iou = tile("shop-item-stocked-iou");
        QCOMPARE(iou->mainButton()->text(), QStringLiteral("Add stock"));
        QVERIFY(iou->mainButton()->isEnabled());
        QCOMPARE(text("tile-note", iou), QStringLiteral("Fixed price · parent-funded stock"));
        // Ready-made stock has a fixed price, so its tile has no edit control; the family's own
        // reward above offers "Edit" as its main button.
        QVERIFY(!find<QPushButton>("edit-reward", iou));
        QVERIFY(!tile("shop-item-stocked-old")->mainButton()->isEnabled());

        // "Show again" sends at once; the shop reloads with the reward shown.
        QTest::mouseClick(hidden->secondButton(), Qt::LeftButton);
        QTRY_COMPARE(shop().items.first().value("available").toBool(), true);
        QVERIFY(settled());
        QTRY_COMPARE(tile("shop-item-park")->secondButton()->text(), QStringLiteral("Hide reward"));
        // Hiding asks first; "Not now" sends nothing.
        const int sent = int(shop().commandBodies().size());
        QTest::mouseClick(tile("shop-item-park")->secondButton(), Qt::LeftButton);
        QDialog *hide = dialog("hide-dialog");
        QVERIFY(hide);
        QCOMPARE(text("hide-title", hide), QStringLiteral("Hide this reward?"));
        QTest::mouseClick(find<QPushButton>("hide-not-now", hide), Qt::LeftButton);
        QTRY_VERIFY(!find<QDialog>("hide-dialog"));
        QCOMPARE(int(shop().commandBodies().size()), sent);

        // A stock price above the budget still opens the sheet, which explains the shortfall.
        QTest::mouseClick(find<QPushButton>("stock-up-tab"), Qt::LeftButton);
        QTRY_VERIFY(tile("stock-tile-movie_night"));
        TeamRewardTile *movie = tile("stock-tile-movie_night");
        QCOMPARE(movie->badge()->text(), QStringLiteral("Ready-made"));
        // The offer costs 900 and the budget is 100. The button stays enabled so that the parent
        // can read why, and it is the sheet's own action that is blocked. The IOU costs 30 and can
        // be stocked.
        QCOMPARE(movie->mainButton()->text(), QStringLiteral("More Reduz needed"));
        QVERIFY(movie->mainButton()->isEnabled());
        QCOMPARE(tile("stock-tile-iou")->mainButton()->text(), QStringLiteral("Stock this reward"));
        QTest::mouseClick(movie->mainButton(), Qt::LeftButton);
        // openDialog() may hold nothing yet, or another kind of dialog; the cast gives null in
        // both cases and the wait goes on.
        QTRY_VERIFY(qobject_cast<ZoriSheet *>(m_screen->openDialog()));
        auto *sheet = qobject_cast<ZoriSheet *>(m_screen->openDialog());
        QTRY_VERIFY(find<QLabel>("stock-short", sheet));
        QVERIFY(!sheet->primaryAction()->isEnabled());
        sheet->close();
    }

    void parentStocksAndApproves()
    {
        shop().items.clear();
        shop().catalogue = {FakeTeamShop::offer("iou", "IOU", 30, 12)};
        shop().allowance = 100;
        shop().orders = {QJsonObject{{"id", "o1"}, {"itemId", "park"}, {"title", "Park"}, {"price", 2}, {"status", "PENDING"},
                                     {"playerName", "Ava"}}};
        open(true);
        QTRY_VERIFY(tile("stock-tile-iou"));
        // With no rewards in the shop the page starts on the "Stock up" tab, so the offer is there
        // without a click.
        QVERIFY(find<QPushButton>("stock-up-tab")->isChecked());
        QCOMPARE(text("order-price", find("order-o1")), QStringLiteral("2 Reduz · Ava"));
        QTest::mouseClick(tile("stock-tile-iou")->mainButton(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<ZoriSheet *>(m_screen->openDialog()));
        auto *sheet = qobject_cast<ZoriSheet *>(m_screen->openDialog());
        // The sheet's action becomes usable because 30 lies within the budget of 100.
        QTRY_VERIFY(sheet->primaryAction()->isEnabled());
        QCOMPARE(sheet->primaryAction()->objectName(), QStringLiteral("confirm-team-stock"));
        QTest::mouseClick(sheet->primaryAction(), Qt::LeftButton);
        QTRY_COMPARE(shop().ledger().size(), 1);
        QVERIFY(settled());
        QTRY_VERIFY(find<ZoriNotice>("shop-notice"));
        QCOMPARE(find<ZoriNotice>("shop-notice")->message(), QStringLiteral("Stock added · 30 parent Reduz used"));
        // After stocking, the page moves to the shop's own rewards by itself, where the new one
        // appears under the id "stocked-" plus the offer's id.
        QTRY_VERIFY(tile("shop-item-stocked-iou"));
        QVERIFY(!find<QPushButton>("stock-up-tab")->isChecked());
        QTest::mouseClick(find<QPushButton>("order-approve", find("order-o1")), Qt::LeftButton);
        QTRY_COMPARE(shop().orders.first().value("status").toString(), QStringLiteral("APPROVED"));
        // Stocking made the first ledger entry and the approval the second.
        QCOMPARE(shop().ledger().size(), 2);
    }

    // With a command whose answer was lost only the retry, the refresh, the tabs and "More orders" work.
    void pendingCommandLeavesOnlyTheRetry()
    {
        shop().orders = {QJsonObject{{"id", "o1"}, {"itemId", "park"}, {"title", "Park"}, {"price", 2}, {"status", "PENDING"}},
                         QJsonObject{{"id", "o2"}, {"itemId", "park"}, {"title", "Park"}, {"price", 2}, {"status", "APPROVED"}}};
        shop().items = {FakeTeamShop::item("park", "Park trip", 8)};
        // Two orders with one to a page leave a next page, so "More orders" is present and its
        // state can be checked.
        shop().pageSize = 1;
        open(true);
        // The fake carries out the command and then drops the answer, so the page cannot know
        // whether the order was approved and keeps the command as pending.
        shop().afterApply = FakeTeamShop::AfterApply::drop;
        QTest::mouseClick(find<QPushButton>("order-approve", find("order-o1")), Qt::LeftButton);
        QTRY_VERIFY(m_screen->state()->pendingCommand().has_value());
        QVERIFY(settled());
        QTRY_VERIFY(find<QPushButton>("shop-retry"));
        QVERIFY(find<QPushButton>("shop-retry")->isEnabled());
        QVERIFY(m_screen->refreshButton()->isEnabled());
        QVERIFY(find<QPushButton>("stock-up-tab")->isEnabled());
        QVERIFY(find<QPushButton>("in-shop-tab")->isEnabled());
        QVERIFY(find<QPushButton>("more-orders")->isEnabled());
        // New commands stay blocked while the fate of the last one is unknown. Sending another
        // could act on a state of the shop that the page has not seen.
        QVERIFY(!find<QPushButton>("add-team-reward")->isEnabled());
        QVERIFY(!find<QPushButton>("order-approve", find("order-o1"))->isEnabled());
        QVERIFY(!tile("shop-item-park")->mainButton()->isEnabled());
        QVERIFY(!tile("shop-item-park")->secondButton()->isEnabled());

        // Answers must flow again before the retry is clicked, or the retry would be lost in the
        // same way.
        shop().afterApply = FakeTeamShop::AfterApply::answer;
        QTest::mouseClick(find<QPushButton>("shop-retry"), Qt::LeftButton);
        QTRY_VERIFY(!m_screen->state()->pendingCommand().has_value());
        QVERIFY(settled());
        // The retry carries the requestId of the first attempt, so the service can recognise it:
        // the command arrives again but counts as one application. A new id would let the same
        // approval be applied twice.
        QCOMPARE(shop().applications(QJsonDocument::fromJson(shop().commandBodies().first()).object().value("requestId").toString()), 1);
        QTRY_VERIFY(!find<QPushButton>("shop-retry"));
    }

    // The page is built once per answer: a reopened shop draws its cached document, and the fresh
    // answer equal to it, like a refresh that changes nothing, only lets the controls act again.
    void thePageIsBuiltOncePerAnswer()
    {
        shop().allowance = 100;
        for (int index = 0; index < 12; ++index)
            shop().items.append(FakeTeamShop::item(QStringLiteral("r%1").arg(index), QStringLiteral("Reward %1").arg(index), 3));
        shop().orders = {QJsonObject{{"id", "o1"}, {"itemId", "r1"}, {"title", "Reward 1"}, {"price", 3}, {"status", "PENDING"}}};
        open(true);
        // The counter belongs to one screen, so it is read before the window is deleted and
        // compared with that of the second screen.
        const int firstOpening = m_screen->builds();
        m_window.reset();
        open(true);
        QVERIFY2(m_screen->builds() < firstOpening,
                 qPrintable(QStringLiteral("built %1 times, against %2 on the first opening").arg(m_screen->builds()).arg(firstOpening)));
        // Covers both ends of a load: the controls of a tile and of an order act again, the
        // "updating" line is gone and a refresh is possible.
        const auto ready = [&] {
            return tile("shop-item-r0")->secondButton()->isEnabled() && find<QPushButton>("order-approve", find("order-o1"))->isEnabled()
                   && !find("shop-updating") && m_screen->refreshButton()->isEnabled();
        };
        QVERIFY(ready());

        const int built = m_screen->builds();
        QTest::mouseClick(m_screen->refreshButton(), Qt::LeftButton);
        // The start of the load must be seen first. Just after the click the page may still look
        // settled, and the checks below would then pass without any reload.
        QTRY_VERIFY(m_screen->state()->isLoading());
        QVERIFY(find("shop-updating"));
        QVERIFY(!tile("shop-item-r0")->secondButton()->isEnabled());
        QVERIFY(settled());
        QVERIFY(ready());
        // The same answer came back, so the controls were switched off and on again in place. An
        // extra build here would mean tiles are thrown away on a refresh that changes nothing.
        QCOMPARE(m_screen->builds(), built);

        // A changed answer is built, once.
        shop().items[0].insert("title", "Kite day");
        QTest::mouseClick(m_screen->refreshButton(), Qt::LeftButton);
        QTRY_VERIFY(m_screen->state()->isLoading());
        QVERIFY(settled());
        // The expected title goes through breakable() because the tile does the same to its text
        // before showing it.
        QTRY_COMPARE(text("tile-title", tile("shop-item-r0")), TeamRewardTile::breakable(QStringLiteral("Kite day")));
        QCOMPARE(m_screen->builds(), built + 1);
        QVERIFY(ready());
    }

    void moreOrdersUnderAnEmptyList()
    {
        shop().editDocument = [](QJsonObject &document, bool) {
            // An empty page that still has a cursor: further orders may follow, so the hint for an
            // empty list and the "More orders" button have to stand together.
            document.insert("orders", QJsonArray());
            document.insert("nextCursor", "orders-9");
        };
        open(false);
        QCOMPARE(text("orders-empty"), QStringLiteral("Your reward requests will appear here."));
        QVERIFY(find<QPushButton>("more-orders"));
    }

    void afrikaansHeader()
    {
        QTemporaryDir dir;
        // The language choice is written to a file in the temporary directory, so it does not
        // touch other settings and ends with the test.
        Preferences preferences(dir.filePath(QStringLiteral("language.ini")));
        // Orders of every status and a next page: their lines and buttons are on the page too.
        shop().orders = {QJsonObject{{"id", "o1"}, {"itemId", "park"}, {"title", "Park"}, {"price", 2}, {"status", "PENDING"}},
                         QJsonObject{{"id", "o2"}, {"itemId", "park"}, {"title", "Park"}, {"price", 2}, {"status", "APPROVED"}},
                         QJsonObject{{"id", "o3"}, {"itemId", "park"}, {"title", "Park"}, {"price", 2}, {"status", "LOST"}}};
        shop().editDocument = [](QJsonObject &document, bool) { document.insert("nextCursor", "orders-9"); };
        open(true, [&](QWidget *screen) {
            // The scope becomes the parent of the screen, and open() takes that parent as the
            // window. The pointer needs no owner here, since m_window gets it.
            auto *scope = new KestrovaLanguageScope(screen, nullptr, &preferences);
            KestrovaLanguageScope::select(screen, QStringLiteral("af"));
            Q_UNUSED(scope);
        });
        QTRY_COMPARE(m_screen->shell()->title(), QStringLiteral("My Span se winkel"));
        QVERIFY(text("header-label") != QStringLiteral("Parent Zori budget"));
        QCOMPARE(m_screen->refreshButton()->toolTip(), QStringLiteral("Verfris Spanwinkel"));
        // None of the page's own English words is left among the Afrikaans ones.
        const QStringList english{"Add a Team reward", "Orders", "More orders", "Approve", "Decline", "Check status",
                                  "Purchased · enjoy your reward", "Waiting for approval", "In your shop", "Stock up"};
        // The orders have to be drawn before the scan, because words on a part of the page that is
        // not there yet could not be found.
        QTRY_VERIFY(find("order-o3"));
        QStringList left;
        for (QWidget *widget : m_screen->findChildren<QWidget *>()) {
            if (!widget->isVisibleTo(m_screen))
                continue;
            const auto *label = qobject_cast<QLabel *>(widget);
            const auto *button = qobject_cast<QAbstractButton *>(widget);
            const QString shown = label ? label->text() : button ? button->text() : QString();
            // The whole text has to match, so an English word inside a longer sentence is not
            // reported. The list names what was left, which the failure message then shows.
            if (english.contains(shown))
                left.append(shown);
        }
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QStringLiteral(", "))));
        QCOMPARE(text("order-status", find("order-o2")), QStringLiteral("Gekoop · geniet jou beloning"));
        // The language scope was given the address of `preferences`, a local of this test. The
        // window has to go before it does, and cleanup() would be too late.
        m_window.reset();
    }

    // The hub's "My Team's shop" opens this page on the hub's client, and back leads to the hub.
    void theHubOpensTheShopAndBackReturns()
    {
        ZoriHubState *state = m_fx.openReady(ZoriHubFixture::parentInputs());
        ErrorZone::launch(state->_teamShop(), state);
        QTRY_VERIFY(qobject_cast<TeamShopScreen *>(m_fx.navigator->topPage()));
        auto *screen = qobject_cast<TeamShopScreen *>(m_fx.navigator->topPage());
        QVERIFY(screen->state()->inputs().manageMode);
        // The client belongs to the hub, so the shop must not close it on leaving; the last check
        // of this test confirms that it is still open after going back.
        QVERIFY(!screen->state()->inputs().closesClient);
        QCOMPARE(screen->state()->inputs().shopPath, QStringLiteral("/f1/team-shop"));
        QTRY_VERIFY(!screen->state()->isLoading());
        QTest::mouseClick(screen->shell()->backButton(), Qt::LeftButton);
        // QCOMPARE needs both sides to have one type, hence the cast of the hub to QWidget.
        QTRY_COMPARE(m_fx.navigator->topPage(), static_cast<QWidget *>(m_fx.hub.data()));
        QVERIFY(!state->c->repository.isClosed());
    }

    // In Kid Mode the hub opens the child's candy shop with the child's wallets.
    void theKidHubOpensTheCandyShop()
    {
        // The earlier session is cleared before the child's token is stored, so that the page
        // opens on the child's credential.
        SessionRuntime::resetForTesting();
        m_fx.session.manager.reset();
        awaitTask(TokenStore().saveToken(FakeFamilyService::childToken(QStringLiteral("p1"))));
        ZoriHubInputs inputs = ZoriHubFixture::kidInputs();
        inputs.xp = 42;
        ZoriHubState *state = m_fx.openReady(inputs);
        ErrorZone::launch(state->_teamShop(), state);
        QTRY_VERIFY(qobject_cast<TeamShopScreen *>(m_fx.navigator->topPage()));
        auto *screen = qobject_cast<TeamShopScreen *>(m_fx.navigator->topPage());
        // Lets settled(), find() and text() work on the page the hub opened. The navigator still
        // owns it and m_window stays empty, so it is not deleted twice.
        m_screen = screen;
        const TeamShopInputs &given = screen->state()->inputs();
        QVERIFY(given.kidMode && !given.manageMode && !given.closesClient);
        QCOMPARE(given.shopPath, QStringLiteral("/team-shop"));
        QVERIFY(settled());
        QTRY_COMPARE(screen->shell()->title(), QStringLiteral("Zoralune candyshop"));
        for (const char *card : {"wallet-reduz", "wallet-revez", "wallet-xp"})
            QVERIFY2(find(QLatin1String(card)), card);
        // The hub's own XP value travels through the shop's inputs to the wallet card.
        QCOMPARE(text("wallet-xp-figure"), QStringLiteral("42"));
        QCOMPARE(text("wallet-reduz-figure"), QStringLiteral("20"));
    }
};

KESTROVA_WIDGET_TEST_MAIN(TeamShopScreenTest)
#include "team_shop_screen_test.moc"

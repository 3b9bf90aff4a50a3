/*
 * Drives a child's collection screen from outside: it fills a fake rewards service and a local
 * arcade journal, opens the screen in a navigator and checks the labels and named widgets that
 * appear. Data has to be in place before open(); idle() then waits for the controller's refresh,
 * and keyed(), shows() and chip() read the page. Preferences, database and sign-in are
 * process-wide state, built in init() and torn down in cleanup(), so that tests don't lean on each
 * other's order. The last two tests check layout numbers, the final one on a bare gallery without
 * the screen.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "quiet_session_reports.h"
#include "local/reward_docs.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/services/arcade_platform_store.h"
#include "core/error_zone.h"
#include "data/database/local_database.h"
#include "features/family/team_shop/kid_appearance_controller.h"
#include "features/family/kid_space/kid_stuff_controller.h"
#include "features/family/kid_space/kid_stuff_screen.h"
#include "kit/family/family_grid_layout.h"
#include "kit/family/family_views.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "platform/preferences.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/text_scale.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {
// The rewards fake keys its accounts by this id, while the arcade journal is found through
// kArcade. The screen takes both and merges their achievements.
const QString kKid = QStringLiteral("amy");
const QString kArcade = QStringLiteral("arcade_player:7");
} // namespace

class KidStuffCollectionTest : public QObject
{
    Q_OBJECT

    FakeRewardsService m_fake;
    // Optional because it needs the fake's origin first. It stays set for the whole run, unlike
    // the fixture and the manager, which init() makes anew for each test and each data row.
    std::optional<AppConfigOverride> m_config;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<SessionManager> m_manager;
    std::unique_ptr<Navigator> m_navigator;
    // Qt sets this to null once the screen is deleted, which idle() checks before it touches the
    // controller.
    QPointer<KidStuffScreen> m_screen;

    // Returns while the first load may still be running, so callers wait on idle() before they
    // read the page. With nullopt the screen has no reward player and only the arcade side has
    // something to show.
    KidStuffScreen *open(std::optional<QString> rewardPlayer = kKid, int width = 1000)
    {
        m_navigator = std::make_unique<Navigator>(RouteTable());
        m_screen = new KidStuffScreen(PlayerRepository(), kArcade, rewardPlayer);
        m_navigator->replaceAll(m_screen);
        m_navigator->resize(width, 1600);
        m_navigator->show();
        return m_screen;
    }

    // Spins the event loop for up to ten seconds; false means a timeout or a deleted screen. It
    // can also be true before a refresh has begun, so a test that starts one waits for a sign of
    // it first.
    bool idle() const
    {
        return detail::spinUntil([this] { return m_screen && !m_screen->controller().refreshing(); }, 10000);
    }

    // Judges visibility only up to the screen, so it doesn't matter whether the window itself is
    // exposed. Null means that no shown descendant has this object name.
    QWidget *keyed(const QString &name) const
    {
        for (QWidget *widget : m_screen->findChildren<QWidget *>(name))
            if (widget->isVisibleTo(m_screen))
                return widget;
        return nullptr;
    }

    // Matches the complete label text, not a part of it, and looks at descendants only: if `in` is
    // itself a label, its own text is not considered.
    bool shows(const QString &text, QWidget *in = nullptr) const
    {
        // A null `in` widens the search to the whole screen. Callers that pass a keyed() result
        // should know that the widget exists, or a label elsewhere could satisfy the check.
        QWidget *root = in ? in : m_screen.data();
        for (QLabel *label : root->findChildren<QLabel *>())
            if (label->isVisibleTo(root) && label->text() == text)
                return true;
        return false;
    }

    // The label is named after its box, as in collectedChip and collectedChipText. A missing box
    // or label gives an empty string, which then fails the caller's comparison rather than
    // crashing.
    QString chip(const QString &name) const
    {
        QWidget *box = keyed(name);
        if (!box)
            return {};
        auto *label = box->findChild<QLabel *>(name + QStringLiteral("Text"));
        return label ? label->text() : QString();
    }

    // The journal of the arcade player with `ids` among its unlocked achievements.
    void unlockInJournal(const QStringList &ids)
    {
        const ArcadePlatformStore store = awaitTask(ArcadePlatformStore::forPlayer(kArcade));
        const ArcadePlatformSnapshot snapshot = awaitTask(store.load());
        // Saving the loaded profile writes a document under the store's key. Without it the read
        // below would find no text, parse to an empty object, and leave a journal holding nothing
        // but achievements.
        awaitTask(store.saveProfile(snapshot.profile()));
        QJsonObject document =
            QJsonDocument::fromJson(Preferences::instance().getString(store.key()).value_or(QString()).toUtf8()).object();
        // Replaces the list rather than adding to it, so a second call drops the ids of the first.
        document.insert("achievements", QJsonArray::fromStringList(ids));
        Preferences::instance().setString(store.key(), QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact)));
    }

private Q_SLOTS:
    void initTestCase() { m_config.emplace(m_fake.origin()); }
    void cleanupTestCase() { m_config.reset(); }

    // Preferences are emptied before the database and the sign-in, so nothing those steps store is
    // wiped. The fake is reset last, which is why each test sets its accounts in its own body.
    void init()
    {
        Preferences::instance().clear();
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        startRewardTestSession(m_secure);
        m_manager = signInCentreTestSession(m_secure);
        m_fake.reset();
    }

    void cleanup()
    {
        // The navigator goes first, while the session, database and stores behind its page are
        // still there. The manager is released before the fixture for the same reason.
        m_navigator.reset();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        m_fixture.reset();
        RewardAccountStore::instance().resetForTesting();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
        Preferences::instance().clear();
    }

    void purchasesBecomeCardsOrRows_data()
    {
        QTest::addColumn<QStringList>("carried");
        QTest::addColumn<QStringList>("purchased");
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<QStringList>("rows");
        // This id is expected as a plain row, not a card, because it has no entry the screen can
        // draw.
        const QString unknown = RewardDocs::storeItemId(9);
        QTest::newRow("two of three known") << QStringList{"frame_orbit", "theme_mint"} << QStringList{unknown}
                                            << QStringList{"frame_orbit", "theme_mint"} << QStringList{unknown};
        // Owning an item isn't enough for a card: avatar_fox is carried by the account, yet it is
        // expected as an unlisted row and still counts as collected.
        QTest::newRow("retired avatar") << QStringList{"avatar_fox", "title_moon"} << QStringList{}
                                        << QStringList{"title_moon"} << QStringList{"avatar_fox"};
        QTest::newRow("nothing bought") << QStringList{} << QStringList{} << QStringList{} << QStringList{};
    }

    void purchasesBecomeCardsOrRows()
    {
        QFETCH(QStringList, carried);
        QFETCH(QStringList, purchased);
        QFETCH(QStringList, cards);
        QFETCH(QStringList, rows);
        m_fake.setAccount(kKid, RewardDocs::centreLearner().withCarried(carried).withPurchases(purchased, 100).map());
        open();
        QVERIFY(idle());
        QVERIFY(m_screen->controller().appearance()->confirmed());
        for (const QString &id : cards) {
            QWidget *card = keyed("kid-owned-" + id);
            QVERIFY2(card, qPrintable(id));
            // The cast gives null for any other widget type, and the next line dereferences it, so
            // this check has to come first.
            QVERIFY(qobject_cast<CollectionCard *>(card));
            QCOMPARE(qobject_cast<CollectionCard *>(card)->accent(), QColor::fromRgba(KidStuffScreen::kViolet));
            QVERIFY(!keyed("kid-owned-unlisted-" + id));
        }
        for (const QString &id : rows) {
            QWidget *row = keyed("kid-owned-unlisted-" + id);
            QVERIFY2(row, qPrintable(id));
            QVERIFY(shows("Saved collection item", row));
            QVERIFY(shows("Owned · item details unavailable", row));
            QVERIFY(!keyed("kid-owned-" + id));
        }
        // Unlisted rows count too: the first data row gives 2 + 1 = "3 collected", and an empty
        // account gives "0 collected".
        QCOMPARE(chip("collectedChip"), QString::number(cards.size() + rows.size()) + " collected");
        QCOMPARE(shows("Your purchased items will appear here."), cards.isEmpty() && rows.isEmpty());
        // The account's equipped frame reads as worn.
        if (cards.contains("frame_orbit")) {
            // A data row with frame_orbit among its cards must also have theme_mint, since the
            // second check looks for that card as the unequipped one.
            QVERIFY(shows("Owned · equipped", keyed("kid-owned-frame_orbit")));
            QVERIFY(shows("Owned", keyed("kid-owned-theme_mint")));
        }
        QVERIFY(!shows("Last confirmed collection · connect to refresh"));
    }

    void achievementsAreListedOnce()
    {
        // FIRST_MISSION is in both the account and the journal, LEVEL_UP in the account alone. The
        // merged list therefore has two entries, not three.
        m_fake.setAccount(kKid, RewardDocs::centreLearner().withProgress(3, {"FIRST_MISSION", "LEVEL_UP"}).map());
        unlockInJournal({"FIRST_MISSION"});
        open();
        QVERIFY(idle());
        QStringList earned;
        for (QWidget *card : m_screen->findChildren<CollectionCard *>())
            if (card->isVisibleTo(m_screen) && card->objectName().startsWith("kid-earned-"))
                earned << card->objectName();
        // Compares the order as well as the names, so the cards have to be created with
        // FIRST_MISSION ahead of LEVEL_UP.
        QCOMPARE(earned, (QStringList{"kid-earned-FIRST_MISSION", "kid-earned-LEVEL_UP"}));
        QWidget *levelUp = keyed("kid-earned-LEVEL_UP");
        QVERIFY(shows("Level up", levelUp));
        QVERIFY(levelUp->findChildren<QLabel *>("stuffSubtitle").isEmpty());
        QVERIFY(shows(ArcadeAchievementDefinition::byId("FIRST_MISSION")->title, keyed("kid-earned-FIRST_MISSION")));
        QCOMPARE(chip("achievementsChip"), QStringLiteral("2 achievements"));
        // Titles are derived from the id: the underscore becomes a space and only the first letter
        // stays a capital, as with "Level up" above.
        QCOMPARE(KidStuffController::achievementTitle("STREAK_3"), QStringLiteral("Streak 3"));
    }

    void withoutARewardAccountOnlyTheArcadeShows()
    {
        unlockInJournal({"FIRST_MISSION"});
        open(std::nullopt);
        QVERIFY(idle());
        QVERIFY(keyed("kid-earned-FIRST_MISSION"));
        QVERIFY(!shows("Showing last confirmed Kestrova achievements."));
        QVERIFY(!shows("Connect to load your Kestrova achievements."));
        QVERIFY(shows("Connect to load your Revez collection."));
        QVERIFY(!shows("Your purchased items will appear here."));
        // With no reward player the screen must not ask the service at all, not even for an answer
        // it would ignore.
        QCOMPARE(m_fake.backend().requests().size(), 0);
    }

    void aRefreshShowsTheLastConfirmedLines()
    {
        m_fake.setAccount(kKid, RewardDocs::centreLearner().map());
        open();
        QVERIFY(idle());
        QVERIFY(!shows("Showing last confirmed Kestrova achievements."));
        // Despite the call's name, the reply is a good account document. Holding it back freezes
        // the refresh halfway, so the lines shown in the meantime can be checked.
        m_fake.failRoute("/rewards", FakeReply::json(QJsonDocument::fromVariant(RewardDocs::centreLearner().map()).object())
                                         .heldUntilReleased());
        // The shown page's button: a page drawn again leaves its old one hidden until it is deleted.
        QWidget *again = nullptr;
        QTRY_VERIFY((again = keyed(QStringLiteral("refreshMyStuff"))) && again->isEnabled());
        QTest::mouseClick(again, Qt::LeftButton);
        // A held request proves that the refresh is under way. Waiting on idle() here could
        // succeed too early, and the checks below would then read the page as it was before the
        // click.
        QVERIFY(detail::spinUntil([this] { return m_fake.backend().heldCount() == 1; }, 10000));
        QVERIFY(keyed("myStuffProgress"));
        QVERIFY(shows("Showing last confirmed Kestrova achievements."));
        QVERIFY(shows("Last confirmed collection · connect to refresh"));
        m_fake.backend().releaseHeld();
        QVERIFY(idle());
        QVERIFY(!shows("Showing last confirmed Kestrova achievements."));
        QVERIFY(!shows("Last confirmed collection · connect to refresh"));
        QVERIFY(!keyed("myStuffProgress"));
    }

    // The first load has to succeed so that there is an achievement to keep. Only then is the
    // stored journal replaced with text that doesn't parse.
    void aFailedJournalReadKeepsTheAchievements()
    {
        unlockInJournal({"FIRST_MISSION"});
        open(std::nullopt);
        QVERIFY(idle());
        QVERIFY(keyed("kid-earned-FIRST_MISSION"));
        const ArcadePlatformStore store = awaitTask(ArcadePlatformStore::forPlayer(kArcade));
        Preferences::instance().setString(store.key(), QStringLiteral("{not json"));
        ErrorZone::launch(m_screen->controller().refresh());
        // Both conditions are needed: not refreshing is already true before the launch takes hold,
        // and the failure flag alone could be seen before the refresh has ended.
        QVERIFY(detail::spinUntil([this] { return m_screen->controller().arcadeFailed() && !m_screen->controller().refreshing(); }, 10000));
        QVERIFY(shows("Could not refresh Arcade discoveries. Try again."));
        QVERIFY(keyed("kid-earned-FIRST_MISSION"));
    }

    void anAccountChangeLeavesOnlyTheNotice()
    {
        m_fake.setAccount(kKid, RewardDocs::centreLearner().map());
        open();
        QVERIFY(idle());
        // No event loop turn comes between this call and the checks, so the screen has to swap its
        // page and the controller drop its data within the call.
        SessionScopeChanges::sessionChanged(true);
        QVERIFY(shows("Your session changed"));
        QVERIFY(shows("Ask your grown-up for help."));
        QVERIFY(!keyed("myStuffList"));
        QVERIFY(m_screen->controller().achievements().isEmpty());
        QVERIFY(!m_screen->controller().wallet());
    }

    void sideSpaces_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("side");
        QTest::newRow("wide") << 1400 << 140;
        // The expected sides fit half of what the window has beyond 1120, but at least 20: 1400
        // gives 280 / 2 = 140, and 1161 gives 41 / 2 = 20 in whole numbers.
        QTest::newRow("just wider") << 1161 << 20;
        QTest::newRow("edge") << 1160 << 20;
        QTest::newRow("narrow") << 800 << 20;
    }

    void sideSpaces()
    {
        QFETCH(int, window);
        QFETCH(int, side);
        QCOMPARE(KidStuffScreen::sideSpaceFor(window), side);
        open(std::nullopt, window);
        QVERIFY(idle());
        auto *list = keyed("myStuffList");
        QVERIFY(list);
        // The cast is unchecked, so the widget named myStuffList has to remain a QScrollArea.
        auto *page = static_cast<QScrollArea *>(list)->widget();
        QCOMPARE(page->layout()->contentsMargins(), QMargins(side, 24, side, 24));
    }

    void galleryColumnsAndCards_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("cell");
        // Two columns share 700 less one gap of 12, so each cell is 688 / 2 = 344. At scale 1.6 a
        // single column takes the full 700.
        QTest::newRow("scale 1") << 1.0 << 2 << 344;
        QTest::newRow("scale 1.6") << 1.6 << 1 << 700;
    }

    void galleryColumnsAndCards()
    {
        QFETCH(double, scale);
        QFETCH(int, columns);
        QFETCH(int, cell);
        QWidget window;
        setTextScaleFactor(&window, scale);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        QList<QWidget *> cards;
        for (int index = 0; index < 3; ++index) {
            auto *row = new QLabel(QStringLiteral("Item %1").arg(index));
            cards.append(new CollectionCard(row, QColor::fromRgba(KidStuffScreen::kLime)));
        }
        auto *gallery = new CollectionGallery(cards);
        layout->addWidget(gallery);
        // The stretch takes the spare height of the window, which leaves the gallery at its own
        // height for the check below.
        layout->addStretch(1);
        window.resize(700, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(gallery->grid()->columnsFor(700), columns);
        QCOMPARE(cards.first()->width(), cell);
        QCOMPARE(cards.first()->y(), 16);
        if (columns > 1)
            QCOMPARE(cards.at(1)->x(), cell + 12);
        // The third card opens the second row with two columns, one card and one gap down, but the
        // third row with one column, two cards and two gaps down. Both start from the top space of
        // 16.
        QCOMPARE(cards.last()->y(), 16 + (columns > 1 ? cards.first()->height() + 12 : 2 * (cards.first()->height() + 12)));
        // QRect::bottom() is y + height - 1, so 1 is added to reach the card's lower edge before
        // the bottom space of 16.
        QCOMPARE(gallery->height(), cards.last()->geometry().bottom() + 1 + 16);
        QCOMPARE(cards.first()->layout()->contentsMargins(), QMargins(6, 14, 6, 14));
    }
};

// The Q_OBJECT class lives in a .cpp file, so its moc output is included at the end, where the
// class is already complete.
KESTROVA_WIDGET_TEST_MAIN(KidStuffCollectionTest)
#include "kid_stuff_collection_test.moc"

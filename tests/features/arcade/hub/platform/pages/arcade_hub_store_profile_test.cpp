/*
 * Drives a whole arcade hub, built by settledHub around a wallet that comes from a loader, and
 * checks its store page and profile dialog from the outside. The store tests compare wallet
 * figures and button states with and without the restriction. The profile tests edit in the
 * dialog, then look in two places: the live state behind the screen and a second
 * ArcadePlatformStore opened for the same learner, which shows what was really written.
 * JourneyTestCase wraps each test and supplies the fake server whose requests are read back. Page
 * checks have to wait for loading to end, because cards and saved records appear asynchronously.
 */
#include "../../../../rewards/ledger/journey_test_case.h"
#include "await_task.h"
#include "hub_page_rig.h"
#include "local/reward_docs.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/arcade_platform_screen.h"
#include "features/arcade/hub/platform/arcade_platform_screen_state.h"
#include "features/arcade/hub/platform/pages/arcade_profile_dialog.h"
#include "features/arcade/hub/platform/pages/arcade_skill_sets_page.h"
#include "features/arcade/hub/platform/pages/arcade_store_page.h"
#include "features/arcade/hub/platform/services/arcade_platform_store.h"
#include "features/arcade/hub/platform/space_theme.h"
#include "features/arcade/hub/store/arcade_store_content.h"
#include "backend/auth/held_session_tokens.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Revez amounts are in thousandths, so 9000 earned less 1500 spent leaves 7500, or 7.5 Revez. XP
// and the legacy count are deliberately not zero: the restricted view sets both to 0, and that
// would not show with empty fields.
RevezWallet accountWallet()
{
    RevezWallet wallet;
    wallet.rewardAccount = true;
    wallet.earnedRevezUnits = 9000;
    wallet.spentRevezUnits = 1500;
    wallet.balanceRevezUnits = 7500;
    wallet.totalXp = 420;
    wallet.legacyEarned = 3;
    return wallet;
}

} // namespace

class ArcadeHubStoreProfileTest : public QObject
{
    Q_OBJECT

private:
    JourneyTestCase m_case;
    // The hub and the stores opened later in the tests must use the same learner, or the checks on
    // saved profiles would look at another player's records.
    const QString m_learner = RewardDocs::kLearner;

    // Returns null when the hub has not settled within the 15 seconds of hubPageSettled, so a
    // caller checks the pointer before using it.
    std::unique_ptr<ArcadePlatformScreen> hub(bool restricted, RevezWallet wallet = accountWallet())
    {
        ArcadePlatformInputs inputs = walletHubInputs(m_learner, wallet);
        inputs.restricted = restricted;
        return settledHub(std::move(inputs));
    }

private Q_SLOTS:
    void initTestCase() { m_case.beforeAll(); }
    void cleanupTestCase() { m_case.afterAll(); }
    void init() { m_case.beforeEach(); }
    void cleanup()
    {
        // The account store is reached through a shared instance that outlives the screen, so what
        // one test put there is cleared before the next one starts.
        RewardAccountStore::instance().resetForTesting();
        m_case.afterEach();
    }

    void restrictedWalletKeepsTheBalanceAndCannotAct()
    {
        const RevezWallet wallet = accountWallet();
        // The unrestricted view keeps the 420 XP, which shows that the 0 further down comes from
        // the restriction and not from the conversion itself.
        QCOMPARE(ArcadeStorePage::storeWallet(wallet, false).totalXp, 420);
        const RevezWallet shown = ArcadeStorePage::storeWallet(wallet, true);
        // Restriction hides no money: balance, spent and earned stay as they were, while buying,
        // equipping, XP and the legacy count are taken away.
        QCOMPARE(shown.balanceUnits(), wallet.balanceUnits());
        QCOMPARE(shown.spentUnits(), wallet.spentUnits());
        QCOMPARE(shown.earnedRevezUnits, std::optional<qint64>(9000));
        QVERIFY(shown.rewardAccount);
        QVERIFY(!shown.canPurchase);
        QVERIFY(!shown.canEquip);
        QCOMPARE(shown.totalXp, 0);
        QCOMPARE(shown.legacyEarned, 0);
        // Without a thousandths figure the whole legacy Revez count.
        RevezWallet local;
        // The wallet has no earnedRevezUnits here, so the figure is derived from the legacy count:
        // 12 whole Revez times 1000 gives 12000 units.
        local.legacyEarned = 12;
        QCOMPARE(ArcadeStorePage::storeWallet(local, true).earnedRevezUnits, std::optional<qint64>(12000));
    }

    void restrictedStoreShowsTheNoticeAndNoAction()
    {
        auto screen = hub(true);
        QVERIFY(screen);
        screen->state().go(ArcadePlatformPage::store);
        auto *page = screen->findChild<ArcadeStorePage *>();
        QVERIFY(page);
        QCOMPARE(page->findChild<QLabel *>("hub-store-balance")->text(),
                 accountWallet().formattedBalance() + QStringLiteral(" Revez in your existing wallet"));
        QVERIFY(page->findChild<QLabel *>("hub-store-guardian")->isVisible());
        // Cards exist only after the catalogue has loaded. The check for a non-empty list matters
        // as well, since the loop below would pass without testing anything if there were no
        // cards.
        QVERIFY(QTest::qWaitFor([page] { return !page->content()->loading(); }, 15000));
        QVERIFY(!page->content()->cards().isEmpty());
        // A card may have no button at all, which counts as offering no action; a button that does
        // exist must be disabled.
        for (StoreItemCard *card : page->content()->cards())
            QVERIFY(!card->button() || !card->button()->isEnabled());
    }

    void busyDisablesTheStoreButtons()
    {
        auto screen = hub(false);
        QVERIFY(screen);
        screen->state().go(ArcadePlatformPage::store);
        auto *page = screen->findChild<ArcadeStorePage *>();
        QVERIFY(!page->findChild<QLabel *>("hub-store-guardian")->isVisible());
        QVERIFY(QTest::qWaitFor([page] { return !page->content()->loading(); }, 15000));
        // Busy is set after the load, so the change has to reach buttons that are already on the
        // page.
        screen->state().setBusy(true);
        for (StoreItemCard *card : page->content()->cards())
            QVERIFY(!card->button() || !card->button()->isEnabled());
        // The refresh button is optional for this test: when the page has none, nothing is
        // checked.
        if (auto *refresh = page->content()->findChild<QAbstractButton *>("store-refresh"))
            QVERIFY(!refresh->isEnabled());
    }

    void storeRouteTakesThePlayerAsOneSegment()
    {
        // The id holds slashes and a parent step. Put into the path unescaped, "a/../b" would name
        // another route, so each slash has to travel as %2F and the id stays one segment. Only
        // ArcadeCloudException is swallowed; a different exception still fails the test.
        try {
            awaitTask(ArcadeStorePage::catalogueLoader(QStringLiteral("a/../b"))());
        } catch (const ArcadeCloudException &) {
            // The fake knows no such player; the request is what matters.
        }
        const QList<FakeRequest> requests = m_case.fake.requests(QStringLiteral("/store"));
        QCOMPARE(requests.size(), 1);
        // Compares the raw path, because a decoded one would show plain slashes and hide whether
        // they had been escaped.
        QVERIFY2(requests.first().rawPath.contains("a%2F..%2Fb/store"), requests.first().rawPath.constData());
    }

    void cancelKeepsTheSavedProfile()
    {
        auto screen = hub(false);
        QVERIFY(screen);
        // Kept by value, so the comparison after the cancel is against the profile as it was
        // before the dialog opened.
        const ArcadeProfile before = screen->state().snapshot()->profile();
        ArcadeProfileDialog *dialog = ArcadeProfileDialog::edit(screen->state(), screen.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Your Arcade profile"));
        QVERIFY(!before.ageBand());
        // A profile without an age band shows as no selection, index -1, rather than as the first
        // band in the list.
        QCOMPARE(dialog->ageBandBox()->currentIndex(), -1);
        dialog->ageBandBox()->setCurrentIndex(2);
        dialog->languageBox()->setCurrentIndex(1);
        // Proves that the edit reached the dialog; otherwise the cancel below would have nothing
        // to throw away.
        QCOMPARE(dialog->edited().language(), QStringLiteral("af"));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QCOMPARE(screen->state().snapshot()->profile(), before);
        const ArcadePlatformStore store = awaitTask(ArcadePlatformStore::forPlayer(m_learner));
        // An unchanged live state is not enough: the learner's store must also hold no saved
        // profile, so nothing was written on the way.
        QVERIFY(!awaitTask(store.hasSavedProfile()));
        // A second dialog starts from the state again and shows none of the abandoned choices.
        dialog = ArcadeProfileDialog::edit(screen->state(), screen.get());
        QCOMPARE(dialog->languageBox()->currentText(), QStringLiteral("English"));
        QCOMPARE(dialog->ageBandBox()->currentIndex(), -1);
        dialog->reject();
    }

    void savingAfrikaansSwitchesThePagesAndLasts()
    {
        auto screen = hub(false);
        QVERIFY(screen);
        const ArcadeProfile before = screen->state().snapshot()->profile();
        // Opens the skill sets page before the save, so the new language has to reach a page the
        // player is already looking at.
        screen->state().go(ArcadePlatformPage::skillPacks);
        // A successful save deletes the dialog. QPointer turns null at that moment, which gives
        // the wait below its end condition and avoids a dangling pointer.
        QPointer<ArcadeProfileDialog> dialog = ArcadeProfileDialog::edit(screen->state(), screen.get());
        dialog->languageBox()->setCurrentIndex(1);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&dialog] { return !dialog; }, 15000));
        QCOMPARE(screen->state().language(), QStringLiteral("af"));
        auto *sets = screen->findChild<ArcadeSkillSetsPage *>();
        QCOMPARE(sets->findChild<QLabel *>("hub-set-title")->text(), QStringLiteral("Leesversterker"));
        // The empty band stays empty; grade and difficulty come along unchanged.
        const ArcadeProfile saved = screen->state().snapshot()->profile();
        QVERIFY(!saved.ageBand());
        QCOMPARE(saved.grade(), before.grade());
        QCOMPARE(saved.preferredDifficulty(), before.preferredDifficulty());
        // A new store over the same files: after a restart.
        const ArcadePlatformStore store = awaitTask(ArcadePlatformStore::forPlayer(m_learner));
        QCOMPARE(awaitTask(store.load()).profile().language(), QStringLiteral("af"));
    }

    void aReloadLeavesSaveInert()
    {
        auto screen = hub(false);
        QVERIFY(screen);
        ArcadeProfileDialog *dialog = ArcadeProfileDialog::edit(screen->state(), screen.get());
        dialog->languageBox()->setCurrentIndex(1);
        // The reload runs to its end between the edit and the click, so the dialog belongs to an
        // earlier load when Save is pressed.
        awaitTask(screen->state().load());
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        // Waits for every launched task to end first; checked too early, a late write would go
        // unnoticed and the test would pass.
        QVERIFY(hubPageSettled(screen->state()));
        QVERIFY(dialog->isVisible());
        QCOMPARE(screen->state().language(), QStringLiteral("en"));
        const ArcadePlatformStore store = awaitTask(ArcadePlatformStore::forPlayer(m_learner));
        QVERIFY(!awaitTask(store.hasSavedProfile()));
        dialog->reject();
    }

    void aReloadDuringTheSaveKeepsTheDialog()
    {
        auto screen = hub(false);
        QVERIFY(screen);
        ArcadeProfileDialog *dialog = ArcadeProfileDialog::edit(screen->state(), screen.get());
        dialog->languageBox()->setCurrentIndex(1);
        // Nothing held, as after a scope change: the save's account check asks the keychain, and
        // the reload starts while it answers.
        HeldSessionTokens::clear();
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        // Read after the click and before the reload, so the rise below can be put down to the
        // reload alone.
        const int generation = screen->state().generation();
        // Launched and not awaited, because the save must still be under way when the reload
        // begins. The generation has risen as soon as launch returns, before the event loop gets
        // another turn.
        ErrorZone::launch(screen->state().load(), &screen->state());
        QVERIFY(screen->state().generation() > generation);
        QVERIFY(hubPageSettled(screen->state()));
        // The profile was written, but the answer came too late for this hub.
        QVERIFY(dialog->isVisible());
        // Save is enabled again, so the player can repeat it from the dialog that stayed open.
        QVERIFY(dialog->saveButton()->isEnabled());
        const ArcadePlatformStore store = awaitTask(ArcadePlatformStore::forPlayer(m_learner));
        QCOMPARE(awaitTask(store.load()).profile().language(), QStringLiteral("af"));
        dialog->reject();
    }
};

KESTROVA_WIDGET_TEST_MAIN(ArcadeHubStoreProfileTest)

#include "arcade_hub_store_profile_test.moc"

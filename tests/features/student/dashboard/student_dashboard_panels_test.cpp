/*
 * Opens the student dashboard in a navigator and clicks through the panels that lead to the
 * arcade, show the collection and report where the settings came from. The wallet and summary
 * loads are replaced by coroutines that count their calls in a `PanelLoads`, which the test and
 * the loaders share. A test sets the wallet's behaviour before it creates the dashboard, then
 * compares counts or looks at widgets. `init` installs these loaders for each test; `cleanup`
 * releases waiting loads, lets the fixture tear down and then removes the loaders.
 */
#include "dashboard_screen_fixture.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/arcade_screen.h"
#include "features/arcade/hub/revez/rewards_display_loader.h"
#include "features/rewards/ledger/student_game_summary.h"
#include "features/student/dashboard/dashboard_saved_settings.h"
#include "features/student/dashboard/zoralune_collection.h"

#include <QLabel>
#include <QProgressBar>

namespace {

// The wallet and summary reads behind the dashboard: counted, and the wallet held or failed on request.
struct PanelLoads
{
    // `ready` answers at once, `hold` parks the load until a test or `cleanup` completes it, and
    // `fail` throws.
    enum class Wallet { ready, hold, fail };
    Wallet wallet = Wallet::ready;
    int walletReads = 0;
    int summaryReads = 0;
    // Copies of a SharedResult share one outcome, so completing the entry in this list wakes the
    // coroutine that awaits its own copy.
    QList<SharedResult<RevezWallet>> held;
};

// The shared pointer is taken by value: the coroutine keeps its own reference, so the counters
// outlive a suspended load.
QCoro::Task<RevezWallet> panelWallet(std::shared_ptr<PanelLoads> loads, QString)
{
    // Counted before the branches, so held and failed loads are included.
    ++loads->walletReads;
    // An exception thrown in a coroutine is stored in its task and reaches whoever awaits it, just
    // as a real failed load would.
    if (loads->wallet == PanelLoads::Wallet::fail)
        throw StateError(QStringLiteral("no wallet"));
    if (loads->wallet == PanelLoads::Wallet::hold) {
        SharedResult<RevezWallet> result;
        // The result must be in the list before the coroutine suspends, otherwise nobody could
        // complete it.
        loads->held.append(result);
        co_return co_await result;
    }
    co_return RevezWallet::fromData(5, {});
}

QCoro::Task<StudentGameSummary> panelSummary(std::shared_ptr<PanelLoads> loads, QString)
{
    ++loads->summaryReads;
    co_return StudentGameSummary();
}

// `findChildren` searches the whole tree below the widget, so labels inside nested layouts and
// frames are found too.
QStringList panelTexts(const QWidget *widget)
{
    QStringList texts;
    for (const QLabel *label : widget->findChildren<QLabel *>())
        texts.append(label->text());
    return texts;
}

} // namespace

// QObject has to be the first base class, because moc requires it.
class StudentDashboardPanelsTest : public QObject, public DashboardScreenFixture
{
    Q_OBJECT

    std::shared_ptr<PanelLoads> m_loads;

    // Looks the widget up by object name, and only within the launchpad. The result is null when
    // there is no such widget.
    QWidget *card(StudentDashboard *dashboard, const char *name)
    {
        return dashboard->launchpad()->findChild<QWidget *>(QString::fromLatin1(name));
    }

    // Clicks `control` and waits for the arcade it opens.
    ArcadeScreen *arcadeFrom(StudentDashboard *dashboard, QWidget *control)
    {
        clickIn(dashboard, control);
        ArcadeScreen *arcade = nullptr;
        // The cast gives null while another page is on top, so the loop spins until the arcade
        // arrives or 5 seconds pass. After a timeout the result is null, which is why callers
        // check it with QVERIFY.
        detail::spinUntil([&] { return (arcade = qobject_cast<ArcadeScreen *>(m_navigator->topPage())) != nullptr; }, 5000);
        return arcade;
    }

    // Waits for the dashboard to be the top page again before settling, so the next click does not
    // land while the arcade is still closing.
    void closeArcade(StudentDashboard *dashboard)
    {
        m_navigator->pop();
        QTRY_COMPARE(m_navigator->topPage(), static_cast<QWidget *>(dashboard));
        settle();
    }

private Q_SLOTS:
    void initTestCase() { fixtureInitTestCase(); }
    void init()
    {
        fixtureInit();
        m_loads = std::make_shared<PanelLoads>();
        // The lambdas capture this shared pointer, not `this`, and pass it on as an argument. A
        // coroutine does not keep a lambda's captures alive, but it does keep its own parameters.
        const auto loads = m_loads;
        setStudentRevezWalletLoaderForTesting([loads](QString slug) { return panelWallet(loads, slug); });
        setStudentGameSummaryLoaderForTesting([loads](QString slug) { return panelSummary(loads, slug); });
    }
    void cleanup()
    {
        // Waiting coroutines are released before the fixture tears down, so that no load is left
        // suspended. An entry that a test has already completed is still in the list and is
        // completed once more here.
        for (SharedResult<RevezWallet> &held : m_loads->held)
            held.complete(RevezWallet());
        fixtureCleanup();
        // The loaders are removed last, so a load started during the teardown still meets the
        // replacements.
        setStudentRevezWalletLoaderForTesting(nullptr);
        setStudentGameSummaryLoaderForTesting(nullptr);
    }

    // A learner counts as unsaved both without a slug and with a placeholder slug such as
    // "__new_7_1".
    void unsavedLearnerNeverOpensTheArcade_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::newRow("no slug") << QJsonObject{{"name", "New"}};
        QTest::newRow("placeholder slug") << QJsonObject{{"slug", "__new_7_1"}, {"name", "New"}};
    }

    void unsavedLearnerNeverOpensTheArcade()
    {
        QFETCH(QJsonObject, record);
        auto *dashboard = open(record);
        for (const char *name : {"student-arcade-play", "student-arcade-store", "student-revez-wallet"}) {
            // All three entries show the same message. Without clearing it, the text left by the
            // previous card would satisfy the check below at once.
            m_navigator->clearSnackBars();
            clickIn(dashboard, card(dashboard, name));
            QTRY_COMPARE(m_navigator->snackBarMessage(), QStringLiteral("Save this student before opening Arcade."));
            QCOMPARE(m_navigator->topPage(), static_cast<QWidget *>(dashboard));
        }
        settle();
    }

    void storeOpensTheLearnersArcadeAndReloadsAfterwards()
    {
        insertStudent({{"avatar", "assets/avatars/fox.png"}});
        auto *dashboard = open(ana());
        // Waits until the learner's record is in the state, since the arcade is opened with values
        // taken from it.
        QTRY_COMPARE(dashboard->screenController()->state().student.value("slug").toString(), kScreenSlug);
        // Opening the dashboard costs one read of each kind. These counts are the baseline for the
        // reload checks further down.
        const int wallets = m_loads->walletReads;
        const int summaries = m_loads->summaryReads;
        QCOMPARE(wallets, 1);
        QCOMPARE(summaries, 1);

        ArcadeScreen *arcade = arcadeFrom(dashboard, card(dashboard, "student-arcade-store"));
        QVERIFY(arcade);
        QCOMPARE(arcade->studentSlug(), std::optional<QString>(kScreenSlug));
        QCOMPARE(arcade->studentName(), std::optional<QString>(QStringLiteral("Ana")));
        QCOMPARE(arcade->studentAvatar(), std::optional<QString>(QStringLiteral("assets/avatars/fox.png")));
        QCOMPARE(arcade->initialTab(), ArcadeTab::store);
        const QVariantMap arguments = m_navigator->settingsOf(arcade).arguments.toMap();
        QCOMPARE(arguments, dashboard->screenController()->state().student);
        // Opening the arcade must not read the wallet again; the reload belongs to the return from
        // it, checked below.
        QCOMPARE(m_loads->walletReads, wallets);

        closeArcade(dashboard);
        // QTRY_COMPARE waits because the reload runs asynchronously after the page is closed. From
        // a baseline of 1, both counts must reach 2.
        QTRY_COMPARE(m_loads->walletReads, wallets + 1);
        QTRY_COMPARE(m_loads->summaryReads, summaries + 1);
    }

    void eachEntryOpensItsTab()
    {
        insertStudent();
        auto *dashboard = open(ana());
        const auto collection = [dashboard] { return dashboard->collectionSlot()->findChild<ZoraluneCollection *>(); };
        QTRY_VERIFY(collection());
        // The entries are functions, not widget pointers, so each control is looked up when it is
        // needed. A pointer taken earlier could be stale after a return from the arcade.
        const QList<std::pair<std::function<QWidget *()>, ArcadeTab>> entries = {
            {[&] { return card(dashboard, "student-arcade-play"); }, ArcadeTab::games},
            {[&] { return card(dashboard, "student-revez-wallet"); }, ArcadeTab::stats},
            {[&] { return collection()->storeButton(); }, ArcadeTab::store},
            {[&] { return collection()->switchButton(); }, ArcadeTab::store},
        };
        for (const auto &[control, tab] : entries) {
            QTRY_VERIFY(control());
            ArcadeScreen *arcade = arcadeFrom(dashboard, control());
            QVERIFY(arcade);
            QCOMPARE(arcade->initialTab(), tab);
            closeArcade(dashboard);
        }
    }

    void collectionFollowsTheWallet()
    {
        insertStudent();
        // Must be set before the dashboard is created, because the loader reads it when the load
        // starts.
        m_loads->wallet = PanelLoads::Wallet::hold;
        auto *dashboard = new StudentDashboard(ana());
        pushScreen(dashboard);
        m_navigator->show();
        // No wallet has arrived yet, so the collection's place must hold the spinner.
        auto *spinner = dashboard->collectionSlot()->findChild<QProgressBar *>();
        QVERIFY(spinner);
        QCOMPARE(spinner->height(), 32);
        // Waits for the load to be parked; before that, `held.first()` would have nothing to
        // return.
        QTRY_COMPARE(m_loads->held.size(), 1);
        m_loads->held.first().complete(RevezWallet::fromData(5, {}));
        QTRY_VERIFY(dashboard->collectionSlot()->findChild<ZoraluneCollection *>());
        settle();
    }

    // A failed wallet must give a collection with an explanation, not a spinner that never ends or
    // an empty place.
    void failingWalletShowsTheUnavailableCollection()
    {
        insertStudent();
        m_loads->wallet = PanelLoads::Wallet::fail;
        auto *dashboard = open(ana());
        auto *collection = dashboard->collectionSlot()->findChild<ZoraluneCollection *>();
        QVERIFY(collection);
        QVERIFY(panelTexts(collection).contains(QStringLiteral("Connect to load your saved collection. Yarla is always yours.")));
        // The rest of the dashboard still works.
        clickIn(dashboard, dashboard->journeyCheckbox(QStringLiteral("ticket")));
        QCOMPARE(dashboard->screenController()->journeySections().size(), 8);
        settle();
    }

    // The label follows the source alone. The online backup counts as ready when either the
    // firestore or the gateway flag is set, and "This device" follows the local flag.
    void settingsStatus_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("local");
        QTest::addColumn<bool>("firestore");
        QTest::addColumn<bool>("gateway");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("availability");
        const QString online = QStringLiteral("The latest saved settings were found online and loaded onto this device.");
        QTest::newRow("firestore") << "firestore" << true << true << false << "Saved Online" << online
                                   << "This device: ready  •  Online backup: ready";
        QTest::newRow("gateway") << "gateway" << false << false << true << "Saved Online" << online
                                 << "This device: not ready yet  •  Online backup: ready";
        // Same source and label as the next row, but the gateway flag changes both the summary and
        // the backup text.
        QTest::newRow("local, also online")
            << "local" << true << false << true << "This Device"
            << "This device is using the latest saved settings and they are also available online."
            << "This device: ready  •  Online backup: ready";
        QTest::newRow("local only") << "local" << true << false << false << "This Device"
                                    << "The settings are saved on this device. They will appear online when sync is available."
                                    << "This device: ready  •  Online backup: not available yet";
        QTest::newRow("none") << "none" << false << false << false << "Not Ready"
                              << "No saved lesson settings were found yet for this student."
                              << "This device: not ready yet  •  Online backup: not available yet";
    }

    void settingsStatus()
    {
        QFETCH(QString, source);
        QFETCH(bool, local);
        QFETCH(bool, firestore);
        QFETCH(bool, gateway);
        // The three text functions are static and work on a plain state, so no dashboard is needed
        // and flags can be combined freely.
        StudentDashboardState state;
        state.settingsSource = source;
        state.localSettingsAvailable = local;
        state.firestoreSettingsAvailable = firestore;
        state.gatewaySettingsAvailable = gateway;
        QTEST(StudentDashboardScreenController::settingsSourceLabel(state), "label");
        QTEST(StudentDashboardScreenController::settingsStatusSummary(state), "summary");
        QTEST(StudentDashboardScreenController::settingsAvailabilitySummary(state), "availability");
    }

    void savedSettingsBlock()
    {
        insertStudent();
        auto *dashboard = open(ana());
        // The block does not exist until mission control is revealed, so code that uses
        // `savedSettings()` has to expect null before that.
        QVERIFY(!dashboard->savedSettings());
        dashboard->missionControl()->reveal();
        SavedSettingsBlock *block = dashboard->savedSettings();
        QVERIFY(block);
        const StudentDashboardState &state = dashboard->screenController()->state();
        QCOMPARE(block->sourceChip()->text(), StudentDashboardScreenController::settingsSourceLabel(state));
        QCOMPARE(block->statusLine()->text(), StudentDashboardScreenController::settingsStatusSummary(state));
        QCOMPARE(block->availabilityLine()->text(), StudentDashboardScreenController::settingsAvailabilitySummary(state));
        QCOMPARE(block->failureLine()->isVisible(), false);
        // Plain text keeps markup in a failure reason from being interpreted; it is shown
        // literally.
        QCOMPARE(block->failureLine()->textFormat(), Qt::PlainText);

        // "Refresh Now" tells what it did and leaves the app bar's refresh control as it was.
        const QString barTip = dashboard->refreshButton()->toolTip();
        clickIn(dashboard, block->refreshNowButton());
        QTRY_COMPARE(m_navigator->snackBarMessage(),
                     QStringLiteral("Refreshed this device and checked for newer saved settings online"));
        QCOMPARE(dashboard->refreshButton()->toolTip(), barTip);
        QVERIFY(dashboard->refreshButton()->isEnabled());
        settle();

        QCOMPARE(block->infoButton()->toolTip(), QStringLiteral("Shows where the latest lesson settings came from."));
        clickIn(dashboard, block->infoButton());
        QDialog *tip = nullptr;
        // The lookup is repeated on each try, because the dialog may not exist right after the
        // click. The null check comes first, so `isVisible()` is not called on a missing dialog.
        QTRY_VERIFY((tip = block->findChild<QDialog *>(QStringLiteral("student-dashboard-tip"))) && tip->isVisible());
        QCOMPARE(tip->windowTitle(), QStringLiteral("Saved Settings"));
        QVERIFY(panelTexts(tip).contains(
            QStringLiteral("This area shows where the latest lesson settings came from. If another device saved newer settings, "
                           "this dashboard will pull them in automatically when it opens or when you press Refresh Now.")));
        // A QPointer turns null when its object is destroyed, so the last check proves that
        // closing deletes the dialog and does not merely hide it.
        QPointer<QDialog> guard(tip);
        QTest::mouseClick(tip->findChild<QPushButton *>(QStringLiteral("tip-close")), Qt::LeftButton);
        QTRY_VERIFY(!guard);
    }

    void cloudFailureReasonShowsTrimmed()
    {
        insertStudent();
        auto *dashboard = open(ana());
        dashboard->missionControl()->reveal();
        SavedSettingsBlock *block = dashboard->savedSettings();
        StudentDashboardState state;
        state.settingsCloudFailureReason = QStringLiteral(" offline ");
        // Drawing a hand-made state directly avoids having to provoke a real sync failure: "
        // offline " is trimmed to "Sync status: offline".
        block->draw(state);
        // `isHidden()` reports the label's own state, whereas `isVisible()` would also depend on
        // its parents being shown.
        QVERIFY(!block->failureLine()->isHidden());
        QCOMPARE(block->failureLine()->text(), QStringLiteral("Sync status: offline"));
        // A reason made only of blanks is empty after trimming, so the line is hidden again even
        // though a reason is set.
        state.settingsCloudFailureReason = QStringLiteral("   ");
        block->draw(state);
        QVERIFY(block->failureLine()->isHidden());
        settle();
    }
};

// These tests create real widgets, which need a QApplication, so the main function differs from
// the one for tests without a user interface.
KESTROVA_WIDGET_TEST_MAIN(StudentDashboardPanelsTest)
#include "student_dashboard_panels_test.moc"

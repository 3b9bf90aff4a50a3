/*
 * Runs the parent dashboard inside a fixture that supplies a navigator and a fake learner service,
 * then checks what is on screen, how many learner requests went out and what was stored. Each test
 * sets its preferences, keychain and replies before opening the page, because opening starts the
 * work. settled() and the QTRY macros wait for asynchronous work to finish; a negated spinUntil()
 * gives unwanted work time to appear. Preferences and the default keychain are shared by the whole
 * process, so init() and cleanup() reset them around each test.
 */
#include "copy_table_english.h"
#include "parent_dashboard_fixture.h"
#include "data/database/learner_rows.h"
#include "test_environment.h"

#include "backend/auth/token_store.h"
#include "core/kestrova_application.h"
#include "features/family/kid_mode/player_mode_screen.h"
#include "features/family/hub/player_start_sheet.h"
#include "screens/arcade_player_create_screen.h"
#include "features/family/hub/parent_family_home.h"
#include "kit/ui/kestrova_language_scope.h"
#include "kit/ui/overlay_sheet.h"
#include "platform/preferences.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QTest>

namespace {

// A keychain that cannot be read: the child-device check then fails.
class BrokenKeychain : public SecureStoreBackend
{
public:
    // The co_return after the throw is never reached, but it makes this function a coroutine. The
    // exception is therefore kept in the task and rethrown where the caller awaits it, not at the
    // call.
    QCoro::Task<std::optional<QString>> read(QString, QString) override
    {
        throw SecureStorageException(QStringLiteral("keychain locked"));
        co_return std::nullopt;
    }
    QCoro::Task<> write(QString, QString, QString) override { co_return; }
    QCoro::Task<> remove(QString, QString) override { co_return; }
};

// The slug comes back in the child key: "ana" is expected as "student:ana" on the home.
QJsonArray oneLearner()
{
    return QJsonArray{QJsonObject{{"slug", "ana"}, {"name", "Ana"}}};
}

} // namespace

class ParentDashboardStateTest : public QObject
{
    Q_OBJECT

    ParentDashboardFixture f;
    // The default keychain backend as it was before the test, held here so that it outlives a swap
    // to BrokenKeychain.
    std::shared_ptr<SecureStoreBackend> m_keychain;

private Q_SLOTS:
    // The backend is saved before the fixture's setUp(), so cleanup() restores what was in force
    // before either touched it. A leftover re-authentication flag would send the next test to the
    // child's home.
    void init()
    {
        m_keychain = SecureStorage::defaultBackend();
        f.setUp();
        Preferences::instance().remove(TokenStore::kReauthenticationRequiredKey);
    }

    // Qt Test calls this even when a check fails and returns early from the test, so the restoring
    // belongs here and not at the end of a test body.
    void cleanup()
    {
        SecureStorage::setDefaultBackendForTesting(m_keychain);
        Preferences::instance().remove(TokenStore::kReauthenticationRequiredKey);
        f.tearDown();
    }

    void aChildDeviceGetsOnlyTheChildHome_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("re-authentication pending") << QStringLiteral("barrier");
        QTest::newRow("check fails") << QStringLiteral("broken keychain");
    }

    void aChildDeviceGetsOnlyTheChildHome()
    {
        QFETCH(QString, situation);
        // Either situation has to be in place before open(). The second one shows that a failed
        // check is treated like a child device, not like an adult one.
        if (situation == QLatin1String("barrier"))
            Preferences::instance().setBool(TokenStore::kReauthenticationRequiredKey, true);
        else
            SecureStorage::setDefaultBackendForTesting(std::make_shared<BrokenKeychain>());
        f.open();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<PlayerModeScreen *>(f.navigator->topPage()), 10000);
        // A depth of 1 means the child's home replaced the dashboard, leaving no adult page
        // beneath it to go back to.
        QCOMPARE(f.navigator->depth(), 1);
        QCOMPARE(f.learnerRequests(), 0);
    }

    void theHomeShowsTheChildrenOnceReady()
    {
        f.answerLearners(oneLearner());
        AcceptedParentDashboardScreen *screen = f.open();
        QVERIFY(screen);
        // The home must not exist straight after opening; it is built once loading has settled.
        QCOMPARE(screen->home(), nullptr);
        QVERIFY(f.settled());
        QTRY_VERIFY(screen->home());
        const ParentFamilyHomeInputs &inputs = screen->home()->inputs();
        // The key carries the session revision, so a home built after a session change gets a
        // different key.
        QCOMPARE(inputs.key, QStringLiteral("parent-family-%1").arg(SessionScopeChanges::revision()));
        QCOMPARE(inputs.greetingName, QStringLiteral("Parent One"));
        QCOMPARE(inputs.children.size(), 1);
        QCOMPARE(inputs.children.first().key, QStringLiteral("student:ana"));
        QCOMPARE(inputs.children.first().name, QStringLiteral("Ana"));
        // With no centre name to show, the child gets the general provider wording.
        QCOMPARE(inputs.children.first().worldName, QStringLiteral("Your learning provider"));
        QVERIFY(!inputs.loading);
        QVERIFY(!inputs.refreshMessage);
        QCOMPARE(inputs.accountCards.size(), 6);
        QCOMPARE(inputs.actionCards.size(), 1);
    }

    void logOutFromTheSettingsSheetLeavesOnlySignIn()
    {
        AcceptedParentDashboardScreen *screen = f.open();
        QVERIFY(f.settled());
        QTRY_VERIFY(screen->home());
        // Calls the home's own callback, the same route its settings control would take.
        screen->home()->inputs().openSettings();
        const QList<OverlaySheet *> sheets = OverlaySheet::openOver(screen);
        QCOMPARE(sheets.size(), 1);
        QCOMPARE(sheets.first()->heightFraction(), 0.35);
        // One handle: the sheet's own, which drags it.
        QTRY_VERIFY(sheets.first()->dragHandle() && sheets.first()->dragHandle()->isVisible());
        for (const QWidget *part : sheets.first()->findChildren<QWidget *>()) {
            QVERIFY2(part == sheets.first()->dragHandle() || !part->objectName().endsWith(QLatin1String("handle")),
                     qPrintable(part->objectName()));
        }
        auto *logOut = sheets.first()->findChild<QAbstractButton *>(QStringLiteral("parent-settings-logout"));
        QVERIFY(logOut);
        QTest::mouseClick(logOut, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.navigator->topPage()->objectName(), QStringLiteral("sign-in"), 10000);
        // The sign-out's re-authentication barrier makes this look like a child device; the
        // dashboard it left must not put the child's home over the sign-in page.
        QVERIFY(SessionScopeChanges::signedOut());
        // Waits until the old dashboard is destroyed, then processes pending events, so that
        // anything it had queued gets its chance to push a page before the depth is checked.
        QTRY_VERIFY(!f.page);
        QCoreApplication::processEvents();
        QCOMPARE(f.navigator->depth(), 1);
        QCOMPARE(f.navigator->topPage()->objectName(), QStringLiteral("sign-in"));
    }

    // The Account & Settings sheet reads the dashboard's language, English again after a change back.
    void theSettingsSheetSpeaksItsPagesLanguage()
    {
        AcceptedParentDashboardScreen *screen = f.open();
        QVERIFY(f.settled());
        QTRY_VERIFY(screen->home());
        // A private settings file keeps the language choice out of the shared preferences. The
        // folder is declared first so that it outlives the Preferences object using it.
        QTemporaryDir folder;
        Preferences preferences(folder.filePath(QStringLiteral("language.ini")));
        // Qt deletes child widgets with their parent, and the fixture owns the navigator too. The
        // guard below is declared after the scope, so it runs first on every exit, failed checks
        // included, and detaches the navigator before the scope is destroyed.
        KestrovaLanguageScope scope(f.navigator.get(), nullptr, &preferences);
        // The navigator is the fixture's own.
        const auto release = qScopeGuard([this] { f.navigator->setParent(nullptr); });
        scope.resize(1000, 900);
        scope.show();
        // Afrikaans is chosen before the sheet opens, so this half covers a sheet built in that
        // language.
        KestrovaLanguageScope::select(&scope, QStringLiteral("af"));
        screen->home()->inputs().openSettings();
        const QList<OverlaySheet *> sheets = OverlaySheet::openOver(screen);
        QCOMPARE(sheets.size(), 1);
        auto *title = sheets.first()->findChild<QLabel *>(QStringLiteral("parent-settings-title"));
        auto *legal = sheets.first()->findChild<QAbstractButton *>(QStringLiteral("parent-settings-legal"));
        auto *logOut = sheets.first()->findChild<QAbstractButton *>(QStringLiteral("parent-settings-logout"));
        QVERIFY(title && legal && logOut);
        QTRY_COMPARE(title->text(), QStringLiteral("Rekening en instellings"));
        QCOMPARE(legal->text(), QStringLiteral("Regsake en beleide"));
        QCOMPARE(logOut->text(), QStringLiteral("Meld af"));
        QStringList shown;
        for (const QLabel *label : sheets.first()->findChildren<QLabel *>())
            shown << label->text();
        // Comparing with an empty list, rather than testing a flag, makes a failure print the
        // texts found.
        QCOMPARE(englishCopyTexts(shown), QStringList());

        // The sheet stays open for this change. The same label and button pointers are read again,
        // so the text has to change in place.
        KestrovaLanguageScope::select(&scope, QStringLiteral("en"));
        QTRY_COMPARE(title->text(), QStringLiteral("Account & Settings"));
        QCOMPARE(legal->text(), QStringLiteral("Legal & Policies"));
        QCOMPARE(logOut->text(), QStringLiteral("Log out"));
        // The tiles' own title labels too, not only their names.
        for (const QLabel *label : sheets.first()->findChildren<QLabel *>())
            QVERIFY2(label->text() != QStringLiteral("Meld af"), qPrintable(label->text()));
    }

    void anAccountSwitchDuringALoadCommitsNothingAndLoadsAgain()
    {
        // The first reply is held back, which keeps the load in flight while the account changes.
        f.answerLearners(FakeReply::json(oneLearner()).heldUntilReleased());
        AcceptedParentDashboardScreen *screen = f.open();
        QTRY_COMPARE_WITH_TIMEOUT(f.learnerRequests(), 1, 10000);
        SessionScopeChanges::beginCredentialChange();
        QVERIFY(!f.state().adultReady());
        QCOMPARE(screen->home(), nullptr);
        // Sets an immediate answer for the next load. The reply already held belongs to the old
        // session and is released on the next line.
        f.answerLearners(oneLearner());
        QCOMPARE(f.service.backend().releaseHeld(), 1);
        // Allows the stale reply 300 ms to arrive. The student list must stay empty, no second
        // request may go out, and the guardian key must not be stored.
        QVERIFY(!detail::spinUntil([&] { return !f.state().students().isEmpty(); }, 300));
        QCOMPARE(f.learnerRequests(), 1);
        QVERIFY(!Preferences::instance().contains(ParentDashboardFixture::kGuardianKey));

        // Ending the change is what starts the new load: requests go from 1 to 2, and this time
        // the learner is shown.
        SessionScopeChanges::endCredentialChange({true, true, false});
        QVERIFY(f.settled());
        QCOMPARE(f.learnerRequests(), 2);
        QCOMPARE(f.shownSlugs(), QStringList{QStringLiteral("ana")});
        QTRY_VERIFY(screen->home());
    }

    void resumeReloadsOnlyAVisibleIdleDashboard_data()
    {
        // The expected count includes the load made on opening. Visible is 1 + 1 = 2 and covered
        // stays at 1. In the loading case the second request is the test's own, so resuming adds
        // none.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("requests");
        QTest::newRow("visible") << QStringLiteral("visible") << 2;
        QTest::newRow("covered") << QStringLiteral("covered") << 1;
        QTest::newRow("load in flight") << QStringLiteral("loading") << 2;
    }

    void resumeReloadsOnlyAVisibleIdleDashboard()
    {
        QFETCH(QString, situation);
        QFETCH(int, requests);
        f.open();
        QVERIFY(f.settled());
        QCOMPARE(f.learnerRequests(), 1);
        if (situation == QLatin1String("covered")) {
            ErrorZone::launch(f.navigator->push(new QWidget));
        } else if (situation == QLatin1String("loading")) {
            // Holding the reply and waiting for request 2 guarantees that the load is still
            // running when the app becomes active.
            f.answerLearners(FakeReply::json(QJsonArray{}).heldUntilReleased());
            ErrorZone::launch(f.state().load());
            QTRY_COMPARE_WITH_TIMEOUT(f.learnerRequests(), 2, 10000);
        }
        f.state().onAppStateChanged(Qt::ApplicationActive);
        // Without this the held load would never finish and settled() would fail. The other two
        // situations hold no reply.
        f.service.backend().releaseHeld();
        QVERIFY(f.settled());
        // Catches an extra request that arrives late; the comparison after it also catches one too
        // few.
        QVERIFY(!detail::spinUntil([&] { return f.learnerRequests() > requests; }, 300));
        QCOMPARE(f.learnerRequests(), requests);
    }

    void addingAChildOpensThePlayerFormAndReloadsOnSave_data()
    {
        QTest::addColumn<bool>("withParent");
        QTest::newRow("guardian row") << true;
        QTest::newRow("no parent row") << false;
    }

    void addingAChildOpensThePlayerFormAndReloadsOnSave()
    {
        QFETCH(bool, withParent);
        // Clearing the stored session before opening removes the parent row, which gives the
        // second outcome below.
        if (!withParent)
            awaitTask(SessionStorage().clear());
        AcceptedParentDashboardScreen *screen = f.open();
        QVERIFY(f.settled());
        QTRY_VERIFY(screen->home());
        // Taken as a baseline, so the final check asks for exactly one more load however many came
        // before.
        const int requests = f.learnerRequests();
        screen->home()->inputs().addChild();
        const QList<OverlaySheet *> sheets = OverlaySheet::openOver(screen);
        QCOMPARE(sheets.size(), 1);
        QVERIFY(sheets.first()->panel()->width() <= 680);
        auto *sheet = sheets.first()->findChild<PlayerStartSheet *>();
        QVERIFY(sheet);
        QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
        // The start sheet closes in both cases, before the outcome is known: either a message over
        // the unchanged dashboard or the player form on top.
        QTRY_VERIFY(OverlaySheet::openOver(screen).isEmpty());
        if (!withParent) {
            QCOMPARE(f.navigator->snackBarMessage(), QStringLiteral("Missing parent ID. Please log in again."));
            QCOMPARE(f.navigator->topPage(), f.page.data());
            return;
        }
        QTRY_VERIFY(qobject_cast<ArcadePlayerCreateScreen *>(f.navigator->topPage()));
        // Popping with true stands in for a saved form, and that result is what makes the
        // dashboard load again.
        QVERIFY(f.navigator->pop(true));
        QTRY_COMPARE_WITH_TIMEOUT(f.learnerRequests(), requests + 1, 10000);
    }

    void closingMidLoadChangesNothingAfterwards()
    {
        f.answerLearners(FakeReply::json(oneLearner()).heldUntilReleased());
        f.open();
        QTRY_COMPARE_WITH_TIMEOUT(f.learnerRequests(), 1, 10000);
        QVERIFY(f.navigator->pop());
        // The page must be gone before the reply is released, so that the answer reaches a load
        // whose dashboard no longer exists.
        QTRY_VERIFY(!f.page);
        QCOMPARE(f.service.backend().releaseHeld(), 1);
        // Half a second is allowed for a late write. Neither the guardian key nor a row for "ana"
        // may turn up in storage.
        QVERIFY(!detail::spinUntil([] { return Preferences::instance().contains(ParentDashboardFixture::kGuardianKey); }, 500));
        QCOMPARE(awaitTask(LearnerRows::getStudentsBySlugs({QStringLiteral("ana")})).size(), 0);
    }
};

KESTROVA_WIDGET_TEST_MAIN(ParentDashboardStateTest)
#include "parent_dashboard_state_test.moc"

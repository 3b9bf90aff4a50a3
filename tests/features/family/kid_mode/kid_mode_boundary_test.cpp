/*
 * Checks when SharedPhoneBoundary shows its bar and its cover around a Navigator. Most tests first
 * bring the fixture into a state by entering the child session, then build the boundary and wait
 * for its tasks to settle. The bar follows the lock and the contents of the vault, while the cover
 * follows a pending protected return and gives way while a return is running. Where a test has to
 * hold the return open, it replaces the action through KidModeActions::setForTesting.
 * SessionScopeChanges is shared by the whole process, so the restart test resets it by hand.
 */
#include "../family_failure.h"
#include "kid_mode_fixture.h"
#include "test_environment.h"

#include "core/async.h"
#include "core/error_zone.h"
#include "features/family/kid_mode/kid_mode_actions.h"
#include "features/family/kid_mode/shared_phone_boundary.h"
#include "kit/ui/kestrova_language_scope.h"
#include "platform/routing/navigator.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {
// Compares the whole text and judges visibility relative to root, so a label inside a hidden bar
// or cover does not count.
bool boundaryShowsLabel(QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->text() == text && label->isVisibleTo(root))
            return true;
    }
    return false;
}
} // namespace

class KidModeBoundaryTest : public QObject
{
    Q_OBJECT

    KidModeFixture m_fixture;
    NavigatorKey m_key{QStringLiteral("boundary")};
    // Passed to the boundary as its content. Once the boundary is reset this pointer must not be
    // used until build has set it again.
    Navigator *m_navigator = nullptr;
    std::unique_ptr<SharedPhoneBoundary> m_boundary;

    // The key is attached before the boundary is made, so the boundary finds the navigator through
    // it from the start. A test may call this twice, as the restart test does, if it resets the
    // earlier boundary first.
    SharedPhoneBoundary &build()
    {
        m_navigator = new Navigator(RouteTable{});
        m_navigator->replaceAll(new QWidget);
        m_key.attach(m_navigator);
        m_boundary = std::make_unique<SharedPhoneBoundary>(m_key, m_navigator);
        m_boundary->resize(480, 800);
        m_boundary->show();
        return *m_boundary;
    }

    QPushButton *parentMode() const { return m_boundary->findChild<QPushButton *>(QStringLiteral("parentModeButton")); }

private Q_SLOTS:
    void init() { m_fixture.start(); }

    void cleanup()
    {
        // Lets outstanding reads and returns finish while the boundary and the session they work
        // on still exist.
        QTRY_COMPARE(ErrorZone::running(), 0);
        // A replaced exit action captures locals of the finished test by reference, so it must not
        // stay installed for the next one.
        KidModeActions::setForTesting({}, {});
        m_boundary.reset();
        m_fixture.stop();
    }

    void hiddenDuringTheEntryShownAfter()
    {
        SharedPhoneBoundary &boundary = build();
        QTRY_COMPARE(ErrorZone::running(), 0);
        QVERIFY(!boundary.barShown());
        QList<bool> duringChange;
        // Takes a sample of the bar at each revision change that falls within a credential change.
        // With the boundary as context object, the connection ends when the boundary does.
        connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, &boundary, [&] {
            if (SessionScopeChanges::credentialChangeInProgress())
                duringChange.append(boundary.barShown());
        });
        m_fixture.enter();
        // Without at least one sample the next check would pass on an empty list.
        QVERIFY(!duringChange.isEmpty());
        QVERIFY(!duringChange.contains(true));
        QTRY_VERIFY(boundary.barShown());
        QVERIFY(boundaryShowsLabel(&boundary, QStringLiteral("Kid Mode")));
        QVERIFY(boundaryShowsLabel(&boundary, QStringLiteral("PIN protected")));
        QCOMPARE(parentMode()->text(), QStringLiteral("Parent Mode"));
        QVERIFY(SharedPhoneReturnScope::visibleOf(m_navigator->topPage()));
        QVERIFY(!boundary.overlayShown());
    }

    // The bar's texts follow a change of language while it is shown.
    void theBarFollowsTheLanguage()
    {
        m_fixture.enter();
        m_navigator = new Navigator(RouteTable{});
        m_navigator->replaceAll(new QWidget);
        m_key.attach(m_navigator);
        // The boundary sits inside a language scope here, so build is not used and m_boundary
        // stays null. For that reason parentMode(), which reads m_boundary, cannot be called, and
        // the button is looked up directly.
        auto *boundary = new SharedPhoneBoundary(m_key, m_navigator);
        KestrovaLanguageScope scope(boundary);
        KestrovaLanguageScope::select(boundary, QStringLiteral("en"));
        scope.resize(480, 800);
        scope.show();
        QTRY_VERIFY(boundary->barShown());
        QVERIFY(boundaryShowsLabel(boundary, QStringLiteral("Kid Mode")));
        KestrovaLanguageScope::select(boundary, QStringLiteral("af"));
        // Checked straight after the selection without a wait, so the texts have to change within
        // the select call.
        QVERIFY(boundaryShowsLabel(boundary, QStringLiteral("Kindermodus")));
        QVERIFY(boundaryShowsLabel(boundary, QStringLiteral("PIN-beskerm")));
        QCOMPARE(boundary->findChild<QPushButton *>(QStringLiteral("parentModeButton"))->text(), QStringLiteral("Ouermodus"));
        KestrovaLanguageScope::select(boundary, QStringLiteral("en"));
        QVERIFY(boundaryShowsLabel(boundary, QStringLiteral("Kid Mode")));
        QTRY_COMPARE(ErrorZone::running(), 0);
    }

    // The change column names the vault field to spoil, or gives one of the words none and
    // unreadable for a different entry or broken text. The protection text is compared only in
    // rows where the bar is shown.
    void theVaultDecides_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("protection");
        QTest::newRow("as entered") << "" << true << "PIN protected";
        QTest::newRow("one tap") << "none" << true << "One-tap return";
        QTest::newRow("no parent session id") << "parentSessionId" << false << "";
        QTest::newRow("empty parent token") << "parentToken" << false << "";
        QTest::newRow("another child token") << "childToken" << false << "";
        QTest::newRow("unreadable vault") << "unreadable" << false << "";
    }
    void theVaultDecides()
    {
        QFETCH(QString, change);
        QFETCH(bool, shown);
        QFETCH(QString, protection);
        if (change == QLatin1String("none"))
            m_fixture.enter(std::nullopt, false);
        else
            m_fixture.enter();
        QJsonObject vault = m_fixture.vault().value();
        if (change == QLatin1String("parentSessionId"))
            vault.remove(change);
        else if (change == QLatin1String("parentToken"))
            vault.insert(change, QString());
        else if (change == QLatin1String("childToken"))
            vault.insert(change, QStringLiteral("someone-else"));
        awaitTask(SharedPhoneVault().save(vault));
        // Written straight to the vault's key, because save takes an object and so cannot produce
        // broken text. It has to come after the save, which would otherwise overwrite it.
        if (change == QLatin1String("unreadable"))
            awaitTask(m_fixture.secure.write(SharedPhoneVault::kVaultKey, QStringLiteral("{not json")));
        // The lock is set in each row, so a bar that stays hidden below is due to the vault and
        // not to a missing lock.
        QVERIFY(m_fixture.locked());

        SharedPhoneBoundary &boundary = build();
        QTRY_COMPARE(ErrorZone::running(), 0);
        QCOMPARE(boundary.barShown(), shown);
        QCOMPARE(SharedPhoneReturnScope::visibleOf(m_navigator->topPage()), shown);
        if (shown)
            QVERIFY(boundaryShowsLabel(&boundary, protection));
    }

    void theParentModeButtonRunsOneReturn()
    {
        m_fixture.enter();
        SharedPhoneBoundary &boundary = build();
        QTRY_VERIFY(boundary.barShown());
        // Keeps the replaced exit waiting until complete is called, so that the state during a
        // return can be examined.
        SharedResult<void> finish;
        int exits = 0;
        KidModeActions::setForTesting({}, [&](QWidget *context) -> QCoro::Task<> {
            ++exits;
            // A failed QCOMPARE leaves with a plain return, which is not allowed in a coroutine;
            // the lambda gives it a function to return from.
            [&] { QCOMPARE(context, static_cast<QWidget *>(m_navigator)); }();
            co_await finish;
        });
        QTest::mouseClick(parentMode(), Qt::LeftButton);
        QCOMPARE(parentMode()->text(), QStringLiteral("Returning…"));
        QVERIFY(!parentMode()->isEnabled());
        QVERIFY(boundary.returning());
        // The button is disabled by now, so this click must not start a second exit.
        QTest::mouseClick(parentMode(), Qt::LeftButton);
        QCOMPARE(exits, 1);

        // A pending return is not covered while the return runs.
        SessionScopeChanges::setProtectedReturnPending(true);
        QTRY_VERIFY(boundary.returnPending());
        QVERIFY(!boundary.overlayShown());
        finish.complete();
        QTRY_VERIFY(!boundary.returning());
        QCOMPARE(parentMode()->text(), QStringLiteral("Parent Mode"));
        QVERIFY(parentMode()->isEnabled());
        // The pending flag was set all the while. The cover appears once the return has ended
        // without clearing it.
        QTRY_VERIFY(boundary.overlayShown());
    }

    void aFailedFirebaseReturnIsCoveredAgainAfterARestart()
    {
        m_fixture.useFirebaseParent();
        m_fixture.enter();
        // The request goes through, but its answer says that the phone was not unlocked. For a
        // parent signed in through Firebase this leaves the return pending: the bar stays, and the
        // cover asks for another try.
        m_fixture.service.editComplete = [](QJsonObject &answer) { answer.insert("unlocked", false); };
        SharedPhoneBoundary &boundary = build();
        QTRY_VERIFY(boundary.barShown());
        QCOMPARE(familyMessageOf(familyFailureOf(SharedPhoneSession::unlock(QStringLiteral("123456")))),
                 SharedPhoneSession::kRetryReturnMessage);
        QTRY_VERIFY(boundary.overlayShown());
        QVERIFY(boundary.barShown());
        QVERIFY(boundaryShowsLabel(&boundary, QStringLiteral("Finish returning to Parent Mode")));
        QVERIFY(boundaryShowsLabel(&boundary, QStringLiteral("Your account stays protected. Connect to the internet, then tap "
                                                     "Parent Mode above to try again.")));

        // A new run: the flag comes back from the preferences and the cover with it.
        m_boundary.reset();
        // Clears the flag in memory first, so that isolateOnStartup is what brings it back.
        // Preferences and secure storage are left alone, as they would be when the app is started
        // again.
        SessionScopeChanges::resetForTesting();
        awaitTask(SharedPhoneSession::isolateOnStartup());
        QVERIFY(SessionScopeChanges::protectedReturnPending());
        SharedPhoneBoundary &again = build();
        QTRY_VERIFY(again.overlayShown());
        QVERIFY(again.barShown());
    }
};

KESTROVA_WIDGET_TEST_MAIN(KidModeBoundaryTest)
#include "kid_mode_boundary_test.moc"

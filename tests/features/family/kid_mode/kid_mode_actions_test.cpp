/*
 * Drives the dialogs that lead into and out of the child session on a shared phone, from the tap
 * to the resulting page, snack bar and lock. Each test gets a new Navigator holding one plain
 * page, beside a KidModeFixture whose fake service answers the requests. The entry tests go
 * through KidModeActions::start, first the protection dialog and then, if chosen, the PIN dialog;
 * the return test calls exitSharedPhone on a second Navigator that has the app's routes. The work
 * runs as tasks in ErrorZone, so the tests wait for its running count to reach zero before they
 * check that something did not happen.
 */
#include "kid_mode_fixture.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "features/family/kid_mode/kid_mode_actions.h"
#include "features/family/kid_mode/player_mode_screen.h"
#include "features/family/kid_mode/player_mode_screen_state.h"
#include "platform/routing/navigator.h"
#include "startup/app_routes.h"
#include "kit/ui/reduced_motion.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// Searches the application's top-level widgets instead of the page's children, so a dialog is
// found whatever its parent is. The visibility check leaves out a dialog that is closed but not
// yet deleted.
QList<QDialog *> actionsOpenDialogs(const QString &name)
{
    QList<QDialog *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(widget);
        if (dialog && dialog->objectName() == name && dialog->isVisible())
            found.append(dialog);
    }
    return found;
}

// Null for no dialog and also for two or more, so a wait for one dialog fails too when a second
// tap has opened a duplicate.
QDialog *actionsOpenDialog(const QString &name)
{
    const QList<QDialog *> found = actionsOpenDialogs(name);
    return found.size() == 1 ? found.first() : nullptr;
}

// Visibility is judged relative to root, so a button in a hidden part of the dialog is passed over
// even if its text matches. Null when nothing matches.
QPushButton *actionsButtonIn(QWidget *root, const QString &text)
{
    for (QPushButton *button : root->findChildren<QPushButton *>()) {
        if (button->text() == text && button->isVisibleTo(root))
            return button;
    }
    return nullptr;
}

bool actionsShowsLabel(QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->text() == text && label->isVisibleTo(root))
            return true;
    }
    return false;
}

// Clears first because the dialog stays open after a refused PIN and may still hold the last
// digits. Only the setup form has a confirm field; the unlock form has none, and the confirm
// argument is then ignored.
void actionsTypePins(QDialog *dialog, const QString &pin, const QString &confirm)
{
    auto *pinField = dialog->findChild<QLineEdit *>(QStringLiteral("parentPinField"));
    pinField->clear();
    QTest::keyClicks(pinField, pin);
    if (auto *confirmField = dialog->findChild<QLineEdit *>(QStringLiteral("confirmPinField"))) {
        confirmField->clear();
        QTest::keyClicks(confirmField, confirm);
    }
}

// The family client's text for a 409 answer.
const QString kPinRequired = QStringLiteral("This item has changed. Refresh before trying again.");
} // namespace

class KidModeActionsTest : public QObject
{
    Q_OBJECT

    KidModeFixture m_fixture;
    // Made in init and dropped in cleanup after the running tasks have ended and before the
    // fixture stops.
    std::unique_ptr<Navigator> m_navigator;
    // Handed to the navigator in init and not deleted here. The pointer turns null if the page is
    // destroyed, for instance once another page has taken its place.
    QPointer<QWidget> m_page;

    void start(std::optional<ChildLearningIntent> intent = std::nullopt)
    {
        KidModeActions::start(m_page, QStringLiteral("f1"), QStringLiteral("p1"), intent, QStringLiteral("Ama"));
    }

    QDialog *protectionDialog()
    {
        QDialog *dialog = nullptr;
        // QTRY_VERIFY leaves the enclosing function with a plain return, which a function
        // returning a pointer cannot have, so the lambda takes it. After a timeout the failure is
        // recorded and the caller gets null, which is why callers check the result.
        [&] { QTRY_VERIFY((dialog = actionsOpenDialog(QStringLiteral("kidModeProtectionDialog")))); }();
        return dialog;
    }

    QDialog *pinDialog()
    {
        QDialog *dialog = nullptr;
        [&] { QTRY_VERIFY((dialog = actionsOpenDialog(QStringLiteral("parentPinDialog")))); }();
        return dialog;
    }

private Q_SLOTS:
    void init()
    {
        m_fixture.start();
        ReducedMotion::setForTesting(true);
        // No named routes: the entry has to reach its page without looking one up here.
        m_navigator = std::make_unique<Navigator>(RouteTable{});
        m_page = new QWidget;
        m_navigator->replaceAll(m_page);
        m_navigator->resize(480, 800);
        m_navigator->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_navigator.get()));
    }

    void cleanup()
    {
        // Dialogs are still open here when a test stopped halfway. Rejecting them ends the tasks
        // that wait for an answer; without that the running count could not fall to zero, and the
        // navigator must not go while a task may still use its page.
        for (QDialog *dialog : actionsOpenDialogs(QStringLiteral("kidModeProtectionDialog")) + actionsOpenDialogs(QStringLiteral("parentPinDialog")))
            dialog->reject();
        QTRY_COMPARE(ErrorZone::running(), 0);
        m_navigator.reset();
        ReducedMotion::setForTesting(std::nullopt);
        m_fixture.stop();
    }

    // The service answers the entry with a 409 because the family needs a PIN. Having chosen to
    // enter without one, the user must get a message and no PIN dialog, with the page, the stack
    // and the lock left as they were.
    void twoTapsOneDialogAndNoPinAfterNoPinWasChosen()
    {
        m_fixture.service.failRoute(QStringLiteral("/shared-device"),
                                    FakeFamilyService::refusal(409, QStringLiteral("PARENT_PIN_REQUIRED")));
        start();
        // The second call comes while the first is still under way and has to be dropped.
        start();
        QDialog *dialog = protectionDialog();
        QVERIFY(dialog);
        QCOMPARE(actionsOpenDialogs(QStringLiteral("kidModeProtectionDialog")).size(), 1);
        QVERIFY(actionsShowsLabel(dialog, QStringLiteral("Play as kid")));
        // The dialog has to fit the window, which init made 480 wide, while the card inside it
        // stops at 420.
        QVERIFY(dialog->width() <= m_navigator->width());
        QVERIFY(dialog->findChild<QWidget *>(QStringLiteral("protectionCard"))->width() <= 420);

        QTest::mouseClick(actionsButtonIn(dialog, QStringLiteral("Enter without a PIN")), Qt::LeftButton);
        QTRY_COMPARE(m_navigator->snackBarMessage(), kPinRequired);
        QVERIFY(actionsOpenDialogs(QStringLiteral("parentPinDialog")).isEmpty());
        QCOMPARE(m_navigator->depth(), 1);
        QCOMPARE(m_navigator->topPage(), m_page.data());
        QVERIFY(!m_fixture.locked());

        // The guard is clear again; a click beside the card cancels without a message.
        m_navigator->clearSnackBars();
        start();
        dialog = protectionDialog();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("KidRocketLaunch")), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(actionsOpenDialogs(QStringLiteral("kidModeProtectionDialog")).isEmpty());
        // The task has to be over before the snack bar is read; an empty message seen earlier
        // would prove nothing.
        QTRY_COMPARE(ErrorZone::running(), 0);
        QVERIFY(m_navigator->snackBarMessage().isEmpty());
    }

    // Both rows share the typing check. The cancelled one then leaves the PIN dialog at once,
    // while the other goes through two refused pairs before a PIN is accepted.
    void aParentPinIsSetThenKidModeOpens_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("good pin") << false;
        QTest::newRow("setup cancelled") << true;
    }
    void aParentPinIsSetThenKidModeOpens()
    {
        QFETCH(bool, cancel);
        // The intent has to survive both dialogs; assignment a1 is read back from the opened
        // screen at the end.
        ChildLearningIntent intent;
        intent.destination = ChildLearningDestination::lesson;
        intent.assignmentId = QStringLiteral("a1");
        start(intent);
        QTest::mouseClick(actionsButtonIn(protectionDialog(), QStringLiteral("Use a parent PIN")), Qt::LeftButton);
        QDialog *dialog = pinDialog();
        QVERIFY(dialog);
        QVERIFY(actionsShowsLabel(dialog, QStringLiteral("Set your parent PIN")));
        // A QPointer, because cancelling may delete the dialog together with its fields. The check
        // after the cancel accepts a deleted field as well as an emptied one.
        const QPointer<QLineEdit> field = dialog->findChild<QLineEdit *>(QStringLiteral("parentPinField"));
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        // Digits only, six at most.
        QTest::keyClicks(field, QStringLiteral("12a34567"));
        // The letter is dropped from 12a34567, and of the remaining 1234567 the seventh digit no
        // longer fits.
        QCOMPARE(field->text(), QStringLiteral("123456"));

        if (cancel) {
            QTest::mouseClick(actionsButtonIn(dialog, QStringLiteral("Cancel")), Qt::LeftButton);
            QTRY_COMPARE(ErrorZone::running(), 0);
            QVERIFY(m_navigator->snackBarMessage().isEmpty());
            QCOMPARE(m_navigator->topPage(), m_page.data());
            QVERIFY(!m_fixture.locked());
            // The main token is still the parent's, so cancelling the setup has not left the phone
            // with a child's session.
            QCOMPARE(m_fixture.mainToken(), std::optional<QString>(KidModeFixture::parentToken()));
            // The digits left the field.
            QVERIFY(!field || field->text().isEmpty());
            return;
        }
        QPushButton *save = dialog->findChild<QPushButton *>(QStringLiteral("confirmPinButton"));
        // Two ways to be refused: 12345 twice matches but is one digit short, while 123456 and
        // 123457 have the right length but differ. Both keep the dialog open and give the same
        // text.
        for (const auto &[pin, confirm] : {std::pair{"12345", "12345"}, std::pair{"123456", "123457"}}) {
            actionsTypePins(dialog, QString::fromLatin1(pin), QString::fromLatin1(confirm));
            QTest::mouseClick(save, Qt::LeftButton);
            QVERIFY(dialog->isVisible());
            QVERIFY(actionsShowsLabel(dialog, QStringLiteral("Enter matching six-digit PINs.")));
        }
        actionsTypePins(dialog, QStringLiteral("123456"), QStringLiteral("123456"));
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<PlayerModeScreen *>(m_navigator->topPage()));
        QTRY_COMPARE(ErrorZone::running(), 0);
        // A depth of 1 shows that the child's screen replaced the parent's page; had it been
        // pushed on top, going back would lead to that page.
        QCOMPARE(m_navigator->depth(), 1);
        auto *home = qobject_cast<PlayerModeScreen *>(m_navigator->topPage());
        QVERIFY(home->state().intent().has_value());
        QCOMPARE(home->state().intent()->assignmentId, std::optional<QString>(QStringLiteral("a1")));
        // Reduced motion: no fade.
        QVERIFY(!home->graphicsEffect());
        QVERIFY(m_fixture.locked());
        QCOMPARE(m_fixture.service.parentPin, QStringLiteral("123456"));
        QVERIFY(m_navigator->snackBarMessage().isEmpty());
    }

    // An empty pin means that no PIN dialog is expected. An empty message stands for a return that
    // succeeds and ends on the dashboard; otherwise it is the snack bar text of a return that does
    // not.
    void returns_data()
    {
        QTest::addColumn<QString>("protection");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("dropRole");
        QTest::addColumn<QString>("message");
        QTest::newRow("one tap") << "none" << "" << false << "";
        QTest::newRow("pin") << "pin" << "123456" << false << "";
        QTest::newRow("wrong pin") << "pin" << "654321" << false << "That PIN was not accepted. Try again.";
        QTest::newRow("record without a role") << "none" << "" << true << "Sign in again to return to your parent account.";
    }
    void returns()
    {
        QFETCH(QString, protection);
        QFETCH(QString, pin);
        QFETCH(bool, dropRole);
        QFETCH(QString, message);
        // Without a PIN the phone is entered for the one-tap return. The plain enter sets 123456,
        // so the row that types 654321 is the one the service refuses.
        if (protection == QLatin1String("none"))
            m_fixture.enter(std::nullopt, false);
        else
            m_fixture.enter();
        QVERIFY(m_fixture.locked());

        // Runs the real unlock and then, for dropRole, removes the stored role. The exit thus
        // meets a session record without a role although the unlock itself went through. A refused
        // PIN throws before the removal is reached.
        KidModeUnlock unlock = [dropRole](std::optional<QString> given) -> QCoro::Task<> {
            co_await SharedPhoneSession::unlock(std::move(given));
            if (dropRole)
                Preferences::instance().remove(QStringLiteral("session_role"));
        };
        // A successful return ends on the named route /parentDashboard, which the empty table used
        // in init does not have.
        const auto routes = std::make_unique<Navigator>(appRoutes());
        routes->replaceAll(new QWidget);
        QPointer<QWidget> page = routes->topPage();
        routes->resize(480, 800);
        routes->show();
        ErrorZone::launch(exitSharedPhone(page, unlock));
        ErrorZone::launch(exitSharedPhone(page, unlock));
        if (!pin.isEmpty()) {
            QDialog *dialog = pinDialog();
            QVERIFY(dialog);
            QVERIFY(actionsShowsLabel(dialog, QStringLiteral("Back to Parent Mode")));
            QVERIFY(!dialog->findChild<QLineEdit *>(QStringLiteral("confirmPinField")));
            // Two digits are refused by the dialog with a text of its own. It stays open, and the
            // same dialog then takes the full PIN.
            actionsTypePins(dialog, QStringLiteral("12"), QString());
            QTest::mouseClick(actionsButtonIn(dialog, QStringLiteral("Unlock")), Qt::LeftButton);
            QVERIFY(actionsShowsLabel(dialog, QStringLiteral("Enter six digits.")));
            actionsTypePins(dialog, pin, QString());
            QTest::mouseClick(actionsButtonIn(dialog, QStringLiteral("Unlock")), Qt::LeftButton);
        }
        QTRY_COMPARE(ErrorZone::running(), 0);
        // The second tap did nothing: one unlock at most.
        QVERIFY(m_fixture.service.requests(QStringLiteral("/player/adult-unlock")).size() <= 1);
        if (!message.isEmpty()) {
            QCOMPARE(routes->snackBarMessage(), message);
            QCOMPARE(routes->topPage(), page.data());
            // A wrong PIN leaves the phone locked. With the role dropped the unlock had already
            // succeeded, so the lock is gone even though the user has to sign in again.
            QCOMPARE(m_fixture.locked(), !dropRole);
            return;
        }
        const QJsonObject body = m_fixture.service.requests(QStringLiteral("/player/adult-unlock")).value(0).json().toObject();
        // The one-tap return sends an empty object and the other one {"pin": "123456"}; an empty
        // pin string must not be sent in its place.
        QCOMPARE(body, (pin.isEmpty() ? QJsonObject() : QJsonObject{{"pin", pin}}));
        QCOMPARE(routes->depth(), 1);
        QCOMPARE(routes->topSettings().name, QStringLiteral("/parentDashboard"));
        QVERIFY(routes->snackBarMessage().isEmpty());
        QVERIFY(!m_fixture.locked());
    }
};

KESTROVA_WIDGET_TEST_MAIN(KidModeActionsTest)
#include "kid_mode_actions_test.moc"

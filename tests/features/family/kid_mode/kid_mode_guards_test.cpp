/*
 * Tests the small guards that keep a screen from staying in use after the account behind it has
 * changed. Navigator::remove takes a single entry out of the stack, and SessionScopedContent
 * relies on the session revision: it is given the revision it was made under and swaps its content
 * for a notice once that is out of date. The return scope tells a page whether the bar of the
 * surrounding SharedPhoneBoundary is visible, which depends on the stored vault. The revision is
 * shared by the whole process, so cleanup resets it after each test.
 */
#include "kid_mode_vault.h"
#include "test_environment.h"

#include "core/error_zone.h"

#include "features/family/devices/player_reconnect_screen.h"
#include "features/family/client/session_scoped_content.h"
#include "features/family/kid_mode/shared_phone_boundary.h"
#include "platform/preferences.h"
#include "backend/session/shared_phone_vault.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {
// Looks at the text alone, so a hidden button is found as well. Null when none matches.
QPushButton *buttonNamed(QWidget *root, const QString &text)
{
    for (QPushButton *button : root->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

bool showsLabel(QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->text() == text && label->isVisibleTo(root))
            return true;
    }
    return false;
}

const QString kChanged = QStringLiteral("Your account changed. Please reopen this screen.");
} // namespace

class KidModeGuardsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { SessionScopeChanges::resetForTesting(); }

    // The index is the page to remove and top the page expected on top afterwards. Of pages 0, 1
    // and 2, removing 2 uncovers 1, while removing 1 leaves 2 where it was.
    void removeClosesOneEntryWhereverItLies_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("top");
        QTest::newRow("top page") << 2 << 1;
        QTest::newRow("page in the middle") << 1 << 2;
    }
    void removeClosesOneEntryWhereverItLies()
    {
        QFETCH(int, index);
        QFETCH(int, top);
        Navigator navigator(RouteTable{});
        QList<QWidget *> pages{new QWidget, new QWidget, new QWidget};
        navigator.replaceAll(pages[0]);
        // The tasks are not awaited, because a pushed page gives its result when it closes and
        // this test closes the pages itself.
        QCoro::Task<QVariant> middle = navigator.push(pages[1]);
        QCoro::Task<QVariant> last = navigator.push(pages[2]);
        // Set up after the pushes, so the count of 1 belongs to the removal alone. The signal is
        // expected even when a page in the middle goes and the top page stays the same.
        QSignalSpy changed(&navigator, &Navigator::stackChanged);
        QVERIFY(navigator.remove(pages[index]));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(navigator.depth(), 2);
        QCOMPARE(navigator.topPage(), pages[top]);
        QCOMPARE(navigator.currentWidget(), pages[top]);
        // Being a child widget of the navigator is not enough; a widget that is no entry of the
        // stack is refused.
        QVERIFY(!navigator.remove(new QWidget(&navigator)));
        QVERIFY(navigator.remove(pages[top]));
        // The last page stays.
        QVERIFY(!navigator.remove(pages[0]));
        QCOMPARE(navigator.depth(), 1);
    }

    void scopedPageShowsTheNoticeAfterARevisionChange()
    {
        Navigator navigator(RouteTable{});
        navigator.replaceAll(new QWidget);
        auto *content = new QLabel(QStringLiteral("Family messages"));
        // Takes the revision as it is now; the session change further down makes it out of date.
        auto *scoped = new SessionScopedContent(SessionScopeChanges::revision(), content);
        QCoro::Task<QVariant> page = navigator.push(scoped);
        navigator.show();
        QVERIFY(scoped->showsContent());
        QVERIFY(content->isVisible());
        QVERIFY(!showsLabel(scoped, kChanged));

        // The same account signed in again still counts as a change.
        SessionScopeChanges::sessionChanged(true);
        QVERIFY(!scoped->showsContent());
        QVERIFY(!content->isVisible());
        QVERIFY(showsLabel(scoped, kChanged));
        QTest::mouseClick(buttonNamed(scoped, QStringLiteral("Close")), Qt::LeftButton);
        // Close removed the page's own entry, so the stack went from two pages to the one below.
        QCOMPARE(navigator.depth(), 1);
    }

    void scopedDialogClosesItself()
    {
        QDialog dialog;
        auto *layout = new QVBoxLayout(&dialog);
        auto *scoped = new SessionScopedContent(SessionScopeChanges::revision(), new QLabel(QStringLiteral("PIN")));
        layout->addWidget(scoped);
        dialog.show();
        // A credential change with nothing in it is enough to make the content out of date; no
        // token has to differ.
        SessionScopeChanges::beginCredentialChange();
        SessionScopeChanges::endCredentialChange();
        QVERIFY(showsLabel(scoped, kChanged));
        // There is no navigator around this content, so Close rejects the enclosing dialog instead
        // of removing a page.
        QTest::mouseClick(buttonNamed(scoped, QStringLiteral("Close")), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
    }

    void returnScopeFollowsTheKidModeBar()
    {
        QWidget outside;
        // With no boundary above it a widget has no scope, and the answer is false.
        QVERIFY(!SharedPhoneReturnScope::visibleOf(&outside));
        // Stored before the boundary is built, so that its first look at the vault already finds
        // an entry.
        writeKidModeVault();
        NavigatorKey key(QStringLiteral("test"));
        auto *page = new QWidget;
        // Puts a level between the page and the boundary, so the scope has to be found from a
        // nested widget and not just from the boundary's direct content.
        auto *holder = new QWidget;
        (new QVBoxLayout(holder))->addWidget(page);
        SharedPhoneBoundary boundary(key, holder);
        QTRY_VERIFY(SharedPhoneReturnScope::visibleOf(page));
        // Created once the bar is visible, so it counts the change to hidden and not the earlier
        // one to shown.
        QSignalSpy changed(SharedPhoneReturnScope::of(page), &SharedPhoneReturnScope::visibleChanged);
        awaitTask(SharedPhoneVault().clear());
        QTRY_VERIFY(!SharedPhoneReturnScope::visibleOf(page));
        QTRY_COMPARE(ErrorZone::running(), 0);
        // Compared after the tasks have ended, so that a late second signal would be counted too.
        QCOMPARE(changed.count(), 1);
    }

    void reconnectPageTexts()
    {
        Navigator navigator(RouteTable{});
        // Shown with no sign-in and no routes, so the page must be able to present its texts and
        // buttons without either.
        auto *screen = new PlayerReconnectScreen();
        navigator.replaceAll(screen);
        navigator.show();
        QVERIFY(showsLabel(screen, QStringLiteral("Kestrova")));
        QVERIFY(showsLabel(screen, QStringLiteral("Let’s connect again")));
        QVERIFY(showsLabel(screen, QStringLiteral("This device needs to be connected again. Ask your grown-up for a new "
                                                  "code. Your saved learning stays with you.")));
        QPushButton *player = buttonNamed(screen, QStringLiteral("I’m a Player"));
        QVERIFY(player);
        QVERIFY(!player->icon().isNull());
        QVERIFY(buttonNamed(screen, QStringLiteral("Grown-up sign in")));
        QVERIFY(Navigator::blocksBack(screen));
    }
};

KESTROVA_WIDGET_TEST_MAIN(KidModeGuardsTest)
#include "kid_mode_guards_test.moc"

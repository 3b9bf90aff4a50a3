/*
 * Tests the parent's family home as a page in a real navigator, together with the provider logo
 * mark and the sorting of notices it relies on. A test fills an inputs struct, shows the page,
 * changes the struct and hands it over again with setInputs(); the page is then judged by visible
 * texts, object names and menu entries. The clock is fixed, because which section a notice lands
 * in depends on its distance from now. Sound preferences are process-wide and point at a file in a
 * temporary directory, so each test attaches and detaches them.
 */
#include "await_task.h"
#include "test_environment.h"

#include "core/async.h"
#include "core/clock.h"
#include "features/family/hub/family_attention_sections.h"
#include "kit/family/family_pull_refresh.h"
#include "kit/family/family_views.h"
#include "kit/family/parent_feedback.h"
#include "features/family/kid_space/learning_world_portal.h"
#include "features/family/hub/parent_family_home.h"
#include "platform/http_types.h"
#include "platform/preferences.h"
#include "platform/routing/navigator.h"
#include "kit/ui/kestrova_language_scope.h"
#include "backend/session/session_scope_changes.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

// Lets a list of notices travel in a QVariant, which the test data columns and QFETCH need. It has
// to stand outside any namespace.
Q_DECLARE_METATYPE(QList<FamilyAttention>)

namespace {
// The single reference time: init() freezes the clock at it, and the data rows count their days
// and seconds from it.
const QDateTime kNow(QDate(2026, 3, 2), QTime(9, 0));

// The key is also the title, so a notice can be found by either. Without `createdAt` the notice is
// undated, a case the sorting test uses on purpose.
FamilyAttention notice(const QString &key, FamilyAttentionCategory category, bool unread = true,
                       QDateTime createdAt = {})
{
    FamilyAttention item;
    item.key = key;
    item.title = key;
    item.category = category;
    item.unread = unread;
    item.createdAt = std::move(createdAt);
    return item;
}

// Sets no title and no read state; only the category and the times matter for these rows. Without
// `end` the lesson has no known finish.
FamilyAttention lessonTime(const QString &key, QDateTime start, std::optional<QDateTime> end = std::nullopt)
{
    FamilyAttention item;
    item.key = key;
    item.category = FamilyAttentionCategory::schedule;
    item.startsAt = std::move(start);
    item.endsAt = std::move(end);
    return item;
}

// The index gives both the key and the name, so child 1 becomes the card family-child-player:1.
// `opened` may be null; otherwise it must outlive the page, since the card's callback writes
// through it.
FamilyChildSummary child(int index, std::optional<int> grade = std::nullopt, int *opened = nullptr)
{
    FamilyChildSummary summary;
    summary.key = FamilyChildSummary::playerKey(QString::number(index));
    summary.name = QStringLiteral("Child %1").arg(index);
    summary.worldName = QStringLiteral("Kestrova player");
    summary.schoolGrade = grade;
    summary.open = [opened] {
        if (opened)
            ++*opened;
    };
    return summary;
}

// Reduces notices to their keys in list order, which makes a wrong order fail as clearly as a
// wrong member.
QStringList keysOf(const QList<FamilyAttention> &items)
{
    QStringList keys;
    for (const FamilyAttention &item : items)
        keys.append(item.key);
    return keys;
}
LearningWorld homeWorld(const QString &name, const QString &status)
{
    LearningWorld result;
    result.name = name;
    result.status = status;
    return result;
}

} // namespace

// Keeps one page at a time in m_home, and the lookup helpers below all search that page. The
// temporary directory is shared by the tests of a run, so a saved preference can still be in its
// file when the next test starts.
class ParentFamilyHomeViewTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Owned here, while the sound feedback only gets a plain pointer to it.
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<Navigator> m_navigator;
    // A guarded pointer, because the navigator takes the page with it when it is destroyed.
    QPointer<ParentFamilyHome> m_home;

    // Replaces the navigator and with it any earlier page, so pointers from a previous show() are
    // no longer valid. Pending events run before it returns, which gives the page its size and
    // layout.
    ParentFamilyHome *show(ParentFamilyHomeInputs inputs)
    {
        m_navigator = std::make_unique<Navigator>(RouteTable());
        m_home = new ParentFamilyHome(std::move(inputs));
        m_navigator->replaceAll(m_home);
        m_navigator->resize(1280, 800);
        m_navigator->show();
        QCoreApplication::processEvents();
        return m_home;
    }

    // The widgets of the home whose object name starts with `prefix`, visible ones only.
    QList<QWidget *> named(const QString &prefix) const
    {
        // isVisibleTo() asks whether the widget is hidden within the page, so the answer does not
        // depend on the window being on screen.
        QList<QWidget *> found;
        for (QWidget *widget : m_home->findChildren<QWidget *>())
            if (widget->objectName().startsWith(prefix) && widget->isVisibleTo(m_home))
                found.append(widget);
        return found;
    }

    // Looks for an exact match, first in the labels and then in the buttons, where the accessible
    // name counts too. Part of a longer text is not found.
    bool showsText(const QString &text) const
    {
        for (QLabel *label : m_home->findChildren<QLabel *>())
            if (label->isVisibleTo(m_home) && label->text() == text)
                return true;
        for (QAbstractButton *button : m_home->findChildren<QAbstractButton *>())
            if (button->isVisibleTo(m_home) && (button->text() == text || button->accessibleName() == text))
                return true;
        return false;
    }

    // Returns the first visible match or null; callers use null to show that a button is absent.
    QAbstractButton *buttonNamed(const QString &text) const
    {
        for (QAbstractButton *button : m_home->findChildren<QAbstractButton *>())
            if (button->isVisibleTo(m_home) && (button->text() == text || button->accessibleName() == text))
                return button;
        return nullptr;
    }

    // Needs a page that still has its menu. The action found should be used at once, since the
    // menu's entries change with sound setting and language.
    QAction *menuEntry(const QString &text) const
    {
        // A menu draws "&&" as one "&"; a lone "&" would mark a shortcut and underline a letter.
        for (QAction *action : m_home->moreMenu()->actions())
            if (QString(action->text()).replace(QStringLiteral("&&"), QStringLiteral("&")) == text)
                return action;
        return nullptr;
    }

private Q_SLOTS:
    // The preferences are attached before the feedback is reset. The empty hooks replace the real
    // cues, so clicks in the tests set off no sound or vibration.
    void init()
    {
        Clock::setNow(kNow);
        m_preferences = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.ini")));
        ParentFeedback::setPreferencesForTesting(m_preferences.get());
        ParentFeedback::resetForTesting();
        ParentFeedback::setCueHooks([] {}, [] {});
    }

    // The page goes first because it may still use the feedback. The feedback then lets go of the
    // preferences before they are destroyed; the other way round it would keep a dangling pointer.
    void cleanup()
    {
        m_navigator.reset();
        ParentFeedback::setPreferencesForTesting(nullptr);
        ParentFeedback::resetForTesting();
        m_preferences.reset();
        SessionScopeChanges::resetForTesting();
        Clock::reset();
    }

    // Checks the edges of both texts. The badge counts up to 99 and then stops at 99+; the grade
    // line covers 0, read as Grade R, up to 12, and anything outside or missing gives no line.
    void badgeAndGradeTexts()
    {
        QCOMPARE(ParentFamilyHome::badgeText(0), QString());
        QCOMPARE(ParentFamilyHome::badgeText(99), QStringLiteral("99"));
        QCOMPARE(ParentFamilyHome::badgeText(100), QStringLiteral("99+"));
        QCOMPARE(ParentFamilyHome::gradeLine(0), QStringLiteral("School grade: Grade R"));
        QCOMPARE(ParentFamilyHome::gradeLine(12), QStringLiteral("School grade: Grade 12"));
        QCOMPARE(ParentFamilyHome::gradeLine(13), QString());
        QCOMPARE(ParentFamilyHome::gradeLine(-1), QString());
        QCOMPARE(ParentFamilyHome::gradeLine(std::nullopt), QString());

        ParentFamilyHomeInputs inputs;
        inputs.unreadCount = 0;
        show(inputs);
        // At zero the badge is hidden and not just empty.
        QVERIFY(!m_home->unreadBadge()->isVisibleTo(m_home));
        inputs.unreadCount = 100;
        m_home->setInputs(inputs);
        QVERIFY(m_home->unreadBadge()->isVisibleTo(m_home));
        QCOMPARE(m_home->unreadBadge()->text(), QStringLiteral("99+"));
    }

    void cardsShowTheGradeLine()
    {
        ParentFamilyHomeInputs inputs;
        inputs.children = {child(1, 0), child(2, 13)};
        show(inputs);
        auto *first = qobject_cast<FamilyActionCard *>(named(QStringLiteral("family-child-player:1")).value(0));
        auto *second = qobject_cast<FamilyActionCard *>(named(QStringLiteral("family-child-player:2")).value(0));
        QVERIFY(first && second);
        // The grade is a second line of the same subtitle. Grade 13 is out of range, so the second
        // card has the first line only, without a trailing break.
        QCOMPARE(first->subtitle(), QStringLiteral("Kestrova player\nSchool grade: Grade R"));
        QCOMPARE(second->subtitle(), QStringLiteral("Kestrova player"));
    }

    void fiveChildrenPreviewFourAndAllPlayersShowsFive()
    {
        ParentFamilyHomeInputs inputs;
        // All five children share this counter, so it tells how many cards opened, not which one.
        int opened = 0;
        for (int index = 1; index <= 5; ++index)
            inputs.children.append(child(index, std::nullopt, &opened));
        show(inputs);
        QCOMPARE(named(QStringLiteral("family-child-")).size(), 4);
        QAbstractButton *all = buttonNamed(QStringLiteral("All players"));
        QVERIFY(all);
        QTest::mouseClick(all, Qt::LeftButton);
        // The tab may change after the click has returned, so the check is repeated until it
        // holds.
        QTRY_COMPARE(m_home->selectedTab(), QStringLiteral("Players"));
        QCOMPARE(named(QStringLiteral("family-child-")).size(), 5);
        // On the full list the button has nothing more to show and is gone.
        QVERIFY(!buttonNamed(QStringLiteral("All players")));
        QTest::mouseClick(qobject_cast<QAbstractButton *>(named(QStringLiteral("family-child-player:5")).value(0)),
                          Qt::LeftButton);
        QCOMPARE(opened, 1);
    }

    // New inputs redraw only what changed: a child's card stays the same card with its new words, a
    // new child gets a card of its own, and inputs that change nothing draw nothing anew.
    void newInputsKeepTheCardsThatStay()
    {
        ParentFamilyHomeInputs inputs;
        int opened = 0;
        inputs.children = {child(1, 2, &opened), child(2)};
        show(inputs);
        // The first inputs in the window: the page takes the window's wide layout.
        m_home->setInputs(inputs);
        // Taken after the second setInputs(), so the change to the wide layout is not counted as a
        // rebuild below.
        const int builds = m_home->builds();
        // Guarded pointers show whether a widget survived: the card has to stay the same object,
        // whereas the header is expected to be deleted.
        QPointer<QWidget> first = named(QStringLiteral("family-child-player:1")).value(0);
        QPointer<QWidget> header = named(QStringLiteral("parent-family-header")).value(0);
        QVERIFY(first && header);

        // Three changes at once: new words on a kept card, an added child and a new unread count.
        // None of them may rebuild the whole page.
        inputs.children.first().name = QStringLiteral("Renamed");
        inputs.children.append(child(3));
        inputs.unreadCount = 4;
        m_home->setInputs(inputs);
        QCOMPARE(m_home->builds(), builds);
        QCOMPARE(named(QStringLiteral("family-child-player:1")).value(0), first.data());
        QCOMPARE(qobject_cast<FamilyActionCard *>(first.data())->text(), QStringLiteral("Renamed"));
        QCOMPARE(named(QStringLiteral("family-child-")).size(), 3);
        QCOMPARE(m_home->unreadBadge()->text(), QStringLiteral("4"));
        // The old header is not deleted at once, so the test waits for its guarded pointer to turn
        // null.
        QTRY_VERIFY(!header);

        // Looked up again because the earlier header has just been replaced; these are the widgets
        // that must survive unchanged inputs.
        QPointer<QWidget> kept = named(QStringLiteral("parent-family-header")).value(0);
        QPointer<QWidget> players = named(QStringLiteral("desktop-action-grid")).value(0);
        m_home->setInputs(inputs);
        // Gives any delayed redraw the chance to run before the widgets are compared.
        QCoreApplication::processEvents();
        QVERIFY(kept && players);
        QCOMPARE(named(QStringLiteral("parent-family-header")).value(0), kept.data());
        QCOMPARE(named(QStringLiteral("desktop-action-grid")).value(0), players.data());

        // The kept card opens the child of the newest inputs.
        int reopened = 0;
        // Only the callback differs here, which changes nothing visible. The card must still pick
        // it up: the old counter stays at 0 and the new one becomes 1.
        inputs.children.first().open = [&reopened] { ++reopened; };
        m_home->setInputs(inputs);
        QTest::mouseClick(qobject_cast<QAbstractButton *>(first.data()), Qt::LeftButton);
        QCOMPARE(opened, 0);
        QCOMPARE(reopened, 1);
    }

    void aLanguageSwitchReadsEveryTextAgain()
    {
        ParentFamilyHomeInputs inputs;
        inputs.greetingName = QStringLiteral("Sam");
        inputs.inboxLoaded = true;
        show(inputs);
        // The scope takes the navigator in as its child, but the unique pointer still owns it. The
        // guard below is declared later and so runs earlier: it takes the navigator out again
        // before the scope is destroyed, which prevents a double delete.
        KestrovaLanguageScope scope(m_navigator.get(), nullptr, m_preferences.get());
        // The navigator is the test's own.
        const auto release = qScopeGuard([this] { m_navigator->setParent(nullptr); });
        scope.resize(1280, 800);
        scope.show();
        QVERIFY(showsText(QStringLiteral("You’re all caught up")));
        menuEntry(QStringLiteral("Afrikaans"))->trigger();
        // The English text disappearing is the sign that the page has read its texts again; this
        // happens after the trigger, hence the repeated check.
        QTRY_VERIFY(!showsText(QStringLiteral("You’re all caught up")));
        QVERIFY(!showsText(QStringLiteral("Your players")));
        QVERIFY(menuEntry(QStringLiteral("Afrikaans"))->isChecked());
        // Language names read the same in both languages, so the entry can be found by its English
        // name while the page is in Afrikaans. Going back also leaves the saved language as
        // English for later tests.
        menuEntry(QStringLiteral("English"))->trigger();
        QTRY_VERIFY(showsText(QStringLiteral("You’re all caught up")));
        QVERIFY(showsText(QStringLiteral("Hello, Sam")));
    }

    // Calendar takes the place of Players only when there is a connected world and also a way to
    // open the schedule. The test adds and removes these one at a time.
    void tabsFollowWorldAndSchedule()
    {
        ParentFamilyHomeInputs inputs;
        inputs.scheduleLoaded = true;
        int scheduleOpened = 0;
        inputs.openSchedule = [&scheduleOpened] { ++scheduleOpened; };
        show(inputs);
        // The schedule can be opened here, but there is no world, so the tab stays Players and
        // there is no section for upcoming classes.
        QCOMPARE(m_home->tabs(), (QStringList{"Home", "Players", "My Team", "You"}));
        QVERIFY(!showsText(QStringLiteral("Soon")));

        inputs.learningWorlds = {homeWorld(QStringLiteral("Centre"), QStringLiteral("Connected"))};
        m_home->setInputs(inputs);
        QCOMPARE(m_home->tabs(), (QStringList{"Home", "Calendar", "My Team", "You"}));
        QVERIFY(showsText(QStringLiteral("Soon")));
        QVERIFY(showsText(QStringLiteral("No centre classes in the next seven days.")));
        m_home->chooseTab(QStringLiteral("Calendar"));
        // Calendar acts as a button: it runs the callback, and the selected tab remains Home.
        QCOMPARE(scheduleOpened, 1);
        QCOMPARE(m_home->selectedTab(), QStringLiteral("Home"));

        // The world is still there, so the tab and the section go away because of the missing
        // callback alone.
        inputs.openSchedule = nullptr;
        m_home->setInputs(inputs);
        QCOMPARE(m_home->tabs(), (QStringList{"Home", "Players", "My Team", "You"}));
        QVERIFY(!showsText(QStringLiteral("Soon")));
    }

    // Gives each of three sections four entries, one more than it may show.
    void eachSectionShowsThree()
    {
        ParentFamilyHomeInputs inputs;
        inputs.inboxLoaded = true;
        inputs.learningWorlds = {homeWorld(QStringLiteral("Centre"), QString())};
        inputs.openSchedule = [] {};
        inputs.scheduleLoaded = true;
        // The classes fall one to four days ahead, all within the seven-day window, so only the
        // limit of three can drop the fourth.
        for (int index = 0; index < 4; ++index)
        {
            inputs.attention.append(notice(QStringLiteral("lesson%1").arg(index), FamilyAttentionCategory::lesson));
            inputs.attention.append(notice(QStringLiteral("report%1").arg(index), FamilyAttentionCategory::report));
            inputs.attention.append(lessonTime(QStringLiteral("class%1").arg(index), kNow.addDays(index + 1)));
        }
        show(inputs);
        // The object names contain the notice key, so the prefix picks out one section's entries.
        QCOMPARE(named(QStringLiteral("for-you-lesson")).size(), 3);
        QCOMPARE(named(QStringLiteral("for-you-report")).size(), 3);
        QCOMPARE(named(QStringLiteral("for-you-class")).size(), 3);
        QVERIFY(!showsText(QStringLiteral("You’re all caught up")));

        inputs.attention.clear();
        m_home->setInputs(inputs);
        QVERIFY(showsText(QStringLiteral("You’re all caught up")));
        // The list is still empty, but after a failed refresh the page may not claim that there is
        // nothing new; the failure text is shown.
        inputs.inboxFailed = true;
        m_home->setInputs(inputs);
        QVERIFY(showsText(QStringLiteral("Updates couldn’t refresh")));
    }

    void soundEntryFlipsAndAFailedSaveShowsTheSnackBar()
    {
        show({});
        // The entry names what a click will do, so finding "on" means that sounds are off at this
        // point.
        QAction *on = menuEntry(QStringLiteral("Turn interface sounds on"));
        QVERIFY(on);
        on->trigger();
        QTRY_VERIFY(ParentFeedback::enabled().value());
        // The entry turns round once the setting has been saved, which the next step depends on.
        QTRY_VERIFY(menuEntry(QStringLiteral("Turn interface sounds off")));

        // A preferences file under a plain file can never be written.
        QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Preferences failing(m_dir.filePath(QStringLiteral("blocker/prefs.ini")));
        ParentFeedback::setPreferencesForTesting(&failing);
        menuEntry(QStringLiteral("Turn interface sounds off"))->trigger();
        QTRY_COMPARE(m_navigator->snackBarMessage(), QStringLiteral("Couldn’t save sound preference. Try again."));
        // The failed save leaves the setting as it was: still on.
        QVERIFY(ParentFeedback::enabled().value());
        // `failing` is a local, so the feedback has to be pointed back at the member before this
        // function ends.
        ParentFeedback::setPreferencesForTesting(m_preferences.get());
    }

    void menuRunsItsActions()
    {
        ParentFamilyHomeInputs inputs;
        QString reported;
        int settings = 0;
        // The report callback receives the name of the tab the parent is on, which is why the test
        // first moves away from Home.
        inputs.bugReport = [&reported](const QString &tab) { reported = tab; };
        inputs.openSettings = [&settings] { ++settings; };
        show(inputs);
        m_home->chooseTab(QStringLiteral("You"));
        QCOMPARE(m_home->selectedTab(), QStringLiteral("You"));
        menuEntry(QStringLiteral("Report a problem"))->trigger();
        QCOMPARE(reported, QStringLiteral("You"));
        // The entry is found by the text a parent reads, while the action itself stores the
        // doubled sign.
        QCOMPARE(menuEntry(QStringLiteral("Account & settings"))->text(), QStringLiteral("Account && settings"));
        menuEntry(QStringLiteral("Account & settings"))->trigger();
        QCOMPARE(settings, 1);
        // Just one of the two language entries is ticked, matching the language in use.
        QVERIFY(menuEntry(QStringLiteral("English"))->isChecked());
        QVERIFY(!menuEntry(QStringLiteral("Afrikaans"))->isChecked());
        QVERIFY(menuEntry(QStringLiteral("Connect a Vuvivovo Dered")));
    }

    void headerGreetsByName()
    {
        ParentFamilyHomeInputs inputs;
        inputs.greetingName = QStringLiteral("Sam");
        show(inputs);
        QVERIFY(showsText(QStringLiteral("Hello, Sam")));
        QVERIFY(showsText(QStringLiteral("A little progress, every day.")));
        // A name of blanks counts as no name, so the greeting has no empty gap in it.
        inputs.greetingName = QStringLiteral("  ");
        m_home->setInputs(inputs);
        QVERIFY(showsText(QStringLiteral("Welcome home")));
        m_home->chooseTab(QStringLiteral("My Team"));
        // The line under the greeting belongs to the Home tab and does not follow to the others.
        QVERIFY(!showsText(QStringLiteral("A little progress, every day.")));
        QVERIFY(showsText(QStringLiteral("Your team starts here")));
    }

    void pullingPastTheTopRefreshesOnce()
    {
        ParentFamilyHomeInputs inputs;
        int refreshes = 0;
        inputs.refresh = [&refreshes] { ++refreshes; };
        show(inputs);
        FamilyPullRefresh *area = m_home->scrollArea();
        QVERIFY(area);
        QCOMPARE(area->objectName(), QStringLiteral("parent-family-Home"));
        // Sends one wheel turn with an angle only, as a mouse does. `area` is captured by
        // reference because it is assigned again after the new inputs, and the lambda must then
        // reach the new widget.
        const auto wheel = [&area](int delta) {
            QWheelEvent event(QPointF(50, 50), area->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(area->viewport(), &event);
        };
        // Half a standard wheel step, which is 120, does not refresh.
        wheel(60);
        QCOMPARE(refreshes, 0);
        // Turning back cancels the pull begun before. The next 60 therefore starts over, and only
        // the one after it brings the sum to 120 and refreshes.
        wheel(-60);
        wheel(60);
        QCOMPARE(refreshes, 0);
        wheel(60);
        QCOMPARE(refreshes, 1);
        QVERIFY(area->busyMark()->isVisibleTo(area));
        // Twice the needed distance, but a refresh is already running, so the count stays 1.
        wheel(240);
        QCOMPARE(refreshes, 1);
        // New inputs after the refresh: the mark is gone and a new pull refreshes again.
        m_home->setInputs(inputs);
        QVERIFY(!m_home->scrollArea()->isRefreshing());
        area = m_home->scrollArea();
        // One large turn is enough by itself and refreshes once, not twice: the count goes from 1
        // to 2.
        wheel(240);
        QCOMPARE(refreshes, 2);
    }

    void anAccountChangeShowsOnlyTheReopenLine()
    {
        ParentFamilyHomeInputs inputs;
        inputs.children = {child(1)};
        show(inputs);
        // After this change the children on the page belong to a session that is over, so the page
        // drops everything but one line.
        SessionScopeChanges::sessionChanged(true);
        QVERIFY(showsText(ParentFamilyHome::kAccountChanged));
        QVERIFY(named(QStringLiteral("family-child-")).isEmpty());
        // The menu is gone as well, so from here on the helper that searches it must not be
        // called.
        QVERIFY(!m_home->moreMenu());
        // New inputs do not bring the page back; it stays closed until a new one is made.
        m_home->setInputs(inputs);
        QVERIFY(named(QStringLiteral("family-child-")).isEmpty());
    }

    // Separates two decisions: whether the address is asked at all, and whether the bytes that
    // come back become the logo.
    void providerMarkFetchesOnlySafeLogos_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("fetched");
        QTest::addColumn<bool>("logo");

        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        QByteArray png;
        // Writes a real picture into `png` in memory, so the rows need no file and the bytes can
        // be decoded.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");

        QTest::newRow("https picture") << "https://logos.test/a.png" << png << true << true;
        QTest::newRow("not a picture") << "https://logos.test/a.png" << QByteArray("<html>") << true << false;
        // The data starts with a valid picture, so the refusal is due to its size: the zeros alone
        // make up 1 MiB and the picture comes on top.
        QTest::newRow("over 1 MiB") << "https://logos.test/a.png" << png + QByteArray(1024 * 1024, '\0') << true << false;
        // This row and the three after it carry a good picture too. Only the address can explain
        // that nothing is requested.
        QTest::newRow("plain http") << "http://logos.test/a.png" << png << false << false;
        QTest::newRow("user part") << "https://me:pw@logos.test/a.png" << png << false << false;
        QTest::newRow("local file") << "file:///tmp/a.png" << png << false << false;
        QTest::newRow("no host") << "https:///a.png" << png << false << false;
    }

    void providerMarkFetchesOnlySafeLogos()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, body);
        QList<HttpRequestOptions> sent;
        // Stands in for the network and must exist before the mark below is created, since the
        // mark fetches without being asked.
        HttpTransportOverride transport([&sent, body](HttpRequestOptions request) -> QCoro::Task<HttpResponse> {
            sent.append(request);
            // Puts the answer off until the event loop runs again. Without it the logo could
            // settle inside the mark's constructor, before the spy is connected.
            co_await yieldToEventLoop();
            HttpResponse answer;
            answer.statusCode = 200;
            answer.body = body;
            co_return answer;
        });
        LearningProviderIdentity identity{QStringLiteral("t1"), QStringLiteral("Provider"), QStringLiteral("Hill Centre"), address};
        LearningProviderMark mark(identity, 25, Qt::blue, true);
        QSignalSpy settled(&mark, &LearningProviderMark::logoSettled);
        QFETCH(bool, fetched);
        // With a request the test waits for the signal that the logo has settled. Without one no
        // signal is awaited, and the events are run once so that a wrong request would have the
        // chance to show up.
        if (fetched)
            QVERIFY(settled.wait(5000));
        else
            QCoreApplication::processEvents();
        QCOMPARE(sent.size(), fetched ? 1 : 0);
        if (fetched)
        {
            // The logo's host is not the app's own service, so the session's credentials must not
            // go along.
            QVERIFY(!sent.first().headers.contains("Authorization"));
            QCOMPARE(sent.first().maxResponseBytes, std::optional<qint64>(LearningProviderMark::kMaxLogoBytes));
        }
        // A fetched answer is not yet a logo: the rows with text and with too many bytes were both
        // requested, and both end without one.
        QTEST(mark.showsLogo(), "logo");
        // The logo, or the school fallback: always a picture.
        QVERIFY(!mark.pixmap().isNull());
        QVERIFY(!mark.showsAppLogo());
        QCOMPARE(mark.objectName(), QStringLiteral("provider-logo-attention"));
        QVERIFY(mark.isLit());
    }

    void composeSortsIntoSections_data()
    {
        QTest::addColumn<QList<FamilyAttention>>("items");
        QTest::addColumn<QStringList>("now");
        QTest::addColumn<QStringList>("soon");
        QTest::addColumn<QStringList>("updates");

        using C = FamilyAttentionCategory;
        // Lessons ask for action now, while the report in the next row only informs; the category
        // alone separates the two.
        QTest::newRow("unread lesson without time is now")
            << QList<FamilyAttention>{notice("l", C::lesson)} << QStringList{"l"} << QStringList{} << QStringList{};
        QTest::newRow("unread report is an update")
            << QList<FamilyAttention>{notice("r", C::report)} << QStringList{} << QStringList{} << QStringList{"r"};
        QTest::newRow("read items go nowhere")
            << QList<FamilyAttention>{notice("l", C::lesson, false), notice("r", C::report, false)} << QStringList{}
            << QStringList{} << QStringList{};
        // The first notice with a key wins. The later report with the same key does not reach the
        // updates, and the later lesson does not appear twice.
        QTest::newRow("a key seen before is skipped")
            << QList<FamilyAttention>{notice("k", C::lesson), notice("k", C::report), notice("k", C::lesson)}
            << QStringList{"k"} << QStringList{} << QStringList{};
        QTest::newRow("six days ahead is soon, eight is not")
            << QList<FamilyAttention>{lessonTime("six", kNow.addDays(6)), lessonTime("eight", kNow.addDays(8))}
            << QStringList{} << QStringList{"six"} << QStringList{};
        // The window is open at its end: a start at exactly now plus seven days is already
        // outside.
        QTest::newRow("exactly seven days ahead is not soon")
            << QList<FamilyAttention>{lessonTime("seven", kNow.addDays(7))} << QStringList{} << QStringList{}
            << QStringList{};
        // Now is 09:00. The first lesson runs from 08:00 to 09:30 and still counts; the second
        // ended at 08:59; the third started at 08:00 with no known end and is dropped.
        QTest::newRow("started an hour ago, ending later")
            << QList<FamilyAttention>{lessonTime("running", kNow.addSecs(-3600), kNow.addSecs(1800)),
                                      lessonTime("over", kNow.addSecs(-3600), kNow.addSecs(-60)),
                                      lessonTime("no end", kNow.addSecs(-3600))}
            << QStringList{} << QStringList{"running"} << QStringList{};
        // The input is mixed on purpose. Now keeps l2 before l1 as given; soon puts one day ahead
        // before three; updates go from a minute old to three days old, with the undated one last.
        QTest::newRow("orders: now as given, soon earliest first, updates newest first")
            << QList<FamilyAttention>{notice("l2", C::lesson),
                                      notice("old", C::message, true, kNow.addDays(-3)),
                                      lessonTime("late", kNow.addDays(3)),
                                      notice("l1", C::lesson),
                                      notice("undated", C::invoice),
                                      notice("new", C::reward, true, kNow.addSecs(-60)),
                                      lessonTime("early", kNow.addDays(1))}
            << QStringList{"l2", "l1"} << QStringList{"early", "late"} << QStringList{"new", "old", "undated"};
    }

    void composeSortsIntoSections()
    {
        QFETCH(QList<FamilyAttention>, items);
        // The time is passed in, so the result depends on the arguments and not on the frozen
        // clock.
        const FamilyAttentionSections sections = FamilyAttentionSections::compose(items, kNow);
        QTEST(keysOf(sections.now()), "now");
        QTEST(keysOf(sections.soon()), "soon");
        QTEST(keysOf(sections.updates()), "updates");
    }
};

KESTROVA_WIDGET_TEST_MAIN(ParentFamilyHomeViewTest)
#include "parent_family_home_view_test.moc"

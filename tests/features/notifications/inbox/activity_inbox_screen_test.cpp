/*
 * Drives the inbox screen as a page in a Navigator, over a fake backend, and checks it through its
 * widgets' object names and texts. open() builds and pushes the screen, and the value it closes
 * with arrives later in m_result. The helpers look inside m_screen, so open() has to come first,
 * and route answers and m_freshFor must be set before it. Changes that need the service are
 * awaited with QTRY macros, while those made by a chip, an opener signal or a session step are
 * checked at once because they must be synchronous.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_backend.h"
#include "inbox_test_session.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "features/notifications/inbox/activity_inbox_repository.h"
#include "features/notifications/inbox/activity_inbox_screen.h"
#include "kit/ui/colour_contrast.h"
#include "platform/preferences.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// The opener's change signal.
class InboxOpenerSignal : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    // open() passes this to the screen as SIGNAL(changed()), which Qt looks up by its text at run
    // time. Renaming it or adding an argument would still compile here but leave the two
    // unconnected.
    void changed();
};

class ActivityInboxScreenTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_backend;
    SecureStorage m_secure;
    std::optional<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;
    std::unique_ptr<Navigator> m_navigator;
    // Has three states: no value while the screen is open, an invalid QVariant when it closed
    // without a choice, and the chosen item's map otherwise.
    std::optional<QVariant> m_result;
    // Becomes null when the page is destroyed, which titles() relies on after a close.
    QPointer<ActivityInboxScreen> m_screen;
    // Handed to the repository that open() creates, so a test must change it beforehand; init()
    // restores the default.
    std::chrono::milliseconds m_freshFor = ActivityInboxRepository::kFreshFor;

    // Returns as soon as the page is pushed and doesn't wait for it to close. Without an opener
    // object no signal is passed on either.
    ActivityInboxScreen *open(bool institution, ActivityInboxScreen::ItemTest isNew = {}, QObject *signal = nullptr,
                              std::optional<QVariantList> firstItems = std::nullopt,
                              std::chrono::milliseconds poll = ActivityInboxScreenController::kPollPeriod)
    {
        m_screen = new ActivityInboxScreen(institution, std::make_shared<ActivityInboxRepository>(institution, m_freshFor),
                                           std::move(isNew), signal, signal ? SIGNAL(changed()) : nullptr,
                                           std::move(firstItems), poll);
        // The lambda takes parameters instead of captures because a coroutine keeps copies of its
        // parameters, whereas captures live in the lambda object, which is gone after this
        // statement while push() is still waiting.
        ErrorZone::launch([](Navigator *navigator, QWidget *page, std::optional<QVariant> *result) -> QCoro::Task<> {
            *result = co_await navigator->push(page);
        }(m_navigator.get(), m_screen, &m_result));
        return m_screen;
    }

    // Titles of the cards that exist now, so cards removed by a filter don't appear. Gives an
    // empty list once the screen is gone.
    QStringList titles() const
    {
        QStringList found;
        if (!m_screen)
            return found;
        for (const QLabel *label : m_screen->findChildren<QLabel *>(QStringLiteral("inboxCardTitle")))
            found.append(label->text());
        return found;
    }
    QList<QWidget *> cards() const { return m_screen->findChildren<QWidget *>(QStringLiteral("inboxCard")); }
    QString summary() const { return m_screen->findChild<QLabel *>(QStringLiteral("inboxSummary"))->text(); }
    // Asks isHidden() rather than isVisible(): in most tests the navigator is never shown, and no
    // child of an unshown window is visible.
    bool spinnerShown() const { return !m_screen->findChild<QWidget *>(QStringLiteral("inboxSpinner"))->isHidden(); }
    // Tests whether the block exists, not whether it is hidden.
    bool emptyShown() const { return m_screen->findChild<QWidget *>(QStringLiteral("inboxEmpty")) != nullptr; }
    bool failureShown() const
    {
        for (const QLabel *label : m_screen->findChildren<QLabel *>()) {
            // The notice is recognised by how its text begins, but its parent is what gets hidden,
            // so the label's own state would not tell.
            if (label->text().startsWith(QStringLiteral("Couldn’t refresh.")))
                return !label->parentWidget()->isHidden();
        }
        return false;
    }
    QPushButton *button(const QString &text) const
    {
        for (QPushButton *candidate : m_screen->findChildren<QPushButton *>()) {
            if (candidate->text() == text)
                return candidate;
        }
        return nullptr;
    }
    int gets(const QString &route) const { return m_backend.requestCount("GET", route); }
    int reads() const
    {
        int count = 0;
        for (const FakeRequest &request : m_backend.requests())
            count += request.method == "POST" && request.path.endsWith("/read") ? 1 : 0;
        return count;
    }
    // The delay leaves time to look at the screen before the service's answer replaces what it
    // shows.
    void answer(const QString &route, const QJsonArray &items, std::chrono::milliseconds after = {})
    {
        m_backend.overrideRoute("GET", route, FakeReply::json(inboxAnswer(items)).after(after));
    }
    // Fills the saved list the way the app does, through a repository load, and then resets the
    // backend so that this GET isn't counted by the test.
    void save(bool institution, const QJsonArray &items)
    {
        answer(institution ? kCentreRoute : kParentRoute, items);
        awaitTask(ActivityInboxRepository(institution).load());
        m_backend.reset();
    }
    // Has the type and origin that make an item centre work, so it belongs under the "Home lessons
    // done" chip.
    static QJsonObject homeDone(const QString &id)
    {
        return inboxItem(id, {{"type", "lesson_completed"}, {"completionOrigin", "home"}, {"destination", "lesson_result"}});
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_config.emplace(m_backend.baseUrl().toString());
        m_backend.route("POST", kCentreRoute + "/*", FakeReply::json(QJsonObject{{"ok", true}}));
        m_backend.route("POST", kParentRoute + "/*", FakeReply::json(QJsonObject{{"ok", true}}));
    }

    void init()
    {
        m_backend.reset();
        Preferences::instance().clear();
        m_manager = signInCentreTestSession(m_secure);
        m_navigator = std::make_unique<Navigator>(RouteTable{});
        m_navigator->resize(900, 700);
        // A blank page at the bottom gives the inbox something to be popped from; a depth of 1
        // then means the inbox has closed.
        ErrorZone::launch(m_navigator->push(new QWidget));
        m_result.reset();
        m_freshFor = ActivityInboxRepository::kFreshFor;
    }

    void cleanup()
    {
        // The pages are destroyed first, so that no screen is left running while the session
        // beneath it is taken down.
        m_navigator.reset();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        Clock::reset();
    }

    // The 200 ms delay separates the two stages: n1 comes from the saved list, n2 can only come
    // from the service. With a saved list to show, no spinner appears.
    void savedListFirstThenTheService()
    {
        save(true, {inboxItem("n1")});
        answer(kCentreRoute, {inboxItem("n1"), inboxItem("n2")}, std::chrono::milliseconds(200));
        open(true);
        QTRY_COMPARE(titles(), QStringList{"Update n1"});
        QVERIFY(!spinnerShown());
        QTRY_COMPARE(titles(), (QStringList{"Update n1", "Update n2"}));
        QCOMPARE(summary(), "2 new updates for your centre.");
    }

    // Items handed over by the opener outrank the saved list: n1 is saved but must not replace f1
    // while the service is still busy.
    void firstItemsStayUntilTheServiceAnswers()
    {
        save(true, {inboxItem("n1")});
        answer(kCentreRoute, {inboxItem("n3")}, std::chrono::milliseconds(200));
        open(true, {}, nullptr, QVariantList{inboxItem("f1").toVariantMap()});
        QCOMPARE(titles(), QStringList{"Update f1"});
        QVERIFY(!spinnerShown());
        // Once the GET is out the screen has had its chance to use the saved list, so f1 still
        // standing here means something.
        QTRY_COMPARE(gets(kCentreRoute), 1);
        QCOMPARE(titles(), QStringList{"Update f1"});
        QTRY_COMPARE(titles(), QStringList{"Update n3"});
    }

    // The summary counts the new items before the chip narrows the list. "Parent requests" hides
    // both cards, yet the text still says 2. The third item, o1, has an openedAt and gets no card
    // at all.
    void countIsTakenBeforeTheChip()
    {
        answer(kCentreRoute, {homeDone("h1"), homeDone("h2"), inboxItem("o1", {{"openedAt", "2026-03-01"}})});
        open(true);
        QTRY_COMPARE(titles().size(), 2);
        QCOMPARE(summary(), "2 new updates for your centre.");
        button("Parent requests")->click();
        QVERIFY(titles().isEmpty());
        QVERIFY(emptyShown());
        QCOMPARE(summary(), "2 new updates for your centre.");
        button("Home lessons done")->click();
        QCOMPARE(titles().size(), 2);

        m_navigator->pop();
        // The two flags of n2 disagree, isNew false and is_new 1. It still gets a card, but the
        // summary counts only n1.
        answer(kCentreRoute, {inboxItem("n1"), inboxItem("n2", {{"isNew", false}, {"is_new", 1}})});
        open(true);
        QTRY_COMPARE(titles(), (QStringList{"Update n1", "Update n2"}));
        QCOMPARE(summary(), "1 new update for your centre.");
    }

    // The opener's own test decides what the parent list shows. The screen can't see that the set
    // behind the test has changed, so it runs the test again when the opener signals.
    void parentListFollowsTheOpenersTest()
    {
        answer(kParentRoute, {inboxItem("p1", {{"destination", "schedule"}}), inboxItem("p2", {{"destination", "schedule"}})});
        QSet<QString> hidden;
        InboxOpenerSignal opener;
        open(false, [&hidden](const QVariantMap &item) { return !hidden.contains(item.value("id").toString()); }, &opener);
        QTRY_COMPARE(titles().size(), 2);
        QCOMPARE(summary(), "2 new updates for your family.");
        hidden.insert("p1");
        // Both the list and the count must be right when the emit returns; there is no waiting
        // here.
        Q_EMIT opener.changed();
        QCOMPARE(titles(), QStringList{"Update p2"});
        QCOMPARE(summary(), "1 new update for your family.");
    }

    // The first click starts closing the screen, and a second one that arrives meanwhile must
    // neither change the result nor send another read.
    void onlyTheFirstChoiceOpens()
    {
        answer(kCentreRoute, {inboxItem("n1"), inboxItem("n2")});
        open(true);
        QTRY_COMPARE(cards().size(), 2);
        // Both cards are taken before the first click, so the second click doesn't depend on what
        // the list holds by then.
        const QList<QWidget *> both = cards();
        QTest::mouseClick(both.at(0), Qt::LeftButton);
        QTest::mouseClick(both.at(1), Qt::LeftButton);
        QTRY_VERIFY(m_result.has_value());
        QCOMPARE(m_result->toMap().value("id").toString(), "n1");
        // The read may go out after the result is set, hence the wait.
        QTRY_COMPARE(reads(), 1);
        QCOMPARE(m_backend.lastRequest().path, kCentreRoute + "/n1/read");
        QCOMPARE(m_navigator->depth(), 1);
    }

    // Choosing a report returns the item like other cards, but the screen itself sends no read
    // request for it.
    void reportClosesWithoutARead()
    {
        answer(kParentRoute, {inboxItem("r1", {{"destination", "report"}})});
        open(false);
        QTRY_COMPARE(cards().size(), 1);
        QCOMPARE(m_screen->findChild<QLabel *>("inboxCardAction")->text(), "Read report →");
        QTest::mouseClick(cards().first(), Qt::LeftButton);
        QTRY_VERIFY(m_result.has_value());
        QCOMPARE(m_result->toMap().value("id").toString(), "r1");
        QCOMPARE(reads(), 0);
    }

    void backClosesWithNothing()
    {
        answer(kCentreRoute, {});
        open(true);
        QTRY_VERIFY(emptyShown());
        m_screen->findChild<QPushButton *>("inboxBack")->click();
        QTRY_VERIFY(m_result.has_value());
        // The result is present but invalid, which tells a plain close apart from a screen that is
        // still open.
        QVERIFY(!m_result->isValid());
    }

    // In the parent inbox a lesson card names the student, with the spaces around "  Ann "
    // trimmed, and has a play button and no time. The same item in the centre inbox keeps the
    // plain title and gets an action label instead.
    void parentLessonCardPlaysNow()
    {
        const QJsonObject lesson = inboxItem("l1", {{"destination", "lesson"}, {"studentName", "  Ann "}});
        answer(kParentRoute, {lesson});
        // Unlike in the other tests the window is really shown, because the button must be laid
        // out and visible before its pixels are grabbed.
        m_navigator->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_navigator.get()));
        open(false);
        QTRY_COMPARE(titles(), QStringList{"New lesson for Ann"});
        QPushButton *play = m_screen->findChild<QPushButton *>("inboxPlayNow");
        QVERIFY(play);
        QVERIFY(!m_screen->findChild<QLabel *>("inboxCardTime"));
        // Its label reads against its own fill: the fill is the commonest colour of the drawn
        // button, the label's ink the colour farthest from it.
        QTRY_VERIFY(play->isVisible() && play->width() > 40);
        const QImage shot = play->grab().toImage();
        QHash<QRgb, int> counts;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                ++counts[shot.pixel(x, y)];
        QRgb fill = 0;
        // The starting value 0 needs no special case: value() returns 0 for a colour that isn't in
        // the table, so the first real colour replaces it.
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > counts.value(fill))
                fill = it.key();
        // A contrast ratio can't be lower than 1, the value for two equal colours. Blended pixels
        // at the letter edges lie between ink and fill, so taking the maximum ignores them.
        double best = 1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            best = std::max(best, contrastRatio(QColor::fromRgb(fill), QColor::fromRgb(it.key())));
        QVERIFY2(best >= 4.5, qPrintable(QString::number(best)));
        m_screen->findChild<QPushButton *>("inboxPlayNow")->click();
        QTRY_VERIFY(m_result.has_value());
        QCOMPARE(m_result->toMap().value("id").toString(), "l1");

        answer(kCentreRoute, {lesson});
        open(true);
        QTRY_COMPARE(titles(), QStringList{"Update l1"});
        QVERIFY(!m_screen->findChild<QPushButton *>("inboxPlayNow"));
        QCOMPARE(m_screen->findChild<QLabel *>("inboxCardAction")->text(), "Open lesson →");
    }

    // Measured from 5 March 2026, 12:00. Calendar days decide, not elapsed hours: 4 March 00:00 is
    // 36 hours back and still "Yesterday", and 18:30 on the same day is "Today" though it lies
    // ahead. A missing or unreadable createdAt gives empty text, and created_at is not used in its
    // place.
    void timeText_data()
    {
        QTest::addColumn<QVariantMap>("item");
        QTest::addColumn<QString>("text");
        QTest::newRow("today") << QVariantMap{{"createdAt", "2026-03-05T08:05:00"}} << "Today · 08:05";
        QTest::newRow("later today") << QVariantMap{{"createdAt", "2026-03-05T18:30:00"}} << "Today · 18:30";
        QTest::newRow("yesterday") << QVariantMap{{"createdAt", "2026-03-04T23:00:00"}} << "Yesterday · 23:00";
        QTest::newRow("yesterday midnight") << QVariantMap{{"createdAt", "2026-03-04T00:00:00"}} << "Yesterday · 00:00";
        QTest::newRow("earlier") << QVariantMap{{"createdAt", "2026-03-03T10:00:00"}} << "3 Mar · 10:00";
        QTest::newRow("only created_at") << QVariantMap{{"created_at", "2026-03-05T08:05:00"}} << "";
        QTest::newRow("unreadable") << QVariantMap{{"createdAt", "soon"}} << "";
    }

    void timeText()
    {
        QFETCH(QVariantMap, item);
        QFETCH(QString, text);
        // The current time is an argument, so the result doesn't depend on the day the test runs.
        QCOMPARE(inboxTimeText(item, QDateTime(QDate(2026, 3, 5), QTime(12, 0))), text);
    }

    // A failed refresh adds the notice but keeps the cards from the last good read. Retry sends
    // exactly one GET, and its success takes the notice away.
    void failedRefreshKeepsTheCards()
    {
        answer(kCentreRoute, {inboxItem("n1")});
        open(true);
        QTRY_COMPARE(titles(), QStringList{"Update n1"});
        m_backend.overrideRoute("GET", kCentreRoute, FakeReply::empty(500));
        m_screen->findChild<QPushButton *>("inboxRefresh")->click();
        QTRY_VERIFY(failureShown());
        QCOMPARE(titles(), QStringList{"Update n1"});

        answer(kCentreRoute, {inboxItem("n1"), inboxItem("n2")});
        const int before = gets(kCentreRoute);
        button("Retry")->click();
        QTRY_COMPARE(titles().size(), 2);
        QCOMPARE(gets(kCentreRoute), before + 1);
        QVERIFY(!failureShown());
    }

    // A failed refresh cannot tell whether anything new arrived, so it claims nothing.
    void aFailedRefreshIsNotCaughtUp()
    {
        answer(kCentreRoute, {});
        open(true);
        // The spinner going away marks the end of the first load, after which the summary can be
        // read.
        QTRY_VERIFY(!spinnerShown());
        QCOMPARE(summary(), "You’re all caught up.");
        m_backend.overrideRoute("GET", kCentreRoute, FakeReply::empty(500));
        m_screen->findChild<QPushButton *>("inboxRefresh")->click();
        QTRY_VERIFY(failureShown());
        // The label is hidden as a whole, so its text is not what is checked here.
        QVERIFY(m_screen->findChild<QLabel *>(QStringLiteral("inboxSummary"))->isHidden());
    }

    // With neither saved nor loaded items the failure notice and the empty block appear together,
    // and the spinner must not stay.
    void failureWithNothingLoadedShowsTheEmptyBlock()
    {
        m_backend.overrideRoute("GET", kParentRoute, FakeReply::empty(500));
        open(false);
        QTRY_VERIFY(failureShown());
        QVERIFY(emptyShown());
        QVERIFY(!spinnerShown());
    }

    // When the session revision moves on, the screen drops its items, shows the failure notice and
    // stops polling. Retry must not read either, as this screen belongs to the session it was
    // opened in.
    void revisionStepEmptiesAndStopsReading()
    {
        answer(kCentreRoute, {inboxItem("n1")});
        // At 30 ms a poll that was still running would soon send a request.
        open(true, {}, nullptr, std::nullopt, std::chrono::milliseconds(30));
        QTRY_COMPARE(titles().size(), 1);
        SessionScopeChanges::sessionChanged(true);
        QVERIFY(titles().isEmpty());
        QVERIFY(failureShown());
        QVERIFY(!m_screen->controller().polling());
        const int before = gets(kCentreRoute);
        button("Retry")->click();
        QCOMPARE(gets(kCentreRoute), before);
    }

    void pollRunsOnlyWhileOnTop()
    {
        // With a freshness of zero no earlier answer counts as recent, so a poll tick really leads
        // to a GET.
        m_freshFor = std::chrono::milliseconds(0);
        answer(kCentreRoute, {inboxItem("n1")});
        open(true, {}, nullptr, std::nullopt, std::chrono::milliseconds(30));
        QTRY_VERIFY(gets(kCentreRoute) >= 3);

        ErrorZone::launch(m_navigator->push(new QWidget));
        // The poll timer is a child of the controller and is watched directly: its ticks show that
        // there were chances to read while the page was covered.
        QTimer *poll = m_screen->controller().findChild<QTimer *>();
        QSignalSpy ticks(poll, &QTimer::timeout);
        // A read sent just before the page was covered may still be on its way: count once it
        // has ended.
        QTRY_VERIFY(ticks.size() >= 1 && !m_screen->controller().busy() && !m_screen->controller().loading());
        const int covered = gets(kCentreRoute);
        // The timer goes on ticking under the covering page, and further ticks must add no GET.
        // Without this wait an unchanged count would prove nothing.
        QTRY_VERIFY(ticks.size() >= 4);
        QCOMPARE(gets(kCentreRoute), covered);

        m_navigator->pop();
        // Uncovering the page is enough for reading to resume; no refresh is asked for.
        QTRY_VERIFY(gets(kCentreRoute) > covered);
    }
};

KESTROVA_WIDGET_TEST_MAIN(ActivityInboxScreenTest)

#include "activity_inbox_screen_test.moc"

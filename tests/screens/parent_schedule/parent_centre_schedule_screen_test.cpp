/*
 * Drives the parent schedule page through a real navigator while a fake backend answers its reads
 * and posts, then checks what the page draws, sends, exports and opens. A test routes the replies,
 * calls open() and waits on settled() before it looks at widgets, because loading and drawing run
 * on the event loop. Checks go through two views of the same page: its controller by way of
 * state(), and its visible widgets by way of shown(), button(), texts() and cards(). The clock,
 * preferences, launcher and session are process-wide, so init() sets them for each test and
 * cleanup() takes the page down before it puts most of them back.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_backend.h"
#include "quiet_session_reports.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/desktop_files.h"
#include "platform/preferences.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "screens/parent_schedule/parent_centre_schedule_screen.h"
#include "screens/parent_schedule/parent_schedule_views.h"
#include "features/reports/report_cards/report_card_pdf_preview.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeZone>

#include <libical/ical.h>

#include <memory>

// Lets a FakeReply travel in a QVariant, which is how QTest stores the "reply" column of
// aRefusedAnswerShowsTheCentresWords_data().
Q_DECLARE_METATYPE(FakeReply)

namespace {
// Wednesday 7 January 2026, 10:00 at the centre.
const QDateTime kScreenNow(QDate(2026, 1, 7), QTime(8, 0), QTimeZone::utc());

// Builds one lesson as the backend would send it. Keys in extra are inserted last and so replace a
// default of the same name or add a new one, as {"status", "cancelled"} does. The end time stays
// 16:00 whatever the slot, unless extra changes it.
QJsonObject screenLesson(const QString &learner, const QString &day, const QString &slot, QJsonObject extra = {})
{
    QJsonObject lesson{{"studentSlug", learner}, {"centreId", "c1"},   {"day", day},
                       {"slot", slot},          {"endTime", "16:00"}, {"classSessionName", "Phonics"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        lesson.insert(it.key(), it.value());
    return lesson;
}

// Wraps lessons in a successful reply. With fresh false the requestsAvailable key is left out
// altogether, not sent as false.
FakeReply screenReply(const QJsonArray &items, bool fresh = true)
{
    QJsonObject body{{"source", "centre_roster"}, {"items", items}};
    if (fresh)
        body.insert("requestsAvailable", true);
    return FakeReply::json(body);
}

// Routing and counting both build the path here, so reads() counts exactly the requests that the
// test's routes answer.
QString schedulePath(const QString &learner)
{
    return QStringLiteral("/v1/app/students/%1/centre-schedule").arg(learner);
}

// The child's centre is "c1", the same id screenLesson() puts in each lesson, so children and
// lessons agree on the centre.
ParentScheduleStudent screenChild(const QString &id, const QString &name)
{
    return ParentScheduleStudent{id, name, QString(), {}, QStringLiteral("c1")};
}
} // namespace

// The centre schedule page on a real navigator against the fake node API, with a signed-in
// session, the real preferences and a settable clock.
class ParentCentreScheduleScreenTest : public QObject
{
    Q_OBJECT

    FakeBackend m_cloud;
    // Declared before the manager that is signed in with it, so it is destroyed after the manager
    // even if cleanup() stops early.
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;
    std::unique_ptr<Navigator> m_navigator;
    // Turns null by itself when the page is deleted, which lets a test wait for a popped page to
    // be gone and lets settled() and drawn() fail quietly without one.
    QPointer<ParentCentreScheduleScreen> m_screen;
    // Every URL handed to the launcher, in order, also when the launcher then reports failure.
    QList<QUrl> m_opened;
    // What the fake launcher answers; set to false to play a desktop that cannot open the link.
    bool m_openerWorks = true;

    int reads(const QString &learner) const { return m_cloud.requestCount("GET", schedulePath(learner)); }
    int answers() const { return m_cloud.requestCount("POST", QStringLiteral("/v1/app/schedule-requests")); }

    // Pushes a new page and returns at once: the push is launched, not awaited, so nothing has to
    // be loaded or drawn yet. It also repoints m_screen, and state() and the widget helpers follow
    // the newest page from then on. Tests that watch the timer pass a short period; the others
    // keep the controller's own.
    ParentCentreScheduleScreen *open(const QList<ParentScheduleStudent> &students,
                                     std::optional<QDate> initialDay = std::nullopt, bool fridgeRoster = false,
                                     bool readOnly = false, const QString &centreName = QStringLiteral("Sunrise Centre"),
                                     std::chrono::milliseconds period = ParentCentreScheduleController::kRefreshPeriod)
    {
        m_screen = new ParentCentreScheduleScreen(students, initialDay, fridgeRoster, readOnly, centreName, {}, nullptr,
                                                  period);
        ErrorZone::launch(m_navigator->push(m_screen));
        return m_screen;
    }

    // Dereferences m_screen without a check, so it needs a living page.
    ParentCentreScheduleController &state() const { return *m_screen->controller(); }

    // The first load has ended and the page shows it.
    bool settled() const
    {
        // loading() is also false before the first load begins, so a generation above zero is
        // asked for as well. The pointer is tested first, since state() would follow it. Gives up
        // with false after ten seconds.
        return QTest::qWaitFor(
            [this] { return m_screen && !state().loading() && state().generation() > 0 && !m_screen->redrawPending(); },
            10000);
    }

    // The page shows the state as it stands.
    bool drawn() const
    {
        // Says nothing about loading: it is for changes made straight on the controller, such as
        // selectDay(), and for redraws that follow a finished action.
        return QTest::qWaitFor([this] { return m_screen && !m_screen->redrawPending(); }, 5000);
    }

    // Finds widgets by object name and keeps those that would show if the page did. isVisibleTo()
    // is measured against the page, not the screen, so the result does not depend on the page
    // itself being on top.
    template<typename T = QWidget>
    QList<T *> shown(const QString &name) const
    {
        QList<T *> found;
        for (T *widget : m_screen->findChildren<T *>(name)) {
            if (widget->isVisibleTo(m_screen))
                found << widget;
        }
        return found;
    }

    // Null while the button is hidden or not drawn yet, which is why the waits test the pointer
    // before asking isEnabled(). A redraw may replace the button, so tests look it up again for
    // each use.
    QPushButton *button(const QString &name) const
    {
        const QList<QPushButton *> found = shown<QPushButton>(name);
        return found.isEmpty() ? nullptr : found.first();
    }

    // Label texts alone; captions on buttons are not among them. contains() on the result matches
    // a whole label, not a part of one.
    QStringList texts() const
    {
        QStringList found;
        for (QLabel *label : m_screen->findChildren<QLabel *>())
            if (label->isVisibleTo(m_screen))
                found << label->text();
        return found;
    }

    // A null name makes findChildren() match any object name, so this returns the visible cards of
    // all lessons. They come in child order, not sorted by position.
    QList<ParentCentreLessonCard *> cards() const { return shown<ParentCentreLessonCard>(QString()); }

private Q_SLOTS:
    // Order matters: the configuration must point at the fake backend before the session signs in,
    // and the clock must stand at its fixed time before a page asks for today.
    void init()
    {
        m_config = std::make_unique<AppConfigOverride>(m_cloud.baseUrl().toString());
        m_cloud.reset();
        m_cloud.clearRoutes();
        // The default answer to a parent's request is success; a test that wants a refusal
        // overrides this route.
        m_cloud.route("POST", QStringLiteral("/v1/app/schedule-requests"), FakeReply::json(QJsonObject{{"ok", true}}));
        m_manager = signInCentreTestSession(m_secure);
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        // Preferences are shared by the whole process, so without this a value kept by one test
        // would be there for the next.
        Preferences::instance().clear();
        Clock::setNow(kScreenNow);
        m_opened.clear();
        m_openerWorks = true;
        // Nothing leaves the test: the first callback notes the URL and reports m_openerWorks, the
        // second is a coroutine that succeeds at once.
        DesktopFiles::setLauncherForTesting({[this](const QUrl &url) {
                                                 m_opened << url;
                                                 return m_openerWorks;
                                             },
                                             [](QString) -> QCoro::Task<bool> { co_return true; }});
        m_navigator = std::make_unique<Navigator>(RouteTable{});
        // A blank page lies at the bottom, so popping the schedule page still leaves the navigator
        // with something to show.
        m_navigator->replaceAll(new QWidget);
        // A fixed size keeps layout checks repeatable: cardsKeepTheirOwnHeight() needs room for
        // two cards in a row, theAnsweredCardStaysInView() needs a page taller than the view.
        m_navigator->resize(1100, 900);
        m_navigator->show();
    }

    // Takes things down from the outside in. Open dialogs are rejected and held replies released
    // first, because a task waiting on either could not end; then the navigator goes with its
    // pages.
    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(widget))
                dialog->reject();
        }
        m_cloud.releaseHeld();
        m_navigator.reset();
        // Waits until no launched task is left, since one still running could use the session or
        // launcher being reset below. QVERIFY returns on failure, so those resets run only after
        // this count has reached zero.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 20000));
        DesktopFiles::resetLauncherForTesting();
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        m_config.reset();
        Clock::reset();
    }

    // No route is set for a schedule read here. The load still has to end and raise the generation
    // for settled() to pass, even with no child to load.
    void withoutChildrenNothingCanBeMade()
    {
        open({});
        QVERIFY(settled());
        QTRY_VERIFY2(texts().contains(QStringLiteral("Your family’s lessons")), qPrintable(texts().join("|")));
        QVERIFY(texts().contains(QStringLiteral("Your centre’s lessons will appear here for your linked children.")));
        QVERIFY(!button("fridgeRoster")->isEnabled());
        QVERIFY(!button("exportCalendar")->isEnabled());
        // The fixed clock stands on Wednesday 7 January, so its week runs from Monday the 5th to
        // Sunday the 11th.
        QCOMPARE(shown<QLabel>("scheduleRange").first()->text(), QStringLiteral("5 Jan – 11 Jan 2026"));
    }

    // With one child the title carries the name and no heading is drawn; with two the title turns
    // general and each child gets a heading, even Ben, who has no lessons.
    void oneChildOrSeveral_data()
    {
        QTest::addColumn<int>("children");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("headings");
        QTest::newRow("one") << 1 << "Ava’s lessons" << 0;
        QTest::newRow("two") << 2 << "Your family’s lessons" << 2;
    }
    void oneChildOrSeveral()
    {
        QFETCH(int, children);
        QFETCH(QString, title);
        QFETCH(int, headings);
        m_cloud.route("GET", schedulePath("ava"), screenReply({screenLesson("ava", "2026-01-08", "15:00")}));
        m_cloud.route("GET", schedulePath("ben"), screenReply({}));
        QList<ParentScheduleStudent> students{screenChild("ava", "Ava"), screenChild("ben", "Ben")};
        // mid(0, children) cuts the list to the row's count. The empty centre name makes the page
        // fall back to "Your centre", checked below.
        open(students.mid(0, children), std::nullopt, false, false, QString());
        QVERIFY(settled());
        QTRY_VERIFY(texts().contains(title));
        QVERIFY(texts().contains(QStringLiteral("Your centre")));
        QCOMPARE(shown<QLabel>("studentHeading").size(), headings);
        QCOMPARE(cards().size(), 1);
        QVERIFY(button("fridgeRoster")->isEnabled());
        QVERIFY(button("exportCalendar")->isEnabled());
    }

    // One read covers the shown week and the one after, here 5 to 18 January, so a step forward is
    // drawn from what is already held and the read count stays at one.
    void nextWeekComesFromTheLoadedCopy()
    {
        m_cloud.route("GET", schedulePath("ava"),
                      screenReply({screenLesson("ava", "2026-01-08", "15:00"), screenLesson("ava", "2026-01-15", "15:00"),
                                   screenLesson("ava", "2026-01-16", "15:00")}));
        open({screenChild("ava", "Ava")});
        QVERIFY(settled());
        QCOMPARE(m_cloud.lastRequest().queryValue("fromDay"), QStringLiteral("2026-01-05"));
        QCOMPARE(m_cloud.lastRequest().queryValue("toDay"), QStringLiteral("2026-01-18"));
        state().selectDay(QDate(2026, 1, 8));
        QVERIFY(drawn());
        QCOMPARE(cards().size(), 1);
        // The step must also drop the chosen day. Were 8 January still selected, the lessons of
        // the 15th and 16th would not both show.
        QTest::mouseClick(button("nextWeek"), Qt::LeftButton);
        QTRY_COMPARE(shown<QLabel>("scheduleRange").first()->text(), QStringLiteral("12 Jan – 18 Jan 2026"));
        QVERIFY(!state().selectedDay());
        QTRY_COMPARE(cards().size(), 2);
        QCOMPARE(reads("ava"), 1);

        // A day of that week without lessons.
        state().selectDay(QDate(2026, 1, 14));
        QTRY_VERIFY(!shown<QLabel>("noLessonsOnDay").isEmpty());
        QVERIFY(cards().isEmpty());
    }

    // An invalid QDate stands for "no initial day", since a QTest column cannot leave its value
    // out. 18 February 2026 is a Wednesday, so its week starts on Monday the 16th.
    void theShownWeekFollowsTheInitialDayOrTheCentresToday_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDate>("initialDay");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("range");
        QTest::newRow("a later month") << kScreenNow << QDate(2026, 2, 18) << "2026-02-16" << "16 Feb – 22 Feb 2026";
        // 22:30 UTC on Sunday is already Monday at the centre.
        QTest::newRow("centre midnight") << QDateTime(QDate(2026, 1, 11), QTime(22, 30), QTimeZone::utc()) << QDate()
                                         << "2026-01-12" << "12 Jan – 18 Jan 2026";
    }
    void theShownWeekFollowsTheInitialDayOrTheCentresToday()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDate, initialDay);
        QFETCH(QString, from);
        QFETCH(QString, range);
        Clock::setNow(now);
        m_cloud.route("GET", schedulePath("ava"), screenReply({screenLesson("ava", from, "15:00")}));
        // The invalid date is turned into nullopt here, so the page is really opened without a day
        // and not with an invalid one.
        open({screenChild("ava", "Ava")}, initialDay.isValid() ? std::optional<QDate>(initialDay) : std::nullopt);
        QVERIFY(settled());
        QCOMPARE(m_cloud.lastRequest().queryValue("fromDay"), from);
        QTRY_COMPARE(shown<QLabel>("scheduleRange").first()->text(), range);
        QCOMPARE(state().selectedDay(), initialDay.isValid() ? std::optional<QDate>(initialDay) : std::nullopt);
        // Cards are checked only without an initial day. The lesson lies on the Monday, which is
        // the centre's today in that row; the other row opens with 18 February selected, a day
        // without a lesson.
        if (!initialDay.isValid()) {
            // The centre's today carries the tag.
            QTRY_COMPARE(cards().size(), 1);
            QVERIFY(texts().contains(QStringLiteral("TODAY")));
        }
    }

    // Two lessons, each unfit for export in its own way: the first is cancelled, the second has
    // the slot "after school", which is no clock time. Both get a card, but only the second is
    // counted for its day.
    void cancelledLessonsShowButDoNotCount()
    {
        m_cloud.route("GET", schedulePath("ava"),
                      screenReply({screenLesson("ava", "2026-01-08", "15:00", {{"status", "cancelled"}}),
                                   screenLesson("ava", "2026-01-09", "after school")}));
        open({screenChild("ava", "Ava")});
        QVERIFY(settled());
        QTRY_COMPARE(cards().size(), 2);
        // value() gives 0 for a missing key too, so this holds whether the cancelled day is
        // counted as zero or not listed at all.
        QVERIFY(state().dayCounts().value("2026-01-08") == 0);
        QCOMPARE(state().dayCounts().value("2026-01-09"), 1);
        QVERIFY(shown<QPushButton>("googleCalendar").isEmpty());
        QVERIFY(texts().contains(QStringLiteral("Cancelled")));
        // No readable time and no live lesson: nothing to export.
        QVERIFY(!button("exportCalendar")->isEnabled());
        QVERIFY(button("fridgeRoster")->isEnabled());
    }

    void aSavedCopyOffersNoAnswers_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("parent") << false;
        QTest::newRow("read-only") << true;
    }
    // Needs two visits. The first loads well and leaves a copy behind; the second meets a 500 and
    // has to show that copy, with a failure notice and without answer buttons.
    void aSavedCopyOffersNoAnswers()
    {
        QFETCH(bool, readOnly);
        m_cloud.route("GET", schedulePath("ava"), screenReply({screenLesson("ava", "2026-01-08", "15:00")}));
        open({screenChild("ava", "Ava")});
        QVERIFY(settled());
        QTRY_VERIFY(cards().size() == 1 && cards().first()->attendingButton());
        m_navigator->pop();
        // The first page must be gone before open() repoints m_screen, or two schedule pages would
        // be alive at once.
        QTRY_VERIFY(!m_screen);

        m_cloud.overrideRoute("GET", schedulePath("ava"), FakeReply::json(QJsonObject{{"error", "down"}}, 500));
        open({screenChild("ava", "Ava")}, std::nullopt, false, readOnly);
        QVERIFY(settled());
        QTRY_COMPARE(shown<QWidget>("scheduleFailed").size(), 1);
        QTRY_COMPARE(cards().size(), 1);
        QVERIFY(!cards().first()->attendingButton());
        // The note about answers is for a parent who could otherwise have given one; a read-only
        // viewer does not get it. Export and roster stay off in both rows.
        QCOMPARE(shown<QLabel>("savedResponsesNote").size(), readOnly ? 0 : 1);
        QVERIFY(!button("exportCalendar")->isEnabled());
        QVERIFY(!button("fridgeRoster")->isEnabled());
    }

    void anAnswerIsSentOnceAndShownAtOnce()
    {
        m_cloud.route("GET", schedulePath("ava"), screenReply({screenLesson("ava", "2026-01-08", "15:00")}));
        open({screenChild("ava", "Ava")});
        QVERIFY(settled());
        QTRY_VERIFY(cards().size() == 1 && cards().first()->attendingButton());
        // The reload after the answer is held, so what shows comes from the answer itself.
        FakeReply later = screenReply({screenLesson("ava", "2026-01-08", "15:00")});
        m_cloud.overrideRoute("GET", schedulePath("ava"), later.heldUntilReleased());
        // The pointer is kept so that both clicks hit the same button, as a double click would,
        // and not a card drawn anew in between.
        ParentAnswerButton *attending = cards().first()->attendingButton();
        QTest::mouseClick(attending, Qt::LeftButton);
        QTest::mouseClick(attending, Qt::LeftButton);
        // The held request is the reload that follows the answer. Once it has arrived the answer
        // has been dealt with, so a count of one shows that the second click sent nothing.
        QTRY_COMPARE(m_cloud.heldCount(), 1);
        QCOMPARE(answers(), 1);
        QTRY_VERIFY(texts().contains(QStringLiteral("You marked attending")));
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Your centre has been told you’re attending."));
        m_cloud.releaseHeld();
        QVERIFY(settled());
    }

    // A 409 carries words meant for the parent and they are shown unchanged, "<b>" included. A 500
    // gives the fixed message instead, and its "boom" is not shown.
    void aRefusedAnswerShowsTheCentresWords_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("409") << FakeReply::json(QJsonObject{{"error", "This lesson is full <b>"}}, 409)
                             << "This lesson is full <b>";
        QTest::newRow("500") << FakeReply::json(QJsonObject{{"error", "boom"}}, 500)
                             << ParentCentreScheduleController::kAnswerFailed;
    }
    void aRefusedAnswerShowsTheCentresWords()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        m_cloud.route("GET", schedulePath("ava"), screenReply({screenLesson("ava", "2026-01-08", "15:00")}));
        m_cloud.overrideRoute("POST", QStringLiteral("/v1/app/schedule-requests"), reply);
        open({screenChild("ava", "Ava")});
        QVERIFY(settled());
        QTRY_VERIFY(cards().size() == 1 && cards().first()->homeButton());
        QTest::mouseClick(cards().first()->homeButton(), Qt::LeftButton);
        QTRY_COMPARE(m_navigator->snackBarMessage(), message);
        // A refusal must leave no trace: the lesson is no longer marked as being answered, and its
        // card does not claim a request was made.
        QVERIFY(state().answering().isEmpty());
        QVERIFY(!texts().contains(QStringLiteral("Home lesson requested")));
    }

    // The page is opened with a wish for the roster. While Ben's read fails the wish waits; the
    // retry that loads him fulfils it, once.
    void theRosterOpensOnceEveryChildLoaded()
    {
        m_cloud.route("GET", schedulePath("ava"), screenReply({screenLesson("ava", "2026-01-08", "15:00")}));
        m_cloud.overrideRoute("GET", schedulePath("ben"), FakeReply::json(QJsonObject{}, 500));
        open({screenChild("ava", "Ava"), screenChild("ben", "Ben")}, std::nullopt, true);
        QVERIFY(settled());
        QVERIFY(!state().fridgeOpened());
        QVERIFY(m_navigator->topPage() == m_screen);

        m_cloud.reset();
        m_cloud.route("GET", schedulePath("ben"), screenReply({}));
        QTRY_VERIFY(button("scheduleRetry") && button("scheduleRetry")->isEnabled());
        QTest::mouseClick(button("scheduleRetry"), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<ParentFridgeRosterPage *>(m_navigator->topPage()));
        // The controller stays busy for as long as the roster page is up, and is free again only
        // after the pop.
        QVERIFY(state().busy());
        m_navigator->pop();
        QTRY_VERIFY(m_navigator->topPage() == m_screen);
        QTRY_VERIFY(!state().busy());
        // A further forced load must not open the roster a second time. The short wait gives a
        // wrongly queued push time to appear before the top page is checked.
        awaitTask(state().load(true));
        QTest::qWait(50);
        QVERIFY(m_navigator->topPage() == m_screen);
    }

    // The roster page on its dark backdrop: the title once, a light back arrow, and Print and
    // Share as labelled buttons with icons.
    void theRosterPageShowsItsActions()
    {
        m_cloud.route("GET", schedulePath("ava"), screenReply({screenLesson("ava", "2026-01-08", "15:00")}));
        open({screenChild("ava", "Ava")}, std::nullopt, true);
        ParentFridgeRosterPage *page = nullptr;
        // The page is pushed by the finished load, so it is waited for. Its preview comes later
        // still, once the PDF is made, hence the longer limit.
        QTRY_VERIFY((page = qobject_cast<ParentFridgeRosterPage *>(m_navigator->topPage())) != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(page->preview() != nullptr, 20000);
        // Counts the visible labels with the title. Both the page and the preview inside it could
        // show one, and the parent should see it once.
        const auto titles = [page] {
            int shown = 0;
            for (const QLabel *label : page->findChildren<QLabel *>()) {
                if (label->isVisibleTo(page) && label->text() == QStringLiteral("Your fridge roster"))
                    ++shown;
            }
            return shown;
        };
        // The preview joins the page on the next pass of the event loop.
        SharedReportPdfPreviewScreen *preview = page->preview();
        QTRY_VERIFY(preview->isVisibleTo(page));
        QCOMPARE(titles(), 1);
        const std::pair<QToolButton *, QString> actions[] = {{preview->shareButton(), QStringLiteral("Share")},
                                                             {preview->printButton(), QStringLiteral("Print")}};
        for (const auto &[action, label] : actions) {
            QVERIFY(action->isVisibleTo(page));
            QCOMPARE(action->text(), label);
            QCOMPARE(action->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
            QVERIFY(!action->icon().isNull());
            // The label's text must fit the button's width, or it would be cut short.
            QVERIFY(action->fontMetrics().horizontalAdvance(label) <= action->width());
        }
        // The back arrow is drawn light, to be seen on the dark page.
        const QImage arrow = preview->backButton()->icon().pixmap(QSize(22, 22)).toImage();
        // Counts the pixels that were really checked. An empty icon has none, and the loop alone
        // would then pass without having seen an arrow.
        int drawnPixels = 0;
        for (int y = 0; y < arrow.height(); ++y) {
            for (int x = 0; x < arrow.width(); ++x) {
                const QColor pixel = arrow.pixelColor(x, y);
                // Mostly transparent pixels are background or soft edges, whose colour says
                // nothing about how light the arrow looks.
                if (pixel.alpha() < 128)
                    continue;
                ++drawnPixels;
                QVERIFY(pixel.lightness() > 200);
            }
        }
        QVERIFY(drawnPixels > 10);
    }

    // Follows the export from the button through the share sheet to the file in the download
    // folder, then reads that file back with libical and counts its events.
    void theWeekExportsAsACalendarFile()
    {
        m_cloud.route("GET", schedulePath("ava"),
                      screenReply({screenLesson("ava", "2026-01-08", "15:00"), screenLesson("ava", "2026-01-09", "09:30"),
                                   screenLesson("ava", "2026-01-15", "15:00")}));
        open({screenChild("ava", "Ava")});
        QVERIFY(settled());
        QTRY_VERIFY(button("exportCalendar") && button("exportCalendar")->isEnabled());
        QTest::mouseClick(button("exportCalendar"), Qt::LeftButton);
        QDialog *sheet = nullptr;
        // The sheet opens from a running task, so it is waited for as the active modal widget. The
        // controller is busy until the sheet has been dealt with.
        QTRY_VERIFY((sheet = qobject_cast<QDialog *>(QApplication::activeModalWidget())) != nullptr);
        QVERIFY(sheet->findChild<QPushButton *>(QStringLiteral("shareOpen")));
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("shareOpen")), Qt::LeftButton);
        QTRY_VERIFY(!state().busy());

        const QString path =
            QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)).filePath("kestrova-lessons.ics");
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().toLocalFile(), path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        icalcomponent *calendar = icalparser_parse_string(text.constData());
        QVERIFY(calendar);
        int events = 0;
        // The first and next calls share a position kept inside the calendar, so nothing else may
        // walk its components during the loop. The parsed tree belongs to the caller and is freed
        // once, after counting.
        for (icalcomponent *event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
             event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
            ++events;
        icalcomponent_free(calendar);
        // The shown week only: next week's lesson is another week of the same booking anyway.
        QCOMPARE(events, 2);
        file.close();

        // A second export replaces the first under the same name, and is offered under it.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // The page may be drawn again after the first export, so the button is looked up afresh
        // and must be enabled before the second click.
        QTRY_VERIFY(drawn() && button("exportCalendar") && button("exportCalendar")->isEnabled());
        QTest::mouseClick(button("exportCalendar"), Qt::LeftButton);
        QTRY_VERIFY((sheet = qobject_cast<QDialog *>(QApplication::activeModalWidget())) != nullptr);
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("shareFileName"))->text(), QStringLiteral("kestrova-lessons.ics"));
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("shareOpen")), Qt::LeftButton);
        QTRY_VERIFY(!state().busy());
        QCOMPARE(m_opened.size(), 2);
        QCOMPARE(m_opened.last().toLocalFile(), path);
        // The pattern would also catch a copy saved beside the first under a numbered name, so a
        // single entry proves the file was replaced.
        QCOMPARE(QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation))
                     .entryList({QStringLiteral("kestrova-lessons*")}, QDir::Files),
                 QStringList{QStringLiteral("kestrova-lessons.ics")});
        QFile::remove(path);
    }

    // After an answer the page is drawn again; the answered card stays where the parent saw it.
    void theAnsweredCardStaysInView()
    {
        // Five days with three slots each make 15 cards, enough for the page to scroll. The day is
        // padded to two digits, so 7 gives "2026-01-07".
        QJsonArray lessons;
        for (int day = 7; day <= 11; ++day) {
            for (const char *slot : {"09:00", "11:00", "13:00"})
                lessons.append(screenLesson("ava", QStringLiteral("2026-01-%1").arg(day, 2, 10, QLatin1Char('0')),
                                            QString::fromLatin1(slot)));
        }
        m_cloud.route("GET", schedulePath("ava"), screenReply(lessons));
        open({screenChild("ava", "Ava")});
        QVERIFY(settled());
        QTRY_COMPARE(cards().size(), 15);
        // A card's object name joins centre, child, day and slot with bars, followed by two parts
        // that are empty for these lessons.
        const QString name = QStringLiteral("lesson-c1|ava|2026-01-10|11:00||");
        // Looks the card up on each call. A redraw can delete the old card, and a stored pointer
        // would then dangle.
        const auto card = [this, &name]() -> ParentCentreLessonCard * {
            const QList<ParentCentreLessonCard *> found = shown<ParentCentreLessonCard>(name);
            return found.isEmpty() ? nullptr : found.first();
        };
        QVERIFY(card());
        QScrollArea *area = nullptr;
        // Picks the scroll area that holds the card, since the page may contain others.
        for (QScrollArea *candidate : m_screen->findChildren<QScrollArea *>()) {
            if (candidate->widget() && candidate->widget()->isAncestorOf(card()))
                area = candidate;
        }
        QVERIFY(area);
        QScrollBar *bar = area->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 600);
        // Puts the card about 200 pixels below the top of the view. The position is then measured,
        // not assumed, because the bar clamps a value beyond its range.
        bar->setValue(card()->mapTo(area->widget(), QPoint(0, 0)).y() - 200);
        const int before = card()->mapTo(area->viewport(), QPoint(0, 0)).y();
        QTest::mouseClick(card()->attendingButton(), Qt::LeftButton);
        QTRY_VERIFY(texts().contains(QStringLiteral("You marked attending")));
        // Compared in viewport coordinates: the content may shift and the bar may move, as long as
        // the card ends up at the same height before the parent's eyes.
        QCOMPARE(card()->mapTo(area->viewport(), QPoint(0, 0)).y(), before);
        // The reload after the answer draws the page once more; the card stays put.
        QTRY_COMPARE(reads("ava"), 2);
        QVERIFY(settled());
        QVERIFY(drawn());
        QVERIFY(card());
        QCOMPARE(card()->mapTo(area->viewport(), QPoint(0, 0)).y(), before);
    }

    // Cards side by side keep their own height: a cancelled card has no answers to make room for.
    void cardsKeepTheirOwnHeight()
    {
        m_cloud.route("GET", schedulePath("ava"),
                      screenReply({screenLesson("ava", "2026-01-08", "09:00"),
                                   screenLesson("ava", "2026-01-08", "11:00", {{"status", "cancelled"}})}));
        open({screenChild("ava", "Ava")});
        QVERIFY(settled());
        QTRY_COMPARE(cards().size(), 2);
        QVERIFY(drawn());
        // From here on the local name hides the open() helper, so the page has to be opened before
        // this line.
        ParentCentreLessonCard *open = cards().at(0);
        ParentCentreLessonCard *cancelled = cards().at(1);
        // Equal tops show that the two cards share a row; otherwise the height comparison would
        // say nothing about stretching.
        QTRY_COMPARE(open->y(), cancelled->y());
        QVERIFY(cancelled->height() < open->height());
        // The height the card asks for itself: for its present width where its text wraps, else
        // its plain size hint. A card stretched to the row's height would be taller.
        const int own = cancelled->hasHeightForWidth() ? cancelled->heightForWidth(cancelled->width())
                                                       : cancelled->sizeHint().height();
        QCOMPARE(cancelled->height(), own);
    }

    // The same button is used twice, first with a launcher that works and then with one that
    // fails. The failure must be told in the snack bar and must not leave the controller busy.
    void aCalendarLinkThatCannotOpenIsTold()
    {
        m_cloud.route("GET", schedulePath("ava"), screenReply({screenLesson("ava", "2026-01-08", "15:00")}));
        open({screenChild("ava", "Ava")});
        QVERIFY(settled());
        QTRY_VERIFY(!shown<QPushButton>("googleCalendar").isEmpty());
        QTest::mouseClick(shown<QPushButton>("googleCalendar").first(), Qt::LeftButton);
        QTRY_VERIFY(!state().busy());
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().host(), QStringLiteral("calendar.google.com"));
        m_openerWorks = false;
        QTRY_VERIFY(!shown<QPushButton>("googleCalendar").isEmpty());
        QTest::mouseClick(shown<QPushButton>("googleCalendar").first(), Qt::LeftButton);
        QTRY_COMPARE(m_navigator->snackBarMessage(), ParentCentreScheduleController::kCalendarFailed);
        QVERIFY(!state().busy());
    }

    // First proves that the timer runs, by waiting for a second read, and only then that it pauses
    // under the roster page. Without the first half a timer that never fired would pass.
    void theTimerWaitsUnderAnotherPage()
    {
        m_cloud.route("GET", schedulePath("ava"), screenReply({screenLesson("ava", "2026-01-08", "15:00")}));
        // Longer than a read takes, so each tick's forced load ends before the next one starts.
        open({screenChild("ava", "Ava")}, std::nullopt, false, false, QString(), std::chrono::milliseconds(400));
        QVERIFY(settled());
        QTRY_VERIFY(reads("ava") >= 2);
        ErrorZone::launch(state().openFridgeRoster());
        QTRY_VERIFY(qobject_cast<ParentFridgeRosterPage *>(m_navigator->topPage()));
        // A read that began before the page went up ends first; none starts under it.
        QTRY_VERIFY(!state().loading());
        const int before = reads("ava");
        // Three ticks pass under the roster page.
        QTest::qWait(1300);
        QCOMPARE(reads("ava"), before);
        m_navigator->pop();
        // Reads must begin again once the page is back on top, so the pause is not a stop.
        QTRY_VERIFY(reads("ava") > before);
    }

    // A reload is caught halfway by a change of session scope. Its reply, released afterwards,
    // belongs to the earlier scope and must not bring lessons back.
    void anAccountChangeLeavesOnlyTheStaleText()
    {
        m_cloud.route("GET", schedulePath("ava"), screenReply({screenLesson("ava", "2026-01-08", "15:00")}));
        open({screenChild("ava", "Ava")});
        QVERIFY(settled());
        FakeReply late = screenReply({screenLesson("ava", "2026-01-09", "15:00")});
        m_cloud.overrideRoute("GET", schedulePath("ava"), late.heldUntilReleased());
        ErrorZone::launch(state().load(true));
        QTRY_COMPARE(m_cloud.heldCount(), 1);
        // Switched on and off again, so the flag ends as it began; the change itself is what makes
        // the page stale.
        SessionScopeChanges::setProtectedReturnPending(true);
        SessionScopeChanges::setProtectedReturnPending(false);
        QTRY_VERIFY(shown<QLabel>("scheduleStale").size() == 1);
        QCOMPARE(shown<QLabel>("scheduleStale").first()->text(), ParentCentreScheduleController::kStale);
        m_cloud.releaseHeld();
        // Gives the late reply time to arrive. The checks below are all about things that must not
        // happen, so without a wait they could pass too early.
        QTest::qWait(100);
        QVERIFY(state().schedules().isEmpty());
        QVERIFY(cards().isEmpty());
        QVERIFY(!m_screen->refreshButton()->isEnabled());
        QVERIFY(m_navigator->snackBarMessage().isEmpty());
    }
};

// Comes after the class because it names it. The moc output is included below since a class with
// Q_OBJECT that is defined in a .cpp has no header for moc to work from.
KESTROVA_WIDGET_TEST_MAIN(ParentCentreScheduleScreenTest)
#include "parent_centre_schedule_screen_test.moc"

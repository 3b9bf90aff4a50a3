/*
 * Drives ParentLessonLauncher from a parent's tap to the hand-over to a child, with a fake family
 * service and recording hooks in place of the real ends. Each test that launches first calls
 * showHome() for a navigator, then launcher() for the object under test, and reads the outcome
 * from the navigator and the m_ lists. A started lesson stays suspended in the startSharedPhone
 * hook until the test emits kidModeEnded, so the test decides when the child's turn is over. The
 * rules for choosing an assignment are also checked on their own, through centreLessonIntent() and
 * a data table.
 */
#include "family_test_session.h"
#include "quiet_session_reports.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "features/family/lesson_launch/centre_lesson_intent.h"
#include "features/family/hub/family_card_action_screen.h"
#include "features/family/hub/parent_lesson_launcher.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QMessageBox>
#include <QTest>

#include <qcoro/qcorosignal.h>

#include <memory>

class ParentLessonLaunchTest : public QObject
{
    Q_OBJECT

    FakeFamilyService m_service;
    SecureStorage m_secure;
    // Built from m_service and m_secure, so it is declared after them: members are destroyed in
    // reverse order, which takes the session down first.
    std::unique_ptr<FamilyTestSession> m_session;
    std::unique_ptr<Navigator> m_navigator;
    // One entry per call of the startSharedPhone hook; an entry is nullopt when that call carried
    // no lesson.
    QList<std::optional<ChildLearningIntent>> m_starts;
    int m_submissions = 0;

    // init() does not build the navigator, so a test must call this before it launches anything or
    // uses topScreen(), which dereferences m_navigator. The returned page is the one at depth 1
    // and serves as the context of the launches.
    QWidget *showHome()
    {
        m_navigator = std::make_unique<Navigator>(RouteTable());
        auto *home = new QWidget;
        home->setObjectName(QStringLiteral("home"));
        m_navigator->replaceAll(home);
        m_navigator->resize(900, 800);
        m_navigator->show();
        return home;
    }

    // What the assignments hook answers for a slug other than "broken"; a test fills it before
    // launching.
    QList<QJsonObject> m_assigned;
    QStringList m_viewed;
    QStringList m_assignmentReads;

    // The hooks write into this test object. adultReady is constantly true, so that gate never
    // holds up a launch here.
    std::unique_ptr<ParentLessonLauncher> launcher()
    {
        ParentLessonLauncher::Hooks hooks;
        hooks.adultReady = [] { return true; };
        hooks.onLessonSubmission = [this] { ++m_submissions; };
        hooks.assignments = [this](QString slug) -> QCoro::Task<QList<QJsonObject>> {
            m_assignmentReads.append(slug);
            // The co_return below makes this lambda a coroutine, so the error is stored in the
            // task and surfaces when the launcher awaits it, not at the call.
            if (slug == QLatin1String("broken"))
                throw StateError(QStringLiteral("offline"));
            co_return m_assigned;
        };
        hooks.markViewed = [this](QString assignmentId) -> QCoro::Task<> {
            // The id is recorded before the throw, so a test can see that the receipt was
            // attempted although it fails each time. The co_return after the throw is never
            // reached, but without it the lambda would be no coroutine and the error would escape
            // from the call itself.
            m_viewed.append(assignmentId);
            throw StateError(QStringLiteral("The receipt failed."));
            co_return;
        };
        return std::make_unique<ParentLessonLauncher>(hooks);
    }

    // Null while the home page is on top, because qobject_cast rejects a page of another type.
    // That makes the result usable as a check that the card action screen is open.
    FamilyCardActionScreen *topScreen() const { return qobject_cast<FamilyCardActionScreen *>(m_navigator->topPage()); }

Q_SIGNALS:
    // Stands for the end of the child's turn: the startSharedPhone hook awaits it.
    void kidModeEnded();

private Q_SLOTS:
    void init()
    {
        m_session = std::make_unique<FamilyTestSession>(m_service, m_secure);
        m_service.setFamilies({QJsonObject{{"id", "f1"}, {"name", "Mokoena"}, {"capabilities", QJsonObject{{"linkPlayers", true}}}}});
        m_starts.clear();
        m_submissions = 0;
        m_assigned.clear();
        m_viewed.clear();
        m_assignmentReads.clear();
        // The hooks object is reached through instance() and outlives a single test, so this is
        // set anew here and cleared in cleanup().
        FamilyCardActionHooks::instance().startSharedPhone = [this](QWidget *, QString, QString, std::optional<ChildLearningIntent> intent,
                                                                    QString) -> QCoro::Task<> {
            // No suspension lies between the append and the await. Once a test sees the new entry
            // from its event loop, the hook is already waiting, and an emit of kidModeEnded cannot
            // come too early.
            m_starts.append(intent);
            co_await qCoro(this, &ParentLessonLaunchTest::kidModeEnded);
        };
    }

    void cleanup()
    {
        // The pages go first, while the hooks and the session they were opened with still exist.
        // Resetting the hooks then drops the lambda that holds this test object.
        m_navigator.reset();
        FamilyCardActionHooks::instance() = FamilyCardActionHooks();
        m_session.reset();
    }

    // A row expects one of three outcomes: an assignment id, a failure message, or neither when
    // there is no lesson at all.
    void centreLessonIntentRules_data()
    {
        QTest::addColumn<QList<QVariantMap>>("lessons");
        QTest::addColumn<QVariantMap>("selected");
        QTest::addColumn<QString>("assignment");
        QTest::addColumn<QString>("failure");
        const QString gone = QStringLiteral("This lesson is no longer available. Refresh your lessons and try again.");
        const QString invalid = QStringLiteral("This lesson is missing a valid assignment. Refresh your lessons and try again.");
        const QList<QVariantMap> two{{{"id", "first"}, {"status", "assigned"}}, {{"id", "second"}}};
        QTest::newRow("nothing") << QList<QVariantMap>() << QVariantMap() << QString() << QString();
        QTest::newRow("the first lesson") << two << QVariantMap() << "first" << QString();
        // The padded, mixed-case " In_Progress " must still count as a live status, and the
        // selected lesson goes before the first of the list.
        QTest::newRow("the selected task wins") << two << QVariantMap{{"id", "picked"}, {"status", " In_Progress "}} << "picked" << QString();
        QTest::newRow("assignmentId when no id") << QList<QVariantMap>{{{"assignmentId", "a-1_b"}}} << QVariantMap() << "a-1_b" << QString();
        QTest::newRow("an integer id") << QList<QVariantMap>{{{"id", 42}}} << QVariantMap() << "42" << QString();
        // A double without a fraction must give "42", not "42.0"; the 4.5 row below is refused
        // instead of being rounded.
        QTest::newRow("a whole number read from JSON") << QList<QVariantMap>{{{"id", 42.0}}} << QVariantMap() << "42" << QString();
        QTest::newRow("viewed") << QList<QVariantMap>{{{"id", "v"}, {"status", "viewed"}}} << QVariantMap() << "v" << QString();
        QTest::newRow("completed") << QList<QVariantMap>{{{"id", "c"}, {"status", "completed"}}} << QVariantMap() << QString() << gone;
        QTest::newRow("a path in the id") << QList<QVariantMap>{{{"id", "a/b"}}} << QVariantMap() << QString() << invalid;
        // With the next row this pins the length limit: 100 characters pass, 101 do not.
        QTest::newRow("101 characters") << QList<QVariantMap>{{{"id", QString(101, QLatin1Char('a'))}}} << QVariantMap() << QString() << invalid;
        QTest::newRow("100 characters") << QList<QVariantMap>{{{"id", QString(100, QLatin1Char('a'))}}} << QVariantMap()
                                        << QString(100, QLatin1Char('a')) << QString();
        // The id has to match as a whole. In a Qt regular expression a plain $ also matches before
        // a final line break and would let "abc\n" through.
        QTest::newRow("a trailing line break") << QList<QVariantMap>{{{"id", "abc\n"}}} << QVariantMap() << QString() << invalid;
        QTest::newRow("a fraction") << QList<QVariantMap>{{{"id", 4.5}}} << QVariantMap() << QString() << invalid;
        QTest::newRow("no id") << QList<QVariantMap>{{{"status", "pending"}}} << QVariantMap() << QString() << invalid;
    }

    void centreLessonIntentRules()
    {
        QFETCH(QList<QVariantMap>, lessons);
        QFETCH(QVariantMap, selected);
        QFETCH(QString, assignment);
        QFETCH(QString, failure);
        try
        {
            const std::optional<ChildLearningIntent> intent =
                centreLessonIntent(lessons, selected.isEmpty() ? std::nullopt : std::optional<QVariantMap>(selected));
            // Reached only when nothing was thrown, so a row that expects a failure stops here.
            // For the "nothing" row the next check then compares false with false.
            QVERIFY2(failure.isEmpty(), "no failure");
            QCOMPARE(intent.has_value(), !assignment.isEmpty());
            if (intent)
            {
                QCOMPARE(intent->destination, ChildLearningDestination::lesson);
                QCOMPARE(intent->assignmentId.value_or(QString()), assignment);
            }
        }
        catch (const FormatException &error)
        {
            // A row with no expected failure has an empty string here, so an unexpected exception
            // with a message fails the comparison.
            QCOMPARE(error.message(), failure);
        }
    }

    void aLessonStartsOnThisPhoneOnceAtATime()
    {
        QWidget *home = showHome();
        auto lessons = launcher();
        const QVariantMap learner{{"studentNumber", " S-7 "}, {"screen_name", "Lindiwe"}};
        const QList<QVariantMap> live{{{"id", "as-1"}, {"status", "assigned"}}};
        ErrorZone::launch(lessons->launchStudentLesson(home, learner, live));
        // Checked with no turn of the event loop in between: both flags must be set before the
        // launch first suspends, or a quick second tap would slip through.
        QVERIFY(lessons->launchingLesson());
        QVERIFY(lessons->openingChildAction());
        // A second tap during the launch does nothing.
        ErrorZone::launch(lessons->launchStudentLesson(home, learner, live));
        // Home plus one card action screen makes 2. The single link request checked further down
        // is the other sign that the second tap was dropped.
        QCOMPARE(m_navigator->depth(), 2);
        QVERIFY(topScreen());
        QCOMPARE(topScreen()->flow()->destination(), QStringLiteral("lesson"));

        QVERIFY(detail::spinUntil([this] { return m_starts.size() == 1; }, 10000));
        QCOMPARE(m_starts.first()->assignmentId.value_or(QString()), QStringLiteral("as-1"));
        const QList<FakeRequest> links = m_service.requests("/f1/players/link", "POST");
        QCOMPARE(links.size(), 1);
        // The learner came with studentNumber " S-7 " and no slug key: the number serves as the
        // slug, with its spaces trimmed.
        QCOMPARE(links.first().json().toObject(), (QJsonObject{{"kind", "student"}, {"studentSlug", "S-7"}}));
        Q_EMIT kidModeEnded();
        QVERIFY(detail::spinUntil([this] { return topScreen() && topScreen()->flow()->resumeTarget(); }, 10000));
        // The child's turn is over but the card action screen is still open, so no submission is
        // reported until it is popped.
        QCOMPARE(m_submissions, 0);

        // Closing the card action screen ends the launch and shows a lesson finished there.
        QVERIFY(m_navigator->maybePop());
        QVERIFY(detail::spinUntil([&lessons] { return !lessons->launchingLesson(); }, 10000));
        QVERIFY(!lessons->openingChildAction());
        QCOMPARE(m_submissions, 1);
    }

    void withoutALessonOrWithABadOneNothingStarts()
    {
        QWidget *home = showHome();
        auto lessons = launcher();
        const QVariantMap learner{{"slug", "s-8"}, {"name", "Ava"}};
        ErrorZone::launch(lessons->launchStudentLesson(home, learner, {}));
        QMessageBox *box = nullptr;
        // The launch waits for an answer to the box, so launchingLesson() stays true until OK is
        // clicked. The box must not block in exec(), or the test would never get to the click.
        QVERIFY(detail::spinUntil([&box] {
            box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            return box != nullptr;
        }, 10000));
        QCOMPARE(box->windowTitle(), ParentLessonLauncher::kNoLessonTitle);
        QCOMPARE(box->text(), ParentLessonLauncher::kNoLessonText);
        QVERIFY(lessons->launchingLesson());
        box->button(QMessageBox::Ok)->click();
        QVERIFY(detail::spinUntil([&lessons] { return !lessons->launchingLesson(); }, 10000));
        QCOMPARE(m_navigator->depth(), 1);

        ErrorZone::launch(lessons->launchStudentLesson(home, learner, {{{"id", "x"}, {"status", "canceled"}}}));
        // Read without spinning: a lesson that has ended is refused before the launch suspends,
        // and no screen is pushed.
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("This lesson is no longer available. Refresh your lessons and try again."));
        QVERIFY(!lessons->launchingLesson());
        QCOMPARE(m_navigator->depth(), 1);

        // A learner without a slug does nothing.
        ErrorZone::launch(lessons->launchStudentLesson(home, QVariantMap{{"name", "Ava"}}, {{{"id", "x"}}}));
        QVERIFY(!lessons->launchingLesson());
        QCOMPARE(m_navigator->depth(), 1);
        QCOMPARE(m_service.requestCount("/capabilities"), 0);
    }

    void aLessonUpdateStartsAnAssignedLesson_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("studentSlug");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<QString>("message");
        QTest::newRow("assigned on the node API") << "assigned" << "s-9" << true << QString();
        QTest::newRow("canceled") << "canceled" << "s-9" << false << ParentLessonLauncher::kLessonEnded;
        QTest::newRow("completed") << " Completed " << "s-9" << false << ParentLessonLauncher::kLessonEnded;
        QTest::newRow("the read fails") << "assigned" << "broken" << false << ParentLessonLauncher::kUpdateFailed;
    }

    void aLessonUpdateStartsAnAssignedLesson()
    {
        QFETCH(QString, status);
        QFETCH(QString, studentSlug);
        QFETCH(bool, starts);
        QFETCH(QString, message);
        QWidget *home = showHome();
        auto lessons = launcher();
        // The wanted lesson is second and carries its id under assignmentId, so the lookup has to
        // search the list and accept either key.
        m_assigned = {QJsonObject{{"id", "other"}}, QJsonObject{{"assignmentId", "n-1"}, {"status", status}}};
        // The update's own slug decides whose assignments are read: in the last row it is "broken"
        // while the learner passed below has "s-9", and the read is expected for "broken".
        const QVariantMap update{{"destination", "lesson"}, {"refId", "n-1"}, {"studentSlug", studentSlug}};
        // The live lessons do not hold it: the learner's assignments are read.
        ErrorZone::launch(lessons->openLessonUpdate(home, update, QVariantMap{{"slug", "s-9"}, {"name", "Ava"}},
                                                    {{{"id", "live-1"}}}));
        QVERIFY(detail::spinUntil([this] { return !m_assignmentReads.isEmpty(); }, 10000));
        QCOMPARE(m_assignmentReads, QStringList{studentSlug});
        if (starts)
        {
            QVERIFY(detail::spinUntil([this] { return m_starts.size() == 1; }, 10000));
            QCOMPARE(m_starts.first()->assignmentId.value_or(QString()), QStringLiteral("n-1"));
            // The receipt for n-1 threw, yet the lesson started: a failed receipt must not stop a
            // launch.
            QCOMPARE(m_viewed, QStringList{"n-1"});
            Q_EMIT kidModeEnded();
        }
        else
        {
            QVERIFY(detail::spinUntil([this, message] { return m_navigator->snackBarMessage() == message; }, 10000));
            // A refused or unreadable lesson must not be marked as viewed.
            QVERIFY(m_viewed.isEmpty());
            QCOMPARE(m_navigator->depth(), 1);
        }
    }
};

// The class has Q_OBJECT in a .cpp file, so the moc output has to be included after it.
KESTROVA_WIDGET_TEST_MAIN(ParentLessonLaunchTest)
#include "parent_lesson_launch_test.moc"

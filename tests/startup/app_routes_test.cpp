/*
 * Checks the route table returned by appRoutes() together with the Navigator that runs it: the
 * page class a route name builds, the argument values that reach that page, and how the stack
 * reacts to pushes, replacements, pops and back moves. Two table-driven tests open a route on a
 * fresh Navigator and inspect the resulting page through Qt's meta-object system or its labels.
 * The stack tests hold the outcome of a push in a SharedResult, so they can look at it before and
 * after the page closes. The rest cover the wrappers MyApp puts around its pages, the AppNav
 * shortcuts, the dashboard's use of the kept tenant config, and AppPerformance::measure. Session
 * state outlives a single test, so it is reset after each one.
 */
#include "await_task.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/content_pack_integration_scope.h"
#include "core/app_exception.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "core/performance/app_performance.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "features/family/kid_mode/shared_phone_boundary.h"
#include "features/family/public/parent_dashboard/parent_dashboard_screen.h"
#include "platform/preferences.h"
#include "startup/app_routes.h"
#include "startup/my_app.h"
#include "kit/ui/app_nav.h"
#include "kit/ui/kestrova_language_scope.h"

#include <QJsonDocument>
#include <QLabel>
#include <QMetaProperty>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

namespace {
// Builds route arguments from a JSON literal. Nested objects arrive as QVariantMap, arrays as
// QVariantList and null as a variant holding a null pointer. Text that does not parse, or whose
// top level is not an object, gives an empty map without an error, so a typo in a row quietly
// tests empty arguments.
QVariantMap map(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object().toVariantMap();
}

// The texts of the labels the page shows, in order.
QStringList shownTexts(QWidget *page)
{
    QStringList texts;
    for (QLabel *label : page->findChildren<QLabel *>()) {
        // isVisibleTo() asks whether the label would show once the page itself is shown, so the
        // answer does not depend on the page being on screen at that moment.
        if (label->isVisibleTo(page))
            texts.append(label->text());
    }
    return texts;
}

// What the page received: its readable properties beyond those of QWidget.
QVariantMap receivedArguments(QObject *page)
{
    QVariantMap received;
    const QMetaObject *meta = page->metaObject();
    // Property indexes start with those of the base classes, so counting from QWidget's total
    // skips everything declared by QObject and QWidget. A property added to a page class therefore
    // appears in this map, and the rows that expect that page must list it too.
    for (int i = QWidget::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        received.insert(QString::fromLatin1(property.name()), property.read(page));
    }
    return received;
}

// Takes base by value, so the caller's map is left as it was. Where both maps hold a key, the
// value from more wins: lessonDefaults with atHome true differs from lessonDefaults in that one
// entry.
QVariantMap with(QVariantMap base, const QVariantMap &more)
{
    base.insert(more);
    return base;
}

// Suspends once before answering, so the caller has to wait for a task that is really unfinished
// and not one that completes on the spot.
QCoro::Task<int> answerAfterTurn(int value)
{
    co_await yieldToEventLoop();
    co_return value;
}

// Throws after the suspension, so the error has to travel through the task to whoever awaits it
// and cannot escape from the plain call.
QCoro::Task<int> failAfterTurn()
{
    co_await yieldToEventLoop();
    throw StateError(QStringLiteral("boom"));
}
} // namespace

// QtTest runs each private slot as a test, feeds it the rows of the slot with the same name plus
// _data, and calls cleanup() after every row as well as after tests without rows.
class AppRoutesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        // parentDashboardReadsTheKeptConfig() binds a manager that is local to that test, so the
        // binding must not be carried into the next one.
        SessionRuntime::resetForTesting();
        // Waits resumed by closed pages finish before the next test (and before exit).
        QTest::qWait(1);
    }

    // The received column is compared as a whole map. A row must name each property the page adds
    // to QWidget, including those that keep their default, or the comparison fails.
    void routesBuildTheirScreens_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QVariantMap>("received");

        // Both are invalid variants and differ in role: none stands for a route opened without
        // arguments, absent for a page property that holds no value.
        const QVariant none;
        const QVariant absent;
        // useZentaroAccount has three states. This route and /register leave it unset, while the
        // three login routes in the loop below set it to false.
        QTest::newRow("/apiLogin") << "/apiLogin" << none << "AuthScreen"
                                   << QVariantMap{{"autoRestore", true}, {"initialTab", "login"}, {"useZentaroAccount", absent}};
        for (const char *route : {"/landing", "/parentAuth", "/homeLogin"})
            QTest::newRow(route) << route << none << "AuthScreen"
                                 << QVariantMap{{"autoRestore", true}, {"initialTab", "login"}, {"useZentaroAccount", false}};
        QTest::newRow("/register") << "/register" << none << "AuthScreen"
                                   << QVariantMap{{"autoRestore", true}, {"initialTab", "register"}, {"useZentaroAccount", absent}};
        QTest::newRow("/chatBotRegister") << "/chatBotRegister" << none << "ZentaroRegistrationFlowScreen" << QVariantMap{};

        const QVariantMap allOn{{"lessonsEnabled", true}, {"rosterEnabled", true}, {"evaluationsEnabled", true}};
        // The ids change type on the way: the number 12 stays a 64-bit integer as parentId, while
        // the number 34 reaches the page as the text "34".
        const QVariantMap dashboard =
            with(allOn, {{"parentId", qint64(12)}, {"franchiseId", "34"}, {"showAffiliationCard", false}});
        QTest::newRow("/parentDashboard typed") << "/parentDashboard"
                                                << QVariant(map(R"({"parentId":12,"franchiseId":34,"showAffiliationCard":false})"))
                                                << "ParentDashboardScreen" << dashboard;
        // A missing argument and one of the wrong type end in the same place. "x7" is not a
        // number, null is no id and [1] is not a boolean, so both ids stay unset and the card
        // keeps its default of true.
        const QVariantMap dashboardDefaults =
            with(allOn, {{"parentId", absent}, {"franchiseId", absent}, {"showAffiliationCard", true}});
        QTest::newRow("/homeDashboard defaults") << "/homeDashboard" << none << "ParentDashboardScreen" << dashboardDefaults;
        QTest::newRow("/parentDashboard wrong types")
            << "/parentDashboard" << QVariant(map(R"({"parentId":"x7","franchiseId":null,"showAffiliationCard":[1]})"))
            << "ParentDashboardScreen" << dashboardDefaults;
        // This route does not pass its arguments on: the row sends parentId 5 and
        // showAffiliationCard true, and the page still has no parentId and hides the card.
        const QVariantMap lead = with(allOn, {{"parentId", absent}, {"franchiseId", absent}, {"showAffiliationCard", false}});
        QTest::newRow("/leadParentHome") << "/leadParentHome" << QVariant(map(R"({"parentId":5,"showAffiliationCard":true})"))
                                         << "ParentDashboardScreen" << lead;

        QTest::newRow("/evaluationBooking defaults") << "/evaluationBooking" << none << "EvaluationBookingScreen"
                                                     << QVariantMap{{"parentId", absent}, {"franchiseId", ""}, {"franchiseName", "Centre"}};
        // Conversion works in both directions here: the text "8" becomes the number 8 for
        // parentId, and the number 9 becomes the text "9" for franchiseId.
        QTest::newRow("/evaluationBooking given") << "/evaluationBooking"
                                                  << QVariant(map(R"({"parentId":"8","franchiseId":9,"franchiseName":"North"})"))
                                                  << "EvaluationBookingScreen"
                                                  << QVariantMap{{"parentId", qint64(8)}, {"franchiseId", "9"}, {"franchiseName", "North"}};
        QTest::newRow("/arcade") << "/arcade" << none << "ArcadeScreen" << QVariantMap{{"initialTab", "ArcadeTab.games"}};
        // Only arcadeTab shows up among the page's properties; the learner's slug and name in the
        // same map do not.
        QTest::newRow("/arcade a learner's store") << "/arcade" << QVariant(map(R"({"slug":"ana","name":"Ana","arcadeTab":"store"})"))
                                                   << "ArcadeScreen" << QVariantMap{{"initialTab", "ArcadeTab.store"}};
        QTest::newRow("/memoryLevels") << "/memoryLevels" << QVariant(map(R"({"studentSlug":"kid-1"})")) << "MemoryLevelsPage"
                                       << QVariantMap{{"studentSlug", "kid-1"}, {"playerName", absent}};
        QTest::newRow("/institutionDashboard defaults") << "/institutionDashboard" << none << "InstitutionDashboard"
                                                        << QVariantMap{{"franchiseId", ""}, {"franchiseName", "Center"}, {"franchiseAvatar", ""}};
        QTest::newRow("/institutionDashboard given")
            << "/institutionDashboard" << QVariant(map(R"({"franchiseId":"c-1","franchiseName":"North","franchiseAvatar":"a.png"})"))
            << "InstitutionDashboard" << QVariantMap{{"franchiseId", "c-1"}, {"franchiseName", "North"}, {"franchiseAvatar", "a.png"}};

        // When studentData is present, its object alone becomes the student and neighbouring keys
        // such as "other" are dropped. The next row has no such key, so there the whole map is
        // taken as the student.
        QTest::newRow("/studentDashboard studentData")
            << "/studentDashboard" << QVariant(map(R"({"studentData":{"slug":"kid-1"},"other":1})")) << "StudentDashboard"
            << QVariantMap{{"studentData", QVariant(QJsonObject{{"slug", "kid-1"}})}, {"openedFromCentre", false}};
        QTest::newRow("/studentDashboard whole map") << "/studentDashboard" << QVariant(map(R"({"slug":"kid-2"})"))
                                                     << "StudentDashboard"
                                                     << QVariantMap{{"studentData", QVariant(QJsonObject{{"slug", "kid-2"}})},
                                                                    {"openedFromCentre", false}};

        // A missing grade falls back to 1. The row after this one also shows a numeric id of 3
        // turning into the text "3".
        QTest::newRow("/evaluate without grade") << "/evaluate" << QVariant(map(R"({"studentId":"kid-1"})")) << "EvaluationLinearScreen"
                                                 << QVariantMap{{"studentId", "kid-1"}, {"grade", 1}};
        QTest::newRow("/evaluate with grade") << "/evaluate" << QVariant(map(R"({"studentId":3,"grade":4})")) << "EvaluationLinearScreen"
                                              << QVariantMap{{"studentId", "3"}, {"grade", 4}};

        QTest::newRow("/reportCard") << "/reportCard" << QVariant(map(R"({"studentId":"kid-1","studentName":"Ava"})"))
                                     << "ReportCardScreen" << QVariantMap{{"studentId", "kid-1"}};
        // sharedOnly picks a different page class for the same route. A missing studentName
        // becomes an empty text and does not stop the page from opening.
        QTest::newRow("/reportCard sharedOnly, no name") << "/reportCard" << QVariant(map(R"({"studentId":"kid-1","sharedOnly":true})"))
                                                         << "ParentReportsScreen"
                                                         << QVariantMap{{"studentId", "kid-1"}, {"studentName", ""}};
        // The flag must be a real boolean: the text "true" leaves the route on ReportCardScreen.
        QTest::newRow("/reportCard sharedOnly as text is not true")
            << "/reportCard" << QVariant(map(R"({"studentId":"kid-1","sharedOnly":"true"})")) << "ReportCardScreen"
            << QVariantMap{{"studentId", "kid-1"}};

        // What the lesson page receives when nothing but a learner is given. Several rows reuse it
        // on purpose, since differently shaped arguments must all lead to the learner "kid-1".
        const QVariantMap lessonDefaults{{"learner", "kid-1"}, {"sessionId", absent}, {"franchiseId", absent},
                                         {"atHome", false}, {"assignmentDay", absent}, {"assignmentSlot", absent},
                                         {"storyLabel", absent}, {"lessonOverrides", absent}};
        QTest::newRow("/play student_slug only") << "/play" << QVariant(map(R"({"student_slug":"kid-1"})")) << "VaduZizovu"
                                                 << lessonDefaults;
        // An empty studentId counts as missing, so the lookup moves on to the nested student
        // object. Inside it slug comes before student_slug, which gives "kid-1" and not "other".
        QTest::newRow("/play empty studentId, nested slug")
            << "/play" << QVariant(map(R"({"studentId":"","student":{"slug":"kid-1","student_slug":"other"}})")) << "VaduZizovu"
            << lessonDefaults;
        const QVariantMap atHome = with(lessonDefaults, {{"atHome", true}});
        QTest::newRow("/play doAtHome") << "/play" << QVariant(map(R"({"studentId":"kid-1","doAtHome":true})")) << "VaduZizovu"
                                        << atHome;
        // Here the learner comes from studentNumber, because slug is null: 42 becomes "42", just
        // as franchiseId 7 becomes "7". The flag arrives under the key isDoAtHome, which the route
        // accepts as well as doAtHome.
        QVariantMap full{{"learner", "42"},          {"sessionId", "s-1"},     {"franchiseId", "7"},
                         {"atHome", true},           {"assignmentDay", "2024-05-06"}, {"assignmentSlot", "14:00"},
                         {"storyLabel", "The Fox"}, {"lessonOverrides", QVariant(QJsonObject{{"readingWpm", 90}})}};
        QTest::newRow("/play everything") << "/play"
                                          << QVariant(map(R"({"studentNumber":42,"slug":null,"sessionId":"s-1","franchiseId":7,
                                                "isDoAtHome":true,"assignmentDay":"2024-05-06","assignmentSlot":"14:00",
                                                "storyLabel":"The Fox","lessonOverrides":{"readingWpm":90}})"))
                                          << "VaduZizovu" << full;
        // Optional values of the wrong type are dropped without failing the route: the list leaves
        // lessonOverrides unset and the text "true" leaves atHome false.
        QTest::newRow("/play overrides not an object, doAtHome as text")
            << "/play" << QVariant(map(R"({"slug":"kid-1","lessonOverrides":[1],"doAtHome":"true"})")) << "VaduZizovu"
            << lessonDefaults;
        QTest::newRow("/play takes a QJsonObject too") << "/play" << QVariant(QJsonObject{{"studentId", "kid-1"}}) << "VaduZizovu"
                                                       << lessonDefaults;

        // Wrapping one side in QByteArray makes the comparison look at the characters; two plain
        // char pointers would be compared by address.
        for (const char *route : {"/reading", "/comprehension"})
            QTest::newRow(route) << route << none << (route == QByteArray("/reading") ? "ReadingScreen" : "ComprehensionScreen")
                                 << QVariantMap{};
        // These pages add no properties of their own, so the expected map is empty although each
        // route is opened with a studentId.
        const QList<std::pair<const char *, const char *>> plain{
            {"/spelling", "SpellingScreen"},
            {"/perceptReading", "PerceptReadingScreen"},
            {"/perceptSpelling", "PerceptSpellingScreen"},
            {"/perceptSpellingAdvanced", "PerceptSpellingAdvancedScreen"},
            {"/ticket", "TicketScreen"},
            {"/spelling-bee", "SpellingBeeScreen"},
            {"/rocket_run", "RocketRunMainMenuScreen"},
            {"/rocket_run/levels", "RocketRunLevelSelectScreen"},
            {"/rocket_run/calibration", "RocketRunCalibrationScreen"},
            {"/rocket_run/game", "RocketRunGameScreen"},
            {"/rocket_run/results", "RocketRunResultsScreen"}};
        for (const auto &[route, screen] : plain)
            QTest::newRow(route) << route << QVariant(map(R"({"studentId":"ignored"})")) << screen << QVariantMap{};
        // The word mystery reads its three arguments when first shown.
        QTest::newRow("/hangman") << "/hangman" << QVariant(map(R"({"studentId":"ignored"})")) << "HangmanScreen"
                                  << QVariantMap{{"hangmanPath", QString()}, {"level", QVariant()}, {"student", QVariant()}};
        QTest::newRow("/createStudent") << "/createStudent" << QVariant(map(R"({"franchiseId":"c-1"})")) << "CreateStudentScreen"
                                        << QVariantMap{{"franchiseId", "c-1"}};
        QTest::newRow("/createStudent without centre") << "/createStudent" << none << "CreateStudentScreen"
                                                       << QVariantMap{{"franchiseId", ""}};
        // The argument map reaches the page as one JSON object. The next row shows that something
        // other than a map becomes an empty object, not an unset value.
        QTest::newRow("/rocketMission") << "/rocketMission" << QVariant(map(R"({"mission":2})")) << "RocketMissionOverviewScreen"
                                        << QVariantMap{{"arguments", QVariant(QJsonObject{{"mission", 2}})}};
        QTest::newRow("/rocketMission not a map") << "/rocketMission" << QVariant(QStringLiteral("x")) << "RocketMissionOverviewScreen"
                                                  << QVariantMap{{"arguments", QVariant(QJsonObject())}};
    }

    void routesBuildTheirScreens()
    {
        QFETCH(QString, route);
        QFETCH(QVariant, arguments);
        QFETCH(QString, screen);
        QFETCH(QVariantMap, received);

        // The navigator starts on the login page, and replaceAllNamed() must remove it. A depth of
        // 1 afterwards shows that the new page did not land on top of the old one.
        Navigator navigator(appRoutes(), QStringLiteral("/apiLogin"));
        navigator.replaceAllNamed(route, arguments);
        QCOMPARE(navigator.depth(), 1);
        QWidget *page = navigator.topPage();
        QVERIFY(page);
        QCOMPARE(QString::fromLatin1(page->metaObject()->className()), screen);
        // The route name is kept exactly as requested, also where several names build the same
        // page class, as /landing and /homeLogin do.
        QCOMPARE(navigator.topSettings().name, route);
        QCOMPARE(receivedArguments(page), received);
    }

    void missingLearnerPages_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QStringList>("shown");
        const QStringList missing{QStringLiteral("Missing student ID")};
        // The lesson page shows its title above the message, so its rows expect two labels where
        // the report card's expect one.
        const QStringList lessonMissing{QStringLiteral("Lesson Journey"), QStringLiteral("Missing student ID")};
        const QStringList invalid{QStringLiteral("Missing or invalid student data")};
        QTest::newRow("/reportCard no args") << "/reportCard" << QVariant() << missing;
        // The id is checked before sharedOnly is considered, so an empty id gives the message page
        // and not ParentReportsScreen.
        QTest::newRow("/reportCard empty id") << "/reportCard" << QVariant(map(R"({"studentId":"","sharedOnly":true})")) << missing;
        QTest::newRow("/play no args") << "/play" << QVariant() << lessonMissing;
        // A bare text is not accepted as a learner id, even though "kid-1" would be valid as the
        // studentId inside a map.
        QTest::newRow("/play not a map") << "/play" << QVariant(QStringLiteral("kid-1")) << lessonMissing;
        QTest::newRow("/play empty id, student not an object")
            << "/play" << QVariant(map(R"({"studentId":"","student":"kid-1"})")) << lessonMissing;
        // A nested student must carry an id of its own; a name alone does not identify the
        // learner.
        QTest::newRow("/play nested student without id") << "/play" << QVariant(map(R"({"student":{"name":"Ava"}})")) << lessonMissing;
        // A studentData key of the wrong type ends in the message page. The route does not fall
        // back to treating the surrounding map as the student.
        QTest::newRow("/studentDashboard studentData not an object")
            << "/studentDashboard" << QVariant(map(R"({"studentData":"kid-1"})")) << invalid;
        QTest::newRow("/studentDashboard no args") << "/studentDashboard" << QVariant() << invalid;
        QTest::newRow("/studentDashboard a list") << "/studentDashboard" << QVariant(QVariantList{1, 2}) << invalid;
    }

    void missingLearnerPages()
    {
        QFETCH(QString, route);
        QFETCH(QVariant, arguments);
        QFETCH(QStringList, shown);
        Navigator navigator(appRoutes(), QStringLiteral("/apiLogin"));
        navigator.resize(800, 600);
        navigator.show();
        navigator.replaceAllNamed(route, arguments);
        QWidget *page = navigator.topPage();
        QCOMPARE(shownTexts(page), shown);
        // The number of descendant widgets equals the number of labels, so the page holds nothing
        // besides these texts: no button, no container, no hidden label.
        QCOMPARE(page->findChildren<QWidget *>().size(), shown.size());
    }

    void unknownRouteFailsAndKeepsTheStack()
    {
        Navigator navigator(appRoutes(), QStringLiteral("/apiLogin"));
        // Kept to compare by pointer at the end, which tells an untouched page from a login page
        // that was built again.
        QWidget *login = navigator.topPage();
        QVERIFY_THROWS_EXCEPTION(StateError, navigator.replaceNamed(QStringLiteral("/nowhere")));
        // pushNamed() returns a task, so the call is awaited inside the macro; an error stored in
        // the task would otherwise go unseen.
        QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(navigator.pushNamed(QStringLiteral("/nowhere"))));
        QCOMPARE(navigator.depth(), 1);
        QCOMPARE(navigator.topPage(), login);
    }

    void myAppWrapsEveryPage()
    {
        MyApp app(awaitTask(normalContentPackBinding()));
        app.resize(900, 700);
        app.show();
        QCOMPARE(app.windowTitle(), QStringLiteral("Kestrova"));
        QCOMPARE(app.locale(), QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(appNavigatorKey().label(), QStringLiteral("appNavigator"));
        // The key must lead to this app's own navigator, since toApiLoginGlobal() takes such a key
        // in place of a page.
        QCOMPARE(appNavigatorKey().navigator(), app.navigator());

        Navigator *navigator = app.navigator();
        QCOMPARE(navigator->depth(), 1);
        QCOMPARE(navigator->topSettings().name, QStringLiteral("/apiLogin"));
        QCOMPARE(QString::fromLatin1(navigator->topPage()->metaObject()->className()), QStringLiteral("AuthScreen"));

        // Pushed pages lie inside the same three wrappers as the first one.
        ErrorZone::launch(navigator->pushNamed(QStringLiteral("/arcade")));
        // Collects the known wrapper types from the top page outwards until a widget has no
        // parent. Widgets of other types are passed over, so the test fixes the order of the
        // wrappers but not that each is the direct parent of the next.
        QStringList chain;
        for (QWidget *w = navigator->topPage(); w; w = w->parentWidget()) {
            if (qobject_cast<Navigator *>(w))
                chain.append(QStringLiteral("Navigator"));
            else if (qobject_cast<SharedPhoneBoundary *>(w))
                chain.append(QStringLiteral("SharedPhoneBoundary"));
            else if (qobject_cast<KestrovaLanguageScope *>(w))
                chain.append(QStringLiteral("language scope"));
            else if (auto *scope = qobject_cast<ContentPackIntegrationScope *>(w)) {
                chain.append(QStringLiteral("ContentPackIntegrationScope"));
                // With the normal content pack the scope widget is still in place but carries no
                // binding. The lookup from the page at the end of the test must agree.
                QVERIFY(!scope->binding());
            } else if (qobject_cast<MyApp *>(w))
                chain.append(QStringLiteral("MyApp"));
        }
        // The wrappers lie outside the Navigator, not around single pages. That is why a page
        // pushed later is covered without any wrapping of its own.
        QCOMPARE(chain, (QStringList{"Navigator", "SharedPhoneBoundary", "language scope", "ContentPackIntegrationScope", "MyApp"}));
        QVERIFY(!ContentPackIntegrationScope::bindingOf(navigator->topPage()));
    }

    void toEvaluateWaitsForThePageToClose()
    {
        Navigator navigator(appRoutes(), QStringLiteral("/apiLogin"));
        QWidget *context = navigator.topPage();
        SharedResult<> done;
        // Starts the move and lets its end be recorded in done, so the test can go on while the
        // evaluation page is open.
        feedSharedResult<void>(AppNav::toEvaluate(context, QStringLiteral("kid-1"), 3), done);
        QCOMPARE(navigator.depth(), 2);
        QCOMPARE(receivedArguments(navigator.topPage()),
                 (QVariantMap{{"studentId", "kid-1"}, {"grade", 3}}));
        // Gives the event loop time to run, so a task that finished too early would have marked
        // done by the next check.
        QTest::qWait(50);
        QVERIFY(!done.isDone());
        // The page closes with a value, but toEvaluate() yields none, so the caller learns that
        // the page closed and not what it returned.
        QVERIFY(navigator.pop(QStringLiteral("finished")));
        QTRY_VERIFY(done.isDone());
        done.get();
        QCOMPARE(navigator.depth(), 1);
    }

    void pushCompletesWithThePageResult()
    {
        Navigator navigator(appRoutes(), QStringLiteral("/apiLogin"));
        SharedResult<QVariant> first;
        feedSharedResult<QVariant>(navigator.pushNamed(QStringLiteral("/arcade")), first);
        SharedResult<QVariant> second;
        // A widget pushed directly, without a route, has an empty route name in topSettings().
        auto *direct = new QWidget();
        feedSharedResult<QVariant>(navigator.push(direct), second);
        QCOMPARE(navigator.depth(), 3);
        QCOMPARE(navigator.topPage(), direct);
        QVERIFY(navigator.topSettings().name.isEmpty());

        // A replaced page closes without a result; the new one takes its place.
        navigator.replaceNamed(QStringLiteral("/hangman"), QVariant(), QStringLiteral("replaced"));
        // The third argument of replaceNamed() is what the waiter of the replaced page receives,
        // so second ends with "replaced". The depth stays 3, and first goes on waiting for the
        // page below.
        QTRY_VERIFY(second.isDone());
        QCOMPARE(second.get(), QVariant(QStringLiteral("replaced")));
        QCOMPARE(navigator.depth(), 3);

        // The first pop removes the page that took over from direct; the second closes the arcade
        // page and hands 42 to first. A third returns false, because the last page of the stack is
        // never popped.
        navigator.pop();
        QVERIFY(navigator.pop(42));
        QTRY_VERIFY(first.isDone());
        QCOMPARE(first.get(), QVariant(42));
        QVERIFY(!navigator.pop());
        QCOMPARE(navigator.depth(), 1);
    }

    void navigatorGoneEndsTheWaits()
    {
        // Declared outside the block so that it outlives the navigator. Destroying the navigator
        // with a page still open must end the wait with an invalid variant, or the awaiting code
        // would hang.
        SharedResult<QVariant> waiting;
        {
            Navigator navigator(appRoutes(), QStringLiteral("/apiLogin"));
            feedSharedResult<QVariant>(navigator.pushNamed(QStringLiteral("/arcade")), waiting);
        }
        QTRY_VERIFY(waiting.isDone());
        QVERIFY(!waiting.get().isValid());
    }

    void backMoveAndSnackBar()
    {
        Navigator navigator(appRoutes(), QStringLiteral("/apiLogin"));
        navigator.resize(600, 400);
        navigator.show();
        navigator.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&navigator));
        // With a single page on the stack there is nothing to go back to, so maybePop() returns
        // false.
        QVERIFY(!navigator.maybePop());

        auto *blocking = new QWidget();
        // Blocking stops the back move, both from the key and from maybePop(). A direct pop() does
        // not ask for it and closes the page.
        Navigator::setBlocksBack(blocking, true);
        ErrorZone::launch(navigator.push(blocking));
        QTest::keySequence(&navigator, QKeySequence::Back);
        QCOMPARE(navigator.topPage(), blocking);
        QVERIFY(!navigator.maybePop());
        // Closing it on purpose still works.
        QVERIFY(navigator.pop());

        ErrorZone::launch(navigator.pushNamed(QStringLiteral("/arcade")));
        QTest::keySequence(&navigator, QKeySequence::Back);
        QCOMPARE(navigator.depth(), 1);

        // A page with its own back handler closes with its own value; blocking still wins, and
        // removing the handler restores the plain back move.
        auto *own = new QWidget();
        SharedResult<QVariant> ownResult;
        feedSharedResult<QVariant>(navigator.push(own), ownResult);
        // Counts handler runs. The handler pops only on its second run, so the first proves that a
        // page with a handler stays open unless the handler closes it. The key press makes it 1,
        // the blocked move leaves it at 1, and the move after unblocking makes it 2 and closes the
        // page.
        int handled = 0;
        Navigator::setBackHandler(own, [&navigator, &handled] {
            ++handled;
            if (handled == 2)
                navigator.pop(QStringLiteral("own value"));
        });
        QTest::keySequence(&navigator, QKeySequence::Back);
        QCOMPARE(handled, 1);
        QCOMPARE(navigator.topPage(), own);
        Navigator::setBlocksBack(own, true);
        QVERIFY(!navigator.maybePop());
        QCOMPARE(handled, 1);
        Navigator::setBlocksBack(own, false);
        QVERIFY(navigator.maybePop());
        QTRY_VERIFY(ownResult.isDone());
        QCOMPARE(ownResult.get(), QVariant(QStringLiteral("own value")));
        auto *plain = new QWidget();
        ErrorZone::launch(navigator.push(plain));
        Navigator::setBackHandler(plain, [&handled] { ++handled; });
        // Passing nullptr removes the handler, so the next back move closes the page and handled
        // stays at 2.
        Navigator::setBackHandler(plain, nullptr);
        QVERIFY(navigator.maybePop());
        QCOMPARE(handled, 2);
        QCOMPARE(navigator.depth(), 1);

        // A game held inside a page that hands the back move to its content (a frame around it)
        // answers that page's back move while it is shown; the page's own handler comes first, and
        // a hidden game's handler is left out.
        auto *holder = new QWidget();
        // The game sits two levels down, inside a frame, so the search must go deeper than direct
        // children, and the frame can later be hidden without touching the game itself.
        auto *inner = new QWidget(new QWidget(holder));
        int innerRuns = 0;
        Navigator::setBackHandler(inner, [&innerRuns] { ++innerRuns; });
        ErrorZone::launch(navigator.push(holder));
        // This holder has not been told to let the back move reach its content, so the inner
        // handler is skipped and the page simply closes.
        QVERIFY(navigator.maybePop());
        QCOMPARE(innerRuns, 0);
        QCOMPARE(navigator.depth(), 1);
        holder = new QWidget();
        inner = new QWidget(new QWidget(holder));
        Navigator::setBackHandler(inner, [&innerRuns] { ++innerRuns; });
        Navigator::setBackReachesContent(holder, true);
        ErrorZone::launch(navigator.push(holder));
        // The inner handler takes the move and does not pop, so the holder stays on top.
        QTest::keySequence(&navigator, QKeySequence::Back);
        QCOMPARE(innerRuns, 1);
        QCOMPARE(navigator.topPage(), holder);
        // Once the page has a handler of its own, that one answers first: handled goes from 2 to 3
        // while innerRuns stays at 1.
        Navigator::setBackHandler(holder, [&handled] { ++handled; });
        QVERIFY(navigator.maybePop());
        QCOMPARE(handled, 3);
        QCOMPARE(innerRuns, 1);
        Navigator::setBackHandler(holder, nullptr);
        // Hiding the frame hides the game with it. With the holder's handler gone as well, no
        // handler is left to answer and the back move closes the page.
        inner->parentWidget()->hide();
        QVERIFY(navigator.maybePop());
        QCOMPARE(innerRuns, 1);
        QCOMPARE(navigator.depth(), 1);

        // The message is handed back with its tags unchanged. The short duration lets the test see
        // it disappear by itself.
        navigator.showSnackBar(QStringLiteral("Saved <b>now</b>"), std::chrono::milliseconds(60));
        QCOMPARE(navigator.snackBarMessage(), QStringLiteral("Saved <b>now</b>"));
        QTRY_VERIFY(navigator.snackBarMessage().isEmpty());

        // With an action: a press hides the message and runs the action once; a plain message that
        // replaces it carries no button, and clearing hides it at once.
        int presses = 0;
        // Ten seconds is far longer than the checks below take, so a message that vanishes did so
        // because of the press and not because its time ran out.
        navigator.showSnackBar(QStringLiteral("Offer"), std::chrono::seconds(10), QStringLiteral("Do it"), [&presses] { ++presses; });
        // Found by object name, which must therefore stay the same. The pointer is used again
        // after the message is gone and after later messages, so the button has to be hidden and
        // kept, not deleted.
        auto *action = navigator.findChild<QPushButton *>(QStringLiteral("snackBarAction"));
        QVERIFY(action && action->isVisible());
        QCOMPARE(action->text(), QStringLiteral("Do it"));
        QTest::mouseClick(action, Qt::LeftButton);
        QCOMPARE(presses, 1);
        QVERIFY(navigator.snackBarMessage().isEmpty());
        QVERIFY(!action->isVisible());
        navigator.showSnackBar(QStringLiteral("Offer"), std::chrono::seconds(10), QStringLiteral("Do it"), [&presses] { ++presses; });
        navigator.showSnackBar(QStringLiteral("Plain"));
        QVERIFY(!action->isVisible());
        // click() works without the button being visible, unlike a real mouse press. The count
        // staying at 1 shows that the replaced offer can no longer run.
        action->click();
        QCOMPARE(presses, 1);
        navigator.clearSnackBars();
        QVERIFY(navigator.snackBarMessage().isEmpty());
    }

    void appNavMoves()
    {
        Navigator navigator(appRoutes(), QStringLiteral("/apiLogin"));
        // Lists the page classes from the bottom of the stack to the top, read anew on each call.
        const auto names = [&navigator] {
            QStringList names;
            for (QWidget *page : navigator.pages())
                names.append(QString::fromLatin1(page->metaObject()->className()));
            return names;
        };

        // The replace option decides between stacking and swapping: with false the login page
        // gains a dashboard above it, while the next call leaves the option at its default and the
        // depth stays 2.
        AppNav::toParentDashboard(navigator.topPage(), false, {.replace = false});
        QCOMPARE(names(), (QStringList{"AuthScreen", "ParentDashboardScreen"}));
        auto *dashboard = qobject_cast<ParentDashboardScreen *>(navigator.topPage());
        QVERIFY(dashboard && !dashboard->showAffiliationCard() && !dashboard->franchiseId());

        AppNav::toParentDashboard(navigator.topPage(), true, {.franchiseId = QStringLiteral("c-9")});
        QCOMPARE(names(), (QStringList{"AuthScreen", "ParentDashboardScreen"}));
        // Looked up again because the earlier dashboard was replaced; the old pointer must not be
        // used past that call.
        dashboard = qobject_cast<ParentDashboardScreen *>(navigator.topPage());
        QCOMPARE(dashboard->franchiseId(), std::optional<QString>(QStringLiteral("c-9")));
        QVERIFY(dashboard->showAffiliationCard());

        AppNav::toInstitutionDashboard(navigator.topPage(), QStringLiteral("c-1"), QStringLiteral("North"));
        QCOMPARE(names(), (QStringList{"AuthScreen", "InstitutionDashboard"}));
        QCOMPARE(receivedArguments(navigator.topPage()),
                 (QVariantMap{{"franchiseId", "c-1"}, {"franchiseName", "North"}, {"franchiseAvatar", ""}}));

        // The flag says whether to clear the stack. With false the login page goes on top of the
        // two pages already there; with true, further down, it is the only page left.
        AppNav::toPublicLogin(navigator.topPage(), false);
        QCOMPARE(names(), (QStringList{"AuthScreen", "InstitutionDashboard", "AuthScreen"}));
        AppNav::toParentDashboard(navigator.topPage(), true, {.clearStack = true});
        QCOMPARE(names(), QStringList{"ParentDashboardScreen"});
        AppNav::toPublicLogin(navigator.topPage(), true);
        QCOMPARE(names(), QStringList{"AuthScreen"});
        // A second page is pushed first, so that toPublicHome() has something to remove before the
        // stack is compared with a single login page.
        ErrorZone::launch(navigator.pushNamed(QStringLiteral("/arcade")));
        AppNav::toPublicHome(navigator.topPage());
        QCOMPARE(names(), QStringList{"AuthScreen"});
        QCOMPARE(navigator.topSettings().name, QStringLiteral("/apiLogin"));

        // This widget lies in no navigator, so there is no stack to act on, and the call must
        // report that with a StateError.
        QWidget outside;
        QVERIFY_THROWS_EXCEPTION(StateError, AppNav::toPublicHome(&outside));
    }

    void toApiLoginGlobalNeedsANavigator()
    {
        NavigatorKey key(QStringLiteral("test"));
        // With no navigator attached the call must return quietly. This contrasts with the AppNav
        // calls that take a page, which throw when they find no navigator.
        AppNav::toApiLoginGlobal(key);
        {
            Navigator navigator(appRoutes(), QStringLiteral("/apiLogin"));
            key.attach(&navigator);
            ErrorZone::launch(navigator.pushNamed(QStringLiteral("/arcade")));
            AppNav::toApiLoginGlobal(key);
            QCOMPARE(navigator.depth(), 1);
            QCOMPARE(navigator.topSettings().name, QStringLiteral("/apiLogin"));
        }
        // Destroying the navigator must empty the key by itself, since nothing here detaches it.
        // The last call then behaves as it did before any navigator was attached.
        QVERIFY(!key.navigator());
        AppNav::toApiLoginGlobal(key);
    }

    void parentDashboardReadsTheKeptConfig()
    {
        // A temporary directory keeps the test away from real preferences. The order of
        // declaration matters: the storage inside manager points to prefs, so prefs must be
        // destroyed after manager, and the directory after both.
        QTemporaryDir dir;
        Preferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
        SessionManager manager{SessionStorage(&prefs)};
        SessionRuntime::bind(&manager);
        // With no tenant config kept, the modules count as enabled.
        ParentDashboardScreen noConfig(std::nullopt, std::nullopt, true);
        QVERIFY(!noConfig.tenantConfig());
        QVERIFY(noConfig.lessonsEnabled() && noConfig.rosterEnabled() && noConfig.evaluationsEnabled());

        TenantConfig config;
        config.name = QStringLiteral("North");
        config.modules.roster = false;
        awaitTask(manager.applyGatewaySession(AppSession::guest(), config));
        // A new screen is built after the config was applied, and it must read that config from
        // the bound session. Turning off roster alone shows that the three switches are read
        // separately.
        ParentDashboardScreen withConfig(std::nullopt, std::nullopt, true);
        QCOMPARE(withConfig.tenantConfig(), std::optional<TenantConfig>(config));
        QVERIFY(withConfig.lessonsEnabled() && !withConfig.rosterEnabled() && withConfig.evaluationsEnabled());
    }

    void measurePassesResultsAndFailuresThrough()
    {
        // measure() takes a function that returns a task, not a task itself, and hands back the
        // task's own result: 7 goes in and 7 comes out.
        QCOMPARE(awaitTask(AppPerformance::measure(QStringLiteral("recovery.word"), [] { return answerAfterTurn(7); })), 7);
        // Written as a try block because the message is checked too, not just the type: measuring
        // must pass on the original error and not one of its own.
        try {
            awaitTask(AppPerformance::measure(QStringLiteral("recovery.mission"), [] { return failAfterTurn(); }));
            QFAIL("the failure was swallowed");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("boom"));
        }
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included here,
// after the class definition; without it the meta-object code would be missing at link time.
KESTROVA_WIDGET_TEST_MAIN(AppRoutesTest)
#include "app_routes_test.moc"

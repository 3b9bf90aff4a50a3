/*
 * Checks which route and arguments the student dashboard hands over when a play button is pressed,
 * and what it does with the result the activity closes with. A test stores a student row, swaps
 * the activity routes for recording pages, opens the dashboard on the new navigator and clicks a
 * button. The opened page lands in m_activities, where the test reads its route and arguments;
 * popping the navigator then sends a result back. Some tests ask activityLaunch directly, without
 * opening a page, and the last one lets the real hangman screen receive its arguments.
 */
#include "dashboard_screen_fixture.h"
#include "log_capture.h"
#include "test_environment.h"

#include "features/arcade/diraziru/hangman_screen.h"
#include "startup/app_routes.h"

#include <QFile>
#include <QToolButton>

namespace {

// Stands in for an activity: keeps its arguments; the test closes it with a result.
class RecordingActivity : public QWidget
{
public:
    // Several routes share this one class, so the page carries the route it was opened for.
    QString route;
    QVariantMap arguments;
};

// Launch data may arrive as a JSON object or as a variant map; both come back as a map, so the
// tests can look up keys in one way.
QVariantMap launchArguments(const QVariant &arguments)
{
    return arguments.typeId() == QMetaType::QJsonObject ? arguments.toJsonObject().toVariantMap() : arguments.toMap();
}

} // namespace

// m_activities gains one entry per launch and loses none when a page closes: the QPointer may turn
// null, but the entry stays. Its size is therefore the number of launches so far in the test,
// which is why a second launch is awaited as size 2.
class DashboardActivityLaunchTest : public QObject, public DashboardScreenFixture
{
    Q_OBJECT

    QList<QPointer<RecordingActivity>> m_activities;

    // The app's routes with the activities replaced by recording pages.
    void useActivityRoutes(bool realHangman = false)
    {
        RouteTable routes = appRoutes();
        for (const QString &route : {QStringLiteral("/reading"), QStringLiteral("/spelling"), QStringLiteral("/perceptReading"),
                                     QStringLiteral("/perceptSpelling"), QStringLiteral("/perceptSpellingAdvanced"),
                                     QStringLiteral("/ticket"), QStringLiteral("/hangman")}) {
            // Leaves the app's own builder in the table, so the real screen opens for this one
            // route.
            if (realHangman && route == QLatin1String("/hangman"))
                continue;
            // The route is captured by value because the list the loop walks is gone by the time
            // the navigator calls this builder.
            routes.insert(route, [this, route](const RouteSettings &settings) {
                auto *page = new RecordingActivity;
                page->route = route;
                page->arguments = launchArguments(settings.arguments);
                m_activities.append(page);
                return page;
            });
        }
        routes.insert(QStringLiteral("/"), [](const RouteSettings &) { return new QWidget; });
        // The navigator receives the finished table when it is built, so it is made anew after the
        // last insert.
        m_navigator = std::make_unique<Navigator>(routes, QStringLiteral("/"));
    }

    // The order matters: the row must exist before the dashboard reads it, and the navigator must
    // be replaced before the dashboard is opened on it.
    StudentDashboard *openFor(const QVariantMap &extra, bool realHangman = false)
    {
        insertStudent(extra);
        useActivityRoutes(realHangman);
        return open(ana());
    }

    // Reveals the station before clicking, then finds the button by its object name. QVERIFY2
    // returns from this helper only, so a missing button marks the test as failed while the caller
    // runs on to its own checks.
    void press(StudentDashboard *dashboard, const QString &station, const QString &button)
    {
        dashboard->station(station)->reveal();
        auto *control = dashboard->findChild<QToolButton *>(button);
        QVERIFY2(control, qPrintable(button));
        clickIn(dashboard, control);
    }

    // Counts the queue rows whatever their status, so a test can compare the number before and
    // after an action.
    int outboxRows() { return m_side->value(QStringLiteral("SELECT COUNT(*) FROM sync_queue")).toInt(); }

private Q_SLOTS:
    void initTestCase() { fixtureInitTestCase(); }
    void init()
    {
        // One test object serves all rows and functions, so the launches of the previous run must
        // be dropped or the size checks would start too high.
        fixtureInit();
        m_activities.clear();
    }
    void cleanup() { fixtureCleanup(); }

    void arguments_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariantMap>("expected");
        const QVariantMap common{{"language", "English"}, {"level", "3"}};
        // The invalid QVariant values mean that the key must be present but without a value. The
        // reading method "word" is expected under three keys: mode, readingMode and reading_mode.
        QTest::newRow("reading") << "spelling" << "play_reading" << "/reading"
                                 << QVariantMap{{"story", "ABC"}, {"storyLabel", "Abc story"}, {"mode", "word"}, {"readingMode", "word"},
                                                {"reading_mode", "word"}, {"readingWpm", 120}, {"language", "English"}, {"level", "3"},
                                                {"txtPath", QVariant()}, {"bgpPath", QVariant()}};
        QTest::newRow("spelling") << "spelling" << "play_spelling" << "/spelling"
                                  << QVariantMap{{"language", "English"}, {"level", "3"}, {"story", "ABC"}, {"storyLabel", "Abc story"},
                                                 {"splPath", QVariant()}, {"readingWpm", 120}, {"spellingMs", 1500}, {"testMode", false}};
        // Uses its own speed, 90, rather than the general reading speed of 120, and the mode is
        // "full" although the stored reading method is "word".
        QTest::newRow("perceptual reading")
            << "perceptReading" << "play_percept_reading" << "/perceptReading"
            << QVariantMap{{"language", "English"}, {"level", "3"}, {"story", "ML52"}, {"student_slug", kScreenSlug}, {"readingWpm", 90},
                           {"spellingMs", 333}, {"mode", "full"}, {"readingMode", "full"}, {"ms", 1}};
        // The stored speed "333.7" is expected as 333: the fraction is cut off, as rounding would
        // give 334. Here readingWpm is the general 120, not the perceptual 90.
        QTest::newRow("perceptual spelling")
            << "perceptSpelling" << "play_percept_spelling" << "/perceptSpelling"
            << QVariantMap{{"language", "English"}, {"level", "3"}, {"story", "L1A"}, {"readingWpm", 120}, {"spellingMs", 333}};
        QTest::newRow("perceptual spelling advanced")
            << "perceptSpelling" << "play_percept_spelling_advanced" << "/perceptSpellingAdvanced"
            << QVariantMap{{"language", "English"}, {"level", "3"}, {"story", "L1A"}, {"readingWpm", 120}, {"spellingMs", 333}};
        // Opens the same route as the row above, but takes story and speed from the
        // online_percep_spelling_adv fields: DE3 and 400 instead of L1A and 333.
        QTest::newRow("sight words") << "sight" << "play_percept_spelling_advanced_section" << "/perceptSpellingAdvanced"
                                     << QVariantMap{{"language", "English"}, {"level", "3"}, {"story", "DE3"}, {"readingWpm", 120},
                                                    {"spellingMs", 400}};
        // The level is the hangman level set on the controller, not the student's level 3.
        // Together with English it selects the HANGH folder and LISTE.TXT.
        QTest::newRow("hangman") << "hangman" << "play_hangman" << "/hangman"
                                 << QVariantMap{{"level", "High School"}, {"hangmanPath", "assets/HANGH/LISTE.TXT"}};
        QTest::newRow("ticket") << "ticket" << "play_ticket_mode" << "/ticket"
                                << QVariantMap{{"group", "5"}, {"ticketMs", 1234.0}, {"mode", "pictures"}};
        Q_UNUSED(common);
    }

    // Runs one button per data row against the same student, so each row also shows that the
    // button picks its own fields out of the full set.
    void arguments()
    {
        QFETCH(QString, station);
        QFETCH(QString, button);
        QFETCH(QString, route);
        QFETCH(QVariantMap, expected);
        auto *dashboard = openFor({{"online_story", "ABC"}, {"online_story_label", "Abc story"}, {"online_level", "3"},
                                   {"online_reading_speed", "120"}, {"online_reading_method", "word"}, {"online_spelling_speed", "1500"},
                                   {"online_percep_reading", "ML52"}, {"online_percep_reading_speed", "90"},
                                   {"online_percep_spelling", "L1A"}, {"online_percep_spelling_speed", "333.7"},
                                   {"online_percep_spelling_adv", "DE3"}, {"online_percep_spelling_adv_speed", "400"},
                                   {"online_ticket_group", "5"}, {"online_ticket_speed", "1234"}, {"online_ticket_type", "pictures"}});
        StudentDashboardController *c = dashboard->screenController()->controller();
        c->setHangmanLevel(QStringLiteral("High School"));
        c->setTicketSpeed(1234.0);
        // Lets work started by the two setters finish first, so that it is not counted as caused
        // by the launch.
        settle();
        const int rowsBefore = outboxRows();
        press(dashboard, station, button);
        QTRY_COMPARE(m_activities.size(), 1);
        QCOMPARE(m_activities.first()->route, route);
        QVariantMap arguments = m_activities.first()->arguments;
        // Takes the student out of the map: only its slug is checked, and the remaining keys can
        // then be compared with the expected ones.
        QCOMPARE(arguments.take(QStringLiteral("student")).toMap().value("slug").toString(), kScreenSlug);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            // Presence is checked first because value() on a missing key returns an invalid
            // QVariant, which would equal the expected value of txtPath, bgpPath or splPath.
            QVERIFY2(arguments.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(arguments.value(it.key()), it.value());
        }
        // The loop finds missing or wrong arguments; this comparison also finds extra ones. Both
        // key lists are sorted, since they come from a QMap.
        QCOMPARE(arguments.keys(), expected.keys());
        // Launching an activity must not queue anything for sync.
        QCOMPARE(outboxRows(), rowsBefore);
        m_navigator->pop(false);
        settle();
    }

    // Without a story, reading and spelling must not launch at all, while perceptual reading still
    // yields a launch with an empty story.
    void buttonsWithoutAStory()
    {
        auto *dashboard = openFor({});
        StudentDashboardController *c = dashboard->screenController()->controller();
        c->setPerceptReadingStory(QString());
        c->setStorySelection(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        QVERIFY(!dashboard->screenController()->state().selectedStory);
        press(dashboard, QStringLiteral("spelling"), QStringLiteral("play_reading"));
        press(dashboard, QStringLiteral("spelling"), QStringLiteral("play_spelling"));
        // There is no event to wait for when nothing should open, so pending work is run out
        // before the list is checked.
        settle();
        QVERIFY(m_activities.isEmpty());
        QCOMPARE(m_navigator->topPage(), dashboard);
        QVERIFY(!dashboard->screenController()->activityLaunch(QStringLiteral("play_reading")));
        const auto percept = dashboard->screenController()->activityLaunch(QStringLiteral("play_percept_reading"));
        QVERIFY(percept);
        QCOMPARE(percept->arguments.value("story").toString(), QString());
    }

    // The level picks the folder and the language picks the file name: Afrikaans with Primary
    // School gives HANGL/LIST.TXT. A missing level or a language other than these two gives an
    // empty path.
    void hangmanPaths_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("path");
        QTest::newRow("af primary") << "Afrikaans" << "Primary School" << "assets/HANGL/LIST.TXT";
        QTest::newRow("en primary") << "English" << "Primary School" << "assets/HANGL/LISTE.TXT";
        QTest::newRow("af high") << "Afrikaans" << "High School" << "assets/HANGH/LIST.TXT";
        QTest::newRow("en high") << "English" << "High School" << "assets/HANGH/LISTE.TXT";
        QTest::newRow("no level") << "English" << "" << "";
        QTest::newRow("other language") << "Zulu" << "High School" << "";
    }

    void hangmanPaths()
    {
        QFETCH(QString, language);
        QFETCH(QString, level);
        QFETCH(QString, path);
        // The data column can only hold a string, so an empty level stands for no level and is
        // passed as nullopt.
        QCOMPARE(StudentDashboardScreenController::hangmanPath(language, level.isEmpty() ? std::nullopt : std::optional<QString>(level)),
                 path);
        if (!path.isEmpty()) {
            // The prefix makes it a Qt resource path, so this also proves that the word list is
            // built into the binary.
            QFile list(QStringLiteral(":/") + path);
            QVERIFY2(list.open(QIODevice::ReadOnly), qPrintable(path));
            // Empty parts are skipped so that the final newline does not count as a line. A blank
            // line ending in CR LF keeps its CR and fails the letter check below.
            const QStringList lines = QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QVERIFY(lines.size() >= 25);
            for (const QString &line : lines)
                QVERIFY2(std::any_of(line.cbegin(), line.cend(), [](QChar ch) { return ch.isLetter(); }), qPrintable(line));
        }
    }

    // The ms argument is 0 at speed 0 and 1 at a real speed such as 120.
    void perceptualReadingSpeed_data()
    {
        QTest::addColumn<int>("wpm");
        QTest::addColumn<int>("ms");
        QTest::newRow("test speed") << 0 << 0;
        QTest::newRow("120") << 120 << 1;
    }

    void perceptualReadingSpeed()
    {
        QFETCH(int, wpm);
        QFETCH(int, ms);
        auto *dashboard = openFor({});
        dashboard->screenController()->controller()->setPerceptWpm(wpm);
        dashboard->screenController()->markDrawn();
        const auto launch = dashboard->screenController()->activityLaunch(QStringLiteral("play_percept_reading"));
        QCOMPARE(launch->arguments.value("readingWpm").toInt(), wpm);
        QCOMPARE(launch->arguments.value("ms").toInt(), ms);
    }

    // Closing perceptual reading reloads the student from the database, while closing the ticket
    // activity does not.
    void reloadsAfterClosing()
    {
        auto *dashboard = openFor({{"online_story", "ABC"}});
        auto *screen = dashboard->screenController();
        press(dashboard, QStringLiteral("perceptReading"), QStringLiteral("play_percept_reading"));
        QTRY_COMPARE(m_activities.size(), 1);
        // Written straight to the table, so the dashboard can show this name only by reading the
        // row again.
        QVERIFY(m_side->exec(QStringLiteral("UPDATE students SET name = 'After reading' WHERE slug = ?"), {kScreenSlug}));
        m_navigator->pop(false);
        QTRY_COMPARE(screen->controller()->state().student.value("name").toString(), QStringLiteral("After reading"));

        press(dashboard, QStringLiteral("ticket"), QStringLiteral("play_ticket_mode"));
        QTRY_COMPARE(m_activities.size(), 2);
        QVERIFY(m_side->exec(QStringLiteral("UPDATE students SET name = 'After ticket' WHERE slug = ?"), {kScreenSlug}));
        m_navigator->pop(true);
        // Settles and then compares once: a retrying compare would pass at once on the old name
        // and miss a late reload.
        settle();
        QCOMPARE(screen->controller()->state().student.value("name").toString(), QStringLiteral("After reading"));
    }

    // A spelling run that closes with a result map logs its results once; one that closes without
    // a result logs nothing.
    void spellingRunReloadsResults()
    {
        auto *dashboard = openFor({{"online_story", "ABC"}});
        LogCapture log;
        press(dashboard, QStringLiteral("spelling"), QStringLiteral("play_spelling"));
        QTRY_COMPARE(m_activities.size(), 1);
        m_navigator->pop(QVariantMap{{"score", 80}});
        settle();
        QCOMPARE(log.count(QStringLiteral("Quick-run results for ana")), 1);

        log.clear();
        press(dashboard, QStringLiteral("spelling"), QStringLiteral("play_spelling"));
        QTRY_COMPARE(m_activities.size(), 2);
        m_navigator->pop();
        settle();
        // Searches for the shorter text, so any quick-run line in the second run would be noticed.
        QCOMPARE(log.count(QStringLiteral("Quick-run")), 0);
    }

    // A group staged on the screen (4) wins over the stored one (2), even after the student has
    // been read from the database again.
    void chosenTicketGroupWins()
    {
        auto *dashboard = openFor({{"online_ticket_group", "2"}});
        auto *screen = dashboard->screenController();
        screen->setStagedTicketGroup(QStringLiteral("4"));
        awaitTask(screen->controller()->refreshStudentFromDb());
        screen->markDrawn();
        QCOMPARE(screen->activityLaunch(QStringLiteral("play_ticket_mode"))->arguments.value("group").toString(), QStringLiteral("4"));
    }

    // Follows the arguments through the app's own /hangman builder into the real screen, which the
    // recording pages cannot show.
    void realHangmanKeepsItsArguments()
    {
        auto *dashboard = openFor({}, true);
        dashboard->screenController()->controller()->setHangmanLevel(QStringLiteral("Primary School"));
        settle();
        press(dashboard, QStringLiteral("hangman"), QStringLiteral("play_hangman"));
        QTRY_VERIFY(qobject_cast<HangmanScreen *>(m_navigator->topPage()));
        auto *hangman = qobject_cast<HangmanScreen *>(m_navigator->topPage());
        QTRY_COMPARE(hangman->hangmanPath(), QStringLiteral("assets/HANGL/LISTE.TXT"));
        QCOMPARE(hangman->level().toString(), QStringLiteral("Primary School"));
        // The screen returns the student as a variant, so it passes through the same conversion as
        // the launch arguments.
        QCOMPARE(launchArguments(hangman->student()).value("slug").toString(), kScreenSlug);
        m_navigator->pop();
        settle();
    }
};

KESTROVA_WIDGET_TEST_MAIN(DashboardActivityLaunchTest)
#include "dashboard_activity_launch_test.moc"

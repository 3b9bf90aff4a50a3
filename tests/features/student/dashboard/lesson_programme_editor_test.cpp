/*
 * Opens the student dashboard for a stored learner, reveals a station and works its widgets by
 * mouse and keyboard, comparing the controller's state with what the widgets show. The order
 * matters: a test inserts the student row, then calls openWithLists() to open the dashboard with
 * the test's catalogue, then station() to get the body it needs. The later tests build the numeric
 * field and the speed control on their own, without a dashboard, and collect their callbacks in
 * local lists.
 */
#include "dashboard_screen_fixture.h"
#include "editor_catalogues.h"
#include "test_environment.h"

#include "features/student/dashboard/numeric_entry_field.h"
#include "features/student/dashboard/programme_stations.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

// QObject has to stay the first base class, because moc requires it with multiple inheritance.
class LessonProgrammeEditorTest : public QObject, public DashboardScreenFixture
{
    Q_OBJECT

    EditorCatalogues *m_catalogues = nullptr;

    // The dashboard for the stored learner with the test's lists and the station's body built.
    template<typename Body>
    Body *station(StudentDashboard *dashboard, const QString &guideSection)
    {
        // Revealing comes first because the body is searched for by type right afterwards. The
        // guide section and the Body type must belong together, or the lookup finds nothing.
        dashboard->station(guideSection)->reveal();
        auto *body = dashboard->findChild<Body *>();
        // Scrolls the body into view so that simulated clicks land on widgets that are really
        // visible.
        dashboard->scrollArea()->ensureWidgetVisible(body);
        return body;
    }

    // Expects the student row to be inserted already. m_catalogues points at the catalogue of the
    // dashboard opened last, and a test may still change its lists before revealing a station.
    StudentDashboard *openWithLists()
    {
        auto *dashboard = open(ana());
        m_catalogues = new EditorCatalogues;
        // A single story, filed under LEVEL3, is enough to tell a matching level from the others.
        // It carries an .spl path, which storyCompletion() expects to see filled in.
        m_catalogues->stories.items = {{QStringLiteral("Abc"), QStringLiteral("assets/LEVEL3/Abc.TXT"),
                                        QStringLiteral("assets/LEVEL3/Abc.spl"), QString(), QStringLiteral("Abc"), QString()}};
        m_catalogues->perceptReading.items = {QStringLiteral("ML51"), QStringLiteral("ML52"), QStringLiteral("ML53")};
        dashboard->screenController()->setCatalogues(m_catalogues);
        Q_EMIT m_catalogues->changed();
        return dashboard;
    }

    StudentDashboardController *controllerOf(StudentDashboard *dashboard) { return dashboard->screenController()->controller(); }

private Q_SLOTS:
    void initTestCase() { fixtureInitTestCase(); }
    void init() { fixtureInit(); }
    void cleanup() { fixtureCleanup(); }

    // A stored speed of 0 means test speed: the slider and entry are locked, the slider rests at
    // 10, and "Full page" is the only reading mode left. Unticking the box moves the controller to
    // 10 and unlocks everything.
    void testSpeedAtZero()
    {
        insertStudent({{"online_reading_speed", "0"}});
        auto *dashboard = openWithLists();
        auto *body = station<StoryPlanetBody>(dashboard, QStringLiteral("reading"));
        QCOMPARE(body->speedLine()->text(), QStringLiteral("Reading Speed (WPM): Test Speed"));
        QVERIFY(body->testSpeed()->isChecked());
        QVERIFY(!body->speed()->slider()->isEnabled());
        QVERIFY(!body->speed()->entry()->isEnabled());
        QCOMPARE(body->speed()->slider()->value(), 10);
        // Collecting the labels rather than a count makes a failure show which modes were enabled.
        QStringList enabled;
        for (QAbstractButton *radio : body->modes()->buttons()) {
            if (radio->isEnabled())
                enabled.append(radio->text());
        }
        QCOMPARE(enabled, QStringList{QStringLiteral("Full page")});

        clickIn(dashboard, body->testSpeed());
        QCOMPARE(controllerOf(dashboard)->state().selectedReadingWpm, 10);
        QVERIFY(body->speed()->slider()->isEnabled());
        for (QAbstractButton *radio : body->modes()->buttons())
            QVERIFY(radio->isEnabled());
        QCOMPARE(body->speedLine()->text(), QStringLiteral("Reading Speed (WPM): 10"));
    }

    // Level 8 has no entry in the picker, which then shows its first one, Level 0. That is display
    // only and must not be written back to the controller.
    void unmatchedLevelAndLevelChoice()
    {
        insertStudent({{"online_level", "8"}, {"online_story", "Abc"}});
        auto *dashboard = openWithLists();
        auto *body = station<StoryPlanetBody>(dashboard, QStringLiteral("reading"));
        QCOMPARE(controllerOf(dashboard)->state().selectedLevel, QStringLiteral("8"));
        QCOMPARE(body->levelPicker()->currentText(), QStringLiteral("Level 0"));
        // Lets deferred updates run before the state is checked again, so a delayed write-back of
        // the shown level would be caught.
        settle();
        QCOMPARE(controllerOf(dashboard)->state().selectedLevel, QStringLiteral("8"));

        body->levelPicker()->setFocus();
        // Three steps down from Level 0 reach Level 3. This real choice replaces the 8 and clears
        // the selected story, while the story picker shows Abc, the one story of that level.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(body->levelPicker(), Qt::Key_Down);
        QCOMPARE(controllerOf(dashboard)->state().selectedLevel, QStringLiteral("3"));
        QCOMPARE(controllerOf(dashboard)->state().selectedStory, std::nullopt);
        QCOMPARE(body->levelPicker()->currentText(), QStringLiteral("Level 3"));
        QCOMPARE(body->storyPicker()->currentText(), QStringLiteral("Abc"));
    }

    // Changing the language also converts the advanced sight-word file: DE3 becomes DA3 and back
    // again with its number kept. A name that fits neither pattern, such as "X", falls back to the
    // first file, DA1.
    void afrikaansLevelsAndSightWords()
    {
        insertStudent({{"online_percep_spelling_adv", "DE3"}});
        auto *dashboard = openWithLists();
        auto *body = station<StoryPlanetBody>(dashboard, QStringLiteral("reading"));
        body->languagePicker()->setFocus();
        QCOMPARE(body->languagePicker()->currentText(), QStringLiteral("English"));
        QTest::keyClick(body->languagePicker(), Qt::Key_Down);
        StudentDashboardController *c = controllerOf(dashboard);
        QCOMPARE(c->state().selectedLanguage, QStringLiteral("Afrikaans"));
        QCOMPARE(c->state().selectedPerceptSpellingAdvStory, std::optional<QString>(QStringLiteral("DA3")));
        QVERIFY(m_catalogues->languages.contains(QStringLiteral("Afrikaans")));
        QCOMPARE(body->levelPicker()->itemText(3), QStringLiteral("Vlak 3"));

        // A language change made elsewhere reaches the sight words through the screen.
        c->setLanguage(QStringLiteral("English"));
        QCOMPARE(c->state().selectedPerceptSpellingAdvStory, std::optional<QString>(QStringLiteral("DE3")));
        c->setAdvPerceptStory(QStringLiteral("X"));
        c->setLanguage(QStringLiteral("Afrikaans"));
        QCOMPARE(c->state().selectedPerceptSpellingAdvStory, std::optional<QString>(QStringLiteral("DA1")));
        QCOMPARE(body->levelPicker()->itemText(0), QStringLiteral("Vlak 0"));
    }

    void storyCompletion_data()
    {
        QTest::addColumn<bool>("guide");
        QTest::newRow("after the frame") << false;
        QTest::newRow("not during a guide") << true;
    }

    // The row stores the story name but no .spl file. Revealing the station fills it in from the
    // catalogue, though not while a guide is running.
    void storyCompletion()
    {
        QFETCH(bool, guide);
        insertStudent({{"online_story", "Abc"}});
        auto *dashboard = openWithLists();
        dashboard->screenController()->setGuideRunning(guide);
        StudentDashboardController *c = controllerOf(dashboard);
        QVERIFY(c->state().selectedSpl.value_or(QString()).isEmpty());
        station<StoryPlanetBody>(dashboard, QStringLiteral("reading"));
        // The completion is deferred, so the event loop must turn before the check. In the guide
        // case this is what gives the "still empty" result its meaning.
        settle();
        QCoreApplication::processEvents();
        if (guide)
            QVERIFY(c->state().selectedSpl.value_or(QString()).isEmpty());
        else
            QCOMPARE(c->state().selectedSpl, std::optional<QString>(QStringLiteral("assets/LEVEL3/Abc.spl")));
    }

    void failingCatalogueLeavesTheEagleEyeWorking()
    {
        insertStudent();
        auto *dashboard = openWithLists();
        // Only the story listing is replaced by a failed one; the percept reading files stay
        // usable, so the error must remain confined to the story station.
        m_catalogues->stories = {false, QStringLiteral("manifest unreadable"), {}};
        StudentDashboardController *c = controllerOf(dashboard);
        // Clears the choice so that ML51, the first file, can only come from the eagle eye station
        // selecting it by itself.
        c->setPerceptReadingStory(QString());
        auto *story = station<StoryPlanetBody>(dashboard, QStringLiteral("reading"));
        QCOMPARE(story->storyStatus()->text(), QStringLiteral("Error loading stories: manifest unreadable"));
        auto *eagle = station<EagleEyeBody>(dashboard, QStringLiteral("perceptReading"));
        QTRY_COMPARE(c->state().selectedPerceptReadingStory, QStringLiteral("ML51"));
        eagle->filePicker()->setFocus();
        QTest::keyClick(eagle->filePicker(), Qt::Key_Down);
        QCOMPARE(c->state().selectedPerceptReadingStory, QStringLiteral("ML52"));
    }

    // The field allows 10 to 2500 and starts at 500. So 99999 is cut to 2500, 3 is raised to 10,
    // the letter in "12a" is dropped, and an empty entry goes back to 500.
    void numericEntry_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("applied");
        QTest::newRow("empty keeps the value") << "" << 500;
        QTest::newRow("above the maximum") << "99999" << 2500;
        QTest::newRow("below the minimum") << "3" << 10;
        QTest::newRow("letters are refused") << "12a" << 12;
    }

    void numericEntry()
    {
        QFETCH(QString, typed);
        QFETCH(int, applied);
        QList<int> changes;
        QList<int> ends;
        NumericEntryField field(500, 10, 2500, QStringLiteral("ms"), true, [&](int v) { changes << v; }, [&](int v) { ends << v; });
        field.show();
        field.setFocus();
        // Empties the field first, so the typed text stands alone instead of being added to 500.
        field.selectAll();
        QTest::keyClick(&field, Qt::Key_Backspace);
        QTest::keyClicks(&field, typed);
        QTest::keyClick(&field, Qt::Key_Return);
        QCOMPARE(field.text(), QString::number(applied));
        // Return reports exactly one change and one end, both with the corrected value, even when
        // the value is still 500.
        QCOMPARE(changes, QList<int>{applied});
        QCOMPARE(ends, QList<int>{applied});
    }

    void numericEntryFocus()
    {
        QList<int> changes;
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        auto *field = new NumericEntryField(500, 10, 2500, QStringLiteral("ms"), true, [&](int v) { changes << v; });
        auto *other = new QLineEdit;
        layout->addWidget(field);
        layout->addWidget(other);
        host.show();
        // Focus changes by mouse depend on a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTest::mouseClick(field, Qt::LeftButton);
        // Clicking selects the whole number, so typing 750 replaces 500 rather than extending it.
        QCOMPARE(field->selectedText(), QStringLiteral("500"));
        QTest::keyClicks(field, QStringLiteral("750"));
        // While the field has focus, a value set from outside must not overwrite what the user is
        // typing.
        field->setValue(900);
        QCOMPARE(field->text(), QStringLiteral("750"));
        QTest::mouseClick(other, Qt::LeftButton);
        QVERIFY(!field->hasFocus());
        // Leaving the field without Return reports nothing; from then on setValue() shows in the
        // text again.
        QVERIFY(changes.isEmpty());
        field->setValue(900);
        QCOMPARE(field->text(), QStringLiteral("900"));
    }

    void sliderMovesAndDisabledControl()
    {
        QList<int> changes;
        // The control starts at 1000, as its label shows, and one Left key press moves it by one,
        // to 999.
        SpeedControl control(990, QStringLiteral("Reading Speed (WPM)"), 1000, [&](int v) { changes << v; }, QStringLiteral("WPM"),
                             4000);
        control.show();
        QCOMPARE(control.labelLine()->text(), QStringLiteral("Reading Speed (WPM): 1000 WPM"));
        // A screen reader names both controls by the setting, whatever the value.
        QCOMPARE(control.slider()->accessibleName(), QStringLiteral("Reading Speed (WPM)"));
        QCOMPARE(control.entry()->accessibleName(), QStringLiteral("Reading Speed (WPM)"));
        control.slider()->setFocus();
        QTest::keyClick(control.slider(), Qt::Key_Left);
        QCOMPARE(changes, QList<int>{999});
        // Sets 200 and disables the control without reporting a change. The keys and clicks that
        // follow must have no effect: the list still holds only 999, and the slider stays at 200
        // instead of dropping to 199.
        control.setValue(200, false);
        QTest::keyClick(control.slider(), Qt::Key_Left);
        QTest::mouseClick(control.slider(), Qt::LeftButton);
        QTest::mouseClick(control.entry(), Qt::LeftButton);
        QTest::keyClicks(control.entry(), QStringLiteral("55"));
        QTest::keyClick(control.entry(), Qt::Key_Return);
        QCOMPARE(changes, QList<int>{999});
        QCOMPARE(control.slider()->value(), 200);
    }
};

KESTROVA_WIDGET_TEST_MAIN(LessonProgrammeEditorTest)
#include "lesson_programme_editor_test.moc"

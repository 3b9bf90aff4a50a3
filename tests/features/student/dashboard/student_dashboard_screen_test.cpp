/*
 * Drives a whole StudentDashboard through its widgets and its screen controller, then checks three
 * places for the outcome: the widgets, the controller's state and the database rows.
 * DashboardScreenFixture supplies the database, the navigator and the helpers. A test usually
 * inserts a student first and then calls open(), because opening a learner who has no row writes
 * one. Work started by a click finishes later in the event loop, so checks on its result follow
 * settle() or use a QTRY macro, while a plain QCOMPARE straight after a click proves that the
 * change came with the click itself.
 */
#include "dashboard_screen_fixture.h"
#include "test_environment.h"

#include "platform/assets/asset_manifest_cache.h"
#include "features/student/dashboard/programme_stations.h"
#include "features/student/dashboard/spelling_ticket_stations.h"

#include <QComboBox>

namespace {

// Reads the item data, not the visible text, in index order. Comparing the result therefore checks
// the order of the picker too, and a picker without items gives an empty list.
QStringList sdsPickerKeys(const QComboBox *picker)
{
    QStringList keys;
    for (int i = 0; i < picker->count(); ++i)
        keys.append(picker->itemData(i).toString());
    return keys;
}

// The built-in assets of the catalogue fixture while it lives.
struct SdsFixtureAssets
{
    // A failing QVERIFY or QCOMPARE returns from the test at once, so the root is put back by the
    // destructor and not by a last line that might never be reached.
    SdsFixtureAssets() { AssetManifestCache::setBundleRootForTesting(QStringLiteral(":/story_catalogues_fixture")); }
    ~SdsFixtureAssets() { AssetManifestCache::setBundleRootForTesting(QString()); }
};

} // namespace

// QObject has to stay the first base: moc requires it when a class with Q_OBJECT inherits from
// several.
class StudentDashboardScreenTest : public QObject, public DashboardScreenFixture
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest finds these three by name among the private slots, so the forwarding is what runs the
    // fixture: once before all tests, then around each test function and each data row.
    void initTestCase() { fixtureInitTestCase(); }
    void init() { fixtureInit(); }
    void cleanup() { fixtureCleanup(); }

    // The same record is passed twice and must give two different placeholders, so a slug cannot
    // be derived from the record alone. A record that does have a slug gets it back unchanged.
    void placeholderSlugsDiffer()
    {
        const QVariantMap record{{"name", "No slug"}};
        const QString first = StudentDashboardScreenController::slugFor(record);
        const QString second = StudentDashboardScreenController::slugFor(record);
        QVERIFY(first.startsWith(QLatin1String("__new_")));
        QVERIFY(second.startsWith(QLatin1String("__new_")));
        QVERIFY(first != second);
        QCOMPARE(StudentDashboardScreenController::slugFor({{"slug", "ana"}}), QStringLiteral("ana"));
    }

    // The stations offer the real built-in lists, and follow a language change to its folder.
    void stationsOfferTheBuiltInCatalogues()
    {
        // Declared before open() so that the dashboard loads its lists from the fixture folder
        // from the start.
        const SdsFixtureAssets assets;
        insertStudent({{"online_level", "3"}});
        auto *dashboard = open(ana());
        // The second parameter is never read; its type lets the compiler deduce Body, which spares
        // the awkward syntax for naming a lambda's template argument. The station is revealed
        // before its body is looked up.
        const auto body = [dashboard]<typename Body>(const QString &section, Body *) {
            dashboard->station(section)->reveal();
            return dashboard->findChild<Body *>();
        };
        auto *planet = body(QStringLiteral("reading"), static_cast<StoryPlanetBody *>(nullptr));
        auto *eagle = body(QStringLiteral("perceptReading"), static_cast<EagleEyeBody *>(nullptr));
        auto *sight = body(QStringLiteral("sight"), static_cast<SightWordStarsBody *>(nullptr));
        // The lists arrive after the station is revealed, hence the QTRY macros. The brackets
        // around the two-item list are needed because the preprocessor would otherwise split the
        // macro argument at its comma.
        QTRY_COMPARE(sdsPickerKeys(planet->storyPicker()), (QStringList{"Abc", "Bee"}));
        QTRY_COMPARE(sdsPickerKeys(eagle->filePicker()), QStringList{"ML51"});
        QTRY_COMPARE(sdsPickerKeys(sight->filePicker()), QStringList{"DE5"});
        QCOMPARE(planet->storyPicker()->currentData().toString(), QStringLiteral("Abc"));

        StudentDashboardController *c = dashboard->screenController()->controller();
        c->setLanguage(QStringLiteral("Afrikaans"));
        c->setLevel(QStringLiteral("3"));
        QTRY_COMPARE(sdsPickerKeys(planet->storyPicker()), QStringList{"Kat"});
        QTRY_VERIFY(sight->filePicker()->isHidden());
        // A hidden picker does not mean an empty choice: the controller's state still names a
        // story.
        QCOMPARE(c->state().selectedPerceptSpellingAdvStory, std::optional<QString>(QStringLiteral("DA5")));
        // The assets object is destroyed when this function returns, before cleanup() runs, so
        // pending work is given its chance to finish here.
        settle();
    }

    // No row is inserted beforehand, so the one found must come from opening the dashboard. The
    // count is read after both the row and the state carry the name, and a second insert would
    // make it 2.
    void missingLearnerIsInsertedOnce()
    {
        auto *dashboard = open(QJsonObject{{"slug", kScreenSlug}, {"name", "Ana Lee"}, {"franchise_id", "f1"}});
        QTRY_COMPARE(storedStudent().value("name").toString(), QStringLiteral("Ana Lee"));
        QTRY_COMPARE(dashboard->screenController()->state().student.value("name").toString(), QStringLiteral("Ana Lee"));
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM students WHERE slug = ?"), {kScreenSlug}).toInt(), 1);
        QCOMPARE(dashboard->hero()->shownName(), QStringLiteral("Ana Lee"));
    }

    // The handed record differs from the row on purpose: for a learner already stored, the stored
    // name has to survive.
    void presentLearnerIsNotOverwritten()
    {
        insertStudent({{"name", "Stored Ana"}});
        open(QJsonObject{{"slug", kScreenSlug}, {"name", "Other name"}});
        QCOMPARE(storedStudent().value("name").toString(), QStringLiteral("Stored Ana"));
    }

    void journeySelection()
    {
        insertStudent();
        auto *dashboard = open(ana());
        auto *screen = dashboard->screenController();
        QVERIFY(dashboard->countLine()->text().contains(QStringLiteral(" 9 of 9 selected.")));
        for (const QString &id : lessonOrder())
            QVERIFY2(dashboard->journeyCheckbox(id)->isChecked(), qPrintable(id));

        clickIn(dashboard, dashboard->journeyCheckbox(QStringLiteral("writing")));
        QStringList eight = lessonOrder();
        eight.removeOne(QStringLiteral("writing"));
        QCOMPARE(screen->stagedJourney(), std::optional<QStringList>(eight));
        QVERIFY(dashboard->countLine()->text().contains(QStringLiteral(" 8 of 9 selected.")));

        // Eight sections are selected and all eight are switched off in turn. The last request
        // would leave none, so it is not carried out and the size is 1, not 0. The click below
        // then tries the same through the checkbox.
        for (const QString &id : eight)
            screen->setJourneySection(id, false);
        QCOMPARE(screen->journeySections().size(), 1);
        const QString last = screen->journeySections().first();
        clickIn(dashboard, dashboard->journeyCheckbox(last));
        QVERIFY(dashboard->journeyCheckbox(last)->isChecked());
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Keep at least one activity in the Play Journey."));

        // Added as ticket, then eye_kinetics, but expected the other way round: the journey
        // follows the lesson order, not the order of selection. The section left over from above
        // comes after them, so the first two are enough to show it.
        screen->setJourneySection(QStringLiteral("ticket"), true);
        screen->setJourneySection(QStringLiteral("eye_kinetics"), true);
        QCOMPARE(screen->journeySections().mid(0, 2), (QStringList{QStringLiteral("eye_kinetics"), QStringLiteral("ticket")}));
    }

    void exitChoices_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("failSave");
        QTest::addColumn<bool>("closes");
        // Compared only in rows where the dashboard closes. Leaving without saving closes with an
        // invalid QVariant, saving closes with true.
        QTest::addColumn<QVariant>("result");
        QTest::newRow("keep editing") << "exit-keep" << false << false << QVariant();
        QTest::newRow("leave without saving") << "exit-discard" << false << true << QVariant();
        QTest::newRow("save and exit") << "exit-save" << false << true << QVariant(true);
        QTest::newRow("failing save") << "exit-save" << true << false << QVariant();
    }

    // Stages one unsaved change, asks to close, answers the dialog with the row's button and
    // checks both the screen and the stored row. The row may change in the successful save alone.
    void exitChoices()
    {
        QFETCH(QString, button);
        QFETCH(bool, failSave);
        QFETCH(bool, closes);
        QFETCH(QVariant, result);
        insertStudent();
        StudentDashboard *dashboard = openWatchingClose();
        // A reference, so that the checks below see the value written when the dashboard closes; a
        // copy would keep the earlier one.
        const QVariant &closedWith = m_closedWith;
        // Becomes null when the dashboard is deleted. In the closing rows the plain pointer must
        // not be used after that.
        QPointer<StudentDashboard> guard(dashboard);
        clickIn(dashboard, dashboard->journeyCheckbox(QStringLiteral("ticket")));
        // Read after the checkbox was clicked and compared again at the end, which shows that a
        // staged change stays out of the database until it is saved.
        const QVariant sectionsBefore = storedStudent().value("online_lesson_sections");

        QTest::mouseClick(dashboard->closeButton(), Qt::LeftButton);
        QDialog *dialog = exitDialog(dashboard);
        QVERIFY(dialog);
        QVERIFY(dialog->isModal());
        QVERIFY(!dashboard->content()->isEnabled());
        // A second request while the dialog is up does nothing.
        ErrorZone::launch(dashboard->requestExit());
        if (failSave)
            refuseStudentUpdates(true);
        QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
        if (closes) {
            QTRY_VERIFY(!guard);
            // The text stands for a dashboard that has not closed yet. An invalid QVariant could
            // not do so, since leaving without saving closes with exactly that.
            QTRY_VERIFY(closedWith != QVariant(QStringLiteral("still open")));
            QCOMPARE(closedWith, result);
        } else {
            settle();
            QVERIFY(guard);
            QTRY_VERIFY(dashboard->content()->isEnabled());
            QVERIFY(!dashboard->savingLayer()->isVisible());
            if (failSave)
                QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Failed to save settings"));
        }
        // Lifted for every row of the table, and before settle(), so that the final read is made
        // with updates allowed again.
        refuseStudentUpdates(false);
        settle();
        const QVariantMap row = storedStudent();
        if (button == QLatin1String("exit-save") && !failSave) {
            // The quotes belong to the search text, so the whole section id is matched and not a
            // part of a longer one.
            QVERIFY(!row.value("online_lesson_sections").toString().contains(QStringLiteral("\"ticket\"")));
            QVERIFY(row.value("online_lesson_sections").toString().contains(QStringLiteral("eye_kinetics")));
            QVERIFY(!m_side->rows(QStringLiteral("SELECT * FROM sync_queue WHERE op = 'SAVE_STUDENT_SETTINGS'")).isEmpty());
        } else {
            QCOMPARE(row.value("online_lesson_sections"), sectionsBefore);
        }
    }

    // maybePop() answers true because the key was handled, yet the dashboard is still the top
    // page: the key opened the exit dialog in place of closing the screen.
    void backKeyRunsTheExitFlow()
    {
        insertStudent();
        auto *dashboard = open(ana());
        QVERIFY(m_navigator->maybePop());
        QCOMPARE(m_navigator->topPage(), dashboard);
        QDialog *dialog = exitDialog(dashboard);
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("exit-keep")), Qt::LeftButton);
        QTRY_VERIFY(dashboard->content()->isEnabled());
    }

    void refreshControl()
    {
        insertStudent();
        auto *dashboard = open(ana());
        QCOMPARE(dashboard->refreshButton()->toolTip(), QStringLiteral("Refresh and Sync"));
        QTest::mouseClick(dashboard->refreshButton(), Qt::LeftButton);
        QCOMPARE(dashboard->refreshButton()->toolTip(), QStringLiteral("Refreshing dashboard"));
        QVERIFY(!dashboard->refreshButton()->isEnabled());
        settle();
        QCOMPARE(dashboard->refreshButton()->toolTip(), QStringLiteral("Dashboard refreshed · Refresh and Sync"));

        // With the table gone the next refresh must fail. The button has to be usable again
        // afterwards, and its tooltip loses the words about a finished refresh.
        QVERIFY(m_side->exec(QStringLiteral("DROP TABLE student_settings")));
        QTest::mouseClick(dashboard->refreshButton(), Qt::LeftButton);
        settle();
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Could not refresh the dashboard. Please retry."));
        QVERIFY(dashboard->refreshButton()->isEnabled());
        QCOMPARE(dashboard->refreshButton()->toolTip(), QStringLiteral("Refresh and Sync"));
    }

    void playOpensOneLessonWithTheOverrides()
    {
        // The stored row starts with the ticket chosen, so the 0 expected in the overrides can
        // only come from the checkbox cleared below.
        insertStudent({{"online_ticket_selected", "yes"}});
        auto *dashboard = open(ana());
        clickIn(dashboard, dashboard->journeyCheckbox(QStringLiteral("ticket")));
        QPushButton *start = dashboard->hero()->journeyButton()->button();
        clickIn(dashboard, start);
        QCOMPARE(start->text(), QStringLiteral("Preparing your journey…"));
        QVERIFY(!dashboard->journeyCheckbox(QStringLiteral("eye_kinetics"))->isEnabled());
        // Starts a second time while the first start is still preparing. The page count alone
        // could be 1 because a second page is merely late, so the test waits for the running tasks
        // to drop and then counts again.
        ErrorZone::launch(dashboard->play());
        QTRY_COMPARE(m_pages.size(), 1);
        // Only the first start still runs, waiting for its page.
        QVERIFY(detail::spinUntil([this] { return ErrorZone::running() == m_openScreens + 1; }, 10000));
        QCOMPARE(m_pages.size(), 1);
        QCOMPARE(m_navigator->topPage(), m_pages.first().data());
        const QJsonObject overrides = m_pages.first()->overrides;
        QCOMPARE(m_pages.first()->slug, kScreenSlug);
        QStringList eight = lessonOrder();
        eight.removeOne(QStringLiteral("ticket"));
        QCOMPARE(overrides.value("lessonSections").toVariant().toStringList(), eight);
        QCOMPARE(overrides.value("ticketSelected").toInt(), 0);
        QCOMPARE(overrides.value("ticketGroup").toString(), QStringLiteral("1"));
        // Pins the size of the override set; an override added or taken away has to change this
        // number.
        QCOMPARE(overrides.keys().size(), 16);

        // Closing without finishing reloads nothing.
        QVERIFY(m_side->exec(QStringLiteral("UPDATE students SET name = 'Renamed' WHERE slug = ?"), {kScreenSlug}));
        m_navigator->pop(false);
        QTRY_COMPARE(start->text(), QStringLiteral("Join Play Journey"));
        // Gives an unwanted reload time to show itself. Without it the name could still be "Ana"
        // only because the reload had not finished.
        settle();
        QCOMPARE(dashboard->screenController()->state().student.value("name").toString(), QStringLiteral("Ana"));

        dashboard->screenController()->setJourneySection(QStringLiteral("ticket"), true);
        clickIn(dashboard, start);
        QTRY_COMPARE(m_pages.size(), 2);
        QCOMPARE(m_pages.last()->overrides.value("lessonSections").toVariant().toStringList(), lessonOrder());
        QVERIFY(m_side->exec(QStringLiteral("UPDATE students SET name = 'Renamed' WHERE slug = ?"), {kScreenSlug}));
        // Closing with true is what brings the changed name from the row into the state; the same
        // change was left unread after pop(false).
        m_navigator->pop(true);
        QTRY_COMPARE(dashboard->screenController()->state().student.value("name").toString(), QStringLiteral("Renamed"));
        QTRY_COMPARE(start->text(), QStringLiteral("Join Play Journey"));
    }

    // Starting a lesson saves first, so a refused save must leave the page list empty and end the
    // launching state. The refusal is lifted only after settle(), because the save runs after the
    // click has returned.
    void failingQuickSaveOpensNothing()
    {
        insertStudent();
        auto *dashboard = open(ana());
        refuseStudentUpdates(true);
        clickIn(dashboard, dashboard->hero()->journeyButton()->button());
        settle();
        refuseStudentUpdates(false);
        QVERIFY(m_pages.isEmpty());
        QVERIFY(!dashboard->screenController()->launching());
        QCOMPARE(m_navigator->topPage(), dashboard);
    }

    void realLessonPlayerReceivesSlugAndOverrides()
    {
        insertStudent();
        // Built directly instead of through open(), so the start button leads to a VaduZizovu and
        // not to a page recorded in m_pages.
        auto *dashboard = new StudentDashboard(ana());
        pushScreen(dashboard);
        m_navigator->show();
        settle();
        clickIn(dashboard, dashboard->hero()->journeyButton()->button());
        QTRY_VERIFY(qobject_cast<VaduZizovu *>(m_navigator->topPage()));
        auto *player = qobject_cast<VaduZizovu *>(m_navigator->topPage());
        // Properties are looked up by text: a misspelt or renamed one compiles and reads as an
        // empty value, which this comparison would catch.
        QCOMPARE(player->property("learner").toString(), kScreenSlug);
        const QJsonObject overrides = player->property("lessonOverrides").toJsonObject();
        QCOMPARE(overrides.value("lessonSections").toVariant().toStringList(), lessonOrder());
        m_navigator->pop(false);
        settle();
    }

private:
    // The expected order, written out here so that a changed order in the program fails the tests.
    // Its nine ids are also the 9 in the count line.
    static QStringList lessonOrder()
    {
        return {QStringLiteral("eye_kinetics"), QStringLiteral("perceptual_reading"), QStringLiteral("perceptual_spelling"),
                QStringLiteral("writing"),      QStringLiteral("spelling"),           QStringLiteral("ticket"),
                QStringLiteral("reading"),      QStringLiteral("practice_spelling"),  QStringLiteral("perceptual_spelling_adv")};
    }
};

// The .moc include after it is needed because the Q_OBJECT class is declared in a .cpp; without it
// the meta-object code would be missing at link time.
KESTROVA_WIDGET_TEST_MAIN(StudentDashboardScreenTest)
#include "student_dashboard_screen_test.moc"

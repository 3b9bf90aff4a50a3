/*
 * Drives the dashboard's perceptual spelling, ticket, sight words and hangman stations through
 * their real widgets and checks what reaches the controller state, the database and the log. A
 * typical test inserts a learner, opens the dashboard with fixed catalogues, reveals a station,
 * sends key presses to a picker or slider, and calls settle() before it reads anything back. The
 * learner row has to be inserted before openWithLists(), which opens the dashboard on it. The
 * tests differ mainly in when a choice may be stored: at once, on slider release, or not by this
 * action at all.
 */
#include "dashboard_screen_fixture.h"
#include "editor_catalogues.h"
#include "log_capture.h"
#include "test_environment.h"

#include "features/student/dashboard/spelling_ticket_stations.h"

#include <QComboBox>
#include <QLabel>
#include <QSlider>

// QObject has to stay the first base class, because moc requires that under multiple inheritance.
class ProgrammeEditorSpellingTicketTest : public QObject, public DashboardScreenFixture
{
    Q_OBJECT

    EditorCatalogues *m_catalogues = nullptr;

    // The catalogues are filled before they are handed over, and changed() is emitted afterwards,
    // so whatever listens to it finds complete lists. A test that needs other entries must change
    // m_catalogues and emit the signal again.
    StudentDashboard *openWithLists()
    {
        auto *dashboard = open(ana());
        m_catalogues = new EditorCatalogues;
        m_catalogues->perceptSpelling.items = {QStringLiteral("L1A"), QStringLiteral("L2B"), QStringLiteral("N1C"),
                                               QStringLiteral("DE1"), QStringLiteral("DE3")};
        // Listed with DE3 first on purpose: sightWords() expects DE1 at index 0 of the picker, so
        // a picker that merely copied this order would fail.
        m_catalogues->sightWords.items = {QStringLiteral("DE3"), QStringLiteral("DE1")};
        dashboard->screenController()->setCatalogues(m_catalogues);
        Q_EMIT m_catalogues->changed();
        return dashboard;
    }

    // Looks the body up by its type after reveal(), and hands it to ensureWidgetVisible() without
    // a null check. The section name and the Body type therefore have to belong together.
    template<typename Body>
    Body *station(StudentDashboard *dashboard, const QString &guideSection)
    {
        dashboard->station(guideSection)->reveal();
        auto *body = dashboard->findChild<Body *>();
        dashboard->scrollArea()->ensureWidgetVisible(body);
        return body;
    }

    // Counts queued file selections whose payload mentions the feature. In LIKE, an underscore
    // matches one arbitrary character and the text may go on after the match, so percept_spelling
    // also counts percept_spelling_adv. That makes the expected count of 0 stricter, but a
    // positive count would need a narrower pattern.
    int outboxRows(const QString &feature)
    {
        return m_side->value(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE op = 'SAVE_SELECTED_FILE' AND payload LIKE ?"),
                             {QStringLiteral("%") + feature + QStringLiteral("%")})
            .toInt();
    }

    // Moves with arrow keys, so the picker changes as it does under a user's hand, passing through
    // the entries in between: from index 0 to 2 takes two Down presses. The value is matched
    // against the item data, not the shown text. A failed QVERIFY leaves only this helper, and the
    // calling test runs on to its own checks.
    static void choose(QComboBox *picker, const QString &value)
    {
        picker->setFocus();
        const int target = picker->findData(value);
        QVERIFY(target >= 0);
        while (picker->currentIndex() < target)
            QTest::keyClick(picker, Qt::Key_Down);
        while (picker->currentIndex() > target)
            QTest::keyClick(picker, Qt::Key_Up);
    }

private Q_SLOTS:
    // QTest calls its hooks by finding private slots of the test class, so the fixture's functions
    // are forwarded from here. init() and cleanup() also run around each data row.
    void initTestCase() { fixtureInitTestCase(); }
    void init() { fixtureInit(); }
    void cleanup() { fixtureCleanup(); }

    void filter_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("letters 1") << "letters" << "1" << QStringList{QStringLiteral("L1A")};
        QTest::newRow("numbers 2") << "numbers" << "2" << QStringList{};
        QTest::newRow("numbers 1") << "numbers" << "1" << QStringList{QStringLiteral("N1C")};
    }

    // The list holds both L1A and l1a, yet letters 1 must give L1A once. Numbers 2 gives an empty
    // list, since N1C belongs to group 1.
    void filter()
    {
        QFETCH(QString, category);
        QFETCH(QString, group);
        QFETCH(QStringList, files);
        const QStringList all = {QStringLiteral("L1A"), QStringLiteral("L2B"), QStringLiteral("N1C"), QStringLiteral("l1a")};
        QCOMPARE(MemoryMeteorsBody::filterFiles(all, category, group), files);
    }

    // N1C is the one numbers file in the catalogue and it sits in group 1, so numbers with group 2
    // has nothing to offer. Category and group are set before the station is revealed, so the text
    // must be right when the station first appears.
    void emptyGroupShowsItsText()
    {
        insertStudent({{"online_percep_spelling", "N1C"}});
        auto *dashboard = openWithLists();
        dashboard->screenController()->controller()->setPerceptCategory(QStringLiteral("numbers"));
        dashboard->screenController()->controller()->setPerceptGroup(QStringLiteral("2"));
        auto *body = station<MemoryMeteorsBody>(dashboard, QStringLiteral("perceptSpelling"));
        QCOMPARE(body->fileStatus()->text(), QStringLiteral("No files for this category/group."));
    }

    void groupSwitchFollowsTheFile_data()
    {
        QTest::addColumn<bool>("guide");
        QTest::newRow("after the frame") << false;
        QTest::newRow("during a guide") << true;
    }

    // Choosing group 2 moves the file picker to L2B in both rows. The controller's selection
    // follows to L2B only without a running guide; with one it stays at L1A. Neither case may
    // queue a save, because the file was not picked by hand.
    void groupSwitchFollowsTheFile()
    {
        QFETCH(bool, guide);
        insertStudent({{"online_percep_spelling", "L1A"}});
        auto *dashboard = openWithLists();
        StudentDashboardController *c = dashboard->screenController()->controller();
        QCOMPARE(c->state().selectedPerceptSpellingStory, std::optional<QString>(QStringLiteral("L1A")));
        auto *body = station<MemoryMeteorsBody>(dashboard, QStringLiteral("perceptSpelling"));
        dashboard->screenController()->setGuideRunning(guide);
        choose(body->groupPicker(), QStringLiteral("2"));
        QCOMPARE(body->filePicker()->currentText(), QStringLiteral("L2B"));
        settle();
        QCoreApplication::processEvents();
        QCOMPARE(c->state().selectedPerceptSpellingStory,
                 std::optional<QString>(guide ? QStringLiteral("L1A") : QStringLiteral("L2B")));
        QCOMPARE(outboxRows(QStringLiteral("percept_spelling")), 0);
    }

    // First shows that quick steps are not merged: five presses give five logged saves. Then
    // replies are slowed and twenty more presses follow, and the value stored at the end must be
    // the slider's last one, whatever order the saves finish in.
    void ticketSpeedStepsEachSave()
    {
        insertStudent();
        auto *dashboard = openWithLists();
        auto *body = station<TicketBody>(dashboard, QStringLiteral("ticket"));
        LogCapture log;
        QSlider *slider = body->speed()->slider();
        slider->setFocus();
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(slider, Qt::Key_Left);
        settle();
        QCOMPARE(log.count(QStringLiteral("saveTicketSettings slug=")), 5);

        FakeReply slow = FakeReply::json(QJsonObject{{"ok", true}});
        // The delay makes the twenty saves overlap, which is when an older value could land on top
        // of a newer one.
        slow.delay = 200ms;
        m_cloud.overrideRoute("", QStringLiteral("/v1/app/*"), slow);
        for (int i = 0; i < 20; ++i)
            QTest::keyClick(slider, Qt::Key_Left);
        settle();
        const int last = slider->value();
        // The slider starts at 2000 and loses 5 per press; 5 + 20 = 25 presses take off 125, which
        // leaves 1875.
        QCOMPARE(last, 2000 - 25 * 5);
        QCOMPARE(storedStudent().value("online_ticket_speed").toString(), QString::number(last));
    }

    void ticketGroupIsChosenAndStored()
    {
        insertStudent({{"online_ticket_group", "2"}});
        auto *dashboard = openWithLists();
        auto *body = station<TicketBody>(dashboard, QStringLiteral("ticket"));
        choose(body->groupPicker(), QStringLiteral("4"));
        settle();
        auto *screen = dashboard->screenController();
        QCOMPARE(screen->stagedTicketGroup(), std::optional<QString>(QStringLiteral("4")));
        QCOMPARE(storedStudent().value("online_ticket_group").toString(), QStringLiteral("4"));
        // value(0) of an empty list gives an empty map, so a missing row fails the check below
        // instead of crashing. The search covers the whole row and does not depend on which column
        // holds the group.
        const QVariantMap selection =
            m_side->rows(QStringLiteral("SELECT * FROM selected_files WHERE feature = 'ticket_settings'")).value(0);
        QVERIFY2(selection.values().contains(QStringLiteral("4")), qPrintable(QVariant(selection).toString()));

        // The programme brought back with an older group does not beat the chosen one.
        QVERIFY(m_side->exec(QStringLiteral("UPDATE students SET online_ticket_group = '2' WHERE slug = ?"), {kScreenSlug}));
        awaitTask(screen->controller()->refreshStudentFromDb());
        QCOMPARE(StudentDashboardScreenController::lessonOverrides(screen->controller()->state(), screen->effectiveTicketGroup())
                     .value("ticketGroup")
                     .toString(),
                 QStringLiteral("4"));
    }

    // Picking a mode changes the state to pictures but logs no save, unlike the speed slider,
    // where each step saves.
    void ticketModeWaitsForTheNextSave()
    {
        insertStudent();
        auto *dashboard = openWithLists();
        auto *body = station<TicketBody>(dashboard, QStringLiteral("ticket"));
        LogCapture log;
        choose(body->modePicker(), QStringLiteral("pictures"));
        settle();
        QCOMPARE(log.count(QStringLiteral("saveTicketSettings slug=")), 0);
        QCOMPARE(dashboard->screenController()->controller()->state().selectedTicketMode, QStringLiteral("pictures"));
    }

    void sightWords()
    {
        insertStudent({{"online_percep_spelling_adv", "DE1"}});
        auto *dashboard = openWithLists();
        auto *body = station<SightWordStarsBody>(dashboard, QStringLiteral("sight"));
        QCOMPARE(body->filePicker()->itemText(0), QStringLiteral("DE1"));
        // Both lambdas query again on each call, so they show the database as it is at that
        // moment. With no row yet, the speed reads as 0, which also satisfies the check for a
        // value other than 705.
        const auto storedSpeed = [this] {
            return m_side->rows(QStringLiteral("SELECT * FROM selected_files WHERE feature = 'percept_spelling_adv'"))
                .value(0)
                .value("speed_ms")
                .toInt();
        };
        const auto storedFile = [this] {
            return m_side->rows(QStringLiteral("SELECT * FROM selected_files WHERE feature = 'percept_spelling_adv'"))
                .value(0)
                .value("file_name")
                .toString();
        };
        QSlider *slider = body->speed()->slider();
        // While the slider is held down, the state follows to 705 but the stored row must not. The
        // write comes with the release, so a drag does not store its intermediate values.
        slider->setSliderDown(true);
        slider->setValue(700);
        slider->setValue(705);
        settle();
        QCOMPARE(dashboard->screenController()->controller()->state().advSpellingFlashSpeedMs, 705);
        QVERIFY(storedSpeed() != 705);
        slider->setSliderDown(false);
        settle();
        QCOMPARE(storedSpeed(), 705);

        choose(body->filePicker(), QStringLiteral("DE3"));
        settle();
        QCOMPARE(storedFile(), QStringLiteral("DE3"));
        QCOMPARE(dashboard->screenController()->controller()->state().selectedPerceptSpellingAdvStory,
                 std::optional<QString>(QStringLiteral("DE3")));
    }

    void hangmanLevelIsStoredAtOnce()
    {
        insertStudent();
        auto *dashboard = openWithLists();
        auto *body = station<WordRescueBody>(dashboard, QStringLiteral("hangman"));
        choose(body->levelPicker(), QStringLiteral("High School"));
        settle();
        const QVariantMap row = m_side->rows(QStringLiteral("SELECT * FROM selected_files WHERE feature = 'hangman_settings'")).value(0);
        QVERIFY2(row.values().contains(QStringLiteral("High School")), qPrintable(QVariant(row).toString()));
    }
};

// The moc include below is needed because the Q_OBJECT class is declared in a .cpp file; without
// it the meta-object code would be missing at link time.
KESTROVA_WIDGET_TEST_MAIN(ProgrammeEditorSpellingTicketTest)
#include "programme_editor_spelling_ticket_test.moc"

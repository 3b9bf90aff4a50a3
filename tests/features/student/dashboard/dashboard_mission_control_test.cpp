/*
 * Drives the dashboard's mission control area: the identity block with its wallet and avatar
 * editor, and the crew tiles that save, evaluate and open reports or lesson history. init builds a
 * navigator with only a root page and a recording /evaluate page, and installs a wallet loader
 * that reads the shared MissionWallet, so a test picks the wallet outcome by setting its mode
 * before opening. Several tile tests stage a change, click, then look at the top page, the stored
 * student row and the snack bar to tell whether a save took place and what opened.
 */
#include "copy_table_english.h"
#include "dashboard_screen_fixture.h"
#include "test_environment.h"

#include "features/arcade/hub/revez/revez_amount.h"
#include "features/arcade/hub/revez/rewards_display_loader.h"
#include "features/reports/report_cards/lesson_history/lesson_history_action.h"
#include "features/reports/report_cards/lesson_history/lesson_history_screen.h"
#include "features/reports/report_cards/management/report_management_workspace.h"
#include "features/reports/report_cards/report_card_screen.h"
#include "features/student/dashboard/edit_student_avatar_dialog.h"
#include "features/student/dashboard/mission_control_identity.h"

#include <QLabel>
#include <QProgressBar>

namespace {

// The wallet read behind the identity block.
struct MissionWallet
{
    enum class Mode { local, unavailable, rewardAccount, fail };
    // Read when the loader runs, not when it is installed, so a test may change it until the
    // dashboard opens.
    Mode mode = Mode::local;
};

// The shared pointer is taken by value so that the coroutine frame keeps the wallet state alive
// for as long as the task exists.
QCoro::Task<RevezWallet> missionWallet(std::shared_ptr<MissionWallet> wallet, QString)
{
    switch (wallet->mode) {
    case MissionWallet::Mode::fail:
        // Thrown inside a coroutine, so the error is kept in the task and reaches whoever awaits
        // it.
        throw StateError(QStringLiteral("no wallet"));
    case MissionWallet::Mode::unavailable:
        co_return unavailableRevezWallet();
    case MissionWallet::Mode::rewardAccount: {
        // Earned and balance differ on purpose, so a test can tell which of the two a label shows.
        RevezWallet account;
        account.rewardAccount = true;
        account.earnedRevezUnits = 4500;
        account.balanceRevezUnits = 2500;
        co_return account;
    }
    case MissionWallet::Mode::local:
        break;
    }
    co_return RevezWallet::fromData(7, {});
}

// Collects label texts in the order findChildren returns them. isHidden() is true only for a label
// that is hidden itself, so labels inside a hidden parent are still listed.
QStringList missionTexts(const QWidget *widget)
{
    QStringList texts;
    for (const QLabel *label : widget->findChildren<QLabel *>()) {
        if (!label->isHidden())
            texts.append(label->text());
    }
    return texts;
}

// A page standing in for the assessment journey; it keeps its arguments.
class RecordingEvaluatePage : public QWidget
{
public:
    explicit RecordingEvaluatePage(QVariant arguments) : arguments(std::move(arguments)) {}
    QVariant arguments;
};

} // namespace

// The fixture supplies the database, cloud and navigator; this class adds the wallet state and a
// counter for the evaluation question.
class DashboardMissionControlTest : public QObject, public DashboardScreenFixture
{
    Q_OBJECT

    std::shared_ptr<MissionWallet> m_wallet;
    // Counts how often the centre's evaluation question was asked; init sets it back to 0.
    int m_dialogs = 0;

    // Reveals mission control on each call before looking up the tile by its object name. The
    // result is null when the grid has no such tile, for instance one that belongs to the other
    // kind of account.
    ZoraluneCrewAction *tile(StudentDashboard *dashboard, const char *name)
    {
        dashboard->missionControl()->reveal();
        return dashboard->crewGrid()->findChild<ZoraluneCrewAction *>(QString::fromLatin1(name));
    }

    // Unticks the ticket in the Play Journey: only a save stores that.
    void stageWithoutTicket(StudentDashboard *dashboard)
    {
        clickIn(dashboard, dashboard->journeyCheckbox(QStringLiteral("ticket")));
        // Confirms that the click changed the staged sections, because the later saved or not
        // saved checks mean nothing without that change.
        QVERIFY(!dashboard->screenController()->journeySections().contains(QStringLiteral("ticket")));
    }

    // An empty value counts as not saved; otherwise a row that was never written would pass as one
    // without the ticket. The quotes match the whole JSON item, so a longer section name
    // containing the word does not count.
    bool savedWithoutTicket()
    {
        const QString sections = storedStudent().value("online_lesson_sections").toString();
        return !sections.isEmpty() && !sections.contains(QStringLiteral("\"ticket\""));
    }

    // Spins until the top page has the wanted type and returns it, or null when the limit of 5000
    // runs out, so callers check the pointer before using it.
    template<typename Page>
    Page *topPage()
    {
        Page *page = nullptr;
        detail::spinUntil([&] { return (page = qobject_cast<Page *>(m_navigator->topPage())) != nullptr; }, 5000);
        return page;
    }

    // Does the same as topPage, but with dynamic_cast: RecordingEvaluatePage has no Q_OBJECT,
    // which qobject_cast needs.
    RecordingEvaluatePage *evaluatePage()
    {
        RecordingEvaluatePage *page = nullptr;
        detail::spinUntil([&] { return (page = dynamic_cast<RecordingEvaluatePage *>(m_navigator->topPage())) != nullptr; },
                          5000);
        return page;
    }

    // Back to the dashboard, its flows ended.
    void backTo(StudentDashboard *dashboard)
    {
        // The depth check ends the loop at the root page should the dashboard no longer be on the
        // stack.
        while (m_navigator->topPage() != dashboard && m_navigator->depth() > 1)
            m_navigator->pop();
        settle();
    }

    // Replaces the centre's question with a fixed answer. A later call replaces the answer again
    // but keeps the count, so a test can refuse first and then accept.
    void answerEvaluations(StudentDashboard *dashboard, bool answer)
    {
        dashboard->screenController()->setCentreEvaluations([this, answer](QWidget *, QString, QString) -> QCoro::Task<bool> {
            ++m_dialogs;
            co_return answer;
        });
    }

private Q_SLOTS:
    void initTestCase() { fixtureInitTestCase(); }
    void init()
    {
        // Runs before the navigator is set, so the one with the two test routes is the one that
        // stays.
        fixtureInit();
        m_navigator = std::make_unique<Navigator>(
            RouteTable{{QStringLiteral("/"), [](const RouteSettings &) { return new QWidget; }},
                       {QStringLiteral("/evaluate"),
                        [](const RouteSettings &settings) { return new RecordingEvaluatePage(settings.arguments); }}},
            QStringLiteral("/"));
        m_wallet = std::make_shared<MissionWallet>();
        // A local copy lets the loader capture the shared state itself instead of this object.
        const auto wallet = m_wallet;
        setStudentRevezWalletLoaderForTesting([wallet](QString slug) { return missionWallet(wallet, slug); });
        m_dialogs = 0;
    }
    void cleanup()
    {
        // The test loader stays in place while the fixture cleans up, and is removed only
        // afterwards.
        fixtureCleanup();
        setStudentRevezWalletLoaderForTesting(nullptr);
    }

    // The tiles in the language the dashboard is built in: a centre's Afrikaans device reads them in Afrikaans.
    void crewTiles_data()
    {
        QTest::addColumn<bool>("centre");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("titles");
        // These four tiles come first in both kinds of account. A centre adds five more and a
        // direct account adds one, the report card; the order is part of the check.
        const QStringList first{"Lesson history & results", "Save & close", "Send home lesson", "Evaluate"};
        QTest::newRow("centre") << true << "en_US"
                                << first + QStringList{"Schedule", "School reports", "Assign Arcade practice",
                                                       "Kestrova learning guidance", "Reports & Assessments"};
        QTest::newRow("direct") << false << "en_US" << first + QStringList{"Report card"};
        const QStringList eerste{"Lesgeskiedenis en uitslae", "Stoor en maak toe", "Stuur tuisles", "Evalueer"};
        QTest::newRow("centre, Afrikaans") << true << "af_ZA"
                                           << eerste + QStringList{"Rooster", "Skoolverslae", "Ken Arcade-oefening toe",
                                                                   "Kestrova-leerleiding", "Verslae en assesserings"};
        QTest::newRow("direct, Afrikaans") << false << "af_ZA" << eerste + QStringList{"Rapportkaart"};
    }

    void crewTiles()
    {
        QFETCH(bool, centre);
        QFETCH(QString, locale);
        // The device's language, which a page reads where no language scope stands above it.
        m_navigator->setLocale(QLocale(locale));
        insertStudent();
        auto *dashboard = open(ana(), centre);
        dashboard->missionControl()->reveal();
        QStringList shown;
        for (QWidget *view : dashboard->crewGrid()->views()) {
            // The static cast relies on the grid holding nothing but crew actions.
            const auto *tile = static_cast<ZoraluneCrewAction *>(view);
            shown.append(tile->text());
            QVERIFY(!tile->accessibleDescription().isEmpty());
            // Looks for texts left in English, in the tile's title and in its spoken description;
            // an Afrikaans tile must yield none.
            if (locale.startsWith(QLatin1String("af")))
                QCOMPARE(englishCopyTexts({tile->text(), tile->accessibleDescription()}), QStringList());
        }
        QTEST(shown, "titles");
    }

    // Gives the visible texts for each wallet outcome. The mode travels as an int and is cast back
    // to the enum in the test.
    void revezPart_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("no usable account") << int(MissionWallet::Mode::unavailable)
                                           << QStringList{"REVEZ EARNED", "—", "Connect to refresh your new rewards account"};
        QTest::newRow("reward account") << int(MissionWallet::Mode::rewardAccount)
                                        << QStringList{"REVEZ EARNED", RevezWallet::formatUnits(4500),
                                                       RevezWallet::formatUnits(2500) + " balance · Store preview"};
        // A local wallet made from 7 is expected to show as 7000 units, so one whole Revez is 1000
        // units here.
        const RevezWallet local = RevezWallet::fromData(7, {});
        QTest::newRow("local wallet") << int(MissionWallet::Mode::local)
                                      << QStringList{"REVEZ EARNED", RevezWallet::formatUnits(7000),
                                                     local.formattedBalance() + " available to spend"};
        QTest::newRow("failing wallet") << int(MissionWallet::Mode::fail) << QStringList{"Revez unavailable"};
    }

    void revezPart()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, texts);
        // Must be set before the dashboard opens, or the block could already have loaded the
        // default local wallet.
        m_wallet->mode = MissionWallet::Mode(mode);
        insertStudent();
        auto *dashboard = open(ana());
        MissionControlIdentity *identity = dashboard->identity();
        // The progress bar stands for a read still under way; its absence means the final texts
        // can be compared.
        QTRY_VERIFY(!identity->revezPart()->findChild<QProgressBar *>());
        QStringList shown;
        for (const QString &text : missionTexts(identity->revezPart())) {
            // Drops blank labels and the bare unit label, which are not part of the expected
            // lists.
            if (!text.isEmpty() && text != QLatin1String("REVEZ"))
                shown.append(text);
        }
        QCOMPARE(shown, texts);
        // The failing case is expected to show a single message, so the amount is checked only
        // where one exists.
        if (auto *amount = identity->revezPart()->findChild<RevezAmount *>()) {
            // Without an account the amount shows a dash, so its accessible name must say in words
            // that it is unavailable.
            QCOMPARE(amount->accessibleName(), mode == int(MissionWallet::Mode::unavailable)
                                                   ? QStringLiteral("Revez unavailable")
                                                   : amount->amountText() + QStringLiteral(" REVEZ"));
        }
        QCOMPARE(identity->nameLabel()->text(), QStringLiteral("Ana"));
    }

    // Tests both sides of the limit: one pixel below kRowWidth the block is stacked, and at
    // exactly kRowWidth it is a row.
    void identityStacksBelowItsRowWidth()
    {
        insertStudent();
        auto *dashboard = open(ana());
        MissionControlIdentity *identity = dashboard->identity();
        identity->resize(MissionControlIdentity::kRowWidth - 1, identity->height());
        QVERIFY(identity->isStacked());
        identity->resize(MissionControlIdentity::kRowWidth, identity->height());
        QVERIFY(!identity->isStacked());
    }

    // A student that has only a name cannot be stored under a slug, so the edit button gives a
    // message and opens no dialog.
    void avatarEditNeedsASlug()
    {
        auto *dashboard = open(QJsonObject{{"name", "New"}});
        clickIn(dashboard, dashboard->identity()->editButton());
        QTRY_COMPARE(m_navigator->snackBarMessage(), QStringLiteral("No student ID found"));
        QVERIFY(!dashboard->findChild<EditStudentAvatarDialog *>());
        settle();
    }

    // Opens and rejects the real dialog once, then calls applyAvatarEdit with prepared values to
    // cover no choice, a good save and a failing write.
    void avatarEditSaves()
    {
        insertStudent({{"online_level", "2"}, {"avatar", "assets/avatars/old.png"}});
        auto *dashboard = open(ana());
        // Waits for the student's data to be on the screen before the dialog is opened.
        QTRY_COMPARE(dashboard->screenController()->state().student.value("slug").toString(), kScreenSlug);
        clickIn(dashboard, dashboard->identity()->editButton());
        auto *dialog = dashboard->findChild<EditStudentAvatarDialog *>(QStringLiteral("edit-avatar-dialog"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        dialog->reject();
        settle();

        // Without a chosen avatar nothing is stored, even with a new name.
        EditStudentAvatarValues unchanged;
        unchanged.name = QStringLiteral("Ana Two");
        awaitTask(dashboard->applyAvatarEdit(unchanged));
        // Falls back to empty settings when no local row exists, so the lookups below need no
        // separate check.
        const QVariantMap before = awaitTask(SettingsRepository::instance().loadLocal(kScreenSlug)).value_or(StudentSettings()).data;
        QVERIFY(before.value("name") != QVariant(QStringLiteral("Ana Two")));
        QVERIFY(before.value("avatar") != QVariant(QStringLiteral("assets/avatars/new.png")));
        // No message either: an edit without an avatar ends silently.
        QCOMPARE(m_navigator->snackBarMessage(), QString());

        EditStudentAvatarValues chosen;
        chosen.selectedAvatarPath = QStringLiteral("assets/avatars/new.png");
        // The level is saved along with the avatar, so the stored 2 must become 3.
        chosen.level = QStringLiteral("3");
        awaitTask(dashboard->applyAvatarEdit(chosen));
        const QVariantMap stored = awaitTask(SettingsRepository::instance().loadLocal(kScreenSlug)).value_or(StudentSettings()).data;
        QCOMPARE(stored.value("avatar").toString(), QStringLiteral("assets/avatars/new.png"));
        QCOMPARE(stored.value("level").toString(), QStringLiteral("3"));
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Avatar updated"));
        settle();

        // Makes the next write fail, so the following edit takes the error path.
        SqliteWorker::failWriteForTesting(1);
        chosen.selectedAvatarPath = QStringLiteral("assets/avatars/other.png");
        awaitTask(dashboard->applyAvatarEdit(chosen));
        // Only the start is compared, because the rest of the message is the error text.
        QVERIFY2(m_navigator->snackBarMessage().startsWith(QLatin1String("Failed to update avatar: ")),
                 qPrintable(m_navigator->snackBarMessage()));
        settle();
    }

    // The number is taken out of the text, so "Grade 4" gives 4. The grade field serves when
    // school_grade is absent, and a value without a number gives 1.
    void evaluationGrade_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<int>("grade");
        QTest::newRow("Grade 4") << QVariantMap{{"school_grade", "Grade 4"}} << 4;
        QTest::newRow("grade field") << QVariantMap{{"grade", "7"}} << 7;
        QTest::newRow("R") << QVariantMap{{"school_grade", "R"}} << 1;
        QTest::newRow("empty") << QVariantMap{{"school_grade", ""}} << 1;
        QTest::newRow("none") << QVariantMap() << 1;
    }

    void evaluationGrade()
    {
        QFETCH(QVariantMap, row);
        QTEST(StudentDashboardScreenController::evaluationGrade(row), "grade");
    }

    // In a direct account the tile saves without asking and then opens the evaluation. The
    // unticked ticket is the marker: it can be in the stored row only if the save ran.
    void evaluateDirectSavesThenStarts()
    {
        insertStudent({{"school_grade", "Grade 4"}});
        auto *dashboard = open(ana());
        stageWithoutTicket(dashboard);
        clickIn(dashboard, tile(dashboard, "crew-evaluate"));
        RecordingEvaluatePage *page = evaluatePage();
        QVERIFY(page);
        QCOMPARE(page->arguments.toMap(), (QVariantMap{{"studentId", kScreenSlug}, {"grade", 4}}));
        QVERIFY(savedWithoutTicket());
        QCOMPARE(m_dialogs, 0);
        backTo(dashboard);
    }

    // In a centre the question comes before the save. A refusal leaves both the stored row and the
    // top page as they were.
    void evaluateInCentreAsksFirst()
    {
        insertStudent({{"school_grade", "2"}});
        auto *dashboard = open(ana(), true);
        answerEvaluations(dashboard, false);
        stageWithoutTicket(dashboard);
        clickIn(dashboard, tile(dashboard, "crew-evaluate"));
        QTRY_COMPARE(m_dialogs, 1);
        settle();
        QVERIFY(!savedWithoutTicket());
        QCOMPARE(m_navigator->topPage(), static_cast<QWidget *>(dashboard));

        // The staged change survives the refusal, so the second click, now accepted, saves the
        // same unticked ticket.
        answerEvaluations(dashboard, true);
        clickIn(dashboard, tile(dashboard, "crew-evaluate"));
        RecordingEvaluatePage *page = evaluatePage();
        QVERIFY(page);
        QCOMPARE(page->arguments.toMap().value("grade").toInt(), 2);
        QVERIFY(savedWithoutTicket());
        backTo(dashboard);
    }

    // When the save fails, the evaluation must not open and the dashboard stays on top.
    void failingSaveStopsEvaluate()
    {
        insertStudent();
        auto *dashboard = open(ana());
        refuseStudentUpdates(true);
        clickIn(dashboard, tile(dashboard, "crew-evaluate"));
        QTRY_COMPARE(m_navigator->snackBarMessage(), QStringLiteral("Failed to save settings"));
        settle();
        QCOMPARE(m_navigator->topPage(), static_cast<QWidget *>(dashboard));
        refuseStudentUpdates(false);
    }

    // An accepted save gives no notice and a queue row marked done; a refused one gives the retry
    // message and leaves the row pending.
    void saveAndCloseSaysWhetherTheBackendHasIt_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("rowStatus");
        QTest::newRow("accepted") << 200 << QString() << QStringLiteral("done");
        QTest::newRow("refused") << 500 << QString::fromLatin1(SettingsRepository::kRetryMessage) << QStringLiteral("pending");
    }

    // A save the backend refuses is still a save (the screen closes), but the person is told that
    // it waits on this device; the notice stays on the page below.
    void saveAndCloseSaysWhetherTheBackendHasIt()
    {
        QFETCH(int, status);
        QFETCH(QString, notice);
        QFETCH(QString, rowStatus);
        // Set before the dashboard opens, so no save can reach the usual reply first.
        m_cloud.overrideRoute("POST", QStringLiteral("/v1/app/sync/student-settings"),
                              FakeReply::json(QJsonObject{{"ok", status == 200}}, status));
        insertStudent({{"online_level", "2"}});
        StudentDashboard *dashboard = openWatchingClose();
        // Turns null when the dashboard is destroyed, which is how the test sees that the screen
        // has closed.
        QPointer<StudentDashboard> guard(dashboard);
        dashboard->screenController()->controller()->setLevel(QStringLiteral("3"));
        clickIn(dashboard, tile(dashboard, "crew-save"));
        QTRY_VERIFY(!guard);
        QTRY_COMPARE(m_closedWith, QVariant(true));
        QCOMPARE(m_navigator->snackBarMessage(), notice);
        settle();
        // The new level is stored on the device in both cases, whatever the backend answered.
        QCOMPARE(storedStudent().value("online_level").toString(), QStringLiteral("3"));
        // Sorted from oldest to newest: the status must hold for each row, and the last one
        // carries the newest payload.
        const QList<QVariantMap> rows = m_side->rows(QStringLiteral("SELECT status, payload_json FROM sync_queue WHERE "
                                                                    "op = 'SAVE_STUDENT_SETTINGS' AND entity_id = ? ORDER BY created_at"),
                                                     {kScreenSlug});
        QVERIFY(!rows.isEmpty());
        for (const QVariantMap &row : rows)
            QCOMPARE(row.value("status").toString(), rowStatus);
        const QJsonObject newest = QJsonDocument::fromJson(rows.last().value("payload_json").toByteArray()).object();
        // Compared as text through a variant, so it does not matter whether the payload holds the
        // level as a number or a string.
        QCOMPARE(newest.value("level").toVariant().toString(), QStringLiteral("3"));
    }

    // A direct account opens the full report card at once, not limited to lesson history.
    void reportCardDirect()
    {
        insertStudent();
        auto *dashboard = open(ana());
        clickIn(dashboard, tile(dashboard, "crew-report"));
        auto *report = topPage<ReportCardScreen>();
        QVERIFY(report);
        QCOMPARE(report->studentId(), kScreenSlug);
        QVERIFY(!report->lessonHistoryOnly());
        backTo(dashboard);
    }

    // A centre gets a management page instead, from which lesson history and assessments open for
    // the single student card.
    void reportCardInCentre()
    {
        insertStudent();
        auto *dashboard = open(ana(), true);
        answerEvaluations(dashboard, true);
        clickIn(dashboard, tile(dashboard, "crew-report"));
        QWidget *page = nullptr;
        // The page is fetched again on each try, since the top page changes only once the tile's
        // flow has run.
        QTRY_VERIFY((page = m_navigator->topPage()) && page->objectName() == QLatin1String("student-reports-page"));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("pageTitle"))->text(), QStringLiteral("Student reports & assessments"));
        auto *workspace = page->findChild<ReportManagementWorkspace *>();
        QVERIFY(workspace);
        QCOMPARE(workspace->cards().size(), 1);

        QTest::mouseClick(workspace->historyAction(0), Qt::LeftButton);
        auto *history = topPage<ReportCardScreen>();
        QVERIFY(history);
        QCOMPARE(history->studentId(), kScreenSlug);
        QVERIFY(history->lessonHistoryOnly());
        m_navigator->pop();
        // Waits for the reports page to be on top again, because the next click uses the same
        // workspace.
        QTRY_COMPARE(m_navigator->topPage(), page);

        QTest::mouseClick(workspace->assessmentsAction(0), Qt::LeftButton);
        QVERIFY(evaluatePage());
        // The evaluation question was asked once in total, over both the history and the
        // assessments visit.
        QCOMPARE(m_dialogs, 1);
        backTo(dashboard);
    }

    // Lesson history opens on a screen of its own, which receives both the slug and the display
    // name.
    void lessonHistoryTile()
    {
        insertStudent();
        auto *dashboard = open(ana());
        clickIn(dashboard, tile(dashboard, "crew-history"));
        auto *history = topPage<LessonHistoryScreen>();
        QVERIFY(history);
        QCOMPARE(history->slug(), kScreenSlug);
        QCOMPARE(history->name(), QStringLiteral("Ana"));
        backTo(dashboard);
    }
};

KESTROVA_WIDGET_TEST_MAIN(DashboardMissionControlTest)
#include "dashboard_mission_control_test.moc"

/*
 * Drives the screen that creates a learner with real key presses and clicks, then checks what
 * reached the local database. The page is opened through a navigator, either by its route or
 * pushed in the parent form, and a launched coroutine stores the value it closes with. Tests press
 * save, wait for the page to close or for a snack bar, and read the learners, queued settings and
 * catch-up rows over a second database connection. The clock is set to a fixed time in init,
 * because the new learner's slug and the catch-up day come from it. Launched work must have ended
 * before the session and database are removed.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "quiet_session_reports.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "data/database/local_database.h"
#include "data/database/catchup_rows.h"
#include "features/centre/dashboard/create_student_screen.h"
#include "features/records/student_sync/centre_roster_repository.h"
#include "platform/assets/student_asset_utils.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "startup/app_routes.h"
#include "backend/sync/node_sync_service.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Finishes at once without doing anything, so a roster sync started by a save cannot touch the
// rows under test.
class CssQuietRoster : public CentreRosterRepository
{
public:
    QCoro::Task<> syncStudentBySlug(QString, QString) override { co_return; }
};

// The route, arguments and result are taken by value, so they live in the coroutine while the page
// is open. Sharing the result matters when a second page is opened: the first coroutine still
// writes to its own variant, not to the one that replaced it.
QCoro::Task<> cssOpen(Navigator *navigator, QString route, QVariant arguments, std::shared_ptr<QVariant> result)
{
    *result = co_await navigator->pushNamed(std::move(route), std::move(arguments));
}

QCoro::Task<> cssPush(Navigator *navigator, QWidget *page, std::shared_ptr<QVariant> result)
{
    *result = co_await navigator->push(page);
}

} // namespace

class CreateStudentScreenTest : public QObject
{
    Q_OBJECT

    FakeBackend m_cloud;
    SecureStorage m_secure;
    CssQuietRoster m_roster;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<SideConnection> m_side;
    std::unique_ptr<SessionManager> m_manager;
    std::unique_ptr<Navigator> m_nav;
    // Starts as the text "open" for each opened page and is overwritten when that page closes. An
    // invalid variant means that it closed without a result, which is different from still being
    // open.
    std::shared_ptr<QVariant> m_closedWith;

    void startSession(const QString &origin)
    {
        // The config override comes first, so the sign-in and the sync service are set up with the
        // given origin in place.
        m_config = std::make_unique<AppConfigOverride>(origin);
        m_manager = signInCentreTestSession(m_secure);
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        NodeSyncService::Options options;
        options.client.deviceId = [] { return QStringLiteral("device-1"); };
        options.client.receiveTimeout = 2s;
        // Replaces reward recovery with a task that ends at once, which keeps that work out of
        // these tests.
        options.rewardRecovery = []() -> QCoro::Task<> { co_return; };
        NodeSyncService::resetForTesting(std::move(options));
    }

    // The page through the real route, or pushed in its parent form.
    CreateStudentScreen *openRoute(const QString &franchiseId)
    {
        m_closedWith = std::make_shared<QVariant>(QStringLiteral("open"));
        ErrorZone::launch(cssOpen(m_nav.get(), QStringLiteral("/createStudent"),
                                  QVariantMap{{QStringLiteral("franchiseId"), franchiseId}}, m_closedWith));
        // Gives null if the page on top is not this screen, so callers check the pointer before
        // they use it.
        return qobject_cast<CreateStudentScreen *>(m_nav->topPage());
    }

    CreateStudentScreen *openForParent(qint64 parentId, std::optional<QString> language = std::nullopt)
    {
        m_closedWith = std::make_shared<QVariant>(QStringLiteral("open"));
        auto *page = new CreateStudentScreen(QStringLiteral("c1"), parentId, true, QStringLiteral("Pip"), language,
                                             std::nullopt);
        ErrorZone::launch(cssPush(m_nav.get(), page, m_closedWith));
        return page;
    }

    // Replaces the date dialog with an answer that is ready at once. An answer of nullopt stands
    // for a cancelled dialog.
    static void answerDates(CreateStudentScreen *page, std::optional<QDate> answer)
    {
        page->setDatePicker([answer](QWidget *, QDate, QDate, QDate) -> QCoro::Task<std::optional<QDate>> { co_return answer; });
    }

    // Fills the name and the birth date the way a person does.
    static void fillIn(CreateStudentScreen *page, const QString &name = QStringLiteral("Lindi Mokoena"))
    {
        // The parent form opens with a name already filled in; without clearing it, the typed text
        // would be added to "Pip".
        page->nameField()->clear();
        QTest::keyClicks(page->nameField(), name);
        answerDates(page, QDate(2016, 4, 9));
        QTest::mouseClick(page->birthDateButton(), Qt::LeftButton);
        // The date arrives through a coroutine, so the button text is polled. A failure here
        // returns from this helper only, and the calling test runs on.
        QTRY_VERIFY(page->birthDateButton()->text() == QStringLiteral("Birth Date: 2016-04-09"));
    }

    // Looks the value up in the item data, not in the visible text. A value that is missing fails
    // here before an index of -1 can clear the selection.
    static void choose(QComboBox *box, const QString &value)
    {
        const int index = box->findData(value);
        QVERIFY(index >= 0);
        box->setCurrentIndex(index);
        // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex,
        // so it is emitted by hand to act like a real pick.
        Q_EMIT box->activated(index);
    }

    void pressSave(CreateStudentScreen *page)
    {
        // Removes older messages, so that a message seen afterwards belongs to this press.
        m_nav->clearSnackBars();
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    }

    QList<QVariantMap> learners() { return m_side->rows(QStringLiteral("SELECT * FROM students ORDER BY id")); }
    // Returns the operations whatever their status, including superseded ones; a test that wants
    // only the waiting ones has to filter them.
    QList<QVariantMap> settingsOps()
    {
        return m_side->rows(QStringLiteral("SELECT * FROM sync_queue WHERE op = 'SAVE_STUDENT_SETTINGS' ORDER BY rowid"));
    }
    // Also true when the page closed without a result, because an invalid variant differs from
    // "open".
    bool closed() const { return m_closedWith && *m_closedWith != QVariant(QStringLiteral("open")); }

private Q_SLOTS:
    void initTestCase()
    {
        // Set once for the whole run; init does not add it again. It answers any POST below that
        // path with ok.
        m_cloud.route("POST", QStringLiteral("/v1/app/*"), FakeReply::json(QJsonObject{{"ok", true}}));
    }

    void init()
    {
        m_cloud.reset();
        m_fixture = std::make_unique<DatabaseFixture>();
        // The app's own database is opened and awaited before the side connection opens the same
        // file.
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        Clock::setNow(QDateTime::fromString(kFixedNow, Qt::ISODateWithMs));
        CentreRosterRepository::setInstanceForTesting(&m_roster);
        startSession(m_cloud.baseUrl().toString());
        m_nav = std::make_unique<Navigator>(appRoutes());
        m_nav->resize(800, 900);
        m_nav->show();
        // Puts an empty page at the bottom, so the screen under test has something to return to
        // when it closes.
        m_nav->replaceAll(new QWidget);
    }

    void cleanup()
    {
        // The navigator goes first, and the wait below lets launched coroutines end while the
        // database and session they may use still exist. If that wait times out, the macro returns
        // and the rest of this cleanup does not run.
        m_nav.reset();
        QTRY_COMPARE(ErrorZone::running(), 0);
        CentreRosterRepository::setInstanceForTesting(nullptr);
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        m_side.reset();
        m_fixture.reset();
        m_config.reset();
        Clock::reset();
    }

    void openingValues_data()
    {
        QTest::addColumn<QString>("initialLanguage");
        QTest::addColumn<QString>("shown");
        // The language comes in as a code and is shown and kept as a name: "af" becomes
        // "Afrikaans", while the unknown "zz" falls back to "English".
        QTest::newRow("af") << "af" << "Afrikaans";
        QTest::newRow("unknown") << "zz" << "English";
        QTest::newRow("none") << "" << "English";
    }

    void openingValues()
    {
        QFETCH(QString, initialLanguage);
        QFETCH(QString, shown);
        CreateStudentScreen *page = openForParent(7, initialLanguage);
        QCOMPARE(page->languageBox()->currentText(), shown);
        QCOMPARE(page->state()->language, shown);
        QCOMPARE(page->nameField()->text(), QStringLiteral("Pip"));
        QCOMPARE(page->gradeBox()->count(), 13);
        QCOMPARE(page->gradeBox()->currentText(), QStringLiteral("R"));
        QCOMPARE(page->state()->avatar, QStringLiteral("assets/images/zoralune/yarla.png"));
        // value(0) gives null for an empty list, so the check fails cleanly before first() is
        // reached.
        QVERIFY(page->avatarButtons().value(0) && page->avatarButtons().first()->isChecked());
        QVERIFY(page->approvalBox() && page->approvalBox()->isChecked());
        QVERIFY(!page->onlineSwitch()->isChecked());
        QCOMPARE(page->birthDateButton()->text(), QStringLiteral("Pick Birth Date"));

        // The route form offers no approval; a cancelled date dialog changes nothing.
        CreateStudentScreen *routed = openRoute(QStringLiteral("c1"));
        QVERIFY(routed);
        QVERIFY(!routed->approvalBox());
        QVERIFY(!routed->state()->approval);
        answerDates(routed, std::nullopt);
        QTest::mouseClick(routed->birthDateButton(), Qt::LeftButton);
        QCOMPARE(routed->birthDateButton()->text(), QStringLiteral("Pick Birth Date"));

        // Back closes the page with no result.
        QVERIFY(m_nav->maybePop());
        // openRoute replaced the marker, so this is the result of the routed page. The parent form
        // opened earlier is still below it.
        QTRY_VERIFY(!m_closedWith->isValid());
    }

    void missingFieldsWriteNothing_data()
    {
        QTest::addColumn<QString>("franchiseId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("birthDate");
        QTest::addColumn<bool>("nameMessage");
        QTest::newRow("no centre") << "" << "Lindi" << true << false;
        QTest::newRow("no birth date") << "c1" << "Lindi" << false << false;
        // A name of three spaces counts as missing. It is the only case that also shows a message
        // at the field; the other two are reported by the snack bar alone.
        QTest::newRow("blank name") << "c1" << "   " << true << true;
    }

    void missingFieldsWriteNothing()
    {
        QFETCH(QString, franchiseId);
        QFETCH(QString, name);
        QFETCH(bool, birthDate);
        QFETCH(bool, nameMessage);
        CreateStudentScreen *page = openRoute(franchiseId);
        QVERIFY(page);
        QTest::keyClicks(page->nameField(), name);
        if (birthDate) {
            answerDates(page, QDate(2016, 4, 9));
            QTest::mouseClick(page->birthDateButton(), Qt::LeftButton);
            // Saving before the date has arrived would bring up the same snack bar for the wrong
            // reason, so the test waits for it.
            QTRY_VERIFY(page->state()->birthDate.has_value());
        }
        pressSave(page);
        QTRY_COMPARE(m_nav->snackBarMessage(), QStringLiteral("Please fill all required fields"));
        QCOMPARE(page->nameError()->isVisibleTo(page), nameMessage);
        if (nameMessage)
            QCOMPARE(page->nameError()->text(), QStringLiteral("Required"));
        QCOMPARE(learners().size(), 0);
        QCOMPARE(settingsOps().size(), 0);
        QVERIFY(!closed());
    }

    void savesTheLearner_data()
    {
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("online");
        // The first row saves the grade and language the form opens with, and the second changes
        // both and turns online access on.
        QTest::newRow("grade R, offline") << "R" << "English" << false;
        QTest::newRow("grade 7, Afrikaans, online") << "7" << "Afrikaans" << true;
    }

    void savesTheLearner()
    {
        QFETCH(QString, grade);
        QFETCH(QString, language);
        QFETCH(bool, online);
        CreateStudentScreen *page = openRoute(QStringLiteral("c1"));
        QVERIFY(page);
        fillIn(page);
        choose(page->gradeBox(), grade);
        choose(page->languageBox(), language);
        if (online)
            QTest::keyClick(page->onlineSwitch(), Qt::Key_Space);
        pressSave(page);
        QTRY_VERIFY(closed());

        const QList<QVariantMap> rows = learners();
        QCOMPARE(rows.size(), 1);
        const QVariantMap row = rows.first();
        const QString slug = row.value("slug").toString();
        // The slug is made from the clock, and the exact match works only because the clock stands
        // still between the save and this line.
        QCOMPARE(slug, QStringLiteral("new_student_%1").arg(Clock::nowMs()));
        QCOMPARE(*m_closedWith, QVariant(QVariantMap{{"slug", slug}, {"franchiseId", "c1"}}));
        QCOMPARE(row.value("name").toString(), QStringLiteral("Lindi Mokoena"));
        QCOMPARE(row.value("school_grade").toString(), grade);
        // The one chosen grade fills both the school grade and the online level, and the chosen
        // language likewise fills two columns.
        QCOMPARE(row.value("online_level").toString(), grade);
        QCOMPARE(row.value("learning_language").toString(), language);
        QCOMPARE(row.value("online_language").toString(), language);
        QCOMPARE(row.value("birth_date").toString(), QStringLiteral("2016-04-09T00:00:00.000"));
        QCOMPARE(row.value("status").toString(), QStringLiteral("accepted"));
        // A learner created without a parent is stored with parent_id -1 and is accepted straight
        // away.
        QCOMPARE(row.value("parent_id").toInt(), -1);
        QCOMPARE(row.value("online_access").toInt(), online ? 1 : 0);
        // The expected lessons come from the same resolver, so this checks that the defaults for
        // this language and grade are stored, not what they are. A NULL column and an empty text
        // look alike here, since both read as an empty string.
        const StudentLessonDefaults defaults = awaitTask(StudentLessonDefaults::resolve(language, grade));
        QCOMPARE(row.value("online_story").toString(), defaults.story.value_or(QString()));
        QCOMPARE(row.value("online_percep_reading").toString(), defaults.perceptReading);
        QCOMPARE(row.value("online_percep_spelling").toString(), defaults.perceptSpelling.value_or(QString()));
        QCOMPARE(row.value("online_percep_spelling_adv").toString(), defaults.perceptSpellingAdv.value_or(QString()));

        const QList<QVariantMap> ops = settingsOps();
        QCOMPARE(ops.size(), 1);
        const QJsonObject payload = QJsonDocument::fromJson(ops.first().value("payload_json").toByteArray()).object();
        QCOMPARE(payload.value("school_grade").toString(), grade);
        // The queued payload names the online level "level" and the language "language", unlike
        // the columns of the learner row.
        QCOMPARE(payload.value("level").toString(), grade);
        QCOMPARE(payload.value("language").toString(), language);
        QCOMPARE(payload.value("name").toString(), QStringLiteral("Lindi Mokoena"));

        const QList<QVariantMap> homeRows = m_side->rows(QStringLiteral("SELECT * FROM catchup_requests WHERE student_slug = ?"),
                                                         {slug});
        // Only an online learner gets a catch-up row: one, for today by the fixed clock, in the
        // slot "Online".
        QCOMPARE(homeRows.size(), online ? 1 : 0);
        if (online) {
            QCOMPARE(homeRows.first().value("slot").toString(), QStringLiteral("Online"));
            QCOMPARE(homeRows.first().value("day").toString(), Clock::now().date().toString(QStringLiteral("yyyy-MM-dd")));
        }
    }

    void parentLearnerEndsPending()
    {
        // The parent is inserted without a centre, so the c1 found at the end can only have been
        // written by the save.
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO parents (id, name) VALUES (7, 'Thandi')")));
        CreateStudentScreen *page = openForParent(7);
        fillIn(page);
        // The approval box opens ticked, so one press of Space unticks it, and the learner is then
        // stored as pending instead of accepted.
        QTest::keyClick(page->approvalBox(), Qt::Key_Space);
        QVERIFY(!page->state()->approval);
        pressSave(page);
        QTRY_VERIFY(closed());
        const QList<QVariantMap> rows = learners();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("status").toString(), QStringLiteral("pending"));
        QCOMPARE(rows.first().value("parent_id").toInt(), 7);
        QCOMPARE(m_side->value(QStringLiteral("SELECT franchise_id FROM parents WHERE id = 7")).toString(),
                 QStringLiteral("c1"));
    }

    void settingsQueuedWhileOffline()
    {
        // The sign-in was already done in init; the override for an address that refuses
        // connections comes after it.
        m_config = std::make_unique<AppConfigOverride>(FakeBackend::refusedUrl().toString());
        CreateStudentScreen *page = openRoute(QStringLiteral("c1"));
        fillIn(page);
        pressSave(page);
        // The page closes although nothing could be delivered: the save relies on the local queue,
        // where the operation stays pending under the new learner's slug.
        QTRY_VERIFY(closed());
        const QList<QVariantMap> ops = settingsOps();
        QCOMPARE(ops.size(), 1);
        QCOMPARE(ops.first().value("status").toString(), QStringLiteral("pending"));
        QCOMPARE(ops.first().value("entity_id").toString(), learners().value(0).value("slug").toString());
    }

    // A late step fails: a second press completes the same learner instead of making another.
    void retryAfterALateFailureKeepsOneLearner()
    {
        // The rows are not used. SQLite can create the trigger below only if the table already
        // exists, so this call has to come first.
        awaitTask(CatchupRows::getCatchupsForDay(QStringLiteral("c1"), QStringLiteral("2025-03-07")));
        // Makes inserts into the catch-up table fail while the learner table still accepts them.
        // The save thus breaks after the learner is stored, and the text raised here turns up in
        // the snack bar.
        QVERIFY(m_side->exec(QStringLiteral("CREATE TRIGGER css_refuse BEFORE INSERT ON catchup_requests "
                                            "BEGIN SELECT RAISE(ABORT, 'catch-up refused'); END")));
        CreateStudentScreen *page = openRoute(QStringLiteral("c1"));
        fillIn(page);
        QTest::keyClick(page->onlineSwitch(), Qt::Key_Space);
        pressSave(page);
        QTRY_VERIFY(m_nav->snackBarMessage().startsWith(QStringLiteral("Save failed: ")));
        QVERIFY(m_nav->snackBarMessage().contains(QStringLiteral("catch-up refused")));
        QVERIFY(!closed());
        QCOMPARE(learners().size(), 1);
        const QString slug = learners().first().value("slug").toString();

        QVERIFY(m_side->exec(QStringLiteral("DROP TRIGGER css_refuse")));
        // Moves the clock on by 5000 ms. A slug made afresh would now differ, so finding the old
        // one shows that the second press kept the first learner.
        Clock::advance(5000);
        pressSave(page);
        QTRY_VERIFY(closed());
        QCOMPARE(learners().size(), 1);
        QCOMPARE(learners().first().value("slug").toString(), slug);
        int waiting = 0;
        for (const QVariantMap &op : settingsOps())
            waiting += op.value("entity_id").toString() == slug && op.value("status").toString() != QStringLiteral("superseded");
        QCOMPARE(waiting, 1);
        QCOMPARE(*m_closedWith, QVariant(QVariantMap{{"slug", slug}, {"franchiseId", "c1"}}));
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM catchup_requests WHERE student_slug = ?"), {slug}).toInt(), 1);
    }
};

KESTROVA_WIDGET_TEST_MAIN(CreateStudentScreenTest)
#include "create_student_screen_test.moc"

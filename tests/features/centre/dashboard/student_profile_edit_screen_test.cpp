/*
 * Drives the student profile edit page through a real navigator against a fake backend and a
 * fixture database. A test seeds a learner where the stored data matters, opens the page from a
 * row map, picks values in the combo boxes and presses Save. It then checks some of three places:
 * the requests the backend saw, the rows read over a second connection, and the value the page
 * closed with. The setup builds config, database, session and navigator in that order, and the
 * teardown lets pending coroutines finish before it takes the session and database away.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "quiet_session_reports.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "data/database/local_database.h"
#include "features/centre/dashboard/student_profile_edit_screen.h"
#include "features/rewards/ledger/progress_changes.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "startup/app_routes.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The star covers the rest of the path, so one override answers for
// /v1/app/arcade/students/k1/profile and for other slugs alike.
const QString kSpeProfilePath = QStringLiteral("/v1/app/arcade/students/*");

// The shared pointer is taken by value, so the coroutine frame keeps the result alive until the
// page closes, even if the test has dropped its own copy. The write happens only after push has
// finished, which is what lets the value tell an open page from a closed one.
QCoro::Task<> speOpen(Navigator *navigator, QWidget *page, std::shared_ptr<QVariant> result)
{
    *result = co_await navigator->push(page);
}

} // namespace

class StudentProfileEditScreenTest : public QObject
{
    Q_OBJECT

    FakeBackend m_cloud;
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<SideConnection> m_side;
    std::unique_ptr<SessionManager> m_manager;
    std::unique_ptr<Navigator> m_nav;
    // Holds the text "open" while the page is up and the page's result afterwards.
    std::shared_ptr<QVariant> m_closedWith;

    // Writes the same grade and language to the students row and to the settings JSON, so the two
    // copies agree before the page opens. A failed QVERIFY in here returns from this helper only;
    // the calling test runs on with the failure recorded.
    void addLearner(const QString &slug)
    {
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO students (slug, name, school_grade, learning_language, franchise_id) "
                                            "VALUES (?, 'Ana', '3', 'English', 'c1')"),
                             {slug}));
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO student_settings (student_slug, json, updated_at) VALUES (?, ?, 42)"),
                             {slug, QStringLiteral("{\"school_grade\":\"3\",\"language\":\"English\"}")}));
    }

    StudentProfileEditScreen *open(const QVariantMap &row)
    {
        // Set before the launch, so closed() has a marker to compare with and each opened page
        // gets a result object of its own.
        m_closedWith = std::make_shared<QVariant>(QStringLiteral("open"));
        auto *page = new StudentProfileEditScreen(row);
        ErrorZone::launch(speOpen(m_nav.get(), page, m_closedWith));
        return page;
    }

    // Picks by item data, not by visible text, and stops if findData gives -1. setCurrentIndex
    // alone does not emit activated, which Qt keeps for a choice made by the user, so the signal
    // is emitted by hand to act like a real pick.
    static void choose(QComboBox *box, const QString &value)
    {
        const int index = box->findData(value);
        QVERIFY(index >= 0);
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }

    // Filters by path and not by method, so an unexpected kind of call to a student address is
    // counted too.
    QList<FakeRequest> profileRequests() const
    {
        QList<FakeRequest> found;
        for (const FakeRequest &request : m_cloud.requests()) {
            if (request.path.contains(QLatin1String("/arcade/students/")))
                found.append(request);
        }
        return found;
    }

    // Reads over the side connection and so sees what was stored, not what the page holds in
    // memory. With no matching row, value(0) gives an empty map.
    QVariantMap learner(const QString &slug)
    {
        return m_side->rows(QStringLiteral("SELECT * FROM students WHERE slug = ?"), {slug}).value(0);
    }

    // An invalid QVariant also differs from the marker, so a page popped without a result counts
    // as closed. Tests that need a successful save compare the value with true as well.
    bool closed() const { return m_closedWith && *m_closedWith != QVariant(QStringLiteral("open")); }

    static const QString &kCouldNotSave()
    {
        static const QString text =
            QStringLiteral("Could not save. Check your connection and reopen this student if your account changed.");
        return text;
    }

private Q_SLOTS:
    void init()
    {
        // Clears what the previous test left before the default success answer goes in. Tests that
        // need a failure or a delay override the route again.
        m_cloud.reset();
        m_cloud.overrideRoute("POST", kSpeProfilePath, FakeReply::json(QJsonObject{{"ok", true}}));
        m_config = std::make_unique<AppConfigOverride>(m_cloud.baseUrl().toString());
        m_fixture = std::make_unique<DatabaseFixture>();
        // Waits for the app's own database before the side connection opens the fixture's path.
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        m_manager = signInCentreTestSession(m_secure);
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        m_nav = std::make_unique<Navigator>(appRoutes());
        m_nav->resize(900, 800);
        m_nav->show();
        // Puts a plain page at the bottom of the stack, so the edit page has something to return
        // to.
        m_nav->replaceAll(new QWidget);
    }

    void cleanup()
    {
        // The navigator goes first, then the wait lets launched coroutines end while the session,
        // config and database they may use still exist.
        m_nav.reset();
        QTRY_COMPARE(ErrorZone::running(), 0);
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        m_side.reset();
        m_fixture.reset();
        m_config.reset();
    }

    // The row is what the page opens with; the other columns are what the boxes must show. "Grade
    // R" becomes R, af becomes Afrikaans, school_grade 7 wins over grade 2, and "senior" matches
    // no grade.
    void openingChoices_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("language");
        QTest::newRow("Grade R and af") << QVariantMap{{"slug", "k1"}, {"grade", "Grade R"}, {"language", "af"}} << "R"
                                        << "Afrikaans";
        QTest::newRow("school_grade wins") << QVariantMap{{"slug", "k1"}, {"school_grade", "7"}, {"grade", "2"},
                                                          {"learning_language", "English"}}
                                           << "7" << "English";
        QTest::newRow("unreadable grade") << QVariantMap{{"slug", "k1"}, {"grade", "senior"}, {"language", "English"}} << ""
                                          << "English";
    }

    void openingChoices()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, grade);
        QFETCH(QString, language);
        StudentProfileEditScreen *page = open(row);
        // An index below 0 means nothing is selected. It becomes an empty string here, so the
        // unreadable grade can share one comparison with the others.
        QCOMPARE(page->gradeBox()->currentIndex() < 0 ? QString() : page->gradeBox()->currentText(), grade);
        QCOMPARE(page->languageBox()->currentText(), language);
        QCOMPARE(page->nameLabel()->text(), QStringLiteral("Student"));
        QCOMPARE(page->nameLabel()->textFormat(), Qt::PlainText);
        // Save is pressed without touching a box, so no case may send a request. A missing grade
        // stops at the error text with the page open, while a readable one closes the page.
        // Opening with af and showing Afrikaans therefore does not count as an edit.
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        if (grade.isEmpty()) {
            QVERIFY(page->gradeError()->isVisibleTo(page));
            QCOMPARE(page->gradeError()->text(), QStringLiteral("Choose School grade."));
            QVERIFY(!closed());
        } else {
            QTRY_VERIFY(closed());
        }
        QVERIFY(profileRequests().isEmpty());
    }

    void noChangeSendsNothing()
    {
        addLearner(QStringLiteral("k1"));
        QSignalSpy progress(&ProgressChanges::instance(), &ProgressChanges::changed);
        StudentProfileEditScreen *page = open(learner(QStringLiteral("k1")));
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(closed());
        QCOMPARE(*m_closedWith, QVariant(true));
        QVERIFY(profileRequests().isEmpty());
        // ProgressChanges is announced even though nothing was sent.
        QVERIFY(!progress.isEmpty());
        QCOMPARE(learner(QStringLiteral("k1")).value("learning_language").toString(), QStringLiteral("English"));
    }

    void languageChangeSentThenStored()
    {
        addLearner(QStringLiteral("k1"));
        StudentProfileEditScreen *page = open(learner(QStringLiteral("k1")));
        choose(page->languageBox(), QStringLiteral("Afrikaans"));
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(closed());
        const QList<FakeRequest> sent = profileRequests();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().path, QStringLiteral("/v1/app/arcade/students/k1/profile"));
        // The whole object is compared, so sending the unchanged school_grade along would fail
        // here.
        QCOMPARE(sent.first().json().toObject(), (QJsonObject{{"learning_language", "Afrikaans"}}));
        QCOMPARE(learner(QStringLiteral("k1")).value("learning_language").toString(), QStringLiteral("Afrikaans"));
        // The language is stored twice, in the students column and inside the settings JSON, and a
        // save has to update both.
        const QString settings =
            m_side->value(QStringLiteral("SELECT json FROM student_settings WHERE student_slug = 'k1'")).toString();
        QCOMPARE(QJsonDocument::fromJson(settings.toUtf8()).object().value("language").toString(), QStringLiteral("Afrikaans"));
    }

    void failuresLeaveTheRow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("requestSent");
        QTest::newRow("server error") << "500" << true;
        QTest::newRow("account changed in flight") << "revision" << true;
        QTest::newRow("signed out before pressing") << "signedOut" << false;
    }

    void failuresLeaveTheRow()
    {
        QFETCH(QString, how);
        QFETCH(bool, requestSent);
        addLearner(QStringLiteral("k1"));
        StudentProfileEditScreen *page = open(learner(QStringLiteral("k1")));
        if (how == QLatin1String("500")) {
            m_cloud.overrideRoute("POST", kSpeProfilePath, FakeReply::json(QJsonObject{{"error", "down"}}, 500));
        } else if (how == QLatin1String("revision")) {
            // The session scope changes while the request is being answered, yet the reply still
            // says ok. The page has to notice the change itself, because the reply alone would
            // look like a successful save.
            m_cloud.overrideRoute("POST", kSpeProfilePath, [](const FakeRequest &) {
                SessionScopeChanges::beginCredentialChange();
                SessionScopeChanges::endCredentialChange();
                return FakeReply::json(QJsonObject{{"ok", true}});
            });
        } else {
            SessionScopeChanges::sessionChanged(false);
        }
        // Created after the page has opened, so only signals from the failed save are counted.
        QSignalSpy progress(&ProgressChanges::instance(), &ProgressChanges::changed);
        choose(page->gradeBox(), QStringLiteral("5"));
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(m_nav->snackBarMessage(), kCouldNotSave());
        QTRY_VERIFY(page->saveButton()->isEnabled());
        QCOMPARE(profileRequests().size(), requestSent ? 1 : 0);
        // The box was set to 5, but the stored grade must still be the seeded 3.
        QCOMPARE(learner(QStringLiteral("k1")).value("school_grade").toString(), QStringLiteral("3"));
        QVERIFY(progress.isEmpty());
        QVERIFY(!closed());
    }

    // A slug has to stay one path segment. The slash in a/b is sent as %2F so that it does not
    // split the path, and ".." would otherwise read as a step to the parent. A null rawPath means
    // the save must fail before any request is made.
    void slugIsOneSegment_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QByteArray>("rawPath");
        QTest::newRow("slash") << "a/b" << QByteArray("/v1/app/arcade/students/a%2Fb/profile");
        QTest::newRow("dot dot") << ".." << QByteArray();
        QTest::newRow("empty") << "" << QByteArray();
    }

    void slugIsOneSegment()
    {
        QFETCH(QString, slug);
        QFETCH(QByteArray, rawPath);
        StudentProfileEditScreen *page = open(QVariantMap{{"slug", slug}, {"school_grade", "3"}, {"language", "English"}});
        choose(page->gradeBox(), QStringLiteral("4"));
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        if (rawPath.isEmpty()) {
            QTRY_COMPARE(m_nav->snackBarMessage(), kCouldNotSave());
            QVERIFY(profileRequests().isEmpty());
        } else {
            QTRY_COMPARE(profileRequests().size(), 1);
            // The raw path is compared because a decoded one would show a/b and hide whether the
            // slash was escaped.
            QCOMPARE(profileRequests().first().rawPath, rawPath);
        }
    }

    void savingLocksThePage()
    {
        addLearner(QStringLiteral("k1"));
        // The 400ms delay keeps the save in flight while the locked page is inspected; the checks
        // up to the first closed() have to run within it.
        m_cloud.overrideRoute("POST", kSpeProfilePath, FakeReply::json(QJsonObject{{"ok", true}}).after(400ms));
        StudentProfileEditScreen *page = open(learner(QStringLiteral("k1")));
        choose(page->gradeBox(), QStringLiteral("6"));
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(profileRequests().size(), 1);
        QCOMPARE(page->saveButton()->text(), QStringLiteral("Saving…"));
        for (QWidget *control : {static_cast<QWidget *>(page->saveButton()), static_cast<QWidget *>(page->backButton()),
                                 static_cast<QWidget *>(page->gradeBox()), static_cast<QWidget *>(page->languageBox())})
            QVERIFY(!control->isEnabled());
        QVERIFY(Navigator::blocksBack(page));
        QVERIFY(!m_nav->maybePop());
        QVERIFY(!closed());
        QTRY_VERIFY(closed());
        QCOMPARE(*m_closedWith, QVariant(true));
        QCOMPARE(learner(QStringLiteral("k1")).value("school_grade").toString(), QStringLiteral("6"));
    }
};

KESTROVA_WIDGET_TEST_MAIN(StudentProfileEditScreenTest)
#include "student_profile_edit_screen_test.moc"

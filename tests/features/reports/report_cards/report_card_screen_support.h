/*
 * Gives report card screen tests a signed-in app running over fakes, with dialogs answered from a
 * script. A test class keeps one ReportCardBackends, and a fixture borrows it by reference, so the
 * fakes must outlive the fixture. The constructor points the app's configuration at the fake
 * backend, opens a fresh database, signs in and shows a navigator; a test then seeds rows and
 * calls open(). Much of what the fixture touches is shared by the whole process, so one fixture
 * must be gone before the next is built.
 */
#pragma once

#include "await_task.h"
#include "data/database/local_database.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "local/fake_firebase.h"
#include "local/fake_firestore.h"
#include "reward_test_session.h"

#include "core/app_config.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "features/rewards/ledger/student_game_summary.h"
#include "features/reports/report_cards/report_card_dialogs.h"
#include "features/reports/report_cards/report_card_screen.h"
#include "features/reports/report_cards/services/report_card_cache.h"
#include "kit/shared/dashboard/dashboard_view_mode_controller.h"
#include "platform/firebase/firebase_firestore.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "startup/app_routes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

#include <deque>
#include <memory>

// Answers the screen's dialogs from a script and records what was asked.
class RecordingReportCardDialogs : public ReportCardDialogs
{
public:
    struct Asked
    {
        QString title;
        QString text;
    };

    QList<Asked> asked;
    // Answers in order; an empty script answers no.
    std::deque<bool> answers;

    QCoro::Task<bool> confirm(QString title, QString text, QString, QString, bool) override
    {
        asked.append({title, text});
        // With the script {true, false} the first dialog gets yes, the second no, and a third also
        // no because nothing is left.
        const bool answer = !answers.empty() && answers.front();
        if (!answers.empty())
            answers.pop_front();
        co_return answer;
    }

    QCoro::Task<bool> inform(QString title, QString text, QString, QString) override
    {
        // Going through confirm() means an inform is recorded and uses up an answer too, so a
        // script needs an entry for it ahead of any later confirm.
        return confirm(title, text, {}, {}, false);
    }

    QStringList titles() const
    {
        QStringList list;
        for (const Asked &entry : asked)
            list << entry.title;
        return list;
    }
};

// The fake node API and cloud of a whole test class: the app's report card repository keeps the
// address it first saw.
struct ReportCardBackends
{
    // Declared first because the other two are constructed from it, and so destroyed last.
    FakeBackend backend;
    FakeFirebase firebase{backend};
    FakeFirestore firestore{backend};
};

// A signed-in centre session over the fakes, a fresh database and a navigator.
class ReportCardScreenFixture
{
public:
    static constexpr const char *kCardsRoute = "/v1/app/students/*";
    static constexpr const char *kHomeRoute = "/v1/app/catchup-assignments";

    explicit ReportCardScreenFixture(ReportCardBackends &fakes)
        : backend(fakes.backend), firebase(fakes.firebase), firestore(fakes.firestore), m_savedConfig(AppConfig::values())
    {
        // The fakes are shared between tests, so whatever the previous fixture left in them is
        // cleared before anything connects.
        backend.reset();
        firebase.clear();
        firestore.clear();
        FakeFirestore::writeFirebaseConfig();
        // Starts from the saved values and replaces only the origin, leaving the other settings as
        // they were.
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = backend.baseUrl().toString();
        firestore.connectApp(values, backend);
        database = std::make_unique<DatabaseFixture>();
        // Waits for the app's own database task before the side connection opens the same path.
        awaitTask(LocalDatabase::instance().database());
        side = std::make_unique<SideConnection>(database->databasePath());
        session = signInCentreTestSession(secure);
        Preferences::instance().clear();
        DashboardViewModeController::resetForTesting();
        StudentGameSummary::resetRemoteChecksForTesting();
        // Default answers are empty lists, with managing allowed; a test that needs other data
        // overrides the route after construction.
        backend.overrideRoute("GET", QLatin1String(kHomeRoute), FakeReply::json(QJsonArray{}));
        backend.overrideRoute("GET", QLatin1String(kCardsRoute),
                              FakeReply::json(QJsonObject{{"items", QJsonArray{}}, {"canManage", true}}));
        navigator = std::make_unique<Navigator>(appRoutes());
        navigator->resize(1000, 760);
        navigator->show();
    }

    ~ReportCardScreenFixture()
    {
        // The navigator goes first, while the session and database that running screen work may
        // use still exist.
        navigator.reset();
        QDeadlineTimer deadline(10000);
        // qWait keeps the event loop turning so launched tasks can finish. The ten-second limit
        // stops a stuck task from hanging the run.
        while (ErrorZone::running() > 0 && !deadline.hasExpired())
            QTest::qWait(5);
        // Objects waiting on deleteLater are destroyed here, before the session and database go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DashboardViewModeController::resetForTesting();
        SessionRuntime::resetForTesting();
        session.reset();
        side.reset();
        database.reset();
        KestrovaSessionAuth::resetForTesting();
        FirebaseFirestore::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    void addStudent(const QString &slug, const QString &name)
    {
        // The slug is stored as the student number as well, so each student needs a different
        // slug.
        side->exec(QStringLiteral("INSERT INTO students (slug, name, studentNumber, school_grade, learning_language, franchise_id) "
                                  "VALUES (?, ?, ?, '', 'en', 1)"),
                   {slug, name, slug});
    }

    // A result row of this device; its row id.
    qint64 addResult(const QString &slug, const QString &session, const QString &type, const QString &date,
                     const QString &story = QStringLiteral("Story"), std::optional<qint64> id = std::nullopt)
    {
        // Without an id a null is bound, which leaves the numbering to the database.
        side->exec(QStringLiteral("INSERT INTO results (id, student_slug, session_id, type, story, score, date_taken, "
                                  "total_questions, correct_answers) VALUES (?, ?, ?, ?, ?, 80, ?, 5, 4)"),
                   {id ? QVariant(*id) : QVariant(), slug, session, type, story, date});
        return side->value(QStringLiteral("SELECT max(id) FROM results")).toLongLong();
    }

    int resultCount(qint64 id)
    {
        return side->value(QStringLiteral("SELECT count(*) FROM results WHERE id = ?"), {id}).toInt();
    }

    // Rows the cloud held last time: they show as the stored cloud rows while the cloud itself fails.
    void storeCloudRows(const QString &slug, const QJsonArray &rows)
    {
        // The rows are fully written before the failure is set, so a screen opened afterwards
        // finds them.
        awaitTask(ReportCardCache::forStudent(slug)).write(QStringLiteral("cloud-results"), rows);
        firestore.failUnder({"tenants", "t1", "students", slug, "results"}, FakeFirestore::Failure::unavailable);
    }

    ReportCardScreen *open(const QString &slug, std::shared_ptr<ReportCardDialogs> dialogs,
                           ReportCardScreenOptions options = {})
    {
        // Replaces any dialogs already set in the options.
        options.dialogs = std::move(dialogs);
        auto *screen = new ReportCardScreen(slug, false, nullptr, options);
        // The push is launched, not awaited, so the caller gets the screen at once and must wait
        // for its content.
        ErrorZone::launch(navigator->push(screen));
        return screen;
    }

    FakeBackend &backend;
    FakeFirebase &firebase;
    FakeFirestore &firestore;
    // Declared before the session manager that is signed in with it, so it outlives the manager.
    SecureStorage secure;
    std::unique_ptr<DatabaseFixture> database;
    std::unique_ptr<SideConnection> side;
    std::unique_ptr<SessionManager> session;
    std::unique_ptr<Navigator> navigator;

private:
    AppConfig::Values m_savedConfig;
};

// The texts of the labels under `widget` with the object name.
inline QStringList labelTexts(const QWidget *widget, const QString &objectName)
{
    QStringList texts;
    if (!widget)
        return texts;
    // The search covers all descendants, not just direct children, and includes hidden labels.
    for (const QLabel *label : widget->findChildren<QLabel *>(objectName))
        texts << label->text();
    return texts;
}

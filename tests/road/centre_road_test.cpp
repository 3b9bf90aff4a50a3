// The centre's road through the real program: its own entry in a child process per run, offscreen,
// sharing one HOME and the test keychain across runs, every backend the project's fake on loopback.
// The child walks the screens only through what a person does: clicks on controls found by their
// visible text or accessible name, typed keys and the window's close.
#include "road_screen.h"
#include "road_walks.h"

#include "await_task.h"
#include "test_environment.h"
#include "test_jwt.h"

#include "core/app_config.h"
#include "auth/token_store.h"
#include "host_main.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

constexpr const char *kPhaseVariable = "KESTROVA_ROAD_PHASE";
constexpr const char *kOriginVariable = "KESTROVA_ROAD_ORIGIN";
constexpr const char *kServiceVariable = "KESTROVA_ROAD_SERVICE";

using namespace Road;

QHash<QByteArray, ChildWalk> &walks()
{
    static QHash<QByteArray, ChildWalk> registered;
    return registered;
}

// ---- the child: the program, walked -------------------------------------------------------------

int rowsNotSent(const QSqlDatabase &database)
{
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE op = 'SAVE_STUDENT_SETTINGS' "
                                   "AND entity_id = 'pieter' AND status <> 'done'"))
        || !query.next())
        return -1;
    return query.value(0).toInt();
}

// A fresh start: sign in, find the learner, set the programme, save.
void walkSignIn()
{
    signInThroughTheForm();
    if (QTest::currentTestFailed())
        return;

    // The Students tab lists the three learners; a search leaves one.
    ROAD_CLICK(QStringLiteral("Students"));
    for (const QString &name : kLearners)
        ROAD_TEXT_SHOWN(name);
    ROAD_SHOWN(QLineEdit, QStringLiteral("Search Student"), search);
    QTest::keyClicks(search, QStringLiteral("pieter"));
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(kLearners.at(0)) && !textShown(kLearners.at(2)), qPrintable(screenText()),
                              kScreenLimitMs);
    ROAD_TEXT_SHOWN(kLearners.at(1));
    ROAD_TEXT_SHOWN(QStringLiteral("Vlak 3"));

    // The learner's own dashboard.
    ROAD_CLICK(QStringLiteral("Dashboard"));
    // The Story planet station: the level, the story and the reading speed.
    setProgrammeAndSave(QStringLiteral("Vlak 3"), QStringLiteral("Vlak 4"), kStory, QStringLiteral("85"));
    if (QTest::currentTestFailed())
        return;
    ROAD_TEXT_SHOWN(kDashboardWelcome);
    // The centre's list shows the learner's new programme.
    ROAD_TEXT_SHOWN(kProgrammeLine);

    // The learner's row and the outbox row carry it.
    QSqlDatabase database = programDatabase();
    QVERIFY(database.isOpen());
    QSqlQuery row(database);
    QVERIFY(row.exec(QStringLiteral("SELECT online_level, online_story, online_reading_speed FROM students WHERE slug = 'pieter'")));
    QVERIFY(row.next());
    QCOMPARE(row.value(0).toString(), QStringLiteral("4"));
    QCOMPARE(row.value(1).toString(), kStory);
    QCOMPARE(row.value(2).toString(), QStringLiteral("85"));
    QSqlQuery outbox(database);
    QVERIFY(outbox.exec(QStringLiteral("SELECT payload_json FROM sync_queue WHERE op = 'SAVE_STUDENT_SETTINGS' "
                                       "AND entity_id = 'pieter' ORDER BY created_at DESC LIMIT 1")));
    QVERIFY(outbox.next());
    const QJsonObject queued = QJsonDocument::fromJson(outbox.value(0).toString().toUtf8()).object();
    QCOMPARE(queued.value("online_level").toVariant().toString(), QStringLiteral("4"));
    QCOMPARE(queued.value("online_story").toString(), kStory);
    QCOMPARE(queued.value("online_reading_speed").toVariant().toString(), QStringLiteral("85"));
    // The outbox drained to the node API (the parent checks what arrived there).
    QTRY_COMPARE_WITH_TIMEOUT(rowsNotSent(database), 0, kScreenLimitMs);
    closeTheWindow();
}

// A second run in the same HOME: the saved session opens the centre dashboard without typing, the
// programme still there.
void walkResume()
{
    ROAD_TEXT_SHOWN(kDashboardWelcome);
    ROAD_CLICK(QStringLiteral("Students"));
    ROAD_TEXT_SHOWN(kProgrammeLine);
    // The learner's dashboard reads it back into the Story planet station.
    openLearnerDashboard(QStringLiteral("pieter"), kLearners.at(1));
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("⚙ Lesson settings"));
    ROAD_CLICK(QStringLiteral("Story planet settings"));
    ROAD_SHOWN(QComboBox, QStringLiteral("Vlak 4"), level);
    ROAD_SHOWN(QComboBox, kStory, story);
    ROAD_TEXT_SHOWN(QStringLiteral("Reading Speed (WPM): 85"));
    // Nothing changed, yet the dashboard asks before it leaves.
    ROAD_CLICK(QStringLiteral("←"));
    ROAD_CLICK(QStringLiteral("Leave without saving"));
    ROAD_TEXT_SHOWN(kDashboardWelcome);
    closeTheWindow();
}

// Back at the centre dashboard: sign out from the header.
void walkSignOut()
{
    ROAD_TEXT_SHOWN(kDashboardWelcome);
    ROAD_CLICK(QStringLiteral("Settings"));
    ROAD_CLICK(QStringLiteral("Log out"));
    ROAD_SHOWN(QLineEdit, QStringLiteral("Email"), email);
    QVERIFY(!textShown(kDashboardWelcome));
    closeTheWindow();
}

void walkSignedOut()
{
    ROAD_SHOWN(QLineEdit, QStringLiteral("Email"), email);
    ROAD_TEXT_SHOWN(QStringLiteral("Welcome back"));
    QVERIFY(!textShown(kDashboardWelcome));
    closeTheWindow();
}

const WalkRegistration signInWalk("signIn", &walkSignIn);
const WalkRegistration resumeWalk("resume", &walkResume);
const WalkRegistration signOutWalk("signOut", &walkSignOut);
const WalkRegistration signedOutWalk("signedOut", &walkSignedOut);

class CentreRoadWalk : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void walk()
    {
        const QByteArray phase = qgetenv(kPhaseVariable);
        const ChildWalk child = walkFor(phase);
        QVERIFY2(child, phase.constData());
        child();
    }
};

void startWalk()
{
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        CentreRoadWalk walk;
        char name[] = "centre_road_walk";
        char *arguments[] = {name, nullptr};
        const int failed = QTest::qExec(&walk, 1, arguments);
        QCoreApplication::exit(failed ? 3 : 0);
    });
}

// Before the program builds anything: its settings point at the parent's fake backend.
void pointProgramAtTheFake()
{
    const QString origin = qEnvironmentVariable(kOriginVariable);
    AppConfig::Values values = AppConfig::buildDefaults();
    values.cloudApiOrigin = origin;
    values.tenantApiBase = origin + QStringLiteral("/api");
    values.secureStorageService = qEnvironmentVariable(kServiceVariable);
    values.firestoreBase = origin + QStringLiteral("/v1");
    values.firebaseAuthBase = origin;
    values.firebaseTokenBase = origin + QStringLiteral("/securetoken");
    values.firebaseWebApiKey = FakeFirebase::kApiKey;
    values.firebaseConfigPath = QDir::home().filePath(QStringLiteral("firebase-config.json"));
    AppConfig::setForTesting(values);
    startWalk();
}

int runProgram(int argc, char **argv)
{
    qAddPreRoutine(&pointProgramAtTheFake);
    return runKestrovaHost(argc, argv);
}

// ---- the parent: the backends and the checks between runs -------------------------------------

QJsonObject learner(const QString &slug, const QString &name, const QString &language, const QString &level,
                    const QString &story)
{
    QJsonObject row{{"slug", slug}, {"name", name}, {"franchise_id", "c1"}, {"school_grade", "3"}};
    if (!language.isEmpty())
        row.insert("learning_language", language);
    if (!level.isEmpty())
        row.insert("online_level", level);
    if (!story.isEmpty())
        row.insert("online_story", story);
    return row;
}

const QStringList kSessionKeys{TokenStore::kMainTokenKey,           TokenStore::kNodeTokenKey,
                               TokenStore::kZentaroTokenKey,        TokenStore::kIdentityParentTokenKey,
                               TokenStore::kIdentityTokenKey,       TokenStore::kIdentityInstitutionTokenKey};

} // namespace

namespace Road {

WalkRegistration::WalkRegistration(const char *phase, ChildWalk walk)
{
    walks().insert(QByteArray(phase), walk);
}

ChildWalk walkFor(const QByteArray &phase)
{
    return walks().value(phase);
}

std::optional<QString> Backends::token(const QString &key)
{
    return awaitTask(secure.read(key));
}

void runProgramPhase(Backends &backends, const char *phase)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kPhaseVariable), QString::fromLatin1(phase));
    environment.insert(QString::fromLatin1(kOriginVariable), backends.backend.baseUrl().toString());
    environment.insert(QString::fromLatin1(kServiceVariable), AppConfig::secureStorageService());
    environment.insert(QStringLiteral("HOME"), TestEnvironment::homePath());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(TestEnvironment::homePath());
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.setStandardInputFile(QProcess::nullDevice());
    program.start(QCoreApplication::applicationFilePath(), testRelaunchArguments());
    QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
    // The fake answers while the program runs, so the wait turns this event loop.
    QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning, 90000);
    const bool passed = program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
    if (!passed || qEnvironmentVariableIsSet("KESTROVA_ROAD_VERBOSE")) {
        const QByteArray output = program.readAll();
        std::fprintf(stderr, "--- the program's run \"%s\" ---\n%s--- end of the run ---\n", phase, output.constData());
    }
    QVERIFY2(passed, "the walk failed: its output is above");
}

} // namespace Road

class CentreRoadTest : public QObject
{
    Q_OBJECT

    Backends m_backends;
    FakeBackend &m_backend = m_backends.backend;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FakeFirestore::writeFirebaseConfig());
        const QJsonObject loginAnswer{{"kestrovaJwt", identityJwt(QStringLiteral("staff-1"), QStringLiteral("t1"))},
                                      {"role", "teacher"},
                                      {"franchise_slug", "c1"},
                                      {"franchise_name", "North"},
                                      {"user_slug", "staff-1"},
                                      {"studentSlugs", QJsonArray{"lin", "pieter", "nomsa"}}};
        for (const QString &path : {QStringLiteral("/v1/auth/login"), QStringLiteral("/api/auth/login"), QStringLiteral("/auth/login")})
            m_backend.route("POST", path, FakeReply::json(loginAnswer));
        m_backend.route("GET", QStringLiteral("/v1/app/bootstrap"),
                        FakeReply::json(QJsonObject{{"tenantId", "t1"},
                                                    {"role", "teacher"},
                                                    {"centres", QJsonArray{QJsonObject{{"id", "c1"}, {"name", "North"}}}},
                                                    {"institutionAccess", QJsonObject{{"accountType", "institution_user"}, {"centreId", "c1"}}}}));
        m_backend.route("GET", QStringLiteral("/api/profile"), FakeReply::json(QJsonObject{{"userSlug", "staff-1"}}));
        m_backend.route("GET", QStringLiteral("/v1/app/students"),
                        FakeReply::json(QJsonArray{learner("lin", kLearners.at(0), "English", "2", "STORY1"),
                                                   learner("pieter", kLearners.at(1), "Afrikaans", "3", ""),
                                                   learner("nomsa", kLearners.at(2), "", "", "")}));
        m_backend.route("POST", QStringLiteral("/v1/auth/logout"), FakeReply::empty(204));
        for (const QString &path : {QStringLiteral("/v1/app/sync/student-settings"), QStringLiteral("/v1/app/sync/selected-file")})
            m_backend.route("POST", path, FakeReply::json(QJsonObject{{"ok", true}}));
        seedPlay(m_backends);
        seedReport(m_backends);
    }

    // Start, sign in, find the learner, set the programme and save.
    void signInAndSetTheProgramme()
    {
        runProgramPhase(m_backends, "signIn");
        if (QTest::currentTestFailed())
            return;
        const QString path = QStringLiteral("/v1/app/sync/student-settings");
        QVERIFY(m_backend.requestCount("POST", path) > 0);
        QJsonObject sent;
        for (const FakeRequest &request : m_backend.requests()) {
            if (request.method == "POST" && request.path == path)
                sent = request.json().toObject();
        }
        const QJsonObject settings = sent.value("settings").toObject();
        QCOMPARE(settings.value("name").toString(), QStringLiteral("Pieter Botha"));
        QCOMPARE(settings.value("online_level").toVariant().toString(), QStringLiteral("4"));
        QCOMPARE(settings.value("online_story").toString(), QStringLiteral("DONDERSTORM"));
        QCOMPARE(settings.value("online_reading_speed").toVariant().toString(), QStringLiteral("85"));
        QVERIFY(m_backends.token(TokenStore::kMainTokenKey).has_value());
    }

    void restartOpensTheDashboard()
    {
        runProgramPhase(m_backends, "resume");
        QCOMPARE(m_backend.requestCount("POST", QStringLiteral("/v1/auth/login")), 1);
    }

    void playTheLesson() { Road::playTheLesson(m_backends); }

    // The played lesson's result rows left the device for the learner's results in the cloud.
    void playedResultReachesTheCloud()
    {
        QStringList activities;
        for (const QStringList &path : m_backends.firestore.documentPaths()) {
            if (path.size() == 6 && path.at(0) == QLatin1String("tenants") && path.mid(2, 3) == QStringList{"students", "pieter", "results"})
                activities << m_backends.firestore.fieldsOf(path)->value("activity").toObject().value("stringValue").toString();
        }
        QVERIFY2(activities.contains(QStringLiteral("reading")), qPrintable(activities.join(u',')));
        QVERIFY2(activities.contains(QStringLiteral("comprehension")), qPrintable(activities.join(u',')));
    }

    void lessonHistoryAfterTheLesson() { Road::lessonHistoryAfterTheLesson(m_backends); }

    void assessAndReport() { Road::assessAndReport(m_backends); }

    void signOutFromTheHeader()
    {
        runProgramPhase(m_backends, "signOut");
        QCOMPARE(m_backend.requestCount("POST", QStringLiteral("/v1/auth/login")), 1);
        QCOMPARE(m_backend.requestCount("POST", QStringLiteral("/v1/auth/logout")), 1);
        for (const QString &key : kSessionKeys)
            QVERIFY2(!m_backends.token(key).has_value(), qPrintable(key));
    }

    void restartAfterSignOutOpensSignIn()
    {
        runProgramPhase(m_backends, "signedOut");
        QCOMPARE(m_backend.requestCount("POST", QStringLiteral("/v1/auth/login")), 1);
    }

    // The failure walks sign in afresh, after the road's sign-out.
    void refusedSaveIsQueuedThenSent() { Road::refusedSaveIsQueuedThenSent(m_backends); }

    void lessonFinishWhileOffline() { Road::lessonFinishWhileOffline(m_backends); }
};

int runCentreRoad(int argc, char **argv, const char *testName)
{
    if (qEnvironmentVariableIsSet(kPhaseVariable))
        return runProgram(argc, argv);
    KESTROVA_TEST_RUN_BODY(QApplication, CentreRoadTest, testName)
}

#ifdef KESTROVA_TEST_BUNDLE
#include "test_bundle.h"
static const TestBundleEntry centreRoadEntry(__FILE__, &runCentreRoad);
#else
int main(int argc, char **argv)
{
    return runCentreRoad(argc, argv, KESTROVA_TEST_NAME);
}
#endif

#include "centre_road_test.moc"

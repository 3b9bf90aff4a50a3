// The centre's road through the real program: its own entry in a child process per run, offscreen,
// sharing one HOME and the test keychain across runs, every backend the project's fake on loopback.
// The child walks the screens only through what a person does: clicks on controls found by their
// visible text or accessible name, typed keys and the window's close.
#include "road_screen.h"
#include "road_walks.h"

#include "await_task.h"
#include "test_environment.h"

#include "backend/auth/token_store.h"
#include "platform/firebase/firebase_firestore.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlQuery>
#include <QTest>

namespace {

using namespace Road;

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

// A learner the centre enrolled after the first sign-in: only this device's mirror puts it in
// the cloud.
const QString kNewLearnerSlug = QStringLiteral("thabo");
const QString kNewLearner = QStringLiteral("Thabo Nkosi");

bool learnerInTree(const QString &tenant, const QString &slug)
{
    return awaitTask(FirebaseFirestore::instance().getDocument({QStringLiteral("tenants"), tenant, QStringLiteral("students"), slug}))
        .has_value();
}

// Another start with the saved sign-in: the Students tab lists the new learner too, and the roster
// mirror pushes it into the tree of the tenant the first sign-in named.
void walkRosterMirroredAgain()
{
    ROAD_TEXT_SHOWN(kDashboardWelcome);
    ROAD_CLICK(QStringLiteral("Students"));
    ROAD_TEXT_SHOWN(kNewLearner);
    QTRY_VERIFY_WITH_TIMEOUT(learnerInTree(QStringLiteral("t1"), kNewLearnerSlug), kScreenLimitMs);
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
const WalkRegistration rosterMirroredAgainWalk("rosterMirroredAgain", &walkRosterMirroredAgain);
const WalkRegistration signOutWalk("signOut", &walkSignOut);
const WalkRegistration signedOutWalk("signedOut", &walkSignedOut);

// ---- the parent: the backends and the checks between runs -------------------------------------

const QStringList kSessionKeys{TokenStore::kMainTokenKey,           TokenStore::kNodeTokenKey,
                               TokenStore::kZentaroTokenKey,        TokenStore::kIdentityParentTokenKey,
                               TokenStore::kIdentityTokenKey,       TokenStore::kIdentityInstitutionTokenKey};

} // namespace


class CentreRoadTest : public QObject
{
    Q_OBJECT

    Backends m_backends;
    FakeBackend &m_backend = m_backends.backend;
    FakeFamilyService m_family;

private Q_SLOTS:
    void initTestCase()
    {
        seedCentre(m_backends);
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
        // The sign-in and the dashboard it opens, up to the first save, read the learner list and
        // the profile once.
        int lists = 0;
        int profiles = 0;
        for (const FakeRequest &request : m_backend.requests()) {
            if (request.method == "POST" && request.path == path)
                break;
            lists += request.method == "GET" && request.path == QLatin1String("/v1/app/students");
            profiles += request.method == "GET" && request.path == QLatin1String("/api/profile");
        }
        QCOMPARE(lists, 1);
        QCOMPARE(profiles, 1);
    }

    void restartOpensTheDashboard()
    {
        runProgramPhase(m_backends, "resume");
        QCOMPARE(m_backend.requestCount("POST", QStringLiteral("/v1/auth/login")), 1);
    }

    // A second restart mirrors the roster again: every learner is in the first sign-in's tenant
    // tree, and no other tenant's tree was written by any of the three starts.
    void restartsMirrorIntoTheFirstTenantOnly()
    {
        const QJsonObject enrolled{{"slug", kNewLearnerSlug}, {"name", kNewLearner}, {"franchise_id", "c1"},
                                   {"school_grade", "2"}, {"learning_language", "English"}};
        Road::setLearnerProgramme(m_backends, {}, QJsonArray{enrolled});
        runProgramPhase(m_backends, "rosterMirroredAgain");
        Road::setLearnerProgramme(m_backends, {});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_backend.requestCount("POST", QStringLiteral("/v1/auth/login")), 1);
        QSet<QString> tenants;
        QSet<QString> mirrored;
        for (const QStringList &path : m_backends.firestore.documentPaths()) {
            if (path.size() < 2 || path.first() != QLatin1String("tenants"))
                continue;
            tenants.insert(path.at(1));
            if (path.size() == 4 && path.at(1) == QLatin1String("t1") && path.at(2) == QLatin1String("students"))
                mirrored.insert(path.at(3));
        }
        QCOMPARE(tenants, QSet<QString>{QStringLiteral("t1")});
        QCOMPARE(mirrored, QSet<QString>(kLearnerSlugs.begin(), kLearnerSlugs.end()) << kNewLearnerSlug);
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

    // Last: the family service's routes answer on the backends from here on.
    void assignArcadePractice() { Road::assignArcadePractice(m_backends, m_family); }
    void readLearningGuidance() { Road::readLearningGuidance(m_backends, m_family); }

    // Help and the support chat on the dashboard; the walk signs out at its end.
    void askZodeOnTheDashboard() { Road::askZodeOnTheDashboard(m_backends); }
};

KESTROVA_ROAD_TEST_MAIN(CentreRoadTest)

#include "centre_road_test.moc"

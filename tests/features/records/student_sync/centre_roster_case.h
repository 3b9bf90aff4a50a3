#pragma once

#include "student_cloud_case.h"

#include "await_task.h"
#include "database_fixture.h"
#include "manual_clock.h"

#include "core/error_zone.h"
#include "data/database/local_database.h"
#include "features/records/student_sync/centre_roster_repository.h"
#include "platform/firebase/firebase_firestore_codec.h"
#include "platform/preferences.h"
#include "backend/session/app_session.h"

#include <QTest>

#include <chrono>
#include <memory>

// A roster test: the cloud fakes with the centre session as staff, a fresh database file and the
// roster's counts on a manual clock. Call start() in init() and stop() in cleanup().
class CentreRosterCase
{
public:
    StudentCloudCase cloud;
    std::unique_ptr<DatabaseFixture> database;
    std::unique_ptr<SideConnection> side;
    ManualClock timers;

    static CentreRosterRepository &roster() { return CentreRosterRepository::instance(); }

    bool prepare() { return cloud.prepare(); }

    void start()
    {
        cloud.start(QDateTime(QDate(2024, 5, 2), QTime(9, 30)));
        database = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        side = std::make_unique<SideConnection>(database->databasePath());
        setSession(UserRole::institutionStaff, QStringLiteral("t1"));
        roster().setTimerFactory(timers);
        roster().setWatchPeriod(std::chrono::milliseconds(40));
        forgetRosterPreferences();
    }

    // The roster copy and what was last pushed to every roster.
    static void forgetRosterPreferences()
    {
        Preferences::instance().remove(copyKey());
        for (const QString &key : Preferences::instance().keys()) {
            if (key.startsWith(QLatin1String("centre_roster_pushed_")))
                Preferences::instance().remove(key);
        }
    }

    void stop()
    {
        // Writes held by a test may still be on their way: release them as they come.
        QVERIFY(detail::spinUntil([this] {
            cloud.backend.releaseHeld();
            return ErrorZone::running() == 0;
        }, 10000));
        roster().setTimerFactory(TimerFactory::system());
        forgetRosterPreferences();
        side.reset();
        database.reset();
        cloud.stop();
    }

    void setSession(UserRole role, const QString &tenant)
    {
        AppSession session = cloud.session->session();
        session.role = role;
        session.activeTenantId = tenant.isEmpty() ? std::nullopt : std::optional<QString>(tenant);
        awaitTask(cloud.session->applyGatewaySession(session, std::nullopt));
    }

    // Each step: exactly this many requests held (and no more arriving), the run not done, then
    // all released. The run is done after the last step.
    void releaseInSteps(const QList<int> &steps, const bool &done)
    {
        for (const int inFlight : steps) {
            QTRY_COMPARE(cloud.backend.heldCount(), inFlight);
            QTest::qWait(50);
            QCOMPARE(cloud.backend.heldCount(), inFlight);
            QVERIFY(!done);
            cloud.backend.releaseHeld();
        }
        QTRY_VERIFY(done);
    }

    static QString copyKey() { return QStringLiteral("centre_roster_cache_t1_c1"); }

    static QStringList studentDoc(const QString &slug)
    {
        return {QStringLiteral("tenants"), QStringLiteral("t1"), QStringLiteral("students"), slug};
    }

    static QStringList rosterMeta()
    {
        return {QStringLiteral("tenants"), QStringLiteral("t1"), QStringLiteral("rosterMeta"), QStringLiteral("current")};
    }

    // The REST path of a document (or of a prefix ending in "*").
    static QString restPath(const QString &documentPath)
    {
        return QStringLiteral("/v1/projects/%1/databases/(default)/documents/").arg(FakeFirestore::kProjectId) + documentPath;
    }

    void addLearner(const QString &slug, const QString &name, const QString &status = QStringLiteral("active"),
                    const QString &centre = QStringLiteral("c1"))
    {
        QVERIFY(side->exec(QStringLiteral("INSERT INTO students (slug, studentNumber, name, school_grade, learning_language, "
                                          "franchise_id, status) VALUES (?, ?, ?, '2', 'English', ?, ?)"),
                           {slug, slug.toUpper(), name, centre, status}));
    }

    void seedLearner(const QString &slug, const QVariantMap &fields)
    {
        QVariantMap document{{"studentSlug", slug}, {"centreId", "c1"}, {"displayName", slug}, {"active", true}};
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            document.insert(it.key(), it.value());
        cloud.firestore.seedDocument(studentDoc(slug), FirestoreCodec::encodeFields(document));
    }

    // Requests that reached the fake Firestore, by method ("" for all).
    int firestoreRequests(const QByteArray &method = {}, const QString &pathPart = {}) const
    {
        int count = 0;
        for (const FakeRequest &request : cloud.backend.requests())
            count += request.path.startsWith(QLatin1String("/v1/projects/")) && (method.isEmpty() || request.method == method)
                && request.path.contains(pathPart);
        return count;
    }

    QStringList localSlugs() const
    {
        QStringList slugs;
        for (const QVariantMap &row : side->rows(QStringLiteral("SELECT slug FROM students ORDER BY slug")))
            slugs << row.value("slug").toString();
        return slugs;
    }
};

inline QStringList namesOf(const QList<QVariantMap> &rows)
{
    QStringList names;
    for (const QVariantMap &row : rows)
        names << row.value(QStringLiteral("name")).toString();
    return names;
}

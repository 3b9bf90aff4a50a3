/*
 * Checks how KestrovaLocalCache keeps catch-up lists and dashboard snapshots as JSON text in the
 * shared Preferences, with one key for each alias of a centre. init() applies a session with a
 * centre UUID and a tenant id and binds it to SessionRuntime, and the cache's aliases follow from
 * that session. A save writes the same text under the aliases; a load walks them in order, merging
 * catch-up lists but taking a snapshot from the first alias with a readable object. The tests work
 * from both sides: they plant raw strings for the cache to load, and read the raw strings it
 * saved.
 */
#include "await_task.h"
#include "test_environment.h"

#include "backend/app_contract/kestrova_local_cache.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "platform/preferences.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Has to be a well-formed UUID: an id that is not one, such as "legacy-centre" below, gets the
// session's centre put in front of it as the first alias.
const QString kCentreUuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString kCachedTenant = QStringLiteral("t1");

CatchupDto catchupOf(const QString &slug, const QString &title)
{
    CatchupDto catchup;
    catchup.slug = slug;
    catchup.title = title;
    return catchup;
}

// "slug:title" of each catch-up, in order.
QStringList shownCatchups(const QList<CatchupDto> &catchups)
{
    // A missing title shows as "slug:", the same as an empty one.
    QStringList shown;
    for (const CatchupDto &catchup : catchups)
        shown.append(catchup.slug + u':' + catchup.title.value_or(QString()));
    return shown;
}

// Gives the same compact JSON that the cache writes, so a planted snapshot looks like a saved one.
QString snapshotText(const QString &title)
{
    DashboardSnapshotDto snapshot;
    snapshot.summary.title = title;
    return QString::fromUtf8(QJsonDocument(snapshot.toJson()).toJson(QJsonDocument::Compact));
}
} // namespace

class DashboardCacheTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The session storage is built on a raw pointer to this object, so it must outlive m_session.
    // Declaring it first ensures that at destruction, and cleanup() drops the manager before
    // init() replaces the preferences.
    std::unique_ptr<Preferences> m_sessionPrefs;
    std::unique_ptr<SessionManager> m_session;
    // Numbers the session files, session-1.ini, session-2.ini and so on, so a test does not start
    // with the session of an earlier one.
    int m_files = 0;

    static Preferences &prefs() { return Preferences::instance(); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        prefs().clear();
        // The session lives in a file of its own, so the cache's keys are the only ones in the store.
        m_sessionPrefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("session-%1.ini").arg(++m_files)));
        m_session = std::make_unique<SessionManager>(SessionStorage(m_sessionPrefs.get()));
        AppSession session;
        session.userId = QStringLiteral("u1");
        session.signedIn = true;
        session.centreId = kCentreUuid;
        session.activeTenantId = kCachedTenant;
        awaitTask(m_session->applyGatewaySession(session, std::nullopt));
        // Bound after the session is applied, so the alias check below already sees the centre and
        // the tenant.
        SessionRuntime::bind(m_session.get());
        // Without an id the aliases are the session's centre, then its tenant. The tests below
        // lean on this order, as it decides which copy wins.
        QCOMPARE(KestrovaLocalCache::aliases(QString()), (QStringList{kCentreUuid, kCachedTenant}));
    }

    void cleanup()
    {
        // Unbound first, because SessionRuntime was given a raw pointer to the manager that the
        // next line destroys.
        SessionRuntime::resetForTesting();
        m_session.reset();
    }

    void catchupsAreSavedUnderEveryAlias()
    {
        const QList<CatchupDto> catchups{catchupOf(QStringLiteral("s1"), QStringLiteral("one")), catchupOf(QStringLiteral("s2"), QStringLiteral("two"))};
        awaitTask(KestrovaLocalCache().saveCatchups(catchups));

        const std::optional<QString> centre = prefs().getString(QStringLiteral("kestrova_catchups_") + kCentreUuid);
        const std::optional<QString> tenant = prefs().getString(QStringLiteral("kestrova_catchups_") + kCachedTenant);
        QVERIFY(centre && tenant);
        QCOMPARE(*tenant, *centre);
        const QJsonArray stored = QJsonDocument::fromJson(centre->toUtf8()).array();
        QCOMPARE(stored, (QJsonArray{catchups[0].toJson(), catchups[1].toJson()}));
        // The load merges two equal lists, yet s1 and s2 come out once: entries with the same slug
        // replace one another.
        QCOMPARE(shownCatchups(awaitTask(KestrovaLocalCache().loadCatchups())), (QStringList{QStringLiteral("s1:one"), QStringLiteral("s2:two")}));
    }

    void catchupsMergeOverAliases_data()
    {
        QTest::addColumn<QString>("centreText"); // "-" = not stored
        QTest::addColumn<QString>("tenantText");
        QTest::addColumn<QStringList>("expected");

        // The centre text breaks off before its brackets close. That loses the centre's entries
        // but does not fail the load.
        QTest::newRow("undecodable centre key, valid tenant key")
            << "[{\"slug\":\"lost\"" << "[{\"slug\":\"s1\",\"title\":\"tenant\"}]" << QStringList{"s1:tenant"};
        // The centre gives a and b, the tenant adds c. The tenant's " a " is trimmed to "a" and
        // replaces the old entry where it stands, hence a:new, b:b, c:c.
        QTest::newRow("later alias wins in the earlier place")
            << "[{\"slug\":\"a\",\"title\":\"old\"},{\"slug\":\"b\",\"title\":\"b\"}]"
            << "[{\"slug\":\"c\",\"title\":\"c\"},{\"slug\":\" a \",\"title\":\"new\"}]" << QStringList{"a:new", "b:b", "c:c"};
        QTest::newRow("blank slugs and non-objects dropped")
            << "[{\"slug\":\"  \"},3,\"x\",{\"title\":\"no slug\"},{\"slug\":\"k\",\"title\":\"kept\"}]" << "-" << QStringList{"k:kept"};
        // A lone object is not taken as a list of one, so "o" does not appear.
        QTest::newRow("empty text and an object are skipped") << "" << "{\"slug\":\"o\"}" << QStringList{};
        QTest::newRow("nothing stored") << "-" << "-" << QStringList{};
    }

    void catchupsMergeOverAliases()
    {
        QFETCH(QString, centreText);
        QFETCH(QString, tenantText);
        QFETCH(QStringList, expected);
        // Leaving the key unset is a different case from storing empty text, which is why "-"
        // stands for it in the data.
        if (centreText != QLatin1String("-"))
            prefs().setString(QStringLiteral("kestrova_catchups_") + kCentreUuid, centreText);
        if (tenantText != QLatin1String("-"))
            prefs().setString(QStringLiteral("kestrova_catchups_") + kCachedTenant, tenantText);
        QCOMPARE(shownCatchups(awaitTask(KestrovaLocalCache().loadCatchups())), expected);
    }

    void dashboardFoundUnderAnyAlias()
    {
        // Stored only under the tenant id, found for the centre's UUID.
        prefs().setString(QStringLiteral("kestrova_institution_dashboard_") + kCachedTenant, snapshotText(QStringLiteral("Tenant copy")));
        std::optional<DashboardSnapshotDto> found = awaitTask(KestrovaLocalCache().loadDashboardSnapshot(kCentreUuid, QStringLiteral("institution")));
        QVERIFY(found);
        QCOMPARE(found->summary.title, QStringLiteral("Tenant copy"));
        // The kind is part of the key, so an institution copy is not offered as a parent one.
        QVERIFY(!awaitTask(KestrovaLocalCache().loadDashboardSnapshot(kCentreUuid, QStringLiteral("parent"))));

        // A text holding an array is passed over for the next alias; undecodable text too.
        prefs().setString(QStringLiteral("kestrova_institution_dashboard_") + kCentreUuid, QStringLiteral("[{\"summary\":{}}]"));
        found = awaitTask(KestrovaLocalCache().loadDashboardSnapshot(kCentreUuid, QStringLiteral("institution")));
        QCOMPARE(found->summary.title, QStringLiteral("Tenant copy"));
        prefs().setString(QStringLiteral("kestrova_institution_dashboard_") + kCentreUuid, QStringLiteral("{broken"));
        found = awaitTask(KestrovaLocalCache().loadDashboardSnapshot(kCentreUuid, QStringLiteral("institution")));
        QCOMPARE(found->summary.title, QStringLiteral("Tenant copy"));

        // An array alone is no snapshot.
        prefs().remove(QStringLiteral("kestrova_institution_dashboard_") + kCachedTenant);
        prefs().setString(QStringLiteral("kestrova_institution_dashboard_") + kCentreUuid, QStringLiteral("[]"));
        QVERIFY(!awaitTask(KestrovaLocalCache().loadDashboardSnapshot(kCentreUuid, QStringLiteral("institution"))));
    }

    // The comparison is exact and case-sensitive: of these rows only "parent" gets the parent key,
    // and the rest fall back to the institution key.
    void dashboardKindsChooseTheirKey_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("parent") << "parent" << "kestrova_parent_dashboard_";
        QTest::newRow("Parent is a centre's") << "Parent" << "kestrova_institution_dashboard_";
        QTest::newRow("institution") << "institution" << "kestrova_institution_dashboard_";
        QTest::newRow("anything else") << "" << "kestrova_institution_dashboard_";
    }

    void dashboardKindsChooseTheirKey()
    {
        QFETCH(QString, kind);
        QFETCH(QString, prefix);
        DashboardSnapshotDto snapshot;
        snapshot.summary.title = QStringLiteral("Saved");
        awaitTask(KestrovaLocalCache().saveDashboardSnapshot(QStringLiteral("legacy-centre"), kind, snapshot));

        // The canonical id of a non-UUID is the session's centre; then the id itself and the tenant.
        const QStringList aliases{kCentreUuid, QStringLiteral("legacy-centre"), kCachedTenant};
        QCOMPARE(KestrovaLocalCache::aliases(QStringLiteral("legacy-centre")), aliases);
        QStringList expectedKeys;
        for (const QString &alias : aliases)
            expectedKeys.append(prefix + alias);
        // The store was cleared in init() and the session has its own file, so the whole key list
        // can be compared and a stray key fails the test. Both lists are sorted because the order
        // of keys() is not what is tested.
        QStringList keys = prefs().keys();
        keys.sort();
        expectedKeys.sort();
        QCOMPARE(keys, expectedKeys);
        for (const QString &key : std::as_const(keys))
            QCOMPARE(prefs().getString(key), std::optional<QString>(QString::fromUtf8(QJsonDocument(snapshot.toJson()).toJson(QJsonDocument::Compact))));

        // The tenant id is one of the three aliases written above, so a snapshot saved under
        // another id is found through it.
        const std::optional<DashboardSnapshotDto> loaded = awaitTask(KestrovaLocalCache().loadDashboardSnapshot(kCachedTenant, kind));
        QVERIFY(loaded);
        // The expected value takes the same trip through JSON, so anything the conversion itself
        // changes does not count as a difference.
        QCOMPARE(*loaded, DashboardSnapshotDto::fromJson(snapshot.toJson()));
    }

    void nonTextValueIsAnError()
    {
        // A stored list of strings raises TypeError, whereas undecodable text is skipped. The
        // tenant is the second alias, so the load gets here after finding nothing under the
        // centre.
        prefs().setStringList(QStringLiteral("kestrova_catchups_") + kCachedTenant, {QStringLiteral("a"), QStringLiteral("b")});
        QVERIFY_THROWS_EXCEPTION(TypeError, awaitTask(KestrovaLocalCache().loadCatchups()));
    }

    void storeFailureReachesTheCaller()
    {
        const QString path = prefs().filePath();
        // The file has to go first, since a directory cannot be created over it. With a directory
        // at that path the preferences can no longer write their file.
        QFile::remove(path);
        QVERIFY(QDir().mkpath(path));
        // Runs on an early return from a failed check as well. The directory is removed before the
        // reload, so that the preferences find a usable path again.
        const auto restore = qScopeGuard([&] {
            QDir().rmdir(path);
            prefs().reload();
        });
        QVERIFY_THROWS_EXCEPTION(PreferencesException, awaitTask(KestrovaLocalCache().saveCatchups({catchupOf(QStringLiteral("s1"), QStringLiteral("x"))})));
        DashboardSnapshotDto snapshot;
        // The snapshot save is checked separately, as it must pass the store's exception on just
        // as the catch-up save does.
        QVERIFY_THROWS_EXCEPTION(PreferencesException,
                                 awaitTask(KestrovaLocalCache().saveDashboardSnapshot(kCentreUuid, QStringLiteral("institution"), snapshot)));
    }
};

KESTROVA_GUILESS_TEST_MAIN(DashboardCacheTest)
#include "dashboard_cache_test.moc"

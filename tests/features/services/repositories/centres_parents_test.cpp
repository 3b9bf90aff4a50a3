/*
 * Runs Qt Test cases on how centre and guardian lists are obtained: from memory, from stored
 * preferences, from a fake gateway with several fallback paths, and from local franchise rows. The
 * application reaches its preferences, token storage, clock and repositories through process-wide
 * state, so init() puts all of that into a known condition before each test or data row and
 * cleanup() undoes it. A test then sets up replies, cached text or rows, waits for the repository
 * task, and checks both the result and the requests the backend recorded. Those request counts
 * matter as much as the results, because they show which source answered.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "quiet_session_reports.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/api/api_exceptions.h"
#include "backend/api/gateway_client.h"
#include "backend/api/kestrova_protected_request.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "backend/auth/token_store.h"
#include "core/clock.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/tenant/active_tenant_store.h"
#include "data/database/local_database.h"
#include "data/models/centre_vm.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "features/services/repositories/gateway_parent_repository.h"
#include "features/services/repositories/gateway_tenant_repository.h"
#include "features/services/app_services/centres_repository.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Milliseconds since the epoch. init() sets the clock to this moment, so cache ages are exact and
// can be tested right at their limit.
const qint64 kCentresParentsNow = 1700000000000;
const qint64 kCentresParentsHourMs = 60LL * 60 * 1000;

// Gives compact JSON text. Whatever is not an array goes through toObject(), so a plain number or
// string would come out as an empty object.
QString centresParentsJsonText(const QJsonValue &value)
{
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

QStringList centresParentsNames(const QList<CentreVm> &centres)
{
    QStringList names;
    for (const CentreVm &centre : centres)
        names << centre.name;
    return names;
}

QStringList centresParentsIds(const QList<GatewayParent> &parents)
{
    QStringList ids;
    for (const GatewayParent &parent : parents)
        ids << parent.id;
    return ids;
}

// Reads the slug of each entry in stored cache text. Text that is missing or does not parse gives
// an empty array and so an empty list, which makes a missing cache fail the caller's comparison
// instead of crashing.
QStringList centresParentsCachedKeys(const QString &text)
{
    QStringList keys;
    for (const QJsonValue &entry : QJsonDocument::fromJson(text.toUtf8()).array())
        keys << entry.toObject().value(QStringLiteral("slug")).toString();
    return keys;
}
} // namespace

class CentresParentsTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_backend;
    // Taken once before the first test; each init() starts from it and each cleanup() puts it
    // back, so the fake backend's address does not outlive a test.
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    // Holds the files for the test that needs preferences which cannot be written.
    QTemporaryDir m_dir;
    std::unique_ptr<DatabaseFixture> m_fixture;
    // A second connection to the fixture's database, used to insert rows without going through the
    // application. It must go before m_fixture, which cleanup() and the declaration order both
    // ensure.
    std::unique_ptr<SideConnection> m_side;

    Preferences &prefs() { return Preferences::instance(); }

    // Counts centre and config lookups but not the profile request, so a test can state how many
    // listing paths were tried.
    int centresRequests() const
    {
        int count = 0;
        // The || binds tighter than ?:, so a request adds 1 if either ending matches and 0
        // otherwise.
        for (const FakeRequest &request : m_backend.requests())
            count += request.path.endsWith(QStringLiteral("/centres")) || request.path.endsWith(QStringLiteral("/config")) ? 1 : 0;
        return count;
    }

    // Writes the list and its time together, since the repository judges the list by the age
    // stored beside it. Passing the time lets a test choose that age.
    void writeCentresCache(const QJsonArray &centres, qint64 writtenAt)
    {
        prefs().setString(CentresRepositoryImpl::kCacheKey, centresParentsJsonText(centres));
        prefs().setInt(CentresRepositoryImpl::kCacheTimeKey, writtenAt);
    }

    // The QVariant parameters let a test leave franchise_id, slug or latitude without a value, or
    // give latitude as text.
    void addFranchise(qint64 id, const QVariant &franchiseId, const QVariant &slug, const QString &name, const QVariant &latitude)
    {
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO franchises (id, franchise_id, slug, name, latitude) VALUES (?, ?, ?, ?, ?)"),
                             {id, franchiseId, slug, name, latitude}));
    }

    // Sets the reply of the admin path, which is the first of the three places a tenant's centres
    // are looked for. An empty array here sends the lookup on to the next path.
    void gatewayCentres(const QJsonArray &admin)
    {
        m_backend.overrideRoute("GET", QStringLiteral("/v1/admin/tenants/t1/centres"), FakeReply::json(admin));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Has to happen here, because init() replaces the configuration before every test.
        m_savedConfig = AppConfig::values();
    }

    void init()
    {
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_backend.url(QString());
        AppConfig::setForTesting(values);
        m_backend.reset();
        m_backend.clearRoutes();
        // The default profile places the user in tenant t1 and centre c1. Tests about other
        // identities or profile failures override this route.
        m_backend.route("GET", QStringLiteral("/api/profile"), FakeReply::json(QJsonObject{{"tenantId", "t1"}, {"centreId", "c1"}}));
        m_fixture = std::make_unique<DatabaseFixture>();
        // Waits until the application's database is available before the side connection opens the
        // same path.
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        prefs().clear();
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        // Leaves the main token as the only credential, so a node token written by an earlier row
        // cannot carry over.
        awaitTask(m_secure.remove(TokenStore::kNodeTokenKey));
        awaitTask(m_secure.write(TokenStore::kMainTokenKey, identityJwt(QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("c1"))));
        ActiveTenantStore::resetForTesting();
        // Drops the list held in memory. Without this, a centres test could be answered by the
        // result of the one before it.
        CentresRepositoryImpl::resetForTesting();
        Clock::setNow(QDateTime::fromMSecsSinceEpoch(kCentresParentsNow));
    }

    // Undoes init(). The side connection is released before the fixture that owns the database
    // path, and the real clock and saved configuration come back for whatever runs next.
    void cleanup()
    {
        Clock::reset();
        CentresRepositoryImpl::resetForTesting();
        m_side.reset();
        m_fixture.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        SessionRuntime::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    // --- centre records ----------------------------------------------------------------------

    void centreVmFromMap_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("mapId");

        // A slug that is present but empty is passed over, so the key comes from franchise_id. The
        // numeric id 12 is given back as the text "12".
        QTest::newRow("empty slug, franchise id and numeric id")
            << QVariantMap{{"slug", ""}, {"franchise_id", "F1"}, {"id", qint64(12)}, {"name", "Alpha"}} << "F1" << "Alpha"
            << QVariant(QStringLiteral("12"));
        QTest::newRow("no name, id falls back to the key") << QVariantMap{{"slug", "s1"}} << "s1" << "Centre" << QVariant(QStringLiteral("s1"));
        // The default name "Centre" is for a missing or null name only; an empty name stays empty.
        // With neither slug nor franchise id, the record id 7 becomes the key "7".
        QTest::newRow("record id only") << QVariantMap{{"id", qint64(7)}, {"name", ""}} << "7" << "" << QVariant(QStringLiteral("7"));
        // With nothing to build a key from, the key is empty and the map's id is an empty string,
        // not an invalid value.
        QTest::newRow("null columns") << QVariantMap{{"slug", QVariant()}, {"franchise_id", QVariant()}, {"name", QVariant()}} << ""
                                      << "Centre" << QVariant(QString());
    }

    void centreVmFromMap()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, key);
        QFETCH(QString, name);
        QFETCH(QVariant, mapId);

        const CentreVm centre = CentreVm::fromMap(row);
        QCOMPARE(centre.key, key);
        QCOMPARE(centre.name, name);
        QVERIFY(!centre.distance);

        const OrderedJsonObject map = centre.toMap();
        QStringList keys;
        for (const auto &entry : map.entries())
            keys << entry.first;
        // The sequence of the keys is compared as well as their presence, so adding, removing or
        // moving a field in toMap() fails here.
        QCOMPARE(keys, (QStringList{"slug", "franchise_id", "id", "name", "city", "province", "latitude", "longitude", "distance",
                                    "distance_available"}));
        QCOMPARE(map.value(QStringLiteral("id")), mapId);
        // With no distance known, the map still has the distance entry but without a value, and
        // distance_available says false.
        QVERIFY(!map.value(QStringLiteral("distance")).isValid());
        QCOMPARE(map.value(QStringLiteral("distance_available")), QVariant(false));
        // The map form reads back as the same centre.
        QCOMPARE(CentreVm::fromMap(map.toVariantMap()).toMap(), map);
    }

    void centreVmCoordinates_data()
    {
        QTest::addColumn<QJsonValue>("latitude");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QVariant>("expected"); // invalid: none

        QTest::newRow("number") << QJsonValue(-26.2041) << true << QVariant(-26.2041);
        // Text is accepted as a coordinate once the surrounding spaces are ignored: " 28.5 " reads
        // as 28.5.
        QTest::newRow("text of a number") << QJsonValue(QStringLiteral(" 28.5 ")) << true << QVariant(28.5);
        // A missing or null latitude is acceptable and leaves the centre without one.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << true << QVariant();
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << true << QVariant();
        QTest::newRow("not a number") << QJsonValue(QStringLiteral("north")) << false << QVariant();
        // Empty text does not count as missing. It raises a FormatException just as "north" does.
        QTest::newRow("empty text") << QJsonValue(QString()) << false << QVariant();
    }

    void centreVmCoordinates()
    {
        QFETCH(QJsonValue, latitude);
        QFETCH(bool, valid);
        QFETCH(QVariant, expected);

        QJsonObject object{{"slug", "s1"}, {"longitude", 1}};
        // Leaves the key out entirely, so the "absent" row tests a missing field and stays
        // distinct from the "null" row.
        if (!latitude.isUndefined())
            object.insert(QStringLiteral("latitude"), latitude);
        // For a bad latitude the exception is the whole expectation; there is no centre to examine
        // afterwards.
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(FormatException, CentreVm::fromMap(object));
            return;
        }
        const CentreVm centre = CentreVm::fromMap(object);
        QCOMPARE(centre.longitude, std::optional<double>(1));
        QCOMPARE(centre.latitude.has_value(), expected.isValid());
        // Dereferencing the optional is allowed only here, after the line above has matched
        // has_value() with the expectation.
        if (expected.isValid())
            QCOMPARE(*centre.latitude, expected.toDouble());
    }

    // --- centres repository ------------------------------------------------------------------

    void centresCacheAge_data()
    {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<bool>("used");

        // The limit is exclusive: at 23 hours the stored list is used, at exactly 24 hours it is
        // fetched again.
        QTest::newRow("23 hours old") << 23 * kCentresParentsHourMs << true;
        QTest::newRow("24 hours old") << 24 * kCentresParentsHourMs << false;
    }

    void centresCacheAge()
    {
        QFETCH(qint64, ageMs);
        QFETCH(bool, used);

        // The cached and gateway centres have different names, so the name in the result tells
        // which source answered. The latitude is text to show that cached text is converted too.
        writeCentresCache(QJsonArray{QJsonObject{{"slug", "cached"}, {"name", "Cached Centre"}, {"latitude", "-26.1"}}},
                          kCentresParentsNow - ageMs);
        gatewayCentres(QJsonArray{QJsonObject{{"centreId", "g1"}, {"name", "Gateway Centre"}}});

        const QList<CentreVm> centres = awaitTask(CentresRepositoryImpl::instance().fetchCentres());
        if (used) {
            QCOMPARE(centresParentsNames(centres), QStringList{QStringLiteral("Cached Centre")});
            QCOMPARE(centres.first().latitude, std::optional<double>(-26.1));
            QVERIFY(m_backend.requests().isEmpty());
            // Reading the stored list does not renew its time, so repeated reads cannot keep an
            // old list alive.
            QCOMPARE(prefs().getInt(CentresRepositoryImpl::kCacheTimeKey), std::optional<qint64>(kCentresParentsNow - ageMs));
        } else {
            QCOMPARE(centresParentsNames(centres), QStringList{QStringLiteral("Gateway Centre")});
            QCOMPARE(m_backend.requestCount("GET", QStringLiteral("/v1/admin/tenants/t1/centres")), 1);
            // The gateway entry had only a centreId, and that id is stored as the slug as well,
            // hence "g1".
            QCOMPARE(centresParentsCachedKeys(prefs().getString(CentresRepositoryImpl::kCacheKey).value_or(QString())),
                     QStringList{QStringLiteral("g1")});
            QCOMPARE(prefs().getInt(CentresRepositoryImpl::kCacheTimeKey), std::optional<qint64>(kCentresParentsNow));
        }

        // Either way the answer is held in memory for a day from this call.
        prefs().clear();
        m_backend.reset();
        // In the 23-hour row the stored list would by now be 46 hours old, and preferences were
        // cleared anyway. An equal answer without requests can only come from memory, whose day
        // starts at the call and not at the stored time.
        Clock::advance(23 * kCentresParentsHourMs);
        QCOMPARE(awaitTask(CentresRepositoryImpl::instance().fetchCentres()), centres);
        QVERIFY(m_backend.requests().isEmpty());
    }

    void centresUnreadableCacheIsRefetched()
    {
        // One hour is well within the age limit, so only the latitude "north" can be the reason
        // for the refetch. One entry that cannot be read makes the whole stored list count as
        // missing.
        writeCentresCache(QJsonArray{QJsonObject{{"slug", "cached"}, {"latitude", "north"}}}, kCentresParentsNow - kCentresParentsHourMs);
        gatewayCentres(QJsonArray{QJsonObject{{"centreId", "g1"}, {"name", "Gateway Centre"}}});

        const QList<CentreVm> centres = awaitTask(CentresRepositoryImpl::instance().fetchCentres());
        QCOMPARE(centresParentsNames(centres), QStringList{QStringLiteral("Gateway Centre")});
        QCOMPARE(centresParentsCachedKeys(prefs().getString(CentresRepositoryImpl::kCacheKey).value_or(QString())),
                 QStringList{QStringLiteral("g1")});
        // The refetch replaces the bad list and its time, so the next start does not meet the same
        // unreadable text.
        QCOMPARE(prefs().getInt(CentresRepositoryImpl::kCacheTimeKey), std::optional<qint64>(kCentresParentsNow));
    }

    void centresFallBackToLocalRows()
    {
        // With the profile failing, no active tenant can be found and the gateway listing cannot
        // start, which leaves the local franchises table as the source.
        m_backend.overrideRoute("GET", QStringLiteral("/api/profile"), FakeReply::empty(503));
        // Zeta goes in first and has the lower id, so the expected order of Alpha before Zeta
        // comes from neither insertion nor id.
        addFranchise(3, QVariant(), QStringLiteral("zeta"), QStringLiteral("Zeta"), QVariant());
        // The empty slug makes F1 the key, and the text latitude becomes the number -25.7.
        addFranchise(12, QStringLiteral("F1"), QString(), QStringLiteral("Alpha"), QStringLiteral("-25.7"));

        const QList<CentreVm> centres = awaitTask(CentresRepositoryImpl::instance().fetchCentres());
        QCOMPARE(centresParentsNames(centres), (QStringList{"Alpha", "Zeta"}));
        QCOMPARE(centres.first().key, QStringLiteral("F1"));
        QCOMPARE(centres.first().id, std::optional<QString>(QStringLiteral("12")));
        QCOMPARE(centres.first().latitude, std::optional<double>(-25.7));

        // Local rows are cached like gateway ones. The list is stored in its map form, so the
        // numeric id 12 is found as the text "12".
        const QJsonArray cached = QJsonDocument::fromJson(prefs().getString(CentresRepositoryImpl::kCacheKey).value_or(QString()).toUtf8()).array();
        QCOMPARE(cached.size(), 2);
        QCOMPARE(cached.at(0).toObject().value(QStringLiteral("id")).toString(), QStringLiteral("12"));
        QCOMPARE(cached.at(0).toObject().value(QStringLiteral("franchise_id")).toString(), QStringLiteral("F1"));
        QCOMPARE(cached.at(1).toObject().value(QStringLiteral("slug")).toString(), QStringLiteral("zeta"));
        // isNull() is false for a missing key, so this requires franchise_id to be written out as
        // null.
        QVERIFY(cached.at(1).toObject().value(QStringLiteral("franchise_id")).isNull());
        QCOMPARE(prefs().getInt(CentresRepositoryImpl::kCacheTimeKey), std::optional<qint64>(kCentresParentsNow));

        // The cache it wrote is read back as the same list by a fresh process.
        CentresRepositoryImpl::resetForTesting();
        // Empties the request log, so the check below covers only the second fetch.
        m_backend.reset();
        QCOMPARE(awaitTask(CentresRepositoryImpl::instance().fetchCentres()), centres);
        QVERIFY(m_backend.requests().isEmpty());
    }

    void centresBothEmptyRememberedForADay()
    {
        // All three gateway sources answer successfully but without centres, and the local table
        // has no rows either.
        gatewayCentres(QJsonArray());
        m_backend.overrideRoute("GET", QStringLiteral("/v1/tenants/t1/centres"), FakeReply::json(QJsonObject{{"items", QJsonArray()}}));
        m_backend.overrideRoute("GET", QStringLiteral("/v1/tenants/t1/config"), FakeReply::json(QJsonObject{{"name", "T"}}));

        QVERIFY(awaitTask(CentresRepositoryImpl::instance().fetchCentres()).isEmpty());
        // One request each for the admin path, the tenant path and the config.
        QCOMPARE(centresRequests(), 3);
        // An empty result is kept in memory only. Nothing is stored, so a restart would ask again.
        QVERIFY(!prefs().contains(CentresRepositoryImpl::kCacheKey));
        QVERIFY(!prefs().contains(CentresRepositoryImpl::kCacheTimeKey));

        m_backend.reset();
        // One millisecond short of a day the empty answer still holds; the later step of 1 ms
        // reaches exactly 24 hours and brings a new fetch.
        Clock::advance(24 * kCentresParentsHourMs - 1);
        QVERIFY(awaitTask(CentresRepositoryImpl::instance().fetchCentres()).isEmpty());
        QVERIFY(m_backend.requests().isEmpty());

        Clock::advance(1);
        gatewayCentres(QJsonArray{QJsonObject{{"centreId", "g1"}}});
        QCOMPARE(awaitTask(CentresRepositoryImpl::instance().fetchCentres()).size(), 1);
    }

    // --- parents -----------------------------------------------------------------------------

    void parentsFallBackToParentsPath()
    {
        // The first entry shows guardianId winning over id, the empty slug dropped and " s2 " kept
        // with its spaces. The second shows a blank guardianId passed over for parentId, the
        // alternative student_slugs spelling, and the text "true" not counting as a login, since
        // only a JSON true does.
        const QJsonArray answer{QJsonObject{{"guardianId", "g1"}, {"id", "other"}, {"studentSlugs", QJsonArray{"S1", " s2 ", ""}}, {"hasLoggedIn", true}},
                                QJsonObject{{"guardianId", " "}, {"parentId", "p2"}, {"student_slugs", QJsonArray{"x"}}, {"hasLoggedIn", "true"}}};
        m_backend.route("GET", QStringLiteral("/v1/app/guardians"), FakeReply::empty(500));
        m_backend.route("GET", QStringLiteral("/v1/app/parents"), FakeReply::json(answer));

        // Asking for a fresh list rules out the cache, not the second path: the parents path is
        // still tried after guardians fails.
        const QList<GatewayParent> parents = awaitTask(GatewayParentRepository().listParents(true));
        QCOMPARE(parents.size(), 2);
        QCOMPARE(parents.at(0), (GatewayParent{QStringLiteral("g1"), QStringList{"S1", " s2 "}, true}));
        QCOMPARE(parents.at(1), (GatewayParent{QStringLiteral("p2"), QStringList{"x"}, false}));

        QCOMPARE(m_backend.requestCount("GET", QStringLiteral("/v1/app/guardians")), 1);
        const FakeRequest request = m_backend.lastRequest();
        QCOMPARE(request.path, QStringLiteral("/v1/app/parents"));
        QCOMPARE(request.queryValue(QStringLiteral("tenantId")), QStringLiteral("t1"));
        QCOMPARE(request.queryValue(QStringLiteral("centreId")), QStringLiteral("c1"));
        const QString cached = prefs().getString(QStringLiteral("gateway_parents_cache::t1::c1")).value_or(QString());
        // The cache keeps the answer as received, unmapped, so blank ids and untrimmed slugs are
        // still in it and get interpreted again on reading.
        QCOMPARE(QJsonDocument::fromJson(cached.toUtf8()).array(), answer);
    }

    void parentsWhenBothPathsFail_data()
    {
        QTest::addColumn<bool>("requireFresh");
        QTest::addColumn<QString>("cache"); // empty: none stored
        QTest::addColumn<QStringList>("ids");

        // The bare 5 is not an object and must be skipped without spoiling the entry beside it.
        const QString list = centresParentsJsonText(QJsonArray{QJsonObject{{"id", "cached"}}, 5});
        // With a fresh list required, a usable cache is ignored and the result is empty, not an
        // exception.
        QTest::newRow("fresh only") << true << list << QStringList();
        QTest::newRow("cached list") << false << list << QStringList{QStringLiteral("cached")};
        QTest::newRow("no cache") << false << QString() << QStringList();
        // Stored text that is valid JSON but no array, or that does not parse at all, counts as no
        // cache.
        QTest::newRow("cache not a list") << false << centresParentsJsonText(QJsonObject{{"id", "x"}}) << QStringList();
        QTest::newRow("cache undecodable") << false << QStringLiteral("[{") << QStringList();
    }

    void parentsWhenBothPathsFail()
    {
        QFETCH(bool, requireFresh);
        QFETCH(QString, cache);
        QFETCH(QStringList, ids);

        if (!cache.isEmpty())
            prefs().setString(GatewayParentRepository::cacheKey(QStringLiteral("t1"), QStringLiteral("c1")), cache);
        // A decoy under the key for users without a centre. If the id "elsewhere" appeared in a
        // result, the cache of the wrong scope would have been read.
        prefs().setString(QStringLiteral("gateway_parents_cache::t1::all"), centresParentsJsonText(QJsonArray{QJsonObject{{"id", "elsewhere"}}}));
        m_backend.route("GET", QStringLiteral("/v1/app/guardians"), FakeReply::empty(500));
        m_backend.route("GET", QStringLiteral("/v1/app/parents"), FakeReply::empty(404));

        QCOMPARE(centresParentsIds(awaitTask(GatewayParentRepository().listParents(requireFresh))), ids);
        // Even in the rows where a cached list exists, the second path is tried before the cache
        // is used.
        QCOMPARE(m_backend.requestCount("GET", QStringLiteral("/v1/app/parents")), 1);
    }

    void parentsWithoutCentreUseAllKey()
    {
        // The stored token was still made with c1, yet no centreId is sent and the "all" key is
        // used, so the centre is taken from the profile.
        m_backend.overrideRoute("GET", QStringLiteral("/api/profile"), FakeReply::json(QJsonObject{{"tenantId", "t1"}}));
        // The list may also arrive wrapped in an object under "items".
        m_backend.route("GET", QStringLiteral("/v1/app/guardians"), FakeReply::json(QJsonObject{{"items", QJsonArray{QJsonObject{{"id", "g1"}}}}}));

        QCOMPARE(centresParentsIds(awaitTask(GatewayParentRepository().listParents())), QStringList{QStringLiteral("g1")});
        QVERIFY(!m_backend.lastRequest().query.hasQueryItem(QStringLiteral("centreId")));
        QVERIFY(prefs().contains(QStringLiteral("gateway_parents_cache::t1::all")));
        // The centre id is trimmed before it becomes part of the key: blank turns into "all", and
        // " c2 " into "c2".
        QCOMPARE(GatewayParentRepository::cacheKey(QStringLiteral("t1"), QStringLiteral("  ")), QStringLiteral("gateway_parents_cache::t1::all"));
        QCOMPARE(GatewayParentRepository::cacheKey(QStringLiteral("t1"), QStringLiteral(" c2 ")), QStringLiteral("gateway_parents_cache::t1::c2"));
    }

    void parentsWithoutSessionOrTenant_data()
    {
        QTest::addColumn<QString>("mainToken"); // empty: removed
        QTest::addColumn<QString>("nodeToken");
        QTest::addColumn<QJsonObject>("profile");
        QTest::addColumn<int>("requests");

        const QString jwt = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"));
        QTest::newRow("no token") << QString() << QString() << QJsonObject{{"tenantId", "t1"}} << 0;
        // Tokens made only of spaces count as no token, so not even the profile is requested.
        QTest::newRow("blank tokens") << QStringLiteral("  ") << QStringLiteral(" ") << QJsonObject{{"tenantId", "t1"}} << 0;
        // The single request is the profile. The token was made with t1, but that does not stand
        // in for the tenant missing from the profile.
        QTest::newRow("no active tenant") << jwt << QString() << QJsonObject{{"displayName", "Ann"}} << 1;
    }

    void parentsWithoutSessionOrTenant()
    {
        QFETCH(QString, mainToken);
        QFETCH(QString, nodeToken);
        QFETCH(QJsonObject, profile);
        QFETCH(int, requests);

        // init() has already stored a main token, which must go before the rows without one can
        // mean anything.
        awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
        if (!mainToken.isEmpty())
            awaitTask(m_secure.write(TokenStore::kMainTokenKey, mainToken));
        if (!nodeToken.isEmpty())
            awaitTask(m_secure.write(TokenStore::kNodeTokenKey, nodeToken));
        m_backend.overrideRoute("GET", QStringLiteral("/api/profile"), FakeReply::json(profile));
        // This route would deliver a guardian, so an empty result shows that the repository
        // stopped before asking for it.
        m_backend.route("GET", QStringLiteral("/v1/app/guardians"), FakeReply::json(QJsonArray{QJsonObject{{"id", "g1"}}}));

        QVERIFY(awaitTask(GatewayParentRepository().listParents()).isEmpty());
        QCOMPARE(m_backend.requests().size(), requests);
    }

    void parentsFailWhenProfileFails()
    {
        // A profile failure is not treated like a failed list request. It reaches the caller as an
        // exception although a list is cached under the key for t1 and c1, and neither list path
        // is tried.
        prefs().setString(QStringLiteral("gateway_parents_cache::t1::c1"), centresParentsJsonText(QJsonArray{QJsonObject{{"id", "cached"}}}));
        m_backend.overrideRoute("GET", QStringLiteral("/api/profile"), FakeReply::empty(500));
        QVERIFY_THROWS_EXCEPTION(GatewayHttpException, awaitTask(GatewayParentRepository().listParents()));
        QCOMPARE(m_backend.requests().size(), 1);
    }

    void parentsKeptWhenCacheCannotBeWritten()
    {
        // A preferences file whose folder is a plain file cannot be written.
        QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Preferences unwritable(m_dir.filePath(QStringLiteral("blocker/prefs.ini")));
        m_backend.route("GET", QStringLiteral("/v1/app/guardians"), FakeReply::json(QJsonArray{QJsonObject{{"id", "g1"}}}));

        // Only the preferences are replaced; the null arguments leave the other collaborators at
        // their defaults, which still lead to the fake backend.
        GatewayParentRepository repository(nullptr, nullptr, nullptr, &unwritable);
        // Storing the list is secondary: the fetched guardians must be returned even when the
        // cache write cannot succeed.
        QCOMPARE(centresParentsIds(awaitTask(repository.listParents(true))), QStringList{QStringLiteral("g1")});
    }

    void signedInSlugs()
    {
        // Covers trimming, lower-casing and duplicates across guardians. " S1 " gives "s1", so the
        // second "s1" is dropped; "Bea" gives "bea", so the later one is dropped; the blank is
        // skipped. Guardian b has not logged in, so "Cid" is left out.
        const QList<GatewayParent> parents{
            GatewayParent{QStringLiteral("a"), QStringList{" S1 ", "s1", "Bea"}, true},
            GatewayParent{QStringLiteral("b"), QStringList{"Cid"}, false},
            GatewayParent{QStringLiteral("c"), QStringList{"   ", "bea", "dan"}, true},
        };
        // The slugs keep the order in which they are first seen.
        QCOMPARE(signedInLinkedStudentSlugs(parents), (QStringList{"s1", "bea", "dan"}));
        QVERIFY(signedInLinkedStudentSlugs({}).isEmpty());
    }

    // --- tenants -----------------------------------------------------------------------------

    void tenantCentresAdminEmptyUsesTenantPath()
    {
        // A successful but empty admin answer is not final; the tenant path is asked next.
        gatewayCentres(QJsonArray());
        // The entry without an id is left out while its neighbours stay. The numeric id 2 becomes
        // the key "2", and displayName serves as its name.
        m_backend.overrideRoute("GET", QStringLiteral("/v1/tenants/t1/centres"),
                                FakeReply::json(QJsonArray{QJsonObject{{"centreId", "c1"}, {"name", "One"}}, QJsonObject{{"name", "No id"}},
                                                           QJsonObject{{"id", 2}, {"displayName", "Two"}}}));

        const QList<CentreVm> centres = awaitTask(GatewayTenantRepository().listCentresForTenant(QStringLiteral("t1")));
        QCOMPARE(centresParentsNames(centres), (QStringList{"One", "Two"}));
        QCOMPARE(centres.at(1).key, QStringLiteral("2"));
        // The config is a last resort and is not requested once a path has returned centres.
        QCOMPARE(m_backend.requestCount("GET", QStringLiteral("/v1/tenants/t1/config")), 0);
    }

    void tenantCentresFromConfig_data()
    {
        QTest::addColumn<int>("configStatus");
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<QStringList>("names"); // with configStatus 200

        // The stray string in the array is skipped, and franchiseName is accepted as the centre's
        // name.
        QTest::newRow("config centres") << 200
                                        << QJsonObject{{"centres", QJsonArray{QJsonObject{{"slug", "s1"}, {"franchiseName", "From config"}}, "junk"}}}
                                        << QStringList{QStringLiteral("From config")};
        // An object where a list is expected counts as no centres, not as an error.
        QTest::newRow("config without centres") << 200 << QJsonObject{{"centres", QJsonObject{{"slug", "s1"}}}} << QStringList();
        // A failing config request is different from a config without centres: the caller gets the
        // exception, not an empty list.
        QTest::newRow("config fails") << 502 << QJsonObject() << QStringList();
    }

    void tenantCentresFromConfig()
    {
        QFETCH(int, configStatus);
        QFETCH(QJsonObject, config);
        QFETCH(QStringList, names);

        m_backend.overrideRoute("GET", QStringLiteral("/v1/tenants/t1/centres"), FakeReply::json(QJsonArray()));
        m_backend.overrideRoute("GET", QStringLiteral("/v1/tenants/t1/config"), FakeReply::json(config, configStatus));

        GatewayTenantRepository repository;
        if (configStatus != 200) {
            QVERIFY_THROWS_EXCEPTION(GatewayHttpException, awaitTask(repository.listCentresForTenant(QStringLiteral("t1"))));
            return;
        }
        QCOMPARE(centresParentsNames(awaitTask(repository.listCentresForTenant(QStringLiteral("t1")))), names);
        // The admin path is given no reply in this test, but it is still asked, and only once.
        QCOMPARE(m_backend.requestCount("GET", QStringLiteral("/v1/admin/tenants/t1/centres")), 1);
    }

    void tenantCentreMapping_data()
    {
        QTest::addColumn<QJsonObject>("centre");
        QTest::addColumn<QStringList>("expected"); // key, id, slug, name, city; empty: skipped

        // centreId supplies the key, the id and the franchise id, while franchiseSlug takes
        // precedence over slug. Without a name, "Centre" is used.
        QTest::newRow("franchise slug with centre id")
            << QJsonObject{{"centreId", "c9"}, {"franchiseSlug", "fs"}, {"slug", "other"}, {"city", "Durban"}}
            << QStringList{"c9", "c9", "fs", "Centre", "Durban"};
        QTest::newRow("numeric id, display name first")
            << QJsonObject{{"id", 5}, {"slug", "s"}, {"displayName", "D"}, {"name", "N"}} << QStringList{"5", "5", "s", "D", ""};
        // A centreId of spaces is passed over for franchise_id, which then fills the slug too
        // because the entry has none.
        QTest::newRow("blank centre id passed over") << QJsonObject{{"centreId", " "}, {"franchise_id", "f1"}, {"name", "N"}}
                                                     << QStringList{"f1", "f1", "f1", "N", ""};
        QTest::newRow("slug only") << QJsonObject{{"slug", "s2"}} << QStringList{"s2", "s2", "s2", "Centre", ""};
        // A slug can serve as the id, as in the row above, but franchiseSlug cannot, so this entry
        // is rejected despite having a name.
        QTest::newRow("no id") << QJsonObject{{"franchiseSlug", "fs"}, {"name", "Nameless"}} << QStringList();
    }

    void tenantCentreMapping()
    {
        QFETCH(QJsonObject, centre);
        QFETCH(QStringList, expected);

        const std::optional<CentreVm> vm = GatewayTenantRepository::mapCentreVm(centre);
        QCOMPARE(vm.has_value(), !expected.isEmpty());
        if (!vm)
            return;
        QCOMPARE(vm->key, expected.at(0));
        QCOMPARE(vm->id, std::optional<QString>(expected.at(1)));
        // The franchise id mirrors the chosen id whichever field that came from, so both are
        // compared with the same expected value.
        QCOMPARE(vm->franchiseId, std::optional<QString>(expected.at(1)));
        QCOMPARE(vm->slug, std::optional<QString>(expected.at(2)));
        QCOMPARE(vm->name, expected.at(3));
        QCOMPARE(vm->city.value_or(QString()), expected.at(4));
        QVERIFY(!vm->latitude && !vm->distance);
    }

    void tenantIdTravelsAsOneSegment_data()
    {
        QTest::addColumn<QString>("tenantId");
        QTest::addColumn<QByteArray>("segment");

        // Unescaped, the slash would split the id into two path segments and address another
        // resource.
        QTest::newRow("slash") << QStringLiteral("t/1") << QByteArray("t%2F1");
        QTest::newRow("query and fragment") << QStringLiteral("t?a=1#x") << QByteArray("t%3Fa%3D1%23x");
        // Hyphen, underscore and dot are unreserved in URLs, so ordinary ids must pass through
        // without escapes.
        QTest::newRow("ordinary id unchanged") << QStringLiteral("tenant-1_A.b") << QByteArray("tenant-1_A.b");
    }

    void tenantIdTravelsAsOneSegment()
    {
        QFETCH(QString, tenantId);
        QFETCH(QByteArray, segment);

        // One reply serves both the centres and the config path. It contains no centres, which
        // makes the listing run through every fallback and expose the id's encoding in each path.
        m_backend.overrideRoute("GET", QStringLiteral("/v1/tenants/*"), FakeReply::json(QJsonObject{{"plan", "basic"}}));
        GatewayTenantRepository repository;
        QVERIFY(awaitTask(repository.listCentresForTenant(tenantId)).isEmpty());
        QCOMPARE(awaitTask(repository.getTenantConfig(tenantId)).value(QStringLiteral("plan")).toString(), QStringLiteral("basic"));

        QList<QByteArray> paths;
        // Uses the raw path, because a decoded one would hide the escapes. Cutting at '?' removes
        // only the real query, as a '?' in the id is sent as %3F.
        for (const FakeRequest &request : m_backend.requests())
            paths << request.rawPath.split('?').first();
        // The first three paths come from the listing in its fallback order, the fourth from
        // getTenantConfig(), which requests the config again instead of reusing the one just read.
        QCOMPARE(paths, (QList<QByteArray>{"/v1/admin/tenants/" + segment + "/centres", "/v1/tenants/" + segment + "/centres",
                                           "/v1/tenants/" + segment + "/config", "/v1/tenants/" + segment + "/config"}));
    }

    void tenantBlankOrDotIds()
    {
        GatewayTenantRepository repository;
        // A blank id, whether spaces or empty, gives an empty result at once, without a request.
        QVERIFY(awaitTask(repository.listCentresForTenant(QStringLiteral("  "))).isEmpty());
        QVERIFY(awaitTask(repository.getTenantConfig(QString())).isEmpty());
        // Escaping leaves dots as they are, so ".." would act as a step to the parent path. It is
        // refused with an exception before a request is made.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, awaitTask(repository.getTenantConfig(QStringLiteral(".."))));
        QVERIFY(m_backend.requests().isEmpty());
    }

    void tenantCentresOfActiveTenant()
    {
        gatewayCentres(QJsonArray{QJsonObject{{"centreId", "c1"}}});
        GatewayTenantRepository repository;
        QCOMPARE(awaitTask(repository.listCentresForActiveTenant()).size(), 1);
        // Listing for the active tenant also records that tenant in the shared store.
        QCOMPARE(ActiveTenantStore::instance().current().activeTenantId, std::optional<QString>(QStringLiteral("t1")));

        m_backend.reset();
        m_backend.overrideRoute("GET", QStringLiteral("/api/profile"), FakeReply::json(QJsonObject{{"displayName", "Ann"}}));
        // The profile is read again on this call. Now that it names no tenant, the earlier t1 is
        // not reused and no centre path is requested.
        QVERIFY(awaitTask(repository.listCentresForActiveTenant()).isEmpty());
        QCOMPARE(m_backend.requests().size(), 1);

        // A profile that cannot be read is an error for the caller, unlike one that merely names
        // no tenant.
        m_backend.overrideRoute("GET", QStringLiteral("/api/profile"), FakeReply::empty(500));
        QVERIFY_THROWS_EXCEPTION(GatewayHttpException, awaitTask(repository.listCentresForActiveTenant()));
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in this source file and
// not in a header.
KESTROVA_GUILESS_TEST_MAIN(CentresParentsTest)
#include "centres_parents_test.moc"

/*
 * Drives the report card loaders against fakes of the cloud API, Firebase and Firestore, and
 * checks both what they publish on the way and what they finally return. Shared cards, results and
 * the student object show stored data first and a fresh answer afterwards, with flags telling
 * which side failed. Published values go to the collector of an Emissions object, while the final
 * one comes back through awaitTask. The tests share preferences, secure storage and process-wide
 * session objects, so init sets these up again before a test and cleanup takes them down in a
 * fixed order. Failures come from replaced route replies or from sources that throw.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_firebase.h"
#include "local/fake_firestore.h"
#include "local/fake_backend.h"
#include "reward_test_session.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "core/app_config.h"
#include "core/error_zone.h"
#include "backend/auth/token_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "data/database/result_rows.h"
#include "features/reports/report_cards/services/report_card_providers.h"
#include "features/reports/report_cards/services/report_card_repository.h"
#include "platform/firebase/firebase_auth.h"
#include "platform/firebase/firebase_firestore.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

using namespace std::chrono_literals;

// The star stands for the rest of the path, so one override answers the card list request of kid-a
// without spelling it out.
const QString kLoadingCardsRoute = QStringLiteral("/v1/app/students/*");
// Passed to the loaders that are called directly, so a reply that hangs costs about 300 ms.
// theRealLimitEndsAHangingList goes through the provider and does not use it.
constexpr auto kShortLimit = 300ms;

// The title is derived from the id, so "c1" gives "Card c1"; the student is fixed to kid-a.
QJsonObject loadingCardJson(const QString &id)
{
    return QJsonObject{{"id", id}, {"studentSlug", "kid-a"}, {"title", "Card " + id}, {"reportType", "reading-report"}};
}

// With canManage true by default, a fresh answer can be told from stored cards, which come back
// with canManage false.
FakeReply loadingCardsReply(const QStringList &ids, bool canManage = true)
{
    QJsonArray items;
    for (const QString &id : ids)
        items.append(loadingCardJson(id));
    return FakeReply::json(QJsonObject{{"items", items}, {"canManage", canManage}});
}

// Keeps the order of the list, so a comparison checks the order of the cards as well as their ids.
QStringList idsOf(const ReportCardListResult &result)
{
    QStringList ids;
    for (const ReportCardRecord &card : result.items)
        ids << card.id;
    return ids;
}

// Filters by the prefix of the cache keys, so other preferences do not count when a test asks how
// much was stored.
QStringList storedKeys()
{
    QStringList keys;
    for (const QString &key : Preferences::instance().keys()) {
        if (key.startsWith(QLatin1String("report_card_v1:")))
            keys << key;
    }
    return keys;
}

// A key given twice keeps its later value, because insert overwrites.
QVariantMap row(std::initializer_list<std::pair<QString, QVariant>> values)
{
    QVariantMap map;
    for (const auto &[key, value] : values)
        map.insert(key, value);
    return map;
}

// Every emission of one stream: the ones handed over on the way, then the returned one.
template<typename T>
struct Emissions
{
    // Holds what passed through the collector. The value a loader returns is not added, so stored
    // data followed by a fresh answer leaves one entry here, not two.
    QList<T> values;
    // The callback keeps a plain pointer to this object, so the object must stay in place and
    // outlive the load that publishes to it.
    ReportCardEmit<T> collector()
    {
        return [this](const T &value) {
            values << value;
            return true;
        };
    }
};

// The rows are a by-value parameter, so the coroutine frame owns them and a caller may pass a
// temporary.
QCoro::Task<QList<QVariantMap>> rowsNow(QList<QVariantMap> rows)
{
    co_return rows;
}

// The co_return after the throw is not reached, but its presence makes this a coroutine. The
// exception is therefore kept in the task and surfaces when the task is awaited, not at the call.
QCoro::Task<QList<QVariantMap>> failingRows(QString)
{
    throw std::runtime_error("offline");
    co_return {};
}

// An empty optional and an empty map are different inputs here; studentWithoutSettingsEmitsOnce
// passes both.
QCoro::Task<std::optional<QVariantMap>> settingsNow(std::optional<QVariantMap> settings)
{
    co_return settings;
}

} // namespace

class ReportCardLoadingTest : public QObject
{
    Q_OBJECT
private:
    // Declared before the two fakes built from it, so it is constructed first and destroyed after
    // them.
    FakeBackend m_cloud;
    FakeFirebase m_firebase{m_cloud};
    FakeFirestore m_firestore{m_cloud};
    // The configuration from before the tests. init changes a copy of it and cleanup puts it back.
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    // Set by init for each test. Both places that drop it, cleanup and unsettleIdentity, reset
    // SessionRuntime first.
    std::unique_ptr<SessionManager> m_manager;

    // Builds the cache anew on each call, so its scope follows the token that is in secure storage
    // at that moment. A cache obtained earlier keeps its old scope.
    ReportCardCache cacheNow() { return awaitTask(ReportCardCache::forStudent(QStringLiteral("kid-a"))); }

    // Runs one load to its end with a repository of its own. The return value is the final state;
    // earlier states land in emissions.
    SharedReportCards sharedCards(Emissions<SharedReportCards> &emissions, std::chrono::milliseconds limit = kShortLimit)
    {
        return awaitTask(loadSharedReportCards(QStringLiteral("kid-a"), emissions.collector(),
                                               std::make_shared<ReportCardRepository>(), limit));
    }

    // The node API still answers, but the token names no tenant and no session is bound.
    void unsettleIdentity()
    {
        SessionRuntime::resetForTesting();
        m_manager.reset();
        // With just a uid to go on, the cache gets no scope, so nothing can be read from or
        // written to the store.
        awaitTask(m_secure.write(TokenStore::kNodeTokenKey, mintJwt(QJsonObject{{"uid", "u1"}})));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Must be taken before the first init, which already replaces the configuration.
        m_savedConfig = AppConfig::values();
        // If this fails, QtTest runs none of the test functions, so no test starts without a
        // Firebase configuration.
        QVERIFY(FakeFirestore::writeFirebaseConfig());
    }

    void init()
    {
        // The fakes are cleared first, so the replies and failures set by the preceding test do
        // not reach this one.
        m_cloud.reset();
        m_firebase.clear();
        m_firestore.clear();
        AppConfig::Values values = m_savedConfig;
        // Points the API origin at the fake backend, which is how the loaders' requests get there.
        values.cloudApiOrigin = m_cloud.baseUrl().toString();
        m_firestore.connectApp(values, m_cloud);
        // Secure storage is not emptied as a whole here, so the saved Firebase user is removed by
        // its key before the session is set up.
        awaitTask(m_secure.remove(FirebaseAuth::kCurrentUserKey));
        m_cloud.overrideRoute("GET", kLoadingCardsRoute, loadingCardsReply({"c1", "c2"}));
        // Signs in as u1 of tenant t1 and centre c1, the scope that the key tests expect.
        // unsettleIdentity undoes this step.
        m_manager = signInCentreTestSession(m_secure);
        // Comes after the sign-in, so the test starts with an empty cache whatever was written to
        // the preferences before.
        Preferences::instance().clear();
    }

    void cleanup()
    {
        // Waits for running work to end before the objects below are reset, as a load still under
        // way could otherwise meet a half-dismantled session.
        QTRY_COMPARE(ErrorZone::running(), 0);
        FirebaseFirestore::resetForTesting();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    void keysCarryTheScopeAsAString()
    {
        const ReportCardCache cache(QStringLiteral("[\"u1\",\"t1\",\"c1\"]"), QStringLiteral("kid-a"));
        // The scope is JSON text itself and goes into the key as one string, so its quotes are
        // escaped inside the outer array. A missing scope becomes a bare null, which differs from
        // any string.
        QCOMPARE(cache.key(QStringLiteral("reports")),
                 QStringLiteral("report_card_v1:[\"[\\\"u1\\\",\\\"t1\\\",\\\"c1\\\"]\",\"kid-a\",\"reports\"]"));
        QCOMPARE(ReportCardCache(std::nullopt, QStringLiteral("kid-a")).key(QStringLiteral("student")),
                 QStringLiteral("report_card_v1:[null,\"kid-a\",\"student\"]"));
        // The scope derived from the signed-in session must have exactly this form, since a change
        // to it would orphan the entries already stored.
        QCOMPARE(cacheNow().scope(), std::optional<QString>(QStringLiteral("[\"u1\",\"t1\",\"c1\"]")));
    }

    void storesAndReadsUnderTheIdentity()
    {
        const ReportCardCache cache = cacheNow();
        // The 7 is not an object, so rows leaves it out and two of the three entries remain.
        cache.write(QStringLiteral("cloud-results"), QJsonArray{QJsonObject{{"id", 1}}, 7, QJsonObject{{"id", 2}}});
        QCOMPARE(cache.rows(QStringLiteral("cloud-results")).size(), 2);
        cache.write(QStringLiteral("student"), QJsonObject{{"name", "Ana"}});
        // A single object is not a list: rows gives an empty list for it, while read returns the
        // object.
        QCOMPARE(cache.rows(QStringLiteral("student")), QList<QVariantMap>{});
        QCOMPARE(cache.read(QStringLiteral("student")), std::optional<QJsonValue>(QJsonObject{{"name", "Ana"}}));
        // Written past the cache, because write takes JSON values and so cannot store broken text.
        // read treats such an entry as absent.
        Preferences::instance().setString(cache.key(QStringLiteral("broken")), QStringLiteral("{not json"));
        QCOMPARE(cache.read(QStringLiteral("broken")), std::nullopt);

        // Another identity reads nothing of it and writes beside it.
        awaitTask(m_secure.write(TokenStore::kNodeTokenKey, identityJwt("u2", "t1", "c1")));
        const ReportCardCache other = cacheNow();
        QVERIFY(other.scope() != cache.scope());
        QCOMPARE(other.read(QStringLiteral("student")), std::nullopt);
        other.write(QStringLiteral("student"), QJsonObject{{"name", "Other"}});
        // The first cache still carries the scope of u1, so it finds Ana although the current
        // token belongs to u2.
        QCOMPARE(cache.read(QStringLiteral("student")), std::optional<QJsonValue>(QJsonObject{{"name", "Ana"}}));
    }

    void withoutAnIdentityOnlyFreshDataShows()
    {
        unsettleIdentity();
        QCOMPARE(cacheNow().scope(), std::nullopt);
        Emissions<SharedReportCards> emissions;
        const SharedReportCards last = sharedCards(emissions);
        QCOMPARE(emissions.values.size(), 1);
        // A first value is published even though nothing can be read: an empty list marked as
        // coming from the cache, with neither failure flag set.
        QCOMPARE(emissions.values.first(), (SharedReportCards{ReportCardListResult::empty(), true, false, false}));
        QCOMPARE(idsOf(last.value), (QStringList{"c1", "c2"}));
        QVERIFY(last.value.canManage);
        QVERIFY(!last.fromCache && !last.refreshFailed && !last.localFailed);
        // The fresh cards are not stored either, as there is no identity to file them under.
        QVERIFY(storedKeys().isEmpty());
    }

    void storedCardsShowFirstAndStayWhenTheRefreshFails()
    {
        Emissions<SharedReportCards> first;
        sharedCards(first);
        // Nothing is stored at first, so the first value is empty. The successful answer then
        // leaves one key, and the second load starts from it.
        QCOMPARE(idsOf(first.values.first().value), QStringList{});
        QCOMPARE(storedKeys().size(), 1);

        m_cloud.overrideRoute("GET", kLoadingCardsRoute, FakeReply::json(QJsonObject{{"message", "down"}}, 500));
        Emissions<SharedReportCards> second;
        const SharedReportCards failed = sharedCards(second);
        QCOMPARE(idsOf(second.values.first().value), (QStringList{"c1", "c2"}));
        QVERIFY(second.values.first().fromCache);
        // The right to manage is not carried over from storage: the list arrived with canManage
        // true, yet its stored copy reports false.
        QVERIFY(!second.values.first().value.canManage);
        QCOMPARE(idsOf(failed.value), (QStringList{"c1", "c2"}));
        // fromCache is false although these are the stored cards. It marks a value shown while the
        // refresh is still pending; refreshFailed tells that the cards were not renewed.
        QVERIFY(failed.refreshFailed && !failed.fromCache && !failed.localFailed);

        // No answer comes at all here. The short limit ends the wait, and the outcome is the same
        // as for the 500 reply.
        m_cloud.overrideRoute("GET", kLoadingCardsRoute, FakeReply::hang());
        Emissions<SharedReportCards> third;
        const SharedReportCards hung = sharedCards(third);
        QCOMPARE(idsOf(hung.value), (QStringList{"c1", "c2"}));
        QVERIFY(hung.refreshFailed);
    }

    void unreadableStoredCards()
    {
        const ReportCardCache cache = cacheNow();
        // Valid JSON of the wrong shape: an object holding items, where a plain array is expected.
        // It counts as nothing stored, so no local failure is reported.
        cache.write(QStringLiteral("reports"), QJsonObject{{"items", QJsonArray{loadingCardJson("c9")}}});
        Emissions<SharedReportCards> notAList;
        sharedCards(notAList);
        QCOMPARE(notAList.values.first(), (SharedReportCards{ReportCardListResult::empty(), true, false, false}));

        // The shape is right this time, but the number in approvedBy makes the record unreadable.
        // The first value is then empty and has localFailed set.
        cache.write(QStringLiteral("reports"), QJsonArray{QJsonObject{{"id", "c9"}, {"approvedBy", 5}}});
        Emissions<SharedReportCards> unreadable;
        const SharedReportCards last = sharedCards(unreadable);
        QVERIFY(unreadable.values.first().localFailed);
        QCOMPARE(idsOf(unreadable.values.first().value), QStringList{});
        // Once the fresh list has arrived, the local failure no longer shows in the result.
        QVERIFY(!last.localFailed && !last.refreshFailed);
    }

    void aFamilyEntryShowsStoredThenFreshCards()
    {
        // Run just to store c1 and c2. The temporary Emissions lives until the end of the full
        // expression, which is after the load has finished.
        sharedCards(*std::make_unique<Emissions<SharedReportCards>>());
        m_cloud.overrideRoute("GET", kLoadingCardsRoute, loadingCardsReply({"c3"}));
        // Called for each new stream of a key, so a refresh gets its own repository and the same
        // short limit.
        ReportCardStreamFamily<SharedReportCards> family([](QString slug, ReportCardEmit<SharedReportCards> publish) {
            return loadSharedReportCards(slug, publish, std::make_shared<ReportCardRepository>(), kShortLimit);
        });
        auto entry = family.watch(QStringLiteral("kid-a"));
        // What the entry shows from the watch on: the stored cards may already be there.
        QStringList shown;
        const auto note = [&shown, &entry] {
            if (entry->value().hasValue())
                shown << (entry->value().value().fromCache ? QStringLiteral("stored ") : QStringLiteral("fresh "))
                             + idsOf(entry->value().value().value).join(QLatin1Char(','));
        };
        // Called once by hand, because a value that was there before the connection raises no
        // signal for it.
        note();
        const QMetaObject::Connection noting = connect(entry.get(), &AutoDisposeEntryBase::changed, this, note);
        QVERIFY(QTest::qWaitFor([&] { return entry->value().hasValue() && !entry->value().value().fromCache; }, 5000));
        // Ends the recording, so the refresh below adds nothing to shown and the list can be
        // compared as it stands.
        disconnect(noting);
        QCOMPARE(shown, (QStringList{"stored c1,c2", "fresh c3"}));

        // Refreshing starts a new stream, stored data first.
        m_cloud.overrideRoute("GET", kLoadingCardsRoute, FakeReply::hang());
        family.invalidate(QStringLiteral("kid-a"));
        QVERIFY(QTest::qWaitFor([&] { return entry->value().value().refreshFailed; }, 5000));
        // The load before stored c3 in place of c1 and c2, so c3 is what remains when the refresh
        // hangs.
        QCOMPARE(idsOf(entry->value().value().value), QStringList{"c3"});
    }

    void theRealLimitEndsAHangingList()
    {
        sharedCards(*std::make_unique<Emissions<SharedReportCards>>());
        m_cloud.overrideRoute("GET", kLoadingCardsRoute, FakeReply::hang());
        // The provider is given no limit here, so the limit built into it must end the hang within
        // the 15 seconds allowed below.
        auto entry = sharedReportCardsProvider().watch(QStringLiteral("kid-a"));
        QVERIFY(QTest::qWaitFor([&] { return entry->value().hasValue() && entry->value().value().fromCache; }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return entry->value().value().refreshFailed; }, 15000));
        QCOMPARE(idsOf(entry->value().value().value), (QStringList{"c1", "c2"}));
    }

    void resultsFallBackPerSource()
    {
        const ReportCardCache cache = cacheNow();
        // The three rows belong to different sessions, so none stands in for another, and their
        // dates decide the order of the result.
        const QVariantMap storedCloud = row({{"id", 5}, {"student_slug", "kid-a"}, {"session_id", "s-cloud"},
                                             {"type", "reading"}, {"date_taken", "2026-01-05T10:00:00"}});
        const QVariantMap storedHome = row({{"id", 6}, {"student_slug", "kid-a"}, {"session_id", "s-old-home"},
                                            {"type", "lesson_done"}, {"date_taken", "2026-01-04T10:00:00"}});
        const QVariantMap freshHome = row({{"id", 7}, {"student_slug", "kid-a"}, {"session_id", "s-home"},
                                           {"type", "lesson_done"}, {"date_taken", "2026-01-06T10:00:00"}});
        cache.write(QStringLiteral("cloud-results"), QJsonArray{QJsonObject::fromVariantMap(storedCloud)});
        cache.write(QStringLiteral("home-results"), QJsonArray{QJsonObject::fromVariantMap(storedHome)});
        // Kept as raw text, to show later that a failed cloud load leaves the stored entry exactly
        // as it was.
        const QString cloudText = *Preferences::instance().getString(cache.key(QStringLiteral("cloud-results")));

        ReportCardResultSources sources;
        // Each source behaves differently: local answers with no rows, cloud throws and home
        // answers with a new row.
        sources.local = [](QString) { return rowsNow({}); };
        sources.cloud = &failingRows;
        sources.home = [freshHome](QString) { return rowsNow({freshHome}); };
        Emissions<ReportCardResults> emissions;
        const ReportCardResults last =
            awaitTask(loadReportCardResults(QStringLiteral("kid-a"), emissions.collector(), sources, kShortLimit));

        QCOMPARE(emissions.values.size(), 1);
        QVERIFY(emissions.values.first().fromCache);
        QCOMPARE(emissions.values.first().value.size(), 2);
        // Cloud falls back to its stored row while home uses the fresh one, so s-old-home is gone.
        // Newest first gives s-home of 6 January, then s-cloud of 5 January.
        QCOMPARE(last.value.size(), 2);
        QCOMPARE(last.value.at(0).value("session_id").toString(), QStringLiteral("s-home"));
        QCOMPARE(last.value.at(1).value("session_id").toString(), QStringLiteral("s-cloud"));
        // One failed source is enough to set refreshFailed, even though the other refresh
        // succeeded.
        QVERIFY(last.refreshFailed && !last.fromCache && !last.localFailed);
        QCOMPARE(*Preferences::instance().getString(cache.key(QStringLiteral("cloud-results"))), cloudText);
        QCOMPARE(cache.rows(QStringLiteral("home-results")).value(0).value("session_id").toString(),
                 QStringLiteral("s-home"));
    }

    void providersReadThisDeviceTheCloudAndHomeLessons()
    {
        DatabaseFixture fixture;
        // Shares session s-home with the home lesson set up below, which is how
        // remote_assignment_id reaches this local row.
        awaitTask(ResultRows::insertResult({{"student_slug", "kid-a"}, {"session_id", "s-home"},
                                                     {"type", "reading"}, {"story", "Local story"}, {"total_questions", 5}, {"correct_answers", 4}, {"score", 80},
                                                     {"date_taken", "2026-03-01T09:00:00"}}));
        // Fails the cloud results of this student, hence refreshFailed below and no entry under
        // cloud-results.
        m_firestore.failUnder({"tenants", "t1", "students", "kid-a", "results"}, FakeFirestore::Failure::unavailable);
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/catchup-assignments"),
                              FakeReply::json(QJsonArray{QJsonObject{{"id", "as-1"},
                                                                     {"studentSlug", "kid-a"},
                                                                     {"status", "completed"},
                                                                     {"result", QJsonObject{{"sessionId", "s-home"},
                                                                                            {"completedAt", "2026-03-01T10:00:00Z"}}}}}));
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/student-settings/kid-a"),
                              FakeReply::json(QJsonObject{{"settings", QJsonObject{{"language", "en"}, {"readingWpm", 120}}},
                                                          {"updatedAtMs", 5}}));

        auto results = reportCardResultsProvider().watch(QStringLiteral("kid-a"));
        // Waits for fromCache to turn false as well, since a value alone might still be the stored
        // stage.
        QVERIFY(QTest::qWaitFor([&] { return results->value().hasValue() && !results->value().value().fromCache; }, 20000));
        const ReportCardResults &merged = results->value().value();
        QVERIFY(merged.refreshFailed);
        QVERIFY(!merged.localFailed);
        const auto local = std::find_if(merged.value.cbegin(), merged.value.cend(), [](const QVariantMap &row) {
            return row.value("story").toString() == QStringLiteral("Local story");
        });
        QVERIFY(local != merged.value.cend());
        QVERIFY(local->value("_on_this_device").toBool());
        QVERIFY(local->contains("remote_assignment_id"));
        QVERIFY(!cacheNow().rows(QStringLiteral("home-results")).isEmpty());
        QCOMPARE(cacheNow().read(QStringLiteral("cloud-results")), std::nullopt);
        // The mark depends on the local rows present at the merge, so it must not get into the
        // stored copy.
        for (const QVariantMap &row : cacheNow().rows(QStringLiteral("home-results")))
            QVERIFY(!row.contains("_on_this_device"));

        auto student = reportCardStudentProvider().watch(QStringLiteral("kid-a"));
        // An object without settings may show first, so the wait is for a key that the settings
        // bring.
        QVERIFY(QTest::qWaitFor([&] { return student->value().hasValue() && student->value().value().contains("online_language"); }, 20000));
        QCOMPARE(student->value().value().value("online_reading_speed"), QVariant(QStringLiteral("120")));
        QCOMPARE(student->value().value().value("slug").toString(), QStringLiteral("kid-a"));
        // Compares addresses: both functions must return the same provider object, so watchers of
        // either one share its entries.
        QVERIFY(&reportCardXpProvider() == &studentGameSummaryProvider());
        results.reset();
        student.reset();
    }

    void localRowsThatFailOrHang()
    {
        ReportCardResultSources sources;
        sources.local = &failingRows;
        sources.cloud = [](QString) { return rowsNow({}); };
        sources.home = [](QString) { return rowsNow({}); };
        // An empty callback is passed, so nothing is published on the way and the returned value
        // is all there is to check.
        const ReportCardResults last =
            awaitTask(loadReportCardResults(QStringLiteral("kid-a"), {}, sources, kShortLimit));
        // Cloud and home answered, if with no rows, so the local error shows in its own flag
        // alone.
        QVERIFY(last.localFailed && !last.refreshFailed);
    }

    void mergeFillsLessonValuesFromHomeLessons()
    {
        const QVariantMap local = row({{"id", 1}, {"student_slug", "kid-a"}, {"session_id", "s1"}, {"type", "reading"},
                                       {"date_taken", "2026-02-01T09:00:00"}, {"lesson_context", "class"}});
        // Same student and session as the local row but half an hour later, so it sorts first and
        // the reading ends up at index 1.
        const QVariantMap home = row({{"id", 40}, {"student_slug", "kid-a"}, {"session_id", "s1"}, {"type", "lesson_done"},
                                      {"date_taken", "2026-02-01T09:30:00"}, {"lesson_status", "completed"},
                                      {"lesson_context", "home"}, {"remote_assignment_id", QVariant()}});
        // Same session id but another learner. The row is left out, and its sections must not
        // reach the reading of kid-a.
        const QVariantMap otherLearner = row({{"id", 41}, {"student_slug", "kid-b"}, {"session_id", "s1"},
                                              {"type", "lesson_done"}, {"date_taken", "2026-02-01T10:00:00"},
                                              {"remote_assignment_id", "a-other"}, {"lesson_sections_json", "[1]"}});
        const QList<QVariantMap> merged = mergeReportCardResults({local}, {}, {home, otherLearner}, "kid-a");
        QCOMPARE(merged.size(), 2);
        const QVariantMap &reading = merged.at(1);
        QCOMPARE(reading.value("lesson_status").toString(), QStringLiteral("completed"));
        // The local row already had a context, so "class" stays; lesson_status was missing and is
        // filled from the home lesson.
        QCOMPARE(reading.value("lesson_context").toString(), QStringLiteral("class"));
        // A null in the home lesson counts as a value: the key is copied with its null instead of
        // being skipped.
        QVERIFY(reading.contains("remote_assignment_id") && reading.value("remote_assignment_id").isNull());
        QVERIFY(!reading.contains("lesson_sections_json"));
    }

    void marksOnlyRowsOfThisDevice()
    {
        const QVariantMap local = row({{"id", 17}, {"student_slug", "kid-a"}, {"session_id", "s-local"},
                                       {"type", "reading"}, {"date_taken", "2026-02-01T09:00:00"}});
        // Row 17 of another device: same id, another session.
        const QVariantMap foreign = row({{"id", 17}, {"student_slug", "kid-a"}, {"session_id", "s-far"},
                                         {"type", "reading"}, {"date_taken", "2026-02-02T09:00:00"},
                                         {"_on_this_device", true}});
        // The cloud copy of the local row, newer, wins the ordering and is marked.
        QVariantMap copy = local;
        copy.insert("date_taken", "2026-02-01T09:00:00");
        copy.insert("is_remote", true);
        const QList<QVariantMap> merged = mergeReportCardResults({local}, {copy, foreign}, {}, "kid-a");
        QCOMPARE(merged.size(), 2);
        QCOMPARE(merged.at(0).value("session_id").toString(), QStringLiteral("s-far"));
        // The row came in with the mark set. The merge removes it, because the matching id 17 does
        // not make up for the different session.
        QVERIFY(!merged.at(0).contains("_on_this_device"));
        // The local row and its cloud copy become one row, which keeps is_remote from the copy and
        // gains the mark.
        QVERIFY(merged.at(1).value("_on_this_device").toBool());
        QVERIFY(merged.at(1).value("is_remote").toBool());
        // Without the local row, the same cloud copy stays unmarked.
        QVERIFY(mergeReportCardResults({}, {copy}, {}, "kid-a").first().value("_on_this_device").isNull());
    }

    void studentObjectWithCloudSettings()
    {
        const ReportCardCache cache = cacheNow();
        cache.write(QStringLiteral("student"), QJsonObject{{"name", "Stored"}, {"online_level", "3"}});
        // One case per rule: a text, a number, a null, a boolean and a name that has no place in
        // the student object.
        const QVariantMap settings{{"language", "af"}, {"readingWpm", 120}, {"level", QVariant()},
                                   {"ticketSelected", true}, {"unknown", 1}};
        Emissions<QVariantMap> emissions;
        const std::optional<QVariantMap> last = awaitTask(loadReportCardStudent(
            QStringLiteral("kid-a"), emissions.collector(), [settings](QString) { return settingsNow(settings); },
            kShortLimit));
        QCOMPARE(emissions.values.size(), 1);
        QCOMPARE(emissions.values.first().value("name").toString(), QStringLiteral("Stored"));
        // The stored object has no slug; the loader adds it from its argument.
        QCOMPARE(emissions.values.first().value("slug").toString(), QStringLiteral("kid-a"));
        QVERIFY(last);
        // One setting feeds two keys: language goes to learning_language and to online_language.
        QCOMPARE(last->value("learning_language").toString(), QStringLiteral("af"));
        QCOMPARE(last->value("online_language").toString(), QStringLiteral("af"));
        // Values are turned into text, so the number 120 becomes "120" and true becomes "true".
        QCOMPARE(last->value("online_reading_speed"), QVariant(QStringLiteral("120")));
        QCOMPARE(last->value("online_ticket_selected"), QVariant(QStringLiteral("true")));
        // A null still counts as a given setting: it replaces the stored "3" rather than leaving
        // it in place.
        QVERIFY(last->contains("online_level") && last->value("online_level").isNull());
        QVERIFY(!last->contains("unknown"));
        // The merged object is written back, so the next load can start with these settings.
        QCOMPARE(cache.read(QStringLiteral("student"))->toObject().value("online_reading_speed").toString(),
                 QStringLiteral("120"));
    }

    void studentWithoutSettingsEmitsOnce()
    {
        const ReportCardCache cache = cacheNow();
        cache.write(QStringLiteral("student"), QJsonObject{{"name", "Stored"}});
        // Compared after each load, to show that a load without settings does not touch the stored
        // student.
        const QString before = *Preferences::instance().getString(cache.key(QStringLiteral("student")));
        // Three ways to end up without settings. The third lambda has no co_return and so is no
        // coroutine: it throws at the call itself, before there is a task to await.
        const QList<ReportCardSettingsLoad> loads{
            [](QString) { return settingsNow(std::nullopt); },
            [](QString) { return settingsNow(QVariantMap{}); },
            [](QString) -> QCoro::Task<std::optional<QVariantMap>> { throw std::runtime_error("offline"); },
        };
        for (const ReportCardSettingsLoad &load : loads) {
            Emissions<QVariantMap> emissions;
            // The exception does not reach the caller. In all three cases the result is empty, and
            // the stored student remains the one published value.
            QCOMPARE(awaitTask(loadReportCardStudent(QStringLiteral("kid-a"), emissions.collector(), load, kShortLimit)),
                     std::nullopt);
            QCOMPARE(emissions.values.size(), 1);
            QCOMPARE(*Preferences::instance().getString(cache.key(QStringLiteral("student"))), before);
        }
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file,
// not in a header.
KESTROVA_WIDGET_TEST_MAIN(ReportCardLoadingTest)
#include "report_card_loading_test.moc"

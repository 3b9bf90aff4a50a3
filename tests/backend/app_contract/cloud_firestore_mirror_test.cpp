/*
 * Runs the Kestrova Firestore store against a fake backend and checks what it sends, stores,
 * returns and logs. A test usually seeds documents straight into the fake, calls the store through
 * awaitTask, then reads the fake back or counts the requests that arrived. The bound session
 * carries two ids, so one centre is known under two aliases, and most expectations are about
 * writing to both or merging what both hold. The store's switched-off state, the clock and the
 * session binding are shared by the whole process, so init() and cleanup() reset them around every
 * test and every data row.
 */
#include "await_task.h"
#include "local/fake_backend.h"
#include "local/fake_firebase.h"
#include "local/fake_firestore.h"
#include "log_capture.h"
#include "test_environment.h"

#include "backend/app_contract/kestrova_firestore_store.h"
#include "core/app_config.h"
#include "core/clock.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/firebase_auth.h"
#include "platform/firebase/firebase_firestore.h"
#include "platform/firebase/firebase_firestore_codec.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The session's centre id and active tenant id: the two aliases of centre "c1".
const QString kCentre = QStringLiteral("c1");
const QString kTenant = QStringLiteral("t1");

// Without an id the path has five segments and names a collection; with one it has six and names a
// document, as in kestrova_app/schema_v1/franchises/c1/catchups/a. Firestore tells the two apart
// by that odd or even count.
QStringList franchisePath(const QString &alias, const QString &collection, const QString &id = {})
{
    QStringList path{QStringLiteral("kestrova_app"), QStringLiteral("schema_v1"), QStringLiteral("franchises"), alias, collection};
    if (!id.isEmpty())
        path.append(id);
    return path;
}

// The queue path holds no alias, so an event lands here once however many ids the centre has.
QStringList queuePath(const QString &id)
{
    return {QStringLiteral("kestrova_app"), QStringLiteral("schema_v1"), QStringLiteral("story_review_queue"), id};
}

// Assignments live in a separate tree under the tenant id alone, so the alias merging seen with
// the franchise collections plays no part in their tests.
QStringList assignmentPath(const QString &id)
{
    return {QStringLiteral("tenants"), kTenant, QStringLiteral("catchupAssignments"), id};
}

// Order and duplicates are kept, so one comparison against a list checks the merge order and the
// removal of doubles together.
QStringList slugsOf(const QList<CatchupDto> &catchups)
{
    QStringList slugs;
    for (const CatchupDto &dto : catchups)
        slugs.append(dto.slug);
    return slugs;
}

// An entry without the key still adds an empty string, so a stray entry makes the comparison fail
// instead of vanishing.
QStringList fieldOfEach(const QVariantList &entries, const QString &key)
{
    QStringList values;
    for (const QVariant &entry : entries)
        values.append(entry.toMap().value(key).toString());
    return values;
}

// "" = no update time; "ts:<iso>" = a Firestore time stamp; anything else is stored as text.
QVariant updateTimeValue(const QString &spec)
{
    // "ts:2025-01-01T10:00:01.000Z" loses its three-character prefix and becomes a QDateTime,
    // while "soon" passes through as text. Callers must leave the field out themselves for an
    // empty spec, because this would return an empty string and not a missing value.
    if (spec.startsWith(QLatin1String("ts:")))
        return QDateTime::fromString(spec.mid(3), Qt::ISODateWithMs);
    return spec;
}
} // namespace

// Lets the enum travel through QVariant as a test data column, which addColumn and QFETCH need. It
// has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(FakeFirestore::Failure)

class CloudFirestoreMirrorTest : public QObject
{
    Q_OBJECT

    FakeBackend m_backend;
    // Both fakes take m_backend by constructor, so it must stay declared above them: members are
    // built in declaration order and destroyed in reverse.
    FakeFirebase m_firebase{m_backend};
    FakeFirestore m_firestore{m_backend};
    QTemporaryDir m_dir;
    // The session's storage is handed a raw pointer to these preferences, so they are declared
    // before m_session and are destroyed after it.
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<SessionManager> m_session;
    // Counts up for the life of the test object and is never reset, so each init() gets a file of
    // its own (prefs-1.ini, prefs-2.ini) and no saved session state passes from one test to the
    // next.
    int m_files = 0;

    // Puts the document in the fake directly, without going through the store. Seeding must not
    // count as traffic: withoutFirebaseNothingIsSent seeds a document and still expects a count of
    // 0.
    void seed(const QStringList &path, const QVariantMap &data) { m_firestore.seedDocument(path, FirestoreCodec::encodeFields(data)); }

    // A missing document and a document without fields both come back as an empty map. Where
    // presence itself matters, use hasDocument instead.
    QVariantMap stored(const QStringList &path) const
    {
        const std::optional<QJsonObject> fields = m_firestore.fieldsOf(path);
        return fields ? FirestoreCodec::decodeFields(*fields) : QVariantMap();
    }

    // Counts the requests under the Firestore REST prefix since init() reset the backend, and
    // ignores other traffic. As it is a running total, tests that look at a later step save the
    // count first and compare with it.
    int sentCount() const
    {
        int count = 0;
        for (const FakeRequest &request : m_backend.requests())
            count += request.path.startsWith(QLatin1String("/v1/projects/")) ? 1 : 0;
        return count;
    }

    // Runs every operation once, on a fresh instance each time.
    void runEveryOperation() const
    {
        // Both callers expect a silent store, so every load has to come back empty even though
        // they seed a catchup beforehand. A failed QVERIFY leaves only this helper, and the caller
        // carries on with its own checks.
        QVERIFY(awaitTask(KestrovaFirestoreStore().loadCatchups()).isEmpty());
        CatchupDto catchup;
        catchup.slug = QStringLiteral("s1");
        awaitTask(KestrovaFirestoreStore().saveCatchups({catchup}));
        QVERIFY(!awaitTask(KestrovaFirestoreStore().loadDashboardSnapshot(kCentre, QStringLiteral("institution"))));
        awaitTask(KestrovaFirestoreStore().saveDashboardSnapshot(kCentre, QStringLiteral("institution"), {}));
        QVERIFY(awaitTask(KestrovaFirestoreStore().loadTenantCatchupAssignments(kTenant)).isEmpty());
        QVERIFY(!awaitTask(KestrovaFirestoreStore().loadCentreStoryOverride(kCentre, QStringLiteral("AB1"))));
        QVERIFY(awaitTask(KestrovaFirestoreStore().loadCentreStoryOverrides(kCentre)).isEmpty());
        awaitTask(KestrovaFirestoreStore().saveCentreStoryOverride(kCentre, {{QStringLiteral("title"), QStringLiteral("x")}},
                                                                   QStringLiteral("AB1")));
        awaitTask(KestrovaFirestoreStore().deleteCentreStoryOverride(kCentre, QStringLiteral("AB1")));
        awaitTask(KestrovaFirestoreStore().saveStoryReviewEvent({{QStringLiteral("event_id"), QStringLiteral("e1")}}, kCentre));
    }

private Q_SLOTS:
    // Runs once before the tests. If a check here fails, QtTest runs none of the test functions.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(FakeFirestore::writeFirebaseConfig());
    }

    // Runs before every test function and every data row. The fakes are emptied before the app is
    // connected to them, and the session is filled in completely before it is bound, so the store
    // never meets a half-built session.
    void init()
    {
        m_backend.reset();
        m_firebase.clear();
        m_firestore.clear();
        AppConfig::Values values = AppConfig::values();
        m_firestore.connectApp(values, m_backend);
        // Removes the saved user so that a test does not start with one left by an earlier test.
        awaitTask(SecureStorage().remove(FirebaseAuth::kCurrentUserKey));
        // The switched-off state is asked of the class and not of an instance, so it outlives the
        // short-lived stores used here. Without this reset, tests that run after
        // permissionRefusalSwitchesTheMirrorOff would find a store that sends nothing.
        KestrovaFirestoreStore::resetForTesting();
        Clock::reset();

        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_files)));
        m_session = std::make_unique<SessionManager>(SessionStorage(m_prefs.get()));
        AppSession session;
        session.userId = QStringLiteral("u1");
        session.signedIn = true;
        // The two ids have to differ. Expected counts such as 4 writes for two catchups, or 3 for
        // one review event, rest on there being two aliases.
        session.centreId = kCentre;
        session.activeTenantId = kTenant;
        awaitTask(m_session->applyGatewaySession(session, std::nullopt));
        // The runtime receives a raw pointer, so m_session must stay alive until cleanup() has
        // undone the binding.
        SessionRuntime::bind(m_session.get());
    }

    // The binding goes first, while the session it points to still exists. The session is then
    // destroyed before the next init() replaces m_prefs, whose raw pointer it was given.
    void cleanup()
    {
        SessionRuntime::resetForTesting();
        m_session.reset();
        Clock::reset();
        FirebaseFirestore::resetForTesting();
        KestrovaFirestoreStore::resetForTesting();
    }

    void catchupsMergeAcrossAliases()
    {
        // The centre yields s1 (trimmed from " s1 ") and s2. Document "s9" is dropped because a
        // catchup's slug is not taken from its document id, and "d" because its slug is blank. The
        // tenant then repeats s1 with another title and adds s3 through its "id" field, so three
        // entries remain and s1 carries the tenant's title.
        seed(franchisePath(kCentre, QStringLiteral("catchups"), QStringLiteral("a")),
             {{QStringLiteral("slug"), QStringLiteral(" s1 ")}, {QStringLiteral("title"), QStringLiteral("from centre")}});
        seed(franchisePath(kCentre, QStringLiteral("catchups"), QStringLiteral("b")), {{QStringLiteral("slug"), QStringLiteral("s2")}});
        seed(franchisePath(kCentre, QStringLiteral("catchups"), QStringLiteral("s9")),
             {{QStringLiteral("title"), QStringLiteral("neither slug nor id")}});
        seed(franchisePath(kCentre, QStringLiteral("catchups"), QStringLiteral("d")), {{QStringLiteral("slug"), QStringLiteral("  ")}});
        seed(franchisePath(kTenant, QStringLiteral("catchups"), QStringLiteral("x")),
             {{QStringLiteral("slug"), QStringLiteral("s1")}, {QStringLiteral("title"), QStringLiteral("from tenant")},
              {QStringLiteral("submitted_at"), QDateTime(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC)}});
        seed(franchisePath(kTenant, QStringLiteral("catchups"), QStringLiteral("y")), {{QStringLiteral("id"), QStringLiteral("s3")}});

        // Capture starts before the load, so the zero below shows that documents without a usable
        // slug are passed over without a log line.
        LogCapture log;
        const QList<CatchupDto> catchups = awaitTask(KestrovaFirestoreStore().loadCatchups());
        QCOMPARE(slugsOf(catchups), (QStringList{QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")}));
        QCOMPARE(catchups.first().title, std::optional<QString>(QStringLiteral("from tenant")));
        QCOMPARE(log.count(QStringLiteral("Kestrova Firestore")), 0);
    }

    void catchupsSaveUnderEveryAliasAndNeverDelete()
    {
        // The time is built without a zone, and the stored text is expected without an offset or
        // "Z", milliseconds included. Fixing the clock is what makes the exact text comparable.
        Clock::setNow(QDateTime(QDate(2025, 4, 2), QTime(9, 30, 15, 250)));
        CatchupDto one;
        one.slug = QStringLiteral(" s1 ");
        one.title = QStringLiteral("first");
        CatchupDto two;
        two.slug = QStringLiteral("s2");
        CatchupDto blank;
        blank.slug = QStringLiteral("   ");
        awaitTask(KestrovaFirestoreStore().saveCatchups({one, two, blank}));
        // Two usable catchups times two aliases make 4 requests; the blank slug adds none.
        QCOMPARE(sentCount(), 4);

        // This save names s1 alone. s1 must be updated under both aliases while s2 stays, because
        // a save writes the entries it is given and does not treat the list as the full set.
        one.title = QStringLiteral("second");
        awaitTask(KestrovaFirestoreStore().saveCatchups({one}));
        for (const QString &alias : {kCentre, kTenant}) {
            const QVariantMap saved = stored(franchisePath(alias, QStringLiteral("catchups"), QStringLiteral("s1")));
            QCOMPARE(saved.value(QStringLiteral("title")).toString(), QStringLiteral("second"));
            QCOMPARE(saved.value(QStringLiteral("updated_at")).toString(), QStringLiteral("2025-04-02T09:30:15.250"));
            QVERIFY(m_firestore.hasDocument(franchisePath(alias, QStringLiteral("catchups"), QStringLiteral("s2"))));
        }
        QCOMPARE(slugsOf(awaitTask(KestrovaFirestoreStore().loadCatchups())), (QStringList{QStringLiteral("s1"), QStringLiteral("s2")}));
    }

    void dashboardSnapshotMergesAndFallsBackAcrossAliases()
    {
        const QString kind = QStringLiteral("institution");
        // With nothing stored the result is an empty optional, not a snapshot full of zeros, so a
        // caller can tell "no data" from "no students".
        QVERIFY(!awaitTask(KestrovaFirestoreStore().loadDashboardSnapshot(kCentre, kind)));

        DashboardSnapshotDto first;
        first.summary.totalStudents = 12;
        first.rosterDay = RosterDayDto();
        first.rosterDay->day = QStringLiteral("2025-04-02");
        first.rosterDay->weekDay = QStringLiteral("Wednesday");
        awaitTask(KestrovaFirestoreStore().saveDashboardSnapshot(kCentre, kind, first));
        // The second snapshot has no roster day. Saving must merge by field: the total goes from
        // 12 to 14, while roster_day from the first save survives. Replacing the whole document
        // would lose it.
        DashboardSnapshotDto second;
        second.summary.totalStudents = 14;
        awaitTask(KestrovaFirestoreStore().saveDashboardSnapshot(kCentre, kind, second));
        QVERIFY(stored(franchisePath(kTenant, QStringLiteral("dashboards"), kind)).contains(QStringLiteral("roster_day")));

        const std::optional<DashboardSnapshotDto> loaded = awaitTask(KestrovaFirestoreStore().loadDashboardSnapshot(kCentre, kind));
        QVERIFY(loaded);
        QCOMPARE(loaded->summary.totalStudents, qint64(14));
        QCOMPARE(loaded->rosterDay, first.rosterDay);

        // Only the tenant alias holds a document: the centre alias misses and the tenant answers.
        m_firestore.clear();
        // clear() has emptied the fake, so the summary of 3 can come only from this tenant
        // document.
        seed(franchisePath(kTenant, QStringLiteral("dashboards"), kind), {{QStringLiteral("summary"), QVariantMap{{QStringLiteral("total_students"), 3}}}});
        const std::optional<DashboardSnapshotDto> fallback = awaitTask(KestrovaFirestoreStore().loadDashboardSnapshot(kCentre, kind));
        QVERIFY(fallback);
        QCOMPARE(fallback->summary.totalStudents, qint64(3));
    }

    void storyOverrideIsStoredUnderTheUpperCasedSlug()
    {
        // The slug " abc12 " is trimmed and upper-cased to "ABC12", which serves as document id
        // and as both slug fields. The 10 milliseconds must be padded to ".010" in the stored
        // text.
        Clock::setNow(QDateTime(QDate(2025, 5, 6), QTime(7, 8, 9, 10)));
        awaitTask(KestrovaFirestoreStore().saveCentreStoryOverride(kCentre, {{QStringLiteral("title"), QStringLiteral("Fox")}},
                                                                   QStringLiteral(" abc12 ")));
        for (const QString &alias : {kCentre, kTenant}) {
            const QVariantMap saved = stored(franchisePath(alias, QStringLiteral("centre_stories"), QStringLiteral("ABC12")));
            QCOMPARE(saved.value(QStringLiteral("slug")).toString(), QStringLiteral("ABC12"));
            QCOMPARE(saved.value(QStringLiteral("story_slug")).toString(), QStringLiteral("ABC12"));
            QCOMPARE(saved.value(QStringLiteral("updated_at")).toString(), QStringLiteral("2025-05-06T07:08:09.010"));
        }
        // The lookup uses lower case, so loading has to normalise the slug in the same way as
        // saving.
        const std::optional<QVariantMap> loaded = awaitTask(KestrovaFirestoreStore().loadCentreStoryOverride(kCentre, QStringLiteral("abc12")));
        QVERIFY(loaded);
        QCOMPARE(loaded->value(QStringLiteral("title")).toString(), QStringLiteral("Fox"));

        // The payload's own time stamp is kept; deleting removes the override under every alias.
        awaitTask(KestrovaFirestoreStore().saveCentreStoryOverride(
            kCentre, {{QStringLiteral("updated_at"), QStringLiteral("2024-01-01T00:00:00.000")}}, QStringLiteral("abc12")));
        QCOMPARE(stored(franchisePath(kTenant, QStringLiteral("centre_stories"), QStringLiteral("ABC12"))).value(QStringLiteral("updated_at")).toString(),
                 QStringLiteral("2024-01-01T00:00:00.000"));
        // A blank slug names no document, so neither the save nor the delete may send a request.
        // Both are checked against one saved count.
        const int before = sentCount();
        awaitTask(KestrovaFirestoreStore().saveCentreStoryOverride(kCentre, {}, QStringLiteral("  ")));
        awaitTask(KestrovaFirestoreStore().deleteCentreStoryOverride(kCentre, QStringLiteral("  ")));
        QCOMPARE(sentCount(), before);
        awaitTask(KestrovaFirestoreStore().deleteCentreStoryOverride(kCentre, QStringLiteral("abc12")));
        QVERIFY(!m_firestore.hasDocument(franchisePath(kCentre, QStringLiteral("centre_stories"), QStringLiteral("ABC12"))));
        QVERIFY(!m_firestore.hasDocument(franchisePath(kTenant, QStringLiteral("centre_stories"), QStringLiteral("ABC12"))));
    }

    void newestOverridePerSlug_data()
    {
        // The first document belongs to the centre and the later one to the tenant, so "first"
        // also means first in alias order. A spec is either a Firestore time stamp or text, and
        // the rows mix both kinds.
        QTest::addColumn<QString>("firstTime");
        QTest::addColumn<QString>("laterTime");
        QTest::addColumn<QString>("winner");
        QTest::newRow("later time wins") << "2025-01-01T10:00:00.000Z" << "ts:2025-01-01T10:00:01.000Z" << "later";
        // Equal times keep the first, so a replacement needs a strictly later time. Both values
        // name the same instant although one is stored as text and the other as a time stamp.
        QTest::newRow("equal time keeps the first") << "2025-01-01T10:00:00.000Z" << "ts:2025-01-01T10:00:00.000Z" << "first";
        QTest::newRow("earlier time keeps the first") << "2025-01-02T10:00:00.000" << "2025-01-01T10:00:00.000" << "first";
        QTest::newRow("missing on the later keeps the first") << "2025-01-01T10:00:00.000" << "" << "first";
        QTest::newRow("time only on the later wins") << "" << "2025-01-01T10:00:00.000" << "later";
        // "soon" cannot be read as a time and so counts as missing. With no usable time on either
        // side, the first document stays.
        QTest::newRow("unparsable on the later keeps the first") << "" << "soon" << "first";
    }

    void newestOverridePerSlug()
    {
        QFETCH(QString, firstTime);
        QFETCH(QString, laterTime);
        QFETCH(QString, winner);
        // The first document spells the field updated_at and the later one updatedAt, so the rows
        // also show that both spellings are read. For an empty spec the field is left out
        // altogether.
        QVariantMap first{{QStringLiteral("title"), QStringLiteral("first")}};
        if (!firstTime.isEmpty())
            first.insert(QStringLiteral("updated_at"), updateTimeValue(firstTime));
        QVariantMap later{{QStringLiteral("title"), QStringLiteral("later")}};
        if (!laterTime.isEmpty())
            later.insert(QStringLiteral("updatedAt"), updateTimeValue(laterTime));
        seed(franchisePath(kCentre, QStringLiteral("centre_stories"), QStringLiteral("AB1")), first);
        seed(franchisePath(kTenant, QStringLiteral("centre_stories"), QStringLiteral("AB1")), later);

        const std::optional<QVariantMap> one = awaitTask(KestrovaFirestoreStore().loadCentreStoryOverride(kCentre, QStringLiteral("ab1")));
        QVERIFY(one);
        QCOMPARE(one->value(QStringLiteral("title")).toString(), winner);

        // The list must pick the same winner as the single lookup above, and must fold the two
        // documents into one entry for the slug.
        const QVariantList list = awaitTask(KestrovaFirestoreStore().loadCentreStoryOverrides(kCentre));
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().toMap().value(QStringLiteral("title")).toString(), winner);
        QCOMPARE(list.first().toMap().value(QStringLiteral("slug")).toString(), QStringLiteral("AB1"));
    }

    // The lists under each id of the centre are asked at once: the second is sent while the first
    // is still unanswered.
    void storyOverrideListsOfEveryIdAreAskedAtOnce()
    {
        const QString documents = QStringLiteral("/v1/projects/%1/databases/(default)/documents/").arg(FakeFirestore::kProjectId);
        const QStringList centreList = franchisePath(kCentre, QStringLiteral("centre_stories"));
        const QString tenantList = documents + franchisePath(kTenant, QStringLiteral("centre_stories")).join(QLatin1Char('/'));
        // The centre's list request is never answered, so a tenant request can show up only if the
        // store does not wait for the first reply.
        m_firestore.failUnder(centreList, FakeFirestore::Failure::hang);
        // Never answered: the list is left to end with the test's connections.
        QCoro::Task<QVariantList> list = KestrovaFirestoreStore().loadCentreStoryOverrides(kCentre);
        // The QTRY macros keep the event loop running while they poll, which lets the requests go
        // out. Awaiting the task instead would wait on an answer that never comes.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.requestCount("GET", documents + centreList.join(QLatin1Char('/'))), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.requestCount("GET", tenantList), 1, 5000);
    }

    void storyOverrideWithoutFieldsCountsAsMissing()
    {
        // The centre's document exists but has no fields. It must not hide the tenant's override,
        // so the lookup moves on to the next alias as if nothing were there.
        seed(franchisePath(kCentre, QStringLiteral("centre_stories"), QStringLiteral("AB1")), {});
        seed(franchisePath(kTenant, QStringLiteral("centre_stories"), QStringLiteral("AB1")), {{QStringLiteral("title"), QStringLiteral("t")}});
        const std::optional<QVariantMap> loaded = awaitTask(KestrovaFirestoreStore().loadCentreStoryOverride(kCentre, QStringLiteral("AB1")));
        QVERIFY(loaded);
        QCOMPARE(loaded->value(QStringLiteral("title")).toString(), QStringLiteral("t"));
        QVERIFY(!awaitTask(KestrovaFirestoreStore().loadCentreStoryOverride(kCentre, QStringLiteral("ZZ9"))));
    }

    void storyOverrideListFilters_data()
    {
        // The slugs column is a plain set: the test puts it into listing order itself, so the
        // order within a row has no meaning.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QStringList>("slugs");
        QTest::newRow("no filter") << "" << "" << QStringList{"DOC-ID", "LOW", "STORY2", "EN1"};
        // "AF", "af" and "Afrikaans" are one language; an unknown code matches only itself.
        QTest::newRow("language AF keeps af") << " AF " << "" << QStringList{"DOC-ID", "LOW", "STORY2"};
        QTest::newRow("language Afrikaans") << "Afrikaans" << "" << QStringList{"DOC-ID", "LOW", "STORY2"};
        QTest::newRow("language English") << "English" << "" << QStringList{"EN1"};
        QTest::newRow("unknown language") << "xh" << "" << QStringList{};
        // Levels are compared as text, so "1" and "01" differ. LOW still matches because its
        // stored number 1 reads as "1".
        QTest::newRow("level 1 drops 01") << "" << "1" << QStringList{"LOW", "EN1"};
        QTest::newRow("both") << "af" << "01" << QStringList{"DOC-ID", "STORY2"};
    }

    void storyOverrideListFilters()
    {
        QFETCH(QString, language);
        QFETCH(QString, level);
        QFETCH(QStringList, slugs);
        // Listed in document-id order per alias; the slug comes from "slug", else "story_slug", else the id.
        seed(franchisePath(kCentre, QStringLiteral("centre_stories"), QStringLiteral("a")),
             {{QStringLiteral("story_slug"), QStringLiteral(" story2 ")}, {QStringLiteral("language"), QStringLiteral("af")}, {QStringLiteral("level"), QStringLiteral("01")}});
        seed(franchisePath(kCentre, QStringLiteral("centre_stories"), QStringLiteral("b")),
             {{QStringLiteral("slug"), QStringLiteral("   ")}, {QStringLiteral("language"), QStringLiteral("af")}});
        seed(franchisePath(kCentre, QStringLiteral("centre_stories"), QStringLiteral("doc-id")),
             {{QStringLiteral("language"), QStringLiteral("Afrikaans")}, {QStringLiteral("level"), QStringLiteral("01")}});
        seed(franchisePath(kCentre, QStringLiteral("centre_stories"), QStringLiteral("d")),
             {{QStringLiteral("slug"), QStringLiteral("low")}, {QStringLiteral("language"), QStringLiteral("af")}, {QStringLiteral("level"), 1}});
        seed(franchisePath(kTenant, QStringLiteral("centre_stories"), QStringLiteral("e")),
             {{QStringLiteral("slug"), QStringLiteral("en1")}, {QStringLiteral("language"), QStringLiteral("en")}, {QStringLiteral("level"), QStringLiteral("1")}});
        seed(franchisePath(kTenant, QStringLiteral("centre_stories"), QStringLiteral("f")),
             {{QStringLiteral("slug"), QStringLiteral("story2")}, {QStringLiteral("language"), QStringLiteral("af")}, {QStringLiteral("level"), QStringLiteral("01")}});

        const QVariantList list = awaitTask(KestrovaFirestoreStore().loadCentreStoryOverrides(kCentre, language, level));
        const QStringList got = fieldOfEach(list, QStringLiteral("slug"));
        // First meeting decides the order: the centre's documents by id, then the tenant's new slugs.
        QStringList inOrder;
        // Walks the slugs in their expected listing order and keeps those the row names. Comparing
        // the full lists then catches a wrong order, a double and an extra entry alike.
        for (const QString &slug : {QStringLiteral("STORY2"), QStringLiteral("LOW"), QStringLiteral("DOC-ID"), QStringLiteral("EN1")}) {
            if (slugs.contains(slug))
                inOrder.append(slug);
        }
        QCOMPARE(got, inOrder);
    }

    void reviewEventWithoutIdsUsesEpochMilliseconds()
    {
        // The fallback id comes from the clock, so the test works out the same number from the
        // same instant. The story_slug in the event is present but null and must not be taken as
        // an id.
        const QDateTime now(QDate(2025, 6, 7), QTime(8, 9, 10, 11));
        Clock::setNow(now);
        const QString id = QString::number(now.toMSecsSinceEpoch());
        const QVariantMap event{{QStringLiteral("action"), QStringLiteral("delete")}, {QStringLiteral("story_slug"), QVariant::fromValue(nullptr)}};
        awaitTask(KestrovaFirestoreStore().saveStoryReviewEvent(event, QStringLiteral(" c1 ")));

        // One write for each of the two aliases plus one for the shared queue makes 3. All three
        // copies carry the trimmed centre id as franchise_id.
        QCOMPARE(sentCount(), 3);
        for (const QStringList &path : {franchisePath(kCentre, QStringLiteral("story_review_events"), id),
                                        franchisePath(kTenant, QStringLiteral("story_review_events"), id), queuePath(id)}) {
            const QVariantMap saved = stored(path);
            QCOMPARE(saved.value(QStringLiteral("action")).toString(), QStringLiteral("delete"));
            QCOMPARE(saved.value(QStringLiteral("franchise_id")).toString(), kCentre);
            QCOMPARE(saved.value(QStringLiteral("updated_at")).toString(), QStringLiteral("2025-06-07T08:09:10.011"));
        }

        // An id that is blank after trimming writes nothing.
        awaitTask(KestrovaFirestoreStore().saveStoryReviewEvent({{QStringLiteral("event_id"), QStringLiteral("  ")}}, kCentre));
        // Still 3: an event_id that is present but blank is not replaced by the time, unlike one
        // that is absent.
        QCOMPARE(sentCount(), 3);
    }

    void tenantAssignmentsFilterOnStatus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("ids");
        // a1 has no status at all, a2 holds " DONE ", a3 "closed" and a4 "Pending". Trimming and
        // ignoring case on both sides lets "Done" find a2.
        QTest::newRow("no filter") << "" << QStringList{"a1", "a2", "a3", "a4"};
        QTest::newRow("Done") << "Done" << QStringList{"a2"};
        QTest::newRow("closed") << " closed " << QStringList{"a3"};
        QTest::newRow("pending") << "pending" << QStringList{"a4"};
        // "Assigned" takes in the assignment without a status as well as the pending one, whereas
        // "pending" matches only the status itself and so leaves a1 out.
        QTest::newRow("assigned means open") << "Assigned" << QStringList{"a1", "a4"};
    }

    void tenantAssignmentsFilterOnStatus()
    {
        QFETCH(QString, status);
        QFETCH(QStringList, ids);
        seed(assignmentPath(QStringLiteral("a1")), {{QStringLiteral("title"), QStringLiteral("no status")}});
        seed(assignmentPath(QStringLiteral("a2")), {{QStringLiteral("status"), QStringLiteral(" DONE ")}});
        seed(assignmentPath(QStringLiteral("a3")), {{QStringLiteral("status"), QStringLiteral("closed")}});
        seed(assignmentPath(QStringLiteral("a4")), {{QStringLiteral("status"), QStringLiteral("Pending")}});
        const QVariantList found = awaitTask(KestrovaFirestoreStore().loadTenantCatchupAssignments(QStringLiteral(" t1 "), status));
        QCOMPARE(fieldOfEach(found, QStringLiteral("id")), ids);
    }

    void tenantAssignmentsFilterOnLearner()
    {
        // Each document keeps the learner under a different key: studentNumber, student_slug
        // inside a nested payload, student_slug at the top, and slug.
        seed(assignmentPath(QStringLiteral("a1")), {{QStringLiteral("studentNumber"), QStringLiteral("7a")}});
        seed(assignmentPath(QStringLiteral("a2")), {{QStringLiteral("payload"), QVariantMap{{QStringLiteral("student_slug"), QStringLiteral(" Kid-9 ")}}}});
        seed(assignmentPath(QStringLiteral("a3")), {{QStringLiteral("student_slug"), QStringLiteral("other")}});
        seed(assignmentPath(QStringLiteral("a4")), {{QStringLiteral("slug"), QStringLiteral("000")}});

        KestrovaFirestoreStore store;
        // "007A" finds "7a": leading zeros and letter case do not count when learner ids are
        // compared.
        QCOMPARE(fieldOfEach(awaitTask(store.loadTenantCatchupAssignments(kTenant, {}, QStringLiteral("007A"))), QStringLiteral("id")),
                 QStringList{QStringLiteral("a1")});
        QCOMPARE(fieldOfEach(awaitTask(store.loadTenantCatchupAssignments(kTenant, {}, QStringLiteral(" KID-9"))), QStringLiteral("id")),
                 QStringList{QStringLiteral("a2")});
        // "0" must not find "000". Stripping leading zeros would leave nothing of either, and two
        // empty remainders are not a match; the next check shows that "000" still finds itself.
        QCOMPARE(fieldOfEach(awaitTask(store.loadTenantCatchupAssignments(kTenant, {}, QStringLiteral("0"))), QStringLiteral("id")),
                 QStringList());
        QCOMPARE(fieldOfEach(awaitTask(store.loadTenantCatchupAssignments(kTenant, {}, QStringLiteral("000"))), QStringLiteral("id")),
                 QStringList{QStringLiteral("a4")});

        // A tenant id that is blank after trimming gives an empty list without a request.
        const int before = sentCount();
        QVERIFY(awaitTask(store.loadTenantCatchupAssignments(QStringLiteral("   "))).isEmpty());
        QCOMPARE(sentCount(), before);
    }

    void permissionRefusalSwitchesTheMirrorOff()
    {
        // Only the centre's dashboards are refused. The tenant's document must still be absent
        // afterwards, which shows that the save stops at the first refusal and does not go on to
        // the next alias.
        m_firestore.failUnder(franchisePath(kCentre, QStringLiteral("dashboards")), FakeFirestore::Failure::permissionDenied);
        {
            // This capture has its own block so that it ends before the second one starts, which
            // has to see no message at all.
            LogCapture log;
            awaitTask(KestrovaFirestoreStore().saveDashboardSnapshot(kCentre, QStringLiteral("institution"), {}));
            QCOMPARE(log.count(QStringLiteral("⚠️ Kestrova Firestore dashboard save failed: ")), 1);
            QVERIFY(log.contains(QStringLiteral("PERMISSION_DENIED")));
        }
        QVERIFY(KestrovaFirestoreStore::mirrorDisabled());
        QVERIFY(!m_firestore.hasDocument(franchisePath(kTenant, QStringLiteral("dashboards"), QStringLiteral("institution"))));

        // Seeded so that the empty catchup list in runEveryOperation() proves the store did not
        // ask; without it an empty collection would look the same.
        seed(franchisePath(kCentre, QStringLiteral("catchups"), QStringLiteral("a")), {{QStringLiteral("slug"), QStringLiteral("s1")}});
        const int before = sentCount();
        LogCapture log;
        runEveryOperation();
        QCOMPARE(sentCount(), before);
        QCOMPARE(log.count(QStringLiteral("Kestrova Firestore")), 0);
    }

    void otherFailuresLeaveTheMirrorOn_data()
    {
        QTest::addColumn<FakeFirestore::Failure>("failure");
        QTest::newRow("503 unavailable") << FakeFirestore::Failure::unavailable;
        QTest::newRow("silent socket") << FakeFirestore::Failure::hang;
    }

    void otherFailuresLeaveTheMirrorOn()
    {
        QFETCH(FakeFirestore::Failure, failure);
        // A short limit lets the silent socket row end after about 200 ms as a failed request.
        FirebaseFirestore::setRequestLimitForTesting(std::chrono::milliseconds(200));
        m_firestore.failUnder(franchisePath(kCentre, QStringLiteral("catchups")), failure);
        // The tenant could answer with s1, yet the load must return nothing: a failure under one
        // alias drops the whole result and does not hand back a partial list.
        seed(franchisePath(kTenant, QStringLiteral("catchups"), QStringLiteral("a")), {{QStringLiteral("slug"), QStringLiteral("s1")}});
        LogCapture log;
        QVERIFY(awaitTask(KestrovaFirestoreStore().loadCatchups()).isEmpty());
        QCOMPARE(log.count(QStringLiteral("⚠️ Kestrova Firestore catchups load failed: ")), 1);
        QVERIFY(!KestrovaFirestoreStore::mirrorDisabled());

        // Clearing lifts the failure and removes the documents too, so the tenant's catchup is
        // seeded again. The same call then succeeds, which shows that the earlier failure left no
        // lasting state.
        m_firestore.clear();
        seed(franchisePath(kTenant, QStringLiteral("catchups"), QStringLiteral("a")), {{QStringLiteral("slug"), QStringLiteral("s1")}});
        QCOMPARE(slugsOf(awaitTask(KestrovaFirestoreStore().loadCatchups())), QStringList{QStringLiteral("s1")});
    }

    void failureOnTheSecondAliasKeepsTheFirstWrite()
    {
        // The failure hits the second of three writes. The centre's copy stays, as nothing is
        // rolled back, and the queue entry is never written, so the order is centre, tenant,
        // queue.
        m_firestore.failUnder(franchisePath(kTenant, QStringLiteral("story_review_events")), FakeFirestore::Failure::unavailable);
        LogCapture log;
        awaitTask(KestrovaFirestoreStore().saveStoryReviewEvent({{QStringLiteral("event_id"), QStringLiteral("e1")}}, kCentre));
        QVERIFY(m_firestore.hasDocument(franchisePath(kCentre, QStringLiteral("story_review_events"), QStringLiteral("e1"))));
        QVERIFY(!m_firestore.hasDocument(queuePath(QStringLiteral("e1"))));
        QCOMPARE(log.count(QStringLiteral("⚠️ Kestrova Firestore story review save failed: ")), 1);
        QVERIFY(!KestrovaFirestoreStore::mirrorDisabled());
    }

    void idsNeverAddressAnotherDocument_data()
    {
        QTest::addColumn<QString>("id");
        // A slash inside an id would add path segments and point at a different document; "." and
        // ".." are path steps and not names.
        QTest::newRow("slash") << "../queue/x";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("dot") << ".";
    }

    void idsNeverAddressAnotherDocument()
    {
        QFETCH(QString, id);
        LogCapture log;
        awaitTask(KestrovaFirestoreStore().saveStoryReviewEvent({{QStringLiteral("event_id"), id}}, kCentre));
        awaitTask(KestrovaFirestoreStore().saveCentreStoryOverride(kCentre, {}, id));
        QVERIFY(awaitTask(KestrovaFirestoreStore().loadTenantCatchupAssignments(id)).isEmpty());
        // The bad id must be turned down before anything is sent. Each of the three calls logs one
        // failure of its own, and unlike a permission refusal this does not switch the mirror off.
        QCOMPARE(sentCount(), 0);
        QCOMPARE(log.count(QStringLiteral("⚠️ Kestrova Firestore story review save failed: ")), 1);
        QCOMPARE(log.count(QStringLiteral("⚠️ Kestrova Firestore centre story save failed: ")), 1);
        QCOMPARE(log.count(QStringLiteral("⚠️ Kestrova Firestore tenant catchups load failed: ")), 1);
        QVERIFY(m_firestore.documentPaths().isEmpty());
        QVERIFY(!KestrovaFirestoreStore::mirrorDisabled());
    }

    void withoutFirebaseNothingIsSent()
    {
        // Takes away the app that init() connected, so the store has no Firebase to talk to.
        FirebaseApp::resetForTesting();
        QVERIFY(!KestrovaFirestoreStore::isAvailable());
        seed(franchisePath(kCentre, QStringLiteral("catchups"), QStringLiteral("a")), {{QStringLiteral("slug"), QStringLiteral("s1")}});
        LogCapture log;
        runEveryOperation();
        QCOMPARE(sentCount(), 0);
        QCOMPARE(log.count(QStringLiteral("Kestrova Firestore")), 0);
        // Having no Firebase is kept apart from being refused: operations are skipped without a
        // log line, but the switched-off state is not set.
        QVERIFY(!KestrovaFirestoreStore::mirrorDisabled());
    }
};

// The class uses Q_OBJECT inside a .cpp file, so its moc code is included below, where the class
// definition is already complete.
KESTROVA_GUILESS_TEST_MAIN(CloudFirestoreMirrorTest)
#include "cloud_firestore_mirror_test.moc"

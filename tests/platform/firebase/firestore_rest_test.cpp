/*
 * Runs the FirebaseFirestore client against a local fake of the Firestore REST interface, checking
 * value encoding, listings, merge writes, error texts and the sign-in header. Requests go through
 * FakeBackend, which records them; FakeFirestore holds the documents and can be told to fail, and
 * FakeFirebase supplies accounts and tokens. Tests can thus look at a call from three sides: what
 * it returned, what was sent and what the server now holds. The client and FirebaseApp are
 * process-wide, so init() sets the configuration first and then resets both.
 */
#include "await_task.h"
#include "local/fake_backend.h"
#include "local/fake_firebase.h"
#include "local/fake_firestore.h"
#include "test_environment.h"

#include "core/app_config.h"
#include "platform/firebase/firebase_auth.h"
#include "platform/firebase/firebase_firestore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {
// The text form of the FirebaseException `call` ends with, or what went otherwise.
QString firestoreFailure(const std::function<void()> &call)
{
    try {
        call();
    } catch (const FirebaseException &e) {
        // The plugin name is part of the error text shown to callers, so an error raised under
        // another plugin must not pass for a Firestore one.
        if (e.plugin() != QLatin1String("cloud_firestore"))
            return QStringLiteral("wrong plugin: ") + e.toString();
        return e.toString();
    } catch (const std::exception &e) {
        return QStringLiteral("other error: ") + QString::fromUtf8(e.what());
    }
    // A call that succeeds by mistake gives this text, which matches no expected failure.
    return QStringLiteral("no error");
}

// Five segments. Firestore paths alternate collection and document, so an odd count names a
// collection and an even count a document.
const QStringList kCatchups = {QStringLiteral("kestrova_app"), QStringLiteral("schema_v1"), QStringLiteral("franchises"),
                               QStringLiteral("c1"), QStringLiteral("catchups")};

// Adds one segment, which turns the collection kCatchups into a document path of six segments.
QStringList under(const QStringList &parent, const QString &id)
{
    return parent + QStringList{id};
}

// Builds a value as Firestore's REST form writes it, an object with the type as its single key:
// typed("booleanValue", true) is {"booleanValue": true}.
QJsonObject typed(const char *kind, const QJsonValue &value)
{
    return QJsonObject{{QLatin1String(kind), value}};
}

// The four client calls as data, so that a table row can choose which one run() makes.
enum class Operation { get, list, set, remove };
// The ways a request can go wrong; failuresNameTheirCause() turns each into a setting of the fakes
// or of the configured address.
enum class Setup { permissionDenied, unavailable, patchNotFound, channelWording, unknownStatus, htmlError, hang, silentServer,
                   refusedPort, unreadableDocument, unreadableListing };
} // namespace

// Lets QTest carry the enums in data columns, which store values as QVariant. The macro has to
// stand at global scope.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Setup)

class FirestoreRestTest : public QObject
{
    Q_OBJECT

    FakeBackend m_backend;
    // Both fakes refer to m_backend, so they are declared after it and destroyed before it.
    FakeFirebase m_firebase{m_backend};
    FakeFirestore m_firestore{m_backend};

    // Takes the Firestore address as a parameter so that a failure row can point it at a silent or
    // refused server, while sign-in keeps using the fake backend.
    void configure(const QString &firestoreBase)
    {
        AppConfig::Values values = AppConfig::values();
        values.firestoreBase = firestoreBase;
        values.firebaseAuthBase = m_backend.baseUrl().toString();
        values.firebaseTokenBase = m_backend.url(QStringLiteral("/securetoken"));
        values.firebaseWebApiKey = FakeFirebase::kApiKey;
        values.firebaseConfigPath = FakeFirestore::firebaseConfigPath();
        AppConfig::setForTesting(values);
    }

    static const FirebaseFirestore &store() { return FirebaseFirestore::instance(); }

    // Picks out the document requests by path. Sign-in and token requests land on the same backend
    // and would upset the page count.
    QList<FakeRequest> firestoreRequests() const
    {
        QList<FakeRequest> found;
        for (const FakeRequest &request : m_backend.requests()) {
            if (request.path.startsWith(QLatin1String("/v1/projects/")))
                found.append(request);
        }
        return found;
    }

    // Results are dropped, as the callers look at the exception a call ends with. A set writes one
    // small field, so that it has something to send.
    void run(Operation operation, const QStringList &segments) const
    {
        switch (operation) {
        case Operation::get: awaitTask(store().getDocument(segments)); break;
        case Operation::list: awaitTask(store().listDocuments(segments)); break;
        case Operation::set: awaitTask(store().setMerge(segments, {{QStringLiteral("v"), 1}})); break;
        case Operation::remove: awaitTask(store().deleteDocument(segments)); break;
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Written once, before the first init(), because configure() names this file and
        // initializeApp() runs after it.
        QVERIFY(FakeFirestore::writeFirebaseConfig());
    }

    void init()
    {
        // Also clears the request log, which badSegmentsSendNothing() relies on when it expects no
        // requests at all.
        m_backend.reset();
        m_firebase.clear();
        m_firestore.clear();
        // Has to come before initializeApp(), so that the app starts with the addresses and
        // project of the fakes.
        configure(m_firestore.baseUrl());
        FirebaseApp::resetForTesting();
        FirebaseApp::initializeApp();
        FirebaseFirestore::resetForTesting();
        // A user left in the keychain would put an Authorization header on requests that are meant
        // to go out without one.
        awaitTask(SecureStorage().remove(FirebaseAuth::kCurrentUserKey));
    }

    void valuesSurviveTheRoundTrip_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QJsonObject>("stored");
        QTest::newRow("null") << QVariant::fromValue(nullptr) << typed("nullValue", QJsonValue::Null);
        QTest::newRow("true") << QVariant(true) << typed("booleanValue", true);
        // 9007199254740993 is 2^53 + 1. A double would round it to 9007199254740992, so integers
        // travel as text and must not pass through a JSON number.
        QTest::newRow("integer past 2^53") << QVariant(qint64(9007199254740993LL)) << typed("integerValue", QStringLiteral("9007199254740993"));
        QTest::newRow("negative integer") << QVariant(qint64(-42)) << typed("integerValue", QStringLiteral("-42"));
        QTest::newRow("double") << QVariant(1.5) << typed("doubleValue", 1.5);
        QTest::newRow("text") << QVariant(QStringLiteral("text")) << typed("stringValue", QStringLiteral("text"));
        // 07:08:09.123 at +02:00 is stored in UTC as 05:08:09.123. Reading it back still compares
        // equal, since QDateTime compares the moment and not the offset.
        QTest::newRow("date and time, offset +02:00")
            << QVariant(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 123), Qt::OffsetFromUTC, 7200))
            << typed("timestampValue", QStringLiteral("2024-03-05T05:08:09.123Z"));
        // The empty inner map checks that an empty map is written without a "fields" key and still
        // reads back as a map.
        const QVariantMap nested{{QStringLiteral("inner"), QVariantMap{{QStringLiteral("n"), qint64(1)}}},
                                 {QStringLiteral("empty"), QVariantMap()}};
        QTest::newRow("nested map") << QVariant(nested)
                                    << typed("mapValue", QJsonObject{{QStringLiteral("fields"), QJsonObject{
                                        {QStringLiteral("inner"), typed("mapValue", QJsonObject{{QStringLiteral("fields"), QJsonObject{
                                            {QStringLiteral("n"), typed("integerValue", QStringLiteral("1"))}}}})},
                                        {QStringLiteral("empty"), typed("mapValue", QJsonObject())}}}});
        // Mixes kinds in one list; the empty list at the end is written without a "values" key.
        const QVariantList list{qint64(1), QStringLiteral("two"), QVariantMap{{QStringLiteral("k"), true}}, QVariantList()};
        QTest::newRow("list") << QVariant(list)
                              << typed("arrayValue", QJsonObject{{QStringLiteral("values"), QJsonArray{
                                  typed("integerValue", QStringLiteral("1")), typed("stringValue", QStringLiteral("two")),
                                  typed("mapValue", QJsonObject{{QStringLiteral("fields"), QJsonObject{{QStringLiteral("k"), typed("booleanValue", true)}}}}),
                                  typed("arrayValue", QJsonObject())}}});
    }
    void valuesSurviveTheRoundTrip()
    {
        QFETCH(QVariant, value);
        QFETCH(QJsonObject, stored);
        const QStringList path = under(kCatchups, QStringLiteral("codec"));
        awaitTask(store().setMerge(path, {{QStringLiteral("v"), value}}));
        // Looks at what the server holds, so a writer and reader that shared the same mistake
        // would not cancel out. A document that was not written gives an empty object and fails
        // the comparison.
        QCOMPARE(m_firestore.fieldsOf(path).value_or(QJsonObject()).value(QLatin1String("v")).toObject(), stored);

        const std::optional<FirestoreDocument> document = awaitTask(store().getDocument(path));
        QVERIFY(document);
        QCOMPARE(document->id, QStringLiteral("codec"));
        QCOMPARE(document->data.value(QStringLiteral("v")), value);
        QVERIFY(document->updateTime.isValid());
        // Allows a minute of difference, as the time is taken when the write happens.
        QVERIFY(qAbs(document->updateTime.secsTo(QDateTime::currentDateTimeUtc())) < 60);
    }

    void otherKindsReadAsText()
    {
        const QStringList path = under(kCatchups, QStringLiteral("seeded"));
        // Puts the values straight into the server, because setMerge() is not needed to produce
        // kinds that the app may merely come across when reading.
        m_firestore.seedDocument(
            path,
            QJsonObject{{QStringLiteral("bytes"), typed("bytesValue", QStringLiteral("AQID"))},
                        {QStringLiteral("place"), typed("geoPointValue", QJsonObject{{QStringLiteral("latitude"), -33.5},
                                                                                      {QStringLiteral("longitude"), 18.25}})},
                        {QStringLiteral("nanos"), typed("timestampValue", QStringLiteral("2024-03-05T07:08:09.123456789+02:00"))},
                        {QStringLiteral("bad time"), typed("timestampValue", QStringLiteral("yesterday"))},
                        {QStringLiteral("nan"), typed("doubleValue", QStringLiteral("NaN"))}},
            QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5, 678), Qt::UTC));
        const std::optional<FirestoreDocument> document = awaitTask(store().getDocument(path));
        QVERIFY(document);
        // Bytes stay in their base64 form and are not decoded.
        QCOMPARE(document->data.value(QStringLiteral("bytes")), QVariant(QStringLiteral("AQID")));
        // A place becomes compact JSON text with its keys in alphabetical order.
        QCOMPARE(document->data.value(QStringLiteral("place")), QVariant(QStringLiteral(R"({"latitude":-33.5,"longitude":18.25})")));
        // The time is turned into UTC, 07:08:09 at +02:00 giving 05:08:09, and the nine decimals
        // are cut to milliseconds, so .123456789 becomes .123.
        QCOMPARE(document->data.value(QStringLiteral("nanos")).toDateTime(),
                 QDateTime(QDate(2024, 3, 5), QTime(5, 8, 9, 123), Qt::UTC));
        // A timestamp that cannot be parsed is kept as the text it came in, so the rest of the
        // document stays readable.
        QCOMPARE(document->data.value(QStringLiteral("bad time")), QVariant(QStringLiteral("yesterday")));
        // JSON has no number for NaN, so it arrives as text. NaN is not equal to itself, hence
        // isnan().
        QVERIFY(std::isnan(document->data.value(QStringLiteral("nan")).toDouble()));
        QCOMPARE(document->updateTime, QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5, 678), Qt::UTC));
    }

    void missingDocumentAndPagedListing()
    {
        // An absent document is an empty result and not an error, unlike the 404 on a write in
        // failuresNameTheirCause(). An absent collection likewise gives an empty list.
        QVERIFY(!awaitTask(store().getDocument(under(kCatchups, QStringLiteral("nothing-here")))));
        QVERIFY(awaitTask(store().listDocuments(kCatchups)).isEmpty());

        // These ids break if they are encoded wrongly: decoding "c%41d" twice would give "cAd",
        // and a bare '?' or '#' would end the path. They are already in the order in which the
        // listing returns them.
        const QStringList ids{QStringLiteral("a"), QStringLiteral("b b"), QStringLiteral("c%41d"), QStringLiteral("d?e#f"),
                              QStringLiteral("\u00e9t\u00e9")};
        for (qsizetype i = 0; i < ids.size(); ++i)
            m_firestore.seedDocument(under(kCatchups, ids.at(i)), {{QStringLiteral("n"), typed("integerValue", QString::number(i))}});
        // Neither a deeper collection's documents nor a sibling collection's belong to the listing.
        m_firestore.seedDocument(under(kCatchups, QStringLiteral("a")) + QStringList{QStringLiteral("notes"), QStringLiteral("n1")}, {});
        // Same parent document but another collection.
        m_firestore.seedDocument(kCatchups.mid(0, 4) + QStringList{QStringLiteral("dashboards"), QStringLiteral("institution")}, {});
        // Drops the requests made so far, so that the page count below covers this listing alone.
        m_backend.reset();

        const QList<FirestoreDocument> documents = awaitTask(store().listDocuments(kCatchups));
        QStringList listed;
        for (const FirestoreDocument &document : documents) {
            listed.append(document.id);
            // Each document was seeded with its index in ids, so this ties the data to the right
            // id and not just to the right set.
            QCOMPARE(document.data.value(QStringLiteral("n")).toLongLong(), ids.indexOf(document.id));
        }
        QCOMPARE(listed, ids);
        const QList<FakeRequest> pages = firestoreRequests();
        // Five documents come over three requests, so the client must keep asking while it is
        // handed a token and then join the pages in order.
        QCOMPARE(pages.size(), 3);
        QCOMPARE(pages.first().queryValue(QStringLiteral("pageSize")), QString::number(FirebaseFirestore::kListPageSize));
        QVERIFY(!pages.first().query.hasQueryItem(QStringLiteral("pageToken")));
        // The token holds a space, which has to survive the query encoding for the server to
        // recognise it.
        QCOMPARE(pages.last().queryValue(QStringLiteral("pageToken")), QStringLiteral("page 4"));
    }

    // A merge names in its update mask the fields it sets, and the server leaves the rest alone.
    // Maps are entered down to their leaves, while lists count as one value.
    void mergeWritesOnlyTheLeaves()
    {
        const QStringList path = kCatchups.mid(0, 4) + QStringList{QStringLiteral("dashboards"), QStringLiteral("institution")};
        m_firestore.seedDocument(path, {{QStringLiteral("a"), typed("mapValue", QJsonObject{{QStringLiteral("fields"), QJsonObject{
                                            {QStringLiteral("y"), typed("integerValue", QStringLiteral("2"))}}}})},
                                        {QStringLiteral("b"), typed("integerValue", QStringLiteral("3"))},
                                        {QStringLiteral("list"), typed("arrayValue", QJsonObject{{QStringLiteral("values"), QJsonArray{
                                            typed("integerValue", QStringLiteral("1")), typed("integerValue", QStringLiteral("2"))}}})}});
        // A field name holding both characters that need escaping inside a quoted path, the
        // backtick and the backslash.
        const QString odd = QStringLiteral("it`s\\");
        awaitTask(store().setMerge(path, {{QStringLiteral("a"), QVariantMap{{QStringLiteral("x"), qint64(1)}}},
                                          {QStringLiteral("list"), QVariantList{qint64(9)}},
                                          {QStringLiteral("roster-day"), QStringLiteral("2024-05-06")},
                                          {QStringLiteral("x.y"), true},
                                          {odd, QStringLiteral("quoted")}}));

        QCOMPARE(m_backend.lastRequest().method, QByteArray("PATCH"));
        QCOMPARE(m_backend.lastRequest().query.allQueryItemValues(QStringLiteral("updateMask.fieldPaths"), QUrl::FullyDecoded),
                 (QStringList{QStringLiteral("a.x"), QStringLiteral("`it\\`s\\\\`"), QStringLiteral("list"),
                              QStringLiteral("`roster-day`"), QStringLiteral("`x.y`")}));

        const QVariantMap data = awaitTask(store().getDocument(path))->data;
        // a.y and b were not in the write and survive. The list is replaced as a whole, so [1, 2]
        // becomes [9] and not a mixture.
        QCOMPARE(data, (QVariantMap{{QStringLiteral("a"), QVariantMap{{QStringLiteral("x"), qint64(1)}, {QStringLiteral("y"), qint64(2)}}},
                                    {QStringLiteral("b"), qint64(3)},
                                    {QStringLiteral("list"), QVariantList{qint64(9)}},
                                    {QStringLiteral("roster-day"), QStringLiteral("2024-05-06")},
                                    {QStringLiteral("x.y"), true},
                                    {odd, QStringLiteral("quoted")}}));

        // Nothing to write leaves a document as it is and creates a missing one.
        awaitTask(store().setMerge(path, {}));
        QCOMPARE(awaitTask(store().getDocument(path))->data, data);
        const QStringList fresh = under(kCatchups, QStringLiteral("fresh"));
        // An empty merge still has to reach the server, or the document would not come into being.
        awaitTask(store().setMerge(fresh, {}));
        QVERIFY(m_firestore.hasDocument(fresh));
        QVERIFY(awaitTask(store().getDocument(fresh))->data.isEmpty());

        awaitTask(store().deleteDocument(path));
        QVERIFY(!m_firestore.hasDocument(path));
        // Deleting a document that is already gone succeeds, so a repeated delete does no harm to
        // the caller.
        awaitTask(store().deleteDocument(path));
        QCOMPARE(m_backend.lastRequest().method, QByteArray("DELETE"));
    }

    void failuresNameTheirCause_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("text");
        // The text is built from the plugin, the code and the HTTP status, in the form
        // "[cloud_firestore/permission-denied] HTTP 403 PERMISSION_DENIED".
        QTest::newRow("permission denied") << Setup::permissionDenied << Operation::get
                                           << "[cloud_firestore/permission-denied] HTTP 403 PERMISSION_DENIED";
        QTest::newRow("unavailable") << Setup::unavailable << Operation::list << "[cloud_firestore/unavailable] HTTP 503 UNAVAILABLE";
        // A 404 means "no such document" for a read but is a real failure for a write.
        QTest::newRow("404 on a PATCH") << Setup::patchNotFound << Operation::set << "[cloud_firestore/not-found] HTTP 404 NOT_FOUND";
        QTest::newRow("server words mention a channel") << Setup::channelWording << Operation::remove
                                                        << "[cloud_firestore/unavailable] HTTP 503 UNAVAILABLE";
        // The server's word CHANNEL_BROKEN is not a known status, so the name is taken from the
        // HTTP code: 400 gives INVALID_ARGUMENT.
        QTest::newRow("unknown status word") << Setup::unknownStatus << Operation::get
                                             << "[cloud_firestore/invalid-argument] HTTP 400 INVALID_ARGUMENT";
        // The body is no JSON at all, so again the HTTP code alone decides: 500 gives INTERNAL.
        QTest::newRow("HTML error page") << Setup::htmlError << Operation::get << "[cloud_firestore/internal] HTTP 500 INTERNAL";
        QTest::newRow("hang") << Setup::hang << Operation::set << "[cloud_firestore/deadline-exceeded] No answer within 200 ms.";
        QTest::newRow("silent server") << Setup::silentServer << Operation::get
                                       << "[cloud_firestore/deadline-exceeded] No answer within 200 ms.";
        QTest::newRow("refused port") << Setup::refusedPort << Operation::list
                                      << "[cloud_firestore/unavailable] Cloud Firestore could not be reached.";
        // A success status with a body that cannot be read must be an error. Treating it as an
        // absent document would hide the fault from the caller.
        QTest::newRow("unreadable document") << Setup::unreadableDocument << Operation::get
                                             << "[cloud_firestore/unknown] HTTP 200 with an unreadable document";
        QTest::newRow("unreadable listing") << Setup::unreadableListing << Operation::list
                                            << "[cloud_firestore/unknown] HTTP 200 with an unreadable listing";
    }
    // Sets up one kind of failure, makes one call and compares the full error text. The setup runs
    // after init(), which has already cleared the failures and overrides of the previous row.
    void failuresNameTheirCause()
    {
        QFETCH(Setup, setup);
        QFETCH(Operation, operation);
        QFETCH(QString, text);
        const QString prefix = QStringLiteral("/v1/projects/*");
        // Declared outside the switch so that it stays open while the request is waiting for it.
        SilentServer silent;
        // Keeps the two waiting rows short, and is the 200 ms named in their expected texts.
        FirebaseFirestore::setRequestLimitForTesting(std::chrono::milliseconds(200));
        switch (setup) {
        // Failures are set on the first one, three or five segments of the path, and must reach
        // documents below that point.
        case Setup::permissionDenied: m_firestore.failUnder(kCatchups.mid(0, 3), FakeFirestore::Failure::permissionDenied); break;
        case Setup::unavailable: m_firestore.failUnder(kCatchups, FakeFirestore::Failure::unavailable); break;
        case Setup::hang: m_firestore.failUnder(kCatchups.mid(0, 1), FakeFirestore::Failure::hang); break;
        case Setup::patchNotFound:
            m_backend.overrideRoute("PATCH", prefix, FakeFirestore::error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No document to update")));
            break;
        case Setup::channelWording:
            // The empty method makes the override apply whatever the method is: this row sends a
            // DELETE, the next two a GET.
            m_backend.overrideRoute(QByteArray(), prefix,
                                    FakeFirestore::error(503, QStringLiteral("UNAVAILABLE"),
                                                         QStringLiteral("Unable to establish connection on channel")));
            break;
        case Setup::unknownStatus:
            m_backend.overrideRoute(QByteArray(), prefix, FakeFirestore::error(400, QStringLiteral("CHANNEL_BROKEN"), QStringLiteral("channel")));
            break;
        case Setup::htmlError:
            m_backend.overrideRoute(QByteArray(), prefix, FakeReply::raw("<html>channel error</html>", "text/html", 500));
            break;
        case Setup::silentServer: configure(silent.baseUrl().toString() + QStringLiteral("/v1")); break;
        case Setup::refusedPort: configure(FakeBackend::refusedUrl().toString() + QStringLiteral("/v1")); break;
        case Setup::unreadableDocument: m_backend.overrideRoute("GET", prefix, FakeReply::raw("not json")); break;
        case Setup::unreadableListing:
            // Valid JSON of the wrong shape: "documents" is a number where a list belongs.
            m_backend.overrideRoute("GET", prefix, FakeReply::json(QJsonObject{{QStringLiteral("documents"), 5}}));
            break;
        }

        // A listing needs a collection path and the others a document path; the wrong kind would
        // be refused before anything is sent, hiding the failure under test.
        const QStringList path = operation == Operation::list ? kCatchups : under(kCatchups, QStringLiteral("s1"));
        QElapsedTimer clock;
        clock.start();
        const QString failure = firestoreFailure([&] { run(operation, path); });
        QCOMPARE(failure, text);
        // Several setups put the word "channel" into the server's answer. The error text must not
        // repeat it, which shows that the server's own wording is not passed on.
        QVERIFY(!failure.contains(QLatin1String("channel"), Qt::CaseInsensitive));
        // Both cases must really wait for the limit and not fail early. 190 instead of 200 leaves
        // room for timer inaccuracy.
        if (setup == Setup::hang || setup == Setup::silentServer)
            QVERIFY(clock.elapsed() >= 190);
    }

    void badSegmentsSendNothing_data()
    {
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<Operation>("operation");
        // Joined into a path, the slash would quietly address a deeper level. Two segments are a
        // valid length for a get, so the slash is what gets refused.
        QTest::newRow("slash") << QStringList{QStringLiteral("tenants"), QStringLiteral("t1/catchupAssignments")} << Operation::get;
        QTest::newRow("dot dot") << QStringList{QStringLiteral("tenants"), QStringLiteral("..")} << Operation::set;
        // Three segments, because a listing needs an odd count; the dot is then the sole reason
        // for refusal.
        QTest::newRow("dot") << QStringList{QStringLiteral("."), QStringLiteral("x"), QStringLiteral("y")} << Operation::list;
        QTest::newRow("empty") << QStringList{QStringLiteral("tenants"), QString()} << Operation::remove;
        // Firestore reserves ids that begin and end with two underscores.
        QTest::newRow("reserved") << QStringList{QStringLiteral("__x__"), QStringLiteral("d")} << Operation::get;
        // One segment names a collection, which cannot be written to as a document; the next row
        // is the reverse case.
        QTest::newRow("a document path of odd length") << QStringList{QStringLiteral("tenants")} << Operation::set;
        QTest::newRow("a collection path of even length") << QStringList{QStringLiteral("tenants"), QStringLiteral("t1")} << Operation::list;
        QTest::newRow("no segments") << QStringList() << Operation::get;
        // The refused id holds the word "channel", which must not be echoed in the message.
        QTest::newRow("a channel id holding a slash") << QStringList{QStringLiteral("c"), QStringLiteral("channel/x")} << Operation::get;
    }
    void badSegmentsSendNothing()
    {
        QFETCH(QStringList, segments);
        QFETCH(Operation, operation);
        const QString failure = firestoreFailure([&] { run(operation, segments); });
        QVERIFY2(failure.startsWith(QLatin1String("[cloud_firestore/invalid-argument] ")), qPrintable(failure));
        QVERIFY2(!failure.contains(QLatin1String("channel")), qPrintable(failure));
        // The path is checked before the request is built, so the server sees nothing.
        QVERIFY(m_backend.requests().isEmpty());
    }

    // Characters with a meaning in URLs must be encoded once on the way out and come back
    // unchanged, both in a single read and in a listing.
    void oddIdsTravelAsOneSegment()
    {
        const QString id = QStringLiteral("a b?#%");
        const QStringList path{QStringLiteral("tenants"), QStringLiteral("t1"), QStringLiteral("catchupAssignments"), id};
        awaitTask(store().setMerge(path, {{QStringLiteral("status"), QStringLiteral("assigned")}}));
        QVERIFY(m_firestore.hasDocument(path));
        // The raw path shows the encoding itself: space is %20, '?' is %3F, '#' is %23 and '%' is
        // %25. Comparing the decoded path would not reveal a mistake here.
        QVERIFY2(m_backend.lastRequest().rawPath.endsWith("/documents/tenants/t1/catchupAssignments/a%20b%3F%23%25"),
                 m_backend.lastRequest().rawPath.constData());
        QVERIFY(m_backend.lastRequest().rawPath.startsWith("/v1/projects/" + FakeFirestore::kProjectId.toUtf8() + "/databases/"));
        QCOMPARE(awaitTask(store().getDocument(path))->id, id);
        // The first three segments are the collection. value(0) gives an empty document when the
        // list is empty, so a failure is reported as a mismatch and does not read past the end.
        QCOMPARE(awaitTask(store().listDocuments(path.mid(0, 3))).value(0).id, id);
    }

    // The header follows the signed-in user from request to request: absent before sign-in,
    // present after it and gone again after sign-out, with the same client object throughout.
    void bearerOfTheSignedInUser()
    {
        const QStringList path = under(kCatchups, QStringLiteral("s1"));
        awaitTask(store().getDocument(path));
        QVERIFY(!m_backend.lastRequest().hasHeader("Authorization"));
        QVERIFY(!m_backend.lastRequest().header("User-Agent").startsWith("Kestrova"));

        m_firebase.addAccount(QStringLiteral("parent@family.test"), QStringLiteral("pw-parent"));
        QVERIFY(awaitTask(FirebaseAuth().signInWithEmailAndPassword(QStringLiteral("parent@family.test"), QStringLiteral("pw-parent"))));
        awaitTask(store().setMerge(path, {{QStringLiteral("v"), 1}}));
        const QByteArray authorization = m_backend.lastRequest().header("Authorization");
        QVERIFY(authorization.startsWith("Bearer "));
        // Skips the seven characters of "Bearer " and asks the fake whose token it is, so a token
        // of the wrong account would fail as well.
        QCOMPARE(m_firebase.emailOfIdToken(QString::fromUtf8(authorization.mid(7))), QStringLiteral("parent@family.test"));

        awaitTask(FirebaseAuth().signOut());
        awaitTask(store().deleteDocument(path));
        // The client must look up the current user anew and not hold on to the token of the
        // request before.
        QVERIFY(!m_backend.lastRequest().hasHeader("Authorization"));
    }
};

KESTROVA_GUILESS_TEST_MAIN(FirestoreRestTest)
#include "firestore_rest_test.moc"

/*
 * Exercises the report card record and its repository against an in-process fake backend, so that
 * the JSON mapping and the HTTP traffic are checked without a real server. The first half feeds
 * JSON to ReportCardRecord::fromJson and compares the result with records built by hand, then
 * writes them back through toJson. The second half installs one canned reply, runs one repository
 * call through awaitTask, and inspects both the returned value and the single request that the
 * backend recorded. Configuration and session are process-wide, so init points them at the fake
 * backend and signs in before each test, and cleanup puts them back.
 */
#include "await_task.h"
#include "local/fake_backend.h"
#include "reward_test_session.h"
#include "test_environment.h"
#include "local/sample_pdf.h"
#include "local/unsigned_jwt.h"
#include "test_metatypes.h"

#include "backend/api/api_exceptions.h"
#include "backend/api/kestrova_protected_request.h"
#include "backend/api/node_api_client.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "core/kestrova_application.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "features/reports/report_cards/services/report_card_repository.h"
#include "platform/http_types.h"
#include "platform/secure_storage.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>
#include <QTimeZone>

#include <functional>
#include <memory>

namespace {

// The wildcard covers card paths of any student, so a canned reply is served even when the
// repository builds a wrong path. Path mistakes are therefore caught only by the checks on the
// recorded request.
const QString kCardsRoute = QStringLiteral("/v1/app/students/*");

// Sets each of the 34 keys that toJson writes, which lets the round-trip test notice a field lost
// in either direction. The four times use different forms on purpose: UTC with milliseconds, an
// offset of +02:00, a bare date, and a local time without a zone.
QJsonObject fullCardJson()
{
    return QJsonObject{
        {"id", "card-1"},
        {"tenantId", "t1"},
        {"centreId", "c1"},
        {"studentId", "kid-1"},
        {"studentSlug", "kid-1"},
        {"studentName", "Ana Smit"},
        {"parentUserIds", QJsonArray{"p1", "p2"}},
        {"guardianIds", QJsonArray{"g1"}},
        {"title", "Term 1 report"},
        {"term", "Term 1"},
        {"year", 2025},
        {"reportType", "reading-report"},
        {"fileName", "term-1.pdf"},
        {"contentType", "application/pdf"},
        {"storagePath", "cards/kid-1/card-1.pdf"},
        {"byteSize", 12345},
        {"createdAt", "2025-03-01T08:15:00.000Z"},
        {"updatedAt", "2025-03-02T10:00:00+02:00"},
        {"uploadedAt", "2025-03-03"},
        {"createdBy", "staff-1"},
        {"visibleToParents", true},
        {"status", "published"},
        {"source", "kestrova_generate"},
        {"sourceEvaluationSlug", "eval-9"},
        {"sharedAt", "2025-03-04T09:30:00"},
        {"shareVersion", "v2"},
        {"isUnread", true},
        {"reviewManaged", true},
        {"contentRevision", 3},
        {"approvedRevision", 2},
        {"fileRevision", 3},
        {"approvedBy", "head-1"},
        {"sourceSessionId", "session-4"},
        {"reviewFields", QJsonObject{{"feedback", "Reads well"}, {"current_wpm", "92"}}},
    };
}

// Starts from a default record and applies the given change, so an expected value names only the
// fields that differ. All the other fields are thereby asserted to keep their defaults.
ReportCardRecord cardWith(const std::function<void(ReportCardRecord &)> &change)
{
    ReportCardRecord card;
    change(card);
    return card;
}


} // namespace

// QTest columns carry their values in QVariant, so both types must be known to the meta-type
// system before addColumn and QFETCH can use them. The macro has to stand at global scope, outside
// the unnamed namespace above.
Q_DECLARE_METATYPE(ReportCardRecord)
Q_DECLARE_METATYPE(FakeReply)

class ReportCardRepositoryTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_cloud;
    // Holds the configuration as it was before the first test. It is both the base that init
    // modifies and the value that cleanup restores, so nothing else may write to it.
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    std::unique_ptr<SessionManager> m_manager;

    // Keeps only requests below the students path, in the order they were recorded. Other traffic
    // to the same fake backend, such as session calls, would otherwise upset the counts in the
    // tests.
    QList<FakeRequest> cardRequests() const
    {
        QList<FakeRequest> found;
        for (const FakeRequest &request : m_cloud.requests()) {
            if (request.path.startsWith(QLatin1String("/v1/app/students/")))
                found.append(request);
        }
        return found;
    }

    // Insisting on exactly one request also proves that a call was not repeated after a failure.
    // It throws instead of using QCOMPARE, because that macro leaves with a plain return, which a
    // function returning a value cannot contain.
    FakeRequest onlyRequest() const
    {
        const QList<FakeRequest> requests = cardRequests();
        if (requests.size() != 1)
            throw std::runtime_error("expected exactly one report card request");
        return requests.first();
    }

    // Must run before the repository call it serves. The reply is bound to the HTTP method as well
    // as the route, so a call sent with the wrong method does not receive it.
    void answer(const QByteArray &method, FakeReply reply)
    {
        m_cloud.overrideRoute(method, kCardsRoute, std::move(reply));
    }

    // Returns a copy, because the pointer from findCause refers to an object owned by the
    // exception being handled. A missing cause throws, which fails the test instead of
    // dereferencing null.
    static ApiException apiCause(const HttpException &error)
    {
        const ApiException *cause = error.findCause<ApiException>();
        if (!cause)
            throw std::runtime_error("no ApiException cause");
        return *cause;
    }

private Q_SLOTS:
    // Runs once, before the first init changes the configuration. Reading it any later would save
    // the fake origin as if it were the original.
    void initTestCase() { m_savedConfig = AppConfig::values(); }

    // QTest calls this before each data row as well as before each plain test, so every row starts
    // with a new session and its own request log. The origin is set before signing in, so that
    // work done during sign-in already sees the fake backend.
    void init()
    {
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_cloud.baseUrl().toString();
        AppConfig::setForTesting(values);
        m_cloud.reset();
        m_manager = signInCentreTestSession(m_secure);
    }

    // Runs after failed tests too, so global state does not leak into the next one. The session
    // runtime is reset while the manager still exists, and the configuration is restored last.
    void cleanup()
    {
        SessionRuntime::resetForTesting();
        m_manager.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    // --- the record ----------------------------------------------------------------------------

    void fromJson_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<ReportCardRecord>("expected");

        // The baseline for the other rows: with no keys at all, the parser must give exactly the
        // default record and must not throw.
        QTest::newRow("empty object") << QJsonObject{} << ReportCardRecord{};
        QTest::newRow("only studentSlug fills both ids")
            << QJsonObject{{"studentSlug", "kid-1"}} << cardWith([](ReportCardRecord &c) {
                   c.studentId = c.studentSlug = QStringLiteral("kid-1");
               });
        // An explicit null counts as missing, so the fallback to studentSlug still applies and the
        // id does not become empty or the text "null".
        QTest::newRow("null studentId falls back to studentSlug")
            << QJsonObject{{"studentId", QJsonValue::Null}, {"studentSlug", "kid-1"}}
            << cardWith([](ReportCardRecord &c) { c.studentId = c.studentSlug = QStringLiteral("kid-1"); });
        // The snake-case key is no alias of studentSlug. It fills studentName alone, and both id
        // fields stay at their defaults.
        QTest::newRow("student_slug names the learner only")
            << QJsonObject{{"student_slug", "kid-2"}}
            << cardWith([](ReportCardRecord &c) { c.studentName = QStringLiteral("kid-2"); });
        // Plain text fields accept numbers and booleans by turning them into text: 12 becomes "12"
        // and true becomes "true". Surrounding spaces survive, so trimming is left to whoever uses
        // the value.
        QTest::newRow("any kind as untrimmed text")
            << QJsonObject{{"id", 12}, {"title", "  Term 1 "}, {"term", true}, {"fileName", ""}}
            << cardWith([](ReportCardRecord &c) {
                   c.id = QStringLiteral("12");
                   c.title = QStringLiteral("  Term 1 ");
                   c.term = QStringLiteral("true");
                   c.fileName = QString();
               });
        QTest::newRow("year as text") << QJsonObject{{"year", "2025"}}
                                      << cardWith([](ReportCardRecord &c) { c.year = 2025; });
        // Fractions are cut towards zero and not rounded: 2025.9 gives 2025, and -3.7 gives -3
        // where rounding down would give -4.
        QTest::newRow("year truncated") << QJsonObject{{"year", 2025.9}, {"byteSize", -3.7}}
                                        << cardWith([](ReportCardRecord &c) {
                                               c.year = 2025;
                                               c.byteSize = -3;
                                           });
        // Text is accepted only when it reads as a whole number. The text "2025.9" leaves byteSize
        // at its default, although the JSON number 2025.9 in the row above is truncated and kept.
        QTest::newRow("unreadable numbers") << QJsonObject{{"year", "x"}, {"byteSize", "2025.9"}, {"contentRevision", "?"}}
                                            << ReportCardRecord{};
        QTest::newRow("revisions") << QJsonObject{{"contentRevision", "4"}, {"approvedRevision", 4}, {"fileRevision", 0}}
                                   << cardWith([](ReportCardRecord &c) {
                                          c.contentRevision = 4;
                                          c.approvedRevision = 4;
                                          c.fileRevision = 0;
                                      });
        // Null and empty text differ here. Null takes the default status "draft", while the next
        // row's empty text is kept, and such a card is neither draft, published nor archived.
        QTest::newRow("null status is a draft") << QJsonObject{{"status", QJsonValue::Null}} << ReportCardRecord{};
        QTest::newRow("empty status stays empty")
            << QJsonObject{{"status", ""}} << cardWith([](ReportCardRecord &c) { c.status = QString(); });
        // A flag is set by the JSON boolean true alone. The text "true" and the number 1 both
        // leave it false, so a loosely typed answer cannot make a card visible to parents.
        QTest::newRow("flags only from true")
            << QJsonObject{{"visibleToParents", "true"}, {"isUnread", 1}, {"reviewManaged", true}}
            << cardWith([](ReportCardRecord &c) { c.reviewManaged = true; });
        // Entries are trimmed and turned into text, and null or empty ones are dropped: " a ",
        // null, "" and 7 become "a" and "7". A bare string where a list belongs gives an empty
        // list, not a list of one.
        QTest::newRow("id lists")
            << QJsonObject{{"parentUserIds", QJsonArray{" a ", QJsonValue::Null, "", 7}}, {"guardianIds", "g1"}}
            << cardWith([](ReportCardRecord &c) { c.parentUserIds = QStringList{"a", "7"}; });
        // Unlike the id lists, nothing is dropped or trimmed here. A null value becomes the
        // four-letter text "null", 92 becomes "92", and " ok " keeps its spaces.
        QTest::newRow("review fields")
            << QJsonObject{{"reviewFields", QJsonObject{{"x", QJsonValue::Null}, {"wpm", 92}, {"note", " ok "}}}}
            << cardWith([](ReportCardRecord &c) {
                   c.reviewFields = {{"x", "null"}, {"wpm", "92"}, {"note", " ok "}};
               });
        QTest::newRow("review fields of the wrong kind") << QJsonObject{{"reviewFields", QJsonArray{"a"}}}
                                                         << ReportCardRecord{};
        // A time that is empty, unparsable or not text is left unset and does not fail the whole
        // record.
        QTest::newRow("unreadable times") << QJsonObject{{"createdAt", ""}, {"updatedAt", "nope"}, {"sharedAt", 5}}
                                          << ReportCardRecord{};
        // Spaces around the text are ignored. A trailing Z gives a UTC time, whereas a bare date
        // means midnight in the local zone, which is why the expected uploadedAt is built without
        // a time zone.
        QTest::newRow("times")
            << QJsonObject{{"createdAt", " 2025-03-01T08:15:00Z "}, {"uploadedAt", "2025-03-03"}}
            << cardWith([](ReportCardRecord &c) {
                   c.createdAt = QDateTime(QDate(2025, 3, 1), QTime(8, 15), QTimeZone::utc());
                   c.uploadedAt = QDateTime(QDate(2025, 3, 3), QTime(0, 0));
               });
    }
    void fromJson()
    {
        QFETCH(QJsonObject, json);
        QFETCH(ReportCardRecord, expected);
        const ReportCardRecord card = ReportCardRecord::fromJson(json);
        QCOMPARE(card, expected);
        // Two QDateTime values compare equal when they denote the same instant, even in different
        // zones, so the comparison above would accept a converted local time. This check pins the
        // UTC form itself.
        if (card.createdAt)
            QCOMPARE(card.createdAt->timeSpec(), Qt::UTC);
    }

    // approvedBy and sourceSessionId are stricter than the other text fields: a number, boolean or
    // object raises TypeError, where an id of 12 would simply become "12". Null is still allowed.
    void fieldsThatMustBeText_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<bool>("readable");
        QTest::newRow("approvedBy number") << QJsonObject{{"approvedBy", 5}} << false;
        QTest::newRow("sourceSessionId object") << QJsonObject{{"sourceSessionId", QJsonObject{}}} << false;
        QTest::newRow("sourceSessionId boolean") << QJsonObject{{"sourceSessionId", false}} << false;
        QTest::newRow("null and text") << QJsonObject{{"approvedBy", QJsonValue::Null}, {"sourceSessionId", "s"}} << true;
    }
    void fieldsThatMustBeText()
    {
        QFETCH(QJsonObject, json);
        QFETCH(bool, readable);
        // A flag serves both kinds of row, those that must throw and the one that must not. An
        // exception of another type is not caught here and fails the test.
        bool threw = false;
        try {
            ReportCardRecord::fromJson(json);
        } catch (const TypeError &) {
            threw = true;
        }
        QCOMPARE(threw, !readable);
    }

    // The full row proves that no value is lost, and the empty row shows what the defaults look
    // like once written.
    void toJsonRoundTrip_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::newRow("full") << fullCardJson();
        QTest::newRow("empty") << QJsonObject{};
    }
    void toJsonRoundTrip()
    {
        QFETCH(QJsonObject, json);
        const ReportCardRecord card = ReportCardRecord::fromJson(json);
        const QJsonObject written = card.toJson();
        // All 34 keys are written even for an empty record, so unset values appear as null or a
        // default instead of being left out. Adding a field to toJson means changing this count
        // and fullCardJson together.
        QCOMPARE(written.size(), 34);
        QCOMPARE(ReportCardRecord::fromJson(written), card);
        // Through text too, as the caches keep it.
        QCOMPARE(ReportCardRecord::fromJson(QJsonDocument::fromJson(QJsonDocument(written).toJson()).object()), card);
        // Optional values are written as null, whereas flags, revisions, lists and maps get a
        // concrete false, 0, [] or {}. The status is written as "draft", so reading it back does
        // not depend on the null rule.
        if (json.isEmpty()) {
            QVERIFY(written.value("term").isNull());
            QVERIFY(written.value("createdAt").isNull());
            QCOMPARE(written.value("visibleToParents"), QJsonValue(false));
            QCOMPARE(written.value("contentRevision"), QJsonValue(0));
            QCOMPARE(written.value("status"), QJsonValue("draft"));
            QCOMPARE(written.value("parentUserIds"), QJsonValue(QJsonArray{}));
            QCOMPARE(written.value("reviewFields"), QJsonValue(QJsonObject{}));
        } else {
            // Times with a known zone are written in UTC with milliseconds and a Z, so 10:00 at
            // +02:00 becomes 08:00Z. sharedAt came without a zone and must be written without one,
            // since adding a Z would move it to another instant.
            QCOMPARE(written.value("createdAt"), QJsonValue("2025-03-01T08:15:00.000Z"));
            QCOMPARE(written.value("updatedAt"), QJsonValue("2025-03-02T08:00:00.000Z"));
            QCOMPARE(written.value("sharedAt"), QJsonValue("2025-03-04T09:30:00.000"));
            QCOMPARE(written.value("year"), QJsonValue(2025));
            QCOMPARE(written.value("isUnread"), QJsonValue(true));
            QCOMPARE(written.value("reviewFields"), fullCardJson().value("reviewFields"));
        }
    }

    void statusAndFiles_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("hasFile");
        QTest::addColumn<QString>("fileName");
        // State checks trim the status and ignore its case, so " Published " counts as published.
        // With no stored name the title supplies one: "Term 1" gains the suffix and becomes "Term
        // 1.pdf".
        QTest::newRow("padded published") << QJsonObject{{"status", " Published "}, {"title", "Term 1"}}
                                           << "published" << false << "Term 1.pdf";
        // The suffix test ignores case and runs on the trimmed title, so " Card.PDF " becomes
        // "Card.PDF" and not "Card.PDF.pdf".
        QTest::newRow("default draft, title already a pdf") << QJsonObject{{"title", " Card.PDF "}} << "draft" << false
                                                            << "Card.PDF";
        // A file name made only of spaces counts as missing, and with no title either the fixed
        // name "report-card.pdf" is used.
        QTest::newRow("archived, empty title") << QJsonObject{{"status", "ARCHIVED"}, {"fileName", "  "}} << "archived"
                                               << false << "report-card.pdf";
        // A stored name is trimmed but gets no suffix, so " scan " gives "scan" even though the
        // title is set. The non-blank storagePath is what makes hasFile true, not the file name.
        QTest::newRow("stored name wins")
            << QJsonObject{{"status", ""}, {"fileName", " scan "}, {"storagePath", "a/b.pdf"}, {"title", "T"}} << ""
            << true << "scan";
        QTest::newRow("blank storage path") << QJsonObject{{"storagePath", "  "}} << "draft" << false
                                            << "report-card.pdf";
    }
    void statusAndFiles()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QString, state);
        QFETCH(bool, hasFile);
        QFETCH(QString, fileName);
        const ReportCardRecord card = ReportCardRecord::fromJson(json);
        // For an empty state all three comparisons expect false, which covers the card whose
        // status is blank.
        QCOMPARE(card.isDraft(), state == QLatin1String("draft"));
        QCOMPARE(card.isPublished(), state == QLatin1String("published"));
        QCOMPARE(card.isArchived(), state == QLatin1String("archived"));
        QCOMPARE(card.hasFile(), hasFile);
        QCOMPARE(card.effectiveFileName(), fileName);
    }

    // --- the repository ------------------------------------------------------------------------

    void listSendsTheNodeRequest()
    {
        // The number 5 and the text "x" are not objects and must be skipped without failing the
        // list, so four entries yield two cards in their original order.
        answer("GET", FakeReply::json(QJsonObject{
                          {"items", QJsonArray{fullCardJson(), 5, "x", QJsonObject{{"id", "card-2"}}}},
                          {"canManage", true}}));
        ReportCardRepository repository;
        // The id is trimmed first and then encoded as one segment: " kid 1/a " becomes
        // kid%201%2Fa. The inner space and slash stay part of the id.
        const ReportCardListResult result = awaitTask(repository.listForStudent(QStringLiteral(" kid 1/a ")));
        QCOMPARE(result.items.size(), 2);
        QCOMPARE(result.items.at(0), ReportCardRecord::fromJson(fullCardJson()));
        QCOMPARE(result.items.at(1).id, QStringLiteral("card-2"));
        QVERIFY(result.canManage);

        const FakeRequest request = onlyRequest();
        QCOMPARE(request.method, QByteArray("GET"));
        // Compares the raw path, because in a decoded path an escaped slash could not be told from
        // a real separator. The query is cut off first, as it is not what is being tested.
        QCOMPARE(request.rawPath.split('?').first(), QByteArray("/v1/app/students/kid%201%2Fa/report-cards"));
        // The expected token is rebuilt from user u1, tenant t1 and centre c1, so these three
        // values must match the session that signInCentreTestSession sets up.
        QCOMPARE(request.header("Authorization"),
                 "Bearer " + identityJwt(QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("c1")).toUtf8());
        QVERIFY(!request.header("x-device-id").isEmpty());
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
    }

    void listAnswersWithoutCards()
    {
        // An empty list is a valid answer and differs from a missing one. The text "true" for
        // canManage grants nothing, so the result still equals ReportCardListResult::empty().
        answer("GET", FakeReply::json(QJsonObject{{"items", QJsonArray{}}, {"canManage", "true"}}));
        ReportCardRepository repository;
        QCOMPARE(awaitTask(repository.listForStudent(QStringLiteral("kid-1"))), ReportCardListResult::empty());
    }

    // A 2xx answer that cannot be read fails: the screen keeps the cards it has.
    void unreadableListAnswersFail_data()
    {
        QTest::addColumn<FakeReply>("reply");
        // The presence of canManage does not rescue an answer without an items array. Treating it
        // as an empty list would make the cards vanish from view.
        QTest::newRow("no items") << FakeReply::json(QJsonObject{{"data", QJsonArray{fullCardJson()}}, {"canManage", true}});
        QTest::newRow("items not a list") << FakeReply::json(QJsonObject{{"items", fullCardJson()}, {"canManage", true}});
        QTest::newRow("bare list") << FakeReply::json(QJsonArray{fullCardJson()});
        QTest::newRow("empty object") << FakeReply::json(QJsonObject{});
        // An HTML page delivered with a success status must be refused by its content, since the
        // status alone looks fine.
        QTest::newRow("login page") << FakeReply::raw("<!doctype html><html>Sign in</html>", "text/html");
        QTest::newRow("garbage") << FakeReply::raw("\x01\x02garbage", "application/json");
    }
    void unreadableListAnswersFail()
    {
        QFETCH(FakeReply, reply);
        answer("GET", reply);
        ReportCardRepository repository;
        QVERIFY_THROWS_EXCEPTION(FormatException, awaitTask(repository.listForStudent(QStringLiteral("kid-1"))));
    }

    // Entries that are not objects are skipped, but an object with a field of the wrong type is
    // not. One such card fails the whole list with TypeError, even though the card before it is
    // readable.
    void anUnreadableCardFailsTheList()
    {
        QJsonObject bad = fullCardJson();
        bad.insert("approvedBy", 5);
        answer("GET", FakeReply::json(QJsonObject{{"items", QJsonArray{fullCardJson(), bad}}, {"canManage", true}}));
        ReportCardRepository repository;
        QVERIFY_THROWS_EXCEPTION(TypeError, awaitTask(repository.listForStudent(QStringLiteral("kid-1"))));
    }

    void createBody_data()
    {
        QTest::addColumn<bool>("withOptionals");
        QTest::addColumn<QJsonObject>("body");
        // The title is sent with its spaces. A new card always goes out as a draft hidden from
        // parents and under review management, although create is given none of these three values
        // by the test.
        const QJsonObject base{{"title", " Reading "},
                               {"reportType", "reading-report"},
                               {"visibleToParents", false},
                               {"status", "draft"},
                               {"source", "kestrova_generate"},
                               {"reviewManaged", true},
                               {"reviewFields", QJsonObject{{"feedback", "Good"}}}};
        // sourceSessionId keeps its spaces, while the term, evaluation slug, file name and student
        // name are trimmed: " s-1 " stays as it is, but " eval-1 " becomes "eval-1".
        QJsonObject full = base;
        full.insert("sourceSessionId", " s-1 ");
        full.insert("term", "Term 2");
        full.insert("year", 2025);
        full.insert("sourceEvaluationSlug", "eval-1");
        full.insert("fileName", "reading.pdf");
        full.insert("studentName", "Ana");
        QTest::newRow("required only, blanks left out") << false << base;
        QTest::newRow("every optional value") << true << full;
    }
    void createBody()
    {
        QFETCH(bool, withOptionals);
        QFETCH(QJsonObject, body);
        answer("POST", FakeReply::json(QJsonObject{{"item", QJsonObject{{"id", "new-card"}}}}));
        ReportCardRepository repository;
        const QMap<QString, QString> fields{{"feedback", "Good"}};
        // The two calls differ only in the optional arguments. Spaces, empty text and nullopt must
        // all leave the key out of the body, not send it as null or "". Most arguments are strings
        // passed by position, so swapping two of them would compile and show up only in the body
        // check.
        const ReportCardRecord card =
            withOptionals
                ? awaitTask(repository.create("reading-report", fields, "kestrova_generate", QStringLiteral(" eval-1 "),
                                              QStringLiteral(" Ana "), QStringLiteral(" kid-1 "),
                                              QStringLiteral(" Term 2 "), " Reading ", 2025,
                                              QStringLiteral(" reading.pdf "), QStringLiteral(" s-1 ")))
                : awaitTask(repository.create("reading-report", fields, "kestrova_generate", QStringLiteral("  "),
                                              std::nullopt, QStringLiteral(" kid-1 "), QStringLiteral("  "),
                                              " Reading ", std::nullopt, QStringLiteral(""), std::nullopt));
        QCOMPARE(card.id, QStringLiteral("new-card"));
        const FakeRequest request = onlyRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QStringLiteral("/v1/app/students/kid-1/report-cards"));
        QCOMPARE(request.json().toObject(), body);
    }

    void updateSendsOnlyGivenValues_data()
    {
        QTest::addColumn<bool>("everything");
        QTest::addColumn<QJsonObject>("body");
        // With no optional argument the body is an empty object. A key sent as null here could be
        // taken by the server as a request to clear the value.
        QTest::newRow("nothing") << false << QJsonObject{};
        // Whatever is given is sent untouched: the term " " is not dropped as blank, as create
        // would do, and a visibleToParents of false is sent because false is different from not
        // given.
        QTest::newRow("everything") << true
                                    << QJsonObject{{"reviewFields", QJsonObject{{"a", "1"}}},
                                                   {"title", "T"},
                                                   {"term", " "},
                                                   {"year", 2026},
                                                   {"visibleToParents", false},
                                                   {"status", "published"}};
    }
    void updateSendsOnlyGivenValues()
    {
        QFETCH(bool, everything);
        QFETCH(QJsonObject, body);
        // The answer says published in both rows, and the "nothing" row passes no status, so
        // isPublished below can only be true when the record is read from the answer.
        answer("PATCH", FakeReply::json(QJsonObject{{"item", QJsonObject{{"id", "card-1"}, {"status", "published"}}}}));
        ReportCardRepository repository;
        const ReportCardRecord card =
            everything ? awaitTask(repository.update(" card-1 ", " kid-1 ", QMap<QString, QString>{{"a", "1"}},
                                                     QStringLiteral("published"), QStringLiteral(" "),
                                                     QStringLiteral("T"), false, 2026))
                       : awaitTask(repository.update(" card-1 ", " kid-1 "));
        QVERIFY(card.isPublished());
        const FakeRequest request = onlyRequest();
        QCOMPARE(request.method, QByteArray("PATCH"));
        QCOMPARE(request.path, QStringLiteral("/v1/app/students/kid-1/report-cards/card-1"));
        QCOMPARE(request.json().toObject(), body);
    }

    void deleteAsksForJson()
    {
        // A body that is not JSON must not make a successful delete fail, because there is no
        // record to read from it. The request still asks for JSON.
        answer("DELETE", FakeReply::raw("not json at all", "text/plain", 200));
        ReportCardRepository repository;
        awaitTask(repository.deleteCard(QStringLiteral(" card-1 "), QStringLiteral("kid-1")));
        const FakeRequest request = onlyRequest();
        QCOMPARE(request.method, QByteArray("DELETE"));
        QCOMPARE(request.path, QStringLiteral("/v1/app/students/kid-1/report-cards/card-1"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
    }

    void uploadSendsTheRawPdf()
    {
        answer("PUT", FakeReply::json(QJsonObject{{"item", QJsonObject{{"id", "card-1"}, {"storagePath", "x.pdf"}}}}));
        const QByteArray pdf = onePagePdf();
        ReportCardRepository repository;
        // The name contains a leading space, "&" and "?" to test the query encoding. An unescaped
        // "&" would end the value after "Term 1 ", so getting the whole name back proves that it
        // was escaped and not trimmed.
        const QString fileName = QStringLiteral(" Term 1 & 2?.pdf");
        const ReportCardRecord card =
            awaitTask(repository.uploadPdf(pdf, fileName, QStringLiteral("card-1 "), QStringLiteral(" kid-1")));
        QVERIFY(card.hasFile());
        const FakeRequest request = onlyRequest();
        QCOMPARE(request.method, QByteArray("PUT"));
        QCOMPARE(request.path, QStringLiteral("/v1/app/students/kid-1/report-cards/card-1/file"));
        QCOMPARE(request.queryValue(QStringLiteral("fileName")), fileName);
        QCOMPARE(request.header("Content-Type"), QByteArray("application/pdf"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        // The body has to be the PDF itself, byte for byte, without a multipart envelope or text
        // encoding around it.
        QCOMPARE(request.body, pdf);
    }

    // Review actions do not trim the ids, unlike update and upload: " kid-1" is sent as %20kid-1.
    // The boolean only selects the last path segment, approve or share-to-parents.
    void reviewActions_data()
    {
        QTest::addColumn<bool>("approve");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("approve") << true << QByteArray("/v1/app/students/%20kid-1/report-cards/card%201/approve");
        QTest::newRow("share") << false << QByteArray("/v1/app/students/%20kid-1/report-cards/card%201/share-to-parents");
    }
    void reviewActions()
    {
        QFETCH(bool, approve);
        QFETCH(QByteArray, path);
        answer("POST", FakeReply::json(QJsonObject{{"ok", true}}));
        ReportCardRecord card;
        card.id = QStringLiteral("card 1");
        // This value becomes the "revision" in the body, which ties the action to the content the
        // caller has seen. The body must hold nothing else from the card.
        card.contentRevision = 3;
        ReportCardRepository repository;
        // An answer without an item gives the record of an empty map.
        QCOMPARE(awaitTask(repository.reviewAction(QStringLiteral(" kid-1"), card, approve)), ReportCardRecord{});
        const FakeRequest request = onlyRequest();
        QCOMPARE(request.rawPath.split('?').first(), path);
        QCOMPARE(request.json().toObject(), (QJsonObject{{"revision", 3}}));
    }

    void idsStayOneSegment()
    {
        answer("PATCH", FakeReply::json(QJsonObject{{"item", QJsonObject{}}}));
        ReportCardRepository repository;
        // The id contains all three characters that would otherwise split the path or start a
        // query or fragment. Encoded as a%2Fb%3Fc%23d, it stays a single segment.
        awaitTask(repository.update(QStringLiteral("a/b?c#d"), QStringLiteral("kid-1")));
        const QByteArray raw = onlyRequest().rawPath;
        QCOMPARE(raw.split('?').first(), QByteArray("/v1/app/students/kid-1/report-cards/a%2Fb%3Fc%23d"));

        // Clears the request log, so that the emptiness check below counts only the two refused
        // calls.
        m_cloud.reset();
        // Dots are not changed by percent-encoding, so "." and ".." would still be read as path
        // steps and could address another resource. They are refused with ArgumentError before
        // anything is sent, and " . " is refused as well because the id is trimmed first.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, awaitTask(repository.deleteCard(QStringLiteral(".."), QStringLiteral("kid-1"))));
        QVERIFY_THROWS_EXCEPTION(ArgumentError,
                                 awaitTask(repository.downloadPdf(QStringLiteral("card-1"), QStringLiteral(" . "))));
        QVERIFY(cardRequests().isEmpty());
    }

    void transportFailuresReachTheCaller()
    {
        // The status comes from the HttpException, while the server's message is found on its
        // ApiException cause. Both must reach the caller, which may need the 409 to tell a
        // conflict from other failures.
        answer("PATCH", FakeReply::json(QJsonObject{{"message", "Card is locked"}}, 409));
        ReportCardRepository repository;
        try {
            awaitTask(repository.update(QStringLiteral("card-1"), QStringLiteral("kid-1"), std::nullopt,
                                        QStringLiteral("published")));
            QFAIL("the update did not fail");
        } catch (const HttpException &error) {
            QCOMPARE(error.statusCode(), 409);
            QCOMPARE(apiCause(error).message(), QStringLiteral("Card is locked"));
        }
    }

    void download_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<std::optional<qint64>>("reviewRevision");
        // "file:<name>" for a download, "error:<message>" for a plain failure, "transport:<status>".
        QTest::addColumn<QString>("outcome");
        const QByteArray pdf = onePagePdf();
        const std::optional<qint64> none;
        // Builds a new reply at each use, so the header added for one row cannot end up in
        // another.
        const auto pdfReply = [&pdf] { return FakeReply::raw(pdf, "application/pdf"); };
        QTest::newRow("pdf without a name") << pdfReply() << none << "file:ReportCard.pdf";
        // The extended form is percent-decoded, so My%20Card.pdf becomes "My Card.pdf". The
        // revision 3 also shows that a review download succeeds in the same way as a plain one.
        QTest::newRow("extended name")
            << pdfReply().header("Content-Disposition", "attachment; filename*=UTF-8''My%20Card.pdf")
            << std::optional<qint64>(3) << "file:My Card.pdf";
        QTest::newRow("quoted name cut at a semicolon")
            << pdfReply().header("Content-Disposition", "attachment; filename=\"a;b.pdf\"") << none << "file:a";
        QTest::newRow("empty quoted name")
            << pdfReply().header("Content-Disposition", "attachment; filename=\"\"") << none << "file:ReportCard.pdf";
        // Three bytes cannot hold the "%PDF" signature that opens a PDF, so the content type alone
        // does not make the answer acceptable.
        QTest::newRow("three bytes") << FakeReply::raw("%PD", "application/pdf") << none
                                     << "error:Report card PDF download was invalid.";
        // A success status with a JSON message is still a failed download, and the server's own
        // words replace the general text.
        QTest::newRow("json message on success") << FakeReply::json(QJsonObject{{"message", "Not ready"}}) << none
                                                 << "error:Not ready";
        // A message that is present but blank ends the search: "E" is not used, and the general
        // text appears instead.
        QTest::newRow("blank json message hides the error")
            << FakeReply::json(QJsonObject{{"message", " "}, {"error", "E"}}) << none
            << "error:Report card PDF download was invalid.";
        QTest::newRow("plain text on success") << FakeReply::raw("Not a PDF") << none
                                               << "error:Report card PDF download was invalid.";
        QTest::newRow("refused with a message") << FakeReply::json(QJsonObject{{"message", "Gone"}}, 404) << none
                                                << "error:Gone";
        // Without a usable message the "error" key supplies the text, trimmed from " Nope " to
        // "Nope". The 403 itself is not visible in this kind of failure.
        QTest::newRow("refused with an error") << FakeReply::json(QJsonObject{{"error", " Nope "}}, 403) << none
                                               << "error:Nope";
        QTest::newRow("refused in plain text") << FakeReply::raw("Gone", "text/plain", 404) << none << "transport:404";
        // The same JSON 404 that gives "error:Gone" in a plain download stays an HttpException
        // once a review revision is passed, so review callers can still see the status.
        QTest::newRow("refused review download")
            << FakeReply::json(QJsonObject{{"message", "Gone"}}, 404) << std::optional<qint64>(4) << "transport:404";
    }
    void download()
    {
        QFETCH(FakeReply, reply);
        QFETCH(std::optional<qint64>, reviewRevision);
        QFETCH(QString, outcome);
        answer("GET", reply);
        ReportCardRepository repository;
        QString got;
        ReportCardBinaryFile file;
        // Folds the three possible endings into one string to compare with the row. Handlers are
        // tried in order, so an HttpException is recorded as a transport failure before the
        // AppException handler is considered.
        try {
            file = awaitTask(repository.downloadPdf(QStringLiteral(" card-1 "), QStringLiteral("kid-1"), reviewRevision));
            got = QStringLiteral("file:") + file.fileName;
        } catch (const HttpException &error) {
            got = QStringLiteral("transport:%1").arg(error.statusCode());
            QVERIFY(error.findCause<ApiException>());
        } catch (const AppException &error) {
            got = QStringLiteral("error:") + error.message();
        }
        QCOMPARE(got, outcome);
        if (outcome.startsWith(QLatin1String("file:")))
            QCOMPARE(file.bytes, reply.body);

        // Checked for failing rows as well, so a refused download must have been requested once
        // only, with the trimmed id and the PDF Accept header.
        const FakeRequest request = onlyRequest();
        QCOMPARE(request.path, QStringLiteral("/v1/app/students/kid-1/report-cards/card-1/download"));
        QCOMPARE(request.header("Accept"), QByteArray("application/pdf"));
        // Without a revision the parameter must be absent altogether, not sent with an empty
        // value.
        QCOMPARE(request.query.hasQueryItem(QStringLiteral("reviewRevision")), reviewRevision.has_value());
        if (reviewRevision)
            QCOMPARE(request.queryValue(QStringLiteral("reviewRevision")), QString::number(*reviewRevision));
    }

    void providerKeepsOneRepository()
    {
        ReportCardRepository &first = reportCardRepositoryProvider();
        // Compares addresses, because two equal but separate repositories would not be enough. The
        // next check requires its client to use the same origin that NodeApiClient currently
        // reports.
        QCOMPARE(&reportCardRepositoryProvider(), &first);
        QCOMPARE(NodeApiClient::baseUrl(), first.client().httpClient().options().baseUrl);
    }
};

// The test class is declared in a .cpp file with Q_OBJECT, so its generated moc code has to be
// included here, after the class definition.
KESTROVA_WIDGET_TEST_MAIN(ReportCardRepositoryTest)
#include "report_card_repository_test.moc"

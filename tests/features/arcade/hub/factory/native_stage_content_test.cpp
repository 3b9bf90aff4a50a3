/*
 * Checks how stage content from the server is validated, cached and replaced by the cached copy
 * when loading fails. Small builders make a selection, a payload and a correctly digested item, so
 * a test can spoil one thing and leave the rest valid. The parsing tests hand such items straight
 * to the parser, while the loading tests send them through a fake backend and look at both the
 * result and the record left in the journal. Each test gets a new configuration override and a
 * signed-in device, with the backend's routes cleared first.
 */
#include "session_change.h"
#include "app_config_override.h"
#include "local/fake_backend.h"
#include "test_environment.h"
#include "../platform/arcade_journal_support.h"

#include "backend/api/node_api_client.h"
#include "features/arcade/hub/factory/arcade_native_content.h"
#include "features/arcade/hub/factory/arcade_native_content_cache.h"
#include "features/arcade/hub/factory/education_digest.h"
#include "features/arcade/hub/factory/factory_catalogue_api.h"

#include <QJsonDocument>
#include <QTest>

using arcade_journal::Device;
using arcade_journal::failureOf;

namespace {

// The configuration override makes this the recordings host, and the audio rows build their
// accepted addresses from it.
const QString kRecordings = QStringLiteral("recordings.example.test");

// Numbers are stored as qlonglong, the integer type used for them throughout these maps. Entries
// in extra are inserted last, so they can add a key such as grade or replace a default.
QVariantMap selectionOf(const QString &game, int level = 1, int stage = 1, const QVariantMap &extra = {})
{
    QVariantMap selection{{"game", game}, {"language", "en"}, {"level", qlonglong(level)}, {"stage", qlonglong(stage)}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        selection.insert(it.key(), it.value());
    return selection;
}

// Adds the two keys that make a request graded. The map is taken by value, so the caller's plain
// selection stays ungraded and can be used beside the graded one.
QVariantMap graded(QVariantMap selection, qlonglong grade = 4)
{
    selection.insert("gameBankVersion", qlonglong(1));
    selection.insert("contentGrade", grade);
    return selection;
}

// A valid item with its digest, made for `selection`.
QVariantMap itemFor(const QVariantMap &selection, const QVariantMap &payload, const QVariant &audience = QVariantMap{{"age", "6-7"}})
{
    const QVariantMap written{{"schema", ArcadeNativeContent::kSchema}, {"selection", selection}, {"audience", audience}, {"payload", payload}};
    // As it arrives: through the JSON reader, so lists are lists and integers integers.
    QVariantMap item = ExactJson::parse(QJsonDocument::fromVariant(written).toJson(QJsonDocument::Compact))->toMap();
    // The digest is taken while the item holds only schema, selection, audience and payload. The
    // id and revision must be added afterwards, so that tests can change them without upsetting
    // the digest.
    item.insert("digest", educationDigest(item));
    item.insert("id", QStringLiteral("arcade_") + QString(40, QLatin1Char('a')));
    item.insert("revision", qlonglong(3));
    return item;
}

// The sequence key is present even when empty. Extra entries go in last, which lets a row replace
// the empty sequence or add keys such as ink, rule or target.
QVariantMap trial(const QString &prompt, const QStringList &options, const QString &answer, const QVariantMap &extra = {})
{
    QVariantMap map{{"prompt", prompt}, {"options", options}, {"answer", answer}, {"sequence", QVariantList()}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// Repeats one trial; identical trials are allowed, so the count can be tested by itself. Eight is
// the number that passes.
QVariantMap trials(const QVariantMap &one, int count = 8)
{
    QVariantList list;
    for (int i = 0; i < count; ++i)
        list.append(one);
    return {{"kind", "trials"}, {"trials", list}};
}

// Source, sentence and clue are filled in so that a row can vary the text alone, or add audio
// through extra.
QVariantMap word(const QString &text, const QVariantMap &extra = {})
{
    QVariantMap map{{"text", text}, {"source", "book"}, {"sentence", "A sentence."}, {"clue", "a clue"}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// The two letters count up with the first one moving fastest: 0 gives wordaa, 25 gives wordza and
// 26 gives wordab. The texts are distinct and in lower case, so neither repeats nor capitals
// disturb the rows about word counts.
QVariantMap words(int count, const QVariantMap &extra = {})
{
    QVariantList list;
    for (int i = 0; i < count; ++i)
        list.append(word(QStringLiteral("word") + QChar(u'a' + i % 26) + QChar(u'a' + i / 26), extra));
    return {{"kind", "words"}, {"words", list}};
}

// The symbols are the numbers from 0 up as text, so none is blank or repeated.
QVariantMap symbols(int count)
{
    QVariantList list;
    for (int i = 0; i < count; ++i)
        list.append(QString::number(i));
    return {{"kind", "memory"}, {"symbols", list}};
}

// Turns the parser's refusal into false. Only a FormatException counts as a refusal; another
// exception type would leave this function. A different message is logged but still returns false.
bool accepted(const QVariantMap &item, const QVariantMap &selection)
{
    try {
        ArcadeNativeContent::parse(item, selection);
        return true;
    } catch (const FormatException &error) {
        if (error.message() != ArcadeNativeContent::kIncompatible)
            qWarning() << "unexpected message" << error.message();
        return false;
    }
}


// Wraps an item in the envelope the loader expects, with contract version 1.
QJsonObject answerWith(const QVariantMap &item)
{
    return QJsonObject{{"contractVersion", 1}, {"item", QJsonObject::fromVariantMap(item)}};
}

} // namespace

class NativeStageContentTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Device> m_device;
    // One backend serves all the tests in turn, which is why init must clear its requests and
    // routes.
    FakeBackend m_cloud;
    std::unique_ptr<AppConfigOverride> m_config;

    // The path that loading posts to for the player of a device opened without a name.
    const QString contentPath = QStringLiteral("/v1/app/arcade/students/arcade_player:7/factory/v1/native-content");

private Q_SLOTS:
    void init()
    {
        // The override comes before the device, so that signing in already sees the fake backend's
        // address. The cleanup goes the other way and drops the device while the override still
        // stands.
        m_config = std::make_unique<AppConfigOverride>([this](AppConfig::Values &values) {
            values.cloudApiOrigin = m_cloud.baseUrl().toString();
            values.recordingsHost = kRecordings;
        });
        m_cloud.reset();
        m_cloud.clearRoutes();
        m_device = std::make_unique<Device>();
        m_device->signIn();
    }

    void cleanup()
    {
        m_device.reset();
        m_config.reset();
    }

    void digestIsCanonical()
    {
        OrderedJsonObject ordered;
        // The keys go in as b, then a, and must come out sorted. The expected bytes also fix that
        // é stays raw UTF-8, the slash is not escaped, and the quote and line break are.
        ordered.insert("b", "é\"\n/");
        ordered.insert("a", QVariantList{qlonglong(1), 2.5});
        const QVariant frozen = freezeMission(QVariant::fromValue(ordered));
        QCOMPARE(ExactJson::write(frozen), QByteArray("{\"a\":[1,2.5],\"b\":\"é\\\"\\n/\"}"));
        // The digest of the unfrozen value equals the hash of the frozen bytes, so callers need
        // not freeze a value before asking for its digest.
        QCOMPARE(educationDigest(QVariant::fromValue(ordered)),
                 QString::fromLatin1(QCryptographicHash::hash(ExactJson::write(frozen), QCryptographicHash::Sha256).toHex()));
    }

    void selectionMustMatch()
    {
        const QVariantMap request = selectionOf("space_scan");
        const QVariantMap payload = trials(trial("cat", {"cat", "dog", "cow", "pig"}, "cat"));
        // The request names no grade, so an item that states grade 3 is still accepted. Once the
        // request asks for grade 2, the same item is refused.
        QVERIFY(accepted(itemFor(selectionOf("space_scan", 1, 1, {{"grade", qlonglong(3)}}), payload), request));
        QVERIFY(!accepted(itemFor(selectionOf("space_scan", 1, 1, {{"grade", qlonglong(3)}}), payload),
                          selectionOf("space_scan", 1, 1, {{"grade", qlonglong(2)}})));
        QVERIFY(!accepted(itemFor(selectionOf("space_scan", 1, 2), payload), request));

        const QVariantMap gradedRequest = graded(selectionOf("meteor_maths"));
        const QVariantMap sums = trials(trial("12 × 3 = ?", {"36", "35", "34", "33"}, "36"));
        // An item without a grade may answer a graded request, and then reports no content grade.
        // The retry without the grade depends on this.
        const ArcadeNativeContent ungraded = ArcadeNativeContent::parse(itemFor(selectionOf("meteor_maths"), sums), gradedRequest);
        QVERIFY(!(ungraded.contentGrade()).has_value());
        QCOMPARE(ArcadeNativeContent::parse(itemFor(gradedRequest, sums), gradedRequest).contentGrade(), std::optional<int>(4));
        QVERIFY(!accepted(itemFor(graded(selectionOf("meteor_maths"), 5), sums), gradedRequest));
        // Item and request agree on 11 here, so it is the grade itself that is refused and not a
        // mismatch.
        QVERIFY(!accepted(itemFor(graded(selectionOf("meteor_maths"), 11), sums),
                          graded(selectionOf("meteor_maths"), 11)));
    }

    void identityIntegrityAndSize()
    {
        const QVariantMap request = selectionOf("memory_match", 2);
        const QVariantMap item = itemFor(request, symbols(4));
        const ArcadeNativeContent content = ArcadeNativeContent::parse(item, request);
        // Parsing alone does not make content fresh; in the loading tests only an item that came
        // from the server is.
        QVERIFY(!content.fresh());
        QCOMPARE(content.symbols(), std::optional<QStringList>({"0", "1", "2", "3"}));
        QVERIFY(!(content.trials()).has_value());
        // The version joins the id, the revision and the first 16 digits of the digest. With
        // revision 3 it reads native:, the id, :3: and those digits.
        QCOMPARE(content.version(), QStringLiteral("native:arcade_%1:3:%2").arg(QString(40, 'a'), item.value("digest").toString().left(16)));
        QCOMPARE(content.reference().keys(), (QStringList{"digest", "id", "revision"}));

        QVariantMap changed = item;
        // Four distinct symbols are still the right number for this level, so the refusal comes
        // from the digest, which was made for the old payload.
        changed.insert("payload", QVariantMap{{"kind", "memory"}, {"symbols", QVariantList{"0", "1", "2", "X"}}});
        QVERIFY(!accepted(changed, request));
        changed = item;
        // The id has the right length but capital letters. It lies outside the digest, so the id's
        // own form is what fails.
        changed.insert("id", "arcade_" + QString(40, 'A'));
        QVERIFY(!accepted(changed, request));
        changed = item;
        // Zero is just below the lowest revision that could be valid; the failure test further
        // down sends -1.
        changed.insert("revision", qlonglong(0));
        QVERIFY(!accepted(changed, request));

        // The whole item, as compact UTF-8 JSON, may be 140,000 bytes and no more.
        const qsizetype bare = ExactJson::write(itemFor(request, symbols(4), QString())).size();
        // The audience text is used as padding. Each x adds one byte and the digest keeps its
        // length, so 140000 - bare characters bring the item to the limit exactly.
        const QVariantMap largest = itemFor(request, symbols(4), QString(140000 - bare, 'x'));
        QCOMPARE(ExactJson::write(largest).size(), 140000);
        QVERIFY(accepted(largest, request));
        // One more byte is refused although the digest matches the padded item.
        QVERIFY(!accepted(itemFor(request, symbols(4), QString(140001 - bare, 'x')), request));
    }

    // Each row gives a request, a payload and the expected verdict. The item is built from that
    // same request and payload with a correct digest, so a refusal comes from the payload rules.
    void payloadRules_data()
    {
        QTest::addColumn<QVariantMap>("request");
        QTest::addColumn<QVariantMap>("payload");
        QTest::addColumn<bool>("valid");

        const QVariantMap scan = selectionOf("space_scan");
        const QVariantMap scanTrial = trial("cat", {"cat", "dog", "cow", "pig"}, "cat");
        QTest::newRow("eight trials") << scan << trials(scanTrial) << true;
        QTest::newRow("seven trials") << scan << trials(scanTrial, 7) << false;
        QTest::newRow("nine trials") << scan << trials(scanTrial, 9) << false;
        // Four options are given, as required, but two are the same.
        QTest::newRow("a repeated option") << scan << trials(trial("cat", {"cat", "cat", "cow", "pig"}, "cat")) << false;
        QTest::newRow("five options") << scan << trials(trial("cat", {"cat", "dog", "cow", "pig", "hen"}, "cat")) << false;
        // Space scan has no use for a sequence, so a filled one is refused and not ignored.
        QTest::newRow("a stray sequence") << scan << trials(trial("cat", {"cat", "dog", "cow", "pig"}, "cat", {{"sequence", QStringList{"a"}}})) << false;
        QTest::newRow("an unknown trial key") << scan << trials(trial("cat", {"cat", "dog", "cow", "pig"}, "cat", {{"flankers", QStringList()}})) << false;
        // The answer is one of the options, yet in this game it must also equal the prompt.
        QTest::newRow("scan answer not the prompt") << scan << trials(trial("cat", {"cat", "dog", "cow", "pig"}, "dog")) << false;
        QVariantMap extraKey = trials(scanTrial);
        extraKey.insert("hint", "x");
        QTest::newRow("an extra payload key") << scan << extraKey << false;

        const QVariantMap meteor = selectionOf("meteor_maths");
        QTest::newRow("12 × 3") << meteor << trials(trial("12 × 3 = ?", {"36", "35", "34", "33"}, "36")) << true;
        // The exact result is 3.5. The answer 3, which integer division would give, must not pass.
        QTest::newRow("7 ÷ 2") << meteor << trials(trial("7 ÷ 2 = ?", {"3", "4", "5", "6"}, "3")) << false;
        // The prompt needs the real minus sign, while a negative answer is written with a plain
        // hyphen. The row with a hyphen in the prompt is refused although 9 - 5 is 4.
        QTest::newRow("5 − 9 as -4") << meteor << trials(trial("5 − 9 = ?", {"-4", "4", "5", "6"}, "-4")) << true;
        QTest::newRow("5 − 9 as 4") << meteor << trials(trial("5 − 9 = ?", {"-4", "4", "5", "6"}, "4")) << false;
        // Division by zero has no right answer, so the sum is refused whatever the options say.
        QTest::newRow("4 ÷ 0") << meteor << trials(trial("4 ÷ 0 = ?", {"0", "4", "5", "6"}, "0")) << false;
        QTest::newRow("hyphen for minus") << meteor << trials(trial("9 - 5 = ?", {"4", "3", "5", "6"}, "4")) << false;

        // Builds the sequence box0, box1 and so on. The prompt asks for place 2 counted from one,
        // so the answer is box1 at index 1.
        const auto cargo = [](int items) {
            QStringList sequence;
            for (int i = 0; i < items; ++i)
                sequence.append(QStringLiteral("box%1").arg(i));
            return trials(trial("Which came 2?", {"box1", "x", "y", "z"}, "box1", {{"sequence", sequence}}));
        };
        // The accepted lengths are one more than the level: 3 at level 2 and 6 at level 5. Four
        // boxes at level 2 are refused.
        QTest::newRow("cargo level 2 with 3") << selectionOf("cargo_recall", 2) << cargo(3) << true;
        QTest::newRow("cargo level 2 with 4") << selectionOf("cargo_recall", 2) << cargo(4) << false;
        QTest::newRow("cargo level 5 with 6") << selectionOf("cargo_recall", 5) << cargo(6) << true;

        const QVariantMap radar = selectionOf("space_radar");
        QTest::newRow("radar target") << radar << trials(trial("★", {"yes"}, "yes", {{"target", true}})) << true;
        // A trial without a target has no answer key at all. The trial helper would add one, so
        // the map is written out here.
        QVariantMap noTarget{{"prompt", "◆"}, {"options", QStringList{"yes"}}, {"sequence", QVariantList()}, {"target", false}};
        QTest::newRow("radar no target") << radar << trials(noTarget) << true;
        // The diamond belongs to the trials without a target, so marking it as one is refused.
        QTest::newRow("radar wrong symbol") << radar << trials(trial("◆", {"yes"}, "yes", {{"target", true}})) << false;

        const QVariantMap clash = selectionOf("colour_clash");
        // Under INK COLOUR the answer follows the ink and not the word: the prompt says green and
        // the answer is purple. The ink values do not fit a signed 32-bit integer, hence the LL
        // suffix and qlonglong.
        QTest::newRow("clash ink rule") << clash
                                        << trials(trial("green", {"green", "yellow", "purple", "pink"}, "purple",
                                                        {{"ink", qlonglong(4290026751LL)}, {"rule", "INK COLOUR"}}))
                                        << true;
        // The answer is right for WRITTEN WORD, which leaves the ink as the only thing to refuse.
        QTest::newRow("clash ink outside the four") << clash
                                                    << trials(trial("green", {"green", "yellow", "purple", "pink"}, "green",
                                                                    {{"ink", qlonglong(4278190080LL)}, {"rule", "WRITTEN WORD"}}))
                                                    << false;
        // This ink is accepted in colour clash, so the row shows that other games may not carry
        // one.
        QTest::newRow("ink outside colour clash") << scan << trials(trial("cat", {"cat", "dog", "cow", "pig"}, "cat", {{"ink", qlonglong(4290026751LL)}})) << false;
        QTest::newRow("rocket gap") << selectionOf("word_rocket") << trials(trial("The ___ ran.", {"dog", "a", "b", "c"}, "dog")) << true;
        QTest::newRow("rocket without gap") << selectionOf("word_rocket") << trials(trial("The dog ran.", {"dog", "a", "b", "c"}, "dog")) << false;
        // A passage made only of spaces counts as blank.
        QTest::newRow("detective blank passage") << selectionOf("story_detective")
                                                 << trials(trial("Who?", {"a", "b", "c", "d"}, "a", {{"passage", "  "}})) << false;
        QTest::newRow("supplies seven digits") << selectionOf("mission_supplies")
                                               << trials(trial("How many?", {"1234567", "b", "c", "d"}, "1234567")) << false;

        QTest::newRow("memory level 5 with 18") << selectionOf("memory_match", 5) << symbols(18) << true;
        // Level 5 takes exactly 18 symbols here; one fewer is refused and not padded.
        QTest::newRow("memory level 5 with 17") << selectionOf("memory_match", 5) << symbols(17) << false;
        QTest::newRow("memory blank symbol") << selectionOf("memory_match", 1)
                                             << QVariantMap{{"kind", "memory"}, {"symbols", QVariantList{"A", " "}}} << false;

        const QVariantMap bee = selectionOf("spelling_bee");
        QTest::newRow("bee 10 words") << bee << words(10) << true;
        QTest::newRow("bee 9 words") << bee << words(9) << false;
        QTest::newRow("mystery 1 word ungraded") << selectionOf("hangman") << words(1) << true;
        // The same single word passes without a grade, so a graded request asks more of the word
        // list.
        QTest::newRow("mystery 1 word graded") << graded(selectionOf("hangman")) << words(1) << false;
        QTest::newRow("mystery capital") << selectionOf("hangman")
                                         << QVariantMap{{"kind", "words"}, {"words", QVariantList{word("Ant")}}} << false;
        // Eight made words and this pair reach the ten that a bee accepts, so the number of words
        // is not what fails.
        QTest::newRow("Ant and ant") << bee
                                     << QVariantMap{{"kind", "words"},
                                                    {"words", words(8).value("words").toList() + QVariantList{word("Ant"), word("ant")}}}
                                     << false;
        const QString id = QString(64, 'b');
        QTest::newRow("bee audio on the host")
            << bee << words(10, {{"audio", QVariantMap{{"id", id}, {"wordUrl", "https://" + kRecordings + "/w.mp3"}}}}) << true;
        // Only the host differs from the accepted row above; audio must come from the configured
        // recordings host.
        QTest::newRow("bee audio elsewhere")
            << bee << words(10, {{"audio", QVariantMap{{"id", id}, {"wordUrl", "https://evil.test/w.mp3"}}}}) << false;
        // The host part is the right one, but a user name in front of it is enough to refuse the
        // address.
        QTest::newRow("bee audio with user info")
            << bee << words(10, {{"audio", QVariantMap{{"id", id}, {"wordUrl", "https://me@" + kRecordings + "/w.mp3"}}}})
            << false;
        // One ungraded word passes in this game and the address is good, so it is the presence of
        // audio that is refused.
        QTest::newRow("mystery audio") << selectionOf("hangman")
                                       << words(1, {{"audio", QVariantMap{{"id", id}, {"wordUrl", "https://" + kRecordings + "/w.mp3"}}}})
                                       << false;
    }

    void payloadRules()
    {
        QFETCH(QVariantMap, request);
        QFETCH(QVariantMap, payload);
        // The row's request serves as both the item's selection and the request, so the selection
        // check cannot be the cause of a failure.
        QTEST(accepted(itemFor(request, payload), request), "valid");
    }

    void trialsReachTheMissionAsTheyCame()
    {
        const QVariantMap request = selectionOf("colour_clash");
        const ArcadeNativeContent content = ArcadeNativeContent::parse(
            itemFor(request, trials(trial("pink", {"green", "yellow", "purple", "pink"}, "pink",
                                          {{"ink", qlonglong(4285916878LL)}, {"rule", "WRITTEN WORD"}, {"explanation", "Read it."}}))),
            request);
        const QList<ArcadeMissionTrial> list = content.trials().value();
        QCOMPARE(list.size(), 8);
        QCOMPARE(list.first().prompt, QStringLiteral("pink"));
        QCOMPARE(list.first().answer, std::optional<QString>("pink"));
        QCOMPARE(list.first().ink, std::optional<qint64>(4285916878LL));
        QCOMPARE(list.first().rule, std::optional<QString>("WRITTEN WORD"));
        QCOMPARE(list.first().explanation, std::optional<QString>("Read it."));
        // The payload has no flankers key, which reads as an empty list.
        QVERIFY(list.first().flankers.isEmpty());
    }

    void pathsKeepThePlayerInOneSegment()
    {
        // A slash in the player id must become %2F, or it would split the id into two path
        // segments. An id of two dots cannot be made harmless by escaping, as URL handling may
        // resolve it to the parent, so it throws.
        QCOMPARE(FactoryCatalogueApi::path("a/b"), QStringLiteral("/arcade/students/a%2Fb/factory/v1"));
        QVERIFY_THROWS_EXCEPTION(ArgumentError, FactoryCatalogueApi::path(".."));

        m_cloud.route("POST", "*", FakeReply::json(QJsonObject{{"contractVersion", 1}, {"item", QJsonValue::Null}}));
        // A null item under the right contract means that there is no content. It is an empty
        // result and not a failure.
        QVERIFY(!(awaitTask(ArcadeNativeContentCache(Device::open("a/b")).load(selectionOf("space_scan")))).has_value());
        // The raw path is compared because a decoded one would no longer show whether the slash
        // was escaped.
        QCOMPARE(m_cloud.lastRequest().rawPath, QByteArray("/v1/app/arcade/students/a%2Fb/factory/v1/native-content"));
        QCOMPARE(m_cloud.lastRequest().json().toObject().value("game").toString(), QStringLiteral("space_scan"));

        m_cloud.reset();
        QVERIFY(!failureOf(ArcadeNativeContentCache(Device::open("..")).load(selectionOf("space_scan"))).isEmpty());
        // The bad id must fail before anything is sent.
        QVERIFY(m_cloud.requests().isEmpty());

        m_cloud.route("GET", "/v1/app/x", FakeReply::json(QJsonArray{1}));
        FactoryCatalogueApi api(std::make_shared<NodeApiClient>());
        // The api takes paths relative to /v1/app and accepts only a JSON object as the body, so a
        // list is a failure.
        QVERIFY(!failureOf(api.get("/x")).isEmpty());
        m_cloud.route("GET", "/v1/app/y", FakeReply::json(QJsonObject{{"ok", true}}));
        QCOMPARE(awaitTask(api.get("/y")), (QVariantMap{{"ok", true}}));
    }

    void loadsAndCaches()
    {
        const ArcadePlatformStore journal = Device::open();
        const QVariantMap request = selectionOf("space_scan");
        const QString name = ArcadeNativeContentCache::recordName(request);
        // The record name is a prefix and the first 40 digits of the request's digest, so
        // different selections are kept apart.
        QCOMPARE(name, QStringLiteral("arcade_content_") + educationDigest(request).left(40));
        const QVariantMap item = itemFor(request, trials(trial("cat", {"cat", "dog", "cow", "pig"}, "cat")));
        const ArcadeNativeContentCache cache(journal);

        // Nothing reachable and nothing cached: no content.
        m_cloud.route("POST", contentPath, FakeReply::dropped());
        QVERIFY(!(awaitTask(cache.load(request))).has_value());

        m_cloud.overrideRoute("POST", contentPath, FakeReply::json(answerWith(item)));
        // A valid item from the server is returned as fresh and also saved, which the next check
        // reads straight from the journal.
        const std::optional<ArcadeNativeContent> fresh = awaitTask(cache.load(request));
        QVERIFY(fresh && fresh->fresh());
        QCOMPARE(awaitTask(journal.factoryCheckpoint(name)), std::optional<QVariantMap>({{"item", item}}));

        // The network down: the cached item, checked again, not fresh.
        m_cloud.reset();
        const std::optional<ArcadeNativeContent> cached = awaitTask(cache.load(request));
        QVERIFY(cached && !cached->fresh());
        // The cached item must equal the one sent, digest, id and revision included.
        QCOMPARE(cached->item(), item);
    }

    void failuresFallBack_data()
    {
        // The number is the index into the list of replies in the test below, so the rows and that
        // list must keep the same order.
        QTest::addColumn<int>("kind");
        QTest::newRow("500") << 0;
        QTest::newRow("redirect") << 1;
        QTest::newRow("invalid item") << 2;
        QTest::newRow("another contract") << 3;
        QTest::newRow("not an object") << 4;
    }

    void failuresFallBack()
    {
        QFETCH(int, kind);
        const ArcadePlatformStore journal = Device::open();
        const QVariantMap request = selectionOf("space_scan");
        const QVariantMap item = itemFor(request, trials(trial("cat", {"cat", "dog", "cow", "pig"}, "cat")));
        // The record is written directly to the journal, so there is a good item to fall back on
        // before the first request.
        awaitTask(journal.saveFactoryCheckpoint(ArcadeNativeContentCache::recordName(request), QVariantMap{{"item", item}}));
        const std::optional<QVariantMap> before = awaitTask(journal.factoryCheckpoint(ArcadeNativeContentCache::recordName(request)));

        QVariantMap bad = item;
        // Everything else in the item stays valid, and the revision is not part of its digest.
        bad.insert("revision", qlonglong(-1));
        const QList<FakeReply> replies = {FakeReply::empty(500), FakeReply::redirect(m_cloud.url("/elsewhere")),
                                          FakeReply::json(answerWith(bad)),
                                          FakeReply::json(QJsonObject{{"contractVersion", 2}, {"item", QJsonValue::Null}}),
                                          FakeReply::json(QJsonArray{})};
        m_cloud.route("POST", contentPath, replies.at(kind));
        // The redirect target would answer with a good item. Following the redirect would
        // therefore give fresh content and fail the checks below.
        m_cloud.route("GET", "/elsewhere", FakeReply::json(answerWith(item)));
        const std::optional<ArcadeNativeContent> content = awaitTask(ArcadeNativeContentCache(journal).load(request));
        QVERIFY(content && !content->fresh());
        // A bad reply must neither replace nor clear the cached record.
        QCOMPARE(awaitTask(journal.factoryCheckpoint(ArcadeNativeContentCache::recordName(request))), before);
        QCOMPARE(m_cloud.requestCount("GET", "/elsewhere"), 0);
    }

    void refusalsClearAndUngradedRetry()
    {
        const ArcadePlatformStore journal = Device::open();
        const QVariantMap request = selectionOf("space_scan");
        const QString name = ArcadeNativeContentCache::recordName(request);
        const QVariantMap item = itemFor(request, trials(trial("cat", {"cat", "dog", "cow", "pig"}, "cat")));
        // These statuses are refusals and not outages: loading fails even though a good item is
        // cached. The record is saved again on each pass because the one before has emptied it.
        for (const int status : {401, 403, 410}) {
            awaitTask(journal.saveFactoryCheckpoint(name, QVariantMap{{"item", item}}));
            m_cloud.overrideRoute("POST", contentPath, FakeReply::empty(status));
            QVERIFY(!failureOf(ArcadeNativeContentCache(journal).load(request)).isEmpty());
            // The record itself stays, with its item set to null, so a later load finds no content
            // in it.
            QCOMPARE(awaitTask(journal.factoryCheckpoint(name)), std::optional<QVariantMap>({{"item", QVariant::fromValue(nullptr)}}));
        }

        // A server without the graded bank gets the stage once more without the grade.
        m_cloud.reset();
        const QVariantMap gradedRequest = graded(selectionOf("meteor_maths"));
        const QVariantMap plain = selectionOf("meteor_maths");
        const QVariantMap sums = itemFor(plain, trials(trial("12 × 3 = ?", {"36", "35", "34", "33"}, "36")));
        // The reply depends on the body: a request with gameBankVersion gets a 400, and one
        // without it gets the ungraded sums.
        m_cloud.overrideRoute("POST", contentPath, [&](const FakeRequest &sent) {
            return sent.json().toObject().contains("gameBankVersion") ? FakeReply::empty(400) : FakeReply::json(answerWith(sums));
        });
        const std::optional<ArcadeNativeContent> content = awaitTask(ArcadeNativeContentCache(journal).load(gradedRequest));
        QVERIFY(content && content->fresh());
        QVERIFY(!(content->contentGrade()).has_value());
        // Exactly one retry: the graded request and then the plain one.
        QCOMPARE(m_cloud.requests().size(), 2);
        // The item is stored under the plain selection's name, the one it was made for. Nothing is
        // kept for the graded request, so a later graded load does not take it for graded content.
        QVERIFY(awaitTask(journal.factoryCheckpoint(ArcadeNativeContentCache::recordName(plain))).has_value());
        QVERIFY(!awaitTask(journal.factoryCheckpoint(ArcadeNativeContentCache::recordName(gradedRequest))).has_value());
    }

    void aChangedAccountCachesNothing()
    {
        const ArcadePlatformStore journal = Device::open();
        const QVariantMap request = selectionOf("space_scan");
        const QVariantMap item = itemFor(request, trials(trial("cat", {"cat", "dog", "cow", "pig"}, "cat")));
        // The sign-out happens while the request is being answered, so a valid item arrives for a
        // session that has already ended.
        m_cloud.route("POST", contentPath, [this, item](const FakeRequest &) {
            m_device->signOut();
            return FakeReply::json(answerWith(item));
        });
        QCOMPARE(failureOf(ArcadeNativeContentCache(journal).load(request)), kSessionChangedOutcome);
        // Signing in again opens the journal once more, to show that the late item was not
        // written.
        m_device->signIn();
        QVERIFY(!awaitTask(Device::open().factoryCheckpoint(ArcadeNativeContentCache::recordName(request))).has_value());
    }
};

KESTROVA_GUILESS_TEST_MAIN(NativeStageContentTest)
#include "native_stage_content_test.moc"

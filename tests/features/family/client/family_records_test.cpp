/*
 * Feeds hand-built JSON to the family record parsers and checks which values they keep, which they
 * turn into an empty value and which they refuse with a TypeError. The player tests start from one
 * record that parses as it stands and alter or remove single keys, so a failing row points at one
 * rule. Family, candidate and page records are parsed from short JSON literals instead. The last
 * test builds a request exception directly and checks when it counts as an unavailable route. No
 * service or session is involved.
 */
#include "test_environment.h"
#include "test_metatypes.h"

#include "features/family/client/family_records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <optional>

namespace {
// Changes go in before removals, so a key named in both ends up absent. A change replaces the
// whole value under its key: passing a new "progress" drops the base source, xp and balance
// together and does not merge with them.
QJsonObject playerJson(const QJsonObject &changes = {}, const QStringList &removed = {})
{
    QJsonObject json{{"playerId", "p1"},
                     {"displayName", "Ava"},
                     {"language", "af"},
                     {"sourceKind", "personal"},
                     {"progress", QJsonObject{{"source", "rewards_account"},
                                              {"xp", QJsonObject{{"total", 120}}},
                                              {"balanceRevezUnits", 2500}}}};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        json.insert(it.key(), it.value());
    for (const QString &key : removed)
        json.remove(key);
    return json;
}

// Malformed text yields an empty object here and no error, so a typo in a literal would show up as
// missing keys in the test that uses it.
QJsonObject parsed(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}
} // namespace

class FamilyRecordsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void playerFields_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<std::optional<int>>("grade");
        QTest::addColumn<QStringList>("aliases");
        QTest::addColumn<bool>("appearance");

        const std::optional<int> none;
        // An absent avatar and a JSON null both come out as an empty string, so callers have one
        // case to handle.
        QTest::newRow("avatar absent") << playerJson() << "" << none << QStringList() << false;
        QTest::newRow("avatar null") << playerJson({{"avatar", QJsonValue::Null}}) << "" << none << QStringList() << false;
        QTest::newRow("avatar kept") << playerJson({{"avatar", "fox"}}) << "fox" << none << QStringList() << false;
        QTest::newRow("Grade 3") << playerJson({{"schoolGrade", "Grade 3"}}) << "" << std::optional<int>(3) << QStringList()
                                 << false;
        // R becomes grade 0, which is a real grade. That is why the column is an optional: a plain
        // int could not tell grade 0 from no grade.
        QTest::newRow("R is 0") << playerJson({{"school_grade", "R"}}) << "" << std::optional<int>(0) << QStringList()
                                << false;
        // 13 lies outside the accepted grades. The player still parses, but has no grade.
        QTest::newRow("13 is none") << playerJson({{"schoolGrade", "13"}}) << "" << none << QStringList() << false;
        // A null under the first spelling must not hide a value under the second: the parser moves
        // on and reads the text "5" as 5.
        QTest::newRow("null schoolGrade falls through")
            << playerJson({{"schoolGrade", QJsonValue::Null}, {"school_grade", "5"}}) << "" << std::optional<int>(5)
            << QStringList() << false;
        QTest::newRow("grade last") << playerJson({{"grade", 7}}) << "" << std::optional<int>(7) << QStringList() << false;
        // The number 3 is skipped and the texts around it keep their order, so one odd entry does
        // not cost the player the other aliases.
        QTest::newRow("aliases keep text") << playerJson({{"studentAliases", QJsonArray{"a", 3, "b"}}}) << "" << none
                                           << QStringList{"a", "b"} << false;
        // Text where an object belongs is dropped quietly here, unlike the required keys below,
        // where a wrong type makes the whole player unreadable.
        QTest::newRow("appearance text dropped") << playerJson({{"appearance", "blue"}}) << "" << none << QStringList()
                                                 << false;
        QTest::newRow("appearance object kept") << playerJson({{"appearance", QJsonObject{{"hat", "cap"}}}}) << "" << none
                                                << QStringList() << true;
    }

    void playerFields()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QString, avatar);
        QFETCH(std::optional<int>, grade);
        QFETCH(QStringList, aliases);
        QFETCH(bool, appearance);

        const FamilyPlayer player = FamilyPlayer::fromJson(json);
        QCOMPARE(player.avatar(), avatar);
        QCOMPARE(player.schoolGrade(), grade);
        QCOMPARE(player.studentAliases(), aliases);
        QCOMPARE(player.appearance().has_value(), appearance);
        // The expected profile carries school_grade only when there is a grade. The test is for
        // presence, not for a non-zero value, so the R row expects the key with the value 0.
        QVariantMap profile{{"name", "Ava"}, {"language", "af"}};
        if (grade)
            profile.insert("school_grade", *grade);
        QCOMPARE(player.arcadeProfile(), profile);
    }

    // The source inside "progress" decides whether xp and balance are exposed. With
    // "rewards_account" the totals 120 and 2500 come through; with "legacy" the same numbers give
    // empty optionals, not zeros.
    void rewardsOnlyFromTheRewardAccount()
    {
        const FamilyPlayer rewarded = FamilyPlayer::fromJson(playerJson());
        QVERIFY(rewarded.hasRewards());
        QCOMPARE(rewarded.xp(), std::optional<qint64>(120));
        QCOMPARE(rewarded.balanceUnits(), std::optional<qint64>(2500));

        // A legacy record holds the same numbers, but they are not the reward account's.
        const FamilyPlayer legacy = FamilyPlayer::fromJson(playerJson(
            {{"progress", QJsonObject{{"source", "legacy"}, {"xp", QJsonObject{{"total", 120}}}, {"balanceRevezUnits", 2500}}}}));
        QVERIFY(!legacy.hasRewards());
        QCOMPARE(legacy.xp(), std::nullopt);
        QCOMPARE(legacy.balanceUnits(), std::nullopt);
    }

    void requiredKeys_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("key");
        QTest::newRow("no progress") << playerJson({}, {"progress"}) << "progress";
        QTest::newRow("progress a list") << playerJson({{"progress", QJsonArray()}}) << "progress";
        QTest::newRow("no playerId") << playerJson({}, {"playerId"}) << "playerId";
        QTest::newRow("displayName a number") << playerJson({{"displayName", 4}}) << "displayName";
        // The base record has no zoriStars and parses, so the key may be absent, but once present
        // it must have the right type: the text "4" is refused, not converted.
        QTest::newRow("zoriStars text") << playerJson({{"zoriStars", "4"}}) << "zoriStars";
    }

    void requiredKeys()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QString, key);
        try {
            FamilyPlayer::fromJson(json);
            QFAIL("read a broken player");
        } catch (const TypeError &error) {
            // The key is searched for together with its quotes, so the message must name the exact
            // JSON key and not merely contain the word.
            QVERIFY2(error.message().contains(QLatin1Char('"') + key + QLatin1Char('"')), qPrintable(error.message()));
        }
    }

    void familiesCandidatesAndPages()
    {
        // Only the JSON value true grants linkPlayers. The text "yes" and a missing capabilities
        // object both read as false without an error, while a wrong type for the id throws.
        QVERIFY(FamilySummary::fromJson(parsed(R"({"id":"f1","name":"N","capabilities":{"linkPlayers":true}})")).linkPlayers);
        QVERIFY(!FamilySummary::fromJson(parsed(R"({"id":"f1","name":"N","capabilities":{"linkPlayers":"yes"}})")).linkPlayers);
        QVERIFY(!FamilySummary::fromJson(parsed(R"({"id":"f1","name":"N"})")).linkPlayers);
        QVERIFY_THROWS_EXCEPTION(TypeError, FamilySummary::fromJson(parsed(R"({"id":1,"name":"N"})")));

        const FamilyLinkCandidate candidate =
            FamilyLinkCandidate::fromJson(parsed(R"({"displayName":"Ben","source":{"kind":"student","slug":"s-1"}})"));
        // The source object is compared whole because its keys are kept as received; linking later
        // sends that object back to the service.
        QCOMPARE(candidate.source, parsed(R"({"kind":"student","slug":"s-1"})"));
        QVERIFY_THROWS_EXCEPTION(TypeError, FamilyLinkCandidate::fromJson(parsed(R"({"displayName":"Ben"})")));

        const auto page = FamilyPage<FamilySummary>::fromJson(
            parsed(R"({"items":[{"id":"f1","name":"A"},{"id":"f2","name":"B"}],"nextCursor":"c2"})"));
        QCOMPARE(page.items.size(), 2);
        QCOMPARE(page.items.at(1).id, QStringLiteral("f2"));
        QCOMPARE(page.nextCursor, std::optional<QString>("c2"));
        // A missing nextCursor means there is no further page. A cursor of the wrong type, such as
        // 3, throws below and is not taken for the last page.
        QCOMPARE(FamilyPage<FamilySummary>::fromJson(parsed(R"({"items":[]})")).nextCursor, std::nullopt);
        // One item that is not an object fails the whole page, so a caller never gets a silently
        // shortened list.
        QVERIFY_THROWS_EXCEPTION(TypeError, FamilyPage<FamilySummary>::fromJson(parsed(R"({"items":[1]})")));
        QVERIFY_THROWS_EXCEPTION(TypeError, FamilyPage<FamilySummary>::fromJson(parsed(R"({"items":{}})")));
        QVERIFY_THROWS_EXCEPTION(TypeError, FamilyPage<FamilySummary>::fromJson(parsed(R"({"items":[],"nextCursor":3})")));
    }

    void routeUnavailable_data()
    {
        QTest::addColumn<std::optional<int>>("status");
        QTest::addColumn<std::optional<QString>>("code");
        QTest::addColumn<bool>("unavailable");
        // Status and code must both match: 404 with another code, or the same code with 400, is
        // not an unavailable route. With neither status nor code, as when no answer came, the
        // result is false as well.
        QTest::newRow("404 route") << std::optional<int>(404) << std::optional<QString>("API_ROUTE_UNAVAILABLE") << true;
        QTest::newRow("404 not found") << std::optional<int>(404) << std::optional<QString>("NOT_FOUND") << false;
        QTest::newRow("400 route") << std::optional<int>(400) << std::optional<QString>("API_ROUTE_UNAVAILABLE") << false;
        QTest::newRow("no answer") << std::optional<int>() << std::optional<QString>() << false;
    }

    void routeUnavailable()
    {
        QFETCH(std::optional<int>, status);
        QFETCH(std::optional<QString>, code);
        QFETCH(bool, unavailable);
        const FamilyRequestException error(QStringLiteral("m"), status, code);
        QCOMPARE(error.routeUnavailable(), unavailable);
        // An ordinary failure for the app's error handling.
        QCOMPARE(describeError(std::make_exception_ptr(error)), QStringLiteral("m"));
    }
};

KESTROVA_GUILESS_TEST_MAIN(FamilyRecordsTest)
#include "family_records_test.moc"

/*
 * Feeds hand-built answers for one learner through LearningProgressSummary::fromResponse and
 * compares the resulting rows, counts, groups, slices and days with exact expectations. Time is a
 * fixed noon passed in as the current moment, so results do not depend on when the tests run, but
 * they do depend on the local zone, which initTestCase sets before the other slots run. The early
 * tests decide which items survive validation and identity matching; the later ones take surviving
 * rows and check period, order, grouping, charts and daily totals. Rows come from the
 * learning_rows helpers, with overrides changing the fields a case is about.
 */
#include "learning_rows.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "features/family/insights/learning_progress_summary.h"

#include <QTest>

#include <ctime>

// QTest runs the private slots as tests and pairs a slot named x with x_data, which supplies its
// table. Helpers therefore stay in the plain private section, since a helper without arguments
// placed among the slots would be run as a test.
class LearningProgressSummaryTest : public QObject
{
    Q_OBJECT

private:
    // Local (South African) noon; every row below completes before it.
    static QDateTime now()
    {
        // Built afresh on each call, so it is interpreted in the zone that initTestCase has set. A
        // static constant would be created before that and could keep the machine's own zone.
        return QDateTime(QDate(2025, 6, 10), QTime(12, 0));
    }

    // Leaving out days means no period limit: periodAndOrder gets a row from seven days back this
    // way, and loses it with days set to 7.
    static LearningProgressSummary summaryOf(const QJsonArray &items, std::optional<int> days = std::nullopt)
    {
        return LearningProgressSummary::fromResponse(learning_rows::answer(items), learning_rows::kLearner, days, now());
    }

    static QStringList idsOf(const QList<QJsonObject> &rows)
    {
        QStringList ids;
        for (const QJsonObject &row : rows)
            ids.append(row.value("id").toString());
        return ids;
    }

    // Six fixed rounds a minute apart, oldest first, with the given accuracies.
    static QJsonArray series(const QList<double> &accuracies, const QJsonObject &overrides = {})
    {
        // The row count follows the list; callers pass five, six or eight values. Ids rise with
        // time, s0 completing at 11:00, s1 at 11:01 and s5 at 11:05, so an expected id list also
        // shows the expected time order.
        QJsonArray rows;
        for (int i = 0; i < accuracies.size(); ++i)
            rows.append(learning_rows::practice(QStringLiteral("s%1").arg(i), now().addSecs(-3600 + 60 * i), accuracies.at(i), overrides));
        return rows;
    }

private Q_SLOTS:
    // QTest calls this once before the other slots. tzset makes the C library read TZ again. The
    // zone is two hours ahead of UTC all year, and the tests that mix UTC and local times count on
    // that offset.
    void initTestCase()
    {
        qputenv("TZ", "Africa/Johannesburg");
        tzset();
    }

    void blankScopeIsTheCallersError()
    {
        // If nothing is thrown, QFAIL records the failure and leaves the function. The scope is a
        // space and a tab, so a plain emptiness test would not catch it. The answer holds no
        // items, which shows that the scope is checked even when there is nothing to filter.
        try {
            LearningProgressSummary::fromResponse(learning_rows::answer({}), QStringLiteral(" \t"), 7, now());
            QFAIL("a blank scope was accepted");
        } catch (const ArgumentError &error) {
            QCOMPARE(error.message(), QStringLiteral("Learner scope is required"));
        }
    }

    void answersWithoutAListAreEmpty_data()
    {
        QTest::addColumn<QJsonObject>("response");
        QTest::newRow("no items") << QJsonObject{{"hasMore", true}};
        // The map holds a row that would do in a list, so this case fails if the values of an
        // object are ever read as items.
        QTest::newRow("items a map") << QJsonObject{{"items", QJsonObject{{"0", learning_rows::practice("p", now())}}}};
        QTest::newRow("items a text") << QJsonObject{{"items", "[]"}};
    }

    void answersWithoutAListAreEmpty()
    {
        QFETCH(QJsonObject, response);
        const auto summary = LearningProgressSummary::fromResponse(response, learning_rows::kLearner, 30, now());
        QVERIFY(summary.rows().isEmpty());
        // Items of the wrong shape count as no items at all, not as one rejected item, so the
        // count stays at zero.
        QCOMPARE(summary.rejected(), 0);
        QVERIFY(PracticeSlice::fromReport(summary).isEmpty());
    }

    void hasMoreOnlyForTrue()
    {
        // Taking a QJsonValue lets the cases pass a bool, a text, a number and null through one
        // path. The text "true" and the number 1 must both read as false, so there is no loose
        // conversion.
        const auto more = [](const QJsonValue &value) {
            return LearningProgressSummary::fromResponse(learning_rows::answer({}, value), learning_rows::kLearner, 7, now()).hasMore();
        };
        QVERIFY(more(true));
        QVERIFY(!more("true"));
        QVERIFY(!more(1));
        QVERIFY(!more(QJsonValue::Null));
    }

    void rowChecks_data()
    {
        QTest::addColumn<QJsonValue>("item");
        QTest::addColumn<bool>("kept");
        // The base row completes at 11:00. Start is 10:59 and end is 11:00, and cases below swap
        // or reuse these texts to bend the time span.
        const QDateTime at = now().addSecs(-3600);
        const QString start = learning_rows::isoText(at.addSecs(-60));
        const QString end = learning_rows::isoText(at);
        const auto row = [&](const QJsonObject &overrides) { return QJsonValue(learning_rows::practice("p", at, 0.8, overrides)); };

        QTest::newRow("valid practice") << row({}) << true;
        QTest::newRow("valid check") << QJsonValue(learning_rows::check("c", at)) << true;
        QTest::newRow("a number") << QJsonValue(7) << false;
        QTest::newRow("a text") << QJsonValue("row") << false;
        QTest::newRow("blank id") << row({{"id", "  "}}) << false;
        QTest::newRow("numeric game id") << row({{"gameId", 5}}) << false;
        QTest::newRow("no content version")
            << QJsonValue(learning_rows::without(learning_rows::practice("p", at), {"contentVersion"})) << false;
        QTest::newRow("blank protocol") << row({{"protocol", ""}}) << false;
        QTest::newRow("unknown kind") << row({{"kind", "quiz"}}) << false;
        QTest::newRow("language de") << row({{"language", "de"}}) << false;
        QTest::newRow("another child") << row({{"learnerId", "learner-2"}}) << false;
        QTest::newRow("another player") << row({{"playerId", "learner-2"}}) << false;
        // A null owner is accepted while a different learner's id is refused: ownership is checked
        // when it is stated, not demanded.
        QTest::newRow("null owner") << row({{"learnerId", QJsonValue::Null}}) << true;
        QTest::newRow("own player id") << row({{"playerId", learning_rows::kLearner}}) << true;
        QTest::newRow("correct as text") << row({{"correct", "8"}}) << false;
        QTest::newRow("fractional duration") << row({{"durationMs", 1.5}}) << false;
        QTest::newRow("negative incorrect") << row({{"incorrect", -1}, {"correct", 8}}) << false;
        QTest::newRow("difficulty 0") << row({{"difficulty", 0}}) << false;
        QTest::newRow("too many answers") << row({{"correct", 8}, {"incorrect", 3}}) << false;
        QTest::newRow("unparsable start") << row({{"startedAt", "2025-06-10 nine"}}) << false;
        QTest::newRow("completion not text") << row({{"completedAt", 1749546000}}) << false;
        // The two texts are swapped, so the round would start at 11:00 and complete at 10:59.
        QTest::newRow("completed before start") << row({{"startedAt", end}, {"completedAt", start}}) << false;
        // The start is moved to noon and the duration set to 1,000 ms so that both agree with a
        // completion at 12:00:01. That leaves the completion lying after now as the reason for
        // rejection.
        QTest::newRow("completed a second after now")
            << row({{"startedAt", learning_rows::isoText(now())},
                    {"completedAt", learning_rows::isoText(now().addSecs(1))},
                    {"durationMs", 1000}})
            << false;
        // The round starts 13 hours before it completes, so the span has room for either duration
        // below and the cap alone decides: 12 hours is 43,200,000 ms, which is kept, and one more
        // millisecond is refused.
        const QString halfDayBefore = learning_rows::isoText(at.addSecs(-13 * 3600));
        QTest::newRow("12 hours") << row({{"startedAt", halfDayBefore}, {"durationMs", 43200000}}) << true;
        QTest::newRow("12 hours and 1 ms") << row({{"startedAt", halfDayBefore}, {"durationMs", 43200001}}) << false;
        // The claimed duration may exceed the time between start and completion by up to 1,000 ms.
        // With a 60 s span, 61,000 ms passes and 61,001 ms does not. The instant rounds below show
        // the same allowance on a span of zero.
        QTest::newRow("61,000 ms over 60 s") << row({{"durationMs", 61000}}) << true;
        QTest::newRow("61,001 ms over 60 s") << row({{"durationMs", 61001}}) << false;
        QTest::newRow("instant round, 1,000 ms") << row({{"startedAt", end}, {"durationMs", 1000}}) << true;
        QTest::newRow("instant round, 1,001 ms") << row({{"startedAt", end}, {"durationMs", 1001}}) << false;
        // Both ends of the range 0 to 1 are valid, and accuracy may be null or absent. A value
        // that is present must be a number within the range, so the text "0.5" is refused.
        QTest::newRow("accuracy 0") << row({{"accuracy", 0}}) << true;
        QTest::newRow("accuracy 1") << row({{"accuracy", 1}}) << true;
        QTest::newRow("accuracy null") << row({{"accuracy", QJsonValue::Null}}) << true;
        QTest::newRow("accuracy absent")
            << QJsonValue(learning_rows::without(learning_rows::practice("p", at), {"accuracy"})) << true;
        QTest::newRow("accuracy 1.01") << row({{"accuracy", 1.01}}) << false;
        QTest::newRow("accuracy -0.1") << row({{"accuracy", -0.1}}) << false;
        QTest::newRow("accuracy as text") << row({{"accuracy", "0.5"}}) << false;
        QTest::newRow("adaptive as text") << row({{"adaptive", "false"}}) << false;
        QTest::newRow("adaptive null") << row({{"adaptive", QJsonValue::Null}}) << true;
        // A game known as one kind is refused under the other. An unknown id such as moon_maze or
        // moon_check has no known kind to contradict, so it is kept under either.
        QTest::newRow("practice of a check game") << row({{"gameId", "quick_reading_check"}}) << false;
        QTest::newRow("check of a practice game") << QJsonValue(learning_rows::check("c", at, {{"gameId", "word_rocket"}})) << false;
        QTest::newRow("practice of an unknown game") << row({{"gameId", "moon_maze"}}) << true;
        QTest::newRow("check of an unknown game") << QJsonValue(learning_rows::check("c", at, {{"gameId", "moon_check"}})) << true;
    }

    void rowChecks()
    {
        QFETCH(QJsonValue, item);
        QFETCH(bool, kept);
        // The second row is valid and completes at 10:00. It must survive whatever happens to the
        // item, which shows that one bad item does not spoil the rest of the answer.
        const auto summary = summaryOf({item, learning_rows::practice("other", now().addSecs(-7200))});
        QCOMPARE(summary.rows().size(), kept ? 2 : 1);
        QCOMPARE(summary.rejected(), kept ? 0 : 1);
        // Rows run newest first, so a kept item at 11:00 precedes the 10:00 row. Comparing the
        // whole object shows that its fields come through unchanged.
        if (kept)
            QCOMPARE(summary.rows().constFirst(), item.toObject());
    }

    void identities()
    {
        const QDateTime at = now().addSecs(-3600);
        const QJsonObject row = learning_rows::practice("p1", at, 0.8, {{"extra", "kept"}});
        // An exact repeat collapses into one row and is not counted as rejected.
        auto summary = summaryOf({row, row});
        QCOMPARE(idsOf(summary.rows()), QStringList{"p1"});
        QCOMPARE(summary.rejected(), 0);
        QCOMPARE(summary.rows().constFirst().value("extra"), QJsonValue("kept"));

        // The same id with accuracy 0.8 and 0.5 is a contradiction. Neither version is kept, and
        // the pair counts as one rejection, not two.
        summary = summaryOf({row, learning_rows::practice("p1", at, 0.5)});
        QVERIFY(summary.rows().isEmpty());
        QCOMPARE(summary.rejected(), 1);

        // A further copy of the first version must not bring the id back, and the count stays at
        // one. An implementation that simply forgets a conflicting id would fail here.
        summary = summaryOf({row, learning_rows::practice("p1", at, 0.5), row});
        QVERIFY(summary.rows().isEmpty());
        QCOMPARE(summary.rejected(), 1);

        // Keys outside the signature do not make a copy differ.
        summary = summaryOf({row, learning_rows::practice("p1", at, 0.8, {{"extra", "other"}})});
        QCOMPARE(summary.rows().size(), 1);
        QCOMPARE(summary.rejected(), 0);

        // A practice and a check may share an id: the kind is part of a row's identity, so both
        // stay.
        summary = summaryOf({learning_rows::practice("shared", at), learning_rows::check("shared", at)});
        QCOMPARE(summary.rows().size(), 2);
        QCOMPARE(summary.checks(), 1);
        QCOMPARE(summary.practice().size(), 1);
    }

    void periodAndOrder()
    {
        const QDate today = now().date();
        // Seven days means today and the six days before it, 4 to 10 June. Midnight on 4 June is
        // inside and 23:59 on 3 June is outside. Rows b and a complete at the same instant and are
        // given in reverse, so the expected order a, b shows that ties are settled by id.
        const QJsonArray items{learning_rows::practice("late-7", QDateTime(today.addDays(-7), QTime(23, 59))),
                               learning_rows::practice("b", QDateTime(today.addDays(-6), QTime(0, 0))),
                               learning_rows::practice("a", QDateTime(today.addDays(-6), QTime(0, 0))),
                               learning_rows::check("c", now().addSecs(-60))};
        auto summary = summaryOf(items, 7);
        QCOMPARE(idsOf(summary.rows()), (QStringList{"c", "a", "b"}));
        // A row outside the period is left out without being counted as rejected; it is valid,
        // just old.
        QCOMPARE(summary.rejected(), 0);
        QCOMPARE(summary.latest(), now().addSecs(-60));

        summary = summaryOf(items);
        QCOMPARE(idsOf(summary.rows()), (QStringList{"c", "a", "b", "late-7"}));
        QCOMPARE(summaryOf(items, 1).rows().size(), 1);
        // With no rows there is no latest moment, so callers must test the result before using it.
        QVERIFY(!summaryOf({}).latest());
    }

    // Start and completion are both overridden, and durationMs is set to 30000 to match their 30 s
    // span, so the row stays valid. One time ends in Z and the other in +00:00, and both forms
    // have to parse.
    void instantsCompareAcrossZones()
    {
        // 09:59:30 UTC is 11:59:30 here: newer than "local" at 11:59.
        const QJsonArray items{learning_rows::practice("local", now().addSecs(-60)),
                               learning_rows::practice("z", now(), 0.8,
                                        {{"startedAt", "2025-06-10T09:59:00Z"},
                                         {"completedAt", "2025-06-10T09:59:30+00:00"},
                                         {"durationMs", 30000}})};
        QCOMPARE(idsOf(summaryOf(items).rows()), (QStringList{"z", "local"}));
    }

    void groupsByTheirSharedValues()
    {
        QJsonArray items = series({0.5, 0.5, 0.5, 0.8, 0.8, 0.8});
        // Differs from the series in difficulty, 3 against 2, which is enough to put it in a group
        // of its own.
        items.append(learning_rows::practice("hard", now().addSecs(-7200), 0.6, {{"difficulty", 3}}));
        items.append(learning_rows::without(
            learning_rows::practice("newest-adaptive", now().addSecs(-10), 0.6, {{"protocol", "arcade-indicators-v1"}}),
            {"adaptive"}));
        const auto summary = summaryOf(items);
        // Groups are ordered by their newest row: 11:59:50 for the adaptive one, 11:05 for the
        // series and 10:00 for the hard one.
        QCOMPARE(summary.groups().size(), 3);
        const LearningProgressGroup &adaptive = summary.groups().at(0);
        const LearningProgressGroup &fixed = summary.groups().at(1);
        QCOMPARE(idsOf(adaptive.rows()), QStringList{"newest-adaptive"});
        // The key is a compact JSON array of the shared values. The absent adaptive field appears
        // as null, so rows without a mode do not join rows that have one.
        QCOMPARE(adaptive.key(), QStringLiteral("[\"word_rocket\",\"en\",2,\"word-rocket-v2\",\"arcade-indicators-v1\",10,null]"));
        QCOMPARE(idsOf(fixed.rows()), (QStringList{"s5", "s4", "s3", "s2", "s1", "s0"}));
        QCOMPARE(idsOf(summary.groups().at(2).rows()), QStringList{"hard"});

        QVERIFY(fixed.comparable());
        QVERIFY(fixed.trend());
        // The three older rounds average 0.5 and the three newer ones 0.8, a rise of 0.3. QCOMPARE
        // compares doubles with a small tolerance, so rounding in the averages does not matter.
        QCOMPARE(*fixed.trend(), 0.3);
        // Chart rows run oldest first, the reverse of rows().
        QCOMPARE(idsOf(fixed.chartRows()), (QStringList{"s0", "s1", "s2", "s3", "s4", "s5"}));
        QCOMPARE(fixed.title(), QStringLiteral("Word Rocket"));
        QCOMPARE(fixed.section(), DevelopmentalSection::language);
        QVERIFY(fixed.canPractice());

        // Having evidence is not enough for comparison: this group has it, yet gets no trend and
        // an empty chart because its mode is unknown.
        QVERIFY(adaptive.evidence());
        QVERIFY(!adaptive.comparable());
        QVERIFY(!adaptive.trend());
        QVERIFY(adaptive.chartRows().isEmpty());
    }

    void newestRowDecidesComparability()
    {
        // Older rows at a fixed level, the newest one with no mode: a series of its own, never
        // comparable; the fixed rows keep theirs.
        QJsonArray items = series({0.5, 0.5, 0.5, 0.8, 0.8});
        items.append(learning_rows::practice("loose", now().addSecs(-10), 0.9,
                              {{"adaptive", QJsonValue::Null}, {"protocol", "arcade-indicators-v1"}}));
        const auto summary = summaryOf(items);
        const LearningProgressGroup &newest = summary.groups().constFirst();
        QVERIFY(!newest.comparable());
        QVERIFY(!newest.trend());
        QVERIFY(newest.chartRows().isEmpty());
        const LearningProgressGroup &fixed = summary.groups().at(1);
        QVERIFY(fixed.comparable());
        // Five comparable rounds can be charted but give no trend, while the six in
        // groupsByTheirSharedValues do.
        QVERIFY(!fixed.trend());
        QCOMPARE(fixed.chartRows().size(), 5);
    }

    void chartKeepsTheSixNewest()
    {
        // Of eight rounds the two oldest, s0 and s1, drop out, and the remaining six still run
        // oldest first.
        const auto summary = summaryOf(series({0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8}));
        QCOMPARE(idsOf(summary.groups().constFirst().chartRows()), (QStringList{"s2", "s3", "s4", "s5", "s6", "s7"}));
    }

    void practiceNeedsAPlayableStep_data()
    {
        QTest::addColumn<QJsonObject>("overrides");
        QTest::addColumn<bool>("playable");
        QTest::newRow("word rocket 2") << QJsonObject{} << true;
        QTest::newRow("afrikaans") << QJsonObject{{"language", "af"}} << true;
        // Difficulty 6 is still a valid row and forms a group; it just has no step to start. The
        // limit varies by game, as level 2 can be played in Word Rocket but not in Colour Clash.
        QTest::newRow("beyond the steps") << QJsonObject{{"difficulty", 6}} << false;
        QTest::newRow("colour clash 2") << QJsonObject{{"gameId", "colour_clash"}} << false;
        QTest::newRow("colour clash 1") << QJsonObject{{"gameId", "colour_clash"}, {"difficulty", 1}} << true;
        QTest::newRow("unknown game") << QJsonObject{{"gameId", "moon_maze"}} << false;
    }

    void practiceNeedsAPlayableStep()
    {
        QFETCH(QJsonObject, overrides);
        QFETCH(bool, playable);
        const auto summary = summaryOf({learning_rows::practice("p", now().addSecs(-60), 0.8, overrides)});
        // Guards the constFirst call below, which must not be made on an empty list, and confirms
        // that an unplayable row still forms a group.
        QCOMPARE(summary.groups().size(), 1);
        QCOMPARE(summary.groups().constFirst().canPractice(), playable);
    }

    void unknownGames()
    {
        const QJsonObject moon{{"gameId", "moon_maze"}, {"contentVersion", "moon-v1"}};
        auto summary = summaryOf({learning_rows::practice("m1", now().addSecs(-60), 0.8, moon),
                                  learning_rows::practice("m2", now().addSecs(-120), 0.8, moon)});
        const LearningProgressGroup &group = summary.groups().constFirst();
        // Without a known title the raw game id is shown.
        QCOMPARE(group.title(), QStringLiteral("moon_maze"));
        QVERIFY(!group.section());
        QVERIFY(!group.evidence());
        QVERIFY(!group.comparable());
        QVERIFY(summary.coverage().isEmpty());
        QCOMPARE(summary.games(), 1);
        // Practice without a section is missing from coverage but still gets a slice, with no
        // section and a colour of its own, so the slices account for both rows.
        QCOMPARE(PracticeSlice::fromReport(summary),
                 (QList<PracticeSlice>{{std::nullopt, 2, QColor::fromRgba(0xFFB6BAC9)}}));

        summary = summaryOf({learning_rows::practice("m1", now().addSecs(-60), 0.8, moon), learning_rows::practice("w1", now().addSecs(-90)),
                             learning_rows::practice("r1", now().addSecs(-100), 0.8, {{"gameId", "space_radar"}}),
                             learning_rows::practice("w2", now().addSecs(-120)), learning_rows::check("c1", now().addSecs(-130))});
        // The three games are moon_maze, word_rocket and space_radar. Two rows of one game count
        // once, and the check adds nothing here, being counted by checks() instead.
        QCOMPARE(summary.games(), 3);
        QCOMPARE(summary.checks(), 1);
        QCOMPARE(summary.coverage(), (QMap<DevelopmentalSection, int>{{DevelopmentalSection::language, 2},
                                                                      {DevelopmentalSection::attention, 1}}));
        // The slice without a section comes last, although its row is the newest and its count
        // equals that of attention. The slices add up to the four practice rows.
        QCOMPARE(PracticeSlice::fromReport(summary),
                 (QList<PracticeSlice>{{DevelopmentalSection::language, 2, QColor::fromRgba(0xFF91DDFF)},
                                       {DevelopmentalSection::attention, 1, QColor::fromRgba(0xFF88DED2)},
                                       {std::nullopt, 1, QColor::fromRgba(0xFFB6BAC9)}}));
    }

    void daysAreLocal()
    {
        // Yesterday is 9 June. The rows at 23:30 on 8 June and 00:30 on 9 June are an hour apart
        // but belong to two days; grouping by UTC date would put both on 8 June.
        const QDate yesterday = now().date().addDays(-1);
        const auto summary = summaryOf({learning_rows::practice("late", QDateTime(yesterday.addDays(-1), QTime(23, 30))),
                                        learning_rows::practice("early", QDateTime(yesterday, QTime(0, 30))),
                                        learning_rows::practice("early-2", QDateTime(yesterday, QTime(0, 45))),
                                        learning_rows::check("c", QDateTime(now().date(), QTime(9, 0)))});
        // The active days are 8 and 9 June. Today has just a check, which does not make a day
        // active.
        QCOMPARE(summary.activeDays(), 2);
        // Month and day carry no leading zeros, so these texts do not sort by date.
        QCOMPARE(LearningProgressSummary::day(QDateTime(QDate(2025, 3, 5), QTime(0, 30))), QStringLiteral("2025-3-5"));
        // 23:30 UTC on the 4th is already the 5th here.
        QCOMPARE(LearningProgressSummary::day(QDateTime(QDate(2025, 3, 4), QTime(23, 30), Qt::UTC)),
                 QStringLiteral("2025-3-5"));

        const QList<std::pair<QDate, int>> week = summary.week(now());
        // Days without practice stay in the list with a zero, so it has seven entries running from
        // 4 June to today. Index 4 is therefore 8 June and index 5 is 9 June.
        QCOMPARE(week.size(), 7);
        QCOMPARE(week.constLast().first, now().date());
        QCOMPARE(week.constFirst().first, now().date().addDays(-6));
        QCOMPARE(week.at(4), std::make_pair(yesterday.addDays(-1), 1));
        QCOMPARE(week.at(5), std::make_pair(yesterday, 2));
        // Checks are not practice.
        QCOMPARE(week.at(6), std::make_pair(now().date(), 0));
    }
};

// Because the Q_OBJECT class is defined in a .cpp, the moc output is included below, after the
// full class definition it relies on.
KESTROVA_GUILESS_TEST_MAIN(LearningProgressSummaryTest)
#include "learning_progress_summary_test.moc"

/*
 * Checks how a lesson's end-of-lesson summary is built from three sources: a reward account with
 * an optional issued session, an account read back from a store, and plain local scoring. Helpers
 * in the unnamed namespace build matching account and session fixtures and flatten label/value
 * rows into text, so one comparison covers wording and order together. Most tests are
 * table-driven: a _data slot fills rows and the slot of the same name runs once per row. The
 * account re-read test replaces the owner lookup of a singleton store, so it has to reset that
 * store before it ends.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "local/reward_docs.h"
#include "test_environment.h"
#include "test_metatypes.h"

#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/lessons/player/lesson_summary.h"

#include <QTest>

#include <memory>

namespace {

// The same owner text goes into session parsing, the store's owner lookup and the save call, so
// what is written under it can be found again by the read.
const QString kSummaryOwner = QStringLiteral("[\"u1\",\"t1\",\"centre-1\"]");

// Puts the whole total under lesson XP and sets arcade XP to 0, so the parts add up to the total:
// 150 becomes 150 + 0.
RewardAccountSnapshot summaryAccount(qint64 totalXp, int dayStreak)
{
    const RewardDocs docs = RewardDocs::centreLearner()
                                .withPolicy()
                                .withProgress(dayStreak)
                                .set(QStringLiteral("account.xp.total"), totalXp)
                                .set(QStringLiteral("account.xp.lesson"), totalXp)
                                .set(QStringLiteral("account.xp.arcade"), 0);
    return RewardAccountSnapshot::fromJson(docs.map(), docs.requestedId(), RewardDocs::kTenant);
}

QVariantMap summaryIssued(const QString &path, int count)
{
    return QVariantMap{{"assetPath", path},
                       {"assetSha256", RewardDocs::hex64(QLatin1Char('1'))},
                       {"contentHash", RewardDocs::hex64(QLatin1Char('2'))},
                       {"questionCount", qlonglong(count)}};
}

// An issued session of three sections; without assessments only eye kinetics is played.
LessonRewardSession summarySession(bool withAssessments)
{
    // These figures (150 XP, streak 3) differ from the account the summary test passes in (1240
    // XP, streak 4), so a summary that took its rank, streak or total from the session's account
    // would fail.
    const RewardAccountSnapshot account = summaryAccount(150, 3);
    // The played sections and the assessments map below must agree: reading and spelling appear in
    // both or in neither.
    const QStringList sections = withAssessments
        ? QStringList{QStringLiteral("eye_kinetics"), QStringLiteral("reading"), QStringLiteral("spelling")}
        : QStringList{QStringLiteral("eye_kinetics")};
    const QVariantMap manifest = lessonRewardManifest(QStringLiteral("English"), 3, QStringLiteral("Cat Tale"),
                                                      QStringLiteral("ML51"), std::nullopt, std::nullopt, std::nullopt,
                                                      sections);
    QVariantMap assessments;
    // With the flag off the map stays empty but is still present in the document. That is the case
    // in which the summary reports completionOnly as true.
    if (withAssessments) {
        assessments = {{"reading", summaryIssued(QStringLiteral("assets/LEVEL3/Cat Tale.BGP"), 3)},
                       {"spelling", summaryIssued(QStringLiteral("assets/LEVEL3/Cat Tale.SPL"), 5)}};
    }
    // The expiry is the issue time plus 86400000 ms, exactly one day. The assignment id is present
    // as an explicit null rather than left out.
    const QVariantMap document{
        {"sessionId", "s-1"},
        {"assignmentId", QVariant::fromValue(nullptr)},
        {"accountId", RewardDocs::hex64(QLatin1Char('a'))},
        {"schemeId", "scheme-1"},
        {"migrationId", RewardDocs::hex64(QLatin1Char('b'))},
        {"policyFingerprint", RewardDocs::hex64(QLatin1Char('d'))},
        {"issuedAtMs", 1000LL},
        {"expiresAtMs", 1000LL + 86400000LL},
        {"manifest", manifest},
        {"assessments", assessments},
    };
    // The manifest is passed on its own as well as inside the document, and "s-1" is repeated as
    // the session id, so both copies must stay equal if either is edited.
    return LessonRewardSession::parse(document, account, std::nullopt, manifest, kSummaryOwner, QStringLiteral("s-1"));
}

// Turns each row into "label = value", so a failed comparison shows readable text.
QStringList summaryRowTexts(const QList<LessonSummaryRow> &rows)
{
    QStringList texts;
    for (const LessonSummaryRow &row : rows)
        texts.append(row.first + QStringLiteral(" = ") + row.second);
    return texts;
}

// Takes the label from the rank service instead of fixing it here, so a change to rank names or
// thresholds does not break these tests.
QString rankLabelOf(qint64 xp)
{
    return GamificationService().computeRank(xp).label();
}

} // namespace

class LessonSummaryTest : public QObject
{
    Q_OBJECT

private slots:
    void rewardSummary_data()
    {
        QTest::addColumn<int>("session"); // 0 none, 1 issued with assessments, 2 issued without
        QTest::addColumn<std::optional<QString>>("note");
        QTest::addColumn<qint64>("pendingSections");
        QTest::addColumn<qint64>("unavailableSections");
        QTest::addColumn<QString>("status");
        // Kept apart from the status column because the two differ when there is no session: the
        // row shows the note or a fallback sentence, while the map says "Practice results saved".
        QTest::addColumn<QString>("mapStatus");
        QTest::addColumn<bool>("completionOnly");

        const QString pending = QStringLiteral("Saved sections: some rewards pending");
        QTest::newRow("one section pending") << 1 << std::optional<QString>() << qint64(1) << qint64(0) << pending
                                             << pending << false;
        // Both counts are non-zero here, so this row fixes the precedence: one pending section
        // hides two unavailable ones.
        QTest::newRow("pending wins over unavailable")
            << 1 << std::optional<QString>() << qint64(1) << qint64(2) << pending << pending << false;
        const QString unavailable = QStringLiteral("Saved sections: some rewards unavailable");
        QTest::newRow("a section unavailable")
            << 1 << std::optional<QString>() << qint64(0) << qint64(1) << unavailable << unavailable << false;
        const QString saved = QStringLiteral("Section rewards already saved");
        QTest::newRow("all settled") << 1 << std::optional<QString>() << qint64(0) << qint64(0) << saved << saved
                                     << false;
        // Same counts and texts as the settled row above; only completionOnly changes, which ties
        // that flag to the missing assessments.
        QTest::newRow("issued without assessments")
            << 2 << std::optional<QString>() << qint64(0) << qint64(0) << saved << saved << true;
        const QString note = QStringLiteral("Practice selected: results save and sync, without XP or Revez.");
        QTest::newRow("practice with a note") << 0 << std::optional<QString>(note) << qint64(0) << qint64(0) << note
                                              << QStringLiteral("Practice results saved") << false;
        QTest::newRow("no session and no note")
            << 0 << std::optional<QString>() << qint64(0) << qint64(0)
            << QStringLiteral("This lesson has no issued reward session.") << QStringLiteral("Practice results saved")
            << false;
    }

    void rewardSummary()
    {
        QFETCH(int, session);
        QFETCH(std::optional<QString>, note);
        QFETCH(qint64, pendingSections);
        QFETCH(qint64, unavailableSections);
        QFETCH(QString, status);
        QFETCH(QString, mapStatus);
        QFETCH(bool, completionOnly);

        // Mode 0 gives no session, 1 gives one with assessments, and 2 makes the comparison false
        // and so gives one without them.
        const std::optional<LessonRewardSession> rewardSession =
            session == 0 ? std::nullopt : std::optional(summarySession(session == 1));
        // The amounts are the same for every row, so differences in the result come from the
        // section counts, the session and the note. All the values are distinct, which exposes a
        // mix-up between receipt and pending figures.
        LessonRewardFigures figures;
        figures.receiptXp = 9;
        figures.receiptRevezUnits = 2500;
        figures.pendingSections = pendingSections;
        figures.unavailableSections = unavailableSections;
        figures.pendingXp = 15;
        figures.pendingRevezUnits = 1500;

        const LessonSummary summary = LessonSummary::forAccount(summaryAccount(1240, 4), rewardSession, note, figures);

        QStringList rows{QStringLiteral("Reward scheme = XP records progress. Revez is a separate capped reward."),
                         QStringLiteral("Reward status = ") + status};
        // The estimate depends on the section count, not on the amounts: pendingXp is 15 in every
        // row, yet the line is expected only when a section is pending. 1500 units are printed as
        // 1.5 Revez, so 1000 units make one.
        if (pendingSections > 0)
            rows.append(QStringLiteral("Estimated pending rewards = +15 XP · 1.5 Revez. Spend after sync confirms it."));
        QCOMPARE(summaryRowTexts(summary.statisticsRows), rows);
        // The list is extended, not rebuilt, because resultRows() is expected to repeat the
        // statistics rows first and then add rank, streak and total.
        rows << QStringLiteral("Rank = ") + rankLabelOf(1240) << QStringLiteral("Streak = 4 days")
             << QStringLiteral("Total XP = 1240");
        QCOMPARE(summaryRowTexts(summary.resultRows()), rows);
        QVERIFY(summary.achievements.isEmpty());
        QVERIFY(summary.bonusRows.isEmpty());
        // The headline XP is the receipt's 9, not the pending 15 or the account total of 1240.
        QCOMPARE(summary.xpShown, qint64(9));
        QVERIFY(!summary.unlockMessage());

        // QVERIFY leaves the function on failure, so the dereference below is reached only when a
        // status exists.
        QVERIFY(summary.rewardStatus);
        QVariantMap expected{{"newScheme", true},
                             {"pendingSections", pendingSections},
                             {"pendingXp", qint64(15)},
                             {"pendingRevezUnits", qint64(1500)},
                             {"status", mapStatus},
                             {"completionOnly", completionOnly}};
        // The key must be absent without a session, not zero, since the whole maps are compared.
        if (rewardSession)
            expected.insert(QStringLiteral("awardedUnits"), qint64(2500));
        QCOMPARE(*summary.rewardStatus, expected);
    }

    void accountReRead_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<qint64>("totalXp");
        QTest::addColumn<int>("streak");

        // Both sources are present with different figures, so 300 and 6 can only come from the
        // store.
        QTest::newRow("stored account wins") << true << true << qint64(300) << 6;
        QTest::newRow("fallback to the account stage") << false << true << qint64(1240) << 4;
        QTest::newRow("no account known") << false << false << qint64(0) << 0;
    }

    void accountReRead()
    {
        QFETCH(bool, stored);
        QFETCH(bool, fallback);
        QFETCH(qint64, totalXp);
        QFETCH(int, streak);

        DatabaseFixture fixture;
        RewardAccountStore &store = RewardAccountStore::instance();
        // The lambda captures nothing and reads a namespace-level constant, so the coroutine holds
        // no reference to a closure that might already be gone when it runs.
        store.resetForTesting([]() -> QCoro::Task<std::optional<QString>> { co_return kSummaryOwner; });
        if (stored)
            QVERIFY(awaitTask(store.save(RewardDocs::kLearner, kSummaryOwner, summaryAccount(300, 6))));

        const LessonSummary summary = awaitTask(LessonSummary::readForAccount(
            RewardDocs::kLearner, fallback ? std::optional(summaryAccount(1240, 4)) : std::nullopt, std::nullopt,
            std::nullopt, LessonRewardFigures{}));
        // Runs before the comparisons because a failing QCOMPARE returns at once and would skip
        // it, leaving this test's owner lookup in the shared store.
        store.resetForTesting();

        QCOMPARE(summary.totalXp, totalXp);
        QCOMPARE(summary.streak, streak);
        QCOMPARE(summary.rank.label(), rankLabelOf(totalXp));
    }

    void localScoring()
    {
        LessonScoringOutcome scoring;
        scoring.statisticsRows = {{QStringLiteral("Accuracy"), QStringLiteral("80%")}};
        // The three bonuses add up to the xpEarned value set below: 20 + 30 + 12 = 62.
        scoring.bonusRows = {{QStringLiteral("Lesson Complete"), 20},
                             {QStringLiteral("Accuracy Bonus (80%)"), 30},
                             {QStringLiteral("Improvement Bonus (+5%)"), 12}};
        scoring.achievements = {QStringLiteral("STREAK_3"), QStringLiteral("X_NEW")};
        scoring.streak = 4;
        scoring.newTotalXp = 1240;
        scoring.xpEarned = 62;

        LessonSummary summary = LessonSummary::forLocalScoring(scoring, std::nullopt);
        // Fixes the full order: statistics, then rank, streak and total, then bonuses. Each bonus
        // label gains " XP" and its amount a plus sign.
        QCOMPARE(summaryRowTexts(summary.resultRows()),
                 QStringList({QStringLiteral("Accuracy = 80%"), QStringLiteral("Rank = ") + rankLabelOf(1240),
                              QStringLiteral("Streak = 4 days"), QStringLiteral("Total XP = 1240"),
                              QStringLiteral("Lesson Complete XP = +20"),
                              QStringLiteral("Accuracy Bonus (80%) XP = +30"),
                              QStringLiteral("Improvement Bonus (+5%) XP = +12")}));
        QCOMPARE(summary.xpShown, qint64(62));
        QCOMPARE(summary.achievementLabels(), QStringList({QStringLiteral("3-Day Streak"), QStringLiteral("X_NEW")}));
        QVERIFY(!summary.rewardStatus);

        // The first summary had no rank set and derived it from the 1240 total. A rank supplied by
        // scoring must take precedence over that.
        scoring.rank = RankInfo{7};
        summary = LessonSummary::forLocalScoring(scoring, std::nullopt);
        QCOMPARE(summary.rank.rank, qint64(7));
    }

    void unlockMessage_data()
    {
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<bool>("levelUp");
        QTest::addColumn<std::optional<QString>>("expected");

        // The level number appears only in the level-up text; the next-story text names just the
        // story.
        QTest::newRow("new level") << true << true << std::optional<QString>(QStringLiteral("Level 3 unlocked!\nfrog-pond"));
        QTest::newRow("next story") << true << false
                                    << std::optional<QString>(QStringLiteral("Next story unlocked: frog-pond"));
        QTest::newRow("nothing unlocked") << false << false << std::optional<QString>();
    }

    void unlockMessage()
    {
        QFETCH(bool, unlocked);
        QFETCH(bool, levelUp);
        QFETCH(std::optional<QString>, expected);

        LessonScoringOutcome scoring;
        // The level and story are filled in even when nothing is unlocked, so the empty result
        // must come from the first flag.
        scoring.unlock = UnlockResult{unlocked, levelUp, 3, QStringLiteral("frog-pond"), 0};
        QCOMPARE(LessonSummary::forLocalScoring(scoring, std::nullopt).unlockMessage(), expected);
    }

    void achievementLabels_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("label");
        QTest::newRow("first lesson") << "FIRST_LESSON" << "First Lesson";
        QTest::newRow("streak 3") << "STREAK_3" << "3-Day Streak";
        QTest::newRow("streak 7") << "STREAK_7" << "7-Day Streak";
        QTest::newRow("streak 14") << "STREAK_14" << "14-Day Streak";
        QTest::newRow("xp 1000") << "XP_1000" << "1,000 XP";
        QTest::newRow("perfect comprehension") << "PERFECT_COMP" << "Perfect Comprehension";
        QTest::newRow("perfect spelling") << "PERFECT_SPELLING" << "Perfect Spelling";
        QTest::newRow("level up") << "LEVEL_UP" << "Level Up";
        // Codes without a label are returned unchanged, and matching is exact, so the lower-case
        // code in the next row also comes back as it is.
        QTest::newRow("unknown code") << "X_NEW" << "X_NEW";
        QTest::newRow("case matters") << "first_lesson" << "first_lesson";
    }

    void achievementLabels()
    {
        QFETCH(QString, code);
        QFETCH(QString, label);
        QCOMPARE(LessonSummary::achievementLabel(code), label);
    }

    void receiptMapping_data()
    {
        QTest::addColumn<std::optional<QVariantMap>>("receipt");
        QTest::addColumn<std::optional<QVariantMap>>("expected");

        const QVariantMap receipt{{"xpAwarded", 62}, {"revezAwardedUnits", 1500}, {"reason", "eligible"}};
        QVariantMap mapped = receipt;
        // Inserting a map merges it, so the receipt's own keys remain. awardedUnits repeats
        // revezAwardedUnits (1500) and status repeats reason ("eligible").
        mapped.insert({{"newScheme", true}, {"awardedUnits", 1500}, {"status", "eligible"}});
        QTest::newRow("lesson receipt") << std::optional(receipt) << std::optional(mapped);

        const QVariantMap earlier{{"awarded", 3}, {"eligible", true}, {"base", 2}, {"accuracyBonus", 1}};
        QTest::newRow("earlier scheme kept") << std::optional(earlier) << std::optional(earlier);
        // Has revezAwardedUnits but gains no awardedUnits, which shows that a map already marked
        // newScheme is not converted a second time.
        const QVariantMap current{{"newScheme", true}, {"revezAwardedUnits", 9}, {"status", "capped"}};
        QTest::newRow("already current scheme") << std::optional(current) << std::optional(current);
        QTest::newRow("no receipt") << std::optional<QVariantMap>() << std::optional<QVariantMap>();
    }

    void receiptMapping()
    {
        QFETCH(std::optional<QVariantMap>, receipt);
        QFETCH(std::optional<QVariantMap>, expected);
        // Checks the mapping directly and again through forLocalScoring, so the summary must apply
        // the same conversion to the receipt it is given.
        QCOMPARE(LessonSummary::celebrationRewardStatus(receipt), expected);
        QCOMPARE(LessonSummary::forLocalScoring(LessonScoringOutcome{}, receipt).rewardStatus, expected);
    }
};

// The class is declared in a source file, so its moc output has to be included below, after the
// class definition, for Q_OBJECT to link.
KESTROVA_GUILESS_TEST_MAIN(LessonSummaryTest)
#include "lesson_summary_test.moc"

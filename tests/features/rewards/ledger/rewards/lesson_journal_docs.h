/*
 * Builds the lesson session, answers and claim result that the journal tests and their child
 * process share. The session document is put together from fixed values and then passed through
 * LessonRewardSession::parse, and the claim result is parsed against that same session. Since both
 * sides call these helpers with the same constants, they can work on matching data without handing
 * it to each other.
 */
#pragma once

#include "local/reward_docs.h"

#include "features/rewards/ledger/rewards/lesson_reward_session.h"

// The lesson both sides of the journal tests play: level 3 "Cat Tale" with eye kinetics,
// perceptual spelling (3 questions), reading (3 questions) and spelling (5 questions).
inline const QString kJournalOwner = QStringLiteral("[\"u1\",\"t1\",\"centre-1\"]");
inline const QString kJournalLearner = QStringLiteral("amy");
inline const QString kJournalSession = QStringLiteral("s-1");

// One entry of the document's assessments. The two hash fields are the same for each path, so
// entries differ only in path and count. The cast stores the count as a 64-bit integer in the
// QVariant.
inline QVariantMap journalIssued(const QString &path, int count)
{
    return QVariantMap{{"assetPath", path},
                       {"assetSha256", RewardDocs::hex64(QLatin1Char('1'))},
                       {"contentHash", RewardDocs::hex64(QLatin1Char('2'))},
                       {"questionCount", qlonglong(count)}};
}

// The verified session document of `sessionId`, as the coordinator saves it.
inline QVariantMap journalSessionDocument(const QString &sessionId = kJournalSession, qlonglong issuedAtMs = 1000)
{
    const RewardDocs docs = RewardDocs::centreLearner(kJournalLearner).withPolicy();
    const RewardAccountSnapshot account = RewardAccountSnapshot::fromJson(docs.map(), docs.requestedId(), RewardDocs::kTenant);
    // Used twice: inside the document and as the manifest that parse is given to compare with, so
    // the two agree by construction.
    const QVariantMap manifest = lessonRewardManifest("English", 3, "Cat Tale", "ML51", std::nullopt, std::nullopt, std::nullopt,
                                                      {"eye_kinetics", "perceptual_spelling", "reading", "spelling"});
    // The assignment id is present with a null value, which is not the same as leaving the key
    // out. The session lasts one day: issued at 1000, it expires at 86401000.
    const QVariantMap document{
        {"sessionId", sessionId},
        {"assignmentId", QVariant::fromValue(nullptr)},
        {"accountId", RewardDocs::hex64(QLatin1Char('a'))},
        {"schemeId", "scheme-1"},
        {"migrationId", RewardDocs::hex64(QLatin1Char('b'))},
        {"policyFingerprint", RewardDocs::hex64(QLatin1Char('d'))},
        {"issuedAtMs", issuedAtMs},
        {"expiresAtMs", issuedAtMs + 86400000},
        {"manifest", manifest},
        {"assessments", QVariantMap{{"perceptual_spelling", journalIssued("assets/PERSEP/Pspelling/DA1.SPL", 3)},
                                    {"reading", journalIssued("assets/LEVEL3/Cat Tale.BGP", 3)},
                                    {"spelling", journalIssued("assets/LEVEL3/Cat Tale.SPL", 5)}}},
    };
    // Returns the document as the parsed session holds it, not the map built above.
    return LessonRewardSession::parse(document, account, std::nullopt, manifest, kJournalOwner, sessionId).document();
}

// The spelling answer the crash child gives to question `index`.
inline QString journalChildAnswer(int index)
{
    // Depends on the index alone, so question 2 gets "word-2" in whichever process asks.
    return QStringLiteral("word-%1").arg(index);
}

// A verified result of an eye kinetics claim of the journal's session (1 XP, 2500 units).
inline LessonRewardResult journalClaimResult()
{
    // Repeats the account set-up of journalSessionDocument; the two have to stay alike, because
    // the session below is parsed against this account.
    const RewardDocs docs = RewardDocs::centreLearner(kJournalLearner).withPolicy();
    const RewardAccountSnapshot account = RewardAccountSnapshot::fromJson(docs.map(), docs.requestedId(), RewardDocs::kTenant);
    const LessonRewardSession session = LessonRewardSession::parse(journalSessionDocument(), account, std::nullopt,
                                                                   journalSessionDocument().value("manifest").toMap(),
                                                                   kJournalOwner, kJournalSession);
    // Derived from the session and the section, then used for both eventId and referenceId in the
    // receipt.
    const QString eventId = LessonRewardResult::eventId(kJournalSession, QStringLiteral("eye_kinetics"));
    // The figures agree with each other: totalXp 150 is lessonXp 100 plus arcadeXp 50, and the
    // 2500 units proposed are all awarded with none spent. Keep such sums intact when changing a
    // number.
    const QVariantMap receipt{
        {"xpAwarded", 1LL},        {"revezAwardedUnits", 2500LL}, {"revezProposedUnits", 2500LL}, {"revezSpentUnits", 0LL},
        {"accountRevision", 5LL},  {"balanceRevezUnits", 700LL},  {"totalXp", 150LL},            {"lessonXp", 100LL},
        {"arcadeXp", 50LL},        {"dayStreak", 0LL},            {"eventId", eventId},           {"referenceId", eventId},
        {"schemaVersion", 1LL},    {"kind", "award"},             {"source", "journey"},          {"accountId", account.accountId()},
        {"schemeId", account.schemeId()}, {"migrationId", account.migrationId()}, {"policyId", "policy-1"},
        {"policyFingerprint", RewardDocs::hex64(QLatin1Char('d'))}, {"reason", "eligible"}, {"earnedAchievements", QVariantList{}},
    };
    return LessonRewardResult::parse(QVariantMap{{"receipt", receipt}, {"rewardAccount", docs.map()}, {"replayed", false}}, account,
                                     QStringLiteral("eye_kinetics"), session, kJournalLearner);
}

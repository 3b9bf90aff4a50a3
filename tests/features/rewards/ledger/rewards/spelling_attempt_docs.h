/*
 * Builds the lesson reward session that the spelling attempt tests play, with fixed learner,
 * session and owner values so that separate processes address the same journal row.
 * attemptSession() turns an AttemptIssue into a manifest, one assessment and a session document,
 * then passes them through LessonRewardSession::parse. Unless a digest is given, it hashes the
 * asset itself, so the asset bundle root must be set before the call.
 */
#pragma once

#include "local/reward_docs.h"

#include "platform/assets/asset_manifest_cache.h"
#include "features/rewards/ledger/rewards/lesson_reward_session.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"

#include <QCryptographicHash>

// The sessions both sides of the spelling attempt tests play, over the fixture bundle.
inline const QString kAttemptBundle = QStringLiteral(":/spelling_attempt_fixture");
inline const QString kAttemptLearner = QStringLiteral("amy");
inline const QString kAttemptSession = QStringLiteral("attempt-s-1");

inline QString attemptOwner()
{
    return RewardAccountStore::scopeKeyFor(QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("centre-1"));
}

inline QString attemptDigest(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// What a session issues for one section.
struct AttemptIssue
{
    QString section = QStringLiteral("spelling");
    QString story = QStringLiteral("S");
    QString ticketGroup = QStringLiteral("1");
    // Also sets how many local answer keys a prepared session carries.
    qlonglong questionCount = 10;
    // The digest the assessment names; empty: the bundle file's own.
    QString digest;
    // When true, the document also carries the local preparation marker and answer keys.
    bool prepared = false;
    QStringList ticketLetters;
};

// A verified session document issuing `issue`'s section.
inline LessonRewardSession attemptSession(const AttemptIssue &issue)
{
    const RewardDocs docs = RewardDocs::centreLearner(kAttemptLearner).withPolicy();
    const RewardAccountSnapshot account = RewardAccountSnapshot::fromJson(docs.map(), docs.requestedId(), RewardDocs::kTenant);
    const QVariantMap manifest = lessonRewardManifest("English", 3, issue.story, "ML51", std::nullopt, std::nullopt,
                                                      issue.ticketGroup, {issue.section});
    // The path may have a fragment after '#'. Only the part before it names the file to load, so
    // the digest covers the whole file: "a.json#x" would load "a.json".
    const QString path = lessonAssessmentAssetPath(manifest, issue.section);
    QVariantMap assessment{{"assetPath", path},
                           {"assetSha256", issue.digest.isEmpty()
                                               ? attemptDigest(AssetManifestCache::loadAsset(path.section(u'#', 0, 0)))
                                               : issue.digest},
                           {"contentHash", RewardDocs::hex64(QLatin1Char('2'))},
                           {"questionCount", issue.questionCount}};
    // The entry is left out entirely when there are no letters, rather than stored as an empty
    // list.
    if (!issue.ticketLetters.isEmpty())
        assessment.insert("ticketLetters", QVariant(issue.ticketLetters).toList());
    // The validity window runs from 1000 to 86401000 ms, exactly one day.
    QVariantMap document{
        {"sessionId", kAttemptSession},
        {"assignmentId", QVariant::fromValue(nullptr)},
        {"accountId", RewardDocs::hex64(QLatin1Char('a'))},
        {"schemeId", "scheme-1"},
        {"migrationId", RewardDocs::hex64(QLatin1Char('b'))},
        {"policyFingerprint", RewardDocs::hex64(QLatin1Char('d'))},
        {"issuedAtMs", qlonglong(1000)},
        {"expiresAtMs", qlonglong(1000 + 86400000)},
        {"manifest", manifest},
        {"assessments", QVariantMap{{issue.section, assessment}}},
    };
    if (issue.prepared) {
        QVariantList keys;
        // Keys are numbered from zero, one per question: a count of 10 gives key-0 to key-9.
        for (qlonglong i = 0; i < issue.questionCount; ++i)
            keys << QStringLiteral("key-%1").arg(i);
        document.insert("localPreparation", LessonRewardSession::kLocalPreparation);
        document.insert("unavailableAssessments", QVariantList());
        document.insert("localAnswerKeys", QVariantMap{{issue.section, keys}});
    }
    // The manifest and session id passed here are the ones written into the document, so the two
    // agree.
    return LessonRewardSession::parse(document, account, std::nullopt, manifest, attemptOwner(), kAttemptSession);
}

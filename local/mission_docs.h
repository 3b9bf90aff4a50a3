#pragma once

#include "local/reward_docs.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class RewardAccountSnapshot;

// Issued space missions and their finish answers for tests, as ExactJson::parse gives them
// (integers as qlonglong). Fingerprints are made with contentHash, as the service signs them.
class MissionDocs
{
public:
    static const QString kSessionId; // "mission-session-1"

    // What the mission screen asks with.
    static QVariantMap selection(const QString &game = QStringLiteral("word_rocket"), int band = 2,
                                 const QString &contentVersion = QStringLiteral("arcade-missions-v1"),
                                 const QString &language = QStringLiteral("en"));
    // "arcade-cognitive-v2" of `game` with the band of `track` and `level`.
    static QVariantMap cognitiveSelection(const QString &game, int track, int level);
    // The stage binding of a cognitive mission.
    static QVariantMap arcadeStage(const QString &game, int track, int level, int stage = 1);

    // A valid trial number `index` of `game`: texts with the answer among three options (a boolean
    // target in "space_radar"); with `cognitiveStep`, the cognitive fields and the game's patterns.
    static QVariantMap trial(int index, const QString &game, std::optional<int> cognitiveStep = std::nullopt);
    // Eight such trials.
    static QVariantList trials(const QString &game, std::optional<int> cognitiveStep = std::nullopt);
    // "cg2:" and one cell made from `n` (different for n below 144).
    static QString pattern(int n);

    static QString contentFingerprint(const QVariantMap &selection, const QVariantList &trials);

    // A mission issued to `account` (which has a policy) for `selection`: ids, the producer
    // fingerprint, times 1000 and 2000, the trials and their content fingerprint. A cognitive
    // selection needs `stage` (the binding its band was made from).
    static QVariantMap session(const RewardAccountSnapshot &account, const QVariantMap &selection,
                               const QString &sessionId = kSessionId, const std::optional<QVariantMap> &stage = std::nullopt);
    static QVariantMap cognitiveSession(const RewardAccountSnapshot &account, const QString &game, int track, int level,
                                        const QString &sessionId = kSessionId);
    // The document with its content fingerprint made again for `selection` (after an edit).
    static QVariantMap resigned(QVariantMap session, const QVariantMap &selection);

    // The finish answer of a mission: a receipt that agrees with `updated` (the account after the
    // award), with `reason`.
    static QVariantMap finish(const RewardDocs &updated, const QString &sessionId, qint64 xp, qint64 revezUnits,
                              const QString &reason = QStringLiteral("eligible"));
};

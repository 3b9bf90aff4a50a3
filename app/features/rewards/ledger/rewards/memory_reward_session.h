#pragma once

#include "features/rewards/ledger/rewards/issued_round_document.h"
#include "features/services/game_kit/rules/memory_timed_challenge.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// The device's verified copy of one memory board the rewards service issued. Immutable; made only
// by parse(), from a start answer or from its own toJson() form.
class MemoryRewardSession : public IssuedRoundDocument
{
public:
    static constexpr int kMaximumMoves = 4096;

    // `answer` as ExactJson::parse gives it; `challengeVersion` is none for an untimed board.
    // FormatException "Unexpected timed Memory session", "Invalid timed Memory session", "Invalid
    // timed Memory board" or "The reward board could not be verified.".
    static MemoryRewardSession parse(const QVariantMap &answer, const RewardAccountSnapshot &account, const QString &cardMode,
                                     const std::optional<QString> &challengeVersion, int level, const QString &ownerScope,
                                     int pairs, const QString &requestId);

    int maximumMoves() const override { return kMaximumMoves; }

    QList<int> board() const;
    // None when the document's symbols is not a list.
    std::optional<QStringList> symbols() const;
    // None on an untimed board; a refused step or phase throws the challenge's own ArgumentError.
    std::optional<MemoryTimedChallenge> challenge() const;

private:
    MemoryRewardSession(QVariantMap document, QString ownerScope)
        : IssuedRoundDocument(std::move(document), std::move(ownerScope)) {}
};

// The verified answer to finishing a memory board: the receipt and the updated reward account.
class MemoryRewardResult : public IssuedRoundResult
{
public:
    // FormatException "The Memory reward receipt could not be verified.", or the account's own
    // error for its "rewardAccount".
    static MemoryRewardResult parse(const QVariantMap &answer, const RewardAccountSnapshot &account,
                                    const MemoryRewardSession &session, const QString &playerId);

    // The play time the service confirmed on a timed board.
    std::optional<qint64> elapsedMs() const { return m_elapsedMs; }
    const RewardAccountSnapshot &account() const { return rewardAccount(); }

private:
    MemoryRewardResult(std::optional<qint64> elapsedMs, RewardAccountSnapshot account, QVariantMap receipt)
        : IssuedRoundResult(std::move(account), std::move(receipt)), m_elapsedMs(elapsedMs) {}

    std::optional<qint64> m_elapsedMs;
};

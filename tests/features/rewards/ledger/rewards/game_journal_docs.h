/*
 * Supplies the round, player, owner and moves that the child process and the tests share. The
 * tests rebuild the same values in their own process and compare them byte for byte with what the
 * child stored.
 */
#pragma once

#include "features/rewards/ledger/rewards/issued_reward_session.h"

#include <QVariantMap>

// The rounds both sides of the game journal tests play: an issued round with a chosen move limit.
inline const QString kGameJournalOwner = QStringLiteral("[\"u1\",\"t1\",\"centre-1\"]");
inline const QString kGameJournalPlayer = QStringLiteral("amy");

class TestIssuedRound : public IssuedRewardSession
{
public:
    explicit TestIssuedRound(int maximumMoves = 10, QString id = QStringLiteral("round-1"),
                             QString owner = kGameJournalOwner, QString word = QStringLiteral("cat"))
        : m_maximumMoves(maximumMoves), m_id(std::move(id)), m_owner(std::move(owner)), m_word(std::move(word)) {}

    QString id() const override { return m_id; }
    QString ownerScope() const override { return m_owner; }
    int maximumMoves() const override { return m_maximumMoves; }
    QVariantMap toJson() const override
    {
        // The issue time is fixed because the journal refuses a second save whose text differs
        // from the first.
        return QVariantMap{{"sessionId", m_id}, {"ownerScope", m_owner}, {"words", QVariantList{QVariantMap{{"text", m_word}}}},
                           {"issuedAtMs", qlonglong(1000)}};
    }

private:
    int m_maximumMoves;
    QString m_id;
    QString m_owner;
    QString m_word;
};

// The move the child journals at `index`.
inline QVariant gameJournalChildMove(int index)
{
    // Index 1 gives "word1" with revealed true, index 2 gives "word2" with revealed false.
    return QVariantMap{{"input", QStringLiteral("word%1").arg(index)}, {"revealed", index % 2 == 1}};
}

#pragma once

#include "features/rewards/ledger/rewards/issued_round_document.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

// A verified word round of the spelling bee or the word mystery, issued by the rewards service. It
// exists only in verified form.
class WordRewardSession : public IssuedRoundDocument
{
public:
    // Verifies the service's (or the journal's stored) document against the learner's account, the
    // selection the game asked for and the start's request id. Throws FormatException "The issued
    // word round could not be verified.", "Invalid issued word." or "The issued content changed.".
    static WordRewardSession parse(const QVariantMap &document, const RewardAccountSnapshot &account,
                                   const QString &ownerScope, const QVariantMap &selection, const QString &requestId);

    // The bee: one move per issued word; the mystery: 860 for a ten-word stage, else 86.
    int maximumMoves() const override;

    // "bee" or "diraziru".
    QString game() const;
    bool diraziruStage() const;
    QVariantList words() const;

    // The finish request's evidence from the journalled moves in play order. A stage round throws
    // FormatException "Invalid stage evidence" for a malformed or out-of-order move and StateError
    // "Finish all ten words." while a word has no letter.
    QVariantMap evidence(const QVariantList &moves) const;

    bool operator==(const WordRewardSession &other) const;

private:
    WordRewardSession(QVariantMap document, QString ownerScope)
        : IssuedRoundDocument(std::move(document), std::move(ownerScope)) {}
};

// The verified answer to a word round's finish: the learner's account after the award and the
// receipt, kept whole.
class WordRewardResult : public IssuedRoundResult
{
public:
    // Throws FormatException "The word reward receipt could not be verified.", or the account's own
    // error.
    static WordRewardResult parse(const QVariantMap &answer, const RewardAccountSnapshot &priorAccount,
                                  const WordRewardSession &session, const QString &player);

private:
    WordRewardResult(RewardAccountSnapshot account, QVariantMap receipt)
        : IssuedRoundResult(std::move(account), std::move(receipt)) {}
};

/*
 * Fits the shared issued-round coordinator to the word games and words their result.
 * IssuedRoundCalls supplies the start and finish endpoints, the journal kind and the evidence
 * check, and the explicit instantiation then builds the coordinator from them.
 */
#include "features/rewards/ledger/rewards/word_reward_coordinator.h"

#include "features/rewards/ledger/rewards/issued_round_coordinator_impl.h"

// The word endpoints, the bee's one answer per word, and the start intent kept until the round
// is acknowledged.
template<>
struct IssuedRoundCalls<WordRewardSession>
{
    static inline const QString kKind = QStringLiteral("word");
    static constexpr WordRewardJournalKind kJournalKind{};
    static constexpr bool kKeepsStartIntent = true;
    static constexpr auto kStart = &ArcadeRewardRounds::startWordRewards;
    static constexpr auto kFinish = &ArcadeRewardRounds::finishWordRewards;

    // The unavailable code is enough by itself. A 400 or 404 counts only when the selection names
    // this one content version; an error without a status reads as 0 and matches neither.
    static bool notApproved(const ArcadeCloudException &error, const QVariantMap &selection)
    {
        const int status = error.statusCode().value_or(0);
        const QVariant version = selection.value(QStringLiteral("contentVersion"));
        return error.code().value_or(QString()) == QLatin1String("REWARDS_CONTENT_UNAVAILABLE")
            || ((status == 400 || status == 404) && version.typeId() == QMetaType::QString
                && version.toString() == QLatin1String("arcade-diraziru-v1"));
    }

    // Only "bee" needs one move per issued word: 9 moves for 10 words throw.
    static QVariantMap evidence(const WordRewardSession &session, const QVariantList &moves)
    {
        if (session.game() == QLatin1String("bee") && moves.size() != session.words().size())
            throw StateError(QStringLiteral("Finish every issued word."));
        return session.evidence(moves);
    }
};

// Must follow the specialization above, which has to be declared before its first use.
template class IssuedRoundCoordinator<WordRewardSession, WordRewardResult>;

QCoro::Task<> WordRewardCoordinator::acknowledgeStart()
{
    return acknowledgeOf(m_d);
}

QString WordRewardCoordinator::revezText(qint64 units)
{
    // Padding keeps the place value: 5 gives "005" and so "0.005". 1500 gives "500", cut to "5",
    // so "1.5"; the last digit always stays, so 2000 gives "2.0".
    QString fraction = QStringLiteral("%1").arg(units % 1000, 3, 10, QLatin1Char('0'));
    while (fraction.size() > 1 && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    return QString::number(units / 1000) + QLatin1Char('.') + fraction;
}

QString WordRewardCoordinator::resultLabel() const
{
    if (m_d->result)
        return QString::number(m_d->result->xp()) + QStringLiteral(" XP · ") + revezText(m_d->result->revezUnits())
            + QStringLiteral(" Revez");
    return m_d->notice.value_or(QStringLiteral("Practice result saved"));
}

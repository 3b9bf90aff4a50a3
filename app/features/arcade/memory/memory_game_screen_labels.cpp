/*
 * Turns the controller's state into the words and yes/no answers shown during play and on the
 * results panel. These const methods change nothing; they read the arguments, the current
 * challenge and the fields that complete() fills in, so their answers shift as a game moves from
 * play to finished. m_rewardResult splits the results texts: with it summary() has a value and
 * rewardLine() and note() are empty, without it the reverse may hold.
 */
#include "features/arcade/memory/memory_game_screen.h"

#include <cmath>

namespace {

const QString kMgsPracticeSaved = QStringLiteral("Practice saved · no Revez awarded");

} // namespace

QString MemoryGameScreenController::tr(const QString &english, const QString &afrikaans) const
{
    return m_args.afrikaans ? afrikaans : english;
}

int MemoryGameScreenController::hudLevel() const
{
    // Folds the timed step into a level from 1 to 5: step 5 gives 5, step 6 starts again at 1, and
    // step 7 gives (6 % 5) + 1 = 2.
    if (m_args.timedStep)
        return ((*m_args.timedStep - 1) % 5) + 1;
    return m_args.level;
}

bool MemoryGameScreenController::practice() const
{
    // A timed game or one with a reward account counts as practice as long as no reward session is
    // held; a local practice game does so regardless.
    return (timed() && !m_rewardSession) || m_args.localPracticeOnly || (m_hasRewardAccount && !m_rewardSession);
}

bool MemoryGameScreenController::rewardAtFinish() const
{
    if (timed() || m_hasRewardAccount)
        return true;
    return m_args.localPracticeOnly;
}

bool MemoryGameScreenController::compact() const
{
    const std::optional<MemoryTimedChallenge> current = challenge();
    return current && current->rulesVersion() == MemoryTimedChallenge::kVersion3;
}

QString MemoryGameScreenController::timedStatusLine() const
{
    const std::optional<MemoryTimedChallenge> current = challenge();
    if (!current)
        return QString();
    // Once complete() has frozen the time, the line stops moving even if saving takes long or has
    // to be retried.
    const qint64 elapsed = m_frozenElapsedMs ? *m_frozenElapsedMs : challengeElapsedMs();
    if (elapsed > current->targetMs())
        return tr(QStringLiteral("Time target passed · finish for practice"),
                  QStringLiteral("Tydteiken verby · voltooi vir oefening"));
    QString head;
    if (current->rulesVersion() == MemoryTimedChallenge::kVersion3) {
        const QString phase = QString::number(current->phase());
        const QString cards = QString::number(2 * current->pairs());
        head = tr(QStringLiteral("Phase ") + phase + QStringLiteral("/3 · ") + cards + QStringLiteral(" cards"),
                  QStringLiteral("Fase ") + phase + QStringLiteral("/3 · ") + cards + QStringLiteral(" kaarte"));
    } else {
        const QString step = QString::number(current->step());
        head = tr(QStringLiteral("Challenge ") + step + QStringLiteral("/25"),
                  QStringLiteral("Uitdaging ") + step + QStringLiteral("/25"));
    }
    // Rounded up, so 1500 ms left reads as 2 s, and 0 s shows just when the target is hit exactly,
    // because the check above lets elapsed == target through.
    const qint64 left = qint64(std::ceil((current->targetMs() - elapsed) / 1000.0));
    const QString moves = QString::number(current->maximumPassingMoves());
    return head + tr(QStringLiteral(" · ") + QString::number(left) + QStringLiteral("s left · at most ") + moves + QStringLiteral(" moves"),
                     QStringLiteral(" · ") + QString::number(left) + QStringLiteral("s oor · hoogstens ") + moves + QStringLiteral(" skuiwe"));
}

bool MemoryGameScreenController::canPlayNext() const
{
    if (!m_update || !m_result)
        return false;
    // A timed result without stars counts as 0, so it blocks the next level just as 1 star does.
    if (m_result->timed() && m_result->timedStars().value_or(0) < 2)
        return false;
    return m_args.level < 20 && m_update->highestUnlocked >= m_args.level + 1;
}

std::optional<ArcadeRewardSummaryController::Arguments> MemoryGameScreenController::summary() const
{
    if (!m_rewardResult)
        return std::nullopt;
    ArcadeRewardSummaryController::Arguments arguments;
    // Learner and session together make the key, so two games of one learner get different keys
    // when their session ids differ.
    arguments.roundKey = m_args.progressStore.learnerKey() + QLatin1Char(':') + m_sessionId;
    arguments.xpAwarded = m_rewardResult->xp();
    arguments.revezAwardedUnits = m_rewardResult->revezUnits();
    arguments.reason = m_rewardResult->reason();
    arguments.pending = false;
    arguments.afrikaans = m_args.afrikaans;
    return arguments;
}

std::optional<QString> MemoryGameScreenController::rewardLine() const
{
    if (m_rewardResult)
        return std::nullopt;
    // The timed case comes first because its text is translated; a timed local practice would
    // otherwise get the English constant.
    if (timed())
        return tr(kMgsPracticeSaved, QStringLiteral("Oefening gestoor · geen Revez toegeken"));
    if (m_args.localPracticeOnly)
        return kMgsPracticeSaved;
    if (m_hasRewardAccount)
        return QStringLiteral("Practice completed");
    return std::nullopt;
}

std::optional<QString> MemoryGameScreenController::note() const
{
    if (m_rewardResult)
        return std::nullopt;
    if (m_args.localPracticeOnly)
        return QStringLiteral("Your own local practice. Player progress and wallets are unchanged.");
    if (m_hasRewardAccount)
        return m_rewardNote;
    return std::nullopt;
}

/*
 * Gives reading checks and battery checks one common set of accessors. The variant holds one of
 * the two results, and each accessor asks reading() first and otherwise goes to battery().
 * Difficulty, language and metrics are built on modules(), which presents a reading check as a
 * list of one round.
 */
#include "features/arcade/hub/platform/services/arcade_saved_check.h"

ArcadeSavedCheck::ArcadeSavedCheck(QuickReadingCheckResult reading) : m_result(std::move(reading)) {}

ArcadeSavedCheck::ArcadeSavedCheck(ArcadeAssessmentResult battery) : m_result(std::move(battery)) {}

const QuickReadingCheckResult *ArcadeSavedCheck::reading() const
{
    // The pointer leads into this object, so it must not be kept longer than the object itself.
    return std::get_if<QuickReadingCheckResult>(&m_result);
}

const ArcadeAssessmentResult *ArcadeSavedCheck::battery() const
{
    return std::get_if<ArcadeAssessmentResult>(&m_result);
}

QString ArcadeSavedCheck::playerId() const
{
    // When reading() is null the battery result is the one held, which is why battery() is
    // dereferenced without a test.
    return reading() ? reading()->session().playerId() : battery()->playerId();
}

QString ArcadeSavedCheck::checkId() const
{
    return reading() ? reading()->session().gameId() : battery()->assessmentId();
}

QString ArcadeSavedCheck::resultId() const
{
    return reading() ? reading()->session().sessionId() : battery()->resultId();
}

ArcadeTime ArcadeSavedCheck::completedAt() const
{
    return reading() ? reading()->session().completedAt() : battery()->completedAt();
}

QList<ArcadeGameSession> ArcadeSavedCheck::modules() const
{
    return reading() ? QList<ArcadeGameSession>{reading()->session()} : battery()->modules();
}

int ArcadeSavedCheck::difficulty() const
{
    const QList<ArcadeGameSession> rounds = modules();
    // The first module speaks for the whole check; a battery without modules gives 0.
    return rounds.isEmpty() ? 0 : rounds.constFirst().difficulty();
}

QString ArcadeSavedCheck::language() const
{
    const QList<ArcadeGameSession> rounds = modules();
    // Follows the same rule as difficulty: first module, or an empty string if there is none.
    return rounds.isEmpty() ? QString() : rounds.constFirst().language();
}

QList<ArcadeCheckMetric> ArcadeSavedCheck::metrics() const
{
    QList<ArcadeCheckMetric> metrics;
    for (const ArcadeGameSession &round : modules()) {
        // Each metric carries its own copy of the round, so the list does not depend on this
        // object afterwards.
        for (const auto &[skill, value] : round.skillResults())
            metrics.append({round, skill, value});
    }
    return metrics;
}

bool ArcadeSavedCheck::isComparableTo(const ArcadeSavedCheck &other) const
{
    // Settles the player and the check id before either kind applies its own rules.
    if (playerId() != other.playerId() || checkId() != other.checkId())
        return false;
    if (battery() && other.battery())
        return battery()->isComparableTo(*other.battery());
    if (reading() && other.reading()) {
        const ArcadeGameSession &mine = reading()->session();
        const ArcadeGameSession &theirs = other.reading()->session();
        return mine.difficulty() == theirs.difficulty() && mine.language() == theirs.language()
               && mine.contentVersion() == theirs.contentVersion()
               && mine.measurementVersion() == theirs.measurementVersion();
    }
    // Reached when one side is a reading check and the other a battery, even if their ids agree.
    return false;
}

/*
 * Turns the loosely typed activity map of a family mission into a checked practice target, and
 * that target into an Arcade launch request with its note. fromActivity() is the only way in from
 * outside: it tests each field's type before using it, fills the target, then tries a launch so
 * that the Arcade's own check runs too. The target has no setters, so later launches use the same
 * checked values.
 */
#include "features/family/zori_hub/zori_practice_target.h"

#include "core/app_exception.h"
#include "features/family/zori_hub/zori_attempt_records.h"

const QString ZoriPracticeTarget::kUnavailable = QStringLiteral("This Family learning activity is unavailable.");
const QString ZoriPracticeTarget::kNoProducer = QStringLiteral("This game has no verified Zori mission producer.");

namespace {

// Numbers and booleans would also convert with toString(), so the stored type is compared instead.
bool zptText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

} // namespace

ZoriPracticeTarget ZoriPracticeTarget::fromActivity(const QVariantMap &activity)
{
    const auto refuse = [] { return FormatException(kUnavailable); };
    const QVariant kind = activity.value(QStringLiteral("kind"));
    if (!zptText(kind) || kind.toString() != QLatin1String("arcade_practice"))
        throw refuse();
    const QVariant rewards = activity.value(QStringLiteral("arcadeRewards"));
    // Only a real boolean true passes; the number 1 or the text "true" is refused.
    if (rewards.typeId() != QMetaType::Bool || !rewards.toBool())
        throw refuse();
    const QVariant student = activity.value(QStringLiteral("studentId"));
    // Blank text is refused, but the id is later stored untrimmed, and the limit of 200 counts its
    // outer spaces as well.
    if (!zptText(student) || student.toString().trimmed().isEmpty() || student.toString().size() > 200)
        throw refuse();
    const QVariant centre = activity.value(QStringLiteral("centreId"));
    // An absent centre is allowed and leaves m_centreId empty. A centre that is present must be
    // non-blank text, so an explicit null is refused.
    if (activity.contains(QStringLiteral("centreId")) && (!zptText(centre) || centre.toString().trimmed().isEmpty()))
        throw refuse();
    const QVariant game = activity.value(QStringLiteral("game"));
    // The activity has to say "diraziru"; "hangman" is only the Arcade's id for it, which
    // localGameId() supplies.
    if (!zptText(game) || game.toString() == QLatin1String("hangman"))
        throw refuse();
    const QVariant language = activity.value(QStringLiteral("language"));
    if (!zptText(language))
        throw refuse();
    const std::optional<qint64> band = ZoriAttemptRecords::wholeNumber(activity.value(QStringLiteral("band")));
    // The range is tested on the 64-bit value because the cast to int below could change a larger
    // one.
    if (!band || *band < std::numeric_limits<int>::min() || *band > std::numeric_limits<int>::max())
        throw refuse();
    const std::optional<qint64> accuracy =
        ZoriAttemptRecords::wholeNumber(activity.value(QStringLiteral("minimumAccuracyPercent")));
    if (!accuracy || *accuracy < 0 || *accuracy > 100)
        throw refuse();
    // Tested after the fields above, so a malformed activity reports kUnavailable even when its
    // game is unknown too.
    if (!ZoriAttemptRecords::missionGames().contains(game.toString()) && game.toString() != QLatin1String("diraziru"))
        throw FormatException(kNoProducer);

    ZoriPracticeTarget target;
    target.m_studentId = student.toString();
    if (zptText(centre))
        target.m_centreId = centre.toString();
    target.m_game = game.toString();
    target.m_language = language.toString();
    target.m_band = int(*band);
    target.m_minimumAccuracyPercent = int(*accuracy);
    // The Arcade's own check of game, language and level; its refusal ends here.
    (void)target.launch(0);
    return target;
}

QString ZoriPracticeTarget::localGameId() const
{
    return isDiraziru() ? QStringLiteral("hangman") : m_game;
}

QString ZoriPracticeTarget::targetLabel() const
{
    const int p = m_minimumAccuracyPercent;
    // This game is judged on letters in one word, so its goal stays a percentage instead of a
    // count out of 8.
    if (isDiraziru())
        return p > 0 ? QStringLiteral("Solve the word with at least %1% letter accuracy.").arg(p)
                     : QStringLiteral("Solve the word.");
    if (p <= 0)
        return QStringLiteral("Complete all 8 questions.");
    // At 70 percent, (560 + 99) / 100 gives 6 of 8, as 5.6 is rounded up.
    return QStringLiteral("Get at least %1 of 8 correct.").arg(correctOfEight(p));
}

ArcadePracticeLaunch ZoriPracticeTarget::launch(int stars) const
{
    if (stars < 0)
        throw ArgumentError(QStringLiteral("stars must not be negative."));
    const QString bonus = stars > 0
        ? QStringLiteral("%1 Reduz for your Team planet after Kestrova confirms the target.").arg(stars)
        : QStringLiteral("Return to Family to check your mission.");
    // The language and the label go in through one arg() call, so a percent sign inside the label
    // is not searched for markers.
    const QString note = QStringLiteral("Level %1 · %2 · %3\nRevez and XP follow normal Zoralune rules. ")
                             .arg(m_band)
                             .arg(m_language == QLatin1String("af") ? QStringLiteral("Afrikaans") : QStringLiteral("English"),
                                  targetLabel())
        + bonus;
    return ArcadePracticeLaunch(localGameId(), m_band, m_language, note);
}

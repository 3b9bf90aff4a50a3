/*
 * Turns a finished round's result into the session record that the hub saves. Values are read from
 * the loosely typed `extra` map: a missing session id, or a missing solved count in a ten-word
 * stage, throws, while other absent values fall back to the arguments, the result's own fields or
 * a default. Everything is gathered on one ArcadeGameCapture, whose build() yields the returned
 * session.
 */
#include "features/arcade/diraziru/diraziru_game_capture.h"

#include "features/arcade/hub/platform/launch/arcade_game_captures.h"
#include "core/app_exception.h"
#include "features/arcade/diraziru/diraziru_content.h"

ArcadeGameSession diraziruGameCapture(const ArcadeGameResult &result, int launchLevel, const QString &playerId,
                                      const QString &language, ArcadeTime now)
{
    const QVariantMap &extra = result.extra;
    const QVariant sessionId = extra.value(QStringLiteral("sessionId"));
    // The type is tested first because toString() would also turn a number into text; a numeric id
    // is refused, not converted.
    if (sessionId.typeId() != QMetaType::QString || sessionId.toString().isEmpty())
        throw FormatException(kDiraziruMissingSessionId);
    const auto whole = [&extra](const char *name) {
        return ArcadeGameCapture::integerValue(extra.value(QLatin1String(name)));
    };

    ArcadeGameCapture capture(sessionId.toString(), playerId, QStringLiteral("hangman"), now);
    capture.durationMs = result.durationMs;
    capture.difficulty = int(whole("contentBand").value_or(launchLevel));
    // An absent count is an empty optional, which never equals 10, so such a result takes the
    // other branch. A stage with 7 words solved saves 7 correct, 3 incorrect and 10 attempts.
    if (whole("stageWordCount") == std::optional<qint64>(10)) {
        const std::optional<qint64> solved = whole("wordsSolved");
        if (!solved)
            throw FormatException(kDiraziruMissingWordsSolved);
        capture.correct = *solved;
        capture.incorrect = 10 - *solved;
        capture.attempts = 10;
    } else {
        capture.correct = whole("correctGuesses").value_or(0);
        capture.incorrect = result.wrongGuesses;
        capture.attempts = whole("guessCount").value_or(result.wrongGuesses);
    }
    capture.score = result.won ? 1 : 0;
    const std::optional<qint64> rewardXp = whole("rewardXp");
    const std::optional<qint64> revezUnits = whole("revezAwardedUnits");
    capture.xpEarned = rewardXp.value_or(0);
    capture.revezUnits = revezUnits.value_or(0);
    capture.metrics.append({QStringLiteral("wrongGuesses"), qint64(result.wrongGuesses)});
    capture.metrics.append({QStringLiteral("wordLength"), whole("wordLength").value_or(0)});
    // Tests that both values were read, not what they hold: a reward of 0 XP still adds the
    // metric.
    if (rewardXp && revezUnits)
        capture.metrics.append({QStringLiteral("rewardConfirmed"), qint64(1)});
    const QString ownLanguage = extra.value(QStringLiteral("language")).toString();
    capture.language = ownLanguage.isEmpty() ? language : ownLanguage;
    const QString ownVersion = extra.value(QStringLiteral("contentVersion")).toString();
    capture.contentVersion = ownVersion.isEmpty() ? QStringLiteral("diraziru-") + language + QStringLiteral("-v1")
                                                  : ownVersion;
    return capture.build();
}

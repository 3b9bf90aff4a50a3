/*
 * Turns loosely typed route arguments into SpellingSessionArgs and those into the first
 * SpellingSessionState, from which copyWith() derives later ones. Missing or unsuitable arguments
 * are not reported; they fall back to a default or stay unset. States are plain values that
 * copyWith() leaves untouched, so an old and a new one can be held side by side.
 */
#include "features/lessons/player/activities/spelling_session_state.h"

#include "features/lessons/player/section_arguments.h"
#include "core/utils/json_read.h"

#include <QJsonObject>

#include <cmath>
#include <limits>

namespace {

QVariantMap spellingRouteMap(const QVariant &arguments)
{
    if (arguments.typeId() == QMetaType::QJsonObject)
        return arguments.toJsonObject().toVariantMap();
    if (arguments.typeId() == QMetaType::QVariantMap)
        return arguments.toMap();
    return {};
}

// A key that is there with a null value counts as missing, so a JSON null leads to the same
// defaults as no key at all.
bool spellingValuePresent(const QVariantMap &map, const QString &key)
{
    const auto it = map.constFind(key);
    return it != map.constEnd() && it->isValid() && !it->isNull();
}

std::optional<QString> spellingText(const QVariantMap &map, const QString &key)
{
    if (!spellingValuePresent(map, key))
        return std::nullopt;
    return textOf(map.value(key));
}

QVariantMap spellingStudentMap(const QVariant &value)
{
    if (value.typeId() == QMetaType::QJsonObject)
        return value.toJsonObject().toVariantMap();
    if (value.typeId() == QMetaType::QVariantMap)
        return value.toMap();
    return {};
}

// An integer as given (a JSON number without a fraction counts), or text that reads as one.
qint64 spellingFlashMs(const QVariant &value)
{
    if (isIntegerVariant(value))
        return value.toLongLong();
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double number = value.toDouble();
        // 1500.0 gives 1500, while 1500.5 or infinity gives the default of 2000. The bound stays
        // under the largest qint64 (about 9.22e18), because converting a double outside that range
        // is undefined.
        if (std::isfinite(number) && std::trunc(number) == number && std::abs(number) < 9.0e18)
            return qint64(number);
        return SpellingSessionArgs::kDefaultFlashMs;
    }
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        // "1500" gives 1500; text such as "fast" or "1.5" does not parse and gives the default.
        const qint64 parsed = value.toString().toLongLong(&ok);
        return ok ? parsed : SpellingSessionArgs::kDefaultFlashMs;
    }
    return SpellingSessionArgs::kDefaultFlashMs;
}

} // namespace

SpellingSessionArgs SpellingSessionArgs::fromRoute(const QVariant &arguments)
{
    const QVariantMap map = spellingRouteMap(arguments);
    SpellingSessionArgs args;
    args.story = spellingText(map, QStringLiteral("story")).value_or(QString());
    args.language = spellingText(map, QStringLiteral("language")).value_or(QStringLiteral("eng"));
    args.level = spellingText(map, QStringLiteral("level")).value_or(QStringLiteral("1"));

    args.student = spellingStudentMap(map.value(QStringLiteral("student")));
    const QVariant studentSlug = map.value(QStringLiteral("student_slug"));
    // A slug inside the student record wins. The separate student_slug fills in only when that one
    // is missing, null or empty, and only when it is itself non-empty text.
    const bool slugMissing = !spellingValuePresent(args.student, QStringLiteral("slug"))
                             || textOf(args.student.value(QStringLiteral("slug"))).isEmpty();
    if (slugMissing && studentSlug.typeId() == QMetaType::QString && !studentSlug.toString().isEmpty())
        args.student.insert(QStringLiteral("slug"), studentSlug.toString());

    // The first key present decides, even when its value is unusable: spellingMs "fast" beside
    // flashMs 500 gives the default 2000, not 500. A null value is passed over.
    for (const QString &key : {QStringLiteral("spellingMs"), QStringLiteral("flashMs"), QStringLiteral("ms")}) {
        if (spellingValuePresent(map, key)) {
            args.flashMs = spellingFlashMs(map.value(key));
            break;
        }
    }

    const QVariant practice = map.value(QStringLiteral("practice"));
    // Only a real boolean turns practice on; the text "true" or the number 1 leaves it off.
    args.practice = practice.typeId() == QMetaType::Bool && practice.toBool();
    args.sessionId = spellingText(map, QStringLiteral("session_id"));
    const QVariant splPath = map.value(QStringLiteral("splPath"));
    if (splPath.typeId() == QMetaType::QString)
        args.splPath = splPath.toString();
    args.storyLabel = spellingText(map, QStringLiteral("storyLabel"));
    // Screens hand the attempt on as a shared pointer; a plain value is taken as well.
    const QVariant attempt = map.value(QStringLiteral("rewardAttempt"));
    // The attempt is copied out of the shared pointer. The cast in the other branch reads raw
    // storage, so it depends on the exact type match tested just before it.
    if (const std::shared_ptr<SpellingRewardAttempt> shared = rewardAttemptOf(map))
        args.rewardAttempt = *shared;
    else if (attempt.metaType() == QMetaType::fromType<SpellingRewardAttempt>())
        args.rewardAttempt = *static_cast<const SpellingRewardAttempt *>(attempt.constData());
    return args;
}

SpellingSessionState SpellingSessionState::initial(const SpellingSessionArgs &args)
{
    // The reward attempt is not carried into the state; lists stay empty and isLoading keeps its
    // default of true until words arrive.
    SpellingSessionState state;
    state.practice = args.practice;
    state.flashMs = args.flashMs;
    state.story = args.story;
    state.language = args.language;
    state.student = args.student;
    state.sessionId = args.sessionId;
    state.splPath = args.splPath;
    state.level = args.level;
    state.storyLabel = args.storyLabel;
    return state;
}

SpellingSessionState SpellingSessionState::copyWith(const Changes &changes) const
{
    SpellingSessionState next = *this;
    // An unset change keeps the old value. To empty a field, pass an empty value such as
    // QString(), not nullopt.
    const auto apply = [](auto &field, const auto &change) {
        if (change)
            field = *change;
    };
    apply(next.wordList, changes.wordList);
    apply(next.originalWordList, changes.originalWordList);
    apply(next.currentWordIndex, changes.currentWordIndex);
    apply(next.showWord, changes.showWord);
    apply(next.inputPhase, changes.inputPhase);
    apply(next.showResults, changes.showResults);
    apply(next.redoMode, changes.redoMode);
    apply(next.userAnswers, changes.userAnswers);
    apply(next.results, changes.results);
    apply(next.userInput, changes.userInput);
    apply(next.isLoading, changes.isLoading);
    apply(next.firstRoundSaved, changes.firstRoundSaved);
    apply(next.isSavingResult, changes.isSavingResult);
    // Assigned without the test above, so a change that does not name errorMessage clears it. An
    // error therefore lasts until the next copy unless it is passed again.
    next.errorMessage = changes.errorMessage;
    return next;
}

std::optional<QString> SpellingSessionState::currentWord() const
{
    // With three words, indexes 0 to 2 give a word and 3 gives none, which is how the end of a
    // round is recognised.
    if (currentWordIndex < 0 || currentWordIndex >= wordList.size())
        return std::nullopt;
    return wordList.at(currentWordIndex);
}

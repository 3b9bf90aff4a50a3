/*
 * Derives a round's score from its words and answers, and carries the round to and from JSON.
 * Accuracy, XP and stars all start from correct(), which counts the `correct` flags of the
 * answers. fromJson() is the gate for stored rounds: it reads the fields, checks that words,
 * answers and index fit together, and then sets those flags anew from the words. A round that
 * fails a check throws, so callers never get one half read.
 */
#include "features/arcade/spelling_bee/bee_round.h"

#include "core/app_exception.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {
FormatException invalidRound()
{
    return FormatException(QStringLiteral("Invalid bee round"));
}
} // namespace

// --- BeeAnswer ---

QJsonObject BeeAnswer::toJson() const
{
    return {{QStringLiteral("input"), input}, {QStringLiteral("correct"), correct}, {QStringLiteral("revealed"), revealed}};
}

BeeAnswer BeeAnswer::fromJson(const QJsonObject &json)
{
    BeeAnswer answer;
    answer.input = json.value(QLatin1String("input")).toString();
    // Comparing with a JSON true leaves a missing value, a number or a string as false.
    // BeeRound::fromJson() overwrites this flag later, but takes `revealed` as read here.
    answer.correct = json.value(QLatin1String("correct")) == QJsonValue(true);
    answer.revealed = json.value(QLatin1String("revealed")) == QJsonValue(true);
    return answer;
}

// --- BeeRound ---

int BeeRound::correct() const
{
    return static_cast<int>(std::count_if(answers.cbegin(), answers.cend(), [](const BeeAnswer &answer) { return answer.correct; }));
}

int BeeRound::accuracy() const
{
    if (words.isEmpty())
        return 0;
    // std::round rounds halves away from zero.
    return static_cast<int>(std::round(100.0 * correct() / words.size()));
}

int BeeRound::xp() const
{
    return newRewards ? 0 : 2 * correct();
}

int BeeRound::stars() const
{
    // The steps follow the rounded percentage: 9 of 10 gives 3 stars, 7 of 10 gives 2, 6 of 9 is
    // 67 and gives 1, and a round with nothing right gives 0.
    const int percent = accuracy();
    if (percent >= 90)
        return 3;
    if (percent >= 70)
        return 2;
    return correct() > 0 ? 1 : 0;
}

int BeeRound::streak() const
{
    int run = 0;
    for (auto answer = answers.crbegin(); answer != answers.crend() && answer->correct; ++answer)
        ++run;
    return run;
}

BeeWord BeeRound::current() const
{
    if (words.isEmpty())
        return {};
    // Once the round is over `index` equals the number of words, so the clamp gives the last word
    // instead of reading past the end.
    return words.at(std::clamp<qsizetype>(index, 0, words.size() - 1));
}

QJsonObject BeeRound::toJson() const
{
    QJsonArray wordList;
    for (const BeeWord &word : words)
        wordList.append(word.toJson());
    QJsonArray answerList;
    for (const BeeAnswer &answer : answers)
        answerList.append(answer.toJson());
    QJsonObject json{{QStringLiteral("version"), kVersion},
                     {QStringLiteral("session_id"), sessionId},
                     {QStringLiteral("selection"), selection.toJson()},
                     {QStringLiteral("words"), wordList},
                     {QStringLiteral("answers"), answerList},
                     {QStringLiteral("index"), index},
                     {QStringLiteral("draft"), draft},
                     {QStringLiteral("elapsed_ms"), elapsedMs}};
    // Both reward keys are left out of a practice round. A round with rewards but no owner writes
    // null, which fromJson() reads back as no owner.
    if (newRewards) {
        json.insert(QStringLiteral("new_rewards"), true);
        json.insert(QStringLiteral("reward_owner"), rewardOwner ? QJsonValue(*rewardOwner) : QJsonValue(QJsonValue::Null));
    }
    return json;
}

BeeRound BeeRound::fromJson(const QJsonObject &json)
{
    const QJsonValue version = json.value(QLatin1String("version"));
    if (!version.isDouble() || version.toDouble() != kVersion)
        throw FormatException(QStringLiteral("Unsupported bee round"));

    BeeRound round;
    round.sessionId = json.value(QLatin1String("session_id")).toString();
    round.selection = BeeSelection::fromJson(json.value(QLatin1String("selection")).toObject());
    const QJsonValue words = json.value(QLatin1String("words"));
    const QJsonValue answers = json.value(QLatin1String("answers"));
    const QJsonValue index = json.value(QLatin1String("index"));
    if (!words.isArray() || !answers.isArray() || !index.isDouble())
        throw invalidRound();
    try {
        for (const QJsonValue &word : words.toArray())
            round.words.append(BeeWord::fromJson(word));
    } catch (const FormatException &) {
        throw invalidRound();
    }
    for (const QJsonValue &answer : answers.toArray()) {
        if (!answer.isObject())
            throw invalidRound();
        round.answers.append(BeeAnswer::fromJson(answer.toObject()));
    }
    // Clamping before the cast keeps a huge number from overflowing int. The bounds, -1 and 11,
    // lie outside what the check below accepts, so a wild index is still refused and not quietly
    // moved into range.
    round.index = static_cast<int>(std::clamp(index.toDouble(), -1.0, double(kMostWords + 1)));
    round.draft = json.value(QLatin1String("draft")).toString();
    const QJsonValue elapsed = json.value(QLatin1String("elapsed_ms"));
    round.elapsedMs = elapsed.isDouble() ? static_cast<qint64>(elapsed.toDouble()) : 0;
    round.newRewards = json.value(QLatin1String("new_rewards")) == QJsonValue(true);
    const QJsonValue owner = json.value(QLatin1String("reward_owner"));
    if (owner.isString())
        round.rewardOwner = owner.toString();

    const qsizetype wordCount = round.words.size();
    QSet<QString> keys;
    for (const BeeWord &word : std::as_const(round.words))
        keys.insert(word.key());
    // Fewer keys than words means a duplicate word, and an empty key is refused too. The answers
    // may be level with `index` or one ahead: at index 3 of 10 there are 3 or 4, at index 10
    // exactly 10.
    const bool holds = !round.sessionId.isEmpty() && wordCount >= 1 && wordCount <= kMostWords && keys.size() == wordCount
                       && !keys.contains(QString()) && round.index >= 0 && round.index <= wordCount
                       && round.answers.size() >= round.index
                       && round.answers.size() <= std::min<qsizetype>(round.index + 1, wordCount);
    if (!holds)
        throw invalidRound();
    // The size check above has to come first, since it keeps `i` within the words. A revealed word
    // is wrong whatever was typed.
    for (qsizetype i = 0; i < round.answers.size(); ++i) {
        BeeAnswer &answer = round.answers[i];
        answer.correct = !answer.revealed && round.words.at(i).accepts(answer.input);
    }
    return round;
}

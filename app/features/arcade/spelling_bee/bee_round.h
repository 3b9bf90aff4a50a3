#pragma once

#include "features/arcade/spelling_bee/bee_words.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One answer of a bee round.
struct BeeAnswer
{
    // As typed; empty when none.
    QString input;
    bool correct = false;
    // The learner gave up and the word was shown.
    bool revealed = false;

    QJsonObject toJson() const;
    static BeeAnswer fromJson(const QJsonObject &json);

    bool operator==(const BeeAnswer &other) const = default;
};

// A flight of up to ten words, saved after every step. The current word is answered once
// `answers` has more entries than `index`; at most one answer runs ahead of `index`.
struct BeeRound
{
    static constexpr int kVersion = 1;
    static constexpr int kMostWords = 10;

    // "bee:" and the reward session's id, or a random UUID for practice.
    QString sessionId;
    BeeSelection selection;
    QList<BeeWord> words;
    QList<BeeAnswer> answers;
    // The current word; equal to the number of words once the round is over.
    int index = 0;
    QString draft;
    qint64 elapsedMs = 0;
    // The round runs under a rewards-service session, whose XP comes from the service.
    bool newRewards = false;
    std::optional<QString> rewardOwner;

    int correct() const;
    // Per cent of the words answered right, rounded half away from zero; 0 without words.
    int accuracy() const;
    int xp() const;
    int stars() const;
    // Right answers in a row, counted back from the last answer.
    int streak() const;
    bool won() const { return accuracy() >= 70; }
    bool over() const { return index >= words.size(); }
    // The word at `index`, clamped to the list.
    BeeWord current() const;

    QJsonObject toJson() const;
    // "Unsupported bee round" for another version, "Invalid bee round" unless the round holds
    // together; every answer's `correct` is worked out again from its word.
    static BeeRound fromJson(const QJsonObject &json);
    // The round as it would be read back: what every save stores.
    BeeRound validatedCopy() const { return fromJson(toJson()); }
};

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

class OrderedJsonObject;

// One question of a reading check as played. `skill` is "comprehension", "word_recognition" or
// "vocabulary".
struct ArcadeReadingQuestion
{
    QString id;
    QString prompt;
    QString answer;
    QString skill;
    // In stored order; a screen shuffles its own copy.
    QStringList options;

    bool operator==(const ArcadeReadingQuestion &) const = default;
};

// One given answer: the option chosen and the milliseconds from showing the question to the tap.
struct ArcadeReadingAnswer
{
    QString questionId;
    QString input;
    bool correct = false;
    qint64 elapsedMs = 0;

    bool operator==(const ArcadeReadingAnswer &) const = default;

    // "questionId", "input", "correct", "elapsedMs".
    OrderedJsonObject toJson() const;
};

// A playable passage of the quick reading check.
struct ArcadeReadingPassage
{
    QString passageId;
    QString title;
    QString text;
    QString language;
    int level = 1;
    QList<ArcadeReadingQuestion> questions;

    bool operator==(const ArcadeReadingPassage &) const = default;

    int wordCount() const;
    // Correct answers to the skill's questions over the number of those questions; 0 without any.
    double accuracyFor(const QList<ArcadeReadingAnswer> &answers, const QString &skill) const;
    bool hasSkill(const QString &skill) const;
    // The speed of a self-timed reading of this passage; none under 5 whole seconds.
    std::optional<int> selfTimedWpm(std::chrono::microseconds readingDuration) const;

    // The passage of a new check: among the catalogue entries of exactly this language and level,
    // the one whose id stands last furthest back in `recentPassageIds` (oldest first), a never-played
    // one first, catalogue order breaking ties. Throws ArgumentError("Unsupported Reading Check
    // selection.") when there is none.
    static ArcadeReadingPassage current(int level, const QString &language, const QStringList &recentPassageIds);
    // The passage a saved check was played on: the catalogue entry with this id, exact language
    // and exact level, else the earlier passage `select` gives when its id is this one. Throws
    // FormatException("Unknown Reading Check content.") otherwise.
    static ArcadeReadingPassage restore(const QString &passageId, const QString &language, int level);
    // The earlier passage of a level and language: the garden story for level 3 and above, else
    // the moon story; Afrikaans for a language starting with "af" in any case.
    static ArcadeReadingPassage select(int level, const QString &language);
};

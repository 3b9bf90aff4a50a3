#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The rocket run's choices and content. Immutable values; the choices compare by their ids.

struct GameLevel
{
    QString id;
    QString label;
    int number = 1;

    bool operator==(const GameLevel &other) const { return id == other.id; }
};

struct LanguageOption
{
    QString code;
    QString label;

    bool operator==(const LanguageOption &other) const { return code == other.code; }
};

struct StoryInfo
{
    QString id;
    QString title;
    QString description;

    bool operator==(const StoryInfo &other) const { return id == other.id; }
};

struct WordChallenge
{
    QString target;
    // Shown as buttons in this order; a word may stand twice.
    QStringList options;

    bool operator==(const WordChallenge &other) const = default;
};

struct ReadingSample
{
    QString text;
    GameLevel level;
    LanguageOption language;
    StoryInfo story;
    QList<WordChallenge> challenges;

    bool operator==(const ReadingSample &other) const
    {
        return text == other.text && level == other.level && language == other.language && story == other.story
               && challenges == other.challenges;
    }
};

struct ReadingMetrics
{
    double wpm = 0;
    double accuracy = 0;
    int estimatedLevel = 1;
};

// The fixed lists the level screen offers, in its order.
const QList<GameLevel> &rocketRunLevels();
const QList<LanguageOption> &rocketRunLanguages();
const QList<StoryInfo> &rocketRunStories();

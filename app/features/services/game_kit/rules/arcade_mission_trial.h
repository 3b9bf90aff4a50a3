#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// One trial of a space mission as the mission screen plays it.
struct ArcadeMissionTrial
{
    QString prompt;
    QStringList options;
    std::optional<QString> answer;
    QStringList sequence;
    std::optional<QString> clue;
    std::optional<QString> rule;
    std::optional<QString> passage;
    std::optional<QString> explanation;
    std::optional<bool> target;
    std::optional<qint64> ink;
    std::optional<qint64> cognitiveStep;
    std::optional<qint64> frameInk;
    std::optional<qint64> previewMs;
    std::optional<qint64> responseWindowMs;
    std::optional<QString> reference;
    // Empty when the trial has none.
    QStringList flankers;

    // Reads an issued trial map as ExactJson gives it: an absent or null optional field is none;
    // "prompt", "options" and "sequence" are required. Throws TypeError naming the key for a value
    // of another kind (an integer written with a fraction is no integer).
    static ArcadeMissionTrial fromJson(const QVariantMap &map);
};

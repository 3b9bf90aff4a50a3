#pragma once

#include <QString>
#include <QStringList>

// The games played on the launch ladder: seven played at a content grade (1..10) and five at a
// challenge tier (1..5) that only the server raises. The ladder, the grade tracks and the launch
// all read this one list.
namespace arcade_launch_games {

inline const QStringList &gradeGames()
{
    static const QStringList games = {QStringLiteral("word_rocket"),      QStringLiteral("story_detective"),
                                      QStringLiteral("meteor_maths"),     QStringLiteral("mission_supplies"),
                                      QStringLiteral("alien_riddles"),    QStringLiteral("hangman"),
                                      QStringLiteral("spelling_bee")};
    return games;
}

inline const QStringList &tierGames()
{
    static const QStringList games = {QStringLiteral("memory_match"), QStringLiteral("cargo_recall"),
                                      QStringLiteral("colour_clash"), QStringLiteral("space_scan"),
                                      QStringLiteral("space_radar")};
    return games;
}

// The nine eight-trial missions.
inline const QStringList &missionGames()
{
    static const QStringList games = {QStringLiteral("word_rocket"),     QStringLiteral("story_detective"),
                                      QStringLiteral("space_radar"),     QStringLiteral("meteor_maths"),
                                      QStringLiteral("mission_supplies"), QStringLiteral("alien_riddles"),
                                      QStringLiteral("colour_clash"),    QStringLiteral("cargo_recall"),
                                      QStringLiteral("space_scan")};
    return games;
}

inline bool isGradeGame(const QString &gameId) { return gradeGames().contains(gameId); }
inline bool isTierGame(const QString &gameId) { return tierGames().contains(gameId); }
inline bool isLaunchGame(const QString &gameId) { return isGradeGame(gameId) || isTierGame(gameId); }

} // namespace arcade_launch_games

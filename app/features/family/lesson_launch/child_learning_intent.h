#pragma once

#include <QString>

#include <optional>

// Where a child's launch leads.
enum class ChildLearningDestination { lesson, game, arcade, store, pack, check };

// What to start for a child: a lesson (by assignment id), a game (by id, language and
// difficulty), or one of the arcade's pages.
struct ChildLearningIntent
{
    ChildLearningDestination destination = ChildLearningDestination::arcade;
    std::optional<QString> assignmentId;
    std::optional<QString> gameId;
    std::optional<QString> language;
    std::optional<QString> difficulty;

    // The arcade's home and nothing else.
    static ChildLearningIntent arcade() { return {}; }
};

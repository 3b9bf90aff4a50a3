#pragma once

#include "core/utils/ordered_json.h"

#include <QString>

#include <optional>

// One stage of a launch game's ladder: 5 levels of 3 stages, ordinals 1..15.
class ArcadeStage
{
public:
    static constexpr int levels = 5;
    static constexpr int stagesPerLevel = 3;
    static constexpr int lastOrdinal = levels * stagesPerLevel;
    // The stage and reward policy the rewards service holds for "arcade-stages-v3".
    static inline const QString kPolicyFingerprint =
        QStringLiteral("4f1d8a6c2b9e07d3a5c8e1f6b2d49a7c0e3f5b8d1a6c9e2f4b7d0a3c6e9f1b5d");
    static inline const QString kBindingVersion = QStringLiteral("arcade-stages-v3");

    constexpr ArcadeStage(int level, int stage) : m_level(level), m_stage(stage) {}

    int level() const { return m_level; }
    int stage() const { return m_stage; }
    // "L:S".
    QString key() const;
    int ordinal() const { return (m_level - 1) * stagesPerLevel + m_stage; }
    bool valid() const { return m_level >= 1 && m_level <= levels && m_stage >= 1 && m_stage <= stagesPerLevel; }
    bool isLast() const { return m_level == levels && m_stage == stagesPerLevel; }
    // The stage after this one; none after the last.
    std::optional<ArcadeStage> next() const;

    // ArgumentError carrying n outside 1..15.
    static ArcadeStage fromOrdinal(int n);
    // The stage a "L:S" key names, when it is a valid one.
    static std::optional<ArcadeStage> fromKey(const QString &key);

    // What goes with a stage game to the rewards service: "track", "version", "game", "level",
    // "stage", "policyFingerprint", in this order.
    OrderedJsonObject binding(const QString &gameId, int track) const;

    bool operator==(const ArcadeStage &) const = default;

private:
    int m_level;
    int m_stage;
};

#pragma once

#include "features/services/game_kit/rules/arcade_mission_trial.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// A content item the content factory made for one stage, checked against the stage it was asked
// for and against the rules of its game. Server content is untrusted: anything that fails a check
// never reaches a game.
class ArcadeNativeContent
{
public:
    static inline const QString kIncompatible = QStringLiteral("Incompatible native Arcade content");
    static inline const QString kSchema = QStringLiteral("arcade-native-content-v1");
    static constexpr qsizetype maxItemBytes = 140000;

    // FormatException "Incompatible native Arcade content" on the first failed check. Not fresh.
    static ArcadeNativeContent parse(const QVariantMap &item, const QVariantMap &selection);

    // The same content, marked as come from the server during this load.
    ArcadeNativeContent asFresh() const;
    bool fresh() const { return m_fresh; }

    const QVariantMap &item() const { return m_item; }
    QVariantMap selection() const;
    std::optional<int> contentGrade() const;
    QVariantMap payload() const;
    std::optional<bool> nextGradeAvailable() const;

    std::optional<QStringList> symbols() const;
    std::optional<QList<QVariantMap>> words() const;
    std::optional<QList<ArcadeMissionTrial>> trials() const;

    // {"id", "revision", "digest"}.
    QVariantMap reference() const;
    // "native:" + id + ":" + revision + ":" + the digest's first 16 digits.
    QString version() const;

private:
    explicit ArcadeNativeContent(QVariantMap item) : m_item(std::move(item)) {}

    QVariantMap m_item;
    bool m_fresh = false;
};

#pragma once

#include <QObject>
#include <QVariantMap>

#include <optional>

// The application-wide player the Arcade was last opened for: a player record, or none.
class CurrentArcadePlayer : public QObject
{
    Q_OBJECT
public:
    static CurrentArcadePlayer &instance();

    const std::optional<QVariantMap> &state() const { return m_state; }
    void setState(std::optional<QVariantMap> state);
    static void resetForTesting();

Q_SIGNALS:
    void changed();

private:
    CurrentArcadePlayer() = default;

    std::optional<QVariantMap> m_state;
};

inline CurrentArcadePlayer &currentArcadePlayerProvider()
{
    return CurrentArcadePlayer::instance();
}

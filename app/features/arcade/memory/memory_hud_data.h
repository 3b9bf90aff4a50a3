#pragma once

#include <QObject>

// What the board's HUD shows.
struct MemoryHudData
{
    int elapsedSeconds = 0;
    int moves = 0;
    int matchedPairs = 0;
    int totalPairs = 0;
    double previewSecondsLeft = 0;
    int xp = 0;

    bool operator==(const MemoryHudData &) const = default;
};

// The board's current HUD value; `changed` is emitted for every new value.
class MemoryHudNotifier : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    const MemoryHudData &value() const { return m_value; }
    void setValue(const MemoryHudData &value);

Q_SIGNALS:
    void changed(const MemoryHudData &value);

private:
    MemoryHudData m_value;
};

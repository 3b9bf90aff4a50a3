#pragma once

#include <QHashFunctions>
#include <QString>

// A family screen's request to open one activity at one practice step, with a caption the hub
// shows during play. Compared by value, caption included.
class ArcadePracticeLaunch
{
public:
    // Throws FormatException "This assigned Arcade activity is unavailable." unless the game is a
    // built, unplanned catalogue game that is no check, the language is "en" or "af", and its
    // activity offers the step.
    ArcadePracticeLaunch(QString gameId, int step, QString language, QString caption);

    const QString &gameId() const { return m_gameId; }
    const QString &language() const { return m_language; }
    const QString &caption() const { return m_caption; }
    int step() const { return m_step; }

    bool operator==(const ArcadePracticeLaunch &) const = default;

private:
    QString m_gameId;
    QString m_language;
    QString m_caption;
    int m_step;
};

size_t qHash(const ArcadePracticeLaunch &launch, size_t seed = 0);

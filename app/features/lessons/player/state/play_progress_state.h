#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// A lesson's saved progress: the done flag of each section slot, the lesson session id, the last
// finish's figures and the learner's last practice spelling and sight-word choices. Immutable:
// every change makes a new record.
class PlayProgressState
{
public:
    static constexpr int kSlotCount = 9;

    // The values copyWith() replaces; a field left unset keeps the old value.
    struct Changes
    {
        std::optional<QList<bool>> done;
        std::optional<QString> sessionId;
        std::optional<qint64> lastXpEarned;
        std::optional<qint64> questsCompletedToday;
        std::optional<qint64> practiceSpellingMs;
        std::optional<qint64> perceptSpellingAdvMs;
        std::optional<QString> perceptSpellingAdvFile;
        // Wins over a given perceptSpellingAdvFile.
        bool clearPerceptSpellingAdvFile = false;
    };

    static PlayProgressState initial(const QString &sessionId);

    // Throws FormatException when "done" is there but no list; every other field reads tolerantly
    // (camel-case or snake-case keys, numbers as integers, decimals or text).
    static PlayProgressState fromJson(const QJsonObject &object, const QString &fallbackSessionId);

    PlayProgressState copyWith(const Changes &changes) const;
    QJsonObject toJson() const;

    // A temporary state hands its list over, so a loop over a read's done() outlives it.
    const QList<bool> &done() const & { return m_done; }
    QList<bool> done() && { return std::move(m_done); }
    const QString &sessionId() const { return m_sessionId; }
    qint64 lastXpEarned() const { return m_lastXpEarned; }
    qint64 questsCompletedToday() const { return m_questsCompletedToday; }
    std::optional<qint64> practiceSpellingMs() const { return m_practiceSpellingMs; }
    std::optional<qint64> perceptSpellingAdvMs() const { return m_perceptSpellingAdvMs; }
    // Never empty: an empty file is none.
    const std::optional<QString> &perceptSpellingAdvFile() const { return m_perceptSpellingAdvFile; }

    bool operator==(const PlayProgressState &other) const = default;

private:
    PlayProgressState() = default;
    static QList<bool> normalisedDone(const QList<bool> &flags);
    static std::optional<QString> nonEmptyFile(const std::optional<QString> &file);

    QList<bool> m_done;
    QString m_sessionId;
    qint64 m_lastXpEarned = 0;
    qint64 m_questsCompletedToday = 0;
    std::optional<qint64> m_practiceSpellingMs;
    std::optional<qint64> m_perceptSpellingAdvMs;
    std::optional<QString> m_perceptSpellingAdvFile;
};

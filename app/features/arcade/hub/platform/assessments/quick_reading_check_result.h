#pragma once

#include "features/arcade/hub/platform/assessments/arcade_reading_passage.h"
#include "features/arcade/hub/platform/models/arcade_game_session.h"

#include <QVariantMap>

#include <chrono>
#include <optional>

class OrderedJsonObject;

// A finished quick reading check: its round, the passage, the self-timed reading and the answers.
class QuickReadingCheckResult
{
public:
    QuickReadingCheckResult(ArcadeGameSession session, ArcadeReadingPassage passage,
                            std::chrono::microseconds readingDuration, QList<ArcadeReadingAnswer> answers);

    const ArcadeGameSession &session() const { return m_session; }
    const ArcadeReadingPassage &passage() const { return m_passage; }
    std::chrono::microseconds readingDuration() const { return m_readingDuration; }
    const QList<ArcadeReadingAnswer> &answers() const { return m_answers; }

    // Correct answers to the skill's questions over the number of those questions; 0 without any.
    double accuracyFor(const QString &skill) const;
    // Words per minute of the self-timed reading; none under 5 whole seconds.
    std::optional<int> selfTimedWpm() const;

    // "version" 1, "session", "passageId", "language", "readingDurationMs" (whole, truncated),
    // "selfTimedWpm" (null under 5 s), "comprehensionAccuracy", "wordRecognitionAccuracy",
    // "answers".
    OrderedJsonObject toJson() const;
    // Reads a stored check (a map as ExactJson::parse gives it) by replaying its answers on its
    // passage: stored scores are never trusted. Throws FormatException with the rule's sentence,
    // or the round reader's or the passage lookup's own.
    static QuickReadingCheckResult fromJson(const QVariantMap &map);

    bool operator==(const QuickReadingCheckResult &) const = default;

private:
    ArcadeGameSession m_session;
    ArcadeReadingPassage m_passage;
    std::chrono::microseconds m_readingDuration;
    QList<ArcadeReadingAnswer> m_answers;
};

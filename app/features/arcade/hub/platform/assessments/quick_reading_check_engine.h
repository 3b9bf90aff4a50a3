#pragma once

#include "features/arcade/hub/platform/assessments/arcade_reading_passage.h"
#include "features/arcade/hub/platform/assessments/quick_reading_check_result.h"

#include <chrono>
#include <optional>

// The running check: records answers strictly in question order; no skipping, no changing.
class QuickReadingCheckEngine
{
public:
    explicit QuickReadingCheckEngine(ArcadeReadingPassage passage);

    const ArcadeReadingPassage &passage() const { return m_passage; }
    // The question to answer next; none once every question has its answer.
    std::optional<ArcadeReadingQuestion> current() const;
    bool complete() const;
    QList<ArcadeReadingAnswer> answers() const { return m_answers; }

    // Throws StateError("Reading check is complete.") after the last question and
    // ArgumentError("Invalid reading answer.") for an input outside the options or a negative time.
    void answer(const QString &input, qint64 elapsedMs);

    // The finished check as one round of "quick_reading_check". Throws StateError("Finish all
    // questions before saving.") before every question has its answer.
    QuickReadingCheckResult result(ArcadeTime startedAt, ArcadeTime completedAt, qint64 durationMs,
                                   const QString &playerId, const QString &sessionId, const QString &deviceType,
                                   std::chrono::microseconds readingDuration) const;

private:
    ArcadeReadingPassage m_passage;
    QList<ArcadeReadingAnswer> m_answers;
};

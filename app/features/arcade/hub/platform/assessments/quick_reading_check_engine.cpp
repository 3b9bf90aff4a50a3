/*
 * Runs one reading check from the first question to the finished round. The number of recorded
 * answers is the only cursor: it picks the question that current shows and answer judges, and the
 * check is complete once it reaches the question count. result then works out totals, accuracies
 * per skill and timing from the passage and the answers without changing the engine.
 */
#include "features/arcade/hub/platform/assessments/quick_reading_check_engine.h"

#include "core/app_exception.h"

QuickReadingCheckEngine::QuickReadingCheckEngine(ArcadeReadingPassage passage) : m_passage(std::move(passage)) {}

std::optional<ArcadeReadingQuestion> QuickReadingCheckEngine::current() const
{
    if (complete())
        return std::nullopt;
    return m_passage.questions.at(m_answers.size());
}

bool QuickReadingCheckEngine::complete() const
{
    return m_answers.size() >= m_passage.questions.size();
}

void QuickReadingCheckEngine::answer(const QString &input, qint64 elapsedMs)
{
    // Checked first, because the lookup below uses the answer count as an index and would run past
    // the last question.
    if (complete())
        throw StateError(QStringLiteral("Reading check is complete."));
    const ArcadeReadingQuestion &question = m_passage.questions.at(m_answers.size());
    if (!question.options.contains(input) || elapsedMs < 0)
        throw ArgumentError(QStringLiteral("Invalid reading answer."));
    // The input is judged by exact text comparison with the stored answer, so an option has to be
    // passed back unchanged.
    m_answers.append({question.id, input, input == question.answer, elapsedMs});
}

QuickReadingCheckResult QuickReadingCheckEngine::result(ArcadeTime startedAt, ArcadeTime completedAt,
                                                        qint64 durationMs, const QString &playerId,
                                                        const QString &sessionId, const QString &deviceType,
                                                        std::chrono::microseconds readingDuration) const
{
    if (!complete())
        throw StateError(QStringLiteral("Finish all questions before saving."));
    const qint64 questions = m_passage.questions.size();
    qint64 correct = 0;
    for (const ArcadeReadingAnswer &given : m_answers)
        correct += given.correct ? 1 : 0;

    const QString comprehension = QStringLiteral("comprehension");
    const QString wordRecognition = QStringLiteral("word_recognition");
    const QString vocabulary = QStringLiteral("vocabulary");
    const double comprehensionAccuracy = m_passage.accuracyFor(m_answers, comprehension);
    const double wordRecognitionAccuracy = m_passage.accuracyFor(m_answers, wordRecognition);
    ArcadeSkillResults skills = {{comprehension, comprehensionAccuracy}, {wordRecognition, wordRecognitionAccuracy}};
    // Left out for a passage without such a question, since accuracyFor would give 0 there, as if
    // every answer had been wrong.
    if (m_passage.hasSkill(vocabulary))
        skills.append({vocabulary, m_passage.accuracyFor(m_answers, vocabulary)});

    const auto readingMs = std::chrono::duration_cast<std::chrono::milliseconds>(readingDuration).count();
    ArcadeExtraMetrics metrics = {
        {QStringLiteral("readingDurationMs"), QVariant(static_cast<qlonglong>(readingMs))},
        {QStringLiteral("wordsRead"), QVariant(static_cast<qlonglong>(m_passage.wordCount()))},
    };
    if (const std::optional<int> wpm = m_passage.selfTimedWpm(readingDuration))
        metrics.append({QStringLiteral("selfTimedReadingWpm"), QVariant(static_cast<qlonglong>(*wpm))});
    metrics.append({QStringLiteral("comprehensionAccuracy"), comprehensionAccuracy});
    metrics.append({QStringLiteral("wordRecognitionAccuracy"), wordRecognitionAccuracy});

    // A passage without questions is complete from the start, so the division is guarded and the
    // accuracy stays unset. With 4 of 5 right the round gets 4 correct, 5 - 4 = 1 not correct, 4 *
    // 100 = 400 and an accuracy of 0.8.
    const std::optional<double> accuracy =
        questions > 0 ? std::optional<double>(double(correct) / double(questions)) : std::nullopt;
    // QuickReadingCheckResult::fromJson compares the passage id and the version suffix given here
    // with its own, so changing the suffix on one side alone makes saved checks unreadable.
    ArcadeGameSession session(sessionId, playerId, QStringLiteral("quick_reading_check"), std::nullopt, startedAt,
                              completedAt, durationMs, m_passage.level, correct, questions - correct, questions,
                              std::nullopt, correct * 100, std::nullopt, std::nullopt, std::nullopt, accuracy,
                              std::nullopt, std::nullopt, std::nullopt, 0, 0, 0, skills, metrics, QString(),
                              deviceType, m_passage.passageId + QStringLiteral(":arcade-reading-v1"),
                              m_passage.language, m_passage.passageId);
    return QuickReadingCheckResult(std::move(session), m_passage, readingDuration, m_answers);
}

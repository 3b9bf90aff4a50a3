/*
 * Holds a finished check, writes it as JSON and reads it back. Reading rebuilds the check instead
 * of copying it: the passage is looked up again, the stored answers are played through a fresh
 * QuickReadingCheckEngine, and the round is scored anew. Each stage relies on the one before,
 * since the round's duration limits the times, its difficulty helps to find the passage, and the
 * passage decides which answers are possible.
 */
#include "features/arcade/hub/platform/assessments/quick_reading_check_result.h"

#include "features/arcade/hub/platform/assessments/quick_reading_check_engine.h"
#include "core/app_exception.h"
#include "core/utils/exact_json.h"
#include "core/utils/ordered_json.h"

namespace {

const QString kReadingUnsupported = QStringLiteral("Unsupported Arcade reading result.");
const QString kReadingTiming = QStringLiteral("Invalid Arcade reading timing.");
const QString kReadingUnknownPassage = QStringLiteral("Unknown Arcade reading passage.");
const QString kReadingIncomplete = QStringLiteral("Incomplete Arcade reading result.");
const QString kReadingInvalidAnswer = QStringLiteral("Invalid original Arcade reading answer.");

// Both limits are inclusive: with a highest value of 60000, 0 and 60000 pass and 60001 does not.
bool isWholeNumberUpTo(const QVariant &value, qint64 highest)
{
    return ExactJson::isInteger(value) && value.toLongLong() >= 0 && value.toLongLong() <= highest;
}

} // namespace

QuickReadingCheckResult::QuickReadingCheckResult(ArcadeGameSession session, ArcadeReadingPassage passage,
                                                 std::chrono::microseconds readingDuration,
                                                 QList<ArcadeReadingAnswer> answers)
    : m_session(std::move(session))
    , m_passage(std::move(passage))
    , m_readingDuration(readingDuration)
    , m_answers(std::move(answers))
{
}

double QuickReadingCheckResult::accuracyFor(const QString &skill) const
{
    return m_passage.accuracyFor(m_answers, skill);
}

std::optional<int> QuickReadingCheckResult::selfTimedWpm() const
{
    return m_passage.selfTimedWpm(m_readingDuration);
}

// The speed and both accuracies are worked out from the answers and the reading time at the moment
// of writing; fromJson does not read them back.
OrderedJsonObject QuickReadingCheckResult::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("version"), qlonglong(1));
    json.insert(QStringLiteral("session"), QVariant::fromValue(m_session.toJson()));
    json.insert(QStringLiteral("passageId"), m_passage.passageId);
    json.insert(QStringLiteral("language"), m_passage.language);
    // The cut to whole milliseconds is final: a reading of 12,345,678 µs is written as 12345 and
    // comes back as 12,345,000 µs.
    json.insert(QStringLiteral("readingDurationMs"),
                static_cast<qlonglong>(std::chrono::duration_cast<std::chrono::milliseconds>(m_readingDuration).count()));
    const std::optional<int> wpm = selfTimedWpm();
    // The key is written even when there is no speed, with an explicit null as its value.
    json.insert(QStringLiteral("selfTimedWpm"), wpm ? QVariant(qlonglong(*wpm)) : QVariant::fromValue(nullptr));
    json.insert(QStringLiteral("comprehensionAccuracy"), accuracyFor(QStringLiteral("comprehension")));
    json.insert(QStringLiteral("wordRecognitionAccuracy"), accuracyFor(QStringLiteral("word_recognition")));
    QVariantList answers;
    for (const ArcadeReadingAnswer &given : m_answers)
        answers.append(QVariant::fromValue(given.toJson()));
    json.insert(QStringLiteral("answers"), answers);
    return json;
}

QuickReadingCheckResult QuickReadingCheckResult::fromJson(const QVariantMap &map)
{
    // 1. The document's form.
    const QVariant version = map.value(QStringLiteral("version"));
    const QVariant sessionMap = map.value(QStringLiteral("session"));
    const QVariant answerList = map.value(QStringLiteral("answers"));
    const QVariant language = map.value(QStringLiteral("language"));
    // Types are tested before the conversions further down, because QVariant turns a wrong type
    // into an empty map, list or text without complaint. The language has to be exactly "en" or
    // "af"; "AF" is refused here although select would take it.
    if (!ExactJson::isInteger(version) || version.toLongLong() != 1 || sessionMap.typeId() != QMetaType::QVariantMap
        || answerList.typeId() != QMetaType::QVariantList || language.typeId() != QMetaType::QString
        || (language.toString() != QLatin1String("en") && language.toString() != QLatin1String("af")))
        throw FormatException(kReadingUnsupported);

    // 2. The stored round, through the round reader.
    const ArcadeGameSession stored = ArcadeGameSession::fromJson(sessionMap.toMap());

    // 3. The reading time lies inside the check.
    const QVariant readingMs = map.value(QStringLiteral("readingDurationMs"));
    // The round's own duration is the ceiling, so a check of 60,000 ms cannot claim 60,001 ms of
    // reading.
    if (stored.gameId() != QLatin1String("quick_reading_check") || !isWholeNumberUpTo(readingMs, stored.durationMs()))
        throw FormatException(kReadingTiming);

    // 4. and 5. The passage it was played on.
    const QVariant passageId = map.value(QStringLiteral("passageId"));
    const QString passageText = passageId.typeId() == QMetaType::QString ? passageId.toString() : QString();
    const ArcadeReadingPassage passage =
        ArcadeReadingPassage::restore(passageText, language.toString(), stored.difficulty());
    // restore has already matched the id or thrown. What this adds is that the round itself names
    // the same language, content and measurement version, so a round scored under another version
    // suffix is refused instead of being rescored by these rules.
    if (passageText != passage.passageId || stored.language() != passage.language
        || stored.contentVersion() != passage.passageId
        || stored.measurementVersion() != passage.passageId + QStringLiteral(":arcade-reading-v1"))
        throw FormatException(kReadingUnknownPassage);

    // 6. One answer per question.
    const QVariantList answers = answerList.toList();
    // Equal sizes also keep questions.at(i) in range below and make sure the engine is complete
    // when its result is asked for.
    if (answers.size() != passage.questions.size())
        throw FormatException(kReadingIncomplete);

    // 7. Replayed in order; the stored "correct" flags are not read.
    QuickReadingCheckEngine engine(passage);
    for (qsizetype i = 0; i < answers.size(); ++i) {
        const QVariant entry = answers.at(i);
        if (entry.typeId() != QMetaType::QVariantMap)
            throw FormatException(kReadingInvalidAnswer);
        const QVariantMap given = entry.toMap();
        const QVariant questionId = given.value(QStringLiteral("questionId"));
        const QVariant input = given.value(QStringLiteral("input"));
        const QVariant elapsedMs = given.value(QStringLiteral("elapsedMs"));
        const ArcadeReadingQuestion &question = passage.questions.at(i);
        // The engine takes answers by position and never sees the stored id, so an answer standing
        // out of question order has to be caught here.
        if (questionId.typeId() != QMetaType::QString || questionId.toString() != question.id
            || input.typeId() != QMetaType::QString || !isWholeNumberUpTo(elapsedMs, stored.durationMs())
            || !question.options.contains(input.toString()))
            throw FormatException(kReadingInvalidAnswer);
        // The tests above already cover what the engine refuses; the catch keeps its exception
        // types from reaching the caller in place of a FormatException.
        try {
            engine.answer(input.toString(), elapsedMs.toLongLong());
        } catch (const AppException &) {
            throw FormatException(kReadingInvalidAnswer);
        }
    }

    // 8. Scored again from the answers.
    const QuickReadingCheckResult rescored =
        engine.result(stored.startedAt(), stored.completedAt(), stored.durationMs(), stored.playerId(),
                      stored.sessionId(), stored.deviceType(), std::chrono::milliseconds(readingMs.toLongLong()));

    // 9. Only the practice XP the journal awarded and the app version come back from the stored round.
    OrderedJsonObject round = rescored.session().toJson();
    round.insert(QStringLiteral("practiceXp"), static_cast<qlonglong>(stored.practiceXp()));
    round.insert(QStringLiteral("appVersion"), stored.appVersion());
    // The patched JSON goes through the same reader as a stored round. Since it was built from the
    // rescored round, stored totals or accuracies that disagree with the answers are dropped on
    // the way.
    return QuickReadingCheckResult(ArcadeGameSession::fromJson(round.toVariantMap()), passage,
                                   rescored.readingDuration(), rescored.answers());
}

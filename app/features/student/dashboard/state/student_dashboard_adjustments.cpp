/*
 * Works out which stories, level and speeds to suggest next to a student. createAdjustmentsInput()
 * reduces the result rows to the newest score of each kind, and ensureAdjustments() publishes a
 * loading state, runs the calculation and publishes its result or error. computeAdjustments()
 * refreshes the student record, reads the story lists and returns a map of previews and deltas;
 * apart from the refreshed record it changes nothing in the state. The work is a chain of
 * coroutines, so the controller may be gone or its state changed after an await, and the code
 * checks or reads again at those points.
 */
#include "features/student/dashboard/state/student_dashboard_controller.h"

#include "core/app_exception.h"
#include "platform/assets/student_asset_utils.h"
#include "data/database/result_rows.h"
#include "core/utils/json_read.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

// The texts are taken by value so that the coroutine owns them while it is suspended.
QCoro::Task<QStringList> AdjustmentStoryLists::storyNames(QString language, QString level)
{
    const QList<StoryAssetFiles> stories = co_await StudentAssetUtils::getStoryFiles(std::move(language), std::move(level));
    QStringList names;
    for (const StoryAssetFiles &story : stories)
        names.append(story.story);
    co_return names;
}

// Not a coroutine itself: it hands on the task it gets, which the caller awaits.
QCoro::Task<QStringList> AdjustmentStoryLists::perceptReadingFiles()
{
    return StudentAssetUtils::getPerceptReadingStories();
}

QCoro::Task<QStringList> AdjustmentStoryLists::perceptSpellingFiles()
{
    return StudentAssetUtils::getPerceptSpellingStories();
}

namespace {

// Turns the row's date into milliseconds since 1970 for sorting, trying the ISO form with
// milliseconds before the one without. A missing or unreadable date gives 0, so such a row counts
// as older than one with a present-day date.
qint64 adjustmentRowDate(const QVariantMap &row)
{
    const QString text = firstPresentText(row, {"date_taken", "last_date", "date"}).trimmed();
    if (text.isEmpty())
        return 0;
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid()) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid())
            parsed = date.startOfDay(Qt::UTC);
    }
    return parsed.isValid() ? parsed.toMSecsSinceEpoch() : 0;
}

// Keeps "no score" apart from a score of 0: absent, null, infinite and NaN values give nullopt, as
// do types that are neither number nor text.
std::optional<double> adjustmentReal(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (isNumberVariant(value)) {
        const double real = value.toDouble();
        return std::isfinite(real) ? std::optional<double>(real) : std::nullopt;
    }
    if (value.typeId() == QMetaType::QString)
        return dashboard_values::realNumber(value.toString());
    return std::nullopt;
}

// Identifies one result by type, id, story and date. The keys end up in resultsKey, so a new
// result with the same score as the last one still yields a different key.
QString adjustmentRowKey(const QVariantMap &row)
{
    return QStringList{firstPresentText(row, {"type"}), firstPresentText(row, {"id", "result_id", "session_id", "assignment_id"}),
                       firstPresentText(row, {"story", "story_code", "story_label"}),
                       firstPresentText(row, {"date_taken", "last_date", "date"})}
        .join(QLatin1Char('|'));
}

// The range is tested before the cast, so a whole number too large for int is rejected instead of
// being cut down to a wrong value.
std::optional<int> parsedInt(const QString &text)
{
    const auto whole = dashboard_values::wholeNumber(text);
    if (!whole || *whole < std::numeric_limits<int>::min() || *whole > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*whole);
}

// An absent text becomes an invalid QVariant, which readers of the map can tell from an empty
// string.
QVariant optionalText(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace

// Picks the newest score for comprehension, spelling and perceptual spelling separately, so the
// three may come from different rows and dates. Returns nullopt when there is none of them.
std::optional<AdjustmentsInput> StudentDashboardController::createAdjustmentsInput(const QList<QVariantMap> &rows)
{
    if (rows.isEmpty())
        return std::nullopt;
    // Holds pointers into `rows` to avoid copying the maps; they stay valid because the caller's
    // list outlives this call and is not changed.
    QList<std::pair<qint64, const QVariantMap *>> dated;
    dated.reserve(rows.size());
    for (const QVariantMap &row : rows)
        dated.append({adjustmentRowDate(row), &row});
    // Compares dates alone and keeps the order of equal ones. As the loop below runs backwards,
    // the row that comes later in the list wins when two dates are equal.
    std::stable_sort(dated.begin(), dated.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    std::optional<double> comp, spell, perceptSpell;
    std::optional<bool> keepPerceptReading;
    QString compKey, spellKey, perceptSpellKey, perceptReadingKey;
    for (auto it = dated.crbegin(); it != dated.crend(); ++it) {
        if (comp && spell && perceptSpell && keepPerceptReading)
            break;
        const QVariantMap &row = *it->second;
        const QString type = firstPresentText(row, {"type"}).toLower();
        const std::optional<double> score = adjustmentReal(row.value(QStringLiteral("score")));
        const bool percept = type.contains(QLatin1String("percept"));
        if (!comp && score && type.contains(QLatin1String("comp"))) {
            comp = score;
            compKey = adjustmentRowKey(row);
        }
        // "percept" has to be excluded, since a type such as "percept_spelling" also contains
        // "spell" and belongs to the next case.
        if (!spell && score && type.contains(QLatin1String("spell")) && !percept) {
            spell = score;
            spellKey = adjustmentRowKey(row);
        }
        if (!perceptSpell && score && percept && type.contains(QLatin1String("spell"))) {
            perceptSpell = score;
            perceptSpellKey = adjustmentRowKey(row);
        }
        // The newest row with usable evidence decides, and it needs no score. A type with "lpm"
        // always decides: a speed above 0 means keep, while a missing speed counts as 0 and means
        // do not keep. Other types decide by "ms", where 0 or less means keep; a row without a
        // readable "ms" is passed over and an older one may decide.
        if (!keepPerceptReading && percept && type.contains(QLatin1String("reading"))) {
            if (type.contains(QLatin1String("lpm"))) {
                QVariant speedValue = row.value(QStringLiteral("reading_wpm"));
                if (!speedValue.isValid() || speedValue.isNull())
                    speedValue = row.value(QStringLiteral("wpm"));
                keepPerceptReading = dashboard_values::integerOf(speedValue).value_or(0) > 0;
                perceptReadingKey = adjustmentRowKey(row);
            } else if (const auto ms = adjustmentReal(row.value(QStringLiteral("ms")))) {
                keepPerceptReading = *ms <= 0;
                perceptReadingKey = adjustmentRowKey(row);
            }
        }
    }
    // The reading flag alone is not enough to calculate from; at least one score is needed.
    if (!comp && !spell && !perceptSpell)
        return std::nullopt;
    AdjustmentsInput input;
    // A missing score becomes 0, which lies below the threshold of 70 used later and so earns no
    // increase.
    input.compScore = comp.value_or(0);
    input.spellScore = spell.value_or(0);
    input.perceptSpellScore = perceptSpell.value_or(0);
    input.keepPerceptReadingSpeed = keepPerceptReading.value_or(false);
    input.resultsKey = QStringList{compKey, spellKey, perceptSpellKey, perceptReadingKey}.join(QLatin1Char('|'));
    return input;
}

// Null brings back the default lists, so m_storyLists can be used without a null check after this
// call.
void StudentDashboardController::setStoryLists(std::shared_ptr<AdjustmentStoryLists> lists)
{
    m_storyLists = lists ? std::move(lists) : std::make_shared<AdjustmentStoryLists>();
}

// Safe to call repeatedly with the same input: it returns at once while that input is loading or
// has a value. After an error neither holds, so the same input is calculated again.
QCoro::Task<> StudentDashboardController::ensureAdjustments(AdjustmentsInput input)
{
    if (m_state.adjustmentsInput == input && (m_state.adjustments.isLoading() || m_state.adjustments.hasValue()))
        co_return;
    // Input and loading state are published before the first await, so that a second call made
    // during the calculation meets the check above.
    StudentDashboardState::Changes start;
    start.adjustmentsInput = input;
    start.adjustments = AsyncValue<QVariantMap>::loading();
    publishChanges(start);

    const QPointer<StudentDashboardController> self(this);
    AsyncValue<QVariantMap> value;
    try {
        value = AsyncValue<QVariantMap>::data(co_await runAdjustmentsCalculation(input));
    } catch (...) {
        value = AsyncValue<QVariantMap>::error(std::current_exception());
    }
    // `self` is tested first because m_state belongs to the controller. A result for input A is
    // dropped if input B was published in the meantime, so a slow old calculation cannot overwrite
    // the newer one.
    if (!self || m_state.adjustmentsInput != input)
        co_return;
    StudentDashboardState::Changes done;
    done.adjustments = value;
    publishChanges(done);
}

// The perceptual spelling score goes before the spelling score. Both are doubles, so the compiler
// would not notice if they were swapped.
QCoro::Task<QVariantMap> StudentDashboardController::runAdjustmentsCalculation(AdjustmentsInput input)
{
    return computeAdjustments(input.keepPerceptReadingSpeed, input.compScore, input.perceptSpellScore, input.spellScore);
}

QCoro::Task<QStringList> StudentDashboardController::sortedStoryNames(QString language, QString level)
{
    // A local shared pointer keeps the lists alive during the await even if setStoryLists()
    // replaces them. Nothing after the await touches the controller.
    std::shared_ptr<AdjustmentStoryLists> lists = m_storyLists;
    QStringList names = co_await lists->storyNames(std::move(language), std::move(level));
    names.sort();
    co_return names;
}

// Finds the entry after `current`, ignoring case. With A, B, C: "b" gives C, "C" gives nullopt,
// and an unknown, empty or absent name gives A. For a non-empty list, nullopt therefore means that
// the end was reached.
std::optional<QString> StudentDashboardController::nextOf(const std::optional<QString> &current, const QStringList &list)
{
    if (list.isEmpty())
        return std::nullopt;
    if (!current || current->isEmpty())
        return list.first();
    const QString wanted = current->toLower();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).toLower() == wanted)
            return i + 1 < list.size() ? std::optional<QString>(list.at(i + 1)) : std::nullopt;
    }
    return list.first();
}

// Prefers the tested speed, then the record's online speed, then the speed selected in the state.
// An online speed that is present but not a whole number also falls back to the selected one.
int StudentDashboardController::readingSpeedCandidate() const
{
    const QVariantMap &record = m_state.student;
    if (const auto tested = parsedInt(textOf(record.value(QStringLiteral("tested_reading_speed")))))
        return *tested;
    const QString stored = record.contains(QStringLiteral("online_reading_speed"))
        ? textOf(record.value(QStringLiteral("online_reading_speed")))
        : QString::number(m_state.selectedReadingWpm);
    return parsedInt(stored).value_or(m_state.selectedReadingWpm);
}

// Leaves out any tested speed; computeAdjustments() looks at that separately, so that the
// difference between the two can become the delta.
int StudentDashboardController::perceptReadingSpeedCandidate() const
{
    const QVariantMap &record = m_state.student;
    const QString stored = record.contains(QStringLiteral("online_percep_reading_speed"))
        ? textOf(record.value(QStringLiteral("online_percep_reading_speed")))
        : QString::number(m_state.selectedPerceptWpm);
    return parsedInt(stored).value_or(m_state.selectedPerceptWpm);
}

// Throws StateError when the controller goes away during an await; ensureAdjustments() catches it
// and then stops at its own check.
QCoro::Task<QVariantMap> StudentDashboardController::computeAdjustments(bool keepPerceptReadingSpeed, double compScore,
                                                                        double perceptSpellScore, double spellScore)
{
    const QPointer<StudentDashboardController> self(this);
    const QString studentSlug = slug();
    if (!studentSlug.isEmpty()) {
        try {
            const QVariantMap stats = co_await ResultRows::getStudentStats(studentSlug);
            // An empty answer is ignored, so it cannot blank the record.
            if (self && !stats.isEmpty()) {
                QVariantMap record = updateStudentFields(m_state.student, stats);
                // The tested speed replaces the online speed in the refreshed record, so both hold
                // the same number from here on.
                if (const auto tested = parsedInt(textOf(record.value(QStringLiteral("tested_reading_speed")))))
                    record.insert(QStringLiteral("online_reading_speed"), QString::number(*tested));
                StudentDashboardState::Changes changes;
                changes.student = record;
                publishChanges(changes);
            }
        } catch (...) {
            // A failed refresh leaves the record as it was.
        }
    }
    // Stands after the try block on purpose: thrown inside it, the error would be swallowed by the
    // catch-all.
    if (!self)
        throw StateError(QStringLiteral("The dashboard was closed"));

    // Copied before the awaits, so that the story list and the later step to the next level start
    // from the same language and level even if the selection changes meanwhile.
    const std::shared_ptr<AdjustmentStoryLists> lists = m_storyLists;
    const QString language = m_state.selectedLanguage;
    const QString level = m_state.selectedLevel;
    const QStringList stories = co_await sortedStoryNames(language, level);
    const QStringList perceptReading = co_await lists->perceptReadingFiles();
    const QStringList perceptSpelling = co_await lists->perceptSpellingFiles();
    if (!self)
        throw StateError(QStringLiteral("The dashboard was closed"));

    // The current stories are read after the lists have arrived, so a choice made during the
    // loading counts. A selected story or spelling file goes before the one in the record.
    const StudentDashboardState &s = m_state;
    const QVariantMap &record = s.student;
    const std::optional<QString> currentStory
        = s.selectedStory ? s.selectedStory : dashboard_values::textOf(record, QStringLiteral("online_story"));
    const QString currentPerceptReading = s.selectedPerceptReadingStory;
    const std::optional<QString> currentPerceptSpelling = s.selectedPerceptSpellingStory
        ? s.selectedPerceptSpellingStory
        : dashboard_values::textOf(record, QStringLiteral("online_percep_spelling"));

    std::optional<QString> nextStory = nextOf(currentStory, stories);
    const std::optional<QString> nextPerceptReading = nextOf(currentPerceptReading, perceptReading);
    const std::optional<QString> nextPerceptSpelling = nextOf(currentPerceptSpelling, perceptSpelling);

    std::optional<QString> nextLevel;
    // No next story in this level: try the first story of the one after it. Level "2" leads to
    // "3", and an unreadable level counts as 1 and leads to "2". nextLevel is set just when that
    // level has stories; otherwise both stay empty.
    if (!nextStory) {
        const QString following = QString::number(parsedInt(level).value_or(1) + 1);
        const QStringList nextStories = co_await sortedStoryNames(language, following);
        if (!self)
            throw StateError(QStringLiteral("The dashboard was closed"));
        if (!nextStories.isEmpty()) {
            nextStory = nextStories.first();
            nextLevel = following;
        }
    }

    // The await above may have let the state change, so the speeds below are read from it now.
    // currentPerceptReading is a copy made before that await.
    const StudentDashboardState &now = m_state;
    const QVariantMap &latest = now.student;
    const int readingCandidate = readingSpeedCandidate();
    const std::optional<int> tested = parsedInt(textOf(latest.value(QStringLiteral("tested_reading_speed"))));
    // From a comprehension score of 70 the target is 10 higher. A tested speed of 120 gives 130
    // and a delta of 10; with a score of 60 it stays 120 and the delta is 0.
    const int readingTarget = compScore < 70 ? readingCandidate : tested.value_or(readingCandidate) + 10;

    const int perceptCandidate = perceptReadingSpeedCandidate();
    // Without the keep flag the tested speed becomes the target. A candidate of 200 and a tested
    // 180 give a delta of -20; without a tested value the delta is 0.
    const int perceptTarget = keepPerceptReadingSpeed
        ? perceptCandidate
        : parsedInt(textOf(latest.value(QStringLiteral("tested_percep_reading_wpm")))).value_or(perceptCandidate);

    // The preview counts down from 2000, not from the current flash time: a score of 85 earns 70
    // and gives 1930 ms. With a current time of 1950 the delta is then -20.
    const int bonus = spellScore >= 100 ? 100 : spellScore >= 90 ? 90 : spellScore >= 80 ? 70 : spellScore >= 70 ? 50 : 0;
    const int previewSpell = std::clamp(2000 - bonus, 10, 2500);

    const int currentPerceptSpell = static_cast<int>(std::trunc(now.perceptSpellingMs));
    // A score of 70 or more shortens the flash by 10 ms, but not below 10: 260.4 is cut to 260 and
    // becomes 250, while 15 becomes 10.
    const int newPerceptSpell = std::clamp(perceptSpellScore >= 70 ? currentPerceptSpell - 10 : currentPerceptSpell, 10, 2500);
    // The perceptual reading story moves on just when the new time is exactly 250 ms and the score
    // is at least 70; otherwise the current story is returned.
    const std::optional<QString> nextPR = perceptSpellScore >= 70 && newPerceptSpell == 250
        ? nextPerceptReading
        : std::optional<QString>(currentPerceptReading);

    // Reading and spelling share the same next story. The reading deltas come from the targets
    // before clamping: a candidate of 995 raised to 1005 gives a delta of 10 but a preview of
    // 1000.
    co_return QVariantMap{
        {QStringLiteral("nextLevel"), optionalText(nextLevel)},
        {QStringLiteral("nextReadingStory"), optionalText(nextStory)},
        {QStringLiteral("nextPRStory"), optionalText(nextPR)},
        {QStringLiteral("nextPSStory"), optionalText(nextPerceptSpelling)},
        {QStringLiteral("nextSpellingStory"), optionalText(nextStory)},
        {QStringLiteral("readingDelta"), readingTarget - readingCandidate},
        {QStringLiteral("perceptReadingDelta"), perceptTarget - perceptCandidate},
        {QStringLiteral("perceptSpellDeltaMs"), newPerceptSpell - currentPerceptSpell},
        {QStringLiteral("spellingDeltaMs"), previewSpell - now.spellingFlashSpeedMs},
        {QStringLiteral("previewWpm"), std::clamp(readingTarget, 0, 1000)},
        {QStringLiteral("previewPerceptWpm"), std::clamp(perceptTarget, 0, 1000)},
        {QStringLiteral("previewPercSpellMs"), newPerceptSpell},
        {QStringLiteral("previewSpellMs"), previewSpell},
        {QStringLiteral("currentSpellMs"), now.spellingFlashSpeedMs},
        {QStringLiteral("currentPercSpellMs"), currentPerceptSpell},
    };
}

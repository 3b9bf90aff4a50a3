/*
 * Runs one perceptual reading from route arguments to saved result. loadStory() fetches and cleans
 * the text, then startFullPageMode() starts either an open-ended stopwatch or a countdown for the
 * set pace. The round ends through timeUp(), finishEarlyTimed() or finishManual(), which save and
 * then call finish() so that listeners redraw. The flags for saved, finished and disposed are
 * shared by these paths and keep a round from being ended or stored twice. Since the owner may go
 * away during a wait, coroutines hold a guarded pointer and check it before touching members
 * again.
 */
#include "features/lessons/player/activities/percept_reading_screen_controller.h"

#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "platform/assets/video_asset_controller_factory.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "data/database/result_rows.h"
#include "features/lessons/player/section_arguments.h"
#include "features/services/repositories/settings_repository.h"
#include "core/utils/reading_timing.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

// A bool is not counted as a number, so true is never read as 1.
bool perceptIsNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A whole number from a number (truncated; non-finite or out of range gives none) or from
// whole-number text.
std::optional<int> perceptWholeNumber(const QVariant &value, bool textOnly)
{
    if (perceptIsNumber(value)) {
        const double number = value.toDouble();
        // Checked before the cast, because converting an out-of-range double to int is undefined.
        // The bounds allow for truncation: 2147483647.9 still passes and becomes 2147483647, while
        // 2147483648 is refused.
        if (!std::isfinite(number) || number >= double(std::numeric_limits<int>::max()) + 1.0
            || number <= double(std::numeric_limits<int>::min()) - 1.0)
            return std::nullopt;
        return int(std::trunc(number));
    }
    // Numbers were handled above, so this turns away other types that could be converted to text,
    // such as a byte array.
    if (textOnly && value.typeId() != QMetaType::QString)
        return std::nullopt;
    bool ok = false;
    // Text must be a whole number: "12" gives 12 but "12.5" gives none, although the number 12.5
    // gives 12. An invalid value becomes empty text and also gives none.
    const int parsed = value.toString().trimmed().toInt(&ok);
    return ok ? std::optional<int>(parsed) : std::nullopt;
}

// The order of the keys is their priority. The first value that is not null wins even if it later
// proves unreadable; the remaining keys are then not tried.
QVariant perceptFirstPresent(const QVariantMap &map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QVariant value = map.value(QLatin1String(key));
        if (value.isValid() && !value.isNull())
            return value;
    }
    return QVariant();
}

// `pace` is the fallback for an unreadable value. Negative results become 0, which the rest of the
// code treats as no set pace.
int perceptPaceFrom(const QVariant &value, int pace)
{
    if (const std::optional<int> parsed = perceptWholeNumber(value, false))
        pace = *parsed;
    return pace < 0 ? 0 : pace;
}

QString perceptErrorText(std::exception_ptr error)
{
    // An exception_ptr cannot be inspected directly, so it is thrown again and sorted by type,
    // with the application's own type tried first.
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace

int PerceptReadingArguments::studentPerceptWpm(const QVariantMap &arguments)
{
    // A missing student, or one that is not a map, becomes an empty map and ends in 0.
    const QVariantMap student = arguments.value(QStringLiteral("student")).toMap();
    const QVariant value
        = perceptFirstPresent(student, {"online_percep_reading_speed", "percep_reading_wpm", "tested_percep_reading_wpm"});
    return value.isValid() ? perceptPaceFrom(value, 0) : 0;
}

PerceptReadingArguments PerceptReadingArguments::fromRoute(const QVariant &route)
{
    // Anything but a map counts as no arguments at all, so the defaults below apply and nothing
    // fails.
    const QVariantMap map = route.typeId() == QMetaType::QVariantMap ? route.toMap() : QVariantMap();
    PerceptReadingArguments args;
    // An absent id or slug stays unset instead of becoming an empty string; without a slug no
    // result is saved.
    if (const QVariant session = map.value(QStringLiteral("session_id")); session.isValid() && !session.isNull())
        args.sessionId = session.toString();
    if (const QVariant slug = map.value(QStringLiteral("student_slug")); slug.isValid() && !slug.isNull())
        args.studentSlug = slug.toString();
    args.onSectionCompleted = sectionCompletedOf(map);

    const QVariant pace = perceptFirstPresent(map, {"readingWpm", "wpm", "percep_reading_wpm", "lpm"});
    // The student's stored speed is consulted only if the route names no pace. A pace that is
    // present but unreadable gives 0, not the student's speed.
    args.pace = pace.isValid() ? perceptPaceFrom(pace, 0) : studentPerceptWpm(map);

    const std::optional<int> modeSwitch = perceptWholeNumber(perceptFirstPresent(map, {"ms", "readingMs", "perceptMs"}), true);
    // A readable switch decides alone: 0 means test, even with a pace of 200, and any other number
    // means timed. Without one, a pace below 1 makes it a test.
    args.testMode = modeSwitch ? *modeSwitch == 0 : args.pace < 1;

    for (const char *key : {"story", "story_name", "title"}) {
        const QVariant value = map.value(QLatin1String(key));
        // Empty or non-text names are passed over, so an empty "story" still lets "title" supply
        // the name.
        if (value.typeId() == QMetaType::QString && !value.toString().isEmpty()) {
            args.story = value.toString();
            break;
        }
    }
    return args;
}

PerceptReadingScreenController::PerceptReadingScreenController(PerceptReadingArguments arguments, TimerFactory &timers,
                                                               QObject *parent)
    : QObject(parent), m_args(std::move(arguments)), m_timers(timers), m_timed(timers.monotonicSource())
{
}

PerceptReadingScreenController::~PerceptReadingScreenController()
{
    dispose();
}

// Cleans the text for the character grid. For example "\tAb\r\n  c \r\n" becomes "Ab\nc": line
// breaks are unified, each line loses its indent, and the final trim removes blank ends.
QString PerceptReadingScreenController::normalizeText(const QString &raw)
{
    QString text = raw;
    // The pair goes first; replacing the lone \r first would turn one line break into two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(u'\t', QStringLiteral("    "));
    // Done before the indent is stripped, so leading no-break spaces go as well.
    text.replace(QChar(0x00A0), u' ');
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        qsizetype start = 0;
        while (start < line.size() && (line.at(start) == u' ' || line.at(start) == u'\t'))
            ++start;
        line.remove(0, start);
    }
    return lines.join(u'\n').trimmed();
}

QCoro::Task<> PerceptReadingScreenController::loadStory()
{
    QPointer<PerceptReadingScreenController> self(this);
    // The story "abc" is looked up as ABC.TXT in this folder.
    const QString path = QStringLiteral("assets/PERSEP/Preading/") + m_args.story.toUpper() + QStringLiteral(".TXT");
    const QString key = co_await VideoAssetControllerFactory::resolveAssetPath(path);
    if (!self || m_disposed)
        co_return;
    QString text;
    try {
        text = normalizeText(AssetManifestCache::loadText(key));
    } catch (...) {
        // A story that cannot be loaded is logged and the reading never starts: there are no
        // words, so finishManual() refuses, and no clock runs for finishEarlyTimed().
        qCWarning(lcPlay).noquote() << QStringLiteral("Error loading story: ") + perceptErrorText(std::current_exception());
        co_return;
    }
    m_text = text;
    m_words = ReadingTiming::wordsIn(m_text);
    Q_EMIT changed();
    // Gives listeners of changed a turn to show the text before the clock starts. The controller
    // may be disposed in between, hence the check.
    QTimer::singleShot(0, this, [this] {
        if (!m_disposed)
            startFullPageMode();
    });
}

void PerceptReadingScreenController::startFullPageMode()
{
    m_duration = ReadingTiming::durationForWords(int(m_words.size()), m_args.pace);
    m_finished = false;
    m_completion.reset();
    m_finishedEarly = false;
    if (m_args.testMode) {
        // A test has its own stopwatch and no time limit; it runs until finishManual() stops it.
        m_test.emplace(m_timers.monotonicSource());
        m_test->start();
        Q_EMIT readingStarted();
    } else if (m_duration <= std::chrono::microseconds(0)) {
        // With no reading time the round is over at once, and the set pace is saved as its result.
        m_finished = true;
        m_text.clear();
        Q_EMIT changed();
        saveSetPaceUnawaited();
        return;
    } else {
        m_timed.reset();
        m_timed.start();
        // Starts the countdown for whatever time is left, both now and after each pause. With 60
        // seconds in all and 20 already read, the new timer runs for 40. An overdue round gets 0
        // and ends at once.
        m_resumeHook = [this] {
            m_completion.reset();
            const auto left = std::max(std::chrono::microseconds(0), m_duration - m_timed.elapsed());
            m_completion = m_timers.singleShot(left, [this] { timeUp(); });
        };
        m_resumeHook();
    }
    Q_EMIT changed();
}

// Stores the set pace as the result without holding up the result panel. The student's tested
// speed is left alone, since nothing was measured.
void PerceptReadingScreenController::saveSetPaceUnawaited()
{
    if (m_saved || !m_args.studentSlug)
        return;
    QPointer<PerceptReadingScreenController> self(this);
    const int pace = m_args.pace;
    // The pointer and pace are passed as parameters, not captured: the lambda object is gone after
    // this statement, while parameters live on in the coroutine. A failed save is swallowed and
    // leaves m_saved unset.
    ErrorZone::launch([](QPointer<PerceptReadingScreenController> self, int pace) -> QCoro::Task<> {
        try {
            co_await self->savePerceptReadingResultRow(pace, double(pace));
            if (self)
                self->m_saved = true;
        } catch (...) {
        }
    }(self, pace), this);
}

void PerceptReadingScreenController::timeUp()
{
    m_timed.stop();
    // Without the hook, a later return to the foreground cannot start another countdown.
    m_resumeHook = nullptr;
    if (m_disposed)
        return;
    saveSetPaceUnawaited();
    finish(false);
}

void PerceptReadingScreenController::finish(bool early)
{
    m_finishedEarly = early;
    m_finished = true;
    // The word list is kept; only the displayed text is dropped.
    m_text.clear();
    Q_EMIT changed();
}

QCoro::Task<> PerceptReadingScreenController::finishEarlyTimed()
{
    // The clock runs only during an active timed round. As it is stopped before the first wait, a
    // second press while saving ends here too.
    if (m_args.testMode || m_finished || !m_timed.isRunning())
        co_return;
    QPointer<PerceptReadingScreenController> self(this);
    m_timed.stop();
    const int measured = ReadingTiming::measuredWpm(m_timed.elapsed(), int(m_words.size()));
    m_measured = measured;
    // The countdown must be gone before the waits below, or timeUp() could end the same round
    // during a save.
    m_completion.reset();
    m_resumeHook = nullptr;
    co_await persistPerceptReadingResult(measured);
    if (!self || m_disposed)
        co_return;
    co_await persistPerceptReadingToStudent(measured);
    if (!self || m_disposed)
        co_return;
    // The result panel appears only after both saves have been tried.
    finish(true);
}

QCoro::Task<> PerceptReadingScreenController::finishManual()
{
    // Without words nothing was read, so nothing can be finished.
    if (!m_args.testMode || m_finished || m_finishing || m_words.isEmpty())
        co_return;
    QPointer<PerceptReadingScreenController> self(this);
    // m_finished is set only after the save, so this flag turns away a second press in the
    // meantime.
    m_finishing = true;
    std::chrono::microseconds elapsed{0};
    if (m_test) {
        m_test->stop();
        elapsed = m_test->elapsed();
    }
    const int measured = ReadingTiming::measuredWpm(elapsed, int(m_words.size()));
    m_measured = measured;
    co_await persistPerceptReadingResult(measured);
    if (!self || m_disposed)
        co_return;
    m_finishing = false;
    finish(false);
    // Runs after finish(), so the result panel does not wait for the student's record, unlike in
    // finishEarlyTimed().
    co_await persistPerceptReadingToStudent(measured);
}

QCoro::Task<> PerceptReadingScreenController::finishByKey()
{
    if (m_args.testMode)
        co_await finishManual();
    else
        co_await finishEarlyTimed();
}

QCoro::Task<> PerceptReadingScreenController::persistPerceptReadingResult(int pace)
{
    // Skips a round that is already stored, has no student or has no usable pace. A failed save is
    // swallowed, so the caller can still finish the round.
    if (m_saved || !m_args.studentSlug || pace <= 0)
        co_return;
    QPointer<PerceptReadingScreenController> self(this);
    try {
        co_await savePerceptReadingResultRow(pace, double(pace));
        if (self)
            m_saved = true;
    } catch (...) {
    }
}

QCoro::Task<> PerceptReadingScreenController::savePerceptReadingResultRow(int pace, double score)
{
    const QString slug = m_args.studentSlug.value_or(QString()).trimmed();
    if (slug.isEmpty())
        co_return;
    QPointer<PerceptReadingScreenController> self(this);
    const QVariantMap row{
        {QStringLiteral("student_slug"), slug},
        {QStringLiteral("type"), QStringLiteral("perceptual_reading")},
        {QStringLiteral("story"), m_args.story},
        {QStringLiteral("score"), score},
        {QStringLiteral("lpm"), QVariant::fromValue(nullptr)},
        {QStringLiteral("reading_wpm"), pace},
        {QStringLiteral("total_questions"), 0},
        {QStringLiteral("correct_answers"), 0},
        {QStringLiteral("date_taken"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs)},
        {QStringLiteral("session_id"), m_args.sessionId ? QVariant(*m_args.sessionId) : QVariant::fromValue(nullptr)},
    };
    // A local copy keeps the callback alive while its own coroutine runs, even if the controller
    // is destroyed meanwhile.
    const SectionSubmitAction report = m_args.onSectionCompleted;
    co_await ResultRows::replaceResultForSession(
        {QStringLiteral("perceptual_reading"), QStringLiteral("perceptual_reading_lpm")}, row);
    // Once feedback is held, completion is not reported again. A controller that is disposed but
    // still alive does report, so closing the page early need not lose the completion; the
    // feedback is then dropped below.
    if (!self || m_feedback || !report)
        co_return;
    SectionRewardFeedback feedback = co_await report();
    if (!self || m_disposed)
        co_return;
    m_feedback = std::move(feedback);
    Q_EMIT changed();
}

QCoro::Task<> PerceptReadingScreenController::persistPerceptReadingToStudent(int pace)
{
    // The same learner the result row names: a slug padded with spaces must not start a second record.
    const QString slug = m_args.studentSlug.value_or(QString()).trimmed();
    if (slug.isEmpty() || pace <= 0)
        co_return;
    try {
        // Both fields get the same measured pace. A failure here is swallowed, as the result row
        // is handled separately.
        co_await SettingsRepository::instance().saveAndSyncDetailed(
            slug, {{QStringLiteral("percepReadingSpeed"), pace}, {QStringLiteral("testedPercepReadingWpm"), pace}},
            std::nullopt, false);
    } catch (...) {
    }
}

void PerceptReadingScreenController::appLifecycleChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive) {
        // Any state but active pauses a running clock. Further inactive states, such as hidden and
        // then suspended, find m_paused set and change nothing.
        const bool running = m_timed.isRunning() || (m_args.testMode && m_test && m_test->isRunning());
        if (m_paused || m_finished || !running)
            return;
        m_paused = true;
        m_timed.stop();
        if (m_test)
            m_test->stop();
        // The countdown is dropped, not paused; the resume hook makes a new one from the elapsed
        // time.
        m_completion.reset();
        return;
    }
    if (!m_paused)
        return;
    m_paused = false;
    if (m_args.testMode) {
        if (m_test)
            m_test->start();
    } else {
        // The clock carries on from its earlier total, so time spent away is not counted as
        // reading. The hook then schedules the rest.
        m_timed.start();
        if (m_resumeHook)
            m_resumeHook();
    }
}

// May run more than once, on closing and again from the destructor. The flag tells coroutines
// still waiting on a save not to finish the round or emit changed.
void PerceptReadingScreenController::dispose()
{
    m_disposed = true;
    m_completion.reset();
    m_timed.stop();
    m_resumeHook = nullptr;
}

#include "moc_percept_reading_screen_controller.cpp"

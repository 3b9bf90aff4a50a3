/*
 * Runs one reading from the route arguments to the comprehension quiz: it picks method, speed and
 * story source, starts the pacer or the speed test, stores the result and opens the quiz. The
 * calls come in order: readArguments(), loadStory(), beginReading(), then an end reported by the
 * pacer or by finishManualWpmTest(), then openComprehension(). m_started, m_finished and m_open
 * guard these steps, and the changed signal tells the screen to draw again. The work that waits is
 * done in coroutines; those that use the object afterwards first check a QPointer to it, because
 * the page can be closed and destroyed in the meantime.
 */
#include "features/lessons/player/reading_screen_controller.h"

#include "platform/assets/asset_manifest_cache.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "data/database/local_database.h"
#include "data/database/result_rows.h"
#include "features/assessments/evaluation/models/evaluation_session.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"
#include "features/records/stories/story_file_loader.h"
#include "features/services/repositories/settings_repository.h"
#include "core/utils/reading_timing.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QPointF>
#include <QPointer>
#include <QRegularExpression>

#include <exception>
#include <stdexcept>

namespace {

// Route arguments may hold a map in three forms: a JSON object, a JSON value containing one, or a
// plain variant map. Everything else becomes an empty map, so a caller that must tell an empty map
// from no map asks readingIsMap() first.
QVariantMap readingMapOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QJsonObject)
        return value.toJsonObject().toVariantMap();
    if (value.typeId() == QMetaType::QJsonValue && value.toJsonValue().isObject())
        return value.toJsonValue().toObject().toVariantMap();
    if (value.typeId() == QMetaType::QVariantMap)
        return value.toMap();
    return {};
}

// Accepts exactly the forms readingMapOf() can convert; a form added to one belongs in the other.
bool readingIsMap(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QJsonObject
           || (value.typeId() == QMetaType::QJsonValue && value.toJsonValue().isObject());
}

// A key with a null value counts as absent, so a fallback applies to both cases.
bool readingPresent(const QVariantMap &map, const QString &key)
{
    return map.contains(key) && !map.value(key).isNull();
}

// The order of the keys is their priority. With wpm null and reading_speed 90, wpm is passed over
// and 90 is returned; with no key present the result is a null variant.
QVariant readingFirstPresent(const QVariantMap &map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QString name = QString::fromLatin1(key);
        if (readingPresent(map, name))
            return map.value(name);
    }
    return {};
}

// A JSON value goes through a variant first, because its own toString() gives text for JSON
// strings alone and a number such as 3 would come out empty.
QString readingTextOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QJsonValue)
        return value.toJsonValue().toVariant().toString();
    return value.toString();
}

// Accepts a real boolean and nothing else: the text "true" and the number 1 both count as false.
bool readingIsTrue(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QJsonValue)
        return value.toJsonValue().isBool() && value.toJsonValue().toBool();
    return false;
}

// Asks for the stored type, not whether a conversion would work, so the text "80" is not a number
// here.
bool readingIsNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    case QMetaType::QJsonValue:
        return value.toJsonValue().isDouble();
    default:
        return false;
    }
}

double readingNumberOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QJsonValue)
        return value.toJsonValue().toDouble();
    return value.toDouble();
}

// "afr", " AFR " and any text containing "afrikaans" match, whatever the case; "af" alone does
// not.
bool readingIsAfrikaans(const QString &language)
{
    const QString lower = language.trimmed().toLower();
    return lower == QLatin1String("afr") || lower.contains(QLatin1String("afrikaans"));
}

// A story or level that could leave the bundle folder it is meant for.
bool readingUnsafePathPart(const QString &part)
{
    return part.contains(QLatin1Char('/')) || part.contains(QLatin1Char('\\')) || part.contains(QLatin1String(".."));
}

// Throwing the stored exception again is the way to get at its type. The pointer must not be null,
// which holds for the callers because they pass what a catch block has just captured.
QString readingErrorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

bool readingIsEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

ReadingScreenController::ReadingScreenController(TimerFactory &timers, QObject *parent)
    : QObject(parent)
    , m_pacer(timers)
    , m_speedTestClock(timers.monotonicSource())
{
    // The pacer saves through this callback, while openComprehension() calls the same method
    // directly when no save has been recorded.
    m_pacer.setResultWriter([this] { return saveReadingResult(); });
    connect(&m_pacer, &ReadingPacer::changed, this, &ReadingScreenController::changed);
    // In timed reading the end comes from the pacer by this route; the speed test calls
    // markFinished() itself.
    connect(&m_pacer, &ReadingPacer::finishedChanged, this, [this](bool finished) {
        if (finished)
            markFinished();
    });
}

ReadingScreenController::~ReadingScreenController()
{
    close();
}

// Works once; later calls are ignored. m_argsRead is set before the story is looked for, so that
// the screen can tell "not read yet" from "read, but no story". Without a story the rest keeps its
// defaults.
void ReadingScreenController::readArguments(const QVariant &routeArguments)
{
    if (m_argsRead)
        return;
    m_argsRead = true;
    m_args = readingMapOf(routeArguments);
    if (!m_args.contains(QStringLiteral("story"))) {
        qCWarning(lcPlay).noquote() << "❌ No story found in arguments!";
        return;
    }
    m_hasStory = true;

    const QVariant student = m_args.value(QStringLiteral("student"));
    if (readingIsMap(student))
        m_student = readingMapOf(student);
    // The slug in the student map goes before the separate student_slug argument.
    m_studentSlug = m_student && readingPresent(*m_student, QStringLiteral("slug"))
                        ? readingTextOf(m_student->value(QStringLiteral("slug")))
                        : readingTextOf(m_args.value(QStringLiteral("student_slug")));
    qCInfo(lcPlay).noquote() << QStringLiteral("👤 studentSlug for WPM save: %1").arg(m_studentSlug);
    m_sessionId = readingTextOf(m_args.value(QStringLiteral("session_id")));
    m_storyLabel = readingPresent(m_args, QStringLiteral("storyLabel"))
                       ? readingTextOf(m_args.value(QStringLiteral("storyLabel")))
                       : readingTextOf(m_args.value(QStringLiteral("story")));
    m_isEvaluation = readingIsTrue(m_args.value(QStringLiteral("isEvaluation")));

    // A part of the text is enough: "Word by Word" gives WordByWord and "line_by_line" gives
    // LineByLine. "word" is tested first, and a missing or unknown mode ends as FullPage.
    const QString mode = readingTextOf(readingFirstPresent(m_args, {"mode", "readingMode", "reading_mode"})).toLower();
    if (mode.contains(QLatin1String("word")))
        m_pacer.setMethod(ReadingPacer::Method::WordByWord);
    else if (mode.contains(QLatin1String("line")))
        m_pacer.setMethod(ReadingPacer::Method::LineByLine);
    else
        m_pacer.setMethod(ReadingPacer::Method::FullPage);

    const QVariant wpm = readingFirstPresent(
        m_args, {"readingWpm", "wpm", "reading_wpm", "reading_speed", "online_reading_speed"});
    qCInfo(lcPlay).noquote() << QStringLiteral("📥 Received WPM from dashboard: %1").arg(readingTextOf(wpm));
    m_passedWpm = ReadingTiming::parseWpm(wpm, 100);
    // The pacer and m_passedWpm start with the same speed. A speed of 0 together with the full
    // page method makes this reading a speed test, see isManualFullPageTest().
    m_pacer.setWpm(m_passedWpm);
    qCInfo(lcPlay).noquote() << QStringLiteral("✅ Parsed WPM from arguments: %1").arg(m_passedWpm);

    if (readingPresent(m_args, QStringLiteral("language"))) {
        m_language = readingTextOf(m_args.value(QStringLiteral("language"))).toLower();
        m_afrikaansArgument = readingIsAfrikaans(m_language);
    }
    m_level = readingPresent(m_args, QStringLiteral("level")) ? readingTextOf(m_args.value(QStringLiteral("level")))
                                                              : QStringLiteral("1");
    qCInfo(lcPlay).noquote() << QStringLiteral("📁 Using language: %1, level: %2").arg(m_language, m_level);
    // Language "afr", level "2" and story "kat" lead to assets/VLAK2/KAT.TXT; with another
    // language the folder is assets/LEVEL2.
    m_basePath = (m_afrikaansArgument ? QStringLiteral("assets/VLAK") : QStringLiteral("assets/LEVEL")) + m_level;
    qCInfo(lcPlay).noquote() << QStringLiteral("📁 Constructed basePath: %1").arg(m_basePath);
    const QString story = readingTextOf(m_args.value(QStringLiteral("story")));
    // The built-in path is made from outside text: it must stay inside its level folder.
    if (!readingUnsafePathPart(story) && !readingUnsafePathPart(m_level))
        m_assetPath = m_basePath + QLatin1Char('/') + story.toUpper() + QStringLiteral(".TXT");

    m_txtPath = readingTextOf(m_args.value(QStringLiteral("txtPath")));
    m_bgpPath = readingTextOf(m_args.value(QStringLiteral("bgpPath")));
}

// Tries the story file when a path was given and falls back to the built-in story if that fails;
// without a path the built-in story is the first choice. If nothing loads, the failure is logged
// and no text is applied.
QCoro::Task<> ReadingScreenController::loadStory()
{
    if (!m_hasStory)
        co_return;
    QPointer<ReadingScreenController> self(this);
    // The path is copied, so the lambda does not need the controller after the wait.
    const QString assetPath = m_assetPath;
    auto loadBuiltIn = [assetPath]() -> QString {
        // The path stays empty when readArguments() did not accept the story or level as part of
        // it. Throwing puts this case on the same road as a failed load.
        if (assetPath.isEmpty())
            throw std::invalid_argument("The story name is not a built-in story");
        return AssetManifestCache::loadText(assetPath);
    };
    std::optional<QString> text;
    if (!m_txtPath.isEmpty()) {
        // The exception is kept beyond the catch block, so the check that the controller still
        // exists covers success and failure alike.
        std::exception_ptr failure;
        try {
            text = co_await StoryFileLoader::loadText(m_txtPath);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            qCWarning(lcPlay).noquote() << QStringLiteral("❌ Failed to load story: %1").arg(readingErrorText(failure));
            try {
                text = loadBuiltIn();
            } catch (...) {
                qCWarning(lcPlay).noquote()
                    << QStringLiteral("❌ Failed to load fallback asset story: %1").arg(readingErrorText(std::current_exception()));
            }
        }
    } else {
        try {
            text = loadBuiltIn();
        } catch (...) {
            qCWarning(lcPlay).noquote()
                << QStringLiteral("❌ Failed to load story: %1").arg(readingErrorText(std::current_exception()));
        }
    }
    // The optional tells a story that is empty from one that did not load: the first is applied,
    // the second leaves the state alone.
    if (text)
        applyStoryText(*text);
}

// Evens out line ends and trailing spaces before the pacer cuts lines and pages, so that they do
// not count as text. "  One \r\n\r\nTwo\t\r\n" becomes "One\n\nTwo": blank lines inside the story
// stay, those around it go.
void ReadingScreenController::applyStoryText(const QString &raw)
{
    QString normalized = raw;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = normalized.split(QLatin1Char('\n'));
    static const QRegularExpression trailingSpace(QStringLiteral("\\s+$"));
    for (QString &line : lines)
        line.remove(trailingSpace);
    m_storyText = lines.join(QLatin1Char('\n')).trimmed();
    m_pacer.setStoryText(m_storyText);
    // A newly applied story goes back to the gate, and the focus request below lets Enter start
    // it.
    m_started = false;
    qCInfo(lcPlay).noquote() << QStringLiteral("✅ Loaded story from file: %1 words").arg(m_pacer.words().size());
    Q_EMIT changed();
    Q_EMIT readingFocusRequested();
}

// Does nothing when the reading already runs or the page is closed. In each branch m_started is
// set before the pacer is called, because the pacer's changed signal is passed straight on and the
// screen would otherwise still draw the gate.
void ReadingScreenController::beginReading()
{
    if (m_started || !m_open)
        return;
    switch (m_pacer.method()) {
    case ReadingPacer::Method::WordByWord:
        m_started = true;
        m_pacer.startWordByWord();
        break;
    case ReadingPacer::Method::LineByLine:
        m_started = true;
        m_pacer.startLineByLine();
        break;
    case ReadingPacer::Method::FullPage:
        if (isManualFullPageTest()) {
            startManualFullPageTest();
        } else {
            m_started = true;
            m_pacer.startFullPageReading();
        }
        break;
    }
    Q_EMIT changed();
}

// This holds during the test only: finishManualWpmTest() puts the measured speed in m_passedWpm,
// and from then on the answer is false.
bool ReadingScreenController::isManualFullPageTest() const
{
    return m_passedWpm == 0 && m_pacer.method() == ReadingPacer::Method::FullPage;
}

// The pacer is set to the first page but its pacing is not started; the learner turns the pages
// and m_speedTestClock takes the time.
void ReadingScreenController::startManualFullPageTest()
{
    m_started = true;
    m_pacer.goToPage(0);
    // The queued call runs after the changed signals of this start have been handled, so the time
    // needed to switch to the story page is not measured. By then the page may be closed or the
    // test over, hence the check inside.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_open || m_finished)
                return;
            m_speedTestClock.reset();
            m_speedTestClock.start();
        },
        Qt::QueuedConnection);
    Q_EMIT changed();
}

bool ReadingScreenController::onLastPage() const
{
    // False without pages, so an empty layout does not look like the end of the story.
    const auto &pages = m_pacer.pages();
    return !pages.isEmpty() && m_pacer.currentPage() >= pages.size() - 1;
}

void ReadingScreenController::advanceManualFullPageTest()
{
    if (!m_open || m_finished)
        return;
    // A turn can come before the queued start of the clock has run; the measuring then begins with
    // this turn.
    if (!m_speedTestClock.isRunning()) {
        m_speedTestClock.reset();
        m_speedTestClock.start();
    }
    if (onLastPage()) {
        ErrorZone::launch(finishManualWpmTest(), this);
        return;
    }
    turnTo(m_pacer.currentPage() + 1, forwardTurn());
}

void ReadingScreenController::goToPreviousManualFullPage()
{
    if (!m_started || m_finished || m_pacer.currentPage() < 1)
        return;
    turnTo(m_pacer.currentPage() - 1, previousTurn());
}

ReadingScreenController::PageTurn ReadingScreenController::forwardTurn()
{
    // The usual "ease-out" cubic Bézier (0, 0, 0.58, 1).
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return {150, easeOut};
}

ReadingScreenController::PageTurn ReadingScreenController::previousTurn()
{
    return {180, QEasingCurve(QEasingCurve::OutCubic)};
}

// The pacer moves first and its page is compared afterwards, so a turn that leads nowhere sends no
// pageTurned. The order also matters to the view: the page change ends a running slide, and
// pageTurned then starts the new one. From page 3 to 4 it reports 3 and 4.
void ReadingScreenController::turnTo(int page, const PageTurn &turn)
{
    const int from = m_pacer.currentPage();
    m_pacer.goToPage(page);
    if (m_pacer.currentPage() != from)
        Q_EMIT pageTurned(from, m_pacer.currentPage(), turn);
}

// Ends the speed test: stops the clock, works out the words per minute, shows the panel and then
// stores the speed. A call while the clock is not running, or after the test is done, has no
// effect, so Enter and the button cannot finish it twice.
QCoro::Task<> ReadingScreenController::finishManualWpmTest()
{
    if (m_speedTestDone || !m_speedTestClock.isRunning())
        co_return;
    m_speedTestClock.stop();
    const std::chrono::microseconds elapsed = m_speedTestClock.elapsed();
    int speed = 0;
    // With no time elapsed no speed can be worked out and it stays 0. The words are counted here
    // because the story text is cleared further down.
    if (elapsed.count() > 0)
        speed = ReadingTiming::measuredWpm(elapsed, ReadingTiming::countWords(m_storyText));
    if (speed <= 0) {
        Q_EMIT changed();
        co_return;
    }
    if (m_studentSlug.isEmpty() && m_student)
        m_studentSlug = readingTextOf(m_student->value(QStringLiteral("slug")));
    if (m_open) {
        m_speedTestDone = true;
        // The speed must be in place before markFinished(), whose changed signal makes the screen
        // build the panel with it at once.
        m_passedWpm = speed;
        m_storyText.clear();
        markFinished();
    }
    QPointer<ReadingScreenController> self(this);
    // The panel is already showing while this is stored. The evaluation progress goes first, then
    // the two settings are saved independently, so a failure of one does not hold up the other.
    co_await persistEvaluationReadingProgress(speed);
    if (!self)
        co_return;
    ErrorZone::launch(persistMeasuredWpm(speed), this);
    ErrorZone::launch(persistTestedReadingSpeed(speed), this);
}

// The flag makes a second report of the end harmless. changed goes out before the focus request,
// because the screen builds the panel while handling it and there would be nothing to focus
// otherwise.
void ReadingScreenController::markFinished()
{
    if (m_finished)
        return;
    m_finished = true;
    Q_EMIT changed();
    Q_EMIT panelFocusRequested();
}

// Serves the keys in timed full page reading and in the speed test. The other two methods move
// with the pacer alone.
void ReadingScreenController::turnPage(int delta)
{
    if (!m_open || !m_started || m_finished || m_pacer.method() != ReadingPacer::Method::FullPage)
        return;
    turnTo(m_pacer.currentPage() + delta, forwardTurn());
}

// True means the key is used up; on false the screen passes it to its base class. Before the start
// only Enter counts, and after it only the full page method takes keys.
bool ReadingScreenController::handleKey(int key)
{
    if (!m_open || m_finished)
        return false;
    if (!m_started) {
        if (!readingIsEnter(key))
            return false;
        beginReading();
        return true;
    }
    if (m_pacer.method() != ReadingPacer::Method::FullPage)
        return false;
    // In the speed test Enter does the work of the next button, including the finish on the last
    // page. In timed reading Enter falls through to the switch and is not used.
    if (isManualFullPageTest() && readingIsEnter(key)) {
        if (onLastPage())
            ErrorZone::launch(finishManualWpmTest(), this);
        else
            advanceManualFullPageTest();
        return true;
    }
    switch (key) {
    case Qt::Key_Down:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
        turnPage(1);
        return true;
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        turnPage(-1);
        return true;
    default:
        return false;
    }
}

// Looks in three places and takes the first that is not blank: the slug kept from the arguments,
// the student map, the student_slug argument. An empty result means the student is not known, and
// saveReadingResult() then writes nothing.
QString ReadingScreenController::knownSlug() const
{
    QString slug = m_studentSlug.trimmed();
    if (slug.isEmpty() && m_student)
        slug = readingTextOf(m_student->value(QStringLiteral("slug"))).trimmed();
    if (slug.isEmpty())
        slug = readingTextOf(m_args.value(QStringLiteral("student_slug"))).trimmed();
    return slug;
}

// Blank labels are skipped, but the chosen label is returned with its spaces as they are. The last
// resort is the story name.
QString ReadingScreenController::resolvedStoryLabel() const
{
    if (!m_storyLabel.trimmed().isEmpty())
        return m_storyLabel;
    const QString argument = readingTextOf(m_args.value(QStringLiteral("storyLabel")));
    if (!argument.trimmed().isEmpty())
        return argument;
    return readingTextOf(m_args.value(QStringLiteral("story")));
}

// Returns false when there is no slug to file the result under, and true once the row is written.
// A failing write throws, which the caller has to handle.
QCoro::Task<bool> ReadingScreenController::saveReadingResult()
{
    const QString slug = knownSlug();
    if (slug.isEmpty())
        co_return false;
    // The speed is stored both as reading_wpm and as score; buildEvaluationResultFromDb() turns to
    // the score when reading_wpm holds no number.
    QVariantMap row{
        {QStringLiteral("student_slug"), slug},
        {QStringLiteral("story"), m_args.value(QStringLiteral("story"))},
        {QStringLiteral("story_label"), resolvedStoryLabel()},
        {QStringLiteral("total_questions"), 0},
        {QStringLiteral("correct_answers"), 0},
        {QStringLiteral("score"), double(m_passedWpm)},
        {QStringLiteral("reading_wpm"), m_passedWpm},
        {QStringLiteral("date_taken"), Clock::now().toString(Qt::ISODateWithMs)},
        {QStringLiteral("type"), QStringLiteral("reading")},
    };
    if (!m_sessionId.isEmpty())
        row.insert(QStringLiteral("session_id"), m_sessionId);
    // Both types stand for a reading speed row, and buildEvaluationResultFromDb() reads them
    // alike.
    co_await ResultRows::replaceResultForSession({QStringLiteral("reading"), QStringLiteral("reading_test")},
                                                          row);
    co_return true;
}

QVariantMap ReadingScreenController::comprehensionArguments() const
{
    // Upper case comes first so that a lower case ending matches too: "kat.txt" becomes "KAT.BGP".
    // A name without the ending is passed on in upper case, as "KAT".
    QString story = readingTextOf(m_args.value(QStringLiteral("story"))).toUpper();
    story.replace(QStringLiteral(".TXT"), QStringLiteral(".BGP"));
    const QString label = resolvedStoryLabel();
    QVariantMap arguments{
        {QStringLiteral("story"), story},
        {QStringLiteral("storyLabel"), label.isEmpty() ? story : label},
        {QStringLiteral("student_slug"), knownSlug()},
        {QStringLiteral("language"), readingPresent(m_args, QStringLiteral("language"))
                                         ? m_args.value(QStringLiteral("language"))
                                         : QVariant(QStringLiteral("eng"))},
        {QStringLiteral("level"), m_level},
        {QStringLiteral("session_id"), m_sessionId},
        {QStringLiteral("isEvaluation"), m_isEvaluation},
        {QStringLiteral("bgpPath"), m_bgpPath},
        {QStringLiteral("rewardAttempt"), m_args.value(QStringLiteral("rewardAttempt"))},
    };
    if (m_student)
        arguments.insert(QStringLiteral("student"), *m_student);
    return arguments;
}

// Stores what is not stored yet, opens the quiz, waits for its result and decides whether this
// page closes as well. Without a slug nothing happens. After each wait that is followed by use of
// the object, it must still exist, and beyond the saving step the page must also still be open.
QCoro::Task<> ReadingScreenController::openComprehension()
{
    QString slug = m_studentSlug.trimmed();
    if (slug.isEmpty() && m_student)
        slug = readingTextOf(m_student->value(QStringLiteral("slug"))).trimmed();
    if (slug.isEmpty())
        co_return;
    QPointer<ReadingScreenController> self(this);
    // The pacer may have saved the result through its writer already; the flag prevents a second
    // write.
    if (!m_pacer.resultSaved()) {
        std::exception_ptr failure;
        try {
            const bool written = co_await saveReadingResult();
            // Marked as saved only after a real write, so a missing slug or an exception leaves a
            // later press free to try again.
            if (self && written)
                m_pacer.setResultSaved(true);
        } catch (...) {
            failure = std::current_exception();
        }
        // A failed save is logged and the quiz opens all the same.
        if (failure)
            qCWarning(lcPlay).noquote()
                << QStringLiteral("❌ Failed to persist reading before comprehension: %1").arg(readingErrorText(failure));
        if (!self)
            co_return;
    }
    ErrorZone::launch(persistMeasuredWpm(m_passedWpm), this);
    // The settings are saved alongside, but the evaluation progress is awaited, so that it is
    // stored or its failure logged before the quiz opens.
    co_await persistEvaluationReadingProgress(m_passedWpm);
    if (!self || !m_open || !m_openQuiz)
        co_return;
    const QVariant result = co_await m_openQuiz(comprehensionArguments());
    if (!self || !m_open)
        co_return;
    // An evaluation closes this page whatever the quiz returned, with speed, percentage and level
    // as its result. Otherwise the page closes only if the quiz returned a map with exitReading
    // set to true; in the other cases the panel stays.
    if (m_isEvaluation) {
        const ReadingEvaluationResult evaluation = co_await evaluationResultAfterQuiz(result);
        if (!self || !m_open)
            co_return;
        if (m_close)
            m_close(QVariant::fromValue(evaluation));
    } else if (readingIsMap(result) && readingIsTrue(readingMapOf(result).value(QStringLiteral("exitReading")))) {
        if (m_close)
            m_close(result);
    }
}

// These are the short names written to the settings and the student map. The names shown to the
// learner come from methodName().
QString ReadingScreenController::readingMethodKey() const
{
    switch (m_pacer.method()) {
    case ReadingPacer::Method::WordByWord:
        return QStringLiteral("Word");
    case ReadingPacer::Method::LineByLine:
        return QStringLiteral("Line");
    case ReadingPacer::Method::FullPage:
        break;
    }
    return QStringLiteral("Full");
}

// Saves speed and method in the student's settings, then copies them into m_student, which
// comprehensionArguments() hands to the quiz. On failure the map keeps its old values and the
// error is logged, so the launcher has nothing to catch.
QCoro::Task<> ReadingScreenController::persistMeasuredWpm(int wpm)
{
    const QString slug = m_studentSlug.trimmed();
    if (slug.isEmpty())
        co_return;
    // Slug and method are read before the wait, so the saved values and those copied into the map
    // are the same.
    const QString method = readingMethodKey();
    QPointer<ReadingScreenController> self(this);
    try {
        co_await SettingsRepository::instance().saveAndSync(
            slug, {{QStringLiteral("readingWpm"), wpm}, {QStringLiteral("readingMethod"), method}});
    } catch (...) {
        qCWarning(lcPlay).noquote()
            << QStringLiteral("❌ Failed to persist measured WPM: %1").arg(readingErrorText(std::current_exception()));
        co_return;
    }
    qCInfo(lcPlay).noquote() << QStringLiteral("💾 Saved measured WPM=%1 for %2").arg(wpm).arg(slug);
    if (!self)
        co_return;
    // The map is read again after the wait and not before: persistTestedReadingSpeed() may run at
    // the same time, and an older copy would wipe out its entries. Without a student a new map is
    // begun.
    QVariantMap student = m_student.value_or(QVariantMap());
    student.insert(QStringLiteral("slug"), slug);
    student.insert(QStringLiteral("online_reading_speed"), wpm);
    student.insert(QStringLiteral("online_reading_method"), method);
    m_student = student;
}

// Started only after a speed test, whereas persistMeasuredWpm() also runs for a set speed when the
// quiz is opened. The map receives the value under both spellings of the key.
QCoro::Task<> ReadingScreenController::persistTestedReadingSpeed(int wpm)
{
    const QString slug = m_studentSlug.trimmed();
    if (slug.isEmpty())
        co_return;
    QPointer<ReadingScreenController> self(this);
    try {
        co_await SettingsRepository::instance().saveAndSync(slug, {{QStringLiteral("testedReadingSpeed"), wpm}});
    } catch (...) {
        qCWarning(lcPlay).noquote()
            << QStringLiteral("❌ Failed to persist tested reading speed: %1").arg(readingErrorText(std::current_exception()));
        co_return;
    }
    if (!self)
        co_return;
    QVariantMap student = m_student.value_or(QVariantMap());
    student.insert(QStringLiteral("slug"), slug);
    student.insert(QStringLiteral("tested_reading_speed"), wpm);
    student.insert(QStringLiteral("testedReadingSpeed"), wpm);
    m_student = student;
}

int ReadingScreenController::evaluationLevelUsed() const
{
    bool ok = false;
    // Reads the argument and not m_level, because m_level falls back to "1" and would hide the
    // grade. "3" gives 3, while "Level 3" does not convert and leads on to the grade.
    const int level = readingTextOf(m_args.value(QStringLiteral("level"))).trimmed().toInt(&ok);
    if (ok)
        return level;
    const QVariant grade = m_args.value(QStringLiteral("grade"));
    if (readingIsNumber(grade)) {
        const double value = readingNumberOf(grade);
        // Whole numbers alone count: a grade of 4.0 gives level 4, a grade of 4.5 falls through to
        // 1.
        if (value == double(int(value)))
            return int(value);
    }
    return 1;
}

// Loads the stored session, changes its reading part and saves it again. It does nothing outside
// an evaluation, without a session id or when the session is not stored. Errors are logged here
// and not passed on, so the callers go on to their next step.
QCoro::Task<> ReadingScreenController::persistEvaluationReadingProgress(double speed)
{
    if (!m_isEvaluation || m_sessionId.isEmpty())
        co_return;
    // Session id and level are taken before the first wait. After it no member is touched, so this
    // coroutine needs no check that the controller still exists.
    const QString sessionId = m_sessionId;
    const int levelUsed = evaluationLevelUsed();
    try {
        EvaluationLocalDb store(LocalDatabase::instance());
        const std::optional<EvaluationSession> session = co_await store.loadSession(sessionId);
        if (!session)
            co_return;
        // Works on a copy of all sections and replaces the reading entry, so the results of the
        // other sections are saved back unchanged.
        QMap<EvaluationSectionType, EvaluationSectionData> sections = session->sections;
        const EvaluationSectionData entry = sections.value(
            EvaluationSectionType::reading, EvaluationSectionData::empty(EvaluationSectionType::reading));
        sections.insert(EvaluationSectionType::reading, entry.copyWith(speed > 0, QList<double>{speed}, speed));
        EvaluationSession::Changes changes;
        changes.gradedReadingSpeed = speed;
        changes.readingLevelUsed = levelUsed;
        changes.sections = sections;
        changes.lastUpdated = Clock::now();
        co_await store.saveSession(session->copyWith(changes));
    } catch (...) {
        qCWarning(lcPlay).noquote() << QStringLiteral("❌ Failed to persist evaluation reading progress: %1")
                                           .arg(readingErrorText(std::current_exception()));
    }
}

// Starts from the speed of this reading and a comprehension of 0 and replaces them with stored
// values where rows are found. With no slug the starting values are the answer. After the wait it
// uses local values only, so it can finish without the controller.
QCoro::Task<ReadingEvaluationResult> ReadingScreenController::buildEvaluationResultFromDb()
{
    QString slug = m_studentSlug;
    if (slug.isEmpty() && m_student)
        slug = readingTextOf(m_student->value(QStringLiteral("slug")));
    ReadingEvaluationResult result;
    result.speedWpm = double(m_passedWpm);
    result.comprehensionPercentage = 0;
    result.levelUsed = evaluationLevelUsed();
    if (slug.isEmpty())
        co_return result;
    const QString sessionId = m_sessionId;
    const QList<QVariantMap> rows = co_await ResultRows::getAllResultsBySlug(slug);
    // Rows come newest first: the first qualifying row of each kind is this reading's.
    bool speedFound = false;
    bool comprehensionFound = false;
    for (const QVariantMap &row : rows) {
        if (speedFound && comprehensionFound)
            break;
        // With a session id, rows from other sessions are left out. Without one, all of the
        // student's rows are candidates.
        if (!sessionId.isEmpty() && readingTextOf(row.value(QStringLiteral("session_id"))) != sessionId)
            continue;
        const QString type = readingTextOf(row.value(QStringLiteral("type"))).toLower();
        if (type == QLatin1String("reading") || type == QLatin1String("reading_test")) {
            if (speedFound)
                continue;
            const QVariant wpm = row.value(QStringLiteral("reading_wpm"));
            bool ok = false;
            // A reading_wpm that is null or not a number gives way to the score: null with a score
            // of 95 counts as 95. A stored 0 does convert, so the score is not asked.
            double value = wpm.isNull() ? 0.0 : wpm.toDouble(&ok);
            if (!ok) {
                const QVariant score = row.value(QStringLiteral("score"));
                value = score.isNull() ? 0.0 : score.toDouble(&ok);
                if (!ok)
                    value = 0.0;
            }
            // A row without a positive speed does not settle the search, and the loop goes on to
            // an older row.
            if (value > 0) {
                result.speedWpm = value;
                speedFound = true;
            }
        } else if (type.contains(QLatin1String("comp")) && !comprehensionFound) {
            // Here the first row decides even if its score is 0 or unreadable, since 0 is a
            // possible quiz result.
            const QVariant score = row.value(QStringLiteral("score"));
            bool ok = false;
            const double value = score.isNull() ? 0.0 : score.toDouble(&ok);
            result.comprehensionPercentage = ok ? value : 0.0;
            comprehensionFound = true;
        }
    }
    co_return result;
}

// The quiz result is taken by value because it is read after the wait, when a reference to the
// caller's variable might no longer hold. A number the quiz itself returned replaces the
// percentage from the database.
QCoro::Task<ReadingEvaluationResult> ReadingScreenController::evaluationResultAfterQuiz(QVariant quizResult)
{
    ReadingEvaluationResult result = co_await buildEvaluationResultFromDb();
    if (readingIsMap(quizResult)) {
        const QVariant percentage = readingMapOf(quizResult).value(QStringLiteral("comprehensionPercentage"));
        if (readingIsNumber(percentage))
            result.comprehensionPercentage = readingNumberOf(percentage);
    }
    co_return result;
}

// Stops the time while the application is not active and continues it on return.
// m_pausedForLifecycle remembers that the pause was made here, so a reading that was not running
// is not set going by a return.
void ReadingScreenController::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive) {
        if (!m_pausedForLifecycle || !m_open)
            return;
        m_pausedForLifecycle = false;
        // The speed test goes on with its own clock, without the reset() used at the start, so the
        // time already read is kept. Paced reading is resumed through the pacer.
        if (m_started && !m_finished && isManualFullPageTest())
            m_speedTestClock.start();
        else if (m_started && m_passedWpm > 0 && !m_finished)
            m_pacer.resume();
        return;
    }
    // Leaving can pass through several inactive states in a row; the first one pauses and the
    // others find the flag set.
    if (m_pausedForLifecycle || m_finished)
        return;
    if (!m_pacer.pacingClockRunning() && !(m_started && m_speedTestClock.isRunning()))
        return;
    m_pausedForLifecycle = true;
    m_pacer.pause();
    m_speedTestClock.stop();
}

// Can be called repeatedly, and is: by the screen when the page leaves the navigator, and by both
// destructors. There is no way back, since m_open is not set again here; coroutines still waiting
// see it and stop before opening the quiz or closing a page.
void ReadingScreenController::close()
{
    m_open = false;
    m_pacer.close();
    m_speedTestClock.stop();
}

bool ReadingScreenController::isAfrikaansStudent() const
{
    // A language argument settles the question even against the student's data: "eng" gives false
    // for a student whose home_language is Afrikaans. The student map is asked only when the
    // argument is missing.
    if (readingPresent(m_args, QStringLiteral("language")))
        return m_afrikaansArgument;
    if (!m_student)
        return false;
    const QVariant value = readingFirstPresent(*m_student, {"language", "online_language", "home_language"});
    return readingIsAfrikaans(readingTextOf(value));
}

QString ReadingScreenController::methodName() const
{
    switch (m_pacer.method()) {
    case ReadingPacer::Method::WordByWord:
        return QStringLiteral("Word by Word");
    case ReadingPacer::Method::LineByLine:
        return QStringLiteral("Line by Line");
    case ReadingPacer::Method::FullPage:
        break;
    }
    return QStringLiteral("Full Page");
}

bool ReadingScreenController::chipsVisible() const
{
    // With a set speed the chips already show at the gate; in a speed test, where the speed is 0,
    // they appear once reading starts. At the end they go in both cases.
    return m_hasStory && (m_started || m_passedWpm > 0) && !m_finished;
}

ReadingScreenController::Chips ReadingScreenController::chips() const
{
    Chips chips;
    chips.mode = m_passedWpm < 1 ? QStringLiteral("Test") : QStringLiteral("%1 WPM").arg(m_passedWpm);
    qint64 stepSeconds = 0;
    qint64 secondsLeft = 0;
    switch (m_pacer.method()) {
    case ReadingPacer::Method::WordByWord:
        chips.words = QStringLiteral("1");
        stepSeconds = m_pacer.wordStepSeconds();
        secondsLeft = m_pacer.wordSecondsLeft();
        break;
    case ReadingPacer::Method::LineByLine: {
        const int line = m_pacer.currentLine();
        const QStringList &lines = m_pacer.lines();
        // A current line outside the list, as before a story is loaded, counts 0 words instead of
        // reading past its end. The page case below does the same.
        chips.words = QString::number(line >= 0 && line < lines.size() ? ReadingTiming::countWords(lines.at(line)) : 0);
        stepSeconds = m_pacer.lineStepSeconds();
        secondsLeft = m_pacer.lineSecondsLeft();
        break;
    }
    case ReadingPacer::Method::FullPage: {
        const int page = m_pacer.currentPage();
        const auto &pages = m_pacer.pages();
        chips.words = QString::number(page >= 0 && page < pages.size() ? pages.at(page).wordCount : 0);
        stepSeconds = m_pacer.pageStepSeconds();
        secondsLeft = m_pacer.pageSecondsLeft();
        break;
    }
    }
    // A step of less than a second means there is no countdown to show. With a step of 12 seconds
    // and 7 left the chip reads "7 s".
    chips.next = stepSeconds < 1 ? QStringLiteral("Ready") : QStringLiteral("%1 s").arg(secondsLeft);
    return chips;
}

#include "moc_reading_screen_controller.cpp"

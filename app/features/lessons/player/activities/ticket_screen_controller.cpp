/*
 * Runs a ticket ride: loads the letters, flashes one ticket at a time, compares the typed letter
 * with the one in the image path, and offers the missed tickets again. initFromArgs() comes first,
 * as it sets the group, mode and timing that loadGroupFromCKT() and startFlashCycle() work from.
 * From then on startFlashCycle() and handleInputSubmit() take turns, ticket by ticket, until
 * completeRound(). They share m_items, m_index and m_results, which describe the current round and
 * not the whole session. State changes are announced through changed(), and a coroutine that waits
 * holds a QPointer, because the controller may be destroyed meanwhile.
 */
#include "features/lessons/player/activities/ticket_screen_controller.h"

#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "platform/assets/video_asset_controller_factory.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "data/database/result_rows.h"
#include "features/rewards/ledger/rewards/spelling_reward_attempt.h"
#include "features/lessons/player/lesson_feedback.h"
#include "features/lessons/player/section_arguments.h"
#include "platform/preferences.h"
#include "features/services/app_services/arcade_audio_service.h"
#include "core/utils/json_read.h"

#include <QDateTime>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

const QString TicketScreenController::kGroupsFile = QStringLiteral("assets/ticket/GROUPS.CKT");
const QString TicketScreenController::kVerificationFailed
    = QStringLiteral("This Ticket assessment could not be verified. Return to the lesson and refresh.");
const QString TicketScreenController::kSaveFailed = QStringLiteral("Your answer could not be saved. Please retry.");
const QString TicketScreenController::kSettingsLocked = QStringLiteral(
    "This lesson uses its assigned Ticket settings. Adjust settings before starting a new lesson.");
const QString TicketScreenController::kGroupLoadFailed
    = QStringLiteral("This group could not be loaded. Your previous ride is unchanged.");

namespace {

// A key can be present and still hold null, so contains() alone does not show that an argument is
// usable.
bool ticketHasValue(const QVariant &value) { return value.isValid() && !value.isNull(); }

// The row is taken by value: the coroutine is launched without being awaited, so it may still run
// after the caller's local map is gone.
QCoro::Task<> ticketWriteResult(QVariantMap row)
{
    try {
        co_await ResultRows::replaceResultForSession({QStringLiteral("ticket")}, row);
    } catch (...) {
        // The section still closes as done; the line lets a lost score be found.
        qCWarning(lcPlay).noquote() << QStringLiteral("Failed to save ticket result: ")
                                           + describeError(std::current_exception());
    }
}

} // namespace

TicketScreenController::TicketScreenController(TimerFactory &timers, QObject *parent)
    : QObject(parent), m_timers(timers)
{
}

TicketScreenController::~TicketScreenController() { close(); }

// The first key present wins, even if its value is unusable; later keys are then not tried. A
// double 1500.9 becomes 1500 and the string " 1500 " becomes 1500, but the string "1500.9" does
// not parse as an integer and gives the default. Whatever the source, the result is clamped to
// kMinFlashMs..kMaxFlashMs.
int TicketScreenController::flashDurationOf(const QVariantMap &arguments)
{
    std::optional<QVariant> raw;
    for (const char *key : {"ticketMs", "flashMs", "ms"}) {
        if (arguments.contains(QLatin1String(key))) {
            raw = arguments.value(QLatin1String(key));
            break;
        }
    }
    qint64 ms = kDefaultFlashMs;
    if (!raw) {
        qCInfo(lcPlay).noquote() << QStringLiteral("Warning: No flash duration received, defaulting to 2000 ms");
    } else if (isIntegerVariant(*raw)) {
        ms = raw->toLongLong();
    } else if (raw->typeId() == QMetaType::Double || raw->typeId() == QMetaType::Float) {
        const double value = raw->toDouble();
        // Casting a double outside the qint64 range is undefined, so the value is bounded before
        // the cast; NaN and infinity take the default.
        ms = std::isfinite(value) ? qint64(std::clamp(std::trunc(value), -1e15, 1e15)) : kDefaultFlashMs;
    } else if (raw->typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 parsed = raw->toString().trimmed().toLongLong(&ok);
        ms = ok ? parsed : kDefaultFlashMs;
    } else {
        qCInfo(lcPlay).noquote() << QStringLiteral("Warning: Unknown type for flash duration: %1 (%2), defaulting to 2000 ms")
                                        .arg(raw->toString(), QString::fromLatin1(raw->typeName()));
    }
    return int(std::clamp<qint64>(ms, kMinFlashMs, kMaxFlashMs));
}

// Reads the expected answer back out of an image path, undoing imagePathFor() in either mode:
// "assets/ticket/LETTERS/B_L.png" gives "B_L", then "B", then "b", and
// "assets/ticket/PICTURES/B.png" gives "b" too. The lower case result is what handleInputSubmit()
// compares with, so answers ignore case.
QString TicketScreenController::letterFor(const QString &path)
{
    QString name = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name.remove(QStringLiteral("_L")).toLower();
}

// The path is the sole record of a ticket's letter in m_items, so a change to this naming has to
// be matched in letterFor(), or correct answers will be marked wrong.
QString TicketScreenController::imagePathFor(const QString &letter, const QString &mode)
{
    const QString upper = letter.toUpper();
    return mode == QLatin1String("words") ? QStringLiteral("assets/ticket/LETTERS/") + upper + QStringLiteral("_L.png")
                                          : QStringLiteral("assets/ticket/PICTURES/") + upper + QStringLiteral(".png");
}

// Runs once per controller; later calls return at once. The ride is marked unavailable when
// neither key is given, when the chosen value is empty, or when loading fails with no items to
// fall back on.
QCoro::Task<> TicketScreenController::initFromArgs(QVariant arguments)
{
    if (m_initialised)
        co_return;
    m_initialised = true;
    const QVariantMap args = sectionArgumentsOf(arguments);
    if (!args.contains(QStringLiteral("ticket")) && !args.contains(QStringLiteral("group"))) {
        qCWarning(lcPlay).noquote() << QStringLiteral("No ticket or group found in arguments!");
        m_rideUnavailable = true;
        Q_EMIT changed();
        co_return;
    }
    const QVariant ticket = args.value(QStringLiteral("ticket"));
    // A null "ticket" falls through to "group", so either key can name the group.
    m_group = textOf(ticketHasValue(ticket) ? ticket : args.value(QStringLiteral("group")));
    const QVariantMap student = sectionArgumentsOf(args.value(QStringLiteral("student")));
    // The nested student map is preferred, then "student_slug", then "slug". If all are empty,
    // recordTicketResult() writes nothing.
    if (ticketHasValue(student.value(QStringLiteral("slug"))))
        m_slug = textOf(student.value(QStringLiteral("slug")));
    else if (ticketHasValue(args.value(QStringLiteral("student_slug"))))
        m_slug = textOf(args.value(QStringLiteral("student_slug")));
    else
        m_slug = textOf(args.value(QStringLiteral("slug")));
    m_attempt = rewardAttemptOf(args);
    m_sessionId = args.value(QStringLiteral("session_id"));
    m_language = args.value(QStringLiteral("language"));

    Preferences &preferences = Preferences::instance();
    // The ticket's own setting wins over the lesson-wide one, and sounds are on when neither has
    // been stored.
    m_soundsOn = preferences.getBool(QStringLiteral("ticket_audio.effects"))
                     .value_or(preferences.getBool(QStringLiteral("lesson_audio.effects")).value_or(true));
    if (m_closed)
        co_return;

    const QString mode = textOf(args.value(QStringLiteral("mode"))).toLower();
    // "words" and "letters" both select the letter images; any other value, including none,
    // selects pictures.
    m_mode = mode == QLatin1String("words") || mode == QLatin1String("letters") ? QStringLiteral("words")
                                                                                 : QStringLiteral("pictures");
    if (m_group.isEmpty()) {
        qCWarning(lcPlay).noquote() << QStringLiteral("No ticket or group value provided!");
        m_rideUnavailable = true;
        Q_EMIT changed();
        co_return;
    }
    m_flashMs = flashDurationOf(args);
    qCInfo(lcPlay).noquote() << QStringLiteral("Flash duration applied: %1 ms").arg(m_flashMs);
    qCInfo(lcPlay).noquote() << QStringLiteral("Ticket: ") + m_group;
    qCInfo(lcPlay).noquote() << QStringLiteral("Dashboard setting: ") + m_mode;
    QPointer<TicketScreenController> self(this);
    const bool loaded = co_await loadGroupFromCKT(m_group, m_mode);
    if (self && !loaded && m_items.isEmpty()) {
        m_rideUnavailable = true;
        Q_EMIT changed();
    }
}

// Builds a new round from the issued attempt or from the groups file. The current ride's items,
// answers and index are replaced only after loading has succeeded, so on a false return the
// previous ride can carry on. Callers must set m_practiceRide beforehand, since it decides the
// source.
QCoro::Task<bool> TicketScreenController::loadGroupFromCKT(QString group, QString mode)
{
    QPointer<TicketScreenController> self(this);
    const bool issued = m_attempt && !m_practiceRide;
    QStringList letters;
    QStringList restored;
    try {
        if (issued) {
            // The local shared_ptr keeps the attempt alive across both waits, even if the
            // controller goes away in between.
            const std::shared_ptr<SpellingRewardAttempt> attempt = m_attempt;
            letters = co_await attempt->loadWords();
            restored = co_await attempt->restore();
        } else {
            const QString key = co_await VideoAssetControllerFactory::resolveAssetPath(kGroupsFile);
            QStringList lines;
            for (const QString &line : QString::fromUtf8(AssetManifestCache::loadAsset(key)).split(QLatin1Char('\n'))) {
                if (!line.trimmed().isEmpty())
                    lines << line.trimmed();
            }
            const QString g = group.trimmed().toLower();
            // Tested before the number is parsed, so "6" means a random draw and never the sixth
            // line of the file.
            if (g == QLatin1String("6") || g.contains(QLatin1String("random"))) {
                QStringList distinct;
                // Collects each character once, in file order, so a letter that occurs in several
                // groups is no likelier to be drawn than the others.
                for (const QString &line : lines) {
                    for (const QChar c : line) {
                        if (!distinct.contains(QString(c)))
                            distinct << QString(c);
                    }
                }
                // A preset m_seed makes the draw repeatable; otherwise the clock gives a new order
                // for each ride.
                const quint64 seed = m_seed.value_or(quint64(QDateTime::currentMSecsSinceEpoch()) * 1000u);
                std::mt19937_64 generator(seed);
                std::shuffle(distinct.begin(), distinct.end(), generator);
                letters = distinct.mid(0, 6);
            } else {
                bool ok = false;
                const int number = g.toInt(&ok);
                // Groups count from 1 over the non-blank lines. Group "2" is lines.at(1), and each
                // character of that line becomes one ticket, so a line "ABC" makes a ride of
                // three.
                if (!ok || number < 1 || number > lines.size()) {
                    qCWarning(lcPlay).noquote() << QStringLiteral("Group ID \"%1\" not found in GROUPS.CKT").arg(group);
                    co_return false;
                }
                for (const QChar c : lines.at(number - 1))
                    letters << QString(c);
            }
        }
    } catch (...) {
        // A practice ride that fails keeps the completed ride on screen; only the issued ride
        // cannot go on without its file.
        if (self && issued && !m_closed) {
            m_errorText = kVerificationFailed;
            Q_EMIT changed();
        }
        qCWarning(lcPlay).noquote() << QStringLiteral("Error loading GROUPS.CKT file: ")
                                           + describeError(std::current_exception());
        co_return false;
    }
    // self is tested first because reading m_closed through a destroyed controller would be
    // undefined.
    if (!self || m_closed)
        co_return false;

    QStringList paths;
    for (const QString &letter : letters)
        paths << imagePathFor(letter, mode);
    m_items = paths;
    m_redoRound = false;
    // Restored answers resume the ride part way. With six tickets and two restored answers m_index
    // is 2, so the third ticket flashes next; the min() keeps surplus answers from pushing the
    // index past the list.
    m_index = int(std::min(restored.size(), paths.size()));
    m_answers = restored.mid(0, m_index);
    m_results.clear();
    // Right or wrong is worked out again from the restored text, which keeps m_results the same
    // length as m_index, as roundComplete() needs.
    for (int i = 0; i < m_index; ++i)
        m_results << (m_answers.at(i).trimmed().toLower() == letterFor(paths.at(i)));
    // A resumed ride skips the start card; a fresh one stays not started, and startFlashCycle()
    // below returns until beginRide() is called.
    if (!restored.isEmpty())
        m_notStarted = false;
    ++m_roundSerial;
    Q_EMIT changed();
    qCInfo(lcPlay).noquote() << QStringLiteral("Loaded ticket letters for group %1: %2").arg(group, letters.join(QStringLiteral(", ")));
    qCInfo(lcPlay).noquote() << QStringLiteral("Using image directory: ")
                                    + (mode == QLatin1String("words") ? QStringLiteral("LETTERS") : QStringLiteral("PICTURES"));
    // True here when every answer was restored. The ride then finishes at once, and
    // startFlashCycle() returns without flashing.
    if (roundComplete())
        completeRound();
    startFlashCycle();
    co_return true;
}

// Both the index and the results must have reached the end. An empty list never counts as
// complete.
bool TicketScreenController::roundComplete() const
{
    return !m_items.isEmpty() && m_index >= m_items.size() && m_results.size() == m_items.size();
}

bool TicketScreenController::canOpenSettings() const
{
    return !m_items.isEmpty() && !m_feedbackShowing && !m_settingsOpen && !m_loadingNextRide;
}

std::optional<SectionRewardFeedback> TicketScreenController::rewardFeedback() const
{
    return m_attempt ? m_attempt->feedback() : std::nullopt;
}

// Leaves m_roundTimer alone. If that one fires while settings are open, startFlashCycle() turns it
// away.
void TicketScreenController::cancelTimers()
{
    m_leadInTimer.reset();
    m_flashTimer.reset();
}

// Moves the current ticket through three states: lead-in with nothing shown, ticket visible for
// m_flashMs, then hidden with input accepted. Calling it again restarts the ticket from the
// lead-in and clears the typed text, so an interrupted flash is shown again in full.
void TicketScreenController::startFlashCycle()
{
    if (m_notStarted || m_settingsOpen || m_closed || roundComplete())
        return;
    cancelTimers();
    m_flashVisible = false;
    m_awaitingAnswer = false;
    m_typedText.clear();
    Q_EMIT changed();
    m_leadInTimer = m_timers.singleShot(std::chrono::milliseconds(kLeadInMs), [this] {
        if (m_closed)
            return;
        m_flashVisible = true;
        Q_EMIT changed();
        Q_EMIT ticketShown();
        // m_flashMs is read when the ticket appears, so a duration changed in settings applies
        // from the next flash.
        m_flashTimer = m_timers.singleShot(std::chrono::milliseconds(m_flashMs), [this] {
            if (m_closed)
                return;
            m_flashVisible = false;
            m_awaitingAnswer = true;
            Q_EMIT changed();
        });
    });
}

// m_notStarted has to be cleared before startFlashCycle(), which returns while it is set. Without
// items the call does nothing, so the ride cannot start before its group has loaded.
void TicketScreenController::beginRide()
{
    if (!m_notStarted || m_settingsOpen || m_items.isEmpty())
        return;
    m_notStarted = false;
    Q_EMIT changed();
    startFlashCycle();
}

// Accepts one answer per flash: m_savingAnswer blocks a second submit during the save, and the
// cleared m_awaitingAnswer blocks it during feedback. The index, answer and expected letter are
// copied first, so the waits below cannot alter what is being marked.
QCoro::Task<> TicketScreenController::handleInputSubmit()
{
    if (m_savingAnswer || m_settingsOpen || !m_awaitingAnswer || m_index >= m_items.size())
        co_return;
    QPointer<TicketScreenController> self(this);
    const int index = m_index;
    const QString answer = m_typedText.trimmed();
    const QString expected = letterFor(m_items.at(index));
    const bool correct = answer.toLower() == expected;

    // Redo and practice answers are not recorded. A redo list is shorter than the issued one: if
    // tickets 1 and 4 were missed, they come back at indexes 0 and 1, which no longer match the
    // issued positions.
    if (m_attempt && !m_redoRound && !m_practiceRide) {
        m_savingAnswer = true;
        Q_EMIT changed();
        const std::shared_ptr<SpellingRewardAttempt> attempt = m_attempt;
        bool saved = false;
        try {
            co_await attempt->record(index, answer);
            saved = true;
        } catch (...) {
            qCWarning(lcPlay).noquote() << QStringLiteral("Ticket answer not saved: ") + describeError(std::current_exception());
        }
        if (!self)
            co_return;
        m_savingAnswer = false;
        // On a failed save the typed text, the index and m_awaitingAnswer are untouched, so the
        // learner can submit the same answer again.
        if (!saved) {
            if (!m_closed && m_hooks.showSnackBar)
                m_hooks.showSnackBar(kSaveFailed);
            Q_EMIT changed();
            co_return;
        }
        if (m_closed)
            co_return;
    }

    // Launched without waiting, so the sound runs alongside the feedback view.
    ErrorZone::launch(playLessonAnswerFeedback(correct));
    m_awaitingAnswer = false;
    m_feedbackShowing = true;
    Q_EMIT changed();
    const bool afrikaans = this->afrikaans();
    const bool last = index + 1 >= m_items.size();
    if (m_hooks.showFeedback)
        co_await m_hooks.showFeedback(afrikaans, correct, last, expected, answer);
    if (!self || m_closed)
        co_return;
    m_feedbackShowing = false;
    // The result is added only after feedback closes and before the index moves, so
    // roundComplete() cannot turn true while feedback is showing.
    m_results << correct;
    m_answers << answer;

    if (!m_redoRound) {
        ++m_index;
        if (m_index < m_items.size()) {
            startFlashCycle();
        } else {
            m_awaitingAnswer = false;
            m_flashVisible = false;
            Q_EMIT changed();
        }
        // The first round completes even with wrong answers; keepRiding() then offers the missed
        // tickets. A redo round, below, completes only when all its answers are right.
        if (roundComplete())
            completeRound();
        co_return;
    }
    if (m_index + 1 < m_items.size()) {
        ++m_index;
        startFlashCycle();
        co_return;
    }
    m_awaitingAnswer = false;
    m_flashVisible = false;
    m_index = int(m_items.size());
    Q_EMIT changed();
    if (!m_results.contains(false)) {
        qCInfo(lcPlay).noquote() << QStringLiteral("All incorrect words now correct. Ending test.");
        completeRound();
    } else {
        qCInfo(lcPlay).noquote() << QStringLiteral("Redo round complete with some incorrect answers. Preparing next redo cycle.");
        // wrongItems() builds its list before startRound() clears m_results, which it reads.
        startRound(wrongItems(), kNextRedoDelayMs);
    }
}

QStringList TicketScreenController::wrongItems() const
{
    QStringList wrong;
    for (int i = 0; i < m_items.size() && i < m_results.size(); ++i) {
        if (!m_results.at(i))
            wrong << m_items.at(i);
    }
    return wrong;
}

// Starts a redo round with just the given tickets. Answers and results start empty, so completion
// is judged on this shorter list alone.
void TicketScreenController::startRound(QStringList items, int delayMs)
{
    cancelTimers();
    m_items = std::move(items);
    m_redoRound = true;
    m_index = 0;
    m_answers.clear();
    m_results.clear();
    m_awaitingAnswer = false;
    m_flashVisible = false;
    ++m_roundSerial;
    Q_EMIT changed();
    m_roundTimer = m_timers.singleShot(std::chrono::milliseconds(delayMs), [this] {
        if (!m_closed)
            startFlashCycle();
    });
}

// Also reached from redo rounds that end all correct, so m_completedRides counts those too;
// openSettings() uses it to tell whether a first result already stands.
void TicketScreenController::completeRound()
{
    const int correct = rightCount();
    const int total = int(m_items.size());
    const double score = total > 0 ? double(correct) / double(total) * 100.0 : 0.0;
    recordTicketResult(correct, total, score);
    ++m_completedRides;
    Q_EMIT changed();
    if (m_soundsOn)
        playTrainSound();
}

// Writes one result per controller, that of the first completed round. Four right out of six is
// stored as about 66.7, and a later redo with everything right does not replace it.
void TicketScreenController::recordTicketResult(int correct, int total, double score)
{
    if (m_resultRecorded || m_slug.isEmpty())
        return;
    m_resultRecorded = true;
    const QDateTime now = QDateTime::currentDateTime();
    const QVariantMap row{
        {QStringLiteral("student_slug"), m_slug},
        {QStringLiteral("type"), QStringLiteral("ticket")},
        {QStringLiteral("story"), m_group.isEmpty() ? QStringLiteral("ticket") : m_group},
        {QStringLiteral("total_questions"), total},
        {QStringLiteral("correct_answers"), correct},
        {QStringLiteral("score"), score},
        {QStringLiteral("date_taken"), now.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T')
                                           + now.time().toString(QStringLiteral("HH:mm:ss.zzz"))},
        {QStringLiteral("session_id"), ticketHasValue(m_sessionId) ? QVariant(textOf(m_sessionId))
                                                                   : QVariant::fromValue(nullptr)},
    };
    ErrorZone::launch(ticketWriteResult(row));
}

// The audio service is created on first use and kept for later rides. The callback lets the
// service ask again whether the screen is still open and sounds are still on.
void TicketScreenController::playTrainSound()
{
    if (!m_trainAudio)
        m_trainAudio = m_audioFactory ? m_audioFactory() : ArcadeAudioService::forLesson();
    if (!m_trainAudio)
        return;
    QPointer<TicketScreenController> self(this);
    ErrorZone::launch(m_trainAudio->playTicketTrainComplete([self] { return self && !self->m_closed && self->m_soundsOn; }));
}

// Missed tickets come first; only a round with no wrong answers leads to a new ride of the same
// group.
QCoro::Task<> TicketScreenController::keepRiding()
{
    if (m_loadingNextRide || m_settingsOpen || !roundComplete())
        co_return;
    if (m_results.contains(false)) {
        redoIncorrectWords();
        co_return;
    }
    QPointer<TicketScreenController> self(this);
    // Set before loading, so that loadGroupFromCKT() reads the groups file instead of the issued
    // attempt.
    m_practiceRide = true;
    m_loadingNextRide = true;
    Q_EMIT changed();
    co_await loadGroupFromCKT(m_group, m_mode);
    if (!self || m_closed)
        co_return;
    m_loadingNextRide = false;
    ++m_rideNumber;
    Q_EMIT changed();
}

void TicketScreenController::redoIncorrectWords() { startRound(wrongItems(), kRedoDelayMs); }

void TicketScreenController::setSettingsOpen(bool open)
{
    m_settingsOpen = open;
    if (open)
        cancelTimers();
    Q_EMIT changed();
}

// Brings spellings of one group to a single form: "Random" becomes "6" and " 03 " becomes "3".
// openSettings() compares against this form, so a difference in spelling alone does not count as a
// change of group.
QString TicketScreenController::groupChoiceOf(const QString &group)
{
    if (group.toLower().contains(QLatin1String("random")))
        return QStringLiteral("6");
    bool ok = false;
    const qlonglong number = group.trimmed().toLongLong(&ok);
    return ok ? QString::number(number) : group;
}

// Pauses the ride while the dialog is open. An unfinished ticket starts over from its lead-in
// afterwards, whether or not anything was saved.
QCoro::Task<> TicketScreenController::openSettings()
{
    if (m_attempt) {
        if (m_hooks.showSnackBar)
            m_hooks.showSnackBar(kSettingsLocked);
        co_return;
    }
    if (m_settingsOpen || m_feedbackShowing || m_loadingNextRide || m_closed)
        co_return;
    QPointer<TicketScreenController> self(this);
    // Taken before the dialog opens, because loading another group resets the index and results it
    // depends on.
    const bool complete = roundComplete();
    cancelTimers();
    m_settingsOpen = true;
    m_flashVisible = false;
    m_awaitingAnswer = false;
    Q_EMIT changed();

    const Settings initial{groupChoiceOf(m_group), m_flashMs, m_mode, m_soundsOn};
    std::optional<Settings> saved;
    if (m_hooks.showSettings)
        saved = co_await m_hooks.showSettings(initial, complete);
    if (!self || m_closed)
        co_return;

    const bool groupChanged = saved && saved->group != initial.group;
    if (groupChanged) {
        // Built while the dialog's flag still holds, so the new ride does not flash yet.
        const bool loaded = co_await loadGroupFromCKT(saved->group, saved->mode);
        if (!self || m_closed)
            co_return;
        if (!loaded) {
            m_settingsOpen = false;
            Q_EMIT changed();
            if (m_hooks.showSnackBar)
                m_hooks.showSnackBar(kGroupLoadFailed);
            if (!complete)
                startFlashCycle();
            co_return;
        }
    }

    if (saved) {
        if (groupChanged) {
            m_group = saved->group;
            ++m_rideNumber;
            // Once the first ride has been completed its result stands, so any later ride of
            // another group is practice; changed in the middle of the first ride, it replaces it.
            m_practiceRide = m_completedRides > 0;
        }
        m_flashMs = std::clamp(saved->flashMs, kMinFlashMs, kMaxFlashMs);
        m_mode = saved->mode;
        m_soundsOn = saved->soundsOn;
        // Only the image folder changes with the mode. The letters and their order stay, so
        // answers already given still line up with m_items.
        for (QString &path : m_items)
            path = imagePathFor(letterFor(path), m_mode);
    }
    m_settingsOpen = false;
    Q_EMIT changed();
    // A write the file refuses is logged by the store.
    if (saved)
        Preferences::instance().setBool(QStringLiteral("ticket_audio.effects"), saved->soundsOn);

    // m_settingsOpen must be false by now, or both calls would return early. Cancelling the dialog
    // on a finished ride does neither, leaving the completed ride in place.
    if (groupChanged || !complete)
        startFlashCycle();
    else if (saved)
        co_await keepRiding();
}

// May be called more than once, and the destructor calls it too. m_closed is set first, so timer
// callbacks and coroutines that resume later stop at their checks.
void TicketScreenController::close()
{
    if (m_closed)
        return;
    m_closed = true;
    cancelTimers();
    m_roundTimer.reset();
    if (m_trainAudio)
        ErrorZone::launch(m_trainAudio->dispose());
    m_trainAudio.reset();
}

// Matches by prefix and ignores case: "af", "af-ZA" and "Afrikaans" all count, and an empty
// language does not.
bool TicketScreenController::afrikaans() const
{
    return textOf(m_language).toLower().startsWith(QLatin1String("af"));
}

#include "moc_ticket_screen_controller.cpp"

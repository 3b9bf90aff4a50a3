/*
 * Starts or resumes rounds and plays letters. load() reads the checkpoint and either rebuilds the
 * word or stage from it or falls through to newRound(), which advances the stage or begins a fresh
 * round. guess() records a letter in the journal of an issued session before the engine sees it,
 * so on resume the journal, not the checkpoint, is the source of the guesses. Members are touched
 * after a co_await only once the QPointer shows the controller still exists, and m_loading,
 * m_startingRound and m_savingGuess block overlapping calls in between.
 */
#include "features/arcade/diraziru/diraziru_controller.h"

#include "core/app_exception.h"
#include "features/arcade/diraziru/diraziru_issued_words.h"
#include "features/arcade/diraziru/diraziru_progress_store.h"
#include "core/utils/json_read.h"

#include <QPointer>
#include <QUuid>
#include <QVariantList>

#include <algorithm>

namespace {

// A number as a whole number (a fraction cut off); 0 for anything else.
qint64 wholeNumber(const QVariant &value)
{
    if (isIntegerVariant(value))
        return value.toLongLong();
    if (isNumberVariant(value)) {
        const double number = value.toDouble();
        // Only NaN differs from itself. std::clamp would pass it through, and converting it to an
        // integer is undefined.
        if (number != number)
            return 0;
        // Clamping first keeps the conversion within the range of qint64, for infinities too. The
        // cast cuts towards zero: 1999.7 becomes 1999.
        return static_cast<qint64>(std::clamp(number, -9.0e15, 9.0e15));
    }
    return 0;
}

QString freshRoundId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

// --- load -------------------------------------------------------------------------------------

QCoro::Task<> DiraziruController::load()
{
    QPointer<DiraziruController> self(this);
    m_loading = true;
    m_error.reset();
    notify();
    const std::shared_ptr<DiraziruProgressStore> store = m_store;
    const std::optional<WordRewardCoordinator> rewards = m_rewards;
    try {
        // The saved word is checked against the pool further down, so a band has to be loaded
        // first. A plain word list is loaded when a new round needs it.
        if (m_selection)
            loadPool();
        const qint64 xp = co_await store->readXp();
        if (!self)
            co_return;
        m_xp = xp;
        const std::optional<QVariantMap> saved = co_await store->readCheckpoint();
        if (!self || m_disposed)
            co_return;

        const auto stageOf = [](const QVariantMap &map) {
            const QVariant stage = map.value(QStringLiteral("stage"));
            return stage.isValid() && !stage.isNull();
        };
        // Stage mode cannot resume a checkpoint without a stage. It is kept in m_legacyCheckpoint,
        // which checkpoint() writes into later saves, and a new stage begins.
        if (m_stageMode && saved && !stageOf(*saved)) {
            m_legacyCheckpoint = *saved;
            co_await newRound();
            co_return;
        }

        const QString savedWord = saved ? textOf(saved->value(QStringLiteral("word"))) : QString();
        // Resumes only the same content with a non-blank word. For a selection the word must also
        // still be in the pool, since setUpWord() would refuse it otherwise.
        bool resume = saved && textOf(saved->value(QStringLiteral("path"))) == contentKey() && !savedWord.trimmed().isEmpty();
        if (resume && m_selection)
            resume = m_pool.contains(savedWord);
        if (!resume) {
            co_await newRound();
            if (!self)
                co_return;
        } else {
            const QString sessionId = textOf(saved->value(QStringLiteral("session_id")));
            // A checkpoint without a session id gets a new one, so the round can still be prepared
            // and finished.
            m_sessionId = sessionId.isEmpty() ? freshRoundId() : sessionId;
            m_elapsedMs = diraziru_controller_detail::clampedMs(wholeNumber(saved->value(QStringLiteral("elapsed_ms"))));
            if (rewards) {
                WordRewardCoordinator round = *rewards;
                const QVariant owner = saved->value(QStringLiteral("reward_owner"));
                // An owner that is absent or not a text is passed on as "none", not as an empty
                // name.
                const std::optional<QString> previousOwner =
                    owner.typeId() == QMetaType::QString ? std::optional(owner.toString()) : std::nullopt;
                co_await round.prepare(m_sessionId, rewardSelection(), true, previousOwner,
                                       saved->value(QStringLiteral("new_rewards")) == QVariant(true));
                // Can follow at once here, because the checkpoint of this round already exists;
                // newRound() has to save one first.
                co_await round.acknowledgeStart();
                if (!self)
                    co_return;
            }
            if (m_stageMode) {
                m_stage = DiraziruStageRound::fromJson(saved->value(QStringLiteral("stage")).toMap());
                const QVariant legacy = saved->value(QStringLiteral("legacyCheckpoint"));
                if (legacy.typeId() == QMetaType::QVariantMap)
                    m_legacyCheckpoint = legacy.toMap();
                // The journal refers to words by their number, so the issued words must equal the
                // saved ones in the same order. Otherwise its letters would be replayed on the
                // wrong words.
                if (issued() && (!m_rewards->session()->diraziruStage() || diraziru_controller_detail::issuedTexts(*m_rewards->session()) != m_stage->words()))
                    throw StateError(QStringLiteral("The issued stage changed."));
            }
            // The stage's current word comes first, then the issued word, and the saved word
            // counts only when there is neither.
            QString word = savedWord;
            if (m_stage)
                word = m_stage->words().at(m_stage->index);
            else if (issued())
                word = diraziru_controller_detail::issuedWordText(m_rewards->session()->words().value(0));
            setUpWord(word);
            if (rewardScheme())
                m_xp = m_rewards->arcadeXp();

            QVariantList replay = saved->value(QStringLiteral("guesses")).toList();
            // With an issued session the journal replaces the checkpoint's guesses. It can be a
            // letter ahead, because guess() records before it saves.
            if (issued()) {
                WordRewardCoordinator round = *m_rewards;
                replay = co_await round.restore();
                if (!self)
                    co_return;
            }
            if (m_stage && issued()) {
                QVariantList lists;
                // The QVariant wrapper makes append() add an empty list as one element; given a
                // bare list, it would append that list's elements, which are none.
                for (int i = 0; i < DiraziruStageRound::kWordCount; ++i)
                    lists.append(QVariant(QVariantList()));
                qint64 last = 0;
                for (const QVariant &move : std::as_const(replay)) {
                    const QVariantMap entry = move.toMap();
                    const QVariant wordNumber = entry.value(QStringLiteral("word"));
                    const QVariant letter = entry.value(QStringLiteral("letter"));
                    // The word number may stay the same or rise by one: 0, 0, 1, 2 is accepted,
                    // while 0, 2 and 1, 0 are refused. A bad entry throws before m_stage is
                    // changed.
                    const bool valid = move.typeId() == QMetaType::QVariantMap && isIntegerVariant(wordNumber)
                                       && wordNumber.toLongLong() >= last && wordNumber.toLongLong() <= last + 1
                                       && wordNumber.toLongLong() < DiraziruStageRound::kWordCount
                                       && letter.typeId() == QMetaType::QString;
                    if (!valid)
                        throw FormatException(QStringLiteral("Invalid stage journal"));
                    last = wordNumber.toLongLong();
                    // toList() returns a copy, so the longer list has to be written back.
                    QVariantList list = lists.at(last).toList();
                    list.append(letter);
                    lists[last] = list;
                }
                QVariantMap document = m_stage->toJson();
                document.insert(QStringLiteral("guesses"), lists);
                // Takes whichever is further on. The checkpoint leads when the player has moved to
                // word index 3 but the last recorded letter belongs to index 2.
                document.insert(QStringLiteral("index"), std::max<qint64>(m_stage->index, last));
                m_stage = DiraziruStageRound::fromJson(document);
                // The index may have moved past the word set up earlier, so the engine is set up
                // again.
                setUpWord(m_stage->words().at(m_stage->index));
            }
            if (m_stage) {
                // For a stage the word's own guesses and time replace the top-level values read
                // before.
                replay = QVariant(m_stage->guesses.at(m_stage->index)).toList();
                m_elapsedMs = m_stage->elapsed.at(m_stage->index);
            }
            // Must come after the last setUpWord(), which resets the engine and would wipe these
            // guesses.
            for (const QVariant &letter : std::as_const(replay))
                m_engine.guessLetter(letter.toString());

            m_resumed = true;
            m_loading = false;
            m_status = kResumedStatus;
            runClock();
            notify();
            // The last letter may have been recorded without the word being finished; the resumed
            // word is then already over and is finished now.
            if (over()) {
                co_await finish();
                if (!self)
                    co_return;
            }
        }
        if (!m_disposed && rewards) {
            WordRewardCoordinator round = *rewards;
            round.recoverInBackground();
        }
    } catch (...) {
        if (!self)
            co_return;
        m_loading = false;
        m_error = kLoadFailed;
        notify();
    }
}

// --- a new round ------------------------------------------------------------------------------

QCoro::Task<> DiraziruController::newRound()
{
    // A second call while a round is starting, or while the finish is still saving, returns
    // without effect.
    if (m_finishing || m_startingRound)
        co_return;
    QPointer<DiraziruController> self(this);
    m_startingRound = true;
    m_loading = true;
    m_error.reset();
    notify();
    try {
        // Moves on within the stage only when the current word has its result and words remain; in
        // other cases a whole new round begins.
        if (m_stageMode && m_stage && m_result && !m_stage->complete()) {
            m_stage->index += 1;
            setUpWord(m_stage->words().at(m_stage->index));
            m_elapsedMs = 0;
            // Must be cleared before saveCheckpoint(), which returns without saving while a result
            // is set.
            m_result.reset();
            m_resumed = false;
            m_loading = false;
            runClock();
            co_await saveCheckpoint();
            if (!self)
                co_return;
        } else {
            const QString requestId = freshRoundId();
            if (m_rewards) {
                WordRewardCoordinator round = *m_rewards;
                // Comes before the words are chosen, because an issued session decides them:
                // composeStage() and the choice below both look at the session.
                co_await round.prepare(requestId, rewardSelection());
                if (!self)
                    co_return;
            }
            loadPool();
            if (m_disposed) {
                // This early return skips the end of the method, so the flag is cleared here.
                m_startingRound = false;
                co_return;
            }
            const QString previous = m_engine.word();
            QStringList candidates;
            for (const QString &word : std::as_const(m_pool)) {
                // Leaves out the word just played so that it does not come twice in a row. If the
                // pool holds nothing else, the whole pool is used again.
                if (word != previous)
                    candidates.append(word);
            }
            if (candidates.isEmpty())
                candidates = m_pool;
            if (m_stageMode)
                composeStage();
            QString word;
            if (m_stage && m_stageMode)
                word = m_stage->words().at(0);
            else if (issued())
                word = diraziru_controller_detail::issuedWordText(m_rewards->session()->words().value(0));
            else
                word = candidates.at(static_cast<qsizetype>(m_random.bounded(quint32(candidates.size()))));
            setUpWord(word);
            // An issued session brings its own id; otherwise the id made for the request names the
            // round.
            m_sessionId = issued() ? m_rewards->session()->id() : requestId;
            if (rewardScheme())
                m_xp = m_rewards->arcadeXp();
            m_elapsedMs = 0;
            m_result.reset();
            m_resumed = false;
            m_status = kStartStatus;
            m_loading = false;
            runClock();
            co_await saveCheckpoint();
            if (!self)
                co_return;
            if (m_rewards) {
                WordRewardCoordinator round = *m_rewards;
                // Follows the save on purpose: if saving throws, the start is not acknowledged, so
                // an acknowledged round has a checkpoint to resume from.
                co_await round.acknowledgeStart();
                if (!self)
                    co_return;
            }
        }
    } catch (...) {
        if (!self)
            co_return;
        m_loading = false;
        // An empty engine means no word could be set up at all; otherwise a word is there and a
        // later step failed.
        m_error = m_engine.word().isEmpty() ? kNoWords : kStartFailed;
    }
    m_startingRound = false;
    notify();
}

// --- guesses ----------------------------------------------------------------------------------

QCoro::Task<> DiraziruController::guess(QString letter)
{
    const QString lower = letter.toLower();
    // A letter already guessed is dropped here, before it could be recorded a second time.
    if (!canGuess() || !isLetter(lower) || m_engine.guessedLetters().contains(lower))
        co_return;
    QPointer<DiraziruController> self(this);
    // Set before the first co_await, so canGuess() refuses further letters until this one is
    // recorded.
    m_savingGuess = true;
    notify();
    if (issued()) {
        WordRewardCoordinator round = *m_rewards;
        qint64 position = 0;
        QVariant move;
        if (m_stage) {
            // The position runs on through the whole stage and does not restart with a new word;
            // the move names its word for that reason.
            position = m_stage->evidenceLength();
            move = QVariantMap{{QStringLiteral("word"), qint64(m_stage->index)}, {QStringLiteral("letter"), lower}};
        } else {
            const QStringList &guessed = m_engine.guessedLetters();
            // Counts real letters only, since the characters played by setUpWord() are not in the
            // journal. After two guesses in a word with a hyphen the position is 2.
            position = std::count_if(guessed.cbegin(), guessed.cend(), &diraziru::isLetter);
            move = lower;
        }
        try {
            co_await round.record(position, move);
        } catch (...) {
            if (!self)
                co_return;
            // The engine has not changed yet, so the same letter can be tried again at the same
            // position.
            m_savingGuess = false;
            m_error = kGuessFailed;
            notify();
            co_return;
        }
        if (!self)
            co_return;
    }
    m_savingGuess = false;
    // With an issued session the letter is already in the journal, so it is not lost: restore()
    // returns it at the next load.
    if (m_disposed)
        co_return;
    m_engine.guessLetter(lower);
    // Keeps the stage in step with the engine; the checkpoint and the stage result are built from
    // the stage's lists.
    if (m_stage)
        m_stage->guesses[m_stage->index].append(lower);
    const bool hit = m_engine.word().contains(lower);
    m_status = hit ? kHitStatus : kMissStatus;
    if (m_cue)
        m_cue(hit ? QStringLiteral("correct") : QStringLiteral("miss"));
    m_error.reset();
    notify();
    if (over()) {
        m_stopwatch.stop();
        // finish() saves the checkpoint itself, so the save below is skipped.
        co_await finish();
        co_return;
    }
    try {
        co_await saveCheckpoint();
    } catch (...) {
        if (!self)
            co_return;
        // The letter stays played; retrySave() writes the same state again.
        m_error = kSaveFailed;
        notify();
    }
}

/*
 * Builds the controller and holds the state its loading, guessing and finishing code shares: the
 * word pool, the word in the engine, the stage, the checkpoint and the clock. loadPool() fills the
 * pool from server-made words, a band or a word list, and setUpWord() puts one word into the
 * engine and zeroes the stopwatch. The caller looks after m_elapsedMs and must clear m_loading
 * before runClock(), or the clock stays stopped. saveCheckpoint() takes its snapshot before it
 * suspends, because the controller may be gone when it continues.
 */
#include "features/arcade/diraziru/diraziru_controller.h"

#include "core/app_exception.h"
#include "features/arcade/diraziru/diraziru_issued_words.h"
#include "features/arcade/diraziru/diraziru_progress_store.h"
#include "platform/assets/asset_manifest_cache.h"

#include <QPointer>
#include <QSet>

namespace {
const QString kStageMode = QStringLiteral("stage-10-v1");

// Keeps the first occurrence of a word and the order of the list, so b, a, b becomes b, a. The
// comparison is case-sensitive.
QStringList distinctWords(const QStringList &words)
{
    QStringList distinct;
    QSet<QString> seen;
    for (const QString &word : words) {
        if (!seen.contains(word)) {
            seen.insert(word);
            distinct.append(word);
        }
    }
    return distinct;
}

void shuffle(QStringList &words, QRandomGenerator &random)
{
    // Fisher–Yates from the end: bounded(i + 1) gives 0 to i, so a word may stay where it is. For
    // an empty list i starts at -1 and the loop does not run.
    for (qsizetype i = words.size() - 1; i > 0; --i)
        words.swapItemsAt(i, static_cast<qsizetype>(random.bounded(quint32(i + 1))));
}

// Counts the characters of `engine`'s word that are letters and, when `found`, guessed.
int countLetters(const GuessingGameEngine &engine, bool found)
{
    int count = 0;
    for (const QChar character : engine.word()) {
        const QString text(character);
        // Goes by position, so repeated letters count each time: in "so-so" there are 4 letters,
        // and guessing s finds 2 of them. The isLetter() test leaves the hyphen out of both
        // counts.
        if (diraziru::isLetter(text) && (!found || engine.guessedLetters().contains(text)))
            ++count;
    }
    return count;
}
} // namespace

DiraziruController::DiraziruController(std::optional<ArcadeDiraziruSelection> selection,
                                       std::optional<QList<QVariantMap>> nativeWords, Cue cue,
                                       std::optional<WordRewardCoordinator> rewards, bool stageMode,
                                       std::shared_ptr<DiraziruProgressStore> store, QString path, Stopwatch stopwatch,
                                       QRandomGenerator random, QObject *parent)
    : QObject(parent), m_selection(std::move(selection)), m_nativeWords(std::move(nativeWords)), m_cue(std::move(cue)),
      m_rewards(std::move(rewards)), m_stageMode(stageMode), m_store(std::move(store)), m_path(std::move(path)),
      m_stopwatch(std::move(stopwatch)), m_random(random)
{
    // load(), saveCheckpoint() and the finishing steps use the store without a null check, so a
    // missing one has to be refused here.
    if (!m_store)
        throw ArgumentError(QStringLiteral("A word mystery needs a progress store"));
    if (m_selection && !dynamic_cast<ArcadeDiraziruPracticeStore *>(m_store.get()))
        throw ArgumentError(QStringLiteral("Banded content requires a non-reward practice store"));
}

DiraziruController::~DiraziruController() = default;

bool DiraziruController::isLetter(const QString &text)
{
    return diraziru::isLetter(text);
}

// --- derived values ---------------------------------------------------------------------------

bool DiraziruController::over() const
{
    return m_engine.isWin() || m_engine.isLose();
}

bool DiraziruController::canGuess() const
{
    // m_savingGuess shuts out a second letter while the first is still being recorded; both would
    // otherwise take the same journal position.
    return !m_loading && !m_finishing && !m_savingGuess && m_active && !over() && !m_engine.word().isEmpty();
}

bool DiraziruController::stageComplete() const
{
    // The result is part of the test, so this turns true after the last word has been finished
    // successfully, not as soon as its last letter is played.
    return m_stage && m_stage->complete() && m_result;
}

int DiraziruController::letterCount() const
{
    return countLetters(m_engine, false);
}

int DiraziruController::foundLetters() const
{
    return countLetters(m_engine, true);
}

std::optional<QString> DiraziruController::clue() const
{
    // A plain word list has no clues, so m_clues is empty there.
    if (!m_clues)
        return std::nullopt;
    return m_clues->clue(m_engine.word());
}

QString DiraziruController::contentLabel() const
{
    if (m_selection)
        return m_selection->label();
    // Upper-casing makes the match independent of case: "x/hangh/list.txt" gives Afrikaans and
    // High school. A path that matches neither pattern falls back to English and Primary school,
    // and so does a bare "list.txt", since the slash is part of the pattern.
    const QString path = m_path.toUpper();
    const QString language = path.endsWith(QLatin1String("/LIST.TXT")) ? QStringLiteral("Afrikaans") : QStringLiteral("English");
    const QString school = path.contains(QLatin1String("/HANGH/")) ? QStringLiteral("High school") : QStringLiteral("Primary school");
    return language + QStringLiteral(" · ") + school;
}

QString DiraziruController::contentKey() const
{
    // The checkpoint stores this key as "path", and load() resumes a saved word only if the key
    // still matches.
    return m_selection ? m_selection->key() : m_path;
}

QVariantMap DiraziruController::rewardSelection() const
{
    QVariantMap selection{{QStringLiteral("game"), QStringLiteral("diraziru")}};
    if (!m_selection) {
        selection.insert(QStringLiteral("path"), m_path);
        return selection;
    }
    selection.insert(QStringLiteral("contentVersion"), diraziru::kContentVersion);
    selection.insert(QStringLiteral("language"), m_selection->language());
    selection.insert(QStringLiteral("band"), qint64(m_selection->level()));
    if (m_stageMode)
        selection.insert(QStringLiteral("roundMode"), kStageMode);
    return selection;
}

qint64 DiraziruController::clockedMs() const
{
    // m_elapsedMs holds the time from before a resume and the stopwatch the time since
    // setUpWord(): 12000 ms restored plus 3500 ms running gives 15500 ms before the clamp.
    return diraziru_controller_detail::clampedMs(m_elapsedMs + std::chrono::duration_cast<std::chrono::milliseconds>(m_stopwatch.elapsed()).count());
}

void DiraziruController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

void DiraziruController::runClock()
{
    // The conditions are read at the moment of the call, so this must be called again after
    // m_active, m_loading or the word changes.
    if (m_active && !m_disposed && !m_loading && !over())
        m_stopwatch.start();
    else
        m_stopwatch.stop();
}

// --- words ------------------------------------------------------------------------------------

DiraziruClues DiraziruController::bandClues() const
{
    // Reads m_selection unchecked; call it only when there is a selection, as loadPool() and
    // composeStage() do.
    return m_selection->decode(AssetManifestCache::loadText(diraziru::kContentFile));
}

void DiraziruController::mergeBand()
{
    // Starts from the band's bank and adds the words already held with their clues, an empty text
    // standing in for a missing clue. Pool and clues are then both taken from the merged set, so
    // that setUpWord() finds a clue entry for a pool word.
    DiraziruClues merged = bandClues();
    if (m_clues) {
        for (const QString &word : m_clues->words())
            merged.insert(word, m_clues->clue(word).value_or(QString()));
    }
    m_pool = merged.words();
    m_clues = std::move(merged);
}

void DiraziruController::loadPool()
{
    if (m_poolLoaded)
        return;
    // Collected in locals first, so an empty list throws before the members change. m_poolLoaded
    // is set last, which lets the next call try again after a failure.
    QStringList pool;
    std::optional<DiraziruClues> clues;
    // Server-made words take precedence even when a selection is given.
    if (m_nativeWords) {
        clues.emplace();
        for (const QVariantMap &word : std::as_const(*m_nativeWords)) {
            const QString text = word.value(QStringLiteral("text")).toString();
            clues->insert(text, word.value(QStringLiteral("clue")).toString());
            pool.append(text);
        }
    } else if (m_selection) {
        clues = bandClues();
        pool = clues->words();
    } else {
        pool = diraziru::readWordList(AssetManifestCache::loadText(m_path));
    }
    if (pool.isEmpty())
        throw FormatException(QStringLiteral("Empty word list"));
    m_pool = pool;
    m_clues = std::move(clues);
    // Counts distinct words: ten entries with one duplicate are nine words, too few for a stage,
    // so the band is merged in.
    if (m_stageMode && m_selection && distinctWords(m_pool).size() < DiraziruStageRound::kWordCount)
        mergeBand();
    m_poolLoaded = true;
}

void DiraziruController::setUpWord(const QString &word)
{
    const QString trimmed = word.trimmed();
    // Checked before the engine is reset, so a refused word leaves the previous one in place.
    if (m_selection && !(m_clues && m_clues->contains(trimmed.toLower())))
        throw FormatException(QStringLiteral("Issued word does not match the selected Arcade bank."));
    m_engine.reset(trimmed);
    // Spaces, hyphens and the like cannot be typed as guesses, so they are played here in advance;
    // otherwise such a word could not be completed.
    for (const QChar character : m_engine.word()) {
        if (!isLetter(QString(character)))
            m_engine.guessLetter(QString(character));
    }
    m_stopwatch.stop();
    m_stopwatch.reset();
}

void DiraziruController::composeStage()
{
    const std::optional<WordRewardSession> session = m_rewards ? m_rewards->session() : std::nullopt;
    // A session that was issued without a stage cannot supply the stage's words, so the round
    // fails instead of mixing in local ones.
    if (session && !session->diraziruStage())
        throw StateError(QStringLiteral("Update the stage service."));
    if (session) {
        m_stage.emplace(diraziru_controller_detail::issuedTexts(*session));
        return;
    }
    if (m_selection && distinctWords(m_pool).size() < DiraziruStageRound::kWordCount)
        mergeBand();
    QStringList shuffled = distinctWords(m_pool);
    shuffle(shuffled, m_random);
    QStringList fixed;
    // Server-made words lead the stage and the shuffled pool fills the rest: 4 of them leave 6
    // places. Only when there are more than ten are they shuffled, so that the cut at the end
    // picks at random.
    if (m_nativeWords) {
        for (const QVariantMap &word : std::as_const(*m_nativeWords))
            fixed.append(word.value(QStringLiteral("text")).toString());
        fixed = distinctWords(fixed);
        if (fixed.size() > DiraziruStageRound::kWordCount)
            shuffle(fixed, m_random);
    }
    QStringList words = fixed;
    for (const QString &word : std::as_const(shuffled)) {
        // The pool contains the server-made words too; without this test they would appear twice.
        if (!fixed.contains(word))
            words.append(word);
    }
    m_stage.emplace(words.mid(0, DiraziruStageRound::kWordCount));
}

// --- the checkpoint ---------------------------------------------------------------------------

QVariantMap DiraziruController::checkpoint() const
{
    QVariantMap saved;
    if (m_stage)
        saved.insert(QStringLiteral("stage"), m_stage->toJson());
    if (m_legacyCheckpoint)
        saved.insert(QStringLiteral("legacyCheckpoint"), *m_legacyCheckpoint);
    // load() hands these two values back to prepare() when it resumes the round.
    if (rewardScheme()) {
        saved.insert(QStringLiteral("new_rewards"), true);
        saved.insert(QStringLiteral("reward_owner"), m_rewards->ownerScope());
    }
    saved.insert(QStringLiteral("word"), m_engine.word());
    saved.insert(QStringLiteral("path"), contentKey());
    saved.insert(QStringLiteral("session_id"), m_sessionId);
    saved.insert(QStringLiteral("guesses"), QVariant(m_engine.guessedLetters()).toList());
    saved.insert(QStringLiteral("elapsed_ms"), clockedMs());
    return saved;
}

QCoro::Task<> DiraziruController::saveCheckpoint()
{
    // Once m_result is set the word is finished and nothing more is saved, so code that starts
    // another word must clear the result before it calls this.
    if (m_engine.word().isEmpty() || m_result)
        co_return;
    // Must come before checkpoint(), which writes the stage out; load() and finishStageWord() read
    // a word's time from the stage.
    if (m_stage)
        m_stage->elapsed[m_stage->index] = clockedMs();
    // Snapshot, store and coordinator are local copies, so nothing after the first co_await
    // touches the controller. A failing check() throws and the save is skipped.
    const QVariantMap saved = checkpoint();
    const std::shared_ptr<DiraziruProgressStore> store = m_store;
    if (m_rewards) {
        WordRewardCoordinator round = *m_rewards;
        co_await round.check();
    }
    co_await store->saveCheckpoint(saved);
}

QCoro::Task<> DiraziruController::retrySave()
{
    QPointer<DiraziruController> self(this);
    // finish() turns its own failures into m_error, while a plain save throws and is caught here.
    if (over()) {
        co_await finish();
    } else {
        try {
            co_await saveCheckpoint();
            if (!self)
                co_return;
            m_error.reset();
        } catch (...) {
            if (!self)
                co_return;
            m_error = kSaveFailed;
        }
    }
    if (self)
        notify();
}

// --- the clock and the end --------------------------------------------------------------------

void DiraziruController::setActive(bool active)
{
    m_active = active;
    runClock();
}

void DiraziruController::dispose()
{
    // A load or guess still under way may call runClock() later; the flag keeps it from starting
    // the clock again.
    m_disposed = true;
    m_stopwatch.stop();
}

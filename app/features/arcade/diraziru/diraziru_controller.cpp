#include "features/arcade/diraziru/diraziru_controller.h"

#include "core/app_exception.h"
#include "features/arcade/diraziru/diraziru_progress_store.h"
#include "platform/assets/asset_manifest_cache.h"
#include "core/utils/json_read.h"

#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QVariantList>

#include <algorithm>

namespace {
const QString kStageMode = QStringLiteral("stage-10-v1");

qint64 clampedMs(qint64 ms)
{
    return std::clamp<qint64>(ms, 0, DiraziruController::kLongestWordMs);
}

// A number as a whole number (a fraction cut off); 0 for anything else.
qint64 wholeNumber(const QVariant &value)
{
    if (isIntegerVariant(value))
        return value.toLongLong();
    if (isNumberVariant(value)) {
        const double number = value.toDouble();
        if (number != number)
            return 0;
        return static_cast<qint64>(std::clamp(number, -9.0e15, 9.0e15));
    }
    return 0;
}

QString freshRoundId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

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
    for (qsizetype i = words.size() - 1; i > 0; --i)
        words.swapItemsAt(i, static_cast<qsizetype>(random.bounded(quint32(i + 1))));
}

QString issuedWordText(const QVariant &word)
{
    return word.toMap().value(QStringLiteral("text")).toString();
}

QStringList issuedTexts(const WordRewardSession &session)
{
    QStringList texts;
    for (const QVariant &word : session.words())
        texts.append(issuedWordText(word));
    return texts;
}

// Sends the round's evidence and settles it (or leaves the coordinator's notice), then makes sure
// the account did not change meanwhile.
QCoro::Task<> settleReward(WordRewardCoordinator round)
{
    co_await round.finish();
    co_await round.check();
}

// Hands a final result to the store and gives the XP to show: the account's arcade XP on the
// reward scheme, else the store's.
QCoro::Task<qint64> completeRound(std::shared_ptr<DiraziruProgressStore> store, std::optional<WordRewardCoordinator> rewards,
                                  ArcadeGameResult result)
{
    co_await store->complete(result);
    if (rewards && rewards->guarded())
        co_return rewards->arcadeXp();
    co_return co_await store->readXp();
}

// Counts the characters of `engine`'s word that are letters and, when `found`, guessed.
int countLetters(const GuessingGameEngine &engine, bool found)
{
    int count = 0;
    for (const QChar character : engine.word()) {
        const QString text(character);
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
    return !m_loading && !m_finishing && !m_savingGuess && m_active && !over() && !m_engine.word().isEmpty();
}

bool DiraziruController::stageComplete() const
{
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
    if (!m_clues)
        return std::nullopt;
    return m_clues->clue(m_engine.word());
}

QString DiraziruController::contentLabel() const
{
    if (m_selection)
        return m_selection->label();
    const QString path = m_path.toUpper();
    const QString language = path.endsWith(QLatin1String("/LIST.TXT")) ? QStringLiteral("Afrikaans") : QStringLiteral("English");
    const QString school = path.contains(QLatin1String("/HANGH/")) ? QStringLiteral("High school") : QStringLiteral("Primary school");
    return language + QStringLiteral(" · ") + school;
}

QString DiraziruController::contentKey() const
{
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
    return clampedMs(m_elapsedMs + std::chrono::duration_cast<std::chrono::milliseconds>(m_stopwatch.elapsed()).count());
}

void DiraziruController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

void DiraziruController::runClock()
{
    if (m_active && !m_disposed && !m_loading && !over())
        m_stopwatch.start();
    else
        m_stopwatch.stop();
}

// --- words ------------------------------------------------------------------------------------

DiraziruClues DiraziruController::bandClues() const
{
    return m_selection->decode(AssetManifestCache::loadText(diraziru::kContentFile));
}

void DiraziruController::mergeBand()
{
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
    QStringList pool;
    std::optional<DiraziruClues> clues;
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
    if (m_stageMode && m_selection && distinctWords(m_pool).size() < DiraziruStageRound::kWordCount)
        mergeBand();
    m_poolLoaded = true;
}

void DiraziruController::setUpWord(const QString &word)
{
    const QString trimmed = word.trimmed();
    if (m_selection && !(m_clues && m_clues->contains(trimmed.toLower())))
        throw FormatException(QStringLiteral("Issued word does not match the selected Arcade bank."));
    m_engine.reset(trimmed);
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
    if (session && !session->diraziruStage())
        throw StateError(QStringLiteral("Update the stage service."));
    if (session) {
        m_stage.emplace(issuedTexts(*session));
        return;
    }
    if (m_selection && distinctWords(m_pool).size() < DiraziruStageRound::kWordCount)
        mergeBand();
    QStringList shuffled = distinctWords(m_pool);
    shuffle(shuffled, m_random);
    QStringList fixed;
    if (m_nativeWords) {
        for (const QVariantMap &word : std::as_const(*m_nativeWords))
            fixed.append(word.value(QStringLiteral("text")).toString());
        fixed = distinctWords(fixed);
        if (fixed.size() > DiraziruStageRound::kWordCount)
            shuffle(fixed, m_random);
    }
    QStringList words = fixed;
    for (const QString &word : std::as_const(shuffled)) {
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
    if (m_engine.word().isEmpty() || m_result)
        co_return;
    if (m_stage)
        m_stage->elapsed[m_stage->index] = clockedMs();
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
        if (m_stageMode && saved && !stageOf(*saved)) {
            m_legacyCheckpoint = *saved;
            co_await newRound();
            co_return;
        }

        const QString savedWord = saved ? textOf(saved->value(QStringLiteral("word"))) : QString();
        bool resume = saved && textOf(saved->value(QStringLiteral("path"))) == contentKey() && !savedWord.trimmed().isEmpty();
        if (resume && m_selection)
            resume = m_pool.contains(savedWord);
        if (!resume) {
            co_await newRound();
            if (!self)
                co_return;
        } else {
            const QString sessionId = textOf(saved->value(QStringLiteral("session_id")));
            m_sessionId = sessionId.isEmpty() ? freshRoundId() : sessionId;
            m_elapsedMs = clampedMs(wholeNumber(saved->value(QStringLiteral("elapsed_ms"))));
            if (rewards) {
                WordRewardCoordinator round = *rewards;
                const QVariant owner = saved->value(QStringLiteral("reward_owner"));
                const std::optional<QString> previousOwner =
                    owner.typeId() == QMetaType::QString ? std::optional(owner.toString()) : std::nullopt;
                co_await round.prepare(m_sessionId, rewardSelection(), true, previousOwner,
                                       saved->value(QStringLiteral("new_rewards")) == QVariant(true));
                co_await round.acknowledgeStart();
                if (!self)
                    co_return;
            }
            if (m_stageMode) {
                m_stage = DiraziruStageRound::fromJson(saved->value(QStringLiteral("stage")).toMap());
                const QVariant legacy = saved->value(QStringLiteral("legacyCheckpoint"));
                if (legacy.typeId() == QMetaType::QVariantMap)
                    m_legacyCheckpoint = legacy.toMap();
                if (issued() && (!m_rewards->session()->diraziruStage() || issuedTexts(*m_rewards->session()) != m_stage->words()))
                    throw StateError(QStringLiteral("The issued stage changed."));
            }
            QString word = savedWord;
            if (m_stage)
                word = m_stage->words().at(m_stage->index);
            else if (issued())
                word = issuedWordText(m_rewards->session()->words().value(0));
            setUpWord(word);
            if (rewardScheme())
                m_xp = m_rewards->arcadeXp();

            QVariantList replay = saved->value(QStringLiteral("guesses")).toList();
            if (issued()) {
                WordRewardCoordinator round = *m_rewards;
                replay = co_await round.restore();
                if (!self)
                    co_return;
            }
            if (m_stage && issued()) {
                QVariantList lists;
                for (int i = 0; i < DiraziruStageRound::kWordCount; ++i)
                    lists.append(QVariant(QVariantList()));
                qint64 last = 0;
                for (const QVariant &move : std::as_const(replay)) {
                    const QVariantMap entry = move.toMap();
                    const QVariant wordNumber = entry.value(QStringLiteral("word"));
                    const QVariant letter = entry.value(QStringLiteral("letter"));
                    const bool valid = move.typeId() == QMetaType::QVariantMap && isIntegerVariant(wordNumber)
                                       && wordNumber.toLongLong() >= last && wordNumber.toLongLong() <= last + 1
                                       && wordNumber.toLongLong() < DiraziruStageRound::kWordCount
                                       && letter.typeId() == QMetaType::QString;
                    if (!valid)
                        throw FormatException(QStringLiteral("Invalid stage journal"));
                    last = wordNumber.toLongLong();
                    QVariantList list = lists.at(last).toList();
                    list.append(letter);
                    lists[last] = list;
                }
                QVariantMap document = m_stage->toJson();
                document.insert(QStringLiteral("guesses"), lists);
                document.insert(QStringLiteral("index"), std::max<qint64>(m_stage->index, last));
                m_stage = DiraziruStageRound::fromJson(document);
                setUpWord(m_stage->words().at(m_stage->index));
            }
            if (m_stage) {
                replay = QVariant(m_stage->guesses.at(m_stage->index)).toList();
                m_elapsedMs = m_stage->elapsed.at(m_stage->index);
            }
            for (const QVariant &letter : std::as_const(replay))
                m_engine.guessLetter(letter.toString());

            m_resumed = true;
            m_loading = false;
            m_status = kResumedStatus;
            runClock();
            notify();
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
    if (m_finishing || m_startingRound)
        co_return;
    QPointer<DiraziruController> self(this);
    m_startingRound = true;
    m_loading = true;
    m_error.reset();
    notify();
    try {
        if (m_stageMode && m_stage && m_result && !m_stage->complete()) {
            m_stage->index += 1;
            setUpWord(m_stage->words().at(m_stage->index));
            m_elapsedMs = 0;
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
                co_await round.prepare(requestId, rewardSelection());
                if (!self)
                    co_return;
            }
            loadPool();
            if (m_disposed) {
                m_startingRound = false;
                co_return;
            }
            const QString previous = m_engine.word();
            QStringList candidates;
            for (const QString &word : std::as_const(m_pool)) {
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
                word = issuedWordText(m_rewards->session()->words().value(0));
            else
                word = candidates.at(static_cast<qsizetype>(m_random.bounded(quint32(candidates.size()))));
            setUpWord(word);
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
                co_await round.acknowledgeStart();
                if (!self)
                    co_return;
            }
        }
    } catch (...) {
        if (!self)
            co_return;
        m_loading = false;
        m_error = m_engine.word().isEmpty() ? kNoWords : kStartFailed;
    }
    m_startingRound = false;
    notify();
}

// --- guesses ----------------------------------------------------------------------------------

QCoro::Task<> DiraziruController::guess(QString letter)
{
    const QString lower = letter.toLower();
    if (!canGuess() || !isLetter(lower) || m_engine.guessedLetters().contains(lower))
        co_return;
    QPointer<DiraziruController> self(this);
    m_savingGuess = true;
    notify();
    if (issued()) {
        WordRewardCoordinator round = *m_rewards;
        qint64 position = 0;
        QVariant move;
        if (m_stage) {
            position = m_stage->evidenceLength();
            move = QVariantMap{{QStringLiteral("word"), qint64(m_stage->index)}, {QStringLiteral("letter"), lower}};
        } else {
            const QStringList &guessed = m_engine.guessedLetters();
            position = std::count_if(guessed.cbegin(), guessed.cend(), &diraziru::isLetter);
            move = lower;
        }
        try {
            co_await round.record(position, move);
        } catch (...) {
            if (!self)
                co_return;
            m_savingGuess = false;
            m_error = kGuessFailed;
            notify();
            co_return;
        }
        if (!self)
            co_return;
    }
    m_savingGuess = false;
    if (m_disposed)
        co_return;
    m_engine.guessLetter(lower);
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
        co_await finish();
        co_return;
    }
    try {
        co_await saveCheckpoint();
    } catch (...) {
        if (!self)
            co_return;
        m_error = kSaveFailed;
        notify();
    }
}

// --- finishing --------------------------------------------------------------------------------

QCoro::Task<> DiraziruController::finish()
{
    if (m_finishing || m_result || !over())
        co_return;
    QPointer<DiraziruController> self(this);
    m_finishing = true;
    m_stopwatch.stop();
    notify();
    if (m_stage)
        co_await finishStageWord();
    else
        co_await finishSingleWord();
    if (!self)
        co_return;
    m_finishing = false;
    notify();
}

QVariantMap DiraziruController::singleWordExtra() const
{
    QVariantMap extra;
    if (m_selection) {
        extra.insert(QStringLiteral("practiceOnly"), !issued());
        extra.insert(QStringLiteral("contentVersion"), diraziru::kContentVersion);
        extra.insert(QStringLiteral("contentBand"), m_selection->level());
        extra.insert(QStringLiteral("language"), m_selection->language());
    }
    const QString &word = m_engine.word();
    const QStringList &guessed = m_engine.guessedLetters();
    extra.insert(QStringLiteral("word"), word);
    extra.insert(QStringLiteral("wordLength"), word.size());
    extra.insert(QStringLiteral("guessCount"), guessed.size());
    extra.insert(QStringLiteral("correctGuesses"),
                 std::count_if(guessed.cbegin(), guessed.cend(), [&word](const QString &g) { return word.contains(g); }));
    extra.insert(QStringLiteral("sessionId"), m_sessionId);
    return extra;
}

QVariantMap DiraziruController::stageWordExtra(bool complete) const
{
    const DiraziruStageRound &stage = *m_stage;
    qint64 correct = 0;
    for (int i = 0; i < DiraziruStageRound::kWordCount; ++i) {
        const GuessingGameEngine engine = stage.engineAt(i);
        for (const QString &guessed : engine.guessedLetters()) {
            if (isLetter(guessed) && engine.word().contains(guessed))
                ++correct;
        }
    }
    QVariantMap extra{{QStringLiteral("sessionId"), m_sessionId},
                      {QStringLiteral("word"), m_engine.word()},
                      {QStringLiteral("wordLength"), m_engine.word().size()},
                      {QStringLiteral("stageWordNumber"), stage.index + 1},
                      {QStringLiteral("stageWordCount"), DiraziruStageRound::kWordCount},
                      {QStringLiteral("stageComplete"), complete},
                      {QStringLiteral("wordsSolved"), stage.solved()},
                      {QStringLiteral("guessCount"), stage.evidenceLength()},
                      {QStringLiteral("correctGuesses"), correct},
                      {QStringLiteral("contentVersion"), diraziru::kContentVersion},
                      {QStringLiteral("practiceOnly"), !issued()}};
    if (m_selection) {
        extra.insert(QStringLiteral("contentBand"), m_selection->level());
        extra.insert(QStringLiteral("language"), m_selection->language());
    }
    return extra;
}

namespace {

// The settled reward of a finished word or stage, when there is one; whether there was.
bool insertRewardResult(QVariantMap &extra, const WordRewardCoordinator &rewards)
{
    if (!rewards.result())
        return false;
    extra.insert(QStringLiteral("rewardXp"), rewards.result()->xp());
    extra.insert(QStringLiteral("revezAwardedUnits"), rewards.result()->revezUnits());
    extra.insert(QStringLiteral("rewardReason"), rewards.result()->reason());
    return true;
}

} // namespace

void DiraziruController::addSingleWordRewardKeys(QVariantMap &extra) const
{
    if (!rewardScheme())
        return;
    const WordRewardCoordinator &rewards = *m_rewards;
    extra.insert(QStringLiteral("newRewards"), true);
    extra.insert(QStringLiteral("rewardLabel"), rewards.resultLabel());
    insertRewardResult(extra, rewards);
    extra.insert(QStringLiteral("rewardResultId"), rewards.player() + QLatin1Char(':') + m_sessionId);
    if (rewards.notice())
        extra.insert(QStringLiteral("rewardNotice"), *rewards.notice());
    extra.insert(QStringLiteral("rewardPending"), rewards.notice().value_or(QString()).contains(QLatin1String("pending")));
}

void DiraziruController::addStageRewardKeys(QVariantMap &extra, bool complete) const
{
    if (rewardScheme())
        extra.insert(QStringLiteral("newRewards"), true);
    if (!complete || !m_rewards)
        return;
    const WordRewardCoordinator &rewards = *m_rewards;
    if (insertRewardResult(extra, rewards))
        extra.insert(QStringLiteral("rewardResultId"), rewards.player() + QLatin1Char(':') + m_sessionId);
    if (rewards.notice())
        extra.insert(QStringLiteral("rewardNotice"), *rewards.notice());
}

QCoro::Task<> DiraziruController::finishSingleWord()
{
    QPointer<DiraziruController> self(this);
    const std::shared_ptr<DiraziruProgressStore> store = m_store;
    try {
        ArcadeGameResult result{m_engine.isWin(), m_engine.wrongGuesses(), clockedMs(), singleWordExtra()};
        co_await saveCheckpoint();
        if (!self)
            co_return;
        if (m_rewards) {
            co_await settleReward(*m_rewards);
            if (!self)
                co_return;
            addSingleWordRewardKeys(result.extra);
        }
        const qint64 xp = co_await completeRound(store, m_rewards, result);
        if (!self)
            co_return;
        m_result = result;
        m_lastResult = result;
        m_error.reset();
        if (m_cue)
            m_cue(result.won ? QStringLiteral("complete") : QStringLiteral("retry"));
        m_xp = xp;
    } catch (...) {
        if (!self)
            co_return;
        m_error = kRoundFailed;
    }
}

QCoro::Task<> DiraziruController::finishStageWord()
{
    QPointer<DiraziruController> self(this);
    const std::shared_ptr<DiraziruProgressStore> store = m_store;
    try {
        co_await saveCheckpoint();
        if (!self)
            co_return;
        const bool complete = m_stage->complete();
        if (complete && m_rewards) {
            co_await settleReward(*m_rewards);
            if (!self)
                co_return;
        }
        ArcadeGameResult result;
        if (complete) {
            int wrong = 0;
            for (int i = 0; i < DiraziruStageRound::kWordCount; ++i)
                wrong += m_stage->engineAt(i).wrongGuesses();
            result = ArcadeGameResult{m_stage->solved() >= 8, wrong, m_stage->durationMs(), {}};
        } else {
            result = ArcadeGameResult{m_engine.isWin(), m_engine.wrongGuesses(), m_stage->elapsed.at(m_stage->index), {}};
        }
        result.extra = stageWordExtra(complete);
        addStageRewardKeys(result.extra, complete);
        if (complete) {
            const qint64 xp = co_await completeRound(store, m_rewards, result);
            if (!self)
                co_return;
            m_xp = xp;
            m_lastResult = result;
        }
        m_result = result;
        m_error.reset();
        if (m_cue)
            m_cue(m_engine.isWin() ? QStringLiteral("complete") : QStringLiteral("retry"));
    } catch (...) {
        if (!self)
            co_return;
        m_error = kStageWordFailed;
    }
}

// --- the clock and the end --------------------------------------------------------------------

void DiraziruController::setActive(bool active)
{
    m_active = active;
    runClock();
}

void DiraziruController::dispose()
{
    m_disposed = true;
    m_stopwatch.stop();
}

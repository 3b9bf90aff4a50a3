/*
 * Carries one assessed section from its issued file to its submission. The public methods pass the
 * shared State to static coroutines: text() proves the file by its digest, words() cuts it into
 * questions, and recordAnswer(), recordRound() and restoreAnswers() go through the journal and end
 * in submit(). Callers of submit() meet in `inFlight`, so one run of the action serves them
 * together. checkScope() is repeated around the waits, because the signed-in account can change
 * during any of them.
 */
#include "features/rewards/ledger/rewards/spelling_reward_attempt.h"

#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "features/rewards/ledger/rewards/lesson_reward_journal.h"
#include "features/rewards/ledger/rewards/local_lesson_reward_factory.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/records/spelling/utils/word_loader.h"
#include "core/utils/exact_json.h"
#include "core/utils/json_read.h"

#include <QCryptographicHash>
#include <QSet>
#include <QStringDecoder>

const QString SpellingRewardAttempt::kLegacyAssetsKey = QStringLiteral("assets/rewards/spelling_legacy_assets.json");
const QString SpellingRewardAttempt::kLegacyAssetsFormat = QStringLiteral("spelling-legacy-assets-v1");
const QString SpellingRewardAttempt::kFileDiffers =
    QStringLiteral("This spelling file differs from the issued assessment. Refresh the lesson before continuing.");

namespace {

// Gives lower-case hex. Callers compare it with the issued digest character by character, so the
// letter case matters.
QString sraDigestOf(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The version of `path` stored under `digest` in the legacy assets file, or none. Every fault of
// that file counts as no entry.
std::optional<QByteArray> sraLegacyVersion(const SpellingRewardAttempt::AssetLoader &load, const QString &path,
                                           const QString &digest)
{
    try {
        const std::optional<QVariant> parsed = ExactJson::parse(load(SpellingRewardAttempt::kLegacyAssetsKey));
        if (!parsed || parsed->typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        const QVariantMap file = parsed->toMap();
        const QVariant format = file.value(QStringLiteral("format"));
        const QVariant assets = file.value(QStringLiteral("assets"));
        if (format.typeId() != QMetaType::QString || format.toString() != SpellingRewardAttempt::kLegacyAssetsFormat
            || assets.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        const QVariant versions = assets.toMap().value(path);
        if (versions.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        const QVariant encoded = versions.toMap().value(digest);
        if (encoded.typeId() != QMetaType::QString)
            return std::nullopt;
        const QString base64 = encoded.toString();
        // toLatin1() has no defined result for characters outside Latin-1, so anything beyond
        // ASCII is refused first.
        for (const QChar c : base64) {
            if (c.unicode() > 0x7f)
                return std::nullopt;
        }
        // By default Qt skips invalid Base64 characters; with this option a damaged entry counts
        // as none instead of decoding to other bytes.
        const QByteArray::FromBase64Result decoded =
            QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        return *decoded;
    } catch (...) {
        return std::nullopt;
    }
}

// Works on the trimmed text form: 3 with blanks around it gives 3, while 3.5 or an empty text
// gives none.
std::optional<qint64> sraWholeNumber(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 number = textOf(value).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

} // namespace

struct SpellingRewardAttempt::State
{
    LessonRewardJournal *journal = nullptr;
    SectionSubmitAction onSubmit;
    LessonRewardSession session;
    QString slug;
    QString module;
    AssetLoader loadAsset;
    std::optional<SectionRewardFeedback> feedback;
    // Set while a run is going. It is cleared only when the action or the scope check after it
    // fails; a scope failure before the action keeps it, so later callers receive that same error.
    std::optional<SharedResult<>> inFlight;
    // Becomes true only after the scope check that follows the action; `feedback` is stored before
    // that check.
    bool submitted = false;

    QString owner() const { return session.ownerScope(); }
    QString sessionId() const { return session.sessionId(); }
    // An assessment the session does not hold reads as an empty map, and a missing question count
    // as 0.
    QVariantMap key() const { return session.assessment(module).value_or(QVariantMap()); }
    qint64 questionCount() const { return key().value(QStringLiteral("questionCount")).toLongLong(); }
};

SpellingRewardAttempt::SpellingRewardAttempt(LessonRewardJournal &journal, SectionSubmitAction onSubmit,
                                             LessonRewardSession session, QString slug, QString module,
                                             AssetLoader loadAsset)
    : m_state(std::make_shared<State>(State{&journal, std::move(onSubmit), std::move(session), std::move(slug),
                                            std::move(module), std::move(loadAsset), std::nullopt, std::nullopt, false}))
{
    Q_ASSERT(m_state->session.assessment(m_state->module).has_value());
    if (!m_state->loadAsset)
        m_state->loadAsset = [](const QString &key) { return AssetManifestCache::loadAsset(key); };
}

const QString &SpellingRewardAttempt::module() const
{
    return m_state->module;
}

QVariantMap SpellingRewardAttempt::key() const
{
    return m_state->key();
}

std::optional<SectionRewardFeedback> SpellingRewardAttempt::feedback() const
{
    return m_state->feedback;
}

bool SpellingRewardAttempt::isSubmitted() const
{
    return m_state->submitted;
}

// Like the other public steps, this passes the state by value to a static coroutine. A member
// coroutine would hold only `this`, which dangles when this copy is destroyed during a wait.
QCoro::Task<QString> SpellingRewardAttempt::loadText()
{
    return text(m_state);
}

QCoro::Task<QStringList> SpellingRewardAttempt::loadWords()
{
    return words(m_state);
}

QCoro::Task<QStringList> SpellingRewardAttempt::restore()
{
    return restoreAnswers(m_state);
}

QCoro::Task<> SpellingRewardAttempt::record(qint64 index, QString answer)
{
    return recordAnswer(m_state, index, std::move(answer));
}

QCoro::Task<> SpellingRewardAttempt::recordReadingRound(QStringList choices)
{
    return recordRound(m_state, std::move(choices));
}

QCoro::Task<> SpellingRewardAttempt::submitOriginal()
{
    return submit(m_state);
}

// Having no current scope also counts as a change, since an empty optional never equals the owner.
QCoro::Task<> SpellingRewardAttempt::checkScope(std::shared_ptr<State> state)
{
    const std::optional<QString> current = co_await RewardAccountStore::currentScopeKey();
    if (current != state->owner())
        throw SessionChangedError();
}

QCoro::Task<> SpellingRewardAttempt::submit(std::shared_ptr<State> state)
{
    if (state->submitted)
        co_return;
    // Taken before the run starts: a run that fails before its first wait has already let go of
    // `inFlight` when launch() returns.
    SharedResult<> running;
    // A later caller takes a handle to the running result, so it sees the same completion or the
    // same exception without starting the action again.
    if (state->inFlight) {
        running = *state->inFlight;
    } else {
        state->inFlight = running;
        ErrorZone::launch(runSubmission(state, running));
    }
    co_await running;
}

// Every path completes or fails `result`; a path that did neither would leave the callers of
// submit() waiting.
QCoro::Task<> SpellingRewardAttempt::runSubmission(std::shared_ptr<State> state, SharedResult<> result)
{
    // A scope failure before the action ran stays the answer of this attempt.
    try {
        co_await checkScope(state);
    } catch (...) {
        result.fail(std::current_exception());
        co_return;
    }
    try {
        const SectionRewardFeedback feedback = co_await state->onSubmit();
        state->feedback = feedback;
        // If the account changed while the action ran, the section does not count as submitted,
        // and the exception goes the same way as a failed action.
        co_await checkScope(state);
        state->submitted = true;
        result.complete();
    } catch (...) {
        // Cleared before fail() wakes the waiters, so one that submits again at once starts a new
        // run and does not join the failed one. The comparison makes sure that a run clears only
        // its own entry.
        if (state->inFlight && *state->inFlight == result)
            state->inFlight.reset();
        result.fail(std::current_exception());
    }
}

QCoro::Task<QString> SpellingRewardAttempt::text(std::shared_ptr<State> state)
{
    co_await checkScope(state);
    const QVariantMap key = state->key();
    const QString issuedDigest = textOf(key.value(QStringLiteral("assetSha256")));
    // Only the part before the first '#' names the file: "a/b.spl#2" loads "a/b.spl".
    const QString path = textOf(key.value(QStringLiteral("assetPath"))).section(QLatin1Char('#'), 0, 0);

    // A path outside the bundle's plain keys names no issued file.
    if (!LocalLessonRewardFactory::isSafeAssetKey(path))
        throw StateError(kFileDiffers);
    std::optional<QByteArray> bytes;
    // A loader that throws is treated like a file with the wrong digest, so the legacy version
    // below still gets its chance.
    try {
        bytes = state->loadAsset(path);
    } catch (...) {
    }
    // The fallback is for names ending in .SPL in either letter case, and only when the built-in
    // bytes are absent or do not match.
    if ((!bytes || sraDigestOf(*bytes) != issuedDigest) && path.toUpper().endsWith(QLatin1String(".SPL"))) {
        if (std::optional<QByteArray> legacy = sraLegacyVersion(state->loadAsset, path, issuedDigest))
            bytes = std::move(legacy);
    }
    // The digest is checked again whatever the source, so a legacy entry filed under a digest that
    // is not its own is refused too.
    if (!bytes || sraDigestOf(*bytes) != issuedDigest)
        throw StateError(kFileDiffers);

    co_await checkScope(state);
    // Stateless decoding reports a sequence cut off at the end of the file as an error; a stateful
    // decoder would hold it back for a next chunk that never comes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = decoder.decode(*bytes);
    if (decoder.hasError())
        throw FormatException(QStringLiteral("Invalid UTF-8 in \"%1\".").arg(path));
    co_return decoded;
}

QCoro::Task<QStringList> SpellingRewardAttempt::words(std::shared_ptr<State> state)
{
    const QString fileText = co_await text(state);
    const QVariantMap key = state->key();
    QStringList items;
    if (state->module == QLatin1String("ticket")) {
        const std::optional<qint64> group =
            sraWholeNumber(state->session.manifest().value(QStringLiteral("ticketGroup")));
        if (!group)
            throw StateError(QStringLiteral("Invalid Ticket group."));
        QStringList lines;
        // Lines are trimmed and blank ones dropped, so carriage returns and spacing lines do not
        // shift the group numbers used as positions below.
        for (const QString &line : fileText.split(QLatin1Char('\n'))) {
            const QString trimmed = line.trimmed();
            if (!trimmed.isEmpty())
                lines << trimmed;
        }
        // Group 6 of a device-prepared session has no line of its own. Its six letters come from
        // the assessment, in that order, and each must be a single letter, not repeated, that
        // occurs somewhere in the file.
        if (*group == 6 && state->session.isLocallyPrepared()) {
            const QString letters = lines.join(QString()).toLower();
            const QVariant chosen = key.value(QStringLiteral("ticketLetters"));
            QSet<QString> seen;
            bool valid = chosen.typeId() == QMetaType::QVariantList || chosen.typeId() == QMetaType::QStringList;
            for (const QVariant &entry : chosen.toList()) {
                const QString letter = entry.typeId() == QMetaType::QString ? entry.toString() : QString();
                // `valid` can only go from true to false, so one bad entry spoils the whole
                // selection even if six items are collected.
                valid = valid && letter.size() == 1 && letter.at(0).isLetter() && !seen.contains(letter)
                        && letters.contains(letter.toLower());
                seen.insert(letter);
                items << letter;
            }
            if (!valid || items.size() != 6)
                throw StateError(QStringLiteral("Invalid Ticket selection."));
        } else {
            // Groups 1 to 5 pick one of exactly five lines: group 2 takes lines.at(1), and a line
            // "abc" becomes the items a, b and c. Group 6 ends here as an error when the session
            // was not prepared on the device.
            if (*group < 1 || *group > 5 || lines.size() != 5)
                throw StateError(QStringLiteral("Invalid Ticket group."));
            for (const QChar c : lines.at(int(*group - 1)))
                items << QString(c);
        }
    } else {
        // A device-prepared session hashed the words of the lesson's own reader; playing the
        // cleaned file in full would ask questions it never issued.
        items = state->session.isLocallyPrepared() ? parseSplWords(fileText) : parseLegacySplWords(fileText);
    }
    // recordAnswer() recognises the last question by this count, so a list of another length would
    // submit too early or never.
    if (items.size() != state->questionCount())
        throw StateError(QStringLiteral("The assessment question count changed."));
    co_return items;
}

// Picks up a section after an interruption. With 7 of 10 answers stored it just returns the 7;
// with 10 of 10 it submits first, and a failed submission throws instead of returning the answers.
QCoro::Task<QStringList> SpellingRewardAttempt::restoreAnswers(std::shared_ptr<State> state)
{
    co_await checkScope(state);
    const QStringList answers = co_await state->journal->answers(state->owner(), state->slug, state->sessionId(), state->module);
    if (answers.size() > state->questionCount())
        throw StateError(QStringLiteral("Invalid original answers."));
    co_await checkScope(state);
    if (answers.size() == state->questionCount())
        co_await submit(state);
    co_return answers;
}

// The answer is journalled before anything is submitted, so a failed submission leaves it stored
// for restore(). With 10 questions, index 9 is the one that submits.
QCoro::Task<> SpellingRewardAttempt::recordAnswer(std::shared_ptr<State> state, qint64 index, QString answer)
{
    co_await checkScope(state);
    co_await state->journal->answer(state->owner(), state->slug, state->sessionId(), index, answer, state->module);
    co_await checkScope(state);
    if (index + 1 == state->questionCount())
        co_await submit(state);
}

// The choices of the round go to the journal in one call, so there is no last index to wait for
// and the submission always follows. Any module but "reading" is refused before anything is
// written.
QCoro::Task<> SpellingRewardAttempt::recordRound(std::shared_ptr<State> state, QStringList choices)
{
    if (state->module != QLatin1String("reading"))
        throw StateError(QStringLiteral("Unexpected assessment."));
    co_await checkScope(state);
    co_await state->journal->readingRound(state->owner(), state->slug, state->sessionId(), choices);
    co_await checkScope(state);
    co_await submit(state);
}

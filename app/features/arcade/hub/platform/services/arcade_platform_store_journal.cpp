/*
 * Guards, reads, caches and writes the stored journal document for the other store operations. An
 * operation gets the scope from readScope, confirms it with requireScope, takes the state, and
 * passes the changed state with that same scope to writeState, which confirms it again. Taking
 * removes the document from a process-wide cache; writing, or keepUnchanged after a plain read,
 * puts it back. The cache is keyed by journal and emptied when the session revision moves.
 */
#include "features/arcade/hub/platform/services/arcade_platform_store.h"

#include "features/arcade/hub/platform/services/arcade_store_journal_access.h"
#include "core/clock.h"
#include "platform/preferences.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"
#include "backend/sync/keyed_serial_work.h"
#include "core/utils/exact_json.h"

namespace arcade_store_detail {

namespace {

const QString kResultNotSaved = QStringLiteral("The Arcade result could not be saved on this device.");
const QString kLearningFull = QStringLiteral("Learning results are waiting to sync. Your saved history is preserved.");

} // namespace

ArcadeTime arcadeNow()
{
    return ArcadeTime(std::chrono::milliseconds(Clock::nowMs()));
}

KeyedSerialWork &journalChains()
{
    return KeyedSerialWork::processWide();
}

// Gives the values as a reader of the stored text would get them. QVariantMap sorts by key, so the
// insertion order is lost, and text that does not parse to an object yields an empty map.
QVariantMap throughText(const OrderedJsonObject &json)
{
    const std::optional<QVariant> parsed = ExactJson::parse(ExactJson::write(QVariant::fromValue(json)));
    return parsed ? parsed->toMap() : QVariantMap();
}

// ---- Scope ---------------------------------------------------------------------------------

namespace {

// An equal revision is not enough: SessionScopeChanges must also report itself steady.
bool sessionUnchanged(const Owner &owner)
{
    return SessionScopeChanges::steady() && SessionScopeChanges::revision() == owner.openedRevision;
}

} // namespace

QCoro::Task<std::optional<QString>> readScope(OwnerPtr owner)
{
    // Checked before the await to refuse early; requireScope repeats the check afterwards, because
    // the session can change while the scope is being resolved.
    if (!sessionUnchanged(*owner))
        throw SessionChangedError();
    co_return co_await resolveCurrentSyncScope();
}

void requireScope(const Owner &owner, const std::optional<QString> &scope)
{
    if (!sessionUnchanged(owner))
        throw SessionChangedError();
    // A resolved scope must equal the owner's. No scope at all is accepted for a guest owner
    // alone, so a guest journal is refused once an account is present and an account journal once
    // it is gone.
    if (scope ? *scope == owner.scope : owner.isGuest())
        return;
    throw SessionChangedError();
}

QCoro::Task<> checkScope(OwnerPtr owner)
{
    const std::optional<QString> scope = co_await readScope(owner);
    requireScope(*owner, scope);
}

// ---- Reading and writing the document ----------------------------------------------------------

namespace {

// The document last read or written under a journal key, with the text it was read from or
// written as, so the next operation starts from it instead of parsing the text again. It is used
// only while the key holds that very text and the session revision has not moved.
struct CachedJournal
{
    QString text;
    StoredArcadeState state;
};

QHash<QString, CachedJournal> &cachedJournals()
{
    static QHash<QString, CachedJournal> documents;
    static int revision = SessionScopeChanges::revision();
    // The check runs on each access, so documents cached under an earlier session are dropped
    // before a lookup can reach them.
    if (revision != SessionScopeChanges::revision()) {
        documents.clear();
        revision = SessionScopeChanges::revision();
    }
    return documents;
}

bool sameText(const QString &a, const QString &b)
{
    // QString shares its buffer between copies, so an unchanged text is usually recognised by
    // pointer and size. Only otherwise are the characters compared.
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// Reads through the same path as a write: takes the document, copies the state for the caller and
// puts the original back for the next operation.
StoredArcadeState readState(const Owner &owner)
{
    TakenJournal journal = takeState(owner);
    StoredArcadeState state = journal.state;
    keepUnchanged(owner, std::move(journal));
    return state;
}

} // namespace

TakenJournal takeState(const Owner &owner)
{
    QHash<QString, CachedJournal> &documents = cachedJournals();
    std::optional<QString> text = Preferences::instance().getString(owner.key);
    const auto cached = documents.find(owner.key);
    if (cached != documents.end() && text && sameText(cached->text, *text)) {
        // The state is moved out and leaves a hollow entry behind, so the entry is erased at once.
        TakenJournal taken{std::move(text), std::move(cached->state)};
        documents.erase(cached);
        return taken;
    }
    // The stored text was replaced or removed since it was cached, so the entry no longer
    // describes it.
    if (cached != documents.end())
        documents.erase(cached);
    // No stored text means a new, empty journal. Its text stays unset, which tells keepUnchanged
    // to cache nothing.
    if (!text)
        return TakenJournal();
    StoredArcadeState state = StoredArcadeState::read(text->toUtf8(), owner.playerKey);
    return TakenJournal{std::move(text), std::move(state)};
}

void keepUnchanged(const Owner &owner, TakenJournal journal)
{
    if (journal.text)
        cachedJournals().insert(owner.key, CachedJournal{*journal.text, std::move(journal.state)});
}

QCoro::Task<StoredArcadeState> readChecked(OwnerPtr owner)
{
    const std::optional<QString> scope = co_await readScope(owner);
    requireScope(*owner, scope);
    co_return readState(*owner);
}

void writeState(const Owner &owner, const std::optional<QString> &scope, const StoredArcadeState &state)
{
    // The text is built before the scope check, so that nothing but the write itself follows the
    // check.
    const QString text = QString::fromUtf8(state.write());
    requireScope(owner, scope);
    try {
        Preferences::instance().setString(owner.key, text);
        Preferences::instance().flush();
    } catch (const PreferencesException &) {
        // After a failed write the cache must not vouch for any text, so the next operation starts
        // from what Preferences returns.
        cachedJournals().remove(owner.key);
        throw StateError(kResultNotSaved);
    }
    CachedJournal kept{text, state};
    // Cleared in the cached copy, or the next write would announce the same observations again.
    // The caller's state keeps its flag for the test below.
    kept.state.learningChanged = false;
    cachedJournals().insert(owner.key, std::move(kept));
    // Emitted after the write and the caching, so a listener that loads the journal at once finds
    // the new observations.
    if (state.learningChanged)
        Q_EMIT ArcadeLearningChanges::instance().changed(owner.playerKey);
}

void queueObservation(StoredArcadeState &state, const OrderedJsonObject &observation)
{
    const QString key = observation.value(QStringLiteral("kind")).toString() + QLatin1Char(':')
                        + observation.value(QStringLiteral("id")).toString();
    // Accepted and waiting keys are ignored before the limit is tested, so saving an already
    // queued round again succeeds even with a full queue.
    if (state.learningDigests.contains(key) || state.hasPendingLearning(key))
        return;
    // A full queue throws instead of dropping its oldest entry. Callers queue before writeState,
    // so the stored document stays as it was.
    if (state.learningPending.size() >= StoredArcadeState::maxPendingLearning)
        throw StateError(kLearningFull);
    state.queueLearning(key, observation);
}

} // namespace arcade_store_detail

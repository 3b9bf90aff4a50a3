/*
 * Keeps two small process-wide stores, one of screen data and one of the last player per family,
 * each tied to the session revision. Nothing is told when the session changes: each store compares
 * its own revision on the next remember, read, forget or last, and empties itself first if it is
 * out of date. The data store orders its entries by use and drops from the front when it is over
 * its limits.
 */
#include "kit/zori/zori_presentation_cache.h"

#include "backend/session/session_scope_changes.h"
#include "core/utils/exact_json.h"

#include <QList>
#include <QPair>

namespace {

// One stored map; `bytes` counts the JSON text plus the key in UTF-8, and `saved` is set on
// storing and not renewed by reads.
struct ZpcEntry
{
    QString key;
    qint64 bytes = 0;
    QByteArray json;
    ZoriPresentationCache::Micros saved{0};
};

struct ZpcCacheState
{
    // Least recently used first.
    QList<ZpcEntry> items;
    // The sum of the entries' `bytes`; it has to change together with `items`.
    qint64 bytes = 0;
    int revision = -1;
    std::function<ZoriPresentationCache::Micros()> clock;
};

ZpcCacheState &zpcCache()
{
    static ZpcCacheState state;
    return state;
}

// Has its own revision because each store is emptied separately; with a shared one, the store
// checked first would hide the change from the other.
struct ZpcSelectionState
{
    // Insertion order.
    QList<QPair<QString, QString>> players;
    int revision = -1;
};

ZpcSelectionState &zpcSelection()
{
    static ZpcSelectionState state;
    return state;
}

bool zpcScopeHeld()
{
    return SessionScopeChanges::steady();
}

// Empties the cache when the revision moved or the scope is not held; true while it is held.
bool zpcCacheScope()
{
    ZpcCacheState &state = zpcCache();
    const bool held = zpcScopeHeld();
    // While the scope is not held this runs on each call, so nothing stored earlier outlasts such
    // a period.
    if (state.revision != SessionScopeChanges::revision() || !held) {
        state.items.clear();
        state.bytes = 0;
        state.revision = SessionScopeChanges::revision();
    }
    return held;
}

int zpcIndexOf(const QString &key)
{
    const QList<ZpcEntry> &items = zpcCache().items;
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).key == key)
            return i;
    }
    return -1;
}

// The index must be valid. The size is subtracted first, while the entry can still be read.
void zpcRemoveAt(int index)
{
    ZpcCacheState &state = zpcCache();
    state.bytes -= state.items.at(index).bytes;
    state.items.removeAt(index);
}

} // namespace

ZoriPresentationCache::Micros ZoriPresentationCache::now()
{
    if (zpcCache().clock)
        return zpcCache().clock();
    return std::chrono::duration_cast<Micros>(std::chrono::system_clock::now().time_since_epoch());
}

void ZoriPresentationCache::setClock(std::function<Micros()> clock)
{
    zpcCache().clock = std::move(clock);
}

// A clock set with setClock() stays in place.
void ZoriPresentationCache::resetForTesting()
{
    ZpcCacheState &state = zpcCache();
    state.items.clear();
    state.bytes = 0;
    state.revision = -1;
}

// Does not check the scope, so entries of a past revision count until the next remember, read or
// forget.
int ZoriPresentationCache::entryCount()
{
    return int(zpcCache().items.size());
}

qint64 ZoriPresentationCache::byteCount()
{
    return zpcCache().bytes;
}

void ZoriPresentationCache::remember(const QString &key, const QVariantMap &map)
{
    if (!zpcCacheScope())
        return;
    ZpcCacheState &state = zpcCache();
    // The old entry goes before the size check, so a new map that is too large leaves nothing
    // under the key instead of outdated data.
    if (const int old = zpcIndexOf(key); old >= 0)
        zpcRemoveAt(old);
    const Micros current = now();
    // Runs from the back so that a removal does not shift the entries still to be checked. An
    // entry aged exactly kLifetime stays.
    for (int i = int(state.items.size()) - 1; i >= 0; --i) {
        if (current - state.items.at(i).saved > kLifetime)
            zpcRemoveAt(i);
    }
    const QByteArray json = ExactJson::write(map);
    const qint64 bytes = json.size() + key.toUtf8().size();
    if (bytes > kMaximumEntryBytes)
        return;
    state.items.append(ZpcEntry{key, bytes, json, current});
    state.bytes += bytes;
    // The new entry is last and at most a quarter of kMaximumBytes, so the loop ends before
    // reaching it. A 33rd entry pushes out the one at index 0.
    while (state.items.size() > kMaximumEntries || state.bytes > kMaximumBytes)
        zpcRemoveAt(0);
}

std::optional<QVariantMap> ZoriPresentationCache::read(const QString &key)
{
    if (!zpcCacheScope())
        return std::nullopt;
    ZpcCacheState &state = zpcCache();
    const int index = zpcIndexOf(key);
    if (index < 0)
        return std::nullopt;
    if (now() - state.items.at(index).saved > kLifetime) {
        zpcRemoveAt(index);
        return std::nullopt;
    }
    // Marks the entry as most recently used, which puts it at the end, where the next line reads
    // it.
    state.items.move(index, state.items.size() - 1);
    const std::optional<QVariant> decoded = ExactJson::parse(state.items.last().json);
    if (!decoded || decoded->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return decoded->toMap();
}

void ZoriPresentationCache::forget(const QString &key)
{
    // Called for its emptying alone; the index must be looked up afterwards.
    zpcCacheScope();
    if (const int index = zpcIndexOf(key); index >= 0)
        zpcRemoveAt(index);
}

namespace {

bool zpcSelectionScope()
{
    ZpcSelectionState &state = zpcSelection();
    const bool held = zpcScopeHeld();
    if (state.revision != SessionScopeChanges::revision() || !held) {
        state.players.clear();
        state.revision = SessionScopeChanges::revision();
    }
    return held;
}

} // namespace

void ZoriFamilySelection::remember(const QString &familyId, const QString &playerId)
{
    if (!zpcSelectionScope())
        return;
    ZpcSelectionState &state = zpcSelection();
    // A known family keeps its place, so updating it does not save it from being dropped when a
    // 21st family arrives.
    for (auto &pair : state.players) {
        if (pair.first == familyId) {
            pair.second = playerId;
            return;
        }
    }
    state.players.append({familyId, playerId});
    while (state.players.size() > kMaximumFamilies)
        state.players.removeFirst();
}

std::optional<QString> ZoriFamilySelection::last(const QString &familyId)
{
    // The result is not needed: without a held scope the list is now empty and the search finds
    // nothing.
    zpcSelectionScope();
    for (const auto &pair : zpcSelection().players) {
        if (pair.first == familyId)
            return pair.second;
    }
    return std::nullopt;
}

void ZoriFamilySelection::resetForTesting()
{
    zpcSelection().players.clear();
    zpcSelection().revision = -1;
}

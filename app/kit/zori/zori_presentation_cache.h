#pragma once

#include <QString>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>

// The process-wide, in-memory cache of family screen data: JSON maps under text keys, at most 32
// entries and 1 MiB in all (256 KiB each, key included), each living 15 minutes from when it was
// stored. Entries are kept as JSON text, so a read hands out a fresh copy. Everything is dropped
// when the session revision moves, and nothing is stored or returned while a credential change, a
// sign-out or a protected return is in force. GUI thread only.
class ZoriPresentationCache
{
public:
    using Micros = std::chrono::microseconds;

    static constexpr int kMaximumEntries = 32;
    static constexpr qint64 kMaximumBytes = 1048576;
    static constexpr qint64 kMaximumEntryBytes = 262144;
    static constexpr Micros kLifetime{900000000};

    static void remember(const QString &key, const QVariantMap &map);
    static std::optional<QVariantMap> read(const QString &key);
    static void forget(const QString &key);

    // Now as microseconds since the epoch (the system clock unless a test set one).
    static Micros now();
    // Tests: a settable time source; an empty function restores the system clock.
    static void setClock(std::function<Micros()> clock);
    // Tests: empties the cache and its revision.
    static void resetForTesting();

    static int entryCount();
    static qint64 byteCount();
};

// Which child the family hub showed last for each family (at most 20 families, in the order they
// were first remembered), under the same session rule as ZoriPresentationCache. GUI thread only.
class ZoriFamilySelection
{
public:
    static constexpr int kMaximumFamilies = 20;

    static void remember(const QString &familyId, const QString &playerId);
    static std::optional<QString> last(const QString &familyId);

    static void resetForTesting();
};

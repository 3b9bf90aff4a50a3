#pragma once

// The device journal's shared pieces: the owner a store was opened for, the session checks, and
// reading and writing the journal document.

#include "features/arcade/hub/platform/models/stored_arcade_state.h"
#include "features/arcade/hub/platform/services/arcade_platform_store.h"
#include "core/utils/ordered_json.h"

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class KeyedSerialWork;

struct ArcadePlatformStore::Owner
{
    QString scope;
    QString playerKey;
    QString key;
    int openedRevision = 0;

    bool isGuest() const
    {
        return scope.startsWith(QLatin1String("guest:")) && playerKey == QLatin1String("arcade_guest");
    }
};

namespace arcade_store_detail {

using Owner = ArcadePlatformStore::Owner;
using OwnerPtr = std::shared_ptr<const Owner>;

inline const QString kRoundMismatch = QStringLiteral("This Arcade result does not match its player or game.");

ArcadeTime arcadeNow();
KeyedSerialWork &journalChains();

// Through the compact text and back, as the journal stores a record.
QVariantMap throughText(const OrderedJsonObject &json);

// The account the session's tokens name. A journal operation reads the tokens once and checks
// against them as often as it needs to: a session change in between moves the revision.
QCoro::Task<std::optional<QString>> readScope(OwnerPtr owner);
void requireScope(const Owner &owner, const std::optional<QString> &scope);
QCoro::Task<> checkScope(OwnerPtr owner);

// A document taken out of the kept ones for a change, so changing it copies nothing. A write keeps
// the new document; an operation that ends before changing it puts it back with keepUnchanged().
struct TakenJournal
{
    std::optional<QString> text;
    StoredArcadeState state;
};

TakenJournal takeState(const Owner &owner);
void keepUnchanged(const Owner &owner, TakenJournal journal);
QCoro::Task<StoredArcadeState> readChecked(OwnerPtr owner);

// Checks the account against the tokens read at the start of the operation, then writes with
// nothing awaited in between.
void writeState(const Owner &owner, const std::optional<QString> &scope, const StoredArcadeState &state);
void queueObservation(StoredArcadeState &state, const OrderedJsonObject &observation);

} // namespace arcade_store_detail

#pragma once

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// The differences between two versions of a game progress document, as the arcade cloud outbox
// carries them. Each entry is a map: {"path": [keys from the root], "value": new value,
// "previous": old value (only when the key existed)} for a changed or added value, or
// {"path", "remove": true, "previous"} for a removed key. Keys of `before` come first, in their
// order, then the keys only `after` has. Nested maps are compared key by key, except maps named
// "checkpoint" or "last_result" and the maps one level under "checkpoints" and "best_by_level",
// which are sent whole. Equal documents give an empty list.
QVariantList arcadeProgressChanges(const QVariantMap &before, const QVariantMap &after, const QStringList &prefix = {});

#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// The one list of built-in asset keys: the files compiled in as Qt resources under ":/assets",
// named "assets/<path>". Read once per run and kept; a bundle without assets gives an empty list,
// and lookups then find nothing.
class AssetManifestCache
{
public:
    // Every asset key, sorted, the same list for every caller of the run.
    static QCoro::Task<QStringList> assetKeys();
    // Lower-cased key -> key, built afresh from assetKeys() at each call; when two keys differ
    // only in letter case the later one wins.
    static QCoro::Task<QHash<QString, QString>> lowercaseIndex();

    // Tests: list the bundle under another resource folder (its "assets" subfolder gives the
    // keys; "" restores ":"), and forget the loaded list.
    static void setBundleRootForTesting(const QString &resourceRoot);
    static void resetForTesting();
};

#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// The one list of built-in asset keys: the files compiled in as Qt resources under ":/assets",
// named "assets/<path>"; without that tree, the keys of the resource "AssetManifest.json" (a JSON
// object). Read once per run and kept; when neither can be read the list stays empty for the run,
// and lookups then find nothing.
class AssetManifestCache
{
public:
    // Every asset key, the same list for every caller of the run.
    static QCoro::Task<QStringList> assetKeys();
    // Lower-cased key -> key, built afresh from assetKeys() at each call; when two keys differ
    // only in letter case the later one wins.
    static QCoro::Task<QHash<QString, QString>> lowercaseIndex();

    // The bytes of the built-in asset `key`; throws AppException when there is none. A key is
    // looked up only inside the bundle: one with a ".." segment names no asset.
    static QByteArray loadAsset(const QString &key);
    // The asset `key` as strict UTF-8 text (a byte-order mark stays), kept per key for the run so
    // that a second read does not touch the bundle. Throws like loadAsset, or FormatException for
    // invalid UTF-8; a failed read caches nothing.
    static QString loadText(const QString &key);

    // The resource folder whose "assets" subfolder is the bundle (":" outside tests).
    static QString bundleRoot();

    // Tests: list the bundle under another resource folder (its "assets" subfolder gives the
    // keys, its "AssetManifest.json" the fallback; "" restores ":"), and forget the loaded list
    // and texts.
    static void setBundleRootForTesting(const QString &resourceRoot);
    static void resetForTesting();
};

/*
 * Lists the bundled assets and reads them as bytes or text, keeping the key list and decoded texts
 * for the rest of the run. Keys are paths relative to the bundle root, such as "assets/a.png".
 * assetKeys() fills the key list on first use from the bundle's folder tree, or from the JSON
 * manifest if there is no assets folder, and lowercaseIndex() builds on it. Both caches belong to
 * the current root, so changing the root has to clear them.
 */
#include "platform/assets/asset_manifest_cache.h"

#include "core/app_exception.h"
#include "core/logging.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace {
const QString kDefaultRoot = QStringLiteral(":");
const QString kManifestJson = QStringLiteral("AssetManifest.json");

QString s_bundleRoot = kDefaultRoot;
// Unset means not loaded yet; an empty list is a finished load that found nothing and is not
// repeated.
std::optional<QStringList> s_assetKeys;
QHash<QString, QString> s_assetTexts;

// No value means the assets folder does not exist, which sends the caller to the manifest. An
// existing folder without files gives an empty list and no fallback.
std::optional<QStringList> listBundle(const QString &root)
{
    const QString assetsFolder = root + QStringLiteral("/assets");
    if (!QDir(assetsFolder).exists())
        return std::nullopt;
    QStringList keys;
    QDirIterator it(assetsFolder, QDir::Files, QDirIterator::Subdirectories);
    // Drops the root and its slash: with root ":" the path ":/assets/a.png" becomes
    // "assets/a.png".
    while (it.hasNext())
        keys.append(it.next().mid(root.size() + 1));
    // The resource tree has no listing order of its own; sorting keeps "later" stable.
    std::sort(keys.begin(), keys.end());
    return keys;
}

QString jsonTypeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Array: return QStringLiteral("array");
    case QJsonValue::String: return QStringLiteral("string");
    case QJsonValue::Double: return QStringLiteral("number");
    case QJsonValue::Bool: return QStringLiteral("bool");
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Object: return QStringLiteral("object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("undefined");
}

// The member names of the top-level object in `text` (already parsed successfully) in the order
// they are written: QJsonObject sorts them, and the later of two keys that differ only in letter
// case must win.
QStringList objectKeysInDocumentOrder(const QByteArray &text)
{
    // A small scanner that tracks only strings and nesting depth, which is enough because the text
    // is known to be valid JSON. For {"b":["x"],"A":1} it returns b, A.
    QStringList keys;
    int depth = 0;
    bool expectKey = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '"') {
            const qsizetype start = i;
            // Strings are consumed whole so that braces and commas inside them do not count; an
            // escaped character is skipped so that \" does not end the string.
            for (++i; i < text.size() && text.at(i) != '"'; ++i) {
                if (text.at(i) == '\\')
                    ++i;
            }
            // At depth 1 a string is a name only after the opening brace or a comma; clearing the
            // flag keeps a string value from being taken for a name.
            if (depth == 1 && expectKey) {
                // Wrapping the quoted name in a list lets the JSON parser resolve its escapes.
                const QByteArray literal = '[' + text.mid(start, i - start + 1) + ']';
                keys.append(QJsonDocument::fromJson(literal).array().at(0).toString());
                expectKey = false;
            }
        } else if (c == '{' || c == '[') {
            ++depth;
            expectKey = depth == 1;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expectKey = true;
        }
    }
    return keys;
}

// Failures to open or parse end in a warning and an empty list, so a missing manifest does not
// stop the caller.
QStringList readManifestJson(const QString &root)
{
    try {
        QFile file(root + QLatin1Char('/') + kManifestJson);
        if (!file.open(QIODevice::ReadOnly))
            throw AppException(QStringLiteral("Unable to load asset: \"%1\" (%2)").arg(kManifestJson, file.errorString()));
        const QByteArray text = file.readAll();
        // Wrapped in a list so that a bare scalar decodes too and its type can be named.
        QJsonParseError error;
        const QJsonDocument wrapped = QJsonDocument::fromJson('[' + text + ']', &error);
        // Because of the added brackets a file holding 1,2 would parse as a list, so the count is
        // checked too. The reported offset is reduced by one for the bracket put in front.
        if (error.error != QJsonParseError::NoError || wrapped.array().size() != 1)
            throw FormatException(QStringLiteral("%1 at offset %2")
                                   .arg(error.error != QJsonParseError::NoError ? error.errorString()
                                                                                : QStringLiteral("more than one value"))
                                   .arg(std::max<qsizetype>(0, error.offset - 1)));
        const QJsonValue value = wrapped.array().at(0);
        if (!value.isObject()) {
            qCWarning(lcStartup).noquote()
                << QStringLiteral("⚠️ asset resolution: AssetManifest.json shape unexpected (%1)").arg(jsonTypeName(value));
            return {};
        }
        const QStringList keys = objectKeysInDocumentOrder(text);
        qCInfo(lcStartup).noquote() << QStringLiteral("🧩 asset resolution: loaded manifest json keys=%1").arg(keys.size());
        return keys;
    } catch (...) {
        qCWarning(lcStartup).noquote() << QStringLiteral("⚠️ asset resolution: AssetManifest.json unavailable, using empty asset index: ")
                                                 + describeError(std::current_exception());
    }
    return {};
}
} // namespace

QCoro::Task<QStringList> AssetManifestCache::assetKeys()
{
    // Reading the compiled-in resources is synchronous, so one load can never overlap another,
    // and its warnings appear once per run.
    if (!s_assetKeys) {
        std::optional<QStringList> listed = listBundle(s_bundleRoot);
        s_assetKeys = listed ? *listed : readManifestJson(s_bundleRoot);
    }
    // A copy: QCoro moves from a non-const lvalue handed to co_return, which would empty the cache.
    co_return QStringList(*s_assetKeys);
}

// Built anew from the cached keys on each call. With "assets/A.png" and "assets/a.png" in sorted
// order, the second insert replaces the first and the index leads to "assets/a.png".
QCoro::Task<QHash<QString, QString>> AssetManifestCache::lowercaseIndex()
{
    const QStringList keys = co_await assetKeys();
    QHash<QString, QString> index;
    index.reserve(keys.size());
    for (const QString &key : keys)
        index.insert(key.toLower(), key);
    co_return index;
}

QByteArray AssetManifestCache::loadAsset(const QString &key)
{
    const QString path = s_bundleRoot + QLatin1Char('/') + key;
    QFile file(path);
    // Only a whole ".." path segment is refused, so a name like "a..b.png" still loads. Folders
    // are turned away by isFile().
    if (key.isEmpty() || key.split(QLatin1Char('/')).contains(QStringLiteral("..")) || !QFileInfo(path).isFile()
        || !file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Unable to load asset: \"%1\".").arg(key));
    return file.readAll();
}

// Text is cached only after it decoded without error, so a failed load is tried again on the next
// call.
QString AssetManifestCache::loadText(const QString &key)
{
    if (const auto cached = s_assetTexts.constFind(key); cached != s_assetTexts.constEnd())
        return *cached;
    const QByteArray bytes = loadAsset(key);
    // Stateless, so a sequence cut off at the end counts as an error.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    // The conversion happens when the result becomes a QString, so hasError() is meaningful only
    // after this line. The flag above keeps a leading byte order mark in the text as U+FEFF.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw FormatException(QStringLiteral("Invalid UTF-8 in asset \"%1\".").arg(key));
    s_assetTexts.insert(key, text);
    return text;
}

QString AssetManifestCache::bundleRoot()
{
    return s_bundleRoot;
}

// An empty root restores the default one. The caches are cleared because their content came from
// the former root.
void AssetManifestCache::setBundleRootForTesting(const QString &resourceRoot)
{
    s_bundleRoot = resourceRoot.isEmpty() ? kDefaultRoot : resourceRoot;
    resetForTesting();
}

// Forgets loaded keys and texts but leaves the bundle root as it is.
void AssetManifestCache::resetForTesting()
{
    s_assetKeys.reset();
    s_assetTexts.clear();
}

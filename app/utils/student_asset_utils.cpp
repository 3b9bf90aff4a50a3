/*
 * Finds story, reading and spelling files among the app's bundled assets and works out which
 * lesson a student starts with. Two process-wide caches hold the list of asset keys, and loading
 * the first also fills a lower-case index used to find files whose letter case differs. The
 * searches wait for both caches, filter the keys by folder and extension, and return names or
 * keys. StudentLessonDefaults::resolve() sits on top and takes the first sorted name of each kind.
 * The shared state has no lock, so keep the calls on one thread.
 */
#include "utils/student_asset_utils.h"

#include "core/app_exception.h"
#include "core/assets/asset_manifest_cache.h"
#include "core/async.h"
#include "core/logging.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>

namespace {

const QString kReadingFolder = QStringLiteral("assets/PERSEP/Preading");
const QString kSpellingFolder = QStringLiteral("assets/PERSEP/Pspelling");

// One process-wide list, loaded at most once; callers arriving during the load share it.
struct ListCache
{
    // Set but empty means loaded with nothing found, which differs from not loaded yet.
    std::optional<QStringList> value;
    std::optional<SharedResult<QStringList>> pending;
};

ListCache s_assetList;
ListCache s_manifest;
// Lower-case key to real key. It is written by loadAssetList() alone, so a reader must have waited
// for assetList() first.
QHash<QString, QString> s_lowercaseIndex;

// Three cases: a finished list is returned, a running load is joined, and otherwise this call does
// the loading. The cache is passed by pointer and used after a suspension, so it has to outlive
// the coroutine, as the two static ones do.
QCoro::Task<QStringList> cachedList(ListCache *cache, std::function<QCoro::Task<QStringList>()> load)
{
    // A copy: QCoro moves from a non-const lvalue handed to co_return, which would empty the cache.
    if (cache->value)
        co_return QStringList(*cache->value);
    if (cache->pending) {
        // Copied out because the loader resets cache->pending before it completes the result,
        // while this caller is still waiting on it.
        const SharedResult<QStringList> pending = *cache->pending;
        co_return co_await pending;
    }
    SharedResult<QStringList> pending;
    // Stored before the first suspension, so a caller arriving during the load finds it and starts
    // no second one.
    cache->pending = pending;
    // `load` never throws: a failed load is an empty list.
    const QStringList loaded = co_await load();
    // The value goes in and pending is cleared before the waiters are woken, so whatever they call
    // next finds a finished cache. A failed load is stored as an empty list too and is not tried
    // again.
    cache->value = loaded;
    cache->pending.reset();
    pending.complete(loaded);
    co_return loaded;
}

QCoro::Task<QStringList> loadAssetList()
{
    try {
        const QStringList keys = co_await AssetManifestCache::assetKeys();
        // Filled locally and then assigned in one step. Of two keys that differ only in letter
        // case, the later one stays.
        QHash<QString, QString> index;
        for (const QString &key : keys)
            index.insert(key.toLower(), key);
        s_lowercaseIndex = index;
        if (!keys.isEmpty())
            qCDebug(lcStories).noquote() << QStringLiteral("🧩 asset resolution: loaded asset list with %1 entries").arg(keys.size());
        co_return keys;
    } catch (...) {
        qCWarning(lcStories).noquote() << QStringLiteral("⚠️ asset resolution: failed to load asset list once, using empty cache: ")
                                                 + describeError(std::current_exception());
    }
    // Reached only after a failure; it keeps the index in step with the empty list returned.
    s_lowercaseIndex.clear();
    co_return QStringList();
}

QCoro::Task<QStringList> loadManifest()
{
    try {
        const QStringList keys = co_await AssetManifestCache::assetKeys();
        if (!keys.isEmpty())
            qCDebug(lcStories).noquote() << QStringLiteral("🧩 asset resolution: loaded manifest with %1 entries").arg(keys.size());
        co_return keys;
    } catch (...) {
        qCWarning(lcStories).noquote() << QStringLiteral("⚠️ asset resolution: failed to load AssetManifest once, using empty cache: ")
                                                 + describeError(std::current_exception());
    }
    co_return QStringList();
}

QString lastSegment(const QString &key)
{
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole key.
    return key.mid(key.lastIndexOf(QLatin1Char('/')) + 1);
}

// `name` without a final `extension` (".spl") in any letter case.
QString withoutExtension(const QString &name, const QString &extension)
{
    if (name.endsWith(extension, Qt::CaseInsensitive))
        return name.left(name.size() - extension.size());
    return name;
}

bool isAfrikaans(const QString &language)
{
    return language.toLower() == QLatin1String("afrikaans");
}

// The key of a story's text or question file: exact spelling first, then any letter case.
std::optional<QString> companionKey(const QSet<QString> &manifestKeys, const QString &folder, const QString &story,
                                    const QString &upperExtension)
{
    // For folder "assets/LEVEL1" and story "Cat" this is "assets/LEVEL1/Cat.TXT". If the bundle
    // has "cat.txt" instead, the index below still finds it and the real key is returned.
    const QString exact = folder + QLatin1Char('/') + story + upperExtension;
    if (manifestKeys.contains(exact))
        return exact;
    const auto hit = s_lowercaseIndex.constFind(exact.toLower());
    if (hit != s_lowercaseIndex.constEnd())
        return *hit;
    return std::nullopt;
}

} // namespace

QCoro::Task<QStringList> StudentAssetUtils::assetList()
{
    return cachedList(&s_assetList, &loadAssetList);
}

QCoro::Task<QStringList> StudentAssetUtils::manifest()
{
    return cachedList(&s_manifest, &loadManifest);
}

void StudentAssetUtils::sortNames(QStringList &names)
{
    // Stable, so names that differ only in letter case keep the order they came in.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
}

// Makes two passes: the first collects distinct story names, the second finds each one's files.
// The parameters are taken by value because a reference could dangle once the coroutine is
// suspended.
QCoro::Task<QList<StoryAssetFiles>> StudentAssetUtils::getStoryFiles(QString language, QString level)
{
    // Level "1" gives "assets/VLAK1" for Afrikaans and "assets/LEVEL1" for any other language.
    const QString folder = QStringLiteral("assets/") + (isAfrikaans(language) ? QStringLiteral("VLAK") : QStringLiteral("LEVEL"))
        + level;
    // The closing slash keeps level 1 from also matching "assets/LEVEL10".
    const QString prefix = folder + QLatin1Char('/');
    const QString spl = QStringLiteral(".spl");
    // Awaited for its side effect: companionKey() needs the lower-case index that this load fills.
    co_await assetList();
    const QStringList keys = co_await manifest();

    // The prefix is matched in exact letter case: "assets/level1" is not level 1's folder.
    QStringList names;
    QSet<QString> seen;
    for (const QString &key : keys) {
        if (!key.startsWith(prefix) || !key.toLower().endsWith(spl))
            continue;
        // Lower case makes "Cat.SPL" and "cat.spl" count as one story.
        const QString name = withoutExtension(lastSegment(key), spl).toLower();
        if (name.isEmpty() || seen.contains(name))
            continue;
        seen.insert(name);
        names.append(name);
    }

    QList<StoryAssetFiles> stories;
    if (names.isEmpty())
        co_return stories;
    // A set, because each story asks for exact keys and a list would be searched from the start
    // each time.
    const QSet<QString> manifestKeys(keys.cbegin(), keys.cend());
    for (const QString &name : names) {
        // The leading slash makes the whole file name match, so "cat" does not find "bobcat.spl".
        const QString ending = QLatin1Char('/') + name + spl;
        const auto splKey = std::find_if(keys.cbegin(), keys.cend(), [&](const QString &key) {
            return key.startsWith(prefix) && key.toLower().endsWith(ending);
        });
        if (splKey == keys.cend())
            continue;
        StoryAssetFiles files;
        files.spl = *splKey;
        // Takes the spelling of the real key again, since the collected name was lowered.
        files.story = withoutExtension(lastSegment(*splKey), spl);
        // A missing text or question file leaves its field empty and the story is still listed.
        files.txt = companionKey(manifestKeys, folder, files.story, QStringLiteral(".TXT"));
        files.bgp = companionKey(manifestKeys, folder, files.story, QStringLiteral(".BGP"));
        stories.append(files);
    }
    co_return stories;
}

// Pass `extension` in lower case: it is compared with a lowered key. The folder may be in any
// case, and the names returned keep their own spelling.
QCoro::Task<QStringList> StudentAssetUtils::perceptNames(QString folder, QString extension)
{
    co_await assetList();
    const QStringList keys = co_await manifest();
    const QString lowerFolder = folder.toLower();
    QStringList names;
    for (const QString &key : keys) {
        const QString lower = key.toLower();
        if (lower.startsWith(lowerFolder) && lower.endsWith(extension))
            names.append(withoutExtension(lastSegment(key), extension));
    }
    co_return names;
}

QCoro::Task<QStringList> StudentAssetUtils::getPerceptReadingStories()
{
    // Only these three sets are offered; other .txt files in the folder are passed over.
    static const QSet<QString> s_readingSets{QStringLiteral("ML51"), QStringLiteral("ML52"), QStringLiteral("ML53")};
    const QStringList listed = co_await perceptNames(kReadingFolder, QStringLiteral(".txt"));
    QStringList names;
    for (const QString &name : listed) {
        if (s_readingSets.contains(name.toUpper()))
            names.append(name);
    }
    sortNames(names);
    co_return names;
}

QCoro::Task<QStringList> StudentAssetUtils::getPerceptSpellingStories()
{
    QStringList names = co_await perceptNames(kSpellingFolder, QStringLiteral(".spl"));
    sortNames(names);
    co_return names;
}

QCoro::Task<QStringList> StudentAssetUtils::getPerceptSpellingAdvStories(QString language)
{
    // The first two letters of the file name tell the language, in either letter case.
    const QString prefix = isAfrikaans(language) ? QStringLiteral("DA") : QStringLiteral("DE");
    const QStringList listed = co_await perceptNames(kSpellingFolder, QStringLiteral(".spl"));
    QStringList names;
    for (const QString &name : listed) {
        if (!name.isEmpty() && name.toUpper().startsWith(prefix))
            names.append(name);
    }
    sortNames(names);
    co_return names;
}

// Call it while no load is running: a load in progress still holds the cache's address and would
// store its list after the reset.
void StudentAssetUtils::resetForTesting()
{
    s_assetList = {};
    s_manifest = {};
    s_lowercaseIndex.clear();
}

QCoro::Task<StudentLessonDefaults> StudentLessonDefaults::resolve(QString language, QString level)
{
    // Each part on its own: one that cannot be worked out leaves the others in place.
    StudentLessonDefaults defaults;
    // Stays in place if the reading list is empty or fails. If only ML52 and ML53 are present, the
    // first of them replaces it.
    defaults.perceptReading = QStringLiteral("ML51");
    try {
        const QList<StoryAssetFiles> stories = co_await StudentAssetUtils::getStoryFiles(language, level);
        QStringList names;
        for (const StoryAssetFiles &files : stories)
            names.append(files.story);
        // Needed because getStoryFiles() returns stories in manifest order, not by name.
        StudentAssetUtils::sortNames(names);
        if (!names.isEmpty())
            defaults.story = names.first();
    } catch (...) {
    }
    try {
        const QStringList reading = co_await StudentAssetUtils::getPerceptReadingStories();
        if (!reading.isEmpty())
            defaults.perceptReading = reading.first();
    } catch (...) {
    }
    try {
        const QStringList spelling = co_await StudentAssetUtils::getPerceptSpellingStories();
        if (!spelling.isEmpty())
            defaults.perceptSpelling = spelling.first();
    } catch (...) {
    }
    try {
        const QStringList sightWords = co_await StudentAssetUtils::getPerceptSpellingAdvStories(language);
        if (!sightWords.isEmpty())
            defaults.perceptSpellingAdv = sightWords.first();
    } catch (...) {
    }
    co_return defaults;
}

/*
 * Finds the stories and percept files that exist by filtering the built-in key list by folder and
 * extension. Two process-wide caches hold that list, and loading the first also fills the
 * lower-case index that companion lookups read, so the queries await assetList() before
 * manifest(). A level without a spelling list in the bundle is searched for on disk, where the
 * first directory with stories wins. The lesson defaults sit on top and take the first name of
 * each sorted result.
 */
#include "platform/assets/student_asset_utils.h"

#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "core/async.h"
#include "core/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>

namespace {

const QString kReadingFolder = QStringLiteral("assets/PERSEP/Preading");
const QString kSpellingFolder = QStringLiteral("assets/PERSEP/Pspelling");

// One process-wide list, loaded at most once; callers arriving during the load share it.
struct ListCache
{
    // An empty list is a value too: after a failed load the cache answers with it and does not try
    // again until it is reset.
    std::optional<QStringList> value;
    std::optional<SharedResult<QStringList>> pending;
};

ListCache s_assetList;
ListCache s_manifest;
// Written by loadAssetList() alone; loadManifest() leaves it untouched, so it is of use only once
// assetList() has completed.
QHash<QString, QString> s_lowercaseIndex;
QString s_executableDirForTesting;
QString s_currentDirForTesting;

// The bundle's resource tree listed directly, for when the shared key list comes back empty.
QStringList listRuntimeBundle()
{
    const QString root = AssetManifestCache::bundleRoot();
    QStringList keys;
    QDirIterator it(root + QStringLiteral("/assets"), QDir::Files, QDirIterator::Subdirectories);
    // Cuts the root and its slash off: with root ":", ":/assets/a.txt" loses two characters and
    // becomes the key "assets/a.txt".
    while (it.hasNext())
        keys.append(it.next().mid(root.size() + 1));
    // QDirIterator promises no order, and later steps take the first matching key, so sorting
    // keeps their choice the same between runs.
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Answers from the stored value, else joins the load under way, else starts one itself. The cache
// is held by pointer across the await, so it must outlive the coroutine, as the two static caches
// do.
QCoro::Task<QStringList> cachedList(ListCache *cache, std::function<QCoro::Task<QStringList>()> load)
{
    // A copy: QCoro moves from a non-const lvalue handed to co_return, which would empty the cache.
    if (cache->value)
        co_return QStringList(*cache->value);
    if (cache->pending) {
        // A copy, because the loading call resets cache->pending before it completes the result
        // this caller is waiting on.
        const SharedResult<QStringList> pending = *cache->pending;
        co_return co_await pending;
    }
    SharedResult<QStringList> pending;
    cache->pending = pending;
    // `load` never throws: a failed load is an empty list.
    const QStringList loaded = co_await load();
    // The value is stored and pending cleared before the waiters are completed, so whoever runs
    // next finds a finished cache and starts no second load.
    cache->value = loaded;
    cache->pending.reset();
    pending.complete(loaded);
    co_return loaded;
}

QCoro::Task<QStringList> loadAssetList()
{
    try {
        QStringList keys = co_await AssetManifestCache::assetKeys();
        const bool fallback = keys.isEmpty();
        if (fallback)
            keys = listRuntimeBundle();
        QHash<QString, QString> index;
        // insert() replaces an earlier entry, so of two keys that differ only in letter case the
        // later one is found.
        for (const QString &key : std::as_const(keys))
            index.insert(key.toLower(), key);
        // Set before the list is returned, so a caller that has awaited assetList() can rely on
        // the index.
        s_lowercaseIndex = index;
        qCDebug(lcStories).noquote() << (fallback ? QStringLiteral("🧩 asset resolution: fallback runtime asset list with %1 entries")
                                                  : QStringLiteral("🧩 asset resolution: loaded asset list with %1 entries"))
                                            .arg(keys.size());
        co_return keys;
    } catch (...) {
        qCWarning(lcStories).noquote() << QStringLiteral("⚠️ asset resolution: failed to load asset list once, using empty cache: ")
                                                 + describeError(std::current_exception());
    }
    // Reached only after a failure; the index is emptied to agree with the empty list.
    s_lowercaseIndex.clear();
    co_return QStringList();
}

// Reads the same keys as loadAssetList(), with the same fallback, but builds no index.
QCoro::Task<QStringList> loadManifest()
{
    try {
        QStringList keys = co_await AssetManifestCache::assetKeys();
        const bool fallback = keys.isEmpty();
        if (fallback)
            keys = listRuntimeBundle();
        qCDebug(lcStories).noquote() << (fallback ? QStringLiteral("🧩 asset resolution: fallback runtime manifest with %1 entries")
                                                  : QStringLiteral("🧩 asset resolution: loaded manifest with %1 entries"))
                                            .arg(keys.size());
        co_return keys;
    } catch (...) {
        qCWarning(lcStories).noquote() << QStringLiteral("⚠️ asset resolution: failed to load AssetManifest once, using empty cache: ")
                                                 + describeError(std::current_exception());
    }
    co_return QStringList();
}

QString lastSegment(const QString &key)
{
    // Without a slash lastIndexOf() gives -1, so the cut starts at 0 and the whole key is
    // returned.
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
    // Example: for story "Ant" in "assets/LEVEL1" this asks for "assets/LEVEL1/Ant.TXT". If that
    // is absent, the index is asked for "assets/level1/ant.txt", which finds a key such as
    // "assets/LEVEL1/ant.txt" and returns it in its own spelling.
    const QString exact = folder + QLatin1Char('/') + story + upperExtension;
    if (manifestKeys.contains(exact))
        return exact;
    const auto hit = s_lowercaseIndex.constFind(exact.toLower());
    if (hit != s_lowercaseIndex.constEnd())
        return *hit;
    // A missing companion is no error: the story is still listed, without that file.
    return std::nullopt;
}

// The level reaches the disk search from learner settings; anything but a plain number could
// walk the search out of its candidate folders.
bool isDiskSafeLevel(const QString &level)
{
    // "7" and "12" match; an empty level, "1234" and "../1" do not.
    static const QRegularExpression s_levelDigits(QStringLiteral("^[0-9]{1,3}$"));
    return s_levelDigits.match(level).hasMatch();
}

QString forwardSlashes(QString path)
{
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// The stories of one directory's direct files; empty when it holds no spelling list.
QList<StoryAssetFiles> storiesInDirectory(const QString &directory)
{
    const QString spl = QStringLiteral(".spl");
    QList<StoryAssetFiles> stories;
    const QFileInfo dirInfo(directory);
    if (!dirInfo.isDir())
        return stories;
    const QFileInfoList entries = QDir(directory).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    QList<QFileInfo> files;
    for (const QFileInfo &entry : entries) {
        if (entry.isFile())
            files.append(entry);
    }
    // Expects a name already in lower case and returns the path with the file's real spelling,
    // which a case-sensitive file system needs. If several files differ only in case, the first in
    // name order is taken.
    const auto companion = [&files, &directory](const QString &lowerName) -> std::optional<QString> {
        for (const QFileInfo &file : std::as_const(files)) {
            if (file.fileName().toLower() == lowerName)
                return forwardSlashes(directory + QLatin1Char('/') + file.fileName());
        }
        return std::nullopt;
    };
    for (const QFileInfo &file : std::as_const(files)) {
        if (!file.fileName().toLower().endsWith(spl))
            continue;
        StoryAssetFiles story;
        // The story keeps the spelling of its file: "Ant.SPL" gives "Ant", and the lower-cased
        // "ant.txt" below then also finds "ANT.TXT".
        story.story = withoutExtension(file.fileName(), spl);
        story.spl = forwardSlashes(directory + QLatin1Char('/') + file.fileName());
        story.txt = companion(story.story.toLower() + QStringLiteral(".txt"));
        story.bgp = companion(story.story.toLower() + QStringLiteral(".bgp"));
        stories.append(story);
    }
    return stories;
}

} // namespace

// Lists `folder` under `start` and under its parents, nearest first, for at most 12 directories.
// From "/a/b" with folder "x" it gives "/a/b/x", "/a/x" and "/x".
QStringList StudentAssetUtils::ancestorAssetDirCandidates(const QString &start, const QString &folder)
{
    QStringList candidates;
    QString directory = QDir::cleanPath(QFileInfo(start).absoluteFilePath());
    for (int visited = 0; visited < 12; ++visited) {
        const QString candidate = QDir::cleanPath(directory + QLatin1Char('/') + folder);
        if (!candidates.contains(candidate))
            candidates.append(candidate);
        const QString parent = QFileInfo(directory).path();
        // The root is its own parent, which ends the walk early.
        if (parent == directory)
            break;
        directory = parent;
    }
    return candidates;
}

QList<StoryAssetFiles> StudentAssetUtils::loadStoryFilesFromDisk(const QString &folder)
{
    try {
        // canonicalFilePath() resolves symbolic links, so a program started through a link
        // searches beside its real file; it is empty when the path does not exist.
        const QString executableDir = s_executableDirForTesting.isEmpty()
            ? QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath()
            : s_executableDirForTesting;
        const QString currentDir = s_currentDirForTesting.isEmpty() ? QDir::currentPath() : s_currentDirForTesting;
        const QString engineFolder = kEngineAssetDirectory + QLatin1Char('/') + folder;

        // The order is the priority: the first directory that holds a spelling list ends the
        // search, and results from several directories are not merged.
        QStringList candidates{
            folder,
            currentDir + QLatin1Char('/') + folder,
            executableDir + QLatin1Char('/') + engineFolder,
            executableDir + QStringLiteral("/data/") + engineFolder,
            // An installed program: bin/kestrova beside share/kestrova/.
            QDir::cleanPath(executableDir + QStringLiteral("/../share/kestrova/") + engineFolder),
            QDir::cleanPath(executableDir + QStringLiteral("/../../Frameworks/App.framework/Resources/") + engineFolder),
        };
        candidates += ancestorAssetDirCandidates(currentDir, folder);
        // An empty start would name no directory to climb from.
        if (!executableDir.isEmpty())
            candidates += ancestorAssetDirCandidates(executableDir, folder);

        // The candidates overlap, for instance when the program lies below the current directory;
        // each path is read once.
        QSet<QString> tried;
        for (const QString &candidate : std::as_const(candidates)) {
            if (tried.contains(candidate))
                continue;
            tried.insert(candidate);
            const QList<StoryAssetFiles> stories = storiesInDirectory(candidate);
            if (!stories.isEmpty()) {
                qCDebug(lcStories).noquote() << QStringLiteral("🧩 asset resolution: disk fallback loaded %1 stories from %2")
                                                    .arg(stories.size())
                                                    .arg(candidate);
                return stories;
            }
        }
    } catch (...) {
    }
    // Reached when no candidate held a story and also when an exception ended the search, so the
    // caller sees an empty list in both cases.
    return {};
}

void StudentAssetUtils::setSearchDirectoriesForTesting(const QString &executableDir, const QString &currentDir)
{
    // An empty string brings the real directory back, since loadStoryFilesFromDisk() uses these
    // only when they are not empty.
    s_executableDirForTesting = executableDir;
    s_currentDirForTesting = currentDir;
}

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
    // A plain comparison would put "Zebra" before "ant". Names that differ only in case keep their
    // incoming order, because the sort is stable.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
}

QCoro::Task<QList<StoryAssetFiles>> StudentAssetUtils::getStoryFiles(QString language, QString level)
{
    // Language "Afrikaans" with level "2" gives "assets/VLAK2"; every other language gives
    // "assets/LEVEL2".
    const QString folder = QStringLiteral("assets/") + (isAfrikaans(language) ? QStringLiteral("VLAK") : QStringLiteral("LEVEL"))
        + level;
    // The closing slash keeps level 1 from matching the keys of "assets/LEVEL10/".
    const QString prefix = folder + QLatin1Char('/');
    const QString spl = QStringLiteral(".spl");
    // The list itself is not used here; the call is needed because it fills the index that
    // companionKey() reads.
    co_await assetList();
    const QStringList keys = co_await manifest();

    // The prefix is matched in exact letter case: "assets/level1" is not level 1's folder.
    QStringList names;
    QSet<QString> seen;
    for (const QString &key : keys) {
        if (!key.startsWith(prefix) || !key.toLower().endsWith(spl))
            continue;
        // Names are compared in lower case, so "Ant.spl" and "ANT.SPL" count as one story, placed
        // where the first of them stood. A key that ends in "/.spl" has an empty name and is
        // passed over.
        const QString name = withoutExtension(lastSegment(key), spl).toLower();
        if (name.isEmpty() || seen.contains(name))
            continue;
        seen.insert(name);
        names.append(name);
    }

    QList<StoryAssetFiles> stories;
    if (names.isEmpty()) {
        // The check guards only the disk search, where the level becomes part of a path; in the
        // bundle it is merely compared with keys.
        if (isDiskSafeLevel(level))
            stories = loadStoryFilesFromDisk(folder);
        co_return stories;
    }
    const QSet<QString> manifestKeys(keys.cbegin(), keys.cend());
    for (const QString &name : names) {
        // The leading slash makes the whole file name match: "/ant.spl" does not accept
        // "giant.spl".
        const QString ending = QLatin1Char('/') + name + spl;
        const auto splKey = std::find_if(keys.cbegin(), keys.cend(), [&](const QString &key) {
            return key.startsWith(prefix) && key.toLower().endsWith(ending);
        });
        if (splKey == keys.cend())
            continue;
        StoryAssetFiles files;
        files.spl = *splKey;
        // Taken from the key rather than from the lower-cased `name`, so the exact lookup of the
        // companions can succeed.
        files.story = withoutExtension(lastSegment(*splKey), spl);
        files.txt = companionKey(manifestKeys, folder, files.story, QStringLiteral(".TXT"));
        files.bgp = companionKey(manifestKeys, folder, files.story, QStringLiteral(".BGP"));
        stories.append(files);
    }
    co_return stories;
}

// Matches the folder in any letter case, unlike getStoryFiles(). `extension` must be given in
// lower case, because only the key is lowered before the comparison. Names come back in key order,
// duplicates included, and the callers sort them.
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
    static const QSet<QString> s_readingSets{QStringLiteral("ML51"), QStringLiteral("ML52"), QStringLiteral("ML53")};
    const QStringList listed = co_await perceptNames(kReadingFolder, QStringLiteral(".txt"));
    QStringList names;
    for (const QString &name : listed) {
        // Upper-cased for the comparison only: a file named "ml51.txt" is accepted and listed as
        // "ml51".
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
    // The language is told from the first two letters of the name, in any case: "da03" belongs to
    // Afrikaans, "DE03" to the others.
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

void StudentAssetUtils::resetForTesting()
{
    // The lists and the index are dropped together, as one is built from the other. Call this with
    // no load under way, since a running cachedList() would store its list afterwards.
    s_assetList = {};
    s_manifest = {};
    s_lowercaseIndex.clear();
}

QCoro::Task<StudentLessonDefaults> StudentLessonDefaults::resolve(QString language, QString level)
{
    // Each part on its own: one that cannot be worked out leaves the others in place.
    StudentLessonDefaults defaults;
    // Stands when the reading list turns out empty or cannot be read.
    defaults.perceptReading = QStringLiteral("ML51");
    try {
        const QList<StoryAssetFiles> stories = co_await StudentAssetUtils::getStoryFiles(language, level);
        QStringList names;
        for (const StoryAssetFiles &files : stories)
            names.append(files.story);
        // getStoryFiles() returns bundle stories in key order, so they are sorted here before the
        // first is taken.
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
        // Not narrowed by language, unlike the sight words below.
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

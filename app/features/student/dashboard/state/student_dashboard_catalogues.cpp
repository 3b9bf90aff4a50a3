/*
 * Builds the story and word lists of a student dashboard and keeps them as shared results, so a
 * list can be handed out while it is still loading. Reading stories come in two steps:
 * ensureStoryFilesFuture() starts the built-in list from the asset manifest, then a background
 * refresh puts a list merged with the centre's own stories in its place and emits
 * catalogueChanged(). Reading catalogues are cached by language and level, sight-word lists by
 * language. The coroutines in the unnamed namespace take their texts by value, because they can
 * run on after the caller's arguments are gone.
 */
#include "features/student/dashboard/state/student_dashboard_catalogues.h"

#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "core/values/dropdown_safe.h"
#include "data/database/story_slugs.h"
#include "features/records/stories/centre_story_repo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>

QStringList StoryCatalogue::keys() const
{
    QStringList keys;
    for (const auto &[key, entry] : m_entries)
        keys.append(key);
    return keys;
}

bool StoryCatalogue::contains(const QString &key) const
{
    return entry(key).has_value();
}

// Searches from the front and compares case-sensitively, so "Frog" and "frog" are two keys.
// insert() keeps keys unique, so the first match is the only one.
std::optional<StoryCatalogue::Entry> StoryCatalogue::entry(const QString &key) const
{
    for (const auto &[present, entry] : m_entries) {
        if (present == key)
            return entry;
    }
    return std::nullopt;
}

void StoryCatalogue::insert(const QString &key, const Entry &entry)
{
    for (auto &[present, stored] : m_entries) {
        if (present == key) {
            stored = entry;
            return;
        }
    }
    m_entries.append({key, entry});
}

namespace {

// Any other language, an empty text included, counts as not Afrikaans and so leads to the "LEVEL"
// folders and the "DE" lists.
bool sdcAfrikaans(const QString &language)
{
    return language.compare(QLatin1String("afrikaans"), Qt::CaseInsensitive) == 0;
}

// Without a slash lastIndexOf() gives -1, so the cut starts at 0 and the whole text comes back;
// "assets/LEVEL3/frog.spl" gives "frog.spl".
QString sdcLastSegment(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString sdcText(const OrderedJsonObject &entry, const QString &key)
{
    return entry.value(key).toString();
}

// The documents folder's "<word><level>" copy of a level, when it may be removed: a level of one
// or two digits naming a real folder (no symbolic link) right below the documents folder that holds
// story files only. Anything else is left alone, with a line saying why.
std::optional<QString> sdcRemovableLevelFolder(const QString &documents, const QString &folderWord, const QString &level)
{
    // The level becomes part of a path that may be deleted, so this form keeps separators and ".."
    // out of it: "3" and "12" pass, "123" and "3/.." do not. An empty documents path is refused as
    // well, since QDir would take it for the current directory.
    static const QRegularExpression levelForm(QStringLiteral("^[0-9]{1,2}$"));
    if (!levelForm.match(level).hasMatch() || documents.isEmpty())
        return std::nullopt;
    const QDir root(documents);
    const QString target = QDir::cleanPath(root.absoluteFilePath(folderWord + level));
    const QFileInfo info(target);
    // This must come before the isDir() test, which follows links and would accept a link that
    // points to a folder.
    if (info.isSymLink()) {
        qCInfo(lcStudentDashboard).noquote() << QStringLiteral("Left %1 in place: it is a link").arg(target);
        return std::nullopt;
    }
    if (!info.isDir())
        return std::nullopt;
    // Canonical paths have links and ".." resolved and are empty for a path that does not exist.
    // The target must be a direct child of the documents folder under its own name: with
    // "/home/u/Documents", the word "../LEVEL" and level "3", the target would be
    // "/home/u/LEVEL3", whose parent differs, so it is refused.
    const QString rootPath = root.canonicalPath();
    if (rootPath.isEmpty() || info.dir().canonicalPath() != rootPath || info.canonicalFilePath() != rootPath + QLatin1Char('/') + info.fileName())
        return std::nullopt;
    static const QStringList storySuffixes{QStringLiteral("spl"), QStringLiteral("txt"), QStringLiteral("bgp")};
    // Hidden and system entries are listed too, so a file the user does not normally see also
    // prevents the removal. An empty folder gives no entries, passes the loop and counts as
    // removable.
    const QFileInfoList entries =
        QDir(target).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || !entry.isFile() || !storySuffixes.contains(entry.suffix().toLower())) {
            qCInfo(lcStudentDashboard).noquote()
                << QStringLiteral("Left %1 in place: it holds %2").arg(target, entry.fileName());
            return std::nullopt;
        }
    }
    return target;
}

// The names of the manifest's files in `folder` ending in `extension` (compared in upper case),
// with every `extension` taken out, in manifest order.
QStringList sdcNames(const QStringList &paths, const QString &folder, const QString &extension)
{
    QStringList names;
    // `extension` has to be given in upper case, because it is compared with the upper-cased path.
    // The folder is a case-sensitive prefix.
    for (const QString &path : paths) {
        if (path.startsWith(folder) && path.toUpper().endsWith(extension))
            names.append(sdcLastSegment(path).remove(extension));
    }
    return names;
}

// The result of removeRecursively() is not read and exceptions end here, so a folder that cannot
// be removed, or only in part, does not keep sdcBuiltIn() from making its catalogue. Nothing is
// awaited inside, so the deletion runs on the calling thread without a pause.
QCoro::Task<> sdcPurge(QString documents, QString folderWord, QString level)
{
    try {
        const std::optional<QString> folder = sdcRemovableLevelFolder(documents, folderWord, level);
        if (folder)
            QDir(*folder).removeRecursively();
    } catch (...) {
    }
    co_return;
}

// Works in two passes: the first collects the distinct story names in lower case, the second finds
// the path of each name again and takes the key from its real spelling. "assets/LEVEL3/Frog.SPL"
// gives the name "frog" and then the key "Frog".
QCoro::Task<StoryCatalogue> sdcBuiltIn(QString documents, QString language, QString level)
{
    const QString folderWord = sdcAfrikaans(language) ? QStringLiteral("VLAK") : QStringLiteral("LEVEL");
    co_await sdcPurge(documents, folderWord, level);
    // The closing slash matters: without it the prefix for level 1 would also match the files of
    // "LEVEL12".
    const QString folder = QStringLiteral("assets/") + folderWord + level + QLatin1Char('/');
    const QStringList paths = co_await AssetManifestCache::assetKeys();
    // The set answers the exact lookups of the companion files below; the list stays in use for
    // its manifest order.
    const QSet<QString> listed(paths.cbegin(), paths.cend());

    QStringList names;
    for (const QString &path : paths) {
        const QString lower = path.toLower();
        if (path.startsWith(folder) && lower.endsWith(QLatin1String(".spl"))) {
            const QString name = sdcLastSegment(lower).chopped(4);
            // Since the names are in lower case, "Frog.spl" and "frog.SPL" in one folder become a
            // single story, and the second pass takes whichever the manifest lists first.
            if (!names.contains(name))
                names.append(name);
        }
    }

    StoryCatalogue catalogue;
    for (const QString &name : names) {
        // The leading slash makes the whole file name match; with "og.spl" alone, "frog.spl" would
        // be found for the story "og".
        const QString ending = QLatin1Char('/') + name + QStringLiteral(".spl");
        const auto found = std::find_if(paths.cbegin(), paths.cend(), [&](const QString &path) {
            return path.startsWith(folder) && path.toLower().endsWith(ending);
        });
        if (found == paths.cend())
            continue;
        const QString key = sdcLastSegment(*found).chopped(4);
        OrderedJsonObject entry;
        entry.insert(QStringLiteral("SPL"), *found);
        // Two spellings are tried in this order: for the key "Frog", "Frog.TXT" and then
        // "frog.txt". A kind found under neither is left out of the entry, so readers must allow
        // for a missing "TXT" or "BGP".
        for (const QString &kind : {QStringLiteral("TXT"), QStringLiteral("BGP")}) {
            const QString upper = folder + key + QLatin1Char('.') + kind;
            const QString lower = folder + key.toLower() + QLatin1Char('.') + kind.toLower();
            if (listed.contains(upper))
                entry.insert(kind, upper);
            else if (listed.contains(lower))
                entry.insert(kind, lower);
        }
        catalogue.insert(key, entry);
    }
    co_return catalogue;
}

QCoro::Task<StoryCatalogue> sdcMerged(const CentreStoryRepo *stories, QString documents, QString franchiseId,
                                      QString language, QString level)
{
    const StoryCatalogue builtIn = co_await sdcBuiltIn(documents, language, level);
    StoryCatalogue merged;
    // Without a franchise the centre half is skipped, and the result is the built-in stories
    // alone, still sorted and labelled below.
    if (!franchiseId.isEmpty()) {
        // Stays unset when the listing throws, which keeps a failed listing apart from a centre
        // that has no stories.
        std::optional<QList<CentreStoryMeta>> centre;
        try {
            centre = co_await stories->listStories(franchiseId, language, level);
        } catch (const std::exception &error) {
            qCInfo(lcStudentDashboard).noquote() << QStringLiteral("Centre stories not listed: %1").arg(QString::fromUtf8(error.what()));
        } catch (...) {
            qCInfo(lcStudentDashboard).noquote() << QStringLiteral("Centre stories not listed");
        }
        if (centre) {
            qCInfo(lcStudentDashboard).noquote() << QStringLiteral("Centre stories found: %1").arg(centre->size());
            for (const CentreStoryMeta &story : *centre) {
                QMap<QString, QString> files;
                try {
                    files = co_await stories->getStoryPaths(franchiseId, story);
                } catch (const std::exception &error) {
                    qCInfo(lcStudentDashboard).noquote()
                        << QStringLiteral("Centre story %1 skipped: %2").arg(story.slug, QString::fromUtf8(error.what()));
                    continue;
                } catch (...) {
                    qCInfo(lcStudentDashboard).noquote() << QStringLiteral("Centre story %1 skipped").arg(story.slug);
                    continue;
                }
                // A centre story needs both its text and its "BGP" file, while "SPL" is optional.
                // QMap::value() gives an empty text for an absent key, so absent and empty paths
                // are treated alike.
                if (files.value(QStringLiteral("TXT")).isEmpty() || files.value(QStringLiteral("BGP")).isEmpty()) {
                    qCInfo(lcStudentDashboard).noquote() << QStringLiteral("Centre story %1 skipped: files missing").arg(story.slug);
                    continue;
                }
                OrderedJsonObject entry;
                entry.insert(QStringLiteral("TXT"), files.value(QStringLiteral("TXT")));
                entry.insert(QStringLiteral("BGP"), files.value(QStringLiteral("BGP")));
                if (!files.value(QStringLiteral("SPL")).isEmpty())
                    entry.insert(QStringLiteral("SPL"), files.value(QStringLiteral("SPL")));
                entry.insert(QStringLiteral("LABEL"), story.name);
                entry.insert(QStringLiteral("DISPLAY"), story.name + QStringLiteral(" (Centre)"));
                // If two centre stories share a slug, the later entry replaces the earlier one but
                // keeps the earlier place in the list.
                merged.insert(story.slug, entry);
            }
        }
    }

    // Only the built-in half is sorted; the centre stories stay in the order the repository gave
    // them. QString's "<" compares character codes, so "Zoo" comes before "apple".
    QList<std::pair<QString, OrderedJsonObject>> sorted = builtIn.entries();
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[key, builtInEntry] : sorted) {
        // insert() would overwrite an entry already present, so this test is what lets the
        // centre's story win over the built-in one.
        if (merged.contains(key))
            continue;
        OrderedJsonObject entry = builtInEntry;
        // sdcBuiltIn() sets no "LABEL", so a built-in story is labelled with its key. It gets no
        // "DISPLAY" either.
        if (!entry.contains(QStringLiteral("LABEL")))
            entry.insert(QStringLiteral("LABEL"), key);
        merged.insert(key, entry);
    }
    qCInfo(lcStudentDashboard).noquote() << QStringLiteral("Reading stories merged: %1").arg(merged.size());
    co_return merged;
}

QCoro::Task<QStringList> sdcSightWords(QString language)
{
    const QString prefix = sdcAfrikaans(language) ? QStringLiteral("DA") : QStringLiteral("DE");
    const QStringList names =
        sdcNames(co_await AssetManifestCache::assetKeys(), QStringLiteral("assets/PERSEP/Pspelling"), QStringLiteral(".SPL"));
    QStringList matching;
    for (const QString &name : names) {
        // The prefix is compared in upper case, but the name is returned as the manifest spells
        // it.
        if (!name.isEmpty() && name.toUpper().startsWith(prefix))
            matching.append(name);
    }
    co_return matching;
}

// Returns the result at once, possibly before the task is done, so that callers can put it in a
// cache and a second request finds it there instead of starting the same work again.
template<typename T>
SharedResult<T> sdcStart(QCoro::Task<T> task)
{
    SharedResult<T> result;
    feedSharedResult<T>(std::move(task), result);
    return result;
}

} // namespace

// The fallbacks are settled once, here. The platform may report no documents location; m_documents
// is then empty and sdcRemovableLevelFolder() turns down every purge.
StudentDashboardCatalogues::StudentDashboardCatalogues(ModelReader model, QVariantMap studentData, Options options,
                                                       QObject *parent)
    : QObject(parent), m_model(std::move(model)), m_studentData(std::move(studentData)),
      m_centreStories(options.centreStories ? options.centreStories : &CentreStoryRepo::instance()),
      m_documents(options.documentsFolder.isEmpty()
                      ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                      : options.documentsFolder),
      m_centreStoryLimit(options.centreStoryLimit)
{
}

StudentDashboardCatalogues::StudentDashboardCatalogues(ModelReader model, QVariantMap studentData, QObject *parent)
    : StudentDashboardCatalogues(std::move(model), std::move(studentData), Options(), parent)
{
}

QCoro::Task<StoryCatalogue> StudentDashboardCatalogues::getAllStoryFiles(QString language, QString level) const
{
    return sdcBuiltIn(m_documents, std::move(language), std::move(level));
}

// The franchise is read now, not when the merge gets to it. From then on the task holds copies and
// the repository pointer but not this object, so it does not touch the catalogues if the screen
// closes while it runs.
QCoro::Task<StoryCatalogue> StudentDashboardCatalogues::getAllStoryFilesMerged(QString language, QString level) const
{
    return sdcMerged(m_centreStories, m_documents, studentFranchiseId(), std::move(language), std::move(level));
}

QCoro::Task<> StudentDashboardCatalogues::purgeDocumentsLevelIfExists(QString folderWord, QString level) const
{
    return sdcPurge(m_documents, std::move(folderWord), std::move(level));
}

QString StudentDashboardCatalogues::studentFranchiseId() const
{
    // An id made of blanks only is trimmed to nothing, so it counts as missing and the opening
    // record is used.
    const QString own = m_model().student.value(QStringLiteral("franchise_id")).toString().trimmed();
    if (!own.isEmpty())
        return own;
    return m_studentData.value(QStringLiteral("franchise_id")).toString().trimmed();
}

void StudentDashboardCatalogues::ensureStoryFilesFuture()
{
    const Model model = m_model();
    const std::pair<QString, QString> languageLevel{model.selectedLanguage, model.selectedLevel};
    // Repeated calls with an unchanged language and level end here and leave m_current as it is,
    // whether it is the built-in or the merged catalogue.
    if (m_current && m_currentLanguageLevel == languageLevel)
        return;
    m_currentLanguageLevel = languageLevel;
    const QString key = model.selectedLanguage + QLatin1Char('|') + model.selectedLevel;
    // Coming back to a level seen before, such as "english|3", takes whatever the cache holds by
    // then, which is the merged catalogue if its refresh succeeded.
    if (!m_catalogues.contains(key))
        m_catalogues.insert(key, sdcStart(getAllStoryFiles(model.selectedLanguage, model.selectedLevel)));
    m_current = m_catalogues.value(key);
    scheduleCentreStoryRefresh(model.selectedLanguage, model.selectedLevel, key);
}

void StudentDashboardCatalogues::scheduleCentreStoryRefresh(const QString &language, const QString &level, const QString &key)
{
    // The key is marked before the launch and is not taken out again, so each language and level
    // gets one refresh per screen. A merge that failed or ran too long is not tried again.
    if (m_refreshesStarted.contains(key))
        return;
    m_refreshesStarted.insert(key);
    ErrorZone::launch(refreshCentreStories(language, level, key));
}

QCoro::Task<> StudentDashboardCatalogues::refreshCentreStories(QString language, QString level, QString key)
{
    // Becomes null when the object is destroyed. Members must not be touched after a co_await
    // until this has been checked again, which is why it is tested twice below.
    const QPointer<StudentDashboardCatalogues> self(this);
    // Never inside the build that asked for it: the catalogue changes on a later turn.
    co_await yieldToEventLoop();
    if (!self)
        co_return;
    // Stays unset after an error or a timeout, so the single test after the catch blocks covers
    // both, and the cached built-in catalogue remains.
    std::optional<StoryCatalogue> merged;
    try {
        merged = co_await withTimeLimit(getAllStoryFilesMerged(language, level), m_centreStoryLimit,
                                        QStringLiteral("centre stories of %1").arg(key));
    } catch (const std::exception &error) {
        qCInfo(lcStudentDashboard).noquote()
            << QStringLiteral("Centre stories of %1 not merged: %2").arg(key, QString::fromUtf8(error.what()));
    } catch (...) {
        qCInfo(lcStudentDashboard).noquote() << QStringLiteral("Centre stories of %1 not merged").arg(key);
    }
    // The screen may have gone while the merge ran.
    if (!merged || !self)
        co_return;
    // A new, already completed result replaces the cached one, so whoever asks for this key later
    // has the merged list without waiting.
    SharedResult<StoryCatalogue> done;
    done.complete(*merged);
    m_catalogues.insert(key, done);
    // The learner may have moved to another level while the merge ran. The catalogue is then only
    // cached, and ensureStoryFilesFuture() picks it up on the way back. m_current is set before
    // the signal so that a slot reading currentCatalogue() gets the merged list.
    if (m_currentLanguageLevel == std::pair<QString, QString>(language, level)) {
        m_current = done;
        Q_EMIT catalogueChanged();
    }
}

QCoro::Task<QStringList> StudentDashboardCatalogues::getPerceptReadingStories() const
{
    const QStringList names =
        sdcNames(co_await AssetManifestCache::assetKeys(), QStringLiteral("assets/PERSEP/Preading"), QStringLiteral(".TXT"));
    // The match ignores case, while the returned names keep their spelling and the order of the
    // manifest, not of this list.
    static const QStringList offered{QStringLiteral("ML51"), QStringLiteral("ML52"), QStringLiteral("ML53")};
    QStringList reading;
    for (const QString &name : names) {
        if (offered.contains(name.toUpper()))
            reading.append(name);
    }
    co_return reading;
}

QCoro::Task<QStringList> StudentDashboardCatalogues::getPerceptSpellingStories() const
{
    co_return sdcNames(co_await AssetManifestCache::assetKeys(), QStringLiteral("assets/PERSEP/Pspelling"),
                       QStringLiteral(".SPL"));
}

QCoro::Task<QStringList> StudentDashboardCatalogues::getPerceptSpellingAdvStoriesForLanguage(QString language) const
{
    return sdcSightWords(std::move(language));
}

QCoro::Task<QStringList> StudentDashboardCatalogues::getPerceptSpellingAdvStories() const
{
    return sdcSightWords(m_model().selectedLanguage);
}

void StudentDashboardCatalogues::ensurePerceptFutures()
{
    // The reading list stands for all three: once it is set, later calls do nothing, even in
    // another language. A change of language has to come through selectedLanguageChanged().
    if (m_perceptReading)
        return;
    m_perceptReading = sdcStart(getPerceptReadingStories());
    m_perceptSpelling = sdcStart(getPerceptSpellingStories());
    m_sightWords = sightWordsFor(m_model().selectedLanguage);
}

void StudentDashboardCatalogues::selectedLanguageChanged(const QString &language)
{
    m_sightWords = sightWordsFor(language);
}

SharedResult<QStringList> StudentDashboardCatalogues::sightWordsFor(const QString &language)
{
    // The list is stored as soon as it is started, so a second request for the same language
    // shares the running read. The language is used as the key exactly as it is spelled.
    if (!m_sightWordsByLanguage.contains(language))
        m_sightWordsByLanguage.insert(language, sdcStart(getPerceptSpellingAdvStoriesForLanguage(language)));
    return m_sightWordsByLanguage.value(language);
}

QString StudentDashboardCatalogues::mapSightWordsFileForLanguage(const std::optional<QString> &current, const QString &language)
{
    const QString prefix = sdcAfrikaans(language) ? QStringLiteral("DA") : QStringLiteral("DE");
    const QString upper = current.value_or(QString()).toUpper();
    // Only the number behind the two letters is kept, so "da7" in English becomes "DE7". No value
    // at all is read as an empty text and ends in the default below.
    if (upper.startsWith(QLatin1String("DE")) || upper.startsWith(QLatin1String("DA")))
        return prefix + upper.mid(2);
    return prefix + QLatin1Char('1');
}

// Tries the sources from the most to the least direct: the story selected now, the slugs in the
// learner's row, the labels, and last the first story of the catalogue. A saved story that this
// catalogue lacks therefore still leads to a usable choice.
std::optional<QString> StudentDashboardCatalogues::resolveEffectiveReadingStory(const StoryCatalogue &catalogue) const
{
    const Model model = m_model();
    const QStringList keys = DropdownSafe::uniqueCanonicalStrings(catalogue.keys());
    if (const std::optional<QString> selected = DropdownSafe::safeValue(model.selectedStory, keys))
        return selected;

    // The order is the priority. A slug that is not in this catalogue, for instance one saved
    // under another level, does not end the search; the next field is tried.
    for (const char *field : {"online_story", "story_slug", "online_story_slug", "last_story_slug"}) {
        const QString slug = normalizeStorySlug(model.student.value(QLatin1String(field)).toString());
        if (!slug.isEmpty() && keys.contains(slug))
            return slug;
    }

    const QStringList labels{model.selectedStoryLabel, model.student.value(QStringLiteral("online_story_label")).toString(),
                             model.student.value(QStringLiteral("online_story_name")).toString(),
                             model.student.value(QStringLiteral("story_name")).toString()};
    for (const QString &label : labels) {
        const QString wanted = label.trimmed();
        if (wanted.isEmpty())
            continue;
        // Entries are compared in catalogue order, so in a merged catalogue the centre's stories
        // come first. For a centre story named "Frog", both "Frog" and "Frog (Centre)" match,
        // through "LABEL" and "DISPLAY".
        for (const auto &[key, entry] : catalogue.entries()) {
            if (key.trimmed() == wanted || sdcText(entry, QStringLiteral("LABEL")).trimmed() == wanted
                || sdcText(entry, QStringLiteral("DISPLAY")).trimmed() == wanted)
                return key;
        }
    }
    // first() must not be called on an empty list.
    if (keys.isEmpty())
        return std::nullopt;
    return keys.first();
}

/*
 * Reads centre stories by merging two sources, the files in the centre's device folders and the
 * cloud override documents. The public methods first turn their arguments into checked paths and
 * give up early when that fails. Device files are read before the cloud is awaited, and a cloud
 * timeout leaves the device result standing. Where both sides hold a story, listStories and
 * loadStory compare updatedAt and keep the device side on a tie, while listAllStoryLabels takes
 * the cloud name whatever its time. Reading can also write: loadStory puts a winning cloud copy on
 * the device, and getStoryPaths relies on that to restore files.
 */
#include "features/records/stories/centre_story_repo.h"

#include "backend/app_contract/kestrova_firestore_store.h"
#include "core/app_exception.h"
#include "core/async.h"
#include "core/logging.h"
#include "features/records/stories/centre_story_files.h"
#include "features/records/stories/story_file_loader.h"
#include "features/records/stories/story_text.h"
#include "core/utils/json_read.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace {
// Items of "spelling_words" as the cloud copy holds them: trimmed, blank ones dropped.
QStringList csrTrimmedWords(const QVariantMap &json)
{
    QStringList words;
    for (const QVariant &item : csrListOf(json, QStringLiteral("spelling_words")).value_or(QVariantList())) {
        const QString word = story_text::trim(textOf(item));
        if (!word.isEmpty())
            words.append(word);
    }
    return words;
}

QList<CentreStoryQuestion> csrQuestionsOf(const QVariantMap &json)
{
    QList<CentreStoryQuestion> questions;
    // An item that is not an object is passed over without a log line, so the result can be
    // shorter than the stored list.
    for (const QVariant &item : csrListOf(json, QStringLiteral("questions")).value_or(QVariantList())) {
        if (item.typeId() == QMetaType::QVariantMap)
            questions.append(CentreStoryQuestion::fromJson(QJsonObject::fromVariantMap(item.toMap())));
    }
    return questions;
}

QString csrReadText(const QString &path)
{
    // Stateless makes a sequence cut off at the end of the file an error instead of a state kept
    // for a next call. The decoding itself runs on the assignment to a QString, so hasError()
    // tells something only after that line.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(StoryFileLoader::readDeviceFile(path));
    if (decoder.hasError())
        throw FormatException(QStringLiteral("Invalid UTF-8 in \"%1\".").arg(path));
    return text;
}

QVariantMap csrReadJsonFile(const QString &path)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(StoryFileLoader::readDeviceFile(path), &error);
    // The path goes in last, so a "%2" inside it is not taken for a place marker.
    if (error.error != QJsonParseError::NoError)
        throw FormatException(QStringLiteral("%1 at offset %2 in \"%3\".").arg(error.errorString()).arg(error.offset).arg(path));
    // Valid JSON is not enough: a file holding "[1, 2]" parses but has no keys to read.
    if (!document.isObject())
        throw TypeError(QStringLiteral("\"%1\" does not hold a JSON object.").arg(path));
    return document.object().toVariantMap();
}

QStringList csrSplLines(const QString &text)
{
    // "\r\n" stands first so that a Windows line end counts as one break. The text "cat\r\n\r\n
    // dog " gives "cat" and "dog".
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\n|\\r"));
    QStringList words;
    for (const QString &line : text.split(lineBreak)) {
        const QString word = story_text::trim(line);
        if (!word.isEmpty())
            words.append(word);
    }
    return words;
}

QString csrMissingFiles(const QString &slug)
{
    return QStringLiteral("Missing files for ") + slug;
}

// The store call in a frame of its own that keeps the store alive past an abandoned wait.
QCoro::Task<std::optional<QVariantMap>> csrLoadOverride(std::shared_ptr<const KestrovaFirestoreStore> store,
                                                        QString franchiseId, QString slug)
{
    co_return co_await store->loadCentreStoryOverride(franchiseId, slug);
}

// The arguments are taken by value because a coroutine keeps its parameters in its own frame;
// references could dangle once the waiting caller has given up and gone.
QCoro::Task<QVariantList> csrLoadOverrides(std::shared_ptr<const KestrovaFirestoreStore> store, QString franchiseId,
                                           QString language, QString level)
{
    co_return co_await store->loadCentreStoryOverrides(franchiseId, language, level);
}
} // namespace

// ---- Reading ----------------------------------------------------------------------------------

QCoro::Task<std::optional<QVariantMap>> CentreStoryRepo::cloudStory(QString franchiseId, QString slug) const
{
    // Only the timeout is turned into "no cloud copy"; another exception from the store goes on to
    // the caller.
    try {
        co_return co_await withTimeLimit(csrLoadOverride(m_store, franchiseId, slug), m_cloudDeadline,
                                         QStringLiteral("centre story cloud load"));
    } catch (const TimeoutException &) {
        qCWarning(lcStories).noquote() << "⏱️ Centre story cloud load timed out; using the local story.";
    }
    co_return std::nullopt;
}

QCoro::Task<QVariantList> CentreStoryRepo::cloudStories(QString franchiseId, QString language, QString level) const
{
    // Same rule as in cloudStory, with an empty list as the answer to a timeout, so the callers
    // simply have nothing to merge.
    try {
        co_return co_await withTimeLimit(csrLoadOverrides(m_store, franchiseId, language, level), m_cloudDeadline,
                                         QStringLiteral("centre story cloud list"));
    } catch (const TimeoutException &) {
        qCWarning(lcStories).noquote() << "⏱️ Centre story cloud list timed out; using local/built-in stories.";
    }
    co_return QVariantList();
}

// Collects device records first and cloud records after them, then keeps one record for each slug.
// That order decides ties, so the two loops must not be swapped.
QCoro::Task<QList<CentreStoryMeta>> CentreStoryRepo::listStories(QString franchiseId, QString language,
                                                                 QString level) const
{
    const std::optional<QString> folder = storyFolder(franchiseId, language, level);
    if (!folder)
        co_return QList<CentreStoryMeta>();

    QList<CentreStoryMeta> records;
    if (QFileInfo(*folder).isDir()) {
        const QFileInfoList entries = QDir(*folder).entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo &entry : entries) {
            const QString path = entry.filePath();
            // The comparison is made in lower case because the story files carry ".JSON" in
            // capitals.
            if (!path.toLower().endsWith(QLatin1String(".json")))
                continue;
            // The try stands inside the loop so that one damaged file costs only its own entry in
            // the list.
            try {
                records.append(CentreStoryMeta::fromJson(csrReadJsonFile(path)));
            } catch (...) {
                qCWarning(lcStories).noquote()
                    << QStringLiteral("⚠️ Failed to read story meta %1: %2").arg(path, describeError(std::current_exception()));
            }
        }
    }

    const QVariantList documents = co_await cloudStories(franchiseId, language, level);
    for (const QVariant &document : documents) {
        try {
            const CentreStoryMeta meta = CentreStoryMeta::fromJson(document.toMap());
            // A cloud slug later becomes a file name, so a bad one is stopped here and leaves
            // through the catch below, like a document that cannot be parsed.
            if (!csrValidSlug(story_text::trim(meta.slug)))
                throw ArgumentError(QStringLiteral("Invalid centre story location."));
            records.append(meta);
        } catch (...) {
            qCWarning(lcStories).noquote() << QStringLiteral("⚠️ Skipped centre story cloud document %1: %2")
                                                  .arg(textOf(document.toMap().value(QStringLiteral("slug"))),
                                                       describeError(std::current_exception()));
        }
    }

    // QMap sorts by key, so the order in which slugs were first seen is kept in a list of its own.
    QStringList order;
    QMap<QString, CentreStoryMeta> bySlug;
    for (const CentreStoryMeta &meta : std::as_const(records)) {
        const QString key = story_text::trim(meta.slug).toUpper();
        if (key.isEmpty())
            continue;
        // Slugs are matched without regard to case. With "cat" on the device at 10:00 and "CAT" in
        // the cloud at 10:00, the device record stays; at 10:05 the cloud record replaces it but
        // keeps its place in the order.
        const auto it = bySlug.constFind(key);
        if (it == bySlug.cend()) {
            order.append(key);
            bySlug.insert(key, meta);
        } else if (meta.updatedAt > it->updatedAt) {
            bySlug.insert(key, meta);
        }
    }
    QList<CentreStoryMeta> result;
    for (const QString &key : std::as_const(order))
        result.append(bySlug.value(key));
    // The stable sort leaves stories with equal times in first-seen order, so the list does not
    // shuffle between calls.
    std::stable_sort(result.begin(), result.end(),
                     [](const CentreStoryMeta &a, const CentreStoryMeta &b) { return a.updatedAt > b.updatedAt; });
    qCInfo(lcStories).noquote() << QStringLiteral("Centre stories for %1 %2 L%3: %4")
                                        .arg(franchiseId, languageFolder(language), level)
                                        .arg(result.size());
    co_return result;
}

QCoro::Task<QMap<QString, QString>> CentreStoryRepo::listAllStoryLabels(QString franchiseId) const
{
    QMap<QString, QString> labels;
    const std::optional<QString> centre = centreFolder(franchiseId);
    if (!centre)
        co_return labels;

    if (QFileInfo(*centre).isDir()) {
        // Walks exactly two folder levels, language and then level. The files writeHistory leaves
        // directly in "_history" lie one level higher and are therefore not read as stories. When
        // a slug occurs in several folders, the one visited last gives the name, so EN wins over
        // AF.
        const QFileInfoList languages = QDir(*centre).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &language : languages) {
            const QFileInfoList levels = QDir(language.filePath()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
            for (const QFileInfo &level : levels) {
                const QFileInfoList files = QDir(level.filePath()).entryInfoList(QDir::Files, QDir::Name);
                for (const QFileInfo &file : files) {
                    const QString path = file.filePath();
                    if (!path.toLower().endsWith(QLatin1String(".json")))
                        continue;
                    try {
                        const CentreStoryMeta meta = CentreStoryMeta::fromJson(csrReadJsonFile(path));
                        const QString key = story_text::trim(meta.slug);
                        if (!key.isEmpty())
                            labels.insert(key, meta.name);
                    } catch (...) {
                        qCWarning(lcStories).noquote()
                            << QStringLiteral("⚠️ Failed to parse %1: %2").arg(path, describeError(std::current_exception()));
                    }
                }
            }
        }
    }

    // Runs after the device walk because insert() overwrites: a cloud name replaces the device
    // name even when the cloud copy is older. The keys keep the case of the slug here, unlike in
    // listStories.
    const QVariantList documents = co_await cloudStories(franchiseId, QString(), QString());
    for (const QVariant &document : documents) {
        try {
            const CentreStoryMeta meta = CentreStoryMeta::fromJson(document.toMap());
            const QString key = story_text::trim(meta.slug);
            if (!key.isEmpty())
                labels.insert(key, meta.name);
        } catch (...) {
            qCWarning(lcStories).noquote() << QStringLiteral("⚠️ Skipped centre story cloud document %1: %2")
                                                  .arg(textOf(document.toMap().value(QStringLiteral("slug"))),
                                                       describeError(std::current_exception()));
        }
    }
    co_return labels;
}

// Answers nullopt both for a story that is not there and for one that fails to read. To loadStory
// the two are the same, so a readable cloud copy of whatever age then takes the place of a damaged
// device copy.
std::optional<CentreStoryLoad> CentreStoryRepo::readDeviceCopy(const StoryFiles &files, const QString &slug) const
{
    // The metadata and the text are required; the ".BGP" and ".SPL" files may be missing.
    if (!QFileInfo(files.folder).isDir() || !QFileInfo(files.json).isFile() || !QFileInfo(files.txt).isFile())
        return std::nullopt;
    try {
        CentreStoryLoad load;
        const QVariantMap json = csrReadJsonFile(files.json);
        load.meta = CentreStoryMeta::fromJson(json);
        load.storyText = csrReadText(files.txt);
        try {
            load.bgpContent = csrReadText(files.bgp);
        } catch (...) {
            load.bgpContent.clear();
        }
        load.spellingWords = load.meta.spellingWords;
        const bool hasSpl = QFileInfo(files.spl).isFile();
        // The metadata and the ".SPL" file can each stand in for the other. Words without a file
        // cause the file to be written; a file without words in the metadata supplies them, but
        // only to load.spellingWords, and load.meta stays as read.
        if (!load.spellingWords.isEmpty() && !hasSpl)
            csrWriteFile(files.spl, load.spellingWords.join(u'\n').toUtf8());
        else if (load.spellingWords.isEmpty() && hasSpl)
            load.spellingWords = csrSplLines(csrReadText(files.spl));
        load.questions = csrQuestionsOf(json);
        load.txtPath = files.txt;
        load.bgpPath = files.bgp;
        // Asked again instead of using hasSpl, because the file may have been written a few lines
        // above.
        if (QFileInfo(files.spl).isFile())
            load.splPath = files.spl;
        return load;
    } catch (...) {
        qCWarning(lcStories).noquote()
            << QStringLiteral("❌ Failed to load centre story %1: %2").arg(slug, describeError(std::current_exception()));
        return std::nullopt;
    }
}

CentreStoryLoad CentreStoryRepo::materialise(const QString &franchiseId, const CentreStoryLoad &cloud) const
{
    // The folder comes from the cloud copy's own language and level, which can differ from those
    // the caller asked for. The returned paths then point to that other folder, a case deleteStory
    // has to handle.
    const std::optional<StoryFiles> files =
        storyFiles(franchiseId, cloud.meta.language, cloud.meta.level, sanitizeSlug(cloud.meta.slug));
    if (!files)
        throw ArgumentError(QStringLiteral("Invalid centre story location."));
    writeStoryFiles(*files, cloud.meta, cloud.questions, cloud.storyText, cloud.bgpContent, cloud.spellingWords);
    CentreStoryLoad load = cloud;
    load.txtPath = files->txt;
    load.bgpPath = files->bgp;
    if (QFileInfo(files->spl).isFile())
        load.splPath = files->spl;
    return load;
}

QCoro::Task<std::optional<CentreStoryLoad>> CentreStoryRepo::loadStory(QString franchiseId, QString language,
                                                                       QString level, QString slug) const
{
    const std::optional<StoryFiles> files = storyFiles(franchiseId, language, level, slug);
    if (!files)
        co_return std::nullopt;
    const std::optional<CentreStoryLoad> device = readDeviceCopy(*files, slug);

    // The lookup goes by centre and slug alone, so it can find a story that is filed under another
    // language or level.
    const std::optional<QVariantMap> document = co_await cloudStory(franchiseId, slug);
    if (!document)
        co_return device;

    // A cloud copy that cannot be read, or that names a folder outside the story folders, counts
    // as no cloud copy: it must not hide the device copy.
    CentreStoryLoad cloud;
    try {
        cloud.meta = CentreStoryMeta::fromJson(*document);
        cloud.spellingWords = csrTrimmedWords(*document);
        // Both lists must agree, because materialise writes the one in meta to the ".JSON" file
        // and the other to the ".SPL" file.
        cloud.meta.spellingWords = cloud.spellingWords;
        cloud.questions = csrQuestionsOf(*document);
        cloud.storyText = textOf(document->value(QStringLiteral("story_text")));
        cloud.bgpContent = textOf(document->value(QStringLiteral("bgp_content")));
        // Checked inside the try with the same arguments materialise uses, so a bad location falls
        // back to the device copy instead of failing the load.
        if (!storyFiles(franchiseId, cloud.meta.language, cloud.meta.level, sanitizeSlug(cloud.meta.slug)))
            throw ArgumentError(QStringLiteral("Invalid centre story location."));
    } catch (...) {
        qCWarning(lcStories).noquote() << QStringLiteral("⚠️ Skipped centre story cloud document %1: %2")
                                              .arg(slug, describeError(std::current_exception()));
        co_return device;
    }
    // Strictly newer is required: a save stamps both copies with one time, and equal times must
    // not cause the files to be written again on each load.
    if (device && !(cloud.meta.updatedAt > device->meta.updatedAt))
        co_return device;
    // Stands outside the try on purpose of the contract: a failed write here is passed to the
    // caller and not hidden behind the older device copy.
    co_return materialise(franchiseId, cloud);
}

QCoro::Task<QMap<QString, QString>> CentreStoryRepo::getStoryPaths(QString franchiseId, CentreStoryMeta meta) const
{
    const std::optional<StoryFiles> files = storyFiles(franchiseId, meta.language, meta.level, meta.slug);
    if (!files)
        throw AppException(csrMissingFiles(meta.slug));
    // The cloud is asked only when one of these two files is missing; with both in place no cloud
    // call is made and a newer cloud copy goes unnoticed.
    if (!QFileInfo(files->txt).isFile() || !QFileInfo(files->bgp).isFile()) {
        const std::optional<CentreStoryLoad> loaded = co_await loadStory(franchiseId, meta.language, meta.level, meta.slug);
        if (!loaded)
            throw AppException(csrMissingFiles(meta.slug));
    }
    // The words come from the given meta first and from the ".JSON" file second; an unreadable
    // ".JSON" file counts as having none.
    if (!QFileInfo(files->spl).isFile()) {
        QStringList words = meta.spellingWords;
        if (words.isEmpty() && QFileInfo(files->json).isFile()) {
            try {
                words = CentreStoryMeta::fromJson(csrReadJsonFile(files->json)).spellingWords;
            } catch (...) {
                words.clear();
            }
        }
        // Written even without words, as an empty file, which readDeviceCopy later reads as an
        // empty list.
        csrWriteFile(files->spl, words.join(u'\n').toUtf8());
    }
    co_return QMap<QString, QString>{{QStringLiteral("TXT"), files->txt},
                                     {QStringLiteral("BGP"), files->bgp},
                                     {QStringLiteral("JSON"), files->json},
                                     {QStringLiteral("SPL"), files->spl}};
}

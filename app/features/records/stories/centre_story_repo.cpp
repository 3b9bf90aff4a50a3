#include "features/records/stories/centre_story_repo.h"

#include "backend/app_contract/kestrova_firestore_store.h"
#include "core/app_exception.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/logging.h"
#include "features/records/stories/story_file_loader.h"
#include "features/records/stories/story_text.h"
#include "core/utils/json_read.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>

namespace {
const QString kCsrStoriesFolder = QStringLiteral("CENTRE_STORIES");

bool csrHasValue(const QVariantMap &json, const QString &key)
{
    const auto it = json.constFind(key);
    return it != json.cend() && it->isValid() && !it->isNull();
}

std::optional<QString> csrTextOf(const QVariantMap &json, const QString &key)
{
    if (!csrHasValue(json, key))
        return std::nullopt;
    return textOf(json.value(key));
}

// A list value; none when absent or null; TypeError when present but not a list.
std::optional<QVariantList> csrListOf(const QVariantMap &json, const QString &key)
{
    if (!csrHasValue(json, key))
        return std::nullopt;
    const QVariant value = json.value(key);
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        throw TypeError(QStringLiteral("\"%1\" must be a list.").arg(key));
    return value.toList();
}

bool csrIsBlank(const QString &text)
{
    return story_text::trim(text).isEmpty();
}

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
    for (const QVariant &item : csrListOf(json, QStringLiteral("questions")).value_or(QVariantList())) {
        if (item.typeId() == QMetaType::QVariantMap)
            questions.append(CentreStoryQuestion::fromJson(QJsonObject::fromVariantMap(item.toMap())));
    }
    return questions;
}

OrderedJsonObject csrQuestionJson(const CentreStoryQuestion &question)
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("prompt"), question.prompt);
    json.insert(QStringLiteral("options"), question.options);
    json.insert(QStringLiteral("correct_index"), question.correctIndex);
    if (question.explanation)
        json.insert(QStringLiteral("explanation"), *question.explanation);
    return json;
}

QString csrReadText(const QString &path)
{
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
    if (error.error != QJsonParseError::NoError)
        throw FormatException(QStringLiteral("%1 at offset %2 in \"%3\".").arg(error.errorString()).arg(error.offset).arg(path));
    if (!document.isObject())
        throw TypeError(QStringLiteral("\"%1\" does not hold a JSON object.").arg(path));
    return document.object().toVariantMap();
}

void csrWriteFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AppException(QStringLiteral("Cannot write file \"%1\": %2").arg(path, file.errorString()));
}

void csrMakeFolder(const QString &path)
{
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        throw AppException(QStringLiteral("Cannot create folder \"%1\".").arg(path));
}

QStringList csrSplLines(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\n|\\r"));
    QStringList words;
    for (const QString &line : text.split(lineBreak)) {
        const QString word = story_text::trim(line);
        if (!word.isEmpty())
            words.append(word);
    }
    return words;
}

bool csrValidCentre(const QString &id)
{
    return !id.isEmpty() && !id.contains(u'/') && !id.contains(u'\\') && !id.contains(QChar(0)) && id != QLatin1String(".")
           && id != QLatin1String("..");
}

bool csrValidLevel(const QString &level)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,3}")));
    return pattern.match(level).hasMatch();
}

bool csrValidSlug(const QString &slug)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_]+")));
    return pattern.match(slug).hasMatch();
}

bool csrInside(const QString &root, const QString &path)
{
    return QDir::cleanPath(path).startsWith(root + u'/');
}

QString csrMissingFiles(const QString &slug)
{
    return QStringLiteral("Missing files for ") + slug;
}

QString csrCounted(qsizetype count, const QString &noun)
{
    return QString::number(count) + u' ' + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

QString csrCounts(qsizetype questions, qsizetype words)
{
    return csrCounted(questions, QStringLiteral("question")) + QStringLiteral(" and ") + csrCounted(words, QStringLiteral("spelling word"));
}

bool csrSameWords(QStringList a, QStringList b)
{
    if (a.size() != b.size())
        return false;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

// Trimmed, blank ones dropped, each once.
QSet<QString> csrWordSet(const QStringList &words)
{
    QSet<QString> set;
    for (const QString &word : words) {
        const QString trimmed = story_text::trim(word);
        if (!trimmed.isEmpty())
            set.insert(trimmed);
    }
    return set;
}

QString csrWordList(QStringList words)
{
    std::sort(words.begin(), words.end());
    QString text = words.mid(0, 5).join(QStringLiteral(", "));
    if (words.size() > 5)
        text += QStringLiteral(" +%1 more").arg(words.size() - 5);
    return text;
}

void csrRemoveFile(const QString &path)
{
    QFile file(path);
    if (file.exists() && !file.remove())
        throw AppException(QStringLiteral("Cannot delete file \"%1\": %2").arg(path, file.errorString()));
}

// The store call in a frame of its own that keeps the store alive past an abandoned wait.
QCoro::Task<std::optional<QVariantMap>> csrLoadOverride(std::shared_ptr<const KestrovaFirestoreStore> store,
                                                        QString franchiseId, QString slug)
{
    co_return co_await store->loadCentreStoryOverride(franchiseId, slug);
}

QCoro::Task<QVariantList> csrLoadOverrides(std::shared_ptr<const KestrovaFirestoreStore> store, QString franchiseId,
                                           QString language, QString level)
{
    co_return co_await store->loadCentreStoryOverrides(franchiseId, language, level);
}
} // namespace

// ---- CentreStoryMeta --------------------------------------------------------------------------

CentreStoryMeta CentreStoryMeta::fromJson(const QVariantMap &json)
{
    CentreStoryMeta meta;
    meta.slug = csrTextOf(json, QStringLiteral("slug")).value_or(csrTextOf(json, QStringLiteral("story_code")).value_or(QString()));
    meta.name = csrTextOf(json, QStringLiteral("name")).value_or(csrTextOf(json, QStringLiteral("story_name")).value_or(QString()));
    meta.language = csrTextOf(json, QStringLiteral("language")).value_or(meta.language);
    meta.level = csrTextOf(json, QStringLiteral("level")).value_or(meta.level);
    meta.grade = csrTextOf(json, QStringLiteral("grade")).value_or(QString());
    const QDateTime now = Clock::now();
    meta.createdAt = CentreStoryRepo::parseTime(json.value(QStringLiteral("created_at"))).value_or(now);
    meta.updatedAt = CentreStoryRepo::parseTime(json.value(QStringLiteral("updated_at"))).value_or(now);
    for (const QVariant &item : csrListOf(json, QStringLiteral("spelling_words")).value_or(QVariantList())) {
        const QString word = textOf(item);
        if (!csrIsBlank(word))
            meta.spellingWords.append(word);
    }
    meta.sourceStorySlug = csrTextOf(json, QStringLiteral("source_story_slug"));
    const QVariant override = json.value(QStringLiteral("is_built_in_override"));
    meta.isBuiltInOverride = (override.typeId() == QMetaType::Bool && override.toBool())
                             || textOf(override).toLower() == QLatin1String("true");
    meta.changeSummary = csrTextOf(json, QStringLiteral("change_summary")).value_or(QString());
    meta.changeDetails = csrTextOf(json, QStringLiteral("change_details")).value_or(QString());
    meta.lastEditedBy = csrTextOf(json, QStringLiteral("last_edited_by")).value_or(QString());
    meta.lastEditedByName = csrTextOf(json, QStringLiteral("last_edited_by_name")).value_or(QString());
    meta.lastEditedByRole = csrTextOf(json, QStringLiteral("last_edited_by_role")).value_or(QString());
    meta.reviewStatus = csrTextOf(json, QStringLiteral("review_status")).value_or(meta.reviewStatus);
    return meta;
}

OrderedJsonObject CentreStoryMeta::toJson(const std::optional<QList<CentreStoryQuestion>> &questions) const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("slug"), slug);
    json.insert(QStringLiteral("story_code"), slug);
    json.insert(QStringLiteral("name"), name);
    json.insert(QStringLiteral("story_name"), name);
    json.insert(QStringLiteral("language"), language);
    json.insert(QStringLiteral("level"), level);
    json.insert(QStringLiteral("grade"), grade);
    json.insert(QStringLiteral("created_at"), CentreStoryRepo::timeText(createdAt));
    json.insert(QStringLiteral("updated_at"), CentreStoryRepo::timeText(updatedAt));
    json.insert(QStringLiteral("spelling_words"), spellingWords);
    if (sourceStorySlug && !csrIsBlank(*sourceStorySlug))
        json.insert(QStringLiteral("source_story_slug"), *sourceStorySlug);
    json.insert(QStringLiteral("is_built_in_override"), isBuiltInOverride);
    json.insert(QStringLiteral("change_summary"), changeSummary);
    json.insert(QStringLiteral("change_details"), changeDetails);
    json.insert(QStringLiteral("last_edited_by"), lastEditedBy);
    json.insert(QStringLiteral("last_edited_by_name"), lastEditedByName);
    json.insert(QStringLiteral("last_edited_by_role"), lastEditedByRole);
    json.insert(QStringLiteral("review_status"), reviewStatus);
    if (questions) {
        QVariantList items;
        for (const CentreStoryQuestion &question : *questions)
            items.append(QVariant::fromValue(csrQuestionJson(question)));
        json.insert(QStringLiteral("questions"), items);
    }
    return json;
}

CentreStoryMeta CentreStoryMeta::copyWith(const CentreStoryMetaChanges &changes) const
{
    CentreStoryMeta meta = *this;
    meta.slug = changes.slug.value_or(slug);
    meta.name = changes.name.value_or(name);
    meta.language = changes.language.value_or(language);
    meta.level = changes.level.value_or(level);
    meta.grade = changes.grade.value_or(grade);
    meta.createdAt = changes.createdAt.value_or(createdAt);
    meta.updatedAt = changes.updatedAt.value_or(updatedAt);
    meta.spellingWords = changes.spellingWords.value_or(spellingWords);
    if (changes.sourceStorySlug)
        meta.sourceStorySlug = changes.sourceStorySlug;
    meta.isBuiltInOverride = changes.isBuiltInOverride.value_or(isBuiltInOverride);
    meta.changeSummary = changes.changeSummary.value_or(changeSummary);
    meta.changeDetails = changes.changeDetails.value_or(changeDetails);
    meta.lastEditedBy = changes.lastEditedBy.value_or(lastEditedBy);
    meta.lastEditedByName = changes.lastEditedByName.value_or(lastEditedByName);
    meta.lastEditedByRole = changes.lastEditedByRole.value_or(lastEditedByRole);
    meta.reviewStatus = changes.reviewStatus.value_or(reviewStatus);
    return meta;
}

// ---- CentreStoryRepo: names, times and paths --------------------------------------------------

QString CentreStoryRepo::centreStoriesRoot() const
{
    return QDir(m_base).filePath(kCsrStoriesFolder);
}

CentreStoryRepo &CentreStoryRepo::instance()
{
    static CentreStoryRepo repo(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                                std::make_shared<const KestrovaFirestoreStore>());
    return repo;
}

CentreStoryRepo::CentreStoryRepo(QString baseFolder, std::shared_ptr<const KestrovaFirestoreStore> store,
                                 std::chrono::milliseconds cloudDeadline)
    : m_base(QDir::cleanPath(QDir(baseFolder).absolutePath())), m_store(std::move(store)), m_cloudDeadline(cloudDeadline)
{
    if (!m_store)
        m_store = std::make_shared<const KestrovaFirestoreStore>();
}

QString CentreStoryRepo::sanitizeSlug(const QString &text)
{
    static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9]+"));
    static const QRegularExpression underscores(QStringLiteral("_+"));
    QString slug = story_text::trim(text);
    slug.replace(others, QStringLiteral("_"));
    slug.replace(underscores, QStringLiteral("_"));
    while (slug.startsWith(u'_'))
        slug.remove(0, 1);
    while (slug.endsWith(u'_'))
        slug.chop(1);
    if (slug.isEmpty())
        return QStringLiteral("story_") + QString::number(Clock::nowMs());
    return slug.toUpper();
}

QString CentreStoryRepo::generateSlug(const QString &franchiseId, const QString &level, const QString &name)
{
    return sanitizeSlug(franchiseId) + QStringLiteral("_L") + level + u'_' + sanitizeSlug(name);
}

QString CentreStoryRepo::languageFolder(const QString &language)
{
    return story_text::trim(language).toLower().startsWith(QLatin1String("afr")) ? QStringLiteral("AF") : QStringLiteral("EN");
}

QString CentreStoryRepo::timeText(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

std::optional<QDateTime> CentreStoryRepo::parseTime(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime time = value.toDateTime();
        return time.isValid() ? std::optional<QDateTime>(time) : std::nullopt;
    }
    // Qt reads no more than milliseconds and no offset without a colon: bring the text to that form.
    static const QRegularExpression iso(QRegularExpression::anchoredPattern(QStringLiteral(
        "(\\d{4}-\\d{2}-\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d+))?)?)?\\s*(Z|z|[+-]\\d{2}(?::?\\d{2})?)?")));
    const QRegularExpressionMatch match = iso.match(story_text::trim(textOf(value)));
    if (!match.hasMatch())
        return std::nullopt;
    const QString seconds = match.captured(4).isEmpty() ? QStringLiteral("00") : match.captured(4);
    const QString fraction = (match.captured(5) + QStringLiteral("000")).left(3);
    QString text = QStringLiteral("%1T%2:%3:%4.%5")
                       .arg(match.captured(1),
                            match.captured(2).isEmpty() ? QStringLiteral("00") : match.captured(2),
                            match.captured(3).isEmpty() ? QStringLiteral("00") : match.captured(3), seconds, fraction);
    QString zone = match.captured(6);
    if (zone == QLatin1String("z"))
        zone = QStringLiteral("Z");
    else if (zone.size() == 3)
        zone += QStringLiteral(":00");
    else if (zone.size() == 5)
        zone.insert(3, u':');
    text += zone;
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    return parsed.isValid() ? std::optional<QDateTime>(parsed) : std::nullopt;
}

std::optional<QString> CentreStoryRepo::centreFolder(const QString &franchiseId) const
{
    if (!csrValidCentre(franchiseId))
        return std::nullopt;
    const QString stories = m_base + u'/' + kCsrStoriesFolder;
    const QString folder = QDir::cleanPath(stories + u'/' + franchiseId);
    if (!csrInside(stories, folder))
        return std::nullopt;
    return folder;
}

std::optional<QString> CentreStoryRepo::storyFolder(const QString &franchiseId, const QString &language,
                                                    const QString &level) const
{
    const std::optional<QString> centre = centreFolder(franchiseId);
    if (!centre || !csrValidLevel(level))
        return std::nullopt;
    const QString folder = QDir::cleanPath(*centre + u'/' + languageFolder(language) + u'/' + level);
    if (!csrInside(*centre, folder))
        return std::nullopt;
    return folder;
}

std::optional<CentreStoryRepo::StoryFiles> CentreStoryRepo::storyFiles(const QString &franchiseId,
                                                                       const QString &language, const QString &level,
                                                                       const QString &slug) const
{
    const std::optional<QString> folder = storyFolder(franchiseId, language, level);
    if (!folder || !csrValidSlug(slug))
        return std::nullopt;
    StoryFiles files;
    files.folder = *folder;
    files.txt = *folder + u'/' + slug + QStringLiteral(".TXT");
    files.bgp = *folder + u'/' + slug + QStringLiteral(".BGP");
    files.spl = *folder + u'/' + slug + QStringLiteral(".SPL");
    files.json = *folder + u'/' + slug + QStringLiteral(".JSON");
    if (!csrInside(*folder, files.txt))
        return std::nullopt;
    return files;
}

// ---- Reading ----------------------------------------------------------------------------------

QCoro::Task<std::optional<QVariantMap>> CentreStoryRepo::cloudStory(QString franchiseId, QString slug) const
{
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
    try {
        co_return co_await withTimeLimit(csrLoadOverrides(m_store, franchiseId, language, level), m_cloudDeadline,
                                         QStringLiteral("centre story cloud list"));
    } catch (const TimeoutException &) {
        qCWarning(lcStories).noquote() << "⏱️ Centre story cloud list timed out; using local/built-in stories.";
    }
    co_return QVariantList();
}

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
            if (!path.toLower().endsWith(QLatin1String(".json")))
                continue;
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
            if (!csrValidSlug(story_text::trim(meta.slug)))
                throw ArgumentError(QStringLiteral("Invalid centre story location."));
            records.append(meta);
        } catch (...) {
            qCWarning(lcStories).noquote() << QStringLiteral("⚠️ Skipped centre story cloud document %1: %2")
                                                  .arg(textOf(document.toMap().value(QStringLiteral("slug"))),
                                                       describeError(std::current_exception()));
        }
    }

    QStringList order;
    QMap<QString, CentreStoryMeta> bySlug;
    for (const CentreStoryMeta &meta : std::as_const(records)) {
        const QString key = story_text::trim(meta.slug).toUpper();
        if (key.isEmpty())
            continue;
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

std::optional<CentreStoryLoad> CentreStoryRepo::readDeviceCopy(const StoryFiles &files, const QString &slug) const
{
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
        if (!load.spellingWords.isEmpty() && !hasSpl)
            csrWriteFile(files.spl, load.spellingWords.join(u'\n').toUtf8());
        else if (load.spellingWords.isEmpty() && hasSpl)
            load.spellingWords = csrSplLines(csrReadText(files.spl));
        load.questions = csrQuestionsOf(json);
        load.txtPath = files.txt;
        load.bgpPath = files.bgp;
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

    const std::optional<QVariantMap> document = co_await cloudStory(franchiseId, slug);
    if (!document)
        co_return device;

    // A cloud copy that cannot be read, or that names a folder outside the story folders, counts
    // as no cloud copy: it must not hide the device copy.
    CentreStoryLoad cloud;
    try {
        cloud.meta = CentreStoryMeta::fromJson(*document);
        cloud.spellingWords = csrTrimmedWords(*document);
        cloud.meta.spellingWords = cloud.spellingWords;
        cloud.questions = csrQuestionsOf(*document);
        cloud.storyText = textOf(document->value(QStringLiteral("story_text")));
        cloud.bgpContent = textOf(document->value(QStringLiteral("bgp_content")));
        if (!storyFiles(franchiseId, cloud.meta.language, cloud.meta.level, sanitizeSlug(cloud.meta.slug)))
            throw ArgumentError(QStringLiteral("Invalid centre story location."));
    } catch (...) {
        qCWarning(lcStories).noquote() << QStringLiteral("⚠️ Skipped centre story cloud document %1: %2")
                                              .arg(slug, describeError(std::current_exception()));
        co_return device;
    }
    if (device && !(cloud.meta.updatedAt > device->meta.updatedAt))
        co_return device;
    co_return materialise(franchiseId, cloud);
}

QCoro::Task<QMap<QString, QString>> CentreStoryRepo::getStoryPaths(QString franchiseId, CentreStoryMeta meta) const
{
    const std::optional<StoryFiles> files = storyFiles(franchiseId, meta.language, meta.level, meta.slug);
    if (!files)
        throw AppException(csrMissingFiles(meta.slug));
    if (!QFileInfo(files->txt).isFile() || !QFileInfo(files->bgp).isFile()) {
        const std::optional<CentreStoryLoad> loaded = co_await loadStory(franchiseId, meta.language, meta.level, meta.slug);
        if (!loaded)
            throw AppException(csrMissingFiles(meta.slug));
    }
    if (!QFileInfo(files->spl).isFile()) {
        QStringList words = meta.spellingWords;
        if (words.isEmpty() && QFileInfo(files->json).isFile()) {
            try {
                words = CentreStoryMeta::fromJson(csrReadJsonFile(files->json)).spellingWords;
            } catch (...) {
                words.clear();
            }
        }
        csrWriteFile(files->spl, words.join(u'\n').toUtf8());
    }
    co_return QMap<QString, QString>{{QStringLiteral("TXT"), files->txt},
                                     {QStringLiteral("BGP"), files->bgp},
                                     {QStringLiteral("JSON"), files->json},
                                     {QStringLiteral("SPL"), files->spl}};
}

// ---- Saving and deleting ----------------------------------------------------------------------

void CentreStoryRepo::writeStoryFiles(const StoryFiles &files, const CentreStoryMeta &meta,
                                      const QList<CentreStoryQuestion> &questions, const QString &storyText,
                                      const QString &bgpText, const QStringList &spellingWords) const
{
    csrMakeFolder(files.folder);
    csrWriteFile(files.txt, storyText.toUtf8());
    csrWriteFile(files.bgp, bgpText.toUtf8());
    csrWriteFile(files.spl, spellingWords.join(u'\n').toUtf8());
    csrWriteFile(files.json, ordered_json::write(QVariant::fromValue(meta.toJson(questions))));
}

void CentreStoryRepo::writeHistory(const QString &franchiseId, const CentreStoryMeta &meta,
                                   const QList<CentreStoryQuestion> &questions, const QString &storyText,
                                   const QString &bgpText, const QStringList &spellingWords) const
{
    try {
        const std::optional<QString> centre = centreFolder(franchiseId);
        if (!centre || !csrValidSlug(meta.slug))
            throw ArgumentError(QStringLiteral("Invalid centre story location."));
        const QString folder = *centre + QStringLiteral("/_history");
        const QString path = folder + u'/' + meta.slug + u'_' + QString::number(Clock::nowMs()) + QStringLiteral(".json");
        if (!csrInside(*centre, path))
            throw ArgumentError(QStringLiteral("Invalid centre story location."));
        OrderedJsonObject history;
        history.insert(QStringLiteral("meta"), QVariant::fromValue(meta.toJson(questions)));
        history.insert(QStringLiteral("story_text"), storyText);
        history.insert(QStringLiteral("bgp_content"), bgpText);
        history.insert(QStringLiteral("spelling_words"), spellingWords);
        csrMakeFolder(folder);
        csrWriteFile(path, ordered_json::write(QVariant::fromValue(history)));
    } catch (...) {
        qCWarning(lcStories).noquote() << QStringLiteral("Failed to write centre story history for %1: %2")
                                              .arg(meta.slug, describeError(std::current_exception()));
    }
}

QString CentreStoryRepo::buildSpellingWordChangeDetails(const QStringList &oldWords, const QStringList &newWords)
{
    const QSet<QString> before = csrWordSet(oldWords);
    const QSet<QString> after = csrWordSet(newWords);
    const QStringList added = QSet<QString>(after).subtract(before).values();
    const QStringList removed = QSet<QString>(before).subtract(after).values();
    if (added.isEmpty() && removed.isEmpty())
        return QStringLiteral("Spelling words reordered or formatting adjusted.");
    QString text = QStringLiteral("Spelling words updated (%1 -> %2).").arg(oldWords.size()).arg(newWords.size());
    if (!added.isEmpty())
        text += QStringLiteral(" Added: ") + csrWordList(added) + u'.';
    if (!removed.isEmpty())
        text += QStringLiteral(" Removed: ") + csrWordList(removed) + u'.';
    return text;
}

QString CentreStoryRepo::buildChangeDetails(const CentreStoryMeta &meta, const QList<CentreStoryQuestion> &questions,
                                            const QString &storyText, const QString &bgpText,
                                            const std::optional<CentreStoryLoad> &stored)
{
    const QString source = story_text::trim(meta.sourceStorySlug.value_or(meta.slug));
    if (!stored) {
        if (meta.reviewStatus == QLatin1String("deleted"))
            return QStringLiteral("Deleted story override.");
        const QString counts = csrCounts(questions.size(), meta.spellingWords.size());
        if (meta.isBuiltInOverride)
            return QStringLiteral("Created a new override for built-in story %1 with %2.").arg(source, counts);
        return QStringLiteral("Created a new centre story from scratch with %1.").arg(counts);
    }

    const CentreStoryMeta &old = stored->meta;
    QStringList lines;
    const auto changed = [&lines](const QString &what, const QString &from, const QString &to) {
        if (from != to)
            lines.append(QStringLiteral("%1 changed from '%2' to '%3'.").arg(what, from, to));
    };
    changed(QStringLiteral("Story name"), old.name, meta.name);
    changed(QStringLiteral("Grade"), old.grade, meta.grade);
    changed(QStringLiteral("Language"), old.language, meta.language);
    changed(QStringLiteral("Level"), old.level, meta.level);
    if (old.sourceStorySlug != meta.sourceStorySlug)
        lines.append(QStringLiteral("Source story changed from '%1' to '%2'.")
                         .arg(old.sourceStorySlug.value_or(old.slug), meta.sourceStorySlug.value_or(meta.slug)));
    if (old.isBuiltInOverride != meta.isBuiltInOverride)
        lines.append(meta.isBuiltInOverride ? QStringLiteral("Story is now tracked as a built-in override.")
                                            : QStringLiteral("Story is no longer tracked as a built-in override."));
    if (stored->storyText != storyText)
        lines.append(QStringLiteral("Story text updated (%1 -> %2 characters).").arg(stored->storyText.size()).arg(storyText.size()));
    if (stored->bgpContent != bgpText)
        lines.append(QStringLiteral("BGP question content text changed."));
    if (stored->questions != questions) {
        if (stored->questions.size() == questions.size())
            lines.append(QStringLiteral("Question prompts, answers, or correct options were updated."));
        else
            lines.append(QStringLiteral("Question count changed (%1 -> %2).").arg(stored->questions.size()).arg(questions.size()));
    }
    if (!csrSameWords(stored->spellingWords, meta.spellingWords))
        lines.append(buildSpellingWordChangeDetails(stored->spellingWords, meta.spellingWords));
    if (lines.isEmpty())
        return QStringLiteral("Metadata note updated without content changes.");
    return lines.join(u'\n');
}

QString CentreStoryRepo::buildChangeSummary(const QString &details, const CentreStoryMeta &meta, bool hasStored,
                                            const QString &editorNote)
{
    QStringList parts;
    for (const QString &line : details.split(u'\n')) {
        const QString trimmed = story_text::trim(line);
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    QString summary = parts.join(QStringLiteral(" | "));
    if (summary.isEmpty()) {
        if (hasStored)
            summary = QStringLiteral("Updated story %1.").arg(meta.slug);
        else if (meta.isBuiltInOverride)
            summary = QStringLiteral("Created a built-in story override for %1.").arg(story_text::trim(meta.sourceStorySlug.value_or(meta.slug)));
        else
            summary = QStringLiteral("Created story %1.").arg(meta.slug);
    }
    const QString note = story_text::trim(editorNote);
    if (!note.isEmpty())
        summary += QStringLiteral(" | Editor note: ") + note;
    return summary;
}

QCoro::Task<> CentreStoryRepo::saveStory(CentreStorySaveAudit audit, QString bgpText, QString franchiseId,
                                         CentreStoryMeta meta, QList<CentreStoryQuestion> questions,
                                         QStringList spellingWords, QString storyText) const
{
    const QString slug = sanitizeSlug(meta.slug);
    const QDateTime saveTime = Clock::now();
    if (!storyFiles(franchiseId, meta.language, meta.level, slug))
        throw ArgumentError(QStringLiteral("Invalid centre story location."));

    const std::optional<CentreStoryLoad> stored = co_await loadStory(franchiseId, meta.language, meta.level, slug);
    const std::optional<QString> source = audit.sourceStorySlug ? audit.sourceStorySlug : meta.sourceStorySlug;

    CentreStoryMeta changed = meta.copyWith({.slug = slug, .spellingWords = spellingWords, .isBuiltInOverride = audit.isBuiltInOverride});
    changed.sourceStorySlug = source;
    const QString details = buildChangeDetails(changed, questions, storyText, bgpText, stored);
    const QString summary = buildChangeSummary(details, changed, stored.has_value(), audit.editorNote);

    const auto editorField = [](const QString &given, const QString &kept) {
        const QString trimmed = story_text::trim(given);
        return trimmed.isEmpty() ? kept : trimmed;
    };
    const bool needsReview = audit.isBuiltInOverride || audit.requestSuperUserReview || !csrIsBlank(audit.editorNote);

    CentreStoryMeta saved = changed.copyWith({.updatedAt = saveTime,
                                              .changeSummary = summary,
                                              .changeDetails = details,
                                              .lastEditedBy = editorField(audit.editorId, meta.lastEditedBy),
                                              .lastEditedByName = editorField(audit.editorName, meta.lastEditedByName),
                                              .lastEditedByRole = editorField(audit.editorRole, meta.lastEditedByRole),
                                              .reviewStatus = needsReview ? QStringLiteral("needs_super_review") : meta.reviewStatus});

    const std::optional<StoryFiles> files = storyFiles(franchiseId, saved.language, saved.level, slug);
    if (!files)
        throw ArgumentError(QStringLiteral("Invalid centre story location."));
    writeStoryFiles(*files, saved, questions, storyText, bgpText, spellingWords);

    QVariantMap document = saved.toJson(questions).toVariantMap();
    document.insert(QStringLiteral("story_text"), storyText);
    document.insert(QStringLiteral("bgp_content"), bgpText);
    document.insert(QStringLiteral("spelling_words"), QVariant(spellingWords).toList());
    document.insert(QStringLiteral("updated_at"), timeText(saved.updatedAt));
    co_await m_store->saveCentreStoryOverride(franchiseId, document, slug);

    const bool unchanged = stored && stored->storyText == storyText && stored->bgpContent == bgpText
                           && stored->meta.name == saved.name && stored->meta.language == saved.language
                           && stored->meta.level == saved.level && stored->meta.grade == saved.grade
                           && stored->meta.sourceStorySlug == saved.sourceStorySlug
                           && stored->meta.isBuiltInOverride == saved.isBuiltInOverride
                           && csrSameWords(stored->spellingWords, spellingWords) && stored->questions == questions;
    if (unchanged) {
        qCInfo(lcStories).noquote() << QStringLiteral("Skipped history/review log for unchanged story ") + slug;
        co_return;
    }

    writeHistory(franchiseId, saved, questions, storyText, bgpText, spellingWords);

    const qint64 eventMs = Clock::nowMs();
    QVariantMap event;
    event.insert(QStringLiteral("event_id"), (slug + u'_' + QString::number(eventMs)).toLower());
    event.insert(QStringLiteral("story_slug"), slug);
    event.insert(QStringLiteral("story_name"), saved.name);
    event.insert(QStringLiteral("language"), saved.language);
    event.insert(QStringLiteral("level"), saved.level);
    event.insert(QStringLiteral("grade"), saved.grade);
    event.insert(QStringLiteral("updated_at"), timeText(saveTime));
    event.insert(QStringLiteral("source_story_slug"), story_text::trim(saved.sourceStorySlug.value_or(slug)));
    event.insert(QStringLiteral("is_built_in_override"), saved.isBuiltInOverride);
    event.insert(QStringLiteral("change_summary"), saved.changeSummary);
    event.insert(QStringLiteral("change_details"), saved.changeDetails);
    event.insert(QStringLiteral("review_status"), saved.reviewStatus);
    event.insert(QStringLiteral("last_edited_by"), saved.lastEditedBy);
    event.insert(QStringLiteral("last_edited_by_name"), saved.lastEditedByName);
    event.insert(QStringLiteral("last_edited_by_role"), saved.lastEditedByRole);
    event.insert(QStringLiteral("requested_super_user_review"), audit.requestSuperUserReview);
    event.insert(QStringLiteral("question_count"), qint64(questions.size()));
    event.insert(QStringLiteral("spelling_word_count"), qint64(spellingWords.size()));
    co_await m_store->saveStoryReviewEvent(event, franchiseId);

    qCInfo(lcStories).noquote() << QStringLiteral("Saved centre story %1 at %2").arg(slug, files->folder);
}

QCoro::Task<> CentreStoryRepo::deleteStory(QString franchiseId, CentreStoryMeta meta) const
{
    const std::optional<StoryFiles> files = storyFiles(franchiseId, meta.language, meta.level, meta.slug);
    if (!files)
        throw ArgumentError(QStringLiteral("Invalid centre story location."));

    const std::optional<CentreStoryLoad> stored = co_await loadStory(franchiseId, meta.language, meta.level, meta.slug);

    if (QFileInfo(files->folder).isDir()) {
        for (const QString &path : {files->txt, files->bgp, files->json, files->spl})
            csrRemoveFile(path);
    }
    // Loading may just have placed a newer cloud copy in another language or level folder; it
    // would bring the story back on this device.
    if (stored && stored->txtPath != files->txt) {
        QString json = stored->txtPath;
        json.chop(4);
        json += QStringLiteral(".JSON");
        for (const QString &path : {stored->txtPath, stored->bgpPath, json, stored->splPath.value_or(QString())}) {
            if (!path.isEmpty() && centreFolder(franchiseId) && csrInside(*centreFolder(franchiseId), path))
                csrRemoveFile(path);
        }
    }

    co_await m_store->deleteCentreStoryOverride(franchiseId, meta.slug);

    const qsizetype questionCount = stored ? stored->questions.size() : 0;
    const qsizetype wordCount = stored ? stored->spellingWords.size() : 0;
    const QString summary = csrIsBlank(meta.changeSummary) ? QStringLiteral("Deleted story override") : meta.changeSummary;
    const QString details =
        QStringLiteral("Deleted story override. Last saved version had %1.").arg(csrCounts(questionCount, wordCount));
    const QDateTime now = Clock::now();
    const CentreStoryMeta deleted = meta.copyWith(
        {.updatedAt = now, .changeSummary = summary, .changeDetails = details, .reviewStatus = QStringLiteral("deleted")});

    writeHistory(franchiseId, deleted, stored ? stored->questions : QList<CentreStoryQuestion>(),
                 stored ? stored->storyText : QString(), stored ? stored->bgpContent : QString(),
                 stored ? stored->spellingWords : QStringList());

    const qint64 eventMs = Clock::nowMs();
    QVariantMap event;
    event.insert(QStringLiteral("event_id"), (meta.slug + u'_' + QString::number(eventMs) + QStringLiteral("_deleted")).toLower());
    event.insert(QStringLiteral("story_slug"), meta.slug);
    event.insert(QStringLiteral("story_name"), meta.name);
    event.insert(QStringLiteral("language"), meta.language);
    event.insert(QStringLiteral("level"), meta.level);
    event.insert(QStringLiteral("grade"), meta.grade);
    event.insert(QStringLiteral("updated_at"), timeText(now));
    event.insert(QStringLiteral("source_story_slug"), story_text::trim(meta.sourceStorySlug.value_or(meta.slug)));
    event.insert(QStringLiteral("is_built_in_override"), meta.isBuiltInOverride);
    event.insert(QStringLiteral("change_summary"), summary);
    event.insert(QStringLiteral("change_details"), details);
    event.insert(QStringLiteral("review_status"), QStringLiteral("deleted"));
    event.insert(QStringLiteral("last_edited_by"), meta.lastEditedBy);
    event.insert(QStringLiteral("last_edited_by_name"), meta.lastEditedByName);
    event.insert(QStringLiteral("last_edited_by_role"), meta.lastEditedByRole);
    event.insert(QStringLiteral("question_count"), qint64(questionCount));
    event.insert(QStringLiteral("spelling_word_count"), qint64(wordCount));
    co_await m_store->saveStoryReviewEvent(event, franchiseId);

    qCInfo(lcStories).noquote() << QStringLiteral("🗑️ Deleted centre story ") + meta.slug;
}

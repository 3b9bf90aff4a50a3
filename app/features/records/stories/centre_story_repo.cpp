/*
 * Maps a centre story's metadata to and from its stored form, and works out the slugs, time texts
 * and paths such stories use. Paths are built in steps: storyFiles asks storyFolder, which asks
 * centreFolder, and each step checks its own part of the name. A refused part makes the whole
 * chain return nothing, so callers have to test the result before they touch the disk. The
 * metadata code relies on the repository's timeText and parseTime, which must stay able to read
 * each other's form.
 */
#include "features/records/stories/centre_story_repo.h"

#include "backend/app_contract/kestrova_firestore_store.h"
#include "core/clock.h"
#include "features/records/stories/centre_story_files.h"
#include "features/records/stories/story_text.h"
#include "core/utils/json_read.h"

#include <QDir>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {
const QString kCsrStoriesFolder = QStringLiteral("CENTRE_STORIES");

// Absent and null both give none, which lets the fallbacks in fromJson apply. Other values, even
// an empty text, count as present and stop the fallback.
std::optional<QString> csrTextOf(const QVariantMap &json, const QString &key)
{
    if (!csrHasValue(json, key))
        return std::nullopt;
    return textOf(json.value(key));
}

// Uses the same keys as CentreStoryQuestion::toJson, so a field added to the question has to be
// added in both places.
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

// The id becomes one folder name, so separators, a NUL character and the two dot names are
// refused. Spaces and other characters pass.
bool csrValidCentre(const QString &id)
{
    return !id.isEmpty() && !id.contains(u'/') && !id.contains(u'\\') && !id.contains(QChar(0)) && id != QLatin1String(".")
           && id != QLatin1String("..");
}

// "7" and "012" pass; an empty level, "1000" and "3a" do not.
bool csrValidLevel(const QString &level)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,3}")));
    return pattern.match(level).hasMatch();
}
} // namespace

// ---- CentreStoryMeta --------------------------------------------------------------------------

CentreStoryMeta CentreStoryMeta::fromJson(const QVariantMap &json)
{
    // A new object brings the member defaults; language, level and review status pass their own
    // default as the fallback, so a missing key leaves them unchanged.
    CentreStoryMeta meta;
    // "slug" comes first and "story_code" is used only when it is absent or null; the name below
    // has the same kind of second key.
    meta.slug = csrTextOf(json, QStringLiteral("slug")).value_or(csrTextOf(json, QStringLiteral("story_code")).value_or(QString()));
    meta.name = csrTextOf(json, QStringLiteral("name")).value_or(csrTextOf(json, QStringLiteral("story_name")).value_or(QString()));
    meta.language = csrTextOf(json, QStringLiteral("language")).value_or(meta.language);
    meta.level = csrTextOf(json, QStringLiteral("level")).value_or(meta.level);
    meta.grade = csrTextOf(json, QStringLiteral("grade")).value_or(QString());
    // The clock is read once, so a story that lacks both times gets the same value for each.
    const QDateTime now = Clock::now();
    meta.createdAt = CentreStoryRepo::parseTime(json.value(QStringLiteral("created_at"))).value_or(now);
    meta.updatedAt = CentreStoryRepo::parseTime(json.value(QStringLiteral("updated_at"))).value_or(now);
    // A missing list counts as empty, but a value of another type makes csrListOf throw, and then
    // no metadata is returned. Blank words are skipped; the others are stored untrimmed.
    for (const QVariant &item : csrListOf(json, QStringLiteral("spelling_words")).value_or(QVariantList())) {
        const QString word = textOf(item);
        if (!csrIsBlank(word))
            meta.spellingWords.append(word);
    }
    meta.sourceStorySlug = csrTextOf(json, QStringLiteral("source_story_slug"));
    const QVariant override = json.value(QStringLiteral("is_built_in_override"));
    // Takes a real boolean or the text "true" in any letter case, so "True" sets the flag as well.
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
    // Slug and name are each written under both keys that fromJson knows; the two must carry the
    // same value, as a reader may use either.
    json.insert(QStringLiteral("story_code"), slug);
    json.insert(QStringLiteral("name"), name);
    json.insert(QStringLiteral("story_name"), name);
    json.insert(QStringLiteral("language"), language);
    json.insert(QStringLiteral("level"), level);
    json.insert(QStringLiteral("grade"), grade);
    json.insert(QStringLiteral("created_at"), CentreStoryRepo::timeText(createdAt));
    json.insert(QStringLiteral("updated_at"), CentreStoryRepo::timeText(updatedAt));
    json.insert(QStringLiteral("spelling_words"), spellingWords);
    // A blank source is left out, so it reads back as none and not as an empty text.
    if (sourceStorySlug && !csrIsBlank(*sourceStorySlug))
        json.insert(QStringLiteral("source_story_slug"), *sourceStorySlug);
    json.insert(QStringLiteral("is_built_in_override"), isBuiltInOverride);
    json.insert(QStringLiteral("change_summary"), changeSummary);
    json.insert(QStringLiteral("change_details"), changeDetails);
    json.insert(QStringLiteral("last_edited_by"), lastEditedBy);
    json.insert(QStringLiteral("last_edited_by_name"), lastEditedByName);
    json.insert(QStringLiteral("last_edited_by_role"), lastEditedByRole);
    json.insert(QStringLiteral("review_status"), reviewStatus);
    // No list leaves the key out, while an empty list writes an empty "questions".
    // CentreStoryMeta::fromJson does not read this key, so the questions have to be read
    // separately.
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
    // Starts from a full copy, so a field that has no entry in `changes` keeps its value. A new
    // field needs a line below before it can be changed.
    CentreStoryMeta meta = *this;
    meta.slug = changes.slug.value_or(slug);
    meta.name = changes.name.value_or(name);
    meta.language = changes.language.value_or(language);
    meta.level = changes.level.value_or(level);
    meta.grade = changes.grade.value_or(grade);
    meta.createdAt = changes.createdAt.value_or(createdAt);
    meta.updatedAt = changes.updatedAt.value_or(updatedAt);
    meta.spellingWords = changes.spellingWords.value_or(spellingWords);
    // An unset change means "keep", so this cannot set the source back to none. A blank text comes
    // closest, since toJson leaves a blank source out.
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
    // Created on the first call and shared by later ones; C++ runs this initialization once even
    // when several threads arrive together.
    static CentreStoryRepo repo(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                                std::make_shared<const KestrovaFirestoreStore>());
    return repo;
}

// The base folder is made absolute and clean because csrInside compares paths as plain text: a
// base that still held ".." would not match the cleaned paths below it.
CentreStoryRepo::CentreStoryRepo(QString baseFolder, std::shared_ptr<const KestrovaFirestoreStore> store,
                                 std::chrono::milliseconds cloudDeadline)
    : m_base(QDir::cleanPath(QDir(baseFolder).absolutePath())), m_store(std::move(store)), m_cloudDeadline(cloudDeadline)
{
    // A null store is replaced by a default one, so m_store is set once the constructor is done.
    if (!m_store)
        m_store = std::make_shared<const KestrovaFirestoreStore>();
}

QString CentreStoryRepo::sanitizeSlug(const QString &text)
{
    // A run of other characters becomes a single underscore, and accented letters count as such: "
    // Die kat's hoed! " ends as "DIE_KAT_S_HOED", and "Môre" as "M_RE".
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
    // "centre 9", "3" and "My Cat" give "CENTRE_9_L3_MY_CAT". The level goes in as it is, so it
    // must hold only characters that csrValidSlug accepts.
    return sanitizeSlug(franchiseId) + QStringLiteral("_L") + level + u'_' + sanitizeSlug(name);
}

QString CentreStoryRepo::languageFolder(const QString &language)
{
    // "Afrikaans" and " AFR " give "AF"; any other text, the empty one included, gives "EN", so a
    // language is never refused here.
    return story_text::trim(language).toLower().startsWith(QLatin1String("afr")) ? QStringLiteral("AF") : QStringLiteral("EN");
}

QString CentreStoryRepo::timeText(const QDateTime &time)
{
    // Writes local time without an offset. parseTime reads a text without an offset as local time,
    // so the two agree as long as the time zone stays the same.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

std::optional<QDateTime> CentreStoryRepo::parseTime(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    // A value that is already a date and time skips the text route and keeps its own precision and
    // zone.
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime time = value.toDateTime();
        return time.isValid() ? std::optional<QDateTime>(time) : std::nullopt;
    }
    // Qt reads no more than milliseconds and no offset without a colon: bring the text to that form.
    static const QRegularExpression iso(QRegularExpression::anchoredPattern(QStringLiteral(
        "(\\d{4}-\\d{2}-\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d+))?)?)?\\s*(Z|z|[+-]\\d{2}(?::?\\d{2})?)?")));
    // The groups are 1 date, 2 hour, 3 minute, 4 second, 5 fraction and 6 zone. Those that are
    // missing are captured as empty text, so a date alone reads as midnight.
    const QRegularExpressionMatch match = iso.match(story_text::trim(textOf(value)));
    if (!match.hasMatch())
        return std::nullopt;
    const QString seconds = match.captured(4).isEmpty() ? QStringLiteral("00") : match.captured(4);
    // Padding first and cutting after gives exactly three digits: "5" becomes "500", "123456"
    // becomes "123" (cut, not rounded) and no fraction becomes "000".
    const QString fraction = (match.captured(5) + QStringLiteral("000")).left(3);
    QString text = QStringLiteral("%1T%2:%3:%4.%5")
                       .arg(match.captured(1),
                            match.captured(2).isEmpty() ? QStringLiteral("00") : match.captured(2),
                            match.captured(3).isEmpty() ? QStringLiteral("00") : match.captured(3), seconds, fraction);
    // The length tells the forms apart: "+02" gets ":00" added and "+0200" gets its colon, both
    // ending as "+02:00". "Z", "+02:00" and an empty zone stay as they are.
    QString zone = match.captured(6);
    if (zone == QLatin1String("z"))
        zone = QStringLiteral("Z");
    else if (zone.size() == 3)
        zone += QStringLiteral(":00");
    else if (zone.size() == 5)
        zone.insert(3, u':');
    text += zone;
    // The pattern checks the shape only; a month 13 or an hour 25 gets this far and is turned into
    // none here.
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    return parsed.isValid() ? std::optional<QDateTime>(parsed) : std::nullopt;
}

std::optional<QString> CentreStoryRepo::centreFolder(const QString &franchiseId) const
{
    if (!csrValidCentre(franchiseId))
        return std::nullopt;
    const QString stories = m_base + u'/' + kCsrStoriesFolder;
    // The finished path is cleaned and must lie below the stories folder, in addition to the check
    // of the id itself.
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
    // Gives for example "<centre>/AF/3". The level is used as text, so "3" and "03" are two
    // different folders.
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
    // The slug is checked but not changed: small letters pass and stay small in the file names,
    // which matters where the file system tells cases apart.
    if (!folder || !csrValidSlug(slug))
        return std::nullopt;
    StoryFiles files;
    files.folder = *folder;
    files.txt = *folder + u'/' + slug + QStringLiteral(".TXT");
    files.bgp = *folder + u'/' + slug + QStringLiteral(".BGP");
    files.spl = *folder + u'/' + slug + QStringLiteral(".SPL");
    files.json = *folder + u'/' + slug + QStringLiteral(".JSON");
    // The four paths differ only in their extension, so testing one covers the others. Nothing
    // here looks at the disk: the folder and files may not exist yet.
    if (!csrInside(*folder, files.txt))
        return std::nullopt;
    return files;
}

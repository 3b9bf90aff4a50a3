/*
 * Turns a learner payload or a stored settings snapshot into a map of column values. The snapshot
 * route first gathers its values under the column names and then goes through the payload route,
 * so both share one set of conversion rules. The payload route walks two fixed key lists, looks
 * each key up, with older names for two of them, and converts the value by the kind of column:
 * section list, integer, text or anything else. The story is handled apart, because one story
 * value can fill two columns. A value that cannot be converted adds no key, and no state is kept
 * between calls beyond the constant lists.
 */
#include "data/database/online_patch.h"

#include "core/values/lesson_sections.h"
#include "data/database/db_values.h"
#include "data/database/story_slugs.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <cmath>
#include <initializer_list>
#include <optional>
#include <utility>

namespace {

const QString kStory = QStringLiteral("online_story");
const QString kStoryLabel = QStringLiteral("online_story_label");

// Columns that normalizeValue passes through asInt. A new numeric column has to be listed here as
// well as in onlinePatchKeys, or a text such as "120" would stay a text in the patch.
const QSet<QString> &integerKeys()
{
    static const QSet<QString> s_keys{
        QStringLiteral("online_access"),         QStringLiteral("online_reading_speed"),
        QStringLiteral("online_spelling_speed"), QStringLiteral("online_ticket_speed"),
        QStringLiteral("online_ticket_selected"), QStringLiteral("online_percep_reading_speed"),
        QStringLiteral("online_percep_spelling_speed"), QStringLiteral("online_percep_spelling_adv_speed"),
        QStringLiteral("online_columns"),        QStringLiteral("online_percep_columns")};
    return s_keys;
}

// Byte arrays count as text too, since QVariant::toString decodes them as UTF-8.
bool isText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray;
}

// Blank and the word "null" (older payloads wrote it for a missing value) are no text.
std::optional<QString> meaningfulText(const QVariant &value)
{
    const QString text = value.toString().trimmed();
    // The text is trimmed before the test and case is ignored, so " NULL " is dropped as well.
    if (text.isEmpty() || text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return text;
}

// Gives no value, rather than 0, for input it cannot read, so that an unreadable speed is left out
// of the patch and not stored as zero. This differs from LocalDatabase::asInt, which rounds and
// falls back to 0.
std::optional<qint64> asInt(const QVariant &value)
{
    if (isIntegerVariant(value))
        return value.toLongLong();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // Converting a double outside the range of qint64 is undefined behaviour in C++. The bound
        // lies just below 2^63 (about 9.22e18), and NaN and infinities are turned away first.
        if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
            return std::nullopt;
        // Cuts toward zero: 12.9 becomes 12 and -12.9 becomes -12.
        return static_cast<qint64>(std::trunc(number));
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const std::optional<QString> text = meaningfulText(value);
        if (!text)
            return std::nullopt;
        bool ok = false;
        // The whole text must be one decimal integer: "120" gives 120, while "12.5" and "120 wpm"
        // give no value.
        const qint64 parsed = text->toLongLong(&ok, 10);
        return ok ? std::optional<qint64>(parsed) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Parses the value into a list and writes that list back as compact JSON, so every form the parser
// accepts ends as the same text, for example ["a","b"] without spaces.
std::optional<QString> sectionListText(const QVariant &value)
{
    const std::optional<QStringList> sections = parseLessonSections(value);
    if (!sections)
        return std::nullopt;
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(*sections)).toJson(QJsonDocument::Compact));
}

// Picks the conversion by column first and by value type second. No value means that the caller
// must leave the key out of the patch.
std::optional<QVariant> normalizeValue(const QString &key, const QVariant &value)
{
    if (dbvalues::isNone(value))
        return std::nullopt;
    // Tested before the general text case, because a section list may itself arrive as text and
    // would then only be trimmed, not parsed.
    if (key == dbvalues::kLessonSectionsColumn) {
        if (const std::optional<QString> text = sectionListText(value))
            return QVariant(*text);
        return std::nullopt;
    }
    if (integerKeys().contains(key)) {
        if (const std::optional<qint64> number = asInt(value))
            return QVariant(*number);
        return std::nullopt;
    }
    if (isText(value)) {
        if (const std::optional<QString> text = meaningfulText(value))
            return QVariant(*text);
        return std::nullopt;
    }
    // What is neither text nor meant for an integer column keeps its type: a bool for
    // narration_enabled stays a bool.
    return value;
}

// Reads a key from the payload, with an older name as fallback for the two column counts. Presence
// decides, not content: a payload that holds online_columns, even as null, does not fall back to
// online_reading_columns.
QVariant valueForKey(const QVariantMap &payload, const QString &key)
{
    if (payload.contains(key))
        return payload.value(key);
    if (key == QLatin1String("online_columns"))
        return payload.value(QStringLiteral("online_reading_columns"));
    if (key == QLatin1String("online_percep_columns"))
        return payload.value(QStringLiteral("online_percep_reading_columns"));
    return {};
}

// Writes up to two keys. "Forest Walk (forest_walk)" is handed whole to normalizeStorySlug for the
// story column, and the full title becomes the label if the payload's own label is blank.
void addStory(QVariantMap &patch, const QVariantMap &payload)
{
    const QString story = textOf(valueForKey(payload, kStory)).trimmed();
    if (story.isEmpty())
        return;
    // Without a bracket the trimmed text is the story as it stands, and the label is left to the
    // normal pass over the keys.
    if (!story.contains(QLatin1Char('('))) {
        patch.insert(kStory, story);
        return;
    }
    // An empty slug leaves the story column out, but the label below is still set.
    const QString slug = normalizeStorySlug(story);
    if (!slug.isEmpty())
        patch.insert(kStory, slug);
    // The bracketed title is what the learner saw; keep it as the label unless one came along.
    if (textOf(payload.value(kStoryLabel)).trimmed().isEmpty())
        patch.insert(kStoryLabel, story);
}

} // namespace

// A column missing from this list never reaches a patch, even when the snapshot table below names
// it, because both routes end in the loop over these keys. The order sets only the order of work,
// since a QVariantMap sorts its entries by key.
const QStringList &onlinePatchKeys()
{
    static const QStringList s_keys{
        dbvalues::kLessonSectionsColumn,
        QStringLiteral("online_access"),
        QStringLiteral("online_language"),
        QStringLiteral("online_level"),
        kStory,
        kStoryLabel,
        QStringLiteral("online_reading_speed"),
        QStringLiteral("online_reading_method"),
        QStringLiteral("online_spelling_speed"),
        QStringLiteral("online_ticket_group"),
        QStringLiteral("online_ticket_speed"),
        QStringLiteral("online_ticket_type"),
        QStringLiteral("online_ticket_selected"),
        QStringLiteral("online_percep_reading"),
        QStringLiteral("online_percep_reading_speed"),
        QStringLiteral("online_percep_reading_method"),
        QStringLiteral("online_percep_spelling"),
        QStringLiteral("online_percep_spelling_speed"),
        QStringLiteral("online_percep_spelling_adv"),
        QStringLiteral("online_percep_spelling_adv_speed"),
        QStringLiteral("online_columns"),
        QStringLiteral("online_percep_columns"),
        QStringLiteral("online_eye_kinetics"),
        QStringLiteral("online_eye_kinetics_program"),
    };
    return s_keys;
}

const QStringList &narrationPatchKeys()
{
    static const QStringList s_keys{QStringLiteral("narration_enabled"), QStringLiteral("narration_language"),
                                    QStringLiteral("preferred_wpm")};
    return s_keys;
}

QVariantMap extractOnlinePatch(const QVariantMap &payload)
{
    QVariantMap patch;
    // Pointers to the two static lists avoid copying them into the initializer list.
    for (const QStringList *keys : {&onlinePatchKeys(), &narrationPatchKeys()}) {
        for (const QString &key : *keys) {
            // The story may fill its label too, so it bypasses normalizeValue. A blank payload
            // label yields no value when its own turn comes, so the label set by addStory stays.
            if (key == kStory) {
                addStory(patch, payload);
                continue;
            }
            if (const std::optional<QVariant> value = normalizeValue(key, valueForKey(payload, key)))
                patch.insert(key, *value);
        }
    }
    return patch;
}

QVariantMap extractOnlinePatchFromSettingsSnapshot(const QVariantMap &settings)
{
    // Column, then the names that may hold it, in order of preference.
    static const QList<std::pair<QString, QStringList>> s_sources{
        {QStringLiteral("online_language"),
         {QStringLiteral("online_language"), QStringLiteral("learning_language"), QStringLiteral("language")}},
        {QStringLiteral("online_level"), {QStringLiteral("online_level"), QStringLiteral("level")}},
        {dbvalues::kLessonSectionsColumn, {dbvalues::kLessonSectionsColumn, QStringLiteral("lessonSections")}},
        {kStory, {kStory, QStringLiteral("story")}},
        {kStoryLabel, {kStoryLabel, QStringLiteral("storyLabel")}},
        {QStringLiteral("online_reading_speed"), {QStringLiteral("online_reading_speed"), QStringLiteral("readingWpm")}},
        {QStringLiteral("online_reading_method"),
         {QStringLiteral("online_reading_method"), QStringLiteral("readingMethod")}},
        {QStringLiteral("online_spelling_speed"), {QStringLiteral("online_spelling_speed"), QStringLiteral("spellingMs")}},
        {QStringLiteral("online_percep_reading"),
         {QStringLiteral("online_percep_reading"), QStringLiteral("percepReadingFile")}},
        {QStringLiteral("online_percep_reading_speed"),
         {QStringLiteral("online_percep_reading_speed"), QStringLiteral("percepReadingSpeed")}},
        {QStringLiteral("online_percep_reading_method"),
         {QStringLiteral("online_percep_reading_method"), QStringLiteral("percepReadingMethod")}},
        {QStringLiteral("online_percep_spelling"),
         {QStringLiteral("online_percep_spelling"), QStringLiteral("percepSpellingFile")}},
        {QStringLiteral("online_percep_spelling_speed"),
         {QStringLiteral("online_percep_spelling_speed"), QStringLiteral("percepSpellingSpeedMs")}},
        {QStringLiteral("online_percep_spelling_adv"),
         {QStringLiteral("online_percep_spelling_adv"), QStringLiteral("percepSpellingAdvFile")}},
        {QStringLiteral("online_percep_spelling_adv_speed"),
         {QStringLiteral("online_percep_spelling_adv_speed"), QStringLiteral("percepSpellingAdvSpeedMs")}},
        {QStringLiteral("online_ticket_group"), {QStringLiteral("online_ticket_group"), QStringLiteral("ticketGroup")}},
        {QStringLiteral("online_ticket_speed"), {QStringLiteral("online_ticket_speed"), QStringLiteral("ticketSpeedMs")}},
        {QStringLiteral("online_ticket_type"), {QStringLiteral("online_ticket_type"), QStringLiteral("ticketType")}},
        {QStringLiteral("online_ticket_selected"),
         {QStringLiteral("online_ticket_selected"), QStringLiteral("ticketSelected")}},
        {QStringLiteral("online_columns"), {QStringLiteral("online_columns"), QStringLiteral("onlineColumns")}},
        {QStringLiteral("online_percep_columns"),
         {QStringLiteral("online_percep_columns"), QStringLiteral("onlinePercepColumns")}},
    };

    // Holds the raw finds under their column names, the form extractOnlinePatch expects.
    QVariantMap gathered;
    for (const auto &[column, names] : s_sources) {
        QVariant found;
        // A blank text counts as absent and the search moves on: with online_level " " and level
        // 3, the column gets 3.
        for (const QString &name : names) {
            const QVariant value = settings.value(name);
            if (dbvalues::isNone(value) || (isText(value) && value.toString().trimmed().isEmpty()))
                continue;
            found = value;
            break;
        }
        if (!found.isValid())
            continue;
        // The list becomes JSON text here and is parsed once more by normalizeValue, so
        // parseLessonSections has to accept the text that sectionListText writes.
        if (column == dbvalues::kLessonSectionsColumn) {
            const std::optional<QString> text = sectionListText(found);
            if (!text)
                continue;
            found = *text;
        }
        gathered.insert(column, found);
    }
    // The shared path applies the type rules: a readingWpm of 149.8 was gathered as
    // online_reading_speed and comes out as 149.
    return extractOnlinePatch(gathered);
}

/*
 * Turns a learner record into a map of lesson settings by walking one fixed table of record field,
 * lesson key and rule. A value that is absent or null is skipped before its rule is looked at; the
 * rule then copies it, rounds it, reads it as a flag or parses it as sections. Unreadable numbers
 * and section selections leave their key out, while a flag that is present at all yields true or
 * false. The map is built afresh on each call, and the table is the only thing the calls share.
 */
#include "data/models/lesson_settings.h"

#include "core/values/lesson_sections.h"
#include "core/utils/json_read.h"

#include <QJsonValue>

#include <cmath>
#include <optional>

namespace {

const QString kRecordLearningLanguage = QStringLiteral("learning_language");
const QString kRecordOnlineLanguage = QStringLiteral("online_language");

// Strict on purpose of the rule: 2, "TRUE" and " 1" all give false, because the text is neither
// trimmed nor changed in case.
bool settingFlag(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isNumberVariant(value))
        return value.toDouble() == 1.0;
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        const QString text = value.toString();
        return text == QLatin1String("1") || text == QLatin1String("true");
    }
    // A JSON value is unwrapped and judged once more by the checks above, so a JSON true ends as a
    // plain bool.
    if (value.typeId() == QMetaType::QJsonValue)
        return settingFlag(value.toJsonValue().toVariant());
    return false;
}

// Whole numbers are tried first because a double holds only 53 bits and would alter the last
// digits of long ones. "12.5" fails that step and is rounded to 13; "-2.5" gives -3, as halves go
// away from zero.
std::optional<qint64> settingNumber(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (value.typeId() == QMetaType::QJsonValue && value.toJsonValue().isBool())
        return value.toJsonValue().toBool() ? 1 : 0;
    const QString text = textOf(value).trimmed();
    bool ok = false;
    const qint64 integer = text.toLongLong(&ok, 10);
    if (ok)
        return integer;
    const double decimal = text.toDouble(&ok);
    // Outside the integer range a rounded value would be meaningless, so it counts as unreadable.
    constexpr double kLimit = 9.2e18;
    // The limit lies just under 2^63, so the cast below cannot overflow. It applies only to texts
    // that failed the integer step, such as "1e3", which gives 1000.
    if (!ok || !std::isfinite(decimal) || std::abs(decimal) >= kLimit)
        return std::nullopt;
    return static_cast<qint64>(std::round(decimal));
}

} // namespace

bool isLessonSettingPresent(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    // A JSON null can sit inside a variant that is itself not null, so the wrapped value needs its
    // own check.
    if (value.typeId() == QMetaType::QJsonValue) {
        const QJsonValue json = value.toJsonValue();
        return !json.isNull() && !json.isUndefined();
    }
    return true;
}

const QList<LessonSettingField> &lessonSettingFields()
{
    using Rule = LessonSettingRule;
    // Built on the first call and then kept, so the returned reference stays valid. The order of
    // the entries does not affect the resulting map, since each lesson key appears once.
    static const QList<LessonSettingField> s_fields{
        {kRecordOnlineLanguage, QStringLiteral("language"), Rule::copied},
        {QStringLiteral("online_level"), QStringLiteral("level"), Rule::copied},
        {QStringLiteral("online_story"), QStringLiteral("story"), Rule::copied},
        {QStringLiteral("online_story_label"), QStringLiteral("storyLabel"), Rule::copied},
        {QStringLiteral("online_reading_speed"), QStringLiteral("readingWpm"), Rule::number},
        {QStringLiteral("online_reading_method"), QStringLiteral("readingMethod"), Rule::copied},
        {QStringLiteral("online_spelling_speed"), QStringLiteral("spellingMs"), Rule::number},
        {QStringLiteral("online_percep_reading"), QStringLiteral("percepReadingFile"), Rule::copied},
        {QStringLiteral("online_percep_reading_speed"), QStringLiteral("percepReadingSpeed"), Rule::number},
        {QStringLiteral("online_percep_reading_method"), QStringLiteral("percepReadingMethod"), Rule::copied},
        {QStringLiteral("online_percep_spelling"), QStringLiteral("percepSpellingFile"), Rule::copied},
        {QStringLiteral("online_percep_spelling_speed"), QStringLiteral("percepSpellingSpeedMs"), Rule::number},
        {QStringLiteral("online_percep_spelling_adv"), QStringLiteral("percepSpellingAdvFile"), Rule::copied},
        {QStringLiteral("online_percep_spelling_adv_speed"), QStringLiteral("percepSpellingAdvSpeedMs"), Rule::number},
        {QStringLiteral("online_ticket_group"), QStringLiteral("ticketGroup"), Rule::copied},
        {QStringLiteral("online_ticket_speed"), QStringLiteral("ticketSpeedMs"), Rule::number},
        {QStringLiteral("online_ticket_type"), QStringLiteral("ticketType"), Rule::copied},
        {QStringLiteral("online_ticket_selected"), QStringLiteral("ticketSelected"), Rule::number},
        {QStringLiteral("online_lesson_sections"), QStringLiteral("lessonSections"), Rule::sections},
        {QStringLiteral("online_columns"), QStringLiteral("onlineColumns"), Rule::number},
        {QStringLiteral("online_percep_columns"), QStringLiteral("onlinePercepColumns"), Rule::number},
        {QStringLiteral("narration_enabled"), QStringLiteral("narrationEnabled"), Rule::flag},
        {QStringLiteral("narration_language"), QStringLiteral("narrationLanguage"), Rule::copied},
        {QStringLiteral("preferred_wpm"), QStringLiteral("preferredWpm"), Rule::number},
    };
    return s_fields;
}

QVariantMap lessonSettingsFromStudent(const QVariantMap &record)
{
    QVariantMap settings;
    for (const LessonSettingField &field : lessonSettingFields()) {
        QVariant value = record.value(field.recordField);
        // The replacement comes before the presence check, so a record with only
        // "learning_language" still gets its "language". A blank "learning_language" counts as
        // present and wins too.
        if (field.recordField == kRecordOnlineLanguage) {
            const QVariant learning = record.value(kRecordLearningLanguage);
            if (isLessonSettingPresent(learning))
                value = learning;
        }
        if (!isLessonSettingPresent(value))
            continue;
        switch (field.rule) {
        case LessonSettingRule::copied:
            settings.insert(field.lessonKey, value);
            break;
        case LessonSettingRule::number:
            // Stored as a 64-bit integer whatever type the record held, so the text "120" and the
            // number 120 give the same setting.
            if (const std::optional<qint64> number = settingNumber(value))
                settings.insert(field.lessonKey, QVariant::fromValue(*number));
            break;
        case LessonSettingRule::flag:
            // False is stored as well: a present "yes" gives false, which differs from the key
            // being absent.
            settings.insert(field.lessonKey, settingFlag(value));
            break;
        case LessonSettingRule::sections:
            if (const std::optional<QStringList> sections = parseLessonSections(value))
                settings.insert(field.lessonKey, *sections);
            break;
        }
    }
    return settings;
}

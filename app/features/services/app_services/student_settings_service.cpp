#include "features/services/app_services/student_settings_service.h"

#include "backend/api/gateway_client.h"
#include "backend/session/sync_scope.h"
#include "features/records/student_sync/student_settings_cloud_repository.h"
#include "platform/preferences.h"
#include "features/services/repositories/settings_repository.h"
#include "backend/sync/node_sync_service.h"
#include "core/utils/json_read.h"

// settings_repository.h reads a QPointer<QTimer> inline.
#include <QTimer>

#include <cmath>
#include <limits>

namespace {
enum class SettingsChoice { none, reading, spelling, percepReading, percepSpelling, ticket };
enum class SettingsFallback { emptyText, none };

struct NormalizedSettingsRow
{
    QStringList outputs;
    QStringList keys;
    SettingsChoice choice;
    QStringList choiceKeys;
    SettingsFallback fallback;
};

const QList<NormalizedSettingsRow> &normalizedSettingsRows()
{
    using C = SettingsChoice;
    using F = SettingsFallback;
    static const QList<NormalizedSettingsRow> rows = {
        {{"learning_language", "online_language", "language"}, {"learning_language", "online_language", "language"}, C::none, {}, F::emptyText},
        {{"online_level", "level"}, {"online_level", "level"}, C::reading, {"level"}, F::emptyText},
        {{"online_story", "story"}, {"online_story", "story", "storySlug"}, C::reading, {"story", "fileName"}, F::emptyText},
        {{"online_story_label", "storyLabel"}, {"online_story_label", "storyLabel", "story", "online_story"}, C::reading,
         {"story", "fileName"}, F::emptyText},
        {{"online_reading_speed", "readingWpm"}, {"online_reading_speed", "readingWpm"}, C::reading, {"speedMs"}, F::none},
        {{"online_reading_method", "readingMethod"}, {"online_reading_method", "readingMethod"}, C::reading, {"method"}, F::none},
        {{"online_spelling_speed", "spellingMs"}, {"online_spelling_speed", "spellingMs"}, C::spelling, {"speedMs"}, F::none},
        {{"online_percep_reading", "percepReadingFile"}, {"online_percep_reading", "percepReadingFile"}, C::percepReading,
         {"fileName", "story"}, F::none},
        {{"online_percep_reading_speed", "percepReadingSpeed"}, {"online_percep_reading_speed", "percepReadingSpeed"},
         C::percepReading, {"speedMs"}, F::none},
        {{"online_percep_reading_method", "percepReadingMethod"}, {"online_percep_reading_method", "percepReadingMethod"},
         C::percepReading, {"method"}, F::none},
        {{"online_percep_spelling", "percepSpellingFile"}, {"online_percep_spelling", "percepSpellingFile"}, C::percepSpelling,
         {"fileName", "story"}, F::none},
        {{"online_percep_spelling_speed", "percepSpellingSpeedMs"}, {"online_percep_spelling_speed", "percepSpellingSpeedMs"},
         C::percepSpelling, {"speedMs"}, F::none},
        {{"online_percep_spelling_adv", "percepSpellingAdvFile"}, {"online_percep_spelling_adv", "percepSpellingAdvFile"},
         C::percepSpelling, {"advancedFileName"}, F::none},
        {{"online_percep_spelling_adv_speed", "percepSpellingAdvSpeedMs"},
         {"online_percep_spelling_adv_speed", "percepSpellingAdvSpeedMs"}, C::percepSpelling, {"advancedSpeedMs"}, F::none},
        {{"online_ticket_group", "ticketGroup"}, {"online_ticket_group", "ticketGroup"}, C::ticket, {"fileName"}, F::none},
        {{"online_ticket_speed", "ticketSpeedMs"}, {"online_ticket_speed", "ticketSpeedMs"}, C::ticket, {"speedMs"}, F::none},
        {{"online_ticket_type", "ticketType", "ticketMode"}, {"online_ticket_type", "ticketType", "ticketMode"}, C::ticket,
         {"mode", "ticketType", "type"}, F::none},
        {{"online_ticket_selected", "ticketSelected"}, {"online_ticket_selected", "ticketSelected"}, C::ticket,
         {"isTest", "is_test"}, F::none},
        {{"online_columns"}, {"online_columns", "onlineColumns"}, C::none, {}, F::none},
        {{"onlinePercepColumns", "online_percep_columns"}, {"online_percep_columns", "onlinePercepColumns"}, C::none, {}, F::none},
        {{"narration_enabled"}, {"narration_enabled", "narrationEnabled"}, C::none, {}, F::none},
        {{"narrationEnabled"}, {"narrationEnabled", "narration_enabled"}, C::none, {}, F::none},
        {{"narration_language"}, {"narration_language", "narrationLanguage"}, C::none, {}, F::none},
        {{"narrationLanguage"}, {"narrationLanguage", "narration_language"}, C::none, {}, F::none},
        {{"preferred_wpm"}, {"preferred_wpm", "preferredWpm"}, C::none, {}, F::none},
        {{"preferredWpm"}, {"preferredWpm", "preferred_wpm"}, C::none, {}, F::none},
    };
    return rows;
}

QVariant nullSetting()
{
    return QVariant::fromValue(nullptr);
}

bool isNullSetting(const QVariant &value)
{
    return !value.isValid() || value.isNull() || value.typeId() == QMetaType::Nullptr;
}

// Present, not null, and not text that is blank after trimming.
bool isUsableSetting(const QVariant &value)
{
    if (isNullSetting(value))
        return false;
    return value.typeId() != QMetaType::QString || !value.toString().trimmed().isEmpty();
}

std::optional<QVariant> firstUsableSetting(const QVariantMap &map, const QStringList &keys)
{
    for (const QString &key : keys) {
        const QVariant value = map.value(key);
        if (isUsableSetting(value))
            return value;
    }
    return std::nullopt;
}

QVariantMap firstMapAmong(const QVariantMap &files, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QVariant value = files.value(QLatin1String(key));
        if (value.typeId() == QMetaType::QVariantMap)
            return value.toMap();
    }
    return {};
}

// The whole number a setting holds: an integral number, or text that reads as one.
std::optional<qint64> wholeSettingNumber(const QVariant &value)
{
    if (isNumberVariant(value)) {
        const double number = value.toDouble();
        if (isIntegerVariant(value))
            return value.toLongLong();
        if (std::isfinite(number) && std::trunc(number) == number && std::abs(number) < 9.0e15)
            return static_cast<qint64>(number);
        return std::nullopt;
    }
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    bool ok = false;
    const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

// The first of `keys` holding a value that is not null.
std::optional<QVariant> firstNonNullSetting(const QVariantMap &map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QVariant value = map.value(QLatin1String(key));
        if (!isNullSetting(value))
            return value;
    }
    return std::nullopt;
}

int paceOrDefault(const std::optional<qint64> &wpm)
{
    if (!wpm || *wpm < std::numeric_limits<int>::min() || *wpm > std::numeric_limits<int>::max())
        return 120;
    return static_cast<int>(*wpm);
}

QString studentPreferenceKey(const QString &base, const QString &slug)
{
    return slug.isEmpty() ? base : base + QLatin1Char('_') + slug;
}

QCoro::Task<bool> studentScopeHolds(std::optional<QString> scope)
{
    co_return co_await resolveCurrentSyncScope() == scope;
}

StudentSettingsService::Sources withDefaultSources(StudentSettingsService::Sources sources)
{
    if (!sources.gatewaySnapshot) {
        auto client = std::make_shared<GatewayClient>();
        sources.gatewaySnapshot = [client](QString slug) { return client->getStudentSettingsSnapshot(std::move(slug)); };
    }
    if (!sources.localSettings)
        sources.localSettings = [](QString slug) { return SettingsRepository::instance().loadLocal(std::move(slug)); };
    if (!sources.cloudSnapshot) {
        sources.cloudSnapshot = [](QString slug) {
            return StudentSettingsCloudRepository::instance().loadFirestoreSnapshot(std::move(slug), std::nullopt);
        };
    }
    if (!sources.pendingRevision) {
        sources.pendingRevision = [](std::optional<QString> scope, QJsonObject settings, QString slug, qint64 revisionMs) {
            return NodeSyncService::instance().hasScopedSettingsRevision(std::move(scope), std::move(settings), std::move(slug),
                                                                         revisionMs);
        };
    }
    return sources;
}
} // namespace

StudentSettingsService::StudentSettingsService(Sources sources, Preferences *preferences)
    : m_setup(std::make_shared<const Setup>(Setup{withDefaultSources(std::move(sources)), preferences}))
{
}

QCoro::Task<std::optional<QVariantMap>> StudentSettingsService::loadStudentSettings(QString slug) const
{
    return load(m_setup, std::move(slug));
}

QCoro::Task<StudentNarrationSettings> StudentSettingsService::getNarrationSettings(QString slug) const
{
    return narration(m_setup, std::move(slug));
}

QCoro::Task<std::optional<QVariantMap>> StudentSettingsService::load(std::shared_ptr<const Setup> setup, QString slug)
{
    const QString studentSlug = slug.trimmed();
    if (studentSlug.isEmpty())
        co_return std::nullopt;
    const std::optional<QString> scope = co_await resolveCurrentSyncScope();

    const std::optional<GatewayStudentSettingsSnapshot> gateway = co_await setup->sources.gatewaySnapshot(studentSlug);
    if (!co_await studentScopeHolds(scope))
        co_return std::nullopt;

    std::optional<StudentSettingsCloudSnapshot> cloud;
    if (gateway && !gateway->settings.isEmpty()) {
        cloud = StudentSettingsCloudSnapshot{gateway->settings.toVariantMap(), gateway->updatedAtMs};
    } else {
        cloud = co_await setup->sources.cloudSnapshot(studentSlug);
        if (!co_await studentScopeHolds(scope))
            co_return std::nullopt;
    }

    // Without an account the device's copy cannot be tied to one: only the cloud answers.
    if (scope) {
        const std::optional<StudentSettings> local = co_await setup->sources.localSettings(studentSlug);
        if (!co_await studentScopeHolds(scope))
            co_return std::nullopt;
        if (local && local->updatedAt > 0 && (!cloud || cloud->updatedAtMs < local->updatedAt)) {
            const bool recorded = co_await setup->sources.pendingRevision(scope, QJsonObject::fromVariantMap(local->data),
                                                                          studentSlug, local->updatedAt);
            if (recorded) {
                if (!co_await studentScopeHolds(scope))
                    co_return std::nullopt;
                co_return normalizeLoadedSettings(local->data);
            }
        }
    }

    if (cloud && !cloud->settings.isEmpty() && co_await studentScopeHolds(scope))
        co_return normalizeLoadedSettings(cloud->settings);
    co_return std::nullopt;
}

QVariantMap StudentSettingsService::normalizeLoadedSettings(const QVariantMap &settings)
{
    QVariantMap result = settings;
    const QVariant selected = settings.value(QStringLiteral("selectedFiles"));
    const QVariantMap files = selected.typeId() == QMetaType::QVariantMap ? selected.toMap() : QVariantMap();
    const auto choiceOf = [&files](SettingsChoice choice) -> QVariantMap {
        switch (choice) {
        case SettingsChoice::reading:
            return firstMapAmong(files, {"reading_comprehension", "reading"});
        case SettingsChoice::spelling:
            return firstMapAmong(files, {"spelling"});
        case SettingsChoice::percepReading:
            return firstMapAmong(files, {"perceptual_reading", "percep_reading"});
        case SettingsChoice::percepSpelling:
            return firstMapAmong(files, {"perceptual_spelling", "percep_spelling", "percept_spelling_adv", "sight_words"});
        case SettingsChoice::ticket:
            return firstMapAmong(files, {"ticket_settings"});
        case SettingsChoice::none:
            break;
        }
        return {};
    };

    for (const NormalizedSettingsRow &row : normalizedSettingsRows()) {
        std::optional<QVariant> value = firstUsableSetting(settings, row.keys);
        if (!value && row.choice != SettingsChoice::none)
            value = firstUsableSetting(choiceOf(row.choice), row.choiceKeys);
        const QVariant chosen = value ? *value : (row.fallback == SettingsFallback::emptyText ? QVariant(QString()) : nullSetting());
        for (const QString &output : row.outputs)
            result.insert(output, chosen);
    }

    const QVariant sections = settings.value(QStringLiteral("lessonSections"));
    if (!isNullSetting(sections)) {
        result.insert(QStringLiteral("lessonSections"), sections);
    } else {
        const QVariant legacy = settings.value(QStringLiteral("online_lesson_sections"));
        result.insert(QStringLiteral("lessonSections"), isNullSetting(legacy) ? nullSetting() : legacy);
    }
    return result;
}

StudentNarrationSettings StudentSettingsService::narrationFrom(const QVariantMap &settings)
{
    StudentNarrationSettings narration;
    for (const char *key : {"narrationEnabled", "narration_enabled"}) {
        const QVariant value = settings.value(QLatin1String(key));
        if ((value.typeId() == QMetaType::Bool && value.toBool()) || textOf(value) == QLatin1String("1")) {
            narration.narrationEnabled = true;
            break;
        }
    }
    if (const std::optional<QVariant> language = firstNonNullSetting(settings, {"narrationLanguage", "narration_language"}))
        narration.narrationLanguage = textOf(*language);
    if (const std::optional<QVariant> pace = firstNonNullSetting(settings, {"preferredWpm", "preferred_wpm"})) {
        narration.preferredWpm = paceOrDefault(wholeSettingNumber(*pace));
    }
    return narration;
}

QCoro::Task<StudentNarrationSettings> StudentSettingsService::narration(std::shared_ptr<const Setup> setup, QString slug)
{
    const std::optional<QVariantMap> loaded = co_await load(setup, slug);
    if (loaded)
        co_return narrationFrom(*loaded);

    const Preferences &preferences = setup->preferences ? *setup->preferences : Preferences::instance();
    const QString key = slug.trimmed();
    StudentNarrationSettings narration;
    narration.narrationEnabled =
        preferences.getBool(studentPreferenceKey(QStringLiteral("student_narration_enabled"), key)).value_or(false);
    narration.narrationLanguage = preferences.getString(studentPreferenceKey(QStringLiteral("student_narration_language"), key))
                                      .value_or(QStringLiteral("en-ZA"));
    narration.preferredWpm = paceOrDefault(preferences.getInt(studentPreferenceKey(QStringLiteral("student_preferred_wpm"), key)));
    co_return narration;
}

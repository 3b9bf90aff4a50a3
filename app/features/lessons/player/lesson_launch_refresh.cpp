/*
 * Brings a lesson's launch data up to date in the background while the player already works with
 * local values. The learner's stored settings are merged into the shared player state first;
 * centre story files and narration settings follow as separate tasks, because they read what the
 * merge may have changed. Each task has its own time limit, and a late or failed answer leaves the
 * local values standing. Life checks, a generation number and the account scope decide whether an
 * answer may still be written. A separate method lists the story slugs of a level.
 */
#include "features/lessons/player/lesson_launch_refresh.h"

#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "core/values/lesson_sections.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/lessons/player/lesson_player_state.h"
#include "data/models/lesson_settings.h"
#include "features/lessons/player/lesson_settings_resolver.h"
#include "features/lessons/player/state/lesson_progress_store.h"
#include "features/lessons/player/state/play_progress_controller.h"
#include "features/records/stories/centre_story_repo.h"
#include "platform/preferences.h"
#include "features/services/app_services/student_settings_service.h"
#include "core/utils/json_read.h"

#include <QSet>

#include <algorithm>

namespace {

// Text non-empty once trimmed, a non-empty map, or any other value that is not null.
bool isUsableLaunchSetting(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::QString:
        return !value.toString().trimmed().isEmpty();
    case QMetaType::QVariantMap:
        return !value.toMap().isEmpty();
    case QMetaType::QVariantHash:
        return !value.toHash().isEmpty();
    case QMetaType::QJsonObject:
        return !value.toJsonObject().isEmpty();
    // So false, 0 and an empty list are usable and replace the local value.
    default:
        return true;
    }
}

// The value when present and not null, else the fallback key's.
QVariant presentLaunchSetting(const QVariantMap &map, const QString &key, const QString &fallbackKey)
{
    const QVariant value = map.value(key);
    return isLessonSettingPresent(value) ? value : map.value(fallbackKey);
}

// Trims before testing, so " af " gives "af" while blanks give nothing and let the next source be
// tried.
std::optional<QString> nonBlankLaunchText(const QVariant &value)
{
    if (!isLessonSettingPresent(value))
        return std::nullopt;
    const QString text = textOf(value).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Needs a whole number within the int range: " 120 " gives 120, while "120.5" and "fast" give
// nothing.
std::optional<int> launchIntegerOf(const QVariant &value)
{
    if (!isLessonSettingPresent(value))
        return std::nullopt;
    bool ok = false;
    const int number = textOf(value).trimmed().toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

// Returns the trimmed text, or an empty string when unset. Callers test for empty to move on to
// their next source.
QString nonEmptyOr(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

} // namespace

// The state is kept by reference and must outlive its use here. The owner is watched besides this
// object: after a wait, results are written only while both still exist.
LessonLaunchRefresh::LessonLaunchRefresh(LessonPlayerState &state, QObject *owner, Arguments arguments, Services services,
                                         Limits limits, QObject *parent)
    : QObject(parent), m_state(state), m_owner(owner), m_arguments(std::move(arguments)),
      m_services(std::move(services)), m_limits(limits)
{
}

LessonLaunchRefresh::~LessonLaunchRefresh() = default;

// Only these keys are copied from the loaded settings into the student record. Many settings have
// an "online_" name and a plain one, and a key left out of this list is not taken over by the
// copying loop.
const QStringList &LessonLaunchRefresh::mergedSettingsKeys()
{
    static const QStringList keys{
        QStringLiteral("learning_language"), QStringLiteral("online_language"), QStringLiteral("language"),
        QStringLiteral("online_level"), QStringLiteral("level"), QStringLiteral("online_story"), QStringLiteral("story"),
        QStringLiteral("online_story_label"), QStringLiteral("storyLabel"), QStringLiteral("online_reading_speed"),
        QStringLiteral("readingWpm"), QStringLiteral("online_reading_method"), QStringLiteral("readingMethod"),
        QStringLiteral("online_spelling_speed"), QStringLiteral("spellingMs"), QStringLiteral("online_percep_reading"),
        QStringLiteral("percepReadingFile"), QStringLiteral("online_percep_reading_speed"),
        QStringLiteral("percepReadingSpeed"), QStringLiteral("online_percep_reading_method"),
        QStringLiteral("percepReadingMethod"), QStringLiteral("online_percep_spelling"),
        QStringLiteral("percepSpellingFile"), QStringLiteral("online_percep_spelling_speed"),
        QStringLiteral("percepSpellingSpeedMs"), QStringLiteral("online_percep_spelling_adv"),
        QStringLiteral("percepSpellingAdvFile"), QStringLiteral("online_percep_spelling_adv_speed"),
        QStringLiteral("percepSpellingAdvSpeedMs"), QStringLiteral("online_ticket_group"), QStringLiteral("ticketGroup"),
        QStringLiteral("online_ticket_speed"), QStringLiteral("ticketSpeedMs"), QStringLiteral("online_ticket_type"),
        QStringLiteral("ticketType"), QStringLiteral("ticketMode"), QStringLiteral("online_ticket_selected"),
        QStringLiteral("ticketSelected"), QStringLiteral("lessonSections"), QStringLiteral("online_lesson_sections"),
        QStringLiteral("online_columns"), QStringLiteral("online_percep_columns"), QStringLiteral("narration_enabled"),
        QStringLiteral("narrationEnabled"), QStringLiteral("narration_language"), QStringLiteral("narrationLanguage"),
        QStringLiteral("preferred_wpm"), QStringLiteral("preferredWpm"), QStringLiteral("selectedFiles"),
        QStringLiteral("currentStats"),
    };
    return keys;
}

bool LessonLaunchRefresh::isHomeTask() const
{
    return m_state.homeTaskId && !m_state.homeTaskId->trimmed().isEmpty();
}

// Settings may change only until the lesson is under way: a reward being prepared or held,
// practice mode or a single done activity rules it out. The merge asks before loading and again
// afterwards, as the learner can start a section in between.
bool LessonLaunchRefresh::canRefresh() const
{
    if (!isShown() || m_state.preparingReward || m_state.rewardSession || m_state.practiceOnly)
        return false;
    const QList<bool> done = LessonProgressStore(m_state, preferences()).progressRead().done();
    return !done.contains(true);
}

// Created on first use and then kept, so later calls share one service unless one was passed in.
StudentSettingsService &LessonLaunchRefresh::settingsService()
{
    if (!m_services.settings)
        m_services.settings = std::make_shared<StudentSettingsService>();
    return *m_services.settings;
}

CentreStoryRepo &LessonLaunchRefresh::centreStories() const
{
    return m_services.centreStories ? *m_services.centreStories : CentreStoryRepo::instance();
}

Preferences &LessonLaunchRefresh::preferences() const
{
    return m_services.preferences ? *m_services.preferences : Preferences::instance();
}

QVariantMap LessonLaunchRefresh::effectiveOverrides() const
{
    if (!m_arguments.lessonOverrides)
        return {};
    const QVariantMap &top = *m_arguments.lessonOverrides;
    const QVariant nested = top.value(QStringLiteral("lessonOverrides"));
    // The nested map is the base and the top-level entries win. With preferredWpm 120 on top and a
    // nested map of preferredWpm 90 and narrationEnabled true, the result has 120 and true.
    QVariantMap merged = nested.typeId() == QMetaType::QVariantMap ? nested.toMap() : QVariantMap();
    merged.insert(top);
    return merged;
}

void LessonLaunchRefresh::startLaunchRefresh()
{
    SharedResult<> done;
    // Stored before the task is launched, so whoever waits on launchRefresh waits on this run and
    // not on an earlier one.
    m_state.launchRefresh = done;
    ErrorZone::launch(feedSharedResult<void>(refreshLaunchDataInBackground(), done));
}

// Ends once the settings merge has succeeded, failed or timed out. The two optional loads are
// launched and not awaited, so launchRefresh does not wait for them.
QCoro::Task<> LessonLaunchRefresh::refreshLaunchDataInBackground()
{
    const QPointer<LessonLaunchRefresh> self(this);
    const QPointer<QObject> owner = m_owner;
    const QString slug = m_state.resolvedStudentSlug();
    try {
        co_await withTimeLimit(mergeFirestoreStudentSettings(slug), m_limits.launch, QStringLiteral("launch refresh"));
        if (self && owner)
            emit rebuildRequested();
    } catch (const TimeoutException &) {
        qCWarning(lcPlay).noquote() << QStringLiteral("VaduZizovu launch refresh timed out; using local lesson settings.");
    } catch (...) {
        qCWarning(lcPlay).noquote() << QStringLiteral("VaduZizovu launch refresh skipped: ")
                                           + describeError(std::current_exception());
    }
    if (!self || !owner)
        co_return;

    SharedResult<> centreFiles;
    // The story files get a result of their own, so they can be waited for apart from the
    // settings. It is set before the launch for the same reason as launchRefresh.
    m_state.centreStoryFilesLoad = centreFiles;
    ErrorZone::launch(feedSharedResult<void>(refreshOptionalLaunchData(resolveCentreStoryFiles(), m_limits.centreStoryFiles),
                                             centreFiles));
    ErrorZone::launch(refreshOptionalLaunchData(loadNarrationSettingsForStudent(slug), m_limits.narration));
}

// Takes the task by value, so the coroutine frame owns it while it runs. A failure or timeout ends
// here quietly, and a rebuild is requested only after the task completed in time.
QCoro::Task<> LessonLaunchRefresh::refreshOptionalLaunchData(QCoro::Task<> task, std::chrono::milliseconds limit)
{
    const QPointer<LessonLaunchRefresh> self(this);
    const QPointer<QObject> owner = m_owner;
    try {
        co_await withTimeLimit(std::move(task), limit, QStringLiteral("optional launch refresh"));
    } catch (...) {
        co_return;
    }
    if (self && owner)
        emit rebuildRequested();
}

// Home tasks are left as they are. Exceptions from loading go to refreshLaunchDataInBackground,
// which logs them.
QCoro::Task<> LessonLaunchRefresh::mergeFirestoreStudentSettings(QString slug)
{
    if (isHomeTask())
        co_return;
    const QString studentSlug = slug.trimmed();
    if (!canRefresh() || studentSlug.isEmpty())
        co_return;
    // Each merge takes the next number. If run 5 starts while run 4 is loading, run 4 finds 5
    // afterwards and drops its answer, so older settings cannot overwrite newer ones.
    const quint64 generation = ++m_state.settingsRefreshGeneration;

    const QPointer<LessonLaunchRefresh> self(this);
    const QPointer<QObject> owner = m_owner;
    // Read before and after loading. If the account changed in between, the loaded settings are
    // not written into the state.
    const std::optional<QString> scopeKey = co_await RewardAccountStore::currentScopeKey();
    if (!self || !owner)
        co_return;
    const std::optional<QVariantMap> loaded = co_await settingsService().loadStudentSettings(studentSlug);
    if (!self || !owner || !loaded || loaded->isEmpty())
        co_return;
    const std::optional<QString> scopeAfter = co_await RewardAccountStore::currentScopeKey();
    // Everything that could have changed during the waits is tested once more. No co_await
    // follows, so other coroutines on this thread see either none or all of the changes below.
    if (!self || !owner || scopeAfter != scopeKey || m_state.settingsRefreshGeneration != generation || !canRefresh())
        co_return;

    // Built as a copy. A null, blank or empty loaded value is passed over, so the local one stays.
    QVariantMap record = m_state.student;
    for (const QString &key : mergedSettingsKeys()) {
        const QVariant value = loaded->value(key);
        if (isUsableLaunchSetting(value))
            record.insert(key, value);
    }
    // The loaded settings prefer "lessonSections", and the parsed list is stored under
    // "online_lesson_sections", the key read first below. Loaded lists A, B under the first and C
    // under the second therefore end as A, B. A list that cannot be parsed leaves the record as
    // the loop made it.
    const QVariant selectionSource =
        presentLaunchSetting(*loaded, QStringLiteral("lessonSections"), QStringLiteral("online_lesson_sections"));
    if (const std::optional<QStringList> selection = parseLessonSections(selectionSource))
        record.insert(QStringLiteral("online_lesson_sections"), *selection);

    // Taken before the student record and settings are replaced and loaded back at the end, so the
    // progress survives the change.
    const PlayProgressState progress = LessonProgressStore(m_state, preferences()).progressRead();

    m_state.student = record;
    LessonSettingsResolver resolver(m_state);
    // Works on the student record, so that must be assigned first. The overrides follow the online
    // settings and so have the last word.
    resolver.applyOnlineLessonSettings();
    resolver.applyLessonOverrides(m_arguments.lessonOverrides);
    m_state.lessonSections = parseLessonSections(presentLaunchSetting(
        m_state.student, QStringLiteral("online_lesson_sections"), QStringLiteral("lessonSections")));

    LessonProgressStore(m_state, preferences()).progressCtrl()->hydrateFromPrefs(progress.toJson());
}

QCoro::Task<> LessonLaunchRefresh::resolveCentreStoryFiles()
{
    const QString story = nonEmptyOr(m_state.story);
    if (story.isEmpty())
        co_return;
    // The player state comes first, then the launch arguments, then the student record. Without
    // any id there is no centre to ask and the task ends.
    QString franchiseId = nonEmptyOr(m_state.franchiseId);
    if (franchiseId.isEmpty())
        franchiseId = nonEmptyOr(m_arguments.franchiseId);
    if (franchiseId.isEmpty())
        franchiseId = textOf(m_state.student.value(QStringLiteral("franchise_id"))).trimmed();
    if (franchiseId.isEmpty())
        co_return;

    const QPointer<LessonLaunchRefresh> self(this);
    const QPointer<QObject> owner = m_owner;
    try {
        const std::optional<CentreStoryLoad> load =
            co_await centreStories().loadStory(franchiseId, m_state.language, m_state.level, story);
        if (!self || !owner || !load)
            co_return;
        // Only gaps are filled: with splPath already set, a load that brings all three paths
        // supplies just the text and bgp paths. The test comes after the wait, so a path set
        // meanwhile is kept as well.
        if (!m_state.txtPath)
            m_state.txtPath = load->txtPath;
        if (!m_state.bgpPath)
            m_state.bgpPath = load->bgpPath;
        if (!m_state.splPath)
            m_state.splPath = load->splPath;
        const QString name = load->meta.name.trimmed();
        // An empty label counts as missing and is filled, but a blank story name is never taken.
        if ((!m_state.storyLabel || m_state.storyLabel->isEmpty()) && !name.isEmpty())
            m_state.storyLabel = name;
        qCInfo(lcPlay).noquote() << QStringLiteral("📚 Using centre story files %1 (SPL: %2)")
                                        .arg(m_state.txtPath.value_or(QString()),
                                             m_state.splPath.value_or(QStringLiteral("none")));
    } catch (...) {
        qCWarning(lcPlay).noquote() << QStringLiteral("⚠️ Could not resolve centre story files: ")
                                           + describeError(std::current_exception());
    }
}

// Each setting is looked up in the lesson overrides, then in the student record, then in `base`.
// For a home task the service is not asked and `base` keeps its default values.
QCoro::Task<> LessonLaunchRefresh::loadNarrationSettingsForStudent(QString slug)
{
    StudentNarrationSettings base;
    if (!isHomeTask()) {
        const QPointer<LessonLaunchRefresh> self(this);
        const QPointer<QObject> owner = m_owner;
        base = co_await settingsService().getNarrationSettings(slug);
        if (!self || !owner)
            co_return;
    }
    const QVariantMap overrides = effectiveOverrides();
    // A reference into the state is enough, since no wait follows that could change the record.
    const QVariantMap &record = m_state.student;

    const QVariant enabledOverride = overrides.value(QStringLiteral("narrationEnabled"));
    const QVariant enabledRecord = record.value(QStringLiteral("narration_enabled"));
    if (isLessonSettingPresent(enabledOverride))
        m_state.narrationEnabled = LessonSettingsResolver::truthy(enabledOverride);
    else if (isLessonSettingPresent(enabledRecord))
        m_state.narrationEnabled = LessonSettingsResolver::truthy(enabledRecord);
    else
        m_state.narrationEnabled = base.narrationEnabled;

    // A blank override counts as absent: override "  " and record "af" give "af".
    m_state.narrationLanguage = nonBlankLaunchText(overrides.value(QStringLiteral("narrationLanguage")))
                                    .value_or(nonBlankLaunchText(record.value(QStringLiteral("narration_language")))
                                                  .value_or(base.narrationLanguage));
    // Text that is not a whole number falls through too: override "fast", record 110 and base 90
    // give 110.
    m_state.preferredWpm = launchIntegerOf(overrides.value(QStringLiteral("preferredWpm")))
                               .value_or(launchIntegerOf(record.value(QStringLiteral("preferred_wpm"))).value_or(base.preferredWpm));

    qCInfo(lcPlay).noquote() << QStringLiteral("PLAY NARRATION enabled=%1")
                                    .arg(m_state.narrationEnabled ? QStringLiteral("true") : QStringLiteral("false"));
    qCInfo(lcPlay).noquote() << QStringLiteral("PLAY NARRATION language=%1").arg(m_state.narrationLanguage);
    qCInfo(lcPlay).noquote() << QStringLiteral("PLAY NARRATION preferredWpm=%1").arg(m_state.preferredWpm);
}

// Lists centre stories first, in the order they arrive, then the built-in ones sorted by name.
// Each source has its own try block, so a failure of one still leaves the slugs of the other.
QCoro::Task<QStringList> LessonLaunchRefresh::loadStorySlugsForLevel(QString level)
{
    QStringList result;
    QSet<QString> seen;
    // Copied before the first wait. No member is read after it, so this task needs no life check.
    const QString language = m_state.language;
    QString franchiseId = nonEmptyOr(m_state.franchiseId);
    if (franchiseId.isEmpty())
        franchiseId = textOf(m_state.student.value(QStringLiteral("franchise_id"))).trimmed();

    if (!franchiseId.isEmpty()) {
        try {
            const QList<CentreStoryMeta> stories =
                m_services.listCentreStories ? co_await m_services.listCentreStories(franchiseId, language, level)
                                             : co_await centreStories().listStories(franchiseId, language, level);
            for (const CentreStoryMeta &meta : stories) {
                // Compared in upper case but returned as the centre wrote it, with the first
                // spelling kept: "Fox" followed by "FOX" gives just "Fox".
                const QString upper = meta.slug.toUpper();
                if (seen.contains(upper))
                    continue;
                seen.insert(upper);
                result << meta.slug;
            }
        } catch (...) {
            qCWarning(lcPlay).noquote() << QStringLiteral("⚠️ Failed to load centre story slugs: ")
                                               + describeError(std::current_exception());
        }
    }

    try {
        // Level "3" gives assets/VLAK3/ when the language contains "afr" and assets/LEVEL3/
        // otherwise. The closing slash keeps level 1 from matching the folder of level 10.
        const QString folder = QStringLiteral("assets/")
                               + (language.toLower().contains(QLatin1String("afr")) ? QStringLiteral("VLAK")
                                                                                    : QStringLiteral("LEVEL"))
                               + level + QLatin1Char('/');
        const QStringList keys = co_await AssetManifestCache::assetKeys();
        QStringList builtIn;
        for (const QString &key : keys) {
            if (!key.startsWith(folder) || !key.endsWith(QLatin1String(".spl"), Qt::CaseInsensitive))
                continue;
            const QString name = key.mid(key.lastIndexOf(QLatin1Char('/')) + 1);
            // Cuts the four characters of ".spl", so assets/LEVEL1/fox.spl gives "FOX". Upper case
            // makes the name comparable with the entries of `seen`.
            builtIn << name.left(name.size() - 4).toUpper();
        }
        builtIn.removeDuplicates();
        std::sort(builtIn.begin(), builtIn.end());
        // A built-in story with the name of a centre story is left out, so the centre's entry
        // stands for both.
        for (const QString &slug : std::as_const(builtIn)) {
            if (seen.contains(slug))
                continue;
            seen.insert(slug);
            result << slug;
        }
    } catch (...) {
        qCWarning(lcPlay).noquote() << QStringLiteral("⚠️ Failed to load asset story slugs: ")
                                           + describeError(std::current_exception());
    }
    co_return result;
}

#include "moc_lesson_launch_refresh.cpp"

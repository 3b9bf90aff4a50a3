/*
 * Runs one lesson without widgets, from opening arguments to disposal, with the parts it creates
 * working on one shared state record. The launch merges opening arguments, route arguments and
 * lesson overrides, finds the learner's record, resolves settings and progress, then ends loading
 * and signals a redraw. Audio, section start, section launches, writing dialogs and finish are
 * built on first use and reach the page and navigator through hooks. The launch runs once, and
 * disposal turns those hooks' open checks false. Coroutines here can be suspended when the
 * controller is destroyed, so they recheck a guarded pointer or work on local copies.
 */
#include "features/lessons/player/vadu_zizovu_controller.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "platform/routing/navigator.h"
#include "core/values/lesson_sections.h"
#include "data/database/learner_rows.h"
#include "features/rewards/ledger/rewards/lesson_reward_coordinator.h"
#include "features/lessons/player/activities/eye_kinetics_screen.h"
#include "features/lessons/player/lesson_finish.h"
#include "features/lessons/player/lesson_launch_refresh.h"
#include "features/lessons/player/lesson_section_launches.h"
#include "features/lessons/player/lesson_section_start.h"
#include "features/lessons/player/lesson_settings_resolver.h"
#include "features/lessons/player/lesson_writing_and_adjust.h"
#include "features/lessons/player/state/lesson_progress_store.h"
#include "features/lessons/player/state/play_progress_controller.h"
#include "features/services/game_kit/common/game_audio_controller.h"
#include "platform/preferences.h"
#include "features/services/app_services/arcade_audio_service.h"
#include "features/services/app_services/student_presence.h"
#include "features/services/app_services/student_settings_service.h"
#include "core/utils/json_read.h"

// eye_kinetics_screen.h keeps a QPointer to QComboBox, which it only declares.
#include <QComboBox>
#include <QJsonObject>

namespace {

// A JSON-like map from a route argument or an override value; anything else is none.
std::optional<QVariantMap> vzMapOf(const QVariant &value)
{
    // The stored type is compared exactly, with no conversion: a JSON text string or a list gives
    // none even if its content could be read as a map.
    if (value.typeId() == QMetaType::QVariantMap)
        return value.toMap();
    if (value.typeId() == QMetaType::QJsonObject)
        return value.toJsonObject().toVariantMap();
    return std::nullopt;
}

// The text of the first key present (not null) in `map`.
std::optional<QString> vzFirstPresent(const QVariantMap &map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QVariant value = map.value(QLatin1String(key));
        // A JSON null arrives as a valid but null variant, so both checks are needed. With
        // {"homeTaskId": null, "taskId": 7} the first key is skipped and the text of 7 is
        // returned. An empty string counts as present and ends the search.
        if (value.isValid() && !value.isNull())
            return textOf(value);
    }
    return std::nullopt;
}

} // namespace

const QString VaduZizovuController::kStudentMissingMessage =
    QStringLiteral("Student data missing on this device. Please sync again.");

VaduZizovuController::VaduZizovuController(VaduZizovuArguments arguments, QObject *page, AudioFactory audioFactory,
                                           Preferences *preferences, QObject *parent,
                                           std::chrono::milliseconds lessonReceiptLimit)
    : QObject(parent)
    , m_arguments(std::move(arguments))
    , m_page(page)
    , m_preferences(preferences ? preferences : &Preferences::instance())
    , m_lessonReceiptLimit(lessonReceiptLimit)
{
    // The state is filled before the parts below are created over it. It is also declared ahead of
    // them in the class, so it is destroyed after them.
    m_state.studentId = m_arguments.studentId;
    m_state.isDoAtHome = m_arguments.isDoAtHome;
    m_state.franchiseId = m_arguments.franchiseId;
    m_state.assignmentDay = m_arguments.assignmentDay;
    m_state.assignmentSlot = m_arguments.assignmentSlot;
    m_state.storyLabel = m_arguments.storyLabel;
    m_state.lessonStartedAt = Clock::now();

    m_steps = std::make_unique<LessonProgressStore>(m_state, *m_preferences);
    m_resolver = std::make_unique<LessonSettingsResolver>(m_state);
    // The launch refresh reads settings through the player's own service, on the player's preferences.
    m_studentSettingsService = std::make_shared<StudentSettingsService>(StudentSettingsService::Sources{}, m_preferences);
    LessonLaunchServices services;
    services.preferences = m_preferences;
    services.settings = m_studentSettingsService;
    m_launchRefresh = std::make_unique<LessonLaunchRefresh>(
        m_state, page, LessonLaunchArguments{m_arguments.lessonOverrides, m_arguments.franchiseId}, services);
    connect(m_launchRefresh.get(), &LessonLaunchRefresh::rebuildRequested, this, &VaduZizovuController::stateChanged);
    m_presence = std::make_unique<StudentPresence>(QStringLiteral("lesson"));
    m_arcadeAudio = audioFactory ? audioFactory() : ArcadeAudioService::forLesson();
}

// Defaulted here rather than in the header because the unique pointers hold types the header only
// declares, and deleting them needs the full definitions.
VaduZizovuController::~VaduZizovuController() = default;

GameAudioController &VaduZizovuController::lessonAudio()
{
    // Created once, so the change signal is connected only once and each user shares the same
    // music controller.
    if (!m_lessonAudio) {
        m_lessonAudio = GameAudioController::forLesson(m_arcadeAudio, m_preferences);
        connect(m_lessonAudio.get(), &GameAudioController::changed, this, &VaduZizovuController::stateChanged);
    }
    return *m_lessonAudio;
}

LessonSectionStart &VaduZizovuController::sectionStart()
{
    // The hooks may capture the bare controller because it owns the section start. They ask for
    // the navigator on every call, so a navigator source set after this point still takes effect.
    // Building the section start also creates the lesson audio if nothing has used it yet.
    if (!m_sectionStart) {
        LessonSectionStartHooks hooks;
        hooks.isOpen = [this] { return isLive(); };
        hooks.rebuild = [this] { Q_EMIT stateChanged(); };
        hooks.startLaunchRefresh = [this] { m_launchRefresh->startLaunchRefresh(); };
        hooks.navigator = [this] { return currentNavigator(); };
        m_sectionStart = std::make_unique<LessonSectionStart>(m_state, *m_steps, lessonAudio(), std::move(hooks),
                                                              LessonRewardCoordinator(true));
    }
    return *m_sectionStart;
}

LessonSectionLaunches &VaduZizovuController::sectionLaunches()
{
    if (!m_sectionLaunches) {
        LessonSectionLaunchHooks hooks;
        hooks.isOpen = [this] { return isLive(); };
        hooks.navigator = [this] { return currentNavigator(); };
        hooks.eyeKineticsPage = [this](const QVariantMap &arguments, SectionSubmitAction onCompleted) -> QWidget * {
            // Checked when the page is requested, not when the hook is made, so a factory set
            // after the first use of the launches is still honoured.
            if (m_eyeKineticsPage)
                return m_eyeKineticsPage(arguments, std::move(onCompleted));
            return new EyeKineticsScreen(arguments, std::move(onCompleted));
        };
        m_sectionLaunches = std::make_unique<LessonSectionLaunches>(m_state, *m_steps, sectionStart(), std::move(hooks));
    }
    return *m_sectionLaunches;
}

LessonWritingAndAdjust &VaduZizovuController::writingAndAdjust()
{
    if (!m_writingAndAdjust) {
        LessonWritingHooks hooks;
        hooks.isOpen = [this] { return isLive(); };
        hooks.dialogParent = [this]() -> QWidget * { return currentNavigator(); };
        // Pulls in the section start and section launches, creating them if needed, so all three
        // work with the same instances.
        m_writingAndAdjust = std::make_unique<LessonWritingAndAdjust>(m_state, *m_steps, sectionStart(), sectionLaunches(),
                                                                      std::move(hooks));
    }
    return *m_writingAndAdjust;
}

LessonRewardCoordinator &VaduZizovuController::lessonRewards()
{
    // The coordinator belongs to the section start, so asking for rewards first builds that part
    // as well.
    return sectionStart().rewards();
}

StudentSettingsService &VaduZizovuController::studentSettingsService()
{
    return *m_studentSettingsService;
}

bool VaduZizovuController::isOpen() const
{
    if (!isLive())
        return false;
    const auto *widget = qobject_cast<const QWidget *>(m_page.data());
    // A page that is not a widget makes the cast give null and counts as open, because there is no
    // mounting to check.
    return !widget || Navigator::isMounted(widget);
}

QCoro::Task<> VaduZizovuController::finish(bool arcade)
{
    if (!m_finish) {
        LessonFinishHooks hooks;
        hooks.isOpen = [this] { return isOpen(); };
        hooks.rebuild = [this] { Q_EMIT stateChanged(); };
        hooks.navigator = [this] { return currentNavigator(); };
        hooks.page = [this] { return qobject_cast<QWidget *>(m_page.data()); };
        m_finish = std::make_unique<LessonFinish>(*this, std::move(hooks), m_lessonReceiptLimit);
    }
    // The finish part is kept between calls, so finishing into the arcade and a later closing
    // finish go through the same object. Its task is handed straight to the caller.
    return m_finish->finish(arcade);
}

QCoro::Task<> VaduZizovuController::launch(QVariant routeArguments)
{
    // Tested and set before the first wait, so a second call made while the first is suspended
    // returns at once. The flag is not cleared here on failure, so a failed launch is not repeated
    // by calling again.
    if (m_state.launched)
        co_return;
    m_state.launched = true;
    // The controller can be destroyed during any wait below. After each one this pointer is tested
    // before a member is touched; without that the resumed coroutine would use freed memory.
    QPointer<VaduZizovuController> self(this);

    const std::optional<QVariantMap> args = vzMapOf(routeArguments);
    m_state.isDoAtHome = m_arguments.isDoAtHome;
    m_state.franchiseId = m_arguments.franchiseId;
    m_state.assignmentDay = m_arguments.assignmentDay;
    m_state.assignmentSlot = m_arguments.assignmentSlot;
    m_state.homeTaskId = m_arguments.assignmentId;

    std::optional<QVariantMap> record;
    QString studentId;
    if (args) {
        // Only a real boolean counts: the text "true" or the number 1 is ignored. The results are
        // joined with or, so the route can switch home mode on but a false there cannot switch it
        // off.
        const auto isTrue = [&](const char *key) {
            const QVariant value = args->value(QLatin1String(key));
            return value.typeId() == QMetaType::Bool && value.toBool();
        };
        m_state.isDoAtHome = m_state.isDoAtHome || isTrue("isDoAtHome") || isTrue("doAtHome");
        if (auto value = vzFirstPresent(*args, {"franchiseId"}))
            m_state.franchiseId = value;
        if (auto value = vzFirstPresent(*args, {"assignmentDay"}))
            m_state.assignmentDay = value;
        if (auto value = vzFirstPresent(*args, {"assignmentSlot"}))
            m_state.assignmentSlot = value;
        if (auto value = vzFirstPresent(*args, {"homeTaskId", "taskId", "assignmentId"}))
            m_state.homeTaskId = value;
        if (auto value = vzFirstPresent(*args, {"storyLabel"}))
            m_state.storyLabel = value;
        record = vzMapOf(args->value(QStringLiteral("student")));
        // The route's learner wins over the constructor's, which is used only when none of the
        // three keys is present.
        studentId = vzFirstPresent(*args, {"student_slug", "slug", "studentNumber"}).value_or(m_arguments.studentId);
    } else {
        studentId = m_arguments.studentId;
        if (m_arguments.storyLabel)
            m_state.storyLabel = m_arguments.storyLabel;
    }
    m_state.studentId = studentId;

    // Overrides are read after the route, so their task id wins: route taskId 5 with override id 9
    // leaves 9. For the learner record it is the reverse, and the override's record is used only
    // when the route had none.
    if (const auto &overrides = m_arguments.lessonOverrides) {
        if (auto value = vzFirstPresent(*overrides, {"homeTaskId", "taskId", "assignmentId", "id"}))
            m_state.homeTaskId = value;
        if (!record)
            record = vzMapOf(overrides->value(QStringLiteral("student")));
    }

    if (!record && !studentId.isEmpty()) {
        try {
            // A failed query is logged and leaves the record empty, so it ends in the same missing
            // learner branch as a query that finds no rows.
            const QList<QVariantMap> rows = co_await LearnerRows::getStudentBySlug(studentId);
            if (!rows.isEmpty())
                record = rows.first();
        } catch (const std::exception &error) {
            qCWarning(lcPlay).noquote() << QStringLiteral("Failed to load student by slug: ")
                                               + QString::fromUtf8(error.what());
        }
        // Placed after the try block so that it covers both the successful and the failed query.
        if (!self)
            co_return;
    }

    if (record) {
        try {
            record = co_await ensureLocalStudent(*record);
        } catch (...) {
            // The record could not be kept on the device: the lesson cannot go on with it.
            if (!self)
                co_return;
            ErrorZone::handle(std::current_exception());
            endLoadingWithoutStudent();
            co_return;
        }
        if (!self)
            co_return;
    }

    // Reached when the learner id is empty, the lookup failed or no row matched.
    if (!record) {
        qCWarning(lcPlay).noquote() << QStringLiteral("⚠️ VaduZizovu: No local student data for slug ") + studentId;
        endLoadingWithoutStudent();
        co_return;
    }

    // The record enters the state first, since the franchise and section lookups below read it
    // from there.
    m_state.student = *record;
    m_presence->start(m_state.resolvedStudentSlug());
    if (!m_state.franchiseId)
        m_state.franchiseId = textOf(m_state.student.value(QStringLiteral("franchise_id")));

    const bool overridesGiven = m_arguments.lessonOverrides.has_value();
    // Settings are layered: base values, then the choices saved in the file, then the lesson
    // overrides, applied last so that they win over both.
    m_resolver->resolveBaseSettings(routeArguments, overridesGiven);
    const LessonSettingsResolver::SavedFileChoices choices = co_await m_resolver->readSavedFileChoices();
    if (!self)
        co_return;
    m_resolver->applySavedFileChoices(choices);
    m_resolver->applyLessonOverrides(m_arguments.lessonOverrides);

    // The online list takes precedence; when it is absent or null the lessonSections entry of the
    // same record is parsed instead.
    const QVariant onlineSections = m_state.student.value(QStringLiteral("online_lesson_sections"));
    m_state.lessonSections = parseLessonSections(onlineSections.isValid() && !onlineSections.isNull()
                                                     ? onlineSections
                                                     : m_state.student.value(QStringLiteral("lessonSections")));

    std::optional<QString> sessionId = m_arguments.sessionId;
    if (args) {
        if (auto value = vzFirstPresent(*args, {"session_id", "sessionId"}))
            sessionId = value;
    }
    // The saved lesson first: one left in the middle resumes with its sections done.
    m_resolver->applyLessonOverrides(m_arguments.lessonOverrides);
    co_await m_steps->loadProgress();
    if (!self)
        co_return;
    // A blank id such as "  " is treated as no session, leaving the progress just loaded
    // untouched. Otherwise the resumed or started session is saved at once, before the page is
    // shown as ready.
    if (sessionId && !sessionId->trimmed().isEmpty()) {
        m_steps->progressCtrl()->resumeOrStart(*sessionId);
        co_await m_steps->saveProgress();
        if (!self)
            co_return;
    }
    // Applied again after the progress steps, so the overrides have the last word before the page
    // redraws.
    m_resolver->applyLessonOverrides(m_arguments.lessonOverrides);

    m_launchRefresh->startLaunchRefresh();

    // Loading ends only after the last wait of the launch, so the redraw sees settings, sections
    // and progress together.
    m_state.loading = false;
    Q_EMIT stateChanged();

    // Runs apart from the launch, which does not wait for it. The lambda captures nothing and
    // takes the coordinator and learner by value: the coroutine keeps its own copies, whereas
    // captures would vanish with the temporary lambda at the first suspension.
    ErrorZone::launch(
        [](LessonRewardCoordinator rewards, QString learner) -> QCoro::Task<> {
            try {
                co_await rewards.recover(learner);
            } catch (...) {
                // Unsettled rewards are tried again by the next recovery.
            }
        }(lessonRewards(), m_state.resolvedStudentSlug()));
}

// Stores the record on the device and reads it back joined with the stored row. A record without
// any id is returned unchanged and is not stored. Errors pass to the launch, which ends loading
// without a learner.
QCoro::Task<std::optional<QVariantMap>> VaduZizovuController::ensureLocalStudent(QVariantMap record)
{
    const QString id = vzFirstPresent(record, {"slug", "student_slug", "studentNumber"}).value_or(QString());
    if (id.isEmpty())
        co_return record;
    // Members are read only here, before the first wait; the rest uses locals, so the coroutine
    // can finish even if the controller is gone.
    QString franchise = m_state.franchiseId.value_or(QString());
    if (franchise.isEmpty())
        franchise = vzFirstPresent(record, {"franchise_id", "franchiseId"}).value_or(QString());

    co_await LearnerRows::upsertStudentFromApi(record, franchise);
    const std::optional<QVariantMap> row = co_await LearnerRows::getStudentByNumber(id);
    if (!row || row->isEmpty())
        co_return record;
    QVariantMap merged = *row;
    // Incoming values replace stored ones and stored-only keys survive: a row {name: A, level: 2}
    // with a record {level: 3} gives {name: A, level: 3}.
    for (auto it = record.cbegin(); it != record.cend(); ++it)
        merged.insert(it.key(), it.value());
    co_return merged;
}

void VaduZizovuController::endLoadingWithoutStudent()
{
    // With the page gone there is nobody to tell, so the state stays as it is and neither signal
    // is sent.
    if (!isShown())
        return;
    m_state.loading = false;
    Q_EMIT stateChanged();
    Q_EMIT studentMissing();
}

void VaduZizovuController::appLifecycleChanged(Qt::ApplicationState state)
{
    m_state.appInForeground = state == Qt::ApplicationActive;
    // Returning to the foreground is not enough: while a section is launching or the lesson is
    // finishing, the music is told to be inactive.
    const bool active = m_state.appInForeground && !m_state.launchingSection && !m_state.finishing;
    ErrorZone::launch(lessonAudio().setActive(active), this);
}

QCoro::Task<> VaduZizovuController::dispose(std::function<void()> unregister)
{
    if (m_disposed)
        co_return;
    // Set before any wait, so a repeated call returns at once and the hooks' open checks fail from
    // here on.
    m_disposed = true;
    m_presence->dispose();
    // Lifecycle notices stop before the music closes, otherwise one arriving during the close
    // could ask the audio to become active again.
    if (unregister)
        unregister();
    // Local shared copies keep both objects alive through the waits. Nothing after this point
    // touches a member, which lets the task outlive the controller. The lesson audio is null if it
    // was never used, and is not created just to be closed.
    std::shared_ptr<ArcadeAudioService> audio = m_arcadeAudio;
    std::shared_ptr<GameAudioController> lessonAudioRef = m_lessonAudio;
    if (lessonAudioRef) {
        SharedResult<> closed = lessonAudioRef->close();
        try {
            // A failing close is swallowed so that the service below is still disposed.
            co_await closed;
        } catch (...) {
            // The music is stopped either way once the service goes.
        }
    }
    co_await audio->dispose();
    if (lessonAudioRef)
        lessonAudioRef->dispose();
}

#include "moc_vadu_zizovu_controller.cpp"

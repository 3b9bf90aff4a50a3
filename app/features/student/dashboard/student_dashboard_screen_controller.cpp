/*
 * Holds the dashboard screen's state between the widgets and the learner's
 * StudentDashboardController, which is watched through a provider handle. Controller changes
 * arrive in controllerChanged, which emits redraw; widgets then read state(), a snapshot that
 * moves forward when markDrawn is called. Journey sections and the ticket group are staged here
 * first and written to the controller just before a save. Coroutines that save, play or open an
 * activity copy the handle to keep the controller alive, and check a QPointer to this object after
 * waiting, since the screen may close meanwhile.
 */
#include "features/student/dashboard/student_dashboard_screen_controller.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "core/values/lesson_sections.h"
#include "data/database/learner_rows.h"
#include "data/database/result_rows.h"
#include "features/student/dashboard/state/student_dashboard_catalogues.h"
#include "features/lessons/player/vadu_zizovu.h"
#include "features/student/dashboard/zoralune_views.h"
#include "kit/ui/reduced_motion.h"
#include "core/async.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QSet>

#include <qcoro/qcorotimer.h>

#include <atomic>
#include <chrono>

namespace {

std::optional<QString> screenText(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// Missing and null columns both become JSON null, so a key inserted with this value is still
// present in the object.
QJsonValue overrideValue(const QVariantMap &record, const QString &key)
{
    const QVariant value = record.value(key);
    if (!value.isValid() || value.isNull())
        return QJsonValue(QJsonValue::Null);
    return QJsonValue::fromVariant(value);
}

} // namespace

// Names whose targets the constructor creates up front. guideControl looks here before its own
// map, so these names resolve to the fixed target.
const QStringList StudentDashboardScreenController::kFixedGuideKeys = {
    QStringLiteral("root"),     QStringLiteral("identity"), QStringLiteral("stats"),    QStringLiteral("missionControl"),
    QStringLiteral("storyPlanet"), QStringLiteral("sendHome"), QStringLiteral("save"), QStringLiteral("evaluate"),
    QStringLiteral("hero"),     QStringLiteral("report"),
};

QString DashboardCatalogueSource::mapSightWordsFileForLanguage(const std::optional<QString> &current, const QString &language)
{
    return StudentDashboardCatalogues::mapSightWordsFileForLanguage(current, language);
}

// Names that guideTargets publishes unchanged. Their targets are made on first use by
// guideControl, so a widget can attach to one before or after the guide asks for it.
const QStringList StudentDashboardScreenController::kGuideControlNames = {
    QStringLiteral("refresh"),
    QStringLiteral("dataReading"),
    QStringLiteral("dataComp"),
    QStringLiteral("dataSpelling"),
    QStringLiteral("dataPerceptReading"),
    QStringLiteral("dataPerceptSpelling"),
    QStringLiteral("dataMissions"),
    QStringLiteral("dataXp"),
    QStringLiteral("language"),
    QStringLiteral("level"),
    QStringLiteral("story"),
    QStringLiteral("readingSpeed"),
    QStringLiteral("readingTest"),
    QStringLiteral("readingMode"),
    QStringLiteral("spellingSpeed"),
    QStringLiteral("perceptReadingFile"),
    QStringLiteral("perceptReadingTest"),
    QStringLiteral("perceptReadingSpeed"),
    QStringLiteral("perceptSpellingFile"),
    QStringLiteral("perceptCategory"),
    QStringLiteral("perceptGroup"),
    QStringLiteral("perceptSpellingSpeed"),
    QStringLiteral("sightFile"),
    QStringLiteral("sightSpeed"),
    QStringLiteral("hangmanLevel"),
    QStringLiteral("ticketMode"),
    QStringLiteral("ticketGroup"),
    QStringLiteral("ticketSpeed"),
    QStringLiteral("builder"),
};

// The order matters: m_args needs the stored student data, and the provider watch needs m_args.
// The language is recorded last, so the first change signal is not mistaken for a language switch.
StudentDashboardScreenController::StudentDashboardScreenController(QVariantMap studentData, QObject *parent,
                                                                   std::chrono::milliseconds guideSettleDelay)
    : QObject(parent), m_studentData(std::move(studentData)), m_guideSettleDelay(guideSettleDelay)
{
    m_args = StudentDashboardArgs{slugFor(m_studentData), m_studentData};
    m_stagedTicketGroup.reset();
    m_nameText = screenText(m_studentData, QStringLiteral("name")).value_or(QString());
    for (const QString &key : kFixedGuideKeys)
        m_fixed.insert(key, CoachmarkTargetKey::create(key));
    m_catalogues = new DashboardCatalogueSource(this);
    m_centreEvaluations = defaultCentreEvaluations();
    m_handle = studentDashboardControllerProvider().watch(m_args);
    // The handle's value may now be a different controller, so the new one is attached before its
    // state is processed.
    connect(m_handle.get(), &AutoDisposeEntryBase::changed, this, [this] {
        attachController();
        controllerChanged();
    });
    attachController();
    // With no controller yet, m_lastLanguage stays empty, and the first controllerChanged that
    // finds one simply records the language.
    if (StudentDashboardController *c = controller())
        m_lastLanguage = c->state().selectedLanguage;
}

StudentDashboardScreenController::~StudentDashboardScreenController() = default;

// Returns the learner's own slug, or a made-up one for an unsaved learner so the provider still
// has a distinct key. The first such call gives "__new_1_" followed by the time in microseconds.
QString StudentDashboardScreenController::slugFor(const QVariantMap &studentData)
{
    const QString slug = screenText(studentData, QStringLiteral("slug")).value_or(QString());
    if (!slug.isEmpty())
        return slug;
    // The counter keeps two unsaved learners apart even when both are opened within the same
    // microsecond; being atomic, it never hands out the same number to two threads.
    static std::atomic<quint64> serial{0};
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    return QStringLiteral("__new_%1_%2").arg(++serial).arg(micros);
}

// Null while the provider has no value, for instance while loading, so callers test the result
// each time.
StudentDashboardController *StudentDashboardScreenController::controller() const
{
    if (const auto *value = m_handle->value().valueOrNull())
        return value->get();
    return nullptr;
}

// Connects to a controller once. Comparing with m_attached matters because this runs on each
// handle change, and a second connection would run controllerChanged twice per signal.
void StudentDashboardScreenController::attachController()
{
    StudentDashboardController *c = controller();
    if (!c || c == m_attached)
        return;
    m_attached = c;
    connect(c, &StudentDashboardController::changed, this, &StudentDashboardScreenController::controllerChanged);
}

// Brings name and language in line with the controller, then asks for a redraw. A language switch
// also moves the catalogues and the advanced percept story to the new language.
void StudentDashboardScreenController::controllerChanged()
{
    StudentDashboardController *c = controller();
    if (!c)
        return;
    const StudentDashboardState &current = c->state();
    const QString name = current.student.value(QStringLiteral("name")).toString();
    // An empty name in the student row never clears the text held here, and an unchanged name
    // emits nothing.
    if (!name.isEmpty() && name != m_nameText) {
        m_nameText = name;
        Q_EMIT nameTextChanged(name);
    }
    if (m_lastLanguage && *m_lastLanguage != current.selectedLanguage) {
        // Copied and recorded before the calls below. If setting the story signals a change, the
        // nested controllerChanged finds the language already matching and does not enter this
        // block again.
        const QString language = current.selectedLanguage;
        m_lastLanguage = language;
        if (m_catalogues)
            m_catalogues->languageChanged(language);
        // The story file belongs to a language, so the selected one is mapped to its counterpart
        // in the new language.
        c->setAdvPerceptStory(
            DashboardCatalogueSource::mapSightWordsFileForLanguage(current.selectedPerceptSpellingAdvStory, language));
        Q_EMIT languageChanged(language);
    }
    m_lastLanguage = c->state().selectedLanguage;
    Q_EMIT redraw();
}

// Prefers the snapshot taken by markDrawn, then the live controller, then an empty state. After
// the first draw it therefore reports what the screen shows, which can lag behind the controller
// until the next markDrawn.
const StudentDashboardState &StudentDashboardScreenController::state() const
{
    if (m_drawn)
        return *m_drawn;
    if (StudentDashboardController *c = controller())
        return c->state();
    // Static because the method returns a reference, which must stay valid after the call.
    static const StudentDashboardState empty;
    return empty;
}

// Takes a new snapshot for state() and then has the catalogues load what they need. Without a
// controller the earlier snapshot is kept.
void StudentDashboardScreenController::markDrawn()
{
    if (StudentDashboardController *c = controller())
        m_drawn = c->state();
    if (m_catalogues) {
        m_catalogues->ensureStoryFiles();
        m_catalogues->ensurePerceptLists();
        m_perceptCataloguesReady = true;
    }
}

// Deletes the current source and takes ownership of the new one by becoming its parent. Null is
// accepted and leaves the screen with no catalogues, which is why other methods test m_catalogues.
void StudentDashboardScreenController::setCatalogues(DashboardCatalogueSource *catalogues)
{
    delete m_catalogues.data();
    m_catalogues = catalogues;
    if (catalogues) {
        catalogues->setParent(this);
        connect(catalogues, &DashboardCatalogueSource::changed, this, &StudentDashboardScreenController::redraw);
    }
}

// Looks for the sections in three places: the staged choice, the saved student column, then the
// default order. A saved value that does not parse falls through to the default.
QStringList StudentDashboardScreenController::journeySections() const
{
    if (m_stagedJourney)
        return *m_stagedJourney;
    const QVariant saved = state().student.value(QStringLiteral("online_lesson_sections"));
    if (saved.isValid() && !saved.isNull()) {
        if (const std::optional<QStringList> parsed = parseLessonSections(saved))
            return *parsed;
    }
    return lessonSectionOrder();
}

// Adds or removes one section and stages the result. Unticking the last one is refused: nothing is
// staged, and false is returned.
bool StudentDashboardScreenController::setJourneySection(const QString &id, bool ticked)
{
    QSet<QString> chosen;
    for (const QString &section : journeySections())
        chosen.insert(section);
    if (ticked)
        chosen.insert(id);
    else
        chosen.remove(id);
    if (chosen.isEmpty()) {
        Q_EMIT message(QStringLiteral("Keep at least one activity in the Play Journey."));
        // The redraw puts the checkbox back, since the user has already unticked it while the
        // staged list still holds the section.
        Q_EMIT redraw();
        return false;
    }
    // QSet has no order, so the list is rebuilt by walking the standard order. If that order is A,
    // B, C and C is ticked while A is chosen, the result is A, C whatever the click order.
    QStringList ordered;
    for (const QString &section : lessonSectionOrder()) {
        if (chosen.contains(section))
            ordered.append(section);
    }
    m_stagedJourney = ordered;
    Q_EMIT redraw();
    return true;
}

// Hands the sections to the controller so that the next save includes them. saveSettings and play
// call it first. With nothing staged it passes on the saved or default list.
void StudentDashboardScreenController::stageJourneySelection()
{
    if (StudentDashboardController *c = controller())
        c->setLessonSections(QVariant(journeySections()));
}

// Passing nullopt drops the staged choice, and effectiveTicketGroup then follows the state again.
void StudentDashboardScreenController::setStagedTicketGroup(const std::optional<QString> &group)
{
    m_stagedTicketGroup = group;
    Q_EMIT redraw();
}

// A staged group wins whenever one is set, even if it is an empty text; the state's group applies
// only when nothing is staged.
QString StudentDashboardScreenController::effectiveTicketGroup() const
{
    return m_stagedTicketGroup.value_or(state().selectedTicketGroup);
}

// Returns the same target for a name on each call, creating it the first time. "level" is not a
// fixed key, so it gets a target keyed "student-guide-level".
CoachmarkTarget StudentDashboardScreenController::guideControl(const QString &name)
{
    if (const CoachmarkTarget fixed = m_fixed.value(name))
        return fixed;
    CoachmarkTarget &key = m_controls[name];
    if (!key)
        key = CoachmarkTargetKey::create(QStringLiteral("student-guide-") + name);
    return key;
}

// Panels have a map of their own, so a panel and a control with the same name are separate targets
// and do not take each other's widget.
CoachmarkTarget StudentDashboardScreenController::guidePanel(const QString &name)
{
    CoachmarkTarget &key = m_panels[name];
    if (!key)
        key = CoachmarkTargetKey::create(QStringLiteral("student-guide-") + name);
    return key;
}

// Collects the targets the help guide can point at and the callback it uses to open a section.
// Targets can be handed out before a widget is attached to them.
StudentDashboardGuideTargets StudentDashboardScreenController::guideTargets()
{
    // The guide's names for the controls the screen keys from the start.
    static const QList<std::pair<const char *, const char *>> fixedNames = {
        {"avatar", "identity"}, {"stats", "stats"},       {"play", "hero"},    {"save", "save"},
        {"home", "sendHome"},   {"evaluate", "evaluate"}, {"report", "report"},
    };
    StudentDashboardGuideTargets targets;
    for (const auto &[name, fixed] : fixedNames)
        targets.keys.insert(QString::fromLatin1(name), m_fixed.value(QString::fromLatin1(fixed)));
    for (const QString &name : kGuideControlNames)
        targets.keys.insert(name, guideControl(name));
    // The lambda is not itself a coroutine: it returns a task made elsewhere. Its captures are
    // therefore not needed once it has returned. If the controller is gone, the guide still gets a
    // task it can await.
    targets.revealSection = [self = QPointer<StudentDashboardScreenController>(this)](QString section) -> QCoro::Task<> {
        if (self)
            return self->revealGuideSection(std::move(section));
        return yieldToEventLoop();
    };
    return targets;
}

namespace {

// Gives the layout one event-loop turn, then waits for the settle delay so that a reveal animation
// can finish. Both pointers are passed by value because they must live in the coroutine's frame.
QCoro::Task<> settleGuideSection(QPointer<StudentDashboardScreenController> self, QPointer<QWidget> screen)
{
    co_await yieldToEventLoop();
    // Without a mounted, visible screen there is nothing to settle, and with reduced motion there
    // is no animation to wait for.
    if (!self || !CoachmarkRunner::isScreenMounted(screen) || !screen->isVisible() || ReducedMotion::enabled())
        co_return;
    co_await QCoro::sleepFor(self->guideSettleDelay());
}

// Keeps the running flag set for the whole guide and clears it on success and on failure. The
// callable is taken by value so that its captures last until the guide ends.
QCoro::Task<> runGuardedGuide(QPointer<StudentDashboardScreenController> self, std::function<QCoro::Task<>()> run)
{
    // A QCoro task starts running at the call, so the flag is already set when the task is
    // returned and self is still the live caller.
    self->setGuideRunning(true);
    try {
        co_await run();
    } catch (...) {
        if (self)
            self->setGuideRunning(false);
        throw;
    }
    if (self)
        self->setGuideRunning(false);
}

} // namespace

// Opens the named settings panel, then returns the settling wait. An empty section, or a target
// whose widget is not a settings panel, opens nothing but still waits.
QCoro::Task<> StudentDashboardScreenController::revealGuideSection(QString section)
{
    CoachmarkTarget panel;
    if (section == QLatin1String("crew"))
        panel = guidePanel(QStringLiteral("crew"));
    else if (!section.isEmpty())
        panel = guidePanel(section);
    if (panel) {
        if (auto *settings = qobject_cast<ZoraluneSettingsPanel *>(panel->widget()))
            settings->reveal();
    }
    return settleGuideSection(this, m_fixed.value(QStringLiteral("root"))->widget());
}

// Lets one guide run at a time. A second request, or an empty callable, gets a task that yields
// once and does nothing else.
QCoro::Task<> StudentDashboardScreenController::runReadOnlyGuide(std::function<QCoro::Task<>()> run)
{
    if (m_guideRunning || !run)
        return yieldToEventLoop();
    return runGuardedGuide(this, std::move(run));
}

// Wraps each help action so that it runs through runReadOnlyGuide and shares its one-at-a-time
// rule. Label and other fields stay as they were; only onSelected is replaced.
QList<YarlaScreenHelpAction> StudentDashboardScreenController::helpActions()
{
    QList<YarlaScreenHelpAction> wrapped;
    for (const YarlaScreenHelpAction &action : studentDashboardHelpActions(guideTargets())) {
        YarlaScreenHelpAction guarded = action;
        guarded.onSelected = [self = QPointer<StudentDashboardScreenController>(this),
                              run = action.onSelected](QWidget *context) -> QCoro::Task<> {
            if (!self)
                return yieldToEventLoop();
            // The context widget is held by QPointer and tested when the guide starts, so a widget
            // destroyed in between ends the action quietly.
            return self->runReadOnlyGuide([run, context = QPointer<QWidget>(context)]() -> QCoro::Task<> {
                if (!context)
                    return yieldToEventLoop();
                return run(context);
            });
        };
        wrapped.append(guarded);
    }
    return wrapped;
}

void StudentDashboardScreenController::setExitInProgress(bool exiting)
{
    m_exitInProgress = exiting;
    Q_EMIT redraw();
}

void StudentDashboardScreenController::setSavingBeforeExit(bool saving)
{
    m_savingBeforeExit = saving;
    Q_EMIT redraw();
}

// Unlike the two setters above, this one emits no redraw; it just stores the flag.
void StudentDashboardScreenController::setMayClose(bool mayClose)
{
    m_mayClose = mayClose;
}

// Makes sure this device has a row for the learner, adding one from the data the screen was opened
// with. An existing row is left as it is. Failures are logged and not passed on.
QCoro::Task<> StudentDashboardScreenController::ensureLocalStudentRow()
{
    QPointer<StudentDashboardScreenController> self(this);
    // A local copy stays in the coroutine's frame, so it can still be used after a wait even if
    // this object has been destroyed.
    const QVariantMap data = m_studentData;
    QString key;
    // The first field that is present and not null supplies the key. With no slug but a
    // studentNumber of 42, the key is "42".
    for (const char *name : {"slug", "student_slug", "studentNumber"}) {
        const QVariant value = data.value(QString::fromLatin1(name));
        if (value.isValid() && !value.isNull()) {
            key = value.toString();
            break;
        }
    }
    if (key.isEmpty())
        co_return;
    try {
        const std::optional<QVariantMap> row = co_await LearnerRows::getStudentByNumber(key);
        if (row)
            co_return;
        // The id may come under either spelling; the snake_case one is tried first.
        QVariant franchise = data.value(QStringLiteral("franchise_id"));
        if (!franchise.isValid() || franchise.isNull())
            franchise = data.value(QStringLiteral("franchiseId"));
        co_await LearnerRows::upsertStudentFromApi(data, franchise.toString());
        if (!self)
            co_return;
        // The controller loaded its state before the row existed, so it reads the student again.
        if (StudentDashboardController *c = self->controller())
            co_await c->refreshStudentFromDb();
    } catch (const std::exception &error) {
        qCWarning(lcStudentDashboard).noquote() << QStringLiteral("Could not add the learner on this device: %1")
                                                       .arg(QString::fromUtf8(error.what()));
    }
}

// Runs one sync at a time and reports the outcome through m_refreshed or a message. Calls made
// while one is running return at once.
QCoro::Task<> StudentDashboardScreenController::refreshDashboard()
{
    if (m_refreshing)
        co_return;
    QPointer<StudentDashboardScreenController> self(this);
    m_refreshing = true;
    m_refreshed = false;
    // Emitted before the wait so the screen can show the busy state.
    Q_EMIT redraw();
    bool ok = false;
    try {
        if (StudentDashboardController *c = controller())
            co_await c->refreshDashboardSync();
        ok = true;
    } catch (...) {
        ok = false;
    }
    // From here on members are reached through self, because the screen may have closed during the
    // sync.
    if (!self)
        co_return;
    if (ok)
        self->m_refreshed = true;
    else
        Q_EMIT self->message(QStringLiteral("Could not refresh the dashboard. Please retry."));
    self->m_refreshing = false;
    Q_EMIT self->redraw();
}

// Saves the settings, then the ticket group, and returns whether the settings were saved. The
// ticket save does not affect the returned value.
QCoro::Task<bool> StudentDashboardScreenController::saveSettings()
{
    QPointer<StudentDashboardScreenController> self(this);
    stageJourneySelection();
    // The controller outlives a closed screen while its save runs.
    const auto handle = m_handle;
    StudentDashboardController *c = controller();
    if (!c)
        co_return false;
    QPointer<StudentDashboardController> guard(c);
    const SaveSettingsResult result = co_await c->saveSettings(m_nameText);
    if (guard) {
        // The staged group lives in this object. If the screen closed during the save, the group
        // already in the controller's state is used instead.
        const QString group = self ? self->effectiveTicketGroup()
                                   : guard->state().selectedTicketGroup;
        if (!group.isEmpty()) {
            guard->setTicketGroup(group);
            co_await guard->saveTicketSettings();
        }
    }
    if (!result.saved && self)
        Q_EMIT self->message(QStringLiteral("Failed to save settings"));
    // Stored here but not confirmed by the backend: the save usually closes the screen, so its
    // sync status would never be read; the notice outlives the screen.
    if (result.saved && self && guard) {
        const QString unconfirmed = settingsCloudFailureReason(guard->state());
        if (!unconfirmed.isEmpty())
            Q_EMIT self->message(unconfirmed);
    }
    co_return result.saved;
}

// Stores the advanced percept speed and story. An argument left as nullopt keeps the controller's
// present value, so one of the two can be saved alone.
QCoro::Task<> StudentDashboardScreenController::saveAdvPercepSettings(std::optional<int> ms, std::optional<QString> story)
{
    QPointer<StudentDashboardController> c(controller());
    if (!c)
        co_return;
    // Held so the learner's controller outlives a screen closed during the save.
    const auto handle = m_handle;
    if (story)
        c->setAdvPerceptStory(*story);
    if (ms)
        c->setAdvPerceptSpeed(*ms);
    co_await c->persistAdvPercepSelection();
}

// Language picks the file and level the folder: Afrikaans with "Primary School" gives
// assets/HANGL/LIST.TXT, English with "High School" gives assets/HANGH/LISTE.TXT. Any other
// language or level, or no level, gives an empty path.
QString StudentDashboardScreenController::hangmanPath(const QString &language, const std::optional<QString> &level)
{
    const bool afrikaans = language == QLatin1String("Afrikaans");
    if (!afrikaans && language != QLatin1String("English"))
        return QString();
    const QString file = afrikaans ? QStringLiteral("LIST.TXT") : QStringLiteral("LISTE.TXT");
    if (level == QLatin1String("Primary School"))
        return QStringLiteral("assets/HANGL/") + file;
    if (level == QLatin1String("High School"))
        return QStringLiteral("assets/HANGH/") + file;
    return QString();
}

// Turns a button name into a route and its arguments without opening anything. It reads state(),
// so the activity starts with the choices on screen. An unknown button, or a missing story where
// one is required, gives nullopt.
std::optional<StudentDashboardScreenController::ActivityLaunch>
StudentDashboardScreenController::activityLaunch(const QString &button) const
{
    const StudentDashboardState &s = state();
    const QVariant student(s.student);
    const QVariant language(s.selectedLanguage);
    const QVariant level(s.selectedLevel);
    // An unset optional becomes an invalid QVariant, so the key is still in the arguments but
    // carries no value.
    const auto text = [](const std::optional<QString> &value) { return value ? QVariant(*value) : QVariant(); };
    // The file name stands in when the story has no label.
    const QVariant storyLabel = text(s.selectedStoryLabel ? s.selectedStoryLabel : s.selectedStory);
    if (button == QLatin1String("play_reading")) {
        if (!s.selectedStory)
            return std::nullopt;
        return ActivityLaunch{QStringLiteral("/reading"),
                              {{QStringLiteral("story"), *s.selectedStory},
                               {QStringLiteral("storyLabel"), storyLabel},
                               {QStringLiteral("mode"), s.readingModeCode},
                               {QStringLiteral("readingMode"), s.readingModeCode},
                               {QStringLiteral("reading_mode"), s.readingModeCode},
                               {QStringLiteral("readingWpm"), s.selectedReadingWpm},
                               {QStringLiteral("language"), language},
                               {QStringLiteral("level"), level},
                               {QStringLiteral("student"), student},
                               {QStringLiteral("txtPath"), text(s.selectedTxt)},
                               {QStringLiteral("bgpPath"), text(s.selectedBgp)}}};
    }
    if (button == QLatin1String("play_spelling")) {
        if (!s.selectedStory)
            return std::nullopt;
        return ActivityLaunch{QStringLiteral("/spelling"),
                              {{QStringLiteral("language"), language},
                               {QStringLiteral("level"), level},
                               {QStringLiteral("story"), *s.selectedStory},
                               {QStringLiteral("storyLabel"), storyLabel},
                               {QStringLiteral("splPath"), text(s.selectedSpl)},
                               {QStringLiteral("readingWpm"), s.selectedReadingWpm},
                               {QStringLiteral("spellingMs"), s.spellingFlashSpeedMs},
                               {QStringLiteral("testMode"), false},
                               {QStringLiteral("student"), student}}};
    }
    // Needs no story check, and its mode is always "full". The ms entry is a flag, not a duration:
    // a speed of 120 words per minute gives 1, a speed of 0 gives 0.
    if (button == QLatin1String("play_percept_reading")) {
        return ActivityLaunch{QStringLiteral("/perceptReading"),
                              {{QStringLiteral("language"), language},
                               {QStringLiteral("level"), level},
                               {QStringLiteral("story"), s.selectedPerceptReadingStory},
                               {QStringLiteral("student_slug"), s.student.value(QStringLiteral("slug"))},
                               {QStringLiteral("readingWpm"), s.selectedPerceptWpm},
                               {QStringLiteral("spellingMs"), int(s.perceptSpellingMs)},
                               {QStringLiteral("mode"), QStringLiteral("full")},
                               {QStringLiteral("readingMode"), QStringLiteral("full")},
                               {QStringLiteral("ms"), s.selectedPerceptWpm != 0 ? 1 : 0},
                               {QStringLiteral("student"), student}}};
    }
    // Both buttons use the standard percept story and speed and differ only in the route.
    if (button == QLatin1String("play_percept_spelling") || button == QLatin1String("play_percept_spelling_advanced")) {
        if (!s.selectedPerceptSpellingStory)
            return std::nullopt;
        return ActivityLaunch{button == QLatin1String("play_percept_spelling") ? QStringLiteral("/perceptSpelling")
                                                                                : QStringLiteral("/perceptSpellingAdvanced"),
                              {{QStringLiteral("language"), language},
                               {QStringLiteral("level"), level},
                               {QStringLiteral("story"), *s.selectedPerceptSpellingStory},
                               {QStringLiteral("readingWpm"), s.selectedReadingWpm},
                               {QStringLiteral("spellingMs"), int(s.perceptSpellingMs)},
                               {QStringLiteral("student"), student}}};
    }
    // Opens the same advanced route as above, but with the advanced section's own story and flash
    // speed.
    if (button == QLatin1String("play_percept_spelling_advanced_section")) {
        if (!s.selectedPerceptSpellingAdvStory)
            return std::nullopt;
        return ActivityLaunch{QStringLiteral("/perceptSpellingAdvanced"),
                              {{QStringLiteral("language"), language},
                               {QStringLiteral("level"), level},
                               {QStringLiteral("story"), *s.selectedPerceptSpellingAdvStory},
                               {QStringLiteral("readingWpm"), s.selectedReadingWpm},
                               {QStringLiteral("spellingMs"), s.advSpellingFlashSpeedMs},
                               {QStringLiteral("student"), student}}};
    }
    if (button == QLatin1String("play_hangman")) {
        return ActivityLaunch{QStringLiteral("/hangman"),
                              {{QStringLiteral("level"), text(s.selectedHangmanLevel)},
                               {QStringLiteral("hangmanPath"), hangmanPath(s.selectedLanguage, s.selectedHangmanLevel)},
                               {QStringLiteral("student"), student}}};
    }
    if (button == QLatin1String("play_ticket_mode")) {
        // Uses the effective group, so a staged choice that has not been saved yet is the one
        // played.
        return ActivityLaunch{QStringLiteral("/ticket"),
                              {{QStringLiteral("group"), effectiveTicketGroup()},
                               {QStringLiteral("ticketMs"), s.ticketSpeedMs},
                               {QStringLiteral("mode"), s.selectedTicketMode},
                               {QStringLiteral("student"), student}}};
    }
    return std::nullopt;
}

// Opens the activity for a button. Percept reading and spelling are awaited because the dashboard
// refreshes after them; other routes are launched and left to run. Nothing happens when there is
// no launch or no route pusher.
QCoro::Task<> StudentDashboardScreenController::openActivity(QString button)
{
    const std::optional<ActivityLaunch> launch = activityLaunch(button);
    if (!launch || !m_routePusher)
        co_return;
    QPointer<StudentDashboardScreenController> self(this);
    // Keeps the controller alive while the activity is open, even if the screen goes away.
    const auto handle = m_handle;
    if (launch->route != QLatin1String("/perceptReading") && launch->route != QLatin1String("/spelling")) {
        ErrorZone::launch(m_routePusher(launch->route, launch->arguments), this);
        co_return;
    }
    const QVariant result = co_await m_routePusher(launch->route, launch->arguments);
    if (!self)
        co_return;
    QPointer<StudentDashboardController> c(self->controller());
    if (!c)
        co_return;
    if (launch->route == QLatin1String("/perceptReading")) {
        // The student row is refreshed before the results. Both pointers are tested again in
        // between, as either object may go during the first wait.
        co_await c->refreshStudentFromDb();
        if (self && c)
            co_await c->refreshResults();
        co_return;
    }
    // The spelling activity closes with its completion payload after a finished run.
    const bool finished = result.typeId() == QMetaType::QVariantMap || (result.typeId() == QMetaType::Bool && result.toBool());
    if (!finished)
        co_return;
    const QString slug = self->slug();
    try {
        // These rows feed the debug log alone. The refresh after the catch block reads results
        // through the controller, so a failed fetch here does not stop it.
        const QList<QVariantMap> rows = co_await ResultRows::getAllResultsBySlug(slug);
        int spell = 0;
        int comp = 0;
        QStringList firstRows;
        for (const QVariantMap &row : rows) {
            const QString type = row.value(QStringLiteral("type")).toString();
            // Matches part of the type, case-sensitively: "spelling" raises spell, "comp" raises
            // comp, and a type holding both words raises both.
            spell += type.contains(QLatin1String("spell")) ? 1 : 0;
            comp += type.contains(QLatin1String("comp")) ? 1 : 0;
            // Five rows at most go into the log line.
            if (firstRows.size() < 5)
                firstRows.append(QString::fromUtf8(QJsonDocument::fromVariant(row).toJson(QJsonDocument::Compact)));
        }
        qCDebug(lcStudentDashboard).noquote() << QStringLiteral("Quick-run results for %1: %2 rows, spell=%3 comp=%4, first: %5")
                                                      .arg(slug)
                                                      .arg(rows.size())
                                                      .arg(spell)
                                                      .arg(comp)
                                                      .arg(firstRows.join(QStringLiteral("; ")));
    } catch (const std::exception &error) {
        qCDebug(lcStudentDashboard).noquote() << QStringLiteral("Quick-run fetch failed: %1").arg(QString::fromUtf8(error.what()));
    }
    if (self && c)
        co_await c->refreshResults();
}

// Reads a column that may hold a boolean, a number or text. Null counts as not selected and any
// number but 0 as selected. Text is trimmed and lowercased first, so " Yes " is true and "on" is
// false.
bool StudentDashboardScreenController::ticketSelected(const QVariantMap &record)
{
    const QVariant value = record.value(QStringLiteral("online_ticket_selected"));
    if (!value.isValid() || value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble() != 0;
    default:
        break;
    }
    const QString text = value.toString().trimmed().toLower();
    return text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("yes");
}

// Builds the overrides passed to the lesson page. It works from the given state and group rather
// than from members, so play can hand it the freshly saved state.
QJsonObject StudentDashboardScreenController::lessonOverrides(const StudentDashboardState &state, const QString &ticketGroup)
{
    const QVariantMap &record = state.student;
    QJsonObject overrides;
    // Pairs of override key and student column. A column without a value is sent as null and not
    // left out.
    const QList<QPair<const char *, const char *>> copied = {
        {"level", "online_level"},
        {"story", "online_story"},
        {"reading_speed", "online_reading_speed"},
        {"reading_method", "online_reading_method"},
        {"tested_speed", "tested_reading_speed"},
        {"spelling_speed", "online_spelling_speed"},
        {"percep_reading", "online_percep_reading"},
        {"percep_reading_speed", "online_percep_reading_speed"},
        {"percep_reading_method", "online_percep_reading_method"},
        {"percep_spelling_speed", "online_percep_spelling_speed"},
        {"percep_spelling", "online_percep_spelling"},
    };
    for (const auto &[key, column] : copied)
        overrides.insert(QString::fromLatin1(key), overrideValue(record, QString::fromLatin1(column)));
    overrides.insert(QStringLiteral("ticketGroup"), ticketGroup);
    overrides.insert(QStringLiteral("ticketSpeedMs"), qint64(state.ticketSpeedMs));
    overrides.insert(QStringLiteral("ticketMode"), state.selectedTicketMode);
    // Sent as 1 or 0, whatever type the column had.
    overrides.insert(QStringLiteral("ticketSelected"), ticketSelected(record) ? 1 : 0);
    const QVariant sections = record.value(QStringLiteral("online_lesson_sections"));
    if (sections.isValid() && !sections.isNull()) {
        // Unlike the copied columns, this key is left out when the column is empty or does not
        // parse.
        if (const std::optional<QStringList> parsed = parseLessonSections(sections))
            overrides.insert(QStringLiteral("lessonSections"), QJsonValue::fromVariant(QVariant(*parsed)));
    }
    return overrides;
}

// Saves the settings, opens the lesson page and refreshes the dashboard if the lesson reports
// true. m_launching blocks a second start, so each way out clears it while the object still
// exists.
QCoro::Task<> StudentDashboardScreenController::play()
{
    if (m_launching)
        co_return;
    QPointer<StudentDashboardScreenController> self(this);
    m_launching = true;
    Q_EMIT redraw();
    const auto handle = m_handle;
    try {
        const QString sessionId = QString::number(Clock::nowMs());
        // Must come before the save, or the staged sections would be missing from what is stored.
        stageJourneySelection();
        StudentDashboardController *c = controller();
        bool saved = false;
        if (c)
            saved = co_await c->saveSettingsQuick(m_nameText);
        // A lesson starts only from stored settings. A failed save, a missing controller or a
        // closed screen ends the run here.
        if (!saved || !self) {
            if (self) {
                self->m_launching = false;
                Q_EMIT self->redraw();
            }
            co_return;
        }
        // Copied from the live controller, since the drawn snapshot may not yet include what the
        // save changed.
        const StudentDashboardState fresh = self->controller() ? self->controller()->state() : self->state();
        const QString slug = fresh.student.value(QStringLiteral("slug")).toString();
        const QString ticketGroup = self->m_stagedTicketGroup.value_or(self->state().selectedTicketGroup);
        const QJsonObject overrides = lessonOverrides(fresh, ticketGroup);
        qCDebug(lcStudentDashboard).noquote() << QStringLiteral("Play Journey for %1 session=%2").arg(slug, sessionId);
        qCDebug(lcStudentDashboard).noquote()
            << QStringLiteral("Play Journey ticket group=%1 speed=%2 mode=%3 selected=%4")
                   .arg(overrides.value(QStringLiteral("ticketGroup")).toString())
                   .arg(overrides.value(QStringLiteral("ticketSpeedMs")).toInteger())
                   .arg(overrides.value(QStringLiteral("ticketMode")).toString())
                   .arg(overrides.value(QStringLiteral("ticketSelected")).toInteger());
        // This reference is read before the next wait only; the label is copied out of it.
        const StudentDashboardState &drawn = self->state();
        const std::optional<QString> storyLabel = drawn.selectedStoryLabel ? drawn.selectedStoryLabel : drawn.selectedStory;
        // A page factory, when set, replaces the standard lesson page and gets the same slug,
        // session, label and overrides.
        QWidget *page = self->m_pageFactory
                            ? self->m_pageFactory(slug, sessionId, storyLabel, overrides)
                            : new VaduZizovu(slug, sessionId, std::nullopt, false, std::nullopt, std::nullopt, storyLabel,
                                             overrides);
        QVariant result;
        if (self->m_pagePusher)
            result = co_await self->m_pagePusher(page);
        else
            delete page;
        // Any result other than a boolean true, including none at all, skips the refresh.
        if (self && result.typeId() == QMetaType::Bool && result.toBool()) {
            if (StudentDashboardController *after = self->controller()) {
                QPointer<StudentDashboardController> guard(after);
                co_await after->refreshStudentFromDb();
                if (guard && self)
                    co_await guard->refreshResults();
            }
        }
    } catch (...) {
        // Clears the flag before passing the error on; otherwise the play button would stay
        // blocked after a failure.
        if (self) {
            self->m_launching = false;
            Q_EMIT self->redraw();
        }
        throw;
    }
    if (self) {
        self->m_launching = false;
        Q_EMIT self->redraw();
    }
}

#include "moc_student_dashboard_screen_controller.cpp"

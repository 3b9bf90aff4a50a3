// Mission control's crew actions: the tiles, the avatar edit, evaluate, the learner's reports.
#include "features/student/dashboard/student_dashboard.h"

#include "core/app_exception.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "platform/routing/navigator.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "features/family/client/family_repository.h"
#include "features/family/learning_plan/centre_learning_assignments_screen.h"
#include "features/family/insights/learning_hub_screen.h"
#include "features/family/school_records/school_progress_screen.h"
#include "features/family/school_records/school_records.h"
#include "features/assessments/zentaro_student/centre_student_schedule.h"
#include "core/utils/uri_component.h"
#include "features/reports/report_cards/lesson_history/lesson_history_screen.h"
#include "features/reports/report_cards/management/report_management_workspace.h"
#include "features/reports/report_cards/report_card_screen.h"
#include "features/student/dashboard/edit_student_avatar_dialog.h"
#include "features/student/dashboard/student_dashboard_screen_controller.h"
#include "features/student/dashboard/zoralune_views.h"
#include "features/services/repositories/settings_repository.h"
#include "core/utils/json_read.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/language_reread.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>

namespace {

// Keeps a missing or null field apart from an empty one: the first two give no value, while an
// empty string comes back as an empty string. Callers that don't care about the difference fold
// both with value_or.
std::optional<QString> sdcrText(const QVariantMap &row, const char *field)
{
    const QVariant value = row.value(QString::fromLatin1(field));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return textOf(value);
}

// The fallback covers a missing, null or empty name, so titles built from it are not blank.
QString sdcrName(const QVariantMap &row)
{
    const QString name = sdcrText(row, "name").value_or(QString());
    return name.isEmpty() ? QStringLiteral("Student") : name;
}

// An error's own words for a notice, without the kind of error in front.
QString sdcrErrorText(std::exception_ptr error)
{
    // An exception_ptr can't be inspected directly, so it is thrown again to reach its type. The
    // pointer must not be null; the callers pass current_exception from inside a catch block.
    try {
        std::rethrow_exception(error);
    } catch (const AppException &known) {
        return known.message();
    } catch (...) {
        return describeError(std::current_exception());
    }
}

// One row of the tile table in buildCrewGrid. The char pointers refer to string literals, which
// live as long as the program, so callbacks may keep them after the table itself is gone.
struct CrewTile
{
    const char *objectName;
    // The title's and the text's keys in the text table.
    const char *title;
    const char *text;
    QString icon;
    QColor accent;
    // Null for a tile that has no guide control named in the table.
    const char *guideTarget;
    bool centreOnly;
    // A member coroutine without arguments, which lets the public save serve as a tile action next
    // to the crew's own actions.
    QCoro::Task<> (StudentDashboard::*action)();
};

// The saved avatar and profile values of the dialog, then the learner reloaded.
QCoro::Task<> sdcrApplyAvatarEdit(QPointer<StudentDashboard> screen, QString slug, EditStudentAvatarValues values)
{
    // The avatar path is the condition for the whole edit: when it is empty, the other fields are
    // not saved either.
    if (values.selectedAvatarPath.isEmpty())
        co_return;
    QVariantMap patch{{QStringLiteral("avatar"), values.selectedAvatarPath}};
    const QList<std::pair<const char *, std::optional<QString>>> fields = {{"name", values.name},
                                                                          {"level", values.level},
                                                                          {"language", values.language},
                                                                          {"birth_date", values.birthDate},
                                                                          {"school_grade", values.schoolGrade}};
    // Only fields that hold a value enter the patch. With the name set to Mia and the other four
    // unset, the patch carries avatar and name, and the keys for level, language, birth date and
    // grade are absent rather than empty.
    for (const auto &[key, value] : fields) {
        if (value)
            patch.insert(QString::fromLatin1(key), *value);
    }
    try {
        co_await SettingsRepository::instance().saveAndSync(slug, patch);
        // The save is already done here, so a dashboard that has gone away only skips the reload
        // and the notice.
        if (!screen || !Navigator::isMounted(screen))
            co_return;
        if (StudentDashboardController *c = screen->screenController()->controller())
            co_await c->refreshStudentFromDb();
        // The reload suspends again, so the screen has to be checked a second time before its
        // navigator is used.
        if (screen && Navigator::isMounted(screen))
            Navigator::of(screen)->showSnackBar(QStringLiteral("Avatar updated"));
    } catch (...) {
        if (screen && Navigator::isMounted(screen))
            Navigator::of(screen)->showSnackBar(QStringLiteral("Failed to update avatar: ")
                                                + sdcrErrorText(std::current_exception()));
    }
}

// A page of its own for the learner's report workspace.
QWidget *sdcrReportsPage(const QVariantMap &row, QPointer<StudentDashboard> screen)
{
    // The workspace can ask for an evaluation, which runs on the dashboard that opened it. The
    // pointer is guarded because the page keeps this callback and the dashboard may be destroyed
    // first.
    return studentReportsPage(ReportStudent::fromRow(row), [screen](const ReportStudent &) {
        if (screen)
            ErrorZone::launch(screen->evaluate(), screen);
    });
}

} // namespace

// Builds the tiles in table order, which is also the order they reach the grid. The table has nine
// rows, four of them for centre staff only, so a dashboard not opened from the centre gets five
// tiles. To add an action, add a row here with a matching member coroutine.
ZoraluneCrewActionGrid *StudentDashboard::buildCrewGrid(QWidget *parent)
{
    const QColor teal = QColor::fromRgba(DashboardColour::sectionReading);
    const QColor violet = QColor::fromRgba(DashboardColour::sectionSpelling);
    const QColor gold = QColor::fromRgba(DashboardColour::revezGold);
    const QColor rose = QColor::fromRgba(DashboardColour::sectionPerceptSpelling);
    const QColor sky = QColor::fromRgba(DashboardColour::sectionTicket);
    const QList<CrewTile> tiles = {
        {"crew-history", "reportCards.lessonHistory", "crew.historyDetail", QStringLiteral("🕘"), sky, nullptr, false,
         &StudentDashboard::openLessonHistory},
        {"crew-save", "crew.save", "crew.saveDetail", QStringLiteral("💾"), teal, "save", false, &StudentDashboard::save},
        {"crew-home", "crew.sendHome", "crew.sendHomeDetail", QStringLiteral("🏠"), violet, "home", false,
         &StudentDashboard::markOnlineStudent},
        {"crew-evaluate", "welcome.evaluate", "crew.evaluateDetail", QStringLiteral("🧭"), gold, "evaluate", false,
         &StudentDashboard::evaluate},
        {"crew-schedule", "schedule", "crew.scheduleDetail", QStringLiteral("📅"), sky, nullptr, true,
         &StudentDashboard::openSchedule},
        {"crew-school-reports", "reportCards.schoolReports", "crew.schoolReportsDetail", QStringLiteral("🏫"), teal, nullptr,
         true, &StudentDashboard::openSchoolReports},
        {"crew-arcade-practice", "crew.arcadePractice", "crew.arcadePracticeDetail", QStringLiteral("🎮"), violet, nullptr,
         true, &StudentDashboard::openArcadePractice},
        {"crew-learning-guidance", "crew.guidance", "crew.guidanceDetail", QStringLiteral("💡"), gold, nullptr, true,
         &StudentDashboard::openLearningGuidance},
        {"crew-report", m_openedFromCentre ? "crew.reports" : "crew.reportCard", "crew.reportDetail", QStringLiteral("📈"),
         rose, "report", false, &StudentDashboard::reportCard},
    };
    QList<QWidget *> views;
    for (const CrewTile &tile : tiles) {
        if (tile.centreOnly && !m_openedFromCentre)
            continue;
        // Copied out because the click callback outlives both the loop variable and the table.
        const auto action = tile.action;
        auto *view = new ZoraluneCrewAction(QString(), QString(), tile.icon, tile.accent,
                                            [self = QPointer<StudentDashboard>(this), action] {
                                                if (self && action)
                                                    ErrorZone::launch((self->*action)(), self);
                                            });
        view->setObjectName(QString::fromLatin1(tile.objectName));
        // The tile is created with empty texts and filled by this function, which runs once now
        // and is then handed to LanguageReread. It captures the text keys rather than the
        // translated words, so each run looks them up in the language of that moment.
        const auto read = [view, title = tile.title, text = tile.text] {
            const KestrovaCopy copy = KestrovaCopy::of(view);
            view->setTexts(copy.text(QString::fromLatin1(title)), copy.text(QString::fromLatin1(text)));
        };
        read();
        LanguageReread::watch(view, read);
        if (tile.guideTarget)
            m_screen->guideControl(QString::fromLatin1(tile.guideTarget))->attach(view);
        // The send-home tile answers to two guide names: home, attached through the table just
        // above, and sendHome here.
        if (QLatin1String(tile.objectName) == QLatin1String("crew-home"))
            m_screen->guideControl(QStringLiteral("sendHome"))->attach(view);
        views.append(view);
    }
    auto *grid = new ZoraluneCrewActionGrid(views, parent);
    grid->setObjectName(QStringLiteral("crew-grid"));
    return grid;
}

// Passes the name as stored, without the Student fallback, so a learner without a name reaches the
// history screen with an empty one.
QCoro::Task<> StudentDashboard::openLessonHistory()
{
    const QVariantMap row = m_screen->state().student;
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    co_await navigator->push(new LessonHistoryScreen(m_screen->slug(), sdcrText(row, "name").value_or(QString())));
}

// Ends as soon as the dialog is open and doesn't wait for an answer. Saving happens later, through
// the callback given to the dialog.
QCoro::Task<> StudentDashboard::editAvatar()
{
    const QVariantMap row = m_screen->state().student;
    const QString slug = sdcrText(row, "slug").value_or(QString());
    if (slug.isEmpty()) {
        showMessage(QStringLiteral("No student ID found"));
        co_return;
    }
    // The callback keeps the slug read at opening, so the edit is saved to the learner the dialog
    // was opened for, even if the state changes while it is showing.
    const QPointer<StudentDashboard> self(this);
    auto *dialog = new EditStudentAvatarDialog(
        slug, sdcrText(row, "avatar"), sdcrText(row, "name"), sdcrText(row, "online_level"),
        sdcrText(row, "learning_language"), sdcrText(row, "birth_date"), sdcrText(row, "school_grade"),
        [self, slug](EditStudentAvatarValues values) { return sdcrApplyAvatarEdit(self, slug, std::move(values)); }, this);
    dialog->setObjectName(QStringLiteral("edit-avatar-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// Shares the saving path with the dialog's callback, but takes the slug from the state at the time
// of the call.
QCoro::Task<> StudentDashboard::applyAvatarEdit(EditStudentAvatarValues values)
{
    const QString slug = sdcrText(m_screen->state().student, "slug").value_or(QString());
    co_await sdcrApplyAvatarEdit(QPointer<StudentDashboard>(this), slug, std::move(values));
}

// Runs in a fixed order: centre staff first answer the evaluation dialog, then the settings are
// saved, then the evaluate route opens. A declined dialog or a failed save ends the flow before
// the route is pushed. Outside centre mode the dialog step is skipped.
QCoro::Task<> StudentDashboard::evaluate()
{
    const QPointer<StudentDashboard> self(this);
    if (m_openedFromCentre) {
        const QVariantMap row = m_screen->state().student;
        const QString slug = sdcrText(row, "slug").value_or(QString()).trimmed();
        if (slug.isEmpty())
            co_return;
        const auto &dialog = m_screen->centreEvaluations();
        // With no dialog installed the answer counts as no, so in centre mode nothing is saved or
        // opened.
        const bool chosen = dialog ? co_await dialog(this, sdcrName(row), slug) : false;
        // The dashboard may have been destroyed while the dialog was up, so the guarded pointer is
        // tested before isOpen is called on it. From here on the code goes through self rather
        // than this.
        if (!self || !self->isOpen() || !chosen)
            co_return;
    }
    const bool saved = co_await self->m_screen->saveSettings();
    if (!saved || !self || !self->isOpen())
        co_return;
    // Read again after the save, so the slug and grade passed to the route come from the current
    // state and not from before the wait.
    const QVariantMap row = self->m_screen->state().student;
    const QString slug = sdcrText(row, "slug").value_or(QString());
    if (slug.isEmpty()) {
        self->showMessage(QStringLiteral("Missing student slug"));
        co_return;
    }
    Navigator *navigator = Navigator::of(self);
    if (!navigator)
        co_return;
    co_await navigator->pushNamed(
        QStringLiteral("/evaluate"),
        QVariantMap{{QStringLiteral("studentId"), slug},
                    {QStringLiteral("grade"), StudentDashboardScreenController::evaluationGrade(row)}});
}

QCoro::Task<> StudentDashboard::reportCard()
{
    const QVariantMap row = m_screen->state().student;
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    // Centre staff get the report workspace, which can lead back into evaluate; otherwise the
    // learner's own report card opens.
    if (m_openedFromCentre) {
        co_await navigator->push(sdcrReportsPage(row, QPointer<StudentDashboard>(this)));
        co_return;
    }
    co_await navigator->push(new ReportCardScreen(sdcrText(row, "slug").value_or(QString()), false));
}

// Saves, finds the guardian, builds the lesson payload, creates the home task, records the request
// and reloads the learner. The later steps rely on the earlier ones, so the order matters. After
// the save, a closed dashboard doesn't stop the sending: isOpen only decides whether a notice is
// shown.
QCoro::Task<> StudentDashboard::markOnlineStudent()
{
    const QPointer<StudentDashboard> self(this);
    // Must come first, because the payload below is built from the saved student and would
    // otherwise miss settings changed on the screen.
    const bool saved = co_await m_screen->saveSettings();
    if (!saved || !self)
        co_return;
    const QVariantMap row = self->m_screen->state().student;
    const QString slug = sdcrText(row, "slug").value_or(QString());
    const QString franchise = sdcrText(row, "franchise_id").value_or(QString());
    if (slug.isEmpty() || franchise.isEmpty()) {
        if (self->isOpen())
            self->showMessage(QStringLiteral("Missing student or franchise id"));
        co_return;
    }
    // Taken once and used for both the payload and the request, so the two carry the same day even
    // if midnight passes between the calls. Month and day are padded to two digits.
    const QString today = Clock::now().date().toString(QStringLiteral("yyyy-MM-dd"));
    // Owned by this coroutine, so it stays alive across all the waits below and is released when
    // the sending ends.
    const std::unique_ptr<InstitutionDashboardFacade> facade =
        self->m_facadeFactory ? self->m_facadeFactory() : std::make_unique<InstitutionDashboardFacade>();
    try {
        QString guardian;
        // The first field that is present and not null wins, and the search stops there even if
        // its text is blank. A row with only parentSlug set to " ana " gives ana.
        for (const char *field : {"guardian_slug", "parent_slug", "guardianSlug", "parentSlug"}) {
            if (const std::optional<QString> value = sdcrText(row, field)) {
                guardian = value->trimmed();
                break;
            }
        }
        // Covers both no field at all and a blank one. If the lookup finds nobody either, the
        // guardian stays empty and the task is created with no guardian value.
        if (guardian.isEmpty())
            guardian = (co_await facade->resolveGuardianSlugForStudent(slug)).value_or(QString());
        const QVariantMap payload = co_await facade->lessonPayloadFromSavedStudent(
            today, franchise, QStringLiteral("Online"), QStringLiteral("online_lesson"), slug);
        const InstitutionApiResult<QString> result = co_await facade->createInstitutionHomeTask(
            franchise, guardian.isEmpty() ? std::nullopt : std::optional<QString>(guardian), payload, slug,
            QStringLiteral("Online lesson"));
        // A refusal arrives as a result and not as an exception. Returning here keeps a request
        // from being recorded for a home task that was not created.
        if (!result.success) {
            if (self && self->isOpen())
                self->showMessage(result.error.isEmpty() ? QStringLiteral("Failed to send lesson") : result.error);
            co_return;
        }
        co_await facade->addCatchupRequest(franchise, today, QStringLiteral("Online"), slug, true, true,
                                           QStringLiteral("home"));
        // The calls above work on local copies and the facade; the reload needs the dashboard
        // itself, so its existence is checked again here.
        if (!self)
            co_return;
        if (StudentDashboardController *c = self->m_screen->controller())
            co_await c->refreshStudentFromDb();
        if (self && self->isOpen())
            self->showMessage(QStringLiteral("Lesson sent to home"));
    } catch (...) {
        if (self && self->isOpen())
            self->showMessage(QStringLiteral("Failed to mark online: ") + sdcrErrorText(std::current_exception()));
    }
}

namespace {

// The learner's slug as one path segment; none (logged) for "." or "..", which would name another
// route.
std::optional<QString> sdcrPathSegment(const QString &slug)
{
    try {
        return encodePathSegment(slug);
    } catch (...) {
        qCWarning(lcStudentDashboard).noquote()
            << QStringLiteral("Refused to open a page for the learner id \"%1\": it cannot be one path segment").arg(slug);
        return std::nullopt;
    }
}

} // namespace

// The slug travels as a plain argument and not inside a route built here, so this action skips the
// path segment check the next three make.
QCoro::Task<> StudentDashboard::openSchedule()
{
    const QVariantMap row = m_screen->state().student;
    co_await showCentreStudentSchedule(this, sdcrName(row), &centreStudentScheduleProvider(),
                                       sdcrText(row, "slug").value_or(QString()));
}

QCoro::Task<> StudentDashboard::openSchoolReports()
{
    const QVariantMap row = m_screen->state().student;
    const std::optional<QString> segment = sdcrPathSegment(sdcrText(row, "slug").value_or(QString()));
    Navigator *navigator = Navigator::of(this);
    // The segment is only a gate in this method: a slug that can't be encoded opens nothing, while
    // the path itself comes from schoolStaffPath with the plain slug.
    if (!segment || !navigator)
        co_return;
    co_await navigator->push(new SchoolProgressScreen(sdcrName(row), schoolStaffPath(sdcrText(row, "slug").value_or(QString())),
                                                      QStringLiteral("en"), false));
}

QCoro::Task<> StudentDashboard::openArcadePractice()
{
    const QVariantMap row = m_screen->state().student;
    const std::optional<QString> segment = sdcrPathSegment(sdcrText(row, "slug").value_or(QString()));
    Navigator *navigator = Navigator::of(this);
    if (!segment || !navigator)
        co_return;
    const QPointer<StudentDashboard> self(this);
    // The assignments screen can ask for the learning guidance, which this dashboard then opens,
    // provided it still exists.
    co_await navigator->push(new CentreLearningAssignmentsScreen(sdcrText(row, "slug").value_or(QString()), sdcrName(row), [self] {
        if (self)
            ErrorZone::launch(self->openLearningGuidance(), self);
    }));
}

QCoro::Task<> StudentDashboard::openLearningGuidance()
{
    const QVariantMap row = m_screen->state().student;
    const std::optional<QString> segment = sdcrPathSegment(sdcrText(row, "slug").value_or(QString()));
    Navigator *navigator = Navigator::of(this);
    if (!segment || !navigator)
        co_return;
    LearningHubScreen::Options options;
    options.client = FamilyRepository(QStringLiteral("/app/arcade"));
    // Uses the encoded segment, so characters in the slug can't add or change path parts. The slug
    // mia gives /students/mia/learning.
    options.learningPath = QStringLiteral("/students/") + *segment + QStringLiteral("/learning");
    options.view = QStringLiteral("insights");
    options.centreMode = true;
    // The repository above is created for this one screen and kept nowhere else, so the screen is
    // told to close it when it goes.
    options.closeClientOnDispose = true;
    co_await navigator->push(new LearningHubScreen(std::move(options)));
}

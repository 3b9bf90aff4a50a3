#include "screens/parent_schedule/parent_centre_schedule_screen.h"

#include "features/arcade/hub/platform/space_theme.h"
#include "features/arcade/hub/revez/revez_wallet.h"
#include "core/app_exception.h"
#include "core/error_zone.h"
#include "kit/family/family_views.h"
#include "features/reports/report_cards/report_card_pdf_preview.h"
#include "features/reports/report_cards/services/report_card_file_service.h"
#include "features/records/schedule/parent_centre_schedule_repository.h"
#include "platform/desktop_files.h"
#include "platform/http_types.h"
#include "platform/routing/navigator.h"
#include "platform/share_sheet.h"
#include "screens/parent_schedule/parent_fridge_roster.h"
#include "screens/parent_schedule/parent_schedule_views.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_colour.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <vector>

const QString ParentCentreScheduleController::kStale = QStringLiteral("Your account changed. Reopen your class schedule.");
const QString ParentCentreScheduleController::kCalendarFailed =
    QStringLiteral("Couldn’t open your calendar. Try exporting the weekly schedule instead.");
const QString ParentCentreScheduleController::kExportFailed = QStringLiteral("Couldn’t export your calendar. Please try again.");
const QString ParentCentreScheduleController::kRosterFailed =
    QStringLiteral("Couldn’t generate your fridge roster. Please try again.");
const QString ParentCentreScheduleController::kAnswerFailed =
    QStringLiteral("Your response couldn’t be sent. Check your connection and try again.");
const QString ParentCentreScheduleController::kCalendarFileName = QStringLiteral("kestrova-lessons.ics");
const QString ParentFridgeRosterPage::kFileName = QStringLiteral("kestrova-fridge-roster.pdf");
const QString ParentFridgeRosterPage::kPreviewFailed =
    QStringLiteral("Couldn’t preview the roster. Please go back and try again.");

namespace {
constexpr QRgb kScheduleWhite = 0xFFFFFFFF;
constexpr QRgb kScheduleGold = 0xFFFFD782;
constexpr QRgb kScheduleSoft = 0xFFC1BDD7;
constexpr QRgb kScheduleWarning = 0xFFFFB4A8;

QLabel *scheduleText(const QString &text, QRgb colour, qreal size = 0, bool bold = false)
{
    QLabel *label = plainLabel(text, nullptr);
    label->setWordWrap(true);
    QFont font = label->font();
    if (size > 0)
        font.setPointSizeF(size);
    font.setBold(bold);
    label->setFont(font);
    setTextColour(label, QColor::fromRgba(colour));
    return label;
}

QProgressBar *busyBar(const QString &name)
{
    auto *bar = new QProgressBar;
    bar->setObjectName(name);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumHeight(4);
    return bar;
}

// A rounded panel of one heading and its text.
QWidget *schedulePanel(const QString &name, const QString &heading, const QString &text, QWidget *extra = nullptr)
{
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    if (!heading.isEmpty())
        column->addWidget(scheduleText(heading, kScheduleWhite, 15, true));
    if (!text.isEmpty())
        column->addWidget(scheduleText(text, kScheduleSoft));
    if (extra)
        column->addWidget(extra, 0, Qt::AlignLeft);
    auto *panel = new SpacePanel(inner, 18);
    panel->setObjectName(name);
    return panel;
}

// The server's own words for a refused answer: a 409 whose body is an object with an "error" text.
std::optional<QString> refusalText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpException &http) {
        if (http.statusCode() == 409 && http.response()) {
            const QJsonValue body = http.response()->json();
            if (body.isObject() && body.toObject().value(QStringLiteral("error")).isString())
                return body.toObject().value(QStringLiteral("error")).toString();
        }
    } catch (...) {
    }
    return std::nullopt;
}

QCoro::Task<> saveAndShare(QPointer<QWidget> parent, QString fileName, QByteArray bytes)
{
    const SavedReportCardFile saved = co_await ReportCardFileService().saveDownloadedFile({fileName, bytes});
    if (!parent)
        co_return;
    co_await ShareSheet::shareFile(saved.path, std::nullopt, parent);
}
} // namespace

// --- ParentCentreScheduleController ---

ParentCentreScheduleController::ParentCentreScheduleController(
    QList<ParentScheduleStudent> students, std::optional<QDate> initialDay, bool fridgeRoster, bool readOnly,
    QString centreName, ParentScheduleBranding branding, std::shared_ptr<ParentCentreScheduleRepository> repository,
    std::chrono::milliseconds refreshPeriod, QObject *parent)
    : QObject(parent), m_students(std::move(students)), m_initialDay(initialDay), m_fridgeRoster(fridgeRoster),
      m_readOnly(readOnly), m_centreName(std::move(centreName)), m_branding(std::move(branding)),
      m_repository(std::move(repository)), m_revision(SessionScopeChanges::revision()), m_timer(new QTimer(this))
{
    m_timer->setInterval(refreshPeriod);
    connect(m_timer, &QTimer::timeout, this, &ParentCentreScheduleController::tick);
}

ParentCentreScheduleController::~ParentCentreScheduleController()
{
    close();
}

void ParentCentreScheduleController::start(Hooks hooks)
{
    m_hooks = std::move(hooks);
    m_connections << connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
                             &ParentCentreScheduleController::sessionChanged);
    if (qGuiApp)
        m_connections << connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                                 &ParentCentreScheduleController::applicationStateChanged);
    m_selectedDay = m_initialDay;
    ErrorZone::launch(restoreAndLoad(), this);
    m_timer->start();
}

void ParentCentreScheduleController::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_timer->stop();
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
}

std::shared_ptr<ParentCentreScheduleRepository> ParentCentreScheduleController::repository()
{
    if (!m_repository)
        m_repository = std::make_shared<ParentCentreScheduleRepository>();
    return m_repository;
}

bool ParentCentreScheduleController::available() const
{
    return !m_closed && (!m_hooks.mounted || m_hooks.mounted()) && !m_stale && SessionScopeChanges::steady()
           && SessionScopeChanges::revision() == m_revision;
}

QDateTime ParentCentreScheduleController::now() const
{
    return centreScheduleNow();
}

QDate ParentCentreScheduleController::weekStart() const
{
    const QDate base = m_initialDay ? *m_initialDay : now().date();
    return base.addDays(1 - base.dayOfWeek());
}

void ParentCentreScheduleController::chooseWeek(int offset)
{
    m_weekOffset = offset == 1 ? 1 : 0;
    m_selectedDay.reset();
    Q_EMIT changed();
}

void ParentCentreScheduleController::selectDay(std::optional<QDate> day)
{
    m_selectedDay = day;
    Q_EMIT changed();
}

QList<ParentCentreLesson> ParentCentreScheduleController::weekLessons(const QString &linkedStudentId) const
{
    QList<ParentCentreLesson> lessons;
    const auto schedule = m_schedules.constFind(linkedStudentId);
    if (schedule == m_schedules.constEnd())
        return lessons;
    const QDate first = shownWeekStart();
    for (const ParentCentreLesson &lesson : schedule->items) {
        if (lesson.day >= first && lesson.day < first.addDays(7))
            lessons << lesson;
    }
    return lessons;
}

QHash<QString, int> ParentCentreScheduleController::dayCounts() const
{
    QHash<QString, int> counts;
    for (const ParentScheduleStudent &student : m_students) {
        for (const ParentCentreLesson &lesson : weekLessons(student.linkedStudentId)) {
            if (!lesson.cancelled())
                ++counts[ParentCentreLesson::dayIso(lesson.day)];
        }
    }
    return counts;
}

bool ParentCentreScheduleController::canAnswer(const QString &linkedStudentId) const
{
    const auto schedule = m_schedules.constFind(linkedStudentId);
    return !m_readOnly && schedule != m_schedules.constEnd() && schedule->fresh && !m_failed.contains(linkedStudentId);
}

bool ParentCentreScheduleController::everyChildLoaded() const
{
    return std::all_of(m_students.begin(), m_students.end(),
                       [this](const ParentScheduleStudent &student) { return m_loaded.contains(student.linkedStudentId); });
}

QList<ParentCalendarEvent> ParentCentreScheduleController::calendarEvents(const QDate &weekStart) const
{
    QList<ParentCalendarEvent> events;
    for (const ParentScheduleStudent &student : m_students) {
        if (!m_loaded.contains(student.linkedStudentId))
            continue;
        for (const ParentCentreLesson &lesson : m_schedules.value(student.linkedStudentId).items) {
            if (lesson.day < weekStart || lesson.day >= weekStart.addDays(7))
                continue;
            if (std::optional<ParentCalendarEvent> event = ParentCalendarEvent::fromLesson(lesson, student, m_centreName))
                events << *event;
        }
    }
    return events;
}

bool ParentCentreScheduleController::canGenerateRoster() const
{
    return !m_busy && !m_loading && !m_students.isEmpty() && everyChildLoaded();
}

bool ParentCentreScheduleController::canExport() const
{
    return !m_busy && !m_loading && everyChildLoaded() && !calendarEvents(shownWeekStart()).isEmpty();
}

ParentCentreSchedule ParentCentreScheduleController::mergeSchedule(const QString &linkedStudentId,
                                                                   const ParentCentreSchedule &incoming) const
{
    if (incoming.fresh)
        return incoming;
    QHash<QString, ParentCentreLesson> shown;
    for (const ParentCentreLesson &lesson : m_schedules.value(linkedStudentId).items)
        shown.insert(lesson.key(), lesson);
    ParentCentreSchedule merged{{}, incoming.fresh};
    for (const ParentCentreLesson &lesson : incoming.items) {
        const auto known = shown.constFind(lesson.key());
        if (known == shown.constEnd()) {
            merged.items << lesson;
            continue;
        }
        QJsonObject written = lesson.toJson();
        written.insert(QStringLiteral("requestType"), known->requestType);
        written.insert(QStringLiteral("requestStatus"), known->requestStatus);
        merged.items << ParentCentreLesson::fromJson(written);
    }
    return merged;
}

QCoro::Task<> ParentCentreScheduleController::restoreAndLoad()
{
    QPointer<ParentCentreScheduleController> self(this);
    const QDate monday = weekStart();
    const int generation = m_generation;
    const std::shared_ptr<ParentCentreScheduleRepository> source = repository();
    std::vector<QCoro::Task<std::optional<ParentCentreSchedule>>> reads;
    for (const ParentScheduleStudent &student : m_students)
        reads.push_back(source->loadCached(student.linkedStudentId, monday, monday.addDays(13)));
    for (qsizetype at = 0; at < qsizetype(reads.size()); ++at) {
        std::optional<ParentCentreSchedule> cached;
        try {
            cached = co_await std::move(reads[at]);
        } catch (...) {
            cached.reset();
        }
        if (cached && self && self->available() && self->m_generation == generation) {
            self->m_schedules.insert(self->m_students.at(at).linkedStudentId, *cached);
            Q_EMIT self->changed();
        }
    }
    if (self && self->available())
        co_await self->load();
}

QCoro::Task<> ParentCentreScheduleController::load(bool force)
{
    if (!available() || (m_loading && !force))
        co_return;
    QPointer<ParentCentreScheduleController> self(this);
    const int generation = ++m_generation;
    const QDate monday = weekStart();
    m_loading = true;
    Q_EMIT changed();
    repository();
    const auto results = std::make_shared<QHash<QString, ParentCentreSchedule>>();
    std::vector<QCoro::Task<>> loads;
    for (const ParentScheduleStudent &student : m_students)
        loads.push_back(loadChild(student, generation, monday, force, results));
    for (QCoro::Task<> &one : loads)
        co_await std::move(one);
    if (!self || !self->available() || self->m_generation != generation)
        co_return;
    self->m_failed.clear();
    self->m_loaded.clear();
    for (const ParentScheduleStudent &student : self->m_students) {
        const QString &id = student.linkedStudentId;
        if (results->contains(id)) {
            self->m_schedules.insert(id, self->mergeSchedule(id, results->value(id)));
            self->m_loaded.insert(id);
        } else {
            self->m_failed.insert(id);
        }
    }
    self->m_loading = false;
    Q_EMIT self->changed();
    if (self->m_fridgeRoster && !self->m_fridgeOpened && !self->m_students.isEmpty() && self->everyChildLoaded()) {
        self->m_fridgeOpened = true;
        ErrorZone::launch(self->openFridgeRoster(), self.data());
    }
}

QCoro::Task<> ParentCentreScheduleController::loadChild(ParentScheduleStudent child, int generation, QDate monday,
                                                        bool force,
                                                        std::shared_ptr<QHash<QString, ParentCentreSchedule>> results)
{
    QPointer<ParentCentreScheduleController> self(this);
    const std::shared_ptr<ParentCentreScheduleRepository> source = m_repository;
    ParentCentreSchedule schedule;
    try {
        schedule = co_await source->load(child.linkedStudentId, monday, monday.addDays(13), !force);
    } catch (...) {
        co_return;
    }
    if (!self || !self->available() || self->m_generation != generation)
        co_return;
    results->insert(child.linkedStudentId, schedule);
    self->m_schedules.insert(child.linkedStudentId, self->mergeSchedule(child.linkedStudentId, schedule));
    Q_EMIT self->changed();
}

QCoro::Task<> ParentCentreScheduleController::respond(ParentCentreLesson lesson, QString requestType)
{
    const QString key = lesson.key();
    if (!available() || m_answering.contains(key))
        co_return;
    QPointer<ParentCentreScheduleController> self(this);
    m_answering.insert(key);
    Q_EMIT changed();
    const std::shared_ptr<ParentCentreScheduleRepository> source = repository();
    std::exception_ptr failure;
    try {
        co_await source->respond(lesson, requestType);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->available())
        co_return;
    if (!failure) {
        self->message(requestType == QLatin1String("attending")
                          ? QStringLiteral("Your centre has been told you’re attending.")
                          : QStringLiteral("Your home lesson request has been sent to your centre."));
        ++self->m_generation;
        self->m_loading = false;
        for (ParentCentreSchedule &schedule : self->m_schedules) {
            for (ParentCentreLesson &shown : schedule.items) {
                if (shown.key() == key)
                    shown = shown.withResponse(requestType);
            }
        }
        ErrorZone::launch(self->load(true), self.data());
    } else {
        self->message(refusalText(failure).value_or(kAnswerFailed));
    }
    self->m_answering.remove(key);
    Q_EMIT self->changed();
}

QCoro::Task<> ParentCentreScheduleController::addCalendar(ParentCalendarEvent event)
{
    if (!available() || m_busy)
        co_return;
    m_busy = true;
    Q_EMIT changed();
    bool opened = false;
    try {
        if (!DesktopFiles::openLink(event.googleUrl()))
            throw StateError(QStringLiteral("Calendar unavailable"));
        opened = true;
    } catch (...) {
        opened = false;
    }
    endBusy(opened ? QString() : kCalendarFailed);
}

QCoro::Task<> ParentCentreScheduleController::shareCalendar()
{
    if (!available() || m_busy)
        co_return;
    QPointer<ParentCentreScheduleController> self(this);
    m_busy = true;
    Q_EMIT changed();
    bool failed = false;
    try {
        const QByteArray text = buildParentCalendar(calendarEvents(shownWeekStart())).toUtf8();
        const SavedReportCardFile saved =
            co_await ReportCardFileService().saveDownloadedFile({kCalendarFileName, text}, QStringLiteral("ics"));
        if (self && self->available() && self->m_hooks.shareFile)
            co_await self->m_hooks.shareFile(saved.path);
    } catch (...) {
        failed = true;
    }
    if (self)
        self->endBusy(failed ? kExportFailed : QString());
}

QCoro::Task<> ParentCentreScheduleController::openFridgeRoster()
{
    if (m_busy || !available())
        co_return;
    QPointer<ParentCentreScheduleController> self(this);
    m_busy = true;
    Q_EMIT changed();
    bool failed = false;
    try {
        QHash<QString, QList<ParentCentreLesson>> lessons;
        for (auto it = m_schedules.cbegin(); it != m_schedules.cend(); ++it)
            lessons.insert(it.key(), it->items);
        SharedResult<QByteArray> pdf;
        ErrorZone::launch(feedSharedResult(
            buildParentFridgeRoster(m_branding, m_centreName, lessons, m_students, shownWeekStart()), pdf));
        if (!m_hooks.showRoster)
            throw StateError(QStringLiteral("Fridge roster unavailable"));
        co_await m_hooks.showRoster(pdf);
    } catch (...) {
        failed = true;
    }
    if (self)
        self->endBusy(failed ? kRosterFailed : QString());
}

void ParentCentreScheduleController::tick()
{
    if (available() && (!m_hooks.onTop || m_hooks.onTop())
        && (!m_appState || *m_appState == Qt::ApplicationActive))
        ErrorZone::launch(load(true), this);
}

void ParentCentreScheduleController::applicationStateChanged(Qt::ApplicationState state)
{
    m_appState = state;
    if (state == Qt::ApplicationActive && available())
        ErrorZone::launch(load(false), this);
}

void ParentCentreScheduleController::sessionChanged()
{
    ++m_generation;
    m_timer->stop();
    if (m_closed || (m_hooks.mounted && !m_hooks.mounted()))
        return;
    m_stale = true;
    m_schedules.clear();
    m_loaded.clear();
    m_answering.clear();
    Q_EMIT changed();
}

void ParentCentreScheduleController::endBusy(const QString &failure)
{
    if (!available())
        return;
    if (!failure.isEmpty())
        message(failure);
    m_busy = false;
    Q_EMIT changed();
}

void ParentCentreScheduleController::message(const QString &text, std::chrono::milliseconds duration)
{
    if (available() && m_hooks.snack)
        m_hooks.snack(text, duration);
}

// --- ParentCentreScheduleScreen ---

ParentCentreScheduleScreen::ParentCentreScheduleScreen(QList<ParentScheduleStudent> students,
                                                       std::optional<QDate> initialDay, bool fridgeRoster,
                                                       bool readOnly, QString centreName,
                                                       ParentScheduleBranding branding,
                                                       std::shared_ptr<ParentCentreScheduleRepository> repository,
                                                       std::chrono::milliseconds refreshPeriod, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("parentCentreScheduleScreen"));
    m_controller = new ParentCentreScheduleController(std::move(students), initialDay, fridgeRoster, readOnly,
                                                      std::move(centreName), std::move(branding),
                                                      std::move(repository), refreshPeriod, this);

    auto *content = new QWidget;
    content->setMaximumWidth(1240);
    auto *column = new QVBoxLayout(content);

    auto *bar = new QHBoxLayout;
    auto *back = new QPushButton(QStringLiteral("←"));
    back->setObjectName(QStringLiteral("scheduleBack"));
    back->setAccessibleName(QStringLiteral("Back"));
    back->setToolTip(QStringLiteral("Back"));
    connect(back, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->maybePop();
    });
    bar->addWidget(back);
    QLabel *title = scheduleText(QStringLiteral("Centre Schedule"), kScheduleWhite, 20, true);
    title->setObjectName(QStringLiteral("scheduleTitle"));
    bar->addWidget(title, 1);
    m_refresh = new QPushButton(QStringLiteral("⟳"));
    m_refresh->setObjectName(QStringLiteral("scheduleRefresh"));
    m_refresh->setToolTip(QStringLiteral("Refresh schedule"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh schedule"));
    connect(m_refresh, &QPushButton::clicked, this, [this] { ErrorZone::launch(m_controller->load(true), this); });
    bar->addWidget(m_refresh);
    column->addLayout(bar);

    m_staleText = scheduleText(ParentCentreScheduleController::kStale, kScheduleWhite, 15, true);
    m_staleText->setObjectName(QStringLiteral("scheduleStale"));
    m_staleText->setAlignment(Qt::AlignCenter);
    column->addWidget(m_staleText, 1);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *listHost = new QWidget;
    m_list = new QVBoxLayout(listHost);
    m_list->setSpacing(14);
    setSeeThroughPage(scroll, listHost);
    m_body = scroll;
    column->addWidget(scroll, 1);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(centredSpacePage(content));

    // Redrawn after the signal that asked, never inside a button's own click.
    connect(m_controller, &ParentCentreScheduleController::changed, this, [this] {
        if (std::exchange(m_redrawPending, true))
            return;
        QMetaObject::invokeMethod(this, &ParentCentreScheduleScreen::rebuild, Qt::QueuedConnection);
    });

    QPointer<ParentCentreScheduleScreen> self(this);
    ParentCentreScheduleController::Hooks hooks;
    hooks.mounted = [self] {
        if (!self)
            return false;
        if (Navigator::of(self))
            self->m_placed = true;
        return self->m_placed ? Navigator::isMounted(self) : true;
    };
    hooks.onTop = [self] {
        const Navigator *navigator = self ? Navigator::of(self) : nullptr;
        return navigator && navigator->topPageHolds(self);
    };
    hooks.snack = [self](QString message, std::chrono::milliseconds duration) {
        if (Navigator *navigator = self ? Navigator::of(self) : nullptr)
            navigator->showSnackBar(message, duration);
    };
    hooks.showRoster = [self](SharedResult<QByteArray> pdf) -> QCoro::Task<> {
        return self ? self->showRoster(std::move(pdf)) : []() -> QCoro::Task<> {
            throw StateError(QStringLiteral("Schedule closed"));
            co_return;
        }();
    };
    hooks.shareFile = [self](QString path) { return ShareSheet::shareFile(std::move(path), std::nullopt, self.data()); };
    m_controller->start(std::move(hooks));
    rebuild();
}

ParentCentreScheduleScreen::~ParentCentreScheduleScreen()
{
    m_controller->close();
}

QCoro::Task<> ParentCentreScheduleScreen::showRoster(SharedResult<QByteArray> pdf)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        throw StateError(QStringLiteral("Schedule not shown"));
    co_await navigator->push(new ParentFridgeRosterPage(std::move(pdf)),
                             RouteSettings{QStringLiteral("/family/fridge-roster"), QVariant()});
}

void ParentCentreScheduleScreen::rebuild()
{
    m_redrawPending = false;
    const ParentCentreScheduleController &state = *m_controller;
    m_refresh->setEnabled(state.available() && !state.loading());
    m_staleText->setVisible(state.stale());
    m_body->setVisible(!state.stale());
    while (QLayoutItem *entry = m_list->takeAt(0)) {
        if (QWidget *widget = entry->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete entry;
    }
    if (state.stale())
        return;

    const QList<ParentScheduleStudent> &students = state.students();
    const QString title = students.size() == 1 ? students.first().name + QStringLiteral("’s lessons")
                                               : QStringLiteral("Your family’s lessons");
    m_list->addWidget(new ParentScheduleHeader(title,
                                               state.centreName().isEmpty() ? QStringLiteral("Your centre")
                                                                            : state.centreName(),
                                               QStringLiteral("Your centre’s class times. Tap a day to filter.")));

    auto *chips = new QWidget;
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    const QStringList weeks{QStringLiteral("This week"), QStringLiteral("Next week")};
    for (int index = 0; index < weeks.size(); ++index) {
        auto *chip = new QPushButton(weeks.at(index));
        chip->setObjectName(index == 0 ? QStringLiteral("thisWeek") : QStringLiteral("nextWeek"));
        chip->setCheckable(true);
        chip->setAutoExclusive(true);
        chip->setChecked(state.weekOffset() == index);
        connect(chip, &QPushButton::clicked, m_controller, [controller = m_controller, index] { controller->chooseWeek(index); });
        chipRow->addWidget(chip);
    }
    chipRow->addStretch();
    m_list->addWidget(chips);

    const QLocale english(QLocale::English);
    const QDate monday = state.shownWeekStart();
    QLabel *range = scheduleText(english.toString(monday, QStringLiteral("d MMM")) + QStringLiteral(" – ")
                                     + english.toString(monday.addDays(6), QStringLiteral("d MMM yyyy")),
                                 kScheduleSoft);
    range->setObjectName(QStringLiteral("scheduleRange"));
    m_list->addWidget(range);

    QPointer<ParentCentreScheduleController> controller(m_controller);
    m_list->addWidget(new ParentScheduleWeek(monday, state.now(), state.selectedDay(), state.dayCounts(),
                                             [controller](std::optional<QDate> day) {
                                                 if (controller)
                                                     controller->selectDay(day);
                                             },
                                             QStringLiteral("lessons")));

    for (const ParentScheduleStudent &student : students)
        m_list->addWidget(studentSection(student));

    auto *actions = new QWidget;
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    auto *roster = new QPushButton(QStringLiteral("Generate fridge roster"));
    roster->setObjectName(QStringLiteral("fridgeRoster"));
    roster->setEnabled(state.canGenerateRoster());
    connect(roster, &QPushButton::clicked, m_controller, [controller] {
        if (controller)
            ErrorZone::launch(controller->openFridgeRoster(), controller.data());
    });
    auto *exportButton = new QPushButton(QStringLiteral("Export weekly schedule (.ics)"));
    exportButton->setObjectName(QStringLiteral("exportCalendar"));
    exportButton->setEnabled(state.canExport());
    connect(exportButton, &QPushButton::clicked, m_controller, [controller] {
        if (controller)
            ErrorZone::launch(controller->shareCalendar(), controller.data());
    });
    actionRow->addWidget(roster);
    actionRow->addWidget(exportButton);
    actionRow->addStretch();
    m_list->addWidget(actions);
    m_list->addWidget(scheduleText(QStringLiteral("Calendar entries repeat every week at your centre’s South African "
                                                  "time. Update them for holidays or timetable changes."),
                                   kScheduleSoft));
    if (state.busy())
        m_list->addWidget(busyBar(QStringLiteral("scheduleBusy")));
    if (students.isEmpty())
        m_list->addWidget(schedulePanel(QStringLiteral("scheduleNoChildren"), QString(),
                                        QStringLiteral("Your centre’s lessons will appear here for your linked children.")));
    m_list->addStretch();
    // Shown now rather than on the layout's next pass, so what is drawn is the state just read.
    for (int at = 0; at < m_list->count(); ++at) {
        if (QWidget *widget = m_list->itemAt(at)->widget())
            widget->show();
    }
}

QWidget *ParentCentreScheduleScreen::studentSection(const ParentScheduleStudent &student)
{
    const ParentCentreScheduleController &state = *m_controller;
    const QString &id = student.linkedStudentId;
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("student-") + id);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    if (state.students().size() > 1) {
        QLabel *heading = scheduleText(student.name, kScheduleWhite, 17, true);
        heading->setObjectName(QStringLiteral("studentHeading"));
        column->addWidget(heading);
    }
    QPointer<ParentCentreScheduleController> controller(m_controller);
    const bool failed = state.failed().contains(id);
    if (failed) {
        auto *retry = new QPushButton(QStringLiteral("Try again"));
        retry->setObjectName(QStringLiteral("scheduleRetry"));
        retry->setEnabled(!state.loading());
        connect(retry, &QPushButton::clicked, m_controller, [controller] {
            if (controller)
                ErrorZone::launch(controller->load(true), controller.data());
        });
        column->addWidget(schedulePanel(QStringLiteral("scheduleFailed"), QStringLiteral("We couldn’t load the centre roster"),
                                        QStringLiteral("Check your connection to refresh. Any bookings shown below are "
                                                       "the last saved copy; attendance is paused until refreshed."),
                                        retry));
    }
    const auto schedule = state.schedules().constFind(id);
    if (schedule == state.schedules().constEnd()) {
        if (!failed)
            column->addWidget(busyBar(QStringLiteral("studentLoading")));
        return section;
    }
    const QList<ParentCentreLesson> lessons = state.weekLessons(id);
    if (!state.readOnly() && !schedule->fresh && !lessons.isEmpty()) {
        QLabel *note = scheduleText(QStringLiteral("Your saved attendance responses aren’t available right now. "
                                                   "Refresh to try again."),
                                    kScheduleGold);
        note->setObjectName(QStringLiteral("savedResponsesNote"));
        column->addWidget(note);
    }
    if (lessons.isEmpty()) {
        if (!failed)
            column->addWidget(schedulePanel(QStringLiteral("noLessons"), QStringLiteral("No lessons scheduled this week"),
                                            QStringLiteral("Your centre hasn’t added any bookings for this week. If you "
                                                           "were expecting a lesson, please check with your centre.")));
        return section;
    }
    QList<ParentCentreLesson> shown;
    for (const ParentCentreLesson &lesson : lessons) {
        if (!state.selectedDay() || lesson.day == *state.selectedDay())
            shown << lesson;
    }
    if (shown.isEmpty()) {
        QLabel *none = scheduleText(QStringLiteral("No lessons on this day"), kScheduleSoft);
        none->setObjectName(QStringLiteral("noLessonsOnDay"));
        column->addWidget(none);
        return section;
    }
    const bool canAnswer = state.canAnswer(id);
    QList<QWidget *> cards;
    for (const ParentCentreLesson &lesson : shown) {
        QList<QWidget *> actions;
        const std::optional<ParentCalendarEvent> event = ParentCalendarEvent::fromLesson(lesson, student, state.centreName());
        if (event && state.loaded().contains(id) && !state.loading()) {
            auto *calendar = new QPushButton(QStringLiteral("Google Calendar"));
            calendar->setObjectName(QStringLiteral("googleCalendar"));
            calendar->setEnabled(!state.busy());
            connect(calendar, &QPushButton::clicked, m_controller, [controller, event = *event] {
                if (controller)
                    ErrorZone::launch(controller->addCalendar(event), controller.data());
            });
            actions << calendar;
        }
        std::function<void(const QString &)> onRespond;
        if (canAnswer) {
            onRespond = [controller, lesson](const QString &type) {
                if (controller)
                    ErrorZone::launch(controller->respond(lesson, type), controller.data());
            };
        }
        auto *card = new ParentCentreLessonCard(lesson, state.now(), state.answering().contains(lesson.key()),
                                                std::move(onRespond), actions);
        card->setObjectName(QStringLiteral("lesson-") + lesson.key());
        cards << card;
    }
    column->addWidget(new CollectionGallery(cards));
    return section;
}

// --- ParentFridgeRosterPage ---

ParentFridgeRosterPage::ParentFridgeRosterPage(SharedResult<QByteArray> pdf, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fridgeRosterPage"));
    auto *content = new QWidget;
    m_column = new QVBoxLayout(content);
    auto *bar = new QHBoxLayout;
    auto *back = new QPushButton(QStringLiteral("←"));
    back->setObjectName(QStringLiteral("rosterBack"));
    back->setAccessibleName(QStringLiteral("Back"));
    connect(back, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->maybePop();
    });
    bar->addWidget(back);
    bar->addWidget(scheduleText(QStringLiteral("Your fridge roster"), kScheduleWhite, 20, true), 1);
    m_column->addLayout(bar);
    m_spinner = busyBar(QStringLiteral("rosterLoading"));
    m_column->addWidget(m_spinner);
    m_column->addStretch();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(new SpaceBackdrop(content, RevezWallet{}));
    ErrorZone::launch(await(std::move(pdf)), this);
}

QCoro::Task<> ParentFridgeRosterPage::await(SharedResult<QByteArray> pdf)
{
    QPointer<ParentFridgeRosterPage> self(this);
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await pdf;
    } catch (...) {
        bytes.reset();
    }
    if (!self)
        co_return;
    m_spinner->hide();
    if (bytes && !bytes->isEmpty()) {
        QPointer<QWidget> page(this);
        const QByteArray pdfBytes = *bytes;
        m_preview = new SharedReportPdfPreviewScreen(
            QStringLiteral("Your fridge roster"), kFileName, pdfBytes, {},
            [page, pdfBytes]() { return saveAndShare(page, kFileName, pdfBytes); });
        m_preview->setObjectName(QStringLiteral("rosterPreview"));
        m_column->insertWidget(m_column->count() - 1, m_preview, 1);
    } else {
        m_failure = scheduleText(kPreviewFailed, kScheduleWarning, 15, true);
        m_failure->setObjectName(QStringLiteral("rosterFailed"));
        m_failure->setAlignment(Qt::AlignCenter);
        m_column->insertWidget(m_column->count() - 1, m_failure, 1);
    }
    Q_EMIT settled();
}

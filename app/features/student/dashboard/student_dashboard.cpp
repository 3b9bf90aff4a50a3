/*
 * Builds one learner's dashboard page once and then keeps it up to date in place. The constructor
 * creates the screen controller, build() lays out the widgets around it, and redraw() copies the
 * controller's state into them when the controller or the view mode signals a change. Clicks go
 * the other way, into the controller or into a coroutine started through ErrorZone::launch. Such a
 * coroutine can outlast the page, so it holds the page in a QPointer and checks it after waiting.
 * Leaving runs through requestExit(), which asks about saving, and closeDashboard(), which pops
 * the page one event loop turn later.
 */
#include "features/student/dashboard/student_dashboard.h"

#include "features/arcade/hub/platform/games/zoralune_backdrop.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "core/values/lesson_sections.h"
#include "kit/shared/dashboard/dashboard_view_mode_controller.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "features/student/dashboard/dashboard_saved_settings.h"
#include "features/student/dashboard/mission_control_identity.h"
#include "features/players/identity/player_avatar.h"
#include "features/players/identity/player_identity.h"
#include "features/student/dashboard/programme_stations.h"
#include "features/student/dashboard/spelling_ticket_stations.h"
#include "features/student/dashboard/student_dashboard_catalogue_source.h"
#include "features/student/dashboard/student_dashboard_screen_controller.h"
#include "features/student/dashboard/student_stats.h"
#include "features/student/dashboard/zoralune_journey_widgets.h"
#include "features/student/dashboard/zoralune_views.h"
#include "features/help/onboarding/yarla_assistant_widget.h"
#include "features/help/support/student_dashboard_guide.h"
#include "core/async.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/surface_look.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/ui/role_alpha.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace {

// Greatest width of the content column in pixels; placeColumn() also derives the side margins from
// it, so both follow a change here.
constexpr int kColumnWidth = 1180;

// The fixed texts and colour of one settings panel; buildStations() turns each row into a panel,
// in list order.
struct StationRow
{
    // Key that ties the row to the rest of the page: it selects the body in buildStationBody(),
    // names the panel for the guide and is the panel's key in m_stations. The "Lesson settings"
    // button looks up "reading" by this key, so renaming one means changing those places too.
    const char *guideSection;
    QString title;
    QString subtitle;
    QString eyebrow;
    QString icon;
    QColor accent;
    // Journey activities that get a tick box on this panel. An empty list means the station takes
    // no part in the journey, and a short notice is shown where the boxes would be.
    QList<LessonSection> sections;
};

// The list is built at the first call and lives until the program ends, so callers may keep
// references to its rows.
const QList<StationRow> &stationRows()
{
    static const QList<StationRow> rows = {
        {"eyes",
         QStringLiteral("Eye warm-up"),
         QStringLiteral("Get ready with Eye Kinetics."),
         QStringLiteral("EYE KINETICS"),
         QStringLiteral("👁"),
         QColor::fromRgba(DashboardColour::sectionEyes),
         {LessonSection::eyes}},
        {"reading",
         QStringLiteral("Story planet"),
         QStringLiteral("Pick a story. Find your pace. Discover something new."),
         QStringLiteral("01 • READING"),
         QStringLiteral("🪐"),
         QColor::fromRgba(DashboardColour::sectionReading),
         {LessonSection::reading, LessonSection::writing}},
        {"spelling",
         QStringLiteral("Word workshop"),
         QStringLiteral("Watch, remember and spell. Set your own rhythm."),
         QStringLiteral("02 • SPELLING"),
         QStringLiteral("✏"),
         QColor::fromRgba(DashboardColour::sectionSpelling),
         {LessonSection::spelling, LessonSection::practice}},
        {"perceptReading",
         QStringLiteral("Eagle-eye station"),
         QStringLiteral("Train your eyes to spot the next word."),
         QStringLiteral("03 • PERCEPTUAL READING"),
         QStringLiteral("🦅"),
         QColor::fromRgba(DashboardColour::revezGold),
         {LessonSection::perceptReading}},
        {"perceptSpelling",
         QStringLiteral("Memory meteors"),
         QStringLiteral("Look closely. Remember it. Spell it."),
         QStringLiteral("04 • PERCEPTUAL SPELLING"),
         QStringLiteral("☄"),
         QColor::fromRgba(DashboardColour::sectionPerceptSpelling),
         {LessonSection::perceptSpelling}},
        {"sight",
         QStringLiteral("Sight-word stars"),
         QStringLiteral("Make familiar words shine."),
         QStringLiteral("05 • B.A.B.E.S / SIGHT WORDS"),
         QStringLiteral("⭐"),
         QColor::fromRgba(DashboardColour::sectionSightWords),
         {LessonSection::babe}},
        {"hangman",
         QStringLiteral("Word rescue"),
         QStringLiteral("Solve the word, one letter at a time."),
         QStringLiteral("06 • HANGMAN"),
         QStringLiteral("🛟"),
         QColor::fromRgba(DashboardColour::sectionHangman),
         {}},
        {"ticket",
         QStringLiteral("Ticket to the Zoralune"),
         QStringLiteral("All aboard for your next word adventure."),
         QStringLiteral("07 • TICKET"),
         QStringLiteral("🎟"),
         QColor::fromRgba(DashboardColour::sectionTicket),
         {LessonSection::ticket}},
    };
    return rows;
}

QLabel *dashboardLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // By default QLabel guesses the format, and a text that looks like HTML would be rendered as
    // markup instead of being shown letter for letter.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Text that sets no colour of its own (labels, tick boxes) takes the look's plain text colour.
void useLookTextColour(QWidget *content, DashboardViewMode mode)
{
    // Works on a copy of the current palette so that the other colour roles stay as they are;
    // child widgets inherit the changed role from the content widget unless they set it
    // themselves.
    QPalette palette = content->palette();
    palette.setColor(QPalette::WindowText, DashboardPalette::forMode(mode).text);
    content->setPalette(palette);
}

QVariantMap dashboardRecord(const QJsonObject &data)
{
    return data.toVariantMap();
}

} // namespace

// The order here matters: the controller must exist before build(), which reads its state, slug
// and arguments, and the widgets must exist before the controller's signals are connected, because
// redraw() uses them without null checks. The page keeps the record for the name and avatar, while
// the controller works on its own converted map.
StudentDashboard::StudentDashboard(QJsonObject studentData, bool openedFromCentre, QWidget *parent)
    : QWidget(parent), m_studentData(std::move(studentData)), m_openedFromCentre(openedFromCentre)
{
    setObjectName(QStringLiteral("StudentDashboard"));
    m_screen = new StudentDashboardScreenController(dashboardRecord(m_studentData), this);
    // Set before build(), which hands the controller on to the widgets it creates.
    m_screen->setCatalogues(new StudentDashboardCatalogueSource(m_screen));
    build();
    connect(m_screen, &StudentDashboardScreenController::redraw, this, &StudentDashboard::redraw);
    connect(m_screen, &StudentDashboardScreenController::message, this, &StudentDashboard::showMessage);
    // The handler holds a QPointer, not a bare this, so a call that comes after the page is
    // destroyed does nothing.
    Navigator::setBackHandler(this, [self = QPointer<StudentDashboard>(this)] {
        if (self)
            ErrorZone::launch(self->requestExit(), self);
    });
    // Lets the controller open named routes without knowing the page. With no page or no navigator
    // the answer is an invalid QVariant. The captured pointer is read before the co_await and not
    // after it: captures belong to the lambda object, not to the coroutine's frame, so they may be
    // gone once it resumes. The parameters are taken by value for the same reason.
    m_screen->setRoutePusher([self = QPointer<StudentDashboard>(this)](QString route, QVariant arguments) -> QCoro::Task<QVariant> {
        Navigator *navigator = self ? Navigator::of(self) : nullptr;
        if (!navigator)
            co_return QVariant();
        co_return co_await navigator->pushNamed(std::move(route), std::move(arguments));
    });
    // Queued so the first frame is not held up by the database.
    QTimer::singleShot(0, this, [this] { ErrorZone::launch(m_screen->ensureLocalStudentRow(), this); });
    // Fills in what build() leaves blank, such as the count line, the refresh symbol and the
    // toggle's tooltip.
    redraw();
}

StudentDashboard::~StudentDashboard() = default;

// Creates the widget tree from the inside out: the content and the saving layer share one inner
// widget, the scope wraps that, and the assistant overlay wraps the scope and fills the page. It
// must run once, since nothing here clears earlier widgets.
void StudentDashboard::build()
{
    auto &modes = DashboardViewModeController::instance();
    auto *inner = new QWidget();
    m_scope = new DashboardViewScope(modes.state(), DashboardPalette::forMode(modes.state()), inner);
    // The mode controller is shared, so passing this as context ends the connection together with
    // the page. The scope gets its new look before redraw(), which reads the mode back from it to
    // word the toggle's tooltip.
    connect(&modes, &DashboardViewModeController::stateChanged, this, [this](DashboardViewMode mode) {
        m_scope->setLook(mode, DashboardPalette::forMode(mode));
        useLookTextColour(m_content, mode);
        redraw();
    });

    auto *stack = new QVBoxLayout(inner);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_content = new QWidget(inner);
    useLookTextColour(m_content, modes.state());
    auto *contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    // The galaxy lies behind the app bar as well as the page.
    auto *backdrop = new ZoraluneBackdrop(m_content);
    auto *backdropLayout = new QVBoxLayout(backdrop);
    backdropLayout->setContentsMargins(0, 0, 0, 0);
    backdropLayout->setSpacing(0);
    backdropLayout->addWidget(buildAppBar(backdrop));
    m_scroll = new QScrollArea(backdrop);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    backdropLayout->addWidget(m_scroll);
    contentLayout->addWidget(backdrop, 1);
    stack->addWidget(m_content);

    // The page goes in first, so that what is built on it already reads the dashboard's look.
    auto *page = new QWidget();
    setSeeThroughPage(m_scroll, page);
    auto *pageLayout = new QHBoxLayout(page);
    // Starting values; placeColumn() replaces the side margins as soon as the page is shown or
    // resized.
    pageLayout->setContentsMargins(16, 16, 16, 144);
    m_column = new QWidget(page);
    m_column->setMaximumWidth(kColumnWidth);
    pageLayout->addWidget(m_column);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);

    const StudentDashboardState &state = m_screen->state();
    const QString name = m_studentData.value(QStringLiteral("name")).toString();
    const QString slug = m_screen->slug();
    // An avatar that is absent, null or not a string is passed as none rather than as an empty
    // text.
    auto *avatar = new PlayerAvatar(slug, m_studentData.value(QStringLiteral("avatar")).isString()
                                              ? std::optional<QString>(m_studentData.value(QStringLiteral("avatar")).toString())
                                              : std::nullopt,
                                    name, 200);
    auto *identity = new PlayerIdentity(slug, name, false, m_column);
    // The story text starts empty because redraw() chooses between the story's label and its key.
    m_hero = new ZoraluneHero(name, QString(), state.selectedLevel,
                              [self = QPointer<StudentDashboard>(this)] {
                                  if (self)
                                      ErrorZone::launch(self->play(), self);
                              },
                              false, avatar, identity, m_column);
    // The guide has separate stops for the hero and for play, and both point at the whole hero
    // widget.
    m_screen->guideControl(QStringLiteral("hero"))->attach(m_hero);
    m_screen->guideControl(QStringLiteral("play"))->attach(m_hero);
    column->addWidget(m_hero);

    auto *chips = new QHBoxLayout();
    auto *performance = new QPushButton(QStringLiteral("📊 My performance"), m_column);
    performance->setObjectName(QStringLiteral("chip-performance"));
    auto *settings = new QPushButton(QStringLiteral("⚙ Lesson settings"), m_column);
    settings->setObjectName(QStringLiteral("chip-lesson-settings"));
    chips->addWidget(performance);
    chips->addWidget(settings);
    giveControlItsPageLook(performance);
    giveControlItsPageLook(settings);
    chips->addStretch(1);
    column->addLayout(chips);

    buildArcadePanels(column, m_column);

    m_stats = new StudentStats(m_screen->args(), [self = QPointer<StudentDashboard>(this)] {
        if (self)
            ErrorZone::launch(self->play(), self);
    }, m_column);
    m_screen->guideControl(QStringLiteral("stats"))->attach(m_stats);
    // The same key asks the statistics for their widget and registers it with the guide, so a key
    // spelled differently in one of the two would leave that guide stop without its proper target.
    for (const char *anchor : {"dataReading", "dataComp", "dataSpelling", "dataPerceptReading", "dataPerceptSpelling",
                               "dataMissions", "dataXp"}) {
        const QString key = QString::fromLatin1(anchor);
        m_screen->guideControl(key)->attach(m_stats->guideAnchor(key));
    }
    column->addWidget(m_stats);

    column->addWidget(new ZoraluneSectionHeading(QStringLiteral("BUILD YOUR ADVENTURE"), QStringLiteral("Mission settings"),
                                                 QStringLiteral("Tick activities for Play Journey. Open a station to adjust its settings."),
                                                 m_column));
    m_countLine = dashboardLabel(QString(), m_column);
    m_countLine->setObjectName(QStringLiteral("journey-count"));
    m_screen->guideControl(QStringLiteral("builder"))->attach(m_countLine);
    column->addWidget(m_countLine);
    buildStations(column, m_column);
    column->addStretch(1);

    connect(performance, &QPushButton::clicked, this, [this] { scrollTo(m_stats); });
    // The panel is looked up at the click, not now. If the key were absent the lookup would give a
    // null pointer, which scrollTo() ignores.
    connect(settings, &QPushButton::clicked, this, [this] { scrollTo(m_stations.value(QStringLiteral("reading"))); });

    // A sibling of the content, so it stays enabled while redraw() disables everything beneath it.
    // It is in no layout, which is why redraw() and resizeEvent() set its geometry by hand.
    m_savingLayer = new QWidget(inner);
    m_savingLayer->setObjectName(QStringLiteral("saving-layer"));
    // A plain QWidget does not paint its Window colour by itself; without this the dimming would
    // not show.
    m_savingLayer->setAutoFillBackground(true);
    QPalette dim = m_savingLayer->palette();
    dim.setColor(QPalette::Window, roleAt(DashboardColour::shade, 140));
    m_savingLayer->setPalette(dim);
    auto *savingLayout = new QVBoxLayout(m_savingLayer);
    auto *spinner = new QProgressBar(m_savingLayer);
    // An equal minimum and maximum of 0 turns the bar into a busy indicator, since the length of a
    // save is not known.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(120);
    savingLayout->addStretch(1);
    savingLayout->addWidget(spinner, 0, Qt::AlignHCenter);
    auto *savingText = dashboardLabel(QStringLiteral("Saving settings…"), m_savingLayer);
    savingText->setAlignment(Qt::AlignHCenter);
    savingLayout->addWidget(savingText);
    savingLayout->addStretch(1);
    m_savingLayer->hide();

    YarlaAreaSummary summary;
    summary.title = QStringLiteral("Student Dashboard");
    summary.description =
        QStringLiteral("Manage one student’s lesson settings, online work, evaluation tools, and reports from here.");
    YarlaButtonOffsets offsets;
    // The slot is created by buildAppBar(), so the app bar has to be built before the assistant.
    offsets.slot = m_helpSlot;
    m_assistant = new YarlaAssistantOverlay(m_scope, summary,
                                            QStringLiteral("Guidance for therapists working on this student’s dashboard."),
                                            m_screen->helpActions(), offsets, this);
    m_screen->guideControl(QStringLiteral("root"))->attach(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_assistant);
}

// Creates the bar and stores its buttons in members for later updates. The refresh button gets
// neither text nor tooltip here, and the toggle no tooltip, because these depend on state that
// redraw() reads.
QWidget *StudentDashboard::buildAppBar(QWidget *parent)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("dashboard-app-bar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    m_back = new QToolButton(bar);
    m_back->setObjectName(QStringLiteral("dashboard-back"));
    m_back->setText(QStringLiteral("←"));
    m_back->setToolTip(QStringLiteral("Back"));
    auto *title = dashboardLabel(QStringLiteral("THE ZORALUNE"), bar);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    title->setFont(titleFont);
    m_refresh = new QToolButton(bar);
    m_refresh->setObjectName(QStringLiteral("dashboard-refresh"));
    m_screen->guideControl(QStringLiteral("refresh"))->attach(m_refresh);
    m_toggle = new QToolButton(bar);
    m_toggle->setObjectName(QStringLiteral("dashboard-view-toggle"));
    m_toggle->setText(QStringLiteral("◐"));
    m_close = new QToolButton(bar);
    m_close->setObjectName(QStringLiteral("dashboard-close"));
    m_close->setText(QStringLiteral("✕"));
    m_close->setToolTip(QStringLiteral("Exit dashboard"));
    for (QWidget *button : {static_cast<QWidget *>(m_back), static_cast<QWidget *>(m_refresh),
                            static_cast<QWidget *>(m_toggle), static_cast<QWidget *>(m_close)})
        giveControlItsPageLook(button);
    row->addWidget(m_back);
    row->addWidget(title, 1);
    m_helpSlot = new QWidget(bar);
    m_helpSlot->setObjectName(QStringLiteral("dashboard-help-slot"));
    row->addWidget(m_helpSlot);
    row->addWidget(m_refresh);
    row->addWidget(m_toggle);
    row->addWidget(m_close);

    // Both buttons take the same path as the navigator's back handler, so each way out asks about
    // unsaved settings.
    const auto exit = [self = QPointer<StudentDashboard>(this)] {
        if (self)
            ErrorZone::launch(self->requestExit(), self);
    };
    connect(m_back, &QToolButton::clicked, this, exit);
    connect(m_close, &QToolButton::clicked, this, exit);
    connect(m_refresh, &QToolButton::clicked, this, [this] { ErrorZone::launch(m_screen->refreshDashboard(), this); });
    connect(m_toggle, &QToolButton::clicked, this,
            [this] { ErrorZone::launch(DashboardViewModeController::instance().toggle(), this); });
    return bar;
}

// Makes the tick box for one journey activity and stores it under its section id, the key by which
// redraw() later sets its tick. An id that matches no known section is shown as it stands instead
// of a label.
QCheckBox *StudentDashboard::makeJourneyCheckbox(const QString &sectionId, QWidget *parent)
{
    const std::optional<LessonSection> section = lessonSectionFromId(sectionId);
    auto *box = new QCheckBox(literalAmpersands(QStringLiteral("Include %1 in Play Journey").arg(section ? lessonSectionLabel(*section) : sectionId)),
                              parent);
    box->setObjectName(QStringLiteral("journey-section-") + sectionId);
    // clicked is sent for user input but not for setChecked(), so the ticks that redraw() sets do
    // not come back here as edits. With toggled, each redraw that changed a box would write to the
    // controller again.
    connect(box, &QCheckBox::clicked, this, [this, sectionId](bool ticked) {
        // The selection must not change while a journey is being launched or the exit is under
        // way, as either may be using it.
        if (m_screen->launching() || m_screen->exitInProgress())
            return;
        m_screen->setJourneySection(sectionId, ticked);
    });
    m_checkboxes.insert(sectionId, box);
    return box;
}

// Makes one panel per row with its tick boxes, registers it with the guide and stores it for
// scrolling. Tick boxes are created at once, while the settings body is left to a builder function
// that the panel receives.
void StudentDashboard::buildStations(QVBoxLayout *column, QWidget *parent)
{
    for (const StationRow &row : stationRows()) {
        const QString guideSection = QString::fromLatin1(row.guideSection);
        auto *always = new QWidget();
        auto *alwaysLayout = new QVBoxLayout(always);
        alwaysLayout->setContentsMargins(0, 0, 0, 0);
        if (row.sections.isEmpty())
            alwaysLayout->addWidget(dashboardLabel(QStringLiteral("Hangman is a separate practice activity."), always));
        for (LessonSection section : row.sections)
            alwaysLayout->addWidget(makeJourneyCheckbox(lessonSectionId(section), always));
        ZoraluneSettingsPanel::BodyBuilder builder;
        if (guideSection == QLatin1String("eyes")) {
            // This station has nothing to set, so its body is a fixed text that needs no refresh
            // and stays out of m_bodies.
            builder = [](QWidget *bodyParent) -> QWidget * {
                return dashboardLabel(
                    QStringLiteral("The journey uses the Eye Kinetics exercises available for this learner’s programme and week."),
                    bodyParent);
            };
        } else {
            // The key is captured by value because the loop's variable is gone by the time the
            // panel calls the builder. The bare this is enough here, as the panel sits inside the
            // page.
            builder = [this, guideSection](QWidget *bodyParent) -> QWidget * { return buildStationBody(guideSection, bodyParent); };
        }
        auto *panel = new ZoraluneSettingsPanel(row.title, row.subtitle, row.eyebrow, row.icon, row.accent, builder, always,
                                                parent);
        panel->setObjectName(QStringLiteral("station-") + guideSection);
        m_screen->guidePanel(guideSection)->attach(panel);
        // The reading panel is also a guide stop of its own, beside its entry as a panel.
        if (guideSection == QLatin1String("reading"))
            m_screen->guideControl(QStringLiteral("storyPlanet"))->attach(panel);
        m_stations.insert(guideSection, panel);
        column->addWidget(panel);
    }
}

// Maps a row's key to its body widget and records the body for later redraws. A new station with
// settings needs a branch here as well as a row in stationRows().
QWidget *StudentDashboard::buildStationBody(const QString &guideSection, QWidget *parent)
{
    StationBody *body = nullptr;
    if (guideSection == QLatin1String("reading"))
        body = new StoryPlanetBody(m_screen, parent);
    else if (guideSection == QLatin1String("spelling"))
        body = new WordWorkshopBody(m_screen, parent);
    else if (guideSection == QLatin1String("perceptReading"))
        body = new EagleEyeBody(m_screen, parent);
    else if (guideSection == QLatin1String("perceptSpelling"))
        body = new MemoryMeteorsBody(m_screen, parent);
    else if (guideSection == QLatin1String("sight"))
        body = new SightWordStarsBody(m_screen, parent);
    else if (guideSection == QLatin1String("hangman"))
        body = new WordRescueBody(m_screen, parent);
    else if (guideSection == QLatin1String("ticket"))
        body = new TicketBody(m_screen, parent);
    // A key without a branch gives an empty widget, so the panel still gets a valid pointer.
    if (!body)
        return new QWidget(parent);
    body->setObjectName(QStringLiteral("station-body-") + guideSection);
    // The body is not refreshed here; the first refresh() from this class comes with the next
    // redraw().
    m_bodies.append(body);
    return body;
}

// A page can still exist after it has left the navigator, so coroutines check their QPointer first
// and then this.
bool StudentDashboard::isOpen() const
{
    return Navigator::isMounted(this);
}

// Copies the controller's state into the existing widgets and creates none, so it can run as often
// as needed. It expects build() to have finished.
void StudentDashboard::redraw()
{
    m_screen->markDrawn();
    const StudentDashboardState &state = m_screen->state();
    // An empty label counts like an absent one: with label "" and story "ML51" the hero shows
    // "ML51", and with neither it gets an empty text.
    QString story = state.selectedStoryLabel.value_or(QString());
    if (story.isEmpty())
        story = state.selectedStory.value_or(QString());
    const QString name = m_studentData.value(QStringLiteral("name")).toString();
    m_hero->setTexts(name, story, state.selectedLevel);
    m_hero->setStarting(m_screen->launching());

    const QStringList sections = m_screen->journeySections();
    m_countLine->setText(QStringLiteral("Tick the activities to include in Play Journey. %1 of %2 selected. Save your "
                                        "settings when finished.")
                             .arg(sections.size())
                             .arg(lessonSectionOrder().size()));
    const bool blocked = m_screen->launching() || m_screen->exitInProgress();
    for (auto it = m_checkboxes.cbegin(); it != m_checkboxes.cend(); ++it) {
        it.value()->setChecked(sections.contains(it.key()));
        it.value()->setEnabled(!blocked);
    }

    // A running refresh takes precedence over the tick of a finished one, and the button is
    // disabled meanwhile so that a second refresh cannot be started from it.
    if (m_screen->refreshing()) {
        m_refresh->setText(QStringLiteral("⟳…"));
        m_refresh->setToolTip(QStringLiteral("Refreshing dashboard"));
        m_refresh->setEnabled(false);
    } else if (m_screen->refreshed()) {
        m_refresh->setText(QStringLiteral("✓"));
        m_refresh->setToolTip(QStringLiteral("Dashboard refreshed · Refresh and Sync"));
        m_refresh->setEnabled(true);
    } else {
        m_refresh->setText(QStringLiteral("⟳"));
        m_refresh->setToolTip(QStringLiteral("Refresh and Sync"));
        m_refresh->setEnabled(true);
    }
    m_toggle->setToolTip(m_scope->mode() == DashboardViewMode::colourful ? QStringLiteral("Switch to Classic View")
                                                                         : QStringLiteral("Switch to Colourful View"));
    // Entries whose body has been destroyed are null and are skipped, not removed. The const view
    // keeps the loop from detaching the shared list.
    for (const QPointer<StationBody> &body : std::as_const(m_bodies)) {
        if (body)
            body->refresh();
    }
    if (m_savedSettings)
        m_savedSettings->refresh();
    if (m_identity)
        m_identity->setStudent(state.student);
    // The app bar lies inside the content too, so its back, refresh and close buttons are disabled
    // along with the stations while an exit is under way.
    m_content->setEnabled(!m_screen->exitInProgress());
    m_savingLayer->setVisible(m_screen->savingBeforeExit());
    // The layer may have been hidden through several resizes, so its size is set afresh each time
    // it shows, and it is raised to cover the content.
    if (m_savingLayer->isVisible()) {
        m_savingLayer->setGeometry(m_scope->rect());
        m_savingLayer->raise();
    }
}

void StudentDashboard::showMessage(const QString &text)
{
    // Without a navigator there is nowhere to show the text, and the message is dropped.
    if (Navigator *navigator = Navigator::of(this))
        navigator->showSnackBar(text);
}

void StudentDashboard::scrollTo(QWidget *target)
{
    if (!target)
        return;
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // The position is measured inside the scrolled page, so it does not depend on how far the page
    // is scrolled now. It is then held to the bar's range: a target at 2400 with a maximum of 1900
    // scrolls to 1900, the bottom of the page.
    const int wanted = std::clamp(target->mapTo(m_scroll->widget(), QPoint(0, 0)).y(), bar->minimum(), bar->maximum());
    // No start value is set, so the movement begins at the bar's current position. The animation
    // deletes itself when it stops, or goes with the page if that is destroyed first.
    auto *animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(350);
    animation->setEndValue(wanted);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void StudentDashboard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeColumn();
    // The page is shown again after being hidden, for instance when a page above it closes; those
    // later shows place the column but do not look for a guide request.
    if (m_firstShown)
        return;
    m_firstShown = true;
    // Delayed until control returns to the event loop, so the show event is finished before a
    // guide can start.
    QTimer::singleShot(0, this, [this] { maybeRunStudentDashboardGuide(); });
}

// Starts the guide if either the route's arguments or the centre tour asked for it, and at most
// once for this page's controller.
void StudentDashboard::maybeRunStudentDashboardGuide()
{
    if (m_screen->guideStarted())
        return;
    const QVariant arguments = Navigator::of(this) ? Navigator::of(this)->settingsOf(this).arguments : QVariant();
    QVariantMap map;
    // The exact type is tested because arguments may hold anything. A map or a JSON object is
    // read; any other type leaves the map empty, which counts as no request.
    if (arguments.metaType() == QMetaType::fromType<QVariantMap>())
        map = arguments.toMap();
    else if (arguments.metaType() == QMetaType::fromType<QJsonObject>())
        map = arguments.toJsonObject().toVariantMap();
    const QVariant asked = map.value(QStringLiteral("startStudentDashboardGuide"));
    // The value must be a real boolean: the text "true" or the number 1 would convert to true but
    // does not start the guide.
    const bool byRoute = asked.metaType() == QMetaType::fromType<bool>() && asked.toBool();
    // Read and cleared at every dashboard's first frame, so the centre tour starts one guide only.
    const bool byCentreTour = takePendingStudentDashboardGuide();
    // Both answers are worked out beforehand. Inside this condition a route request would
    // short-circuit the call that clears the centre tour's request, which would then start a
    // second guide on a later dashboard.
    if (!byRoute && !byCentreTour)
        return;
    // Marked before the launch, so another call made while the guide runs returns at the top.
    m_screen->markGuideStarted();
    // The callback passes its captures on as arguments and is no coroutine itself, so nothing
    // reads them after it returns. If the page is gone by then, it returns another task in the
    // guide's place so that the caller still has something to await.
    ErrorZone::launch(m_screen->runReadOnlyGuide([screen = QPointer<StudentDashboard>(this),
                                                  targets = m_screen->guideTargets()]() -> QCoro::Task<> {
                          if (!screen)
                              return yieldToEventLoop();
                          return runStudentDashboardGuide(screen, targets);
                      }),
                      this);
}

void StudentDashboard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeColumn();
    if (m_savingLayer->isVisible())
        m_savingLayer->setGeometry(m_scope->rect());
}

// Centres the column by giving both sides half of the spare width, but at least 16. A page 1500
// wide gets (1500 - 1180) / 2 = 160 on each side; one 1000 wide would give -90 and gets 16.
void StudentDashboard::placeColumn()
{
    const int side = std::max((width() - kColumnWidth) / 2, 16);
    if (auto *layout = m_scroll->widget() ? m_scroll->widget()->layout() : nullptr)
        layout->setContentsMargins(side, 16, side, 144);
}

// Leaves the page without asking; the result goes to whoever opened it, and true stands for saved
// settings. Calls on a page that is no longer mounted do nothing.
void StudentDashboard::closeDashboard(const QVariant &result)
{
    if (!isOpen())
        return;
    m_screen->setMayClose(true);
    // The question has been settled by now, so a further back request must not open the exit
    // dialog again.
    Navigator::setBackHandler(this, {});
    // The pop waits one turn so that the coroutine or click handler that called this can finish
    // before the page goes away. The timer is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this, result] {
        Navigator *navigator = Navigator::of(this);
        // Checked again because things may have changed during that turn: with another page on
        // top, pop() would remove that page instead of this one.
        if (navigator && isOpen() && navigator->topPage() == this)
            navigator->pop(result);
    });
}

// Saves and then closes. The page may be destroyed during the wait, so afterwards members are
// reached through self and not through this. If saving reports false the dashboard stays open; an
// exception passes on to the caller.
QCoro::Task<> StudentDashboard::save()
{
    QPointer<StudentDashboard> self(this);
    const bool saved = co_await m_screen->saveSettings();
    if (saved && self && self->isOpen())
        self->closeDashboard(true);
}

// Hands the controller a way to show its pages on this page's navigator and then lets it run the
// journey. Nothing of the page is touched after the wait.
QCoro::Task<> StudentDashboard::play()
{
    QPointer<StudentDashboard> self(this);
    m_screen->setPagePusher([self](QWidget *page) -> QCoro::Task<QVariant> {
        Navigator *navigator = self ? Navigator::of(self) : nullptr;
        if (!navigator) {
            // The pusher is handed the page as a bare pointer, so when there is nowhere to show
            // it, it has to be deleted here or it would leak.
            delete page;
            co_return QVariant();
        }
        co_return co_await navigator->push(page);
    });
    co_await m_screen->play();
}

// Asks whether to save, waits for the answer without blocking the event loop, and then closes,
// saves and closes, or returns to editing.
QCoro::Task<> StudentDashboard::requestExit()
{
    // Keeps a second back or close request from opening another dialog, and keeps the page from
    // closing under a journey that is just being launched.
    if (m_screen->exitInProgress() || m_screen->launching())
        co_return;
    QPointer<StudentDashboard> self(this);
    m_screen->setExitInProgress(true);

    QPointer<QDialog> dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("dashboard-exit-dialog"));
    // Not deleted on close: the awaited signal arrives queued, after a deferred delete would have
    // taken the dialog and the answer with it.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(QStringLiteral("Save settings before leaving?"));
    auto *layout = new QVBoxLayout(dialog);
    auto *heading = dashboardLabel(QStringLiteral("Save settings before leaving?"), dialog);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    layout->addWidget(heading);
    layout->addWidget(
        dashboardLabel(QStringLiteral("Save the selected activities and lesson settings for this learner’s next Play Journey."), dialog));
    auto *buttons = new QHBoxLayout();
    auto *keep = new QPushButton(QStringLiteral("Keep editing"), dialog);
    auto *discard = new QPushButton(QStringLiteral("Leave without saving"), dialog);
    // In a button text a single ampersand marks a shortcut letter and is not drawn, so it has to
    // be made literal.
    auto *saveExit = new QPushButton(literalAmpersands(QStringLiteral("Save settings & exit")), dialog);
    keep->setObjectName(QStringLiteral("exit-keep"));
    discard->setObjectName(QStringLiteral("exit-discard"));
    saveExit->setObjectName(QStringLiteral("exit-save"));
    saveExit->setDefault(true);
    buttons->addWidget(keep);
    buttons->addStretch(1);
    buttons->addWidget(discard);
    buttons->addWidget(saveExit);
    layout->addLayout(buttons);
    QDialog *raw = dialog.data();
    // QDialog finishes with 0 when it is dismissed, for example with Escape. Shifting the choices
    // by one keeps them apart from that: a choice with value 0 arrives as code 1 and is turned
    // back below by subtracting 1.
    const auto answer = [raw](DashboardExitChoice choice) { return [raw, choice] { raw->done(int(choice) + 1); }; };
    connect(keep, &QPushButton::clicked, raw, answer(DashboardExitChoice::keepEditing));
    connect(discard, &QPushButton::clicked, raw, answer(DashboardExitChoice::discard));
    connect(saveExit, &QPushButton::clicked, raw, answer(DashboardExitChoice::save));
    dialog->open();
    const int code = co_await qCoro(dialog.data(), &QDialog::finished);
    // The dialog is a child of the page, so it may already have been destroyed with it during the
    // wait.
    if (dialog)
        dialog->deleteLater();
    if (!self || !self->isOpen())
        co_return;
    // Stays empty when the dialog was dismissed. An empty value equals neither discard nor save,
    // so dismissing has the same effect as "Keep editing".
    std::optional<DashboardExitChoice> choice;
    if (code > 0)
        choice = DashboardExitChoice(code - 1);
    if (choice == DashboardExitChoice::discard) {
        self->closeDashboard();
    } else if (choice == DashboardExitChoice::save) {
        self->m_screen->setSavingBeforeExit(true);
        // An exception that escaped here would skip the reset at the end and leave the page
        // disabled with its exit still marked as under way.
        try {
            const bool saved = co_await self->m_screen->saveSettings();
            if (saved && self)
                self->closeDashboard(true);
        } catch (...) {
            if (self)
                self->showMessage(QStringLiteral("Could not save settings. Please try again."));
        }
    }
    // Gives the page back to the user after "Keep editing", a dismissed dialog or a save that did
    // not succeed. It also runs after closeDashboard(), since the page stays mounted until the
    // queued pop.
    if (self && self->isOpen()) {
        self->m_screen->setExitInProgress(false);
        self->m_screen->setSavingBeforeExit(false);
    }
}

#include "moc_student_dashboard.cpp"

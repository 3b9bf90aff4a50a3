/*
 * Shows one learner's report card, or in its place the lesson history screen. setUpBody makes the
 * lasting parts once per mode: the state object, the background, the bar and the scroll area.
 * Whatever changes later, be it state, look, language or window width, goes through scheduleBuild
 * to build, which asks the state for a fresh view and replaces the whole scrolled content. Facts
 * that must outlast such a rebuild are therefore kept outside the content, in the state or in
 * members such as the scroll positions. Long result lists are filled in batches by growRows as the
 * end of the list comes near.
 */
#include "features/reports/report_cards/report_card_screen.h"
#include "kit/family/family_copy.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/program_icon.h"

#include "platform/routing/navigator.h"

#include "features/reports/report_cards/evaluations/evaluation_report_list.h"
#include "features/arcade/hub/platform/games/zoralune_backdrop.h"
#include "core/error_zone.h"
#include "features/reports/report_cards/lesson_history/lesson_history_action.h"
#include "features/reports/report_cards/lesson_history/lesson_history_screen.h"
#include "features/reports/report_cards/report_card_header_panels.h"
#include "features/reports/report_cards/report_card_labels.h"
#include "features/reports/report_cards/report_card_panels.h"
#include "features/reports/report_cards/report_card_session_card.h"
#include "features/reports/report_cards/report_card_shared_reports.h"
#include "kit/shared/dashboard/dashboard_view_mode_controller.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "features/help/onboarding/yarla_assistant_widget.h"
#include "kit/ui/clamped_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/tinted_icon.h"
#include "core/utils/json_read.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/ui/look_sheet.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Used both as the column's maximum width and in the margin sum of ReportContent, which must agree
// for the column to be centred.
constexpr int kContentMaxWidth = 1200;
// Compared with the width of the window, not of this widget, both when rows are made and when a
// resize decides on a rebuild.
constexpr int kWideRowWidth = 480;
// How close to the end of the list (in pixels) the next batch of rows is made.
constexpr int kGrowMargin = 240;

// The filter pills' keys and labels in the language of `copy`, in pill order.
std::pair<QStringList, QStringList> filterPills(const KestrovaCopy &copy)
{
    // Filled in the same loop, so the label at an index belongs to the key at that index.
    QStringList keys;
    QStringList labels;
    for (const ResultFilterKey &filter : resultFilterKeys()) {
        keys << filter.key;
        // A filter without a text key shows an activity's own name, which is the same in every
        // language.
        labels << (filter.copyKey.isEmpty() ? filter.label : copy.text(filter.copyKey));
    }
    return {keys, labels};
}

// The content column, centred at the top and at most 1200 wide.
class ReportContent : public QWidget
{
public:
    explicit ReportContent(QWidget *column)
    {
        setObjectName(QStringLiteral("ReportContent"));
        setAutoFillBackground(false);
        // From here on this widget owns the column and deletes it with itself.
        column->setParent(this);
        column->setMaximumWidth(kContentMaxWidth);
        m_row = new QHBoxLayout(this);
        m_row->setContentsMargins(16, 0, 16, 0);
        // No horizontal alignment: an aligned column keeps its preferred width on a narrow window.
        m_row->addWidget(column, 1, Qt::AlignTop);
    }

protected:
    // Wide windows centre the column with equal margins.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // At a width of 1600 each side gets 200; at 1000 the sum is negative and the minimum of 16
        // holds. The two meet at 1232.
        const int side = std::max(16, (width() - kContentMaxWidth) / 2);
        // Skips the layout when only the height changed or the minimum still applies.
        if (m_row->contentsMargins().left() != side)
            m_row->setContentsMargins(side, 0, side, 0);
    }

private:
    QHBoxLayout *m_row = nullptr;
};
} // namespace

// The screen's background: a gradient of two surface colours in the classic look, the galaxy
// backdrop in the colourful one.
class ReportCardBackground : public QWidget
{
public:
    explicit ReportCardBackground(QWidget *parent) : QWidget(parent), m_galaxy(new ZoraluneBackdrop(this))
    {
        setObjectName(QStringLiteral("reportCardBackground"));
        // Keeps the galaxy beneath the bar and the scroll area, which share this parent.
        m_galaxy->lower();
    }

    // Copies the two colours it needs, so the palette need not outlive the call. build calls this
    // each time, which is how a change of look reaches the background.
    void setClassic(bool classic, const DashboardPalette &palette)
    {
        m_classic = classic;
        m_top = palette.background;
        m_bottom = palette.surface;
        m_galaxy->setVisible(!classic);
        update();
    }
    // Asks isHidden, not isVisible: the answer then follows setClassic even while the window
    // itself is not on screen.
    bool showsGalaxy() const { return !m_galaxy->isHidden(); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The galaxy is not part of this widget's layout, so it has to be sized by hand.
        m_galaxy->setGeometry(rect());
    }
    void paintEvent(QPaintEvent *) override
    {
        // In the colourful look the galaxy child covers the area, and there is nothing to paint
        // beneath it.
        if (!m_classic)
            return;
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, m_top);
        gradient.setColorAt(1, m_bottom);
        painter.fillRect(rect(), gradient);
    }

private:
    ZoraluneBackdrop *m_galaxy;
    bool m_classic = false;
    QColor m_top;
    QColor m_bottom;
};

// The outer layout is made here and not in setUpBody, because setArguments may run setUpBody again
// and a widget takes only one layout.
ReportCardScreen::ReportCardScreen(QString studentId, bool lessonHistoryOnly, QWidget *parent,
                                   ReportCardScreenOptions options)
    : QWidget(parent), m_studentId(std::move(studentId)), m_lessonHistoryOnly(lessonHistoryOnly), m_options(std::move(options))
{
    setObjectName(QStringLiteral("ReportCardScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setUpBody();
}

void ReportCardScreen::setUpBody()
{
    // In this mode m_state and the members made further down stay null. build, resizeEvent and
    // content test for that before they use them.
    if (m_lessonHistoryOnly) {
        m_body = new LessonHistoryScreen(m_studentId, QString(), this);
        layout()->addWidget(m_body);
        return;
    }

    // Has to exist before the connections below and before build, which reads its view from it.
    m_state = new ReportCardScreenState(m_studentId, this, m_options);

    auto *frame = new QWidget();
    frame->setObjectName(QStringLiteral("reportCardFrame"));
    auto *frameColumn = new QVBoxLayout(frame);
    frameColumn->setContentsMargins(0, 0, 0, 0);
    frameColumn->setSpacing(0);

    m_background = new ReportCardBackground(frame);
    auto *backgroundColumn = new QVBoxLayout(m_background);
    backgroundColumn->setContentsMargins(0, 0, 0, 0);
    backgroundColumn->setSpacing(0);

    auto *bar = new QWidget(m_background);
    bar->setObjectName(QStringLiteral("reportCardAppBar"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 8, 16, 8);
    // A pushed page: its back control pops it, as on the app's other pages.
    m_back = new QToolButton(bar);
    m_back->setObjectName(QStringLiteral("pageBack"));
    m_back->setIconSize(QSize(24, 24));
    // The program's own arrow in the bar's text colour: a style's arrow can draw nothing on the galaxy.
    setTextTintedIcon(m_back, programIcon(QStringLiteral("chevron_left")));
    LanguageReread::watch(m_back, [back = m_back] {
        back->setToolTip(FamilyCopy::of(back).text(QStringLiteral("Back")));
        back->setAccessibleName(back->toolTip());
    });
    m_back->setToolTip(FamilyCopy::of(m_back).text(QStringLiteral("Back")));
    m_back->setAccessibleName(m_back->toolTip());
    m_back->setAutoRaise(true);
    connect(m_back, &QToolButton::clicked, this, [this] {
        // Without a navigator above the screen the button does nothing.
        if (Navigator *navigator = Navigator::of(this))
            navigator->maybePop();
    });
    barRow->addWidget(m_back);
    barRow->addStretch(1);
    m_title = reportPlainLabel(QString(), bar, "reportCardTitle", true);
    LanguageReread::text(m_title, [title = m_title] { return KestrovaCopy::of(title).text(QStringLiteral("centre.reportCard")); });
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(20);
    m_title->setFont(titleFont);
    barRow->addWidget(m_title);
    barRow->addStretch(1);
    m_refresh = new QToolButton(bar);
    m_refresh->setObjectName(QStringLiteral("reportCardRefresh"));
    m_refresh->setIcon(programIcon(QStringLiteral("view-refresh")));
    reportSays(m_refresh, QStringLiteral("Refresh"));
    LanguageReread::watch(m_refresh, [refresh = m_refresh] {
        refresh->setToolTip(FamilyCopy::of(refresh).text(QStringLiteral("Refresh report card")));
    });
    m_refresh->setToolTip(FamilyCopy::of(m_refresh).text(QStringLiteral("Refresh report card")));
    m_refresh->setAutoRaise(true);
    // Connected to the state itself, so Qt drops the connection when setArguments deletes that
    // state.
    connect(m_refresh, &QToolButton::clicked, m_state, &ReportCardScreenState::refreshReportCard);
    // An empty place in the bar, left of the refresh button, handed to the assistant further down
    // as the slot for its button.
    m_helpSlot = new QWidget(bar);
    m_helpSlot->setObjectName(QStringLiteral("reportCardHelpSlot"));
    barRow->addWidget(m_helpSlot);
    barRow->addWidget(m_refresh);
    backgroundColumn->addWidget(bar);

    m_scroll = new QScrollArea(m_background);
    m_scroll->setObjectName(QStringLiteral("reportCardScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // The list can always be scrolled, also when it is short.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // While build swaps the content or restores a position, the bar moves without the user. Those
    // moves are skipped, or they would overwrite the position kept for the shown identity.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_building)
            return;
        m_scrollPositions.insert(m_shownIdentity, value);
        growRows();
    });
    // If a batch is too short to fill the viewport, there is nothing to scroll and no value change
    // would ask for more. The new range does, so batches follow until the end is far enough away
    // or no rows are left.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this]() { growRows(); });
    backgroundColumn->addWidget(m_scroll);
    frameColumn->addWidget(m_background, 1);

    DashboardViewModeController &modes = DashboardViewModeController::instance();
    m_scope = new DashboardViewScope(modes.state(), DashboardPalette::forMode(modes.state()), frame);
    // The scope is the receiver, so the connection ends with it. The controller is shared by the
    // program: with the screen as receiver, each new body made by setArguments would leave one
    // more connection behind.
    connect(&modes, &DashboardViewModeController::stateChanged, m_scope, [this](DashboardViewMode mode) {
        // The scope must have the new palette before the build runs, as build reads its colours
        // from there.
        m_scope->setLook(mode, DashboardPalette::forMode(mode));
        scheduleBuild();
    });

    YarlaAreaSummary summary;
    summary.title = QStringLiteral("Report Card");
    summary.description = QStringLiteral("This is the student report area for evaluations, reading reports, and parent sharing.");
    summary.icon = programIcon(QStringLiteral("x-office-document"));
    YarlaButtonOffsets offsets;
    offsets.slot = m_helpSlot;
    m_assistant = new YarlaAssistantOverlay(
        m_scope, summary, QStringLiteral("Helpful guidance for evaluation reports, reading reports, and parent sharing."),
        reportCardHelpActions(), offsets, this);
    // Whichever widget fills the screen is kept in m_body, so that setArguments can delete it
    // without asking for the mode.
    m_body = m_assistant;
    layout()->addWidget(m_assistant);

    connect(m_state, &ReportCardScreenState::changed, this, &ReportCardScreen::scheduleBuild);
    // What each build writes reads the page's language as it is built.
    LanguageReread::watch(this, [this] { scheduleBuild(); });
    // Run at once and not queued, so the page already has content when the loading below starts;
    // later results arrive through `changed`.
    build();
    ErrorZone::launch(m_state->loadStudent(), m_state);
}

// Repeating the current arguments does nothing. A new learner on the report card keeps the widgets
// and the state and only loads again. A change of mode, or a new learner in the lesson history,
// replaces the whole body.
void ReportCardScreen::setArguments(const QString &studentId, bool lessonHistoryOnly)
{
    if (studentId == m_studentId && lessonHistoryOnly == m_lessonHistoryOnly)
        return;
    const bool sameBody = lessonHistoryOnly == m_lessonHistoryOnly;
    m_studentId = studentId;
    // Without a state the lesson history is showing. It received its learner when it was made, so
    // it has to be made anew.
    if (sameBody && m_state) {
        m_state->changeStudent(studentId);
        ErrorZone::launch(m_state->loadStudent(), m_state);
        return;
    }
    m_lessonHistoryOnly = lessonHistoryOnly;
    delete m_body;
    delete m_state;
    // Cleared before setUpBody, because the lesson history mode does not set them again and the
    // null tests elsewhere rely on them.
    m_body = nullptr;
    m_state = nullptr;
    m_assistant = nullptr;
    m_scope = nullptr;
    m_scroll = nullptr;
    m_refresh = nullptr;
    m_background = nullptr;
    m_rowsColumn = nullptr;
    m_pendingRows.clear();
    setUpBody();
}

// Rebuilds only when rows are shown and the window crosses the 480 mark: going from 900 to 700
// changes nothing, going from 500 to 470 drops the tile and the badge.
void ReportCardScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rows show their type tile and value badge only in windows 480 wide or more.
    if (m_state && m_hasRows && (window()->width() >= kWideRowWidth) != m_wideRows)
        scheduleBuild();
}

ReportCardScreen::~ReportCardScreen() = default;

// Null in the lesson history mode, which has no scroll area of this screen.
QWidget *ReportCardScreen::content() const
{
    return m_scroll ? m_scroll->widget() : nullptr;
}

// One scroll position is kept per learner and segment, as in "report:42:dashboard". The activity
// filter is not part of it, so changing the filter keeps the position. Needs m_state.
QString ReportCardScreen::scrollIdentity() const
{
    return QStringLiteral("report:%1:%2").arg(m_studentId, m_state->segmentKey());
}

// Changes arrive from the content's own buttons: the content is rebuilt after they return.
void ReportCardScreen::scheduleBuild()
{
    // Several changes before control returns to the event loop lead to one build.
    if (m_buildQueued)
        return;
    m_buildQueued = true;
    // The call is bound to the screen, so Qt discards it if the screen is destroyed first.
    QMetaObject::invokeMethod(this, &ReportCardScreen::build, Qt::QueuedConnection);
}

void ReportCardScreen::build()
{
    // Cleared first, so a change that arrives during this build queues another one instead of
    // being lost.
    m_buildQueued = false;
    // A queued build can arrive after setArguments has switched to the lesson history, where there
    // is nothing to build.
    if (!m_state)
        return;
    m_background->setClassic(m_scope->dashboardPalette().isClassic(), m_scope->dashboardPalette());
    const DashboardPalette &palette = m_scope->dashboardPalette();
    // The galaxy backdrop has no matching text colour in the palette, so white is used on it.
    const QString mainText = (palette.isClassic() ? palette.text : QColor(Qt::white)).name();
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(mainText));
    m_refresh->setStyleSheet(QStringLiteral("QToolButton { color: %1; }").arg(mainText));
    // Set again only on a change: a new sheet polishes the button, which draws its arrow again.
    if (const QString sheet = QStringLiteral("QToolButton { color: %1; }").arg(mainText); m_back->styleSheet() != sheet)
        m_back->setStyleSheet(sheet);
    const ReportCardView view = m_state->prepareView();
    // No second refresh can be started from the bar while one is loading; the build after the load
    // enables the button again.
    m_refresh->setEnabled(!view.loading);

    // Silences the scroll handler while the old content goes and the new one comes.
    m_building = true;
    const QString identity = scrollIdentity();
    // Set before the swap, since the scroll handler files positions under this name.
    m_shownIdentity = identity;
    setSeeThroughPage(m_scroll, new ReportContent(buildContent(view)));
    // The scroll area fills its widget's background; the screen's own background shows instead.
    m_scroll->widget()->setAutoFillBackground(false);
    m_building = false;

    // An identity seen for the first time has no entry and gives 0, the top.
    const int kept = m_scrollPositions.value(identity);
    // The new page has not been laid out yet, and the bar would cut the position to a range that
    // is out of date. The next turn of the event loop has the new one.
    QTimer::singleShot(0, this, [this, identity, kept]() {
        // Another build may have shown a different learner or segment in the meantime; the old
        // position does not belong there.
        if (m_shownIdentity != identity)
            return;
        // With only the first batch in place, the bar may cut a kept 3000 down to 2000. The flag
        // stops that lower number from replacing the kept one.
        m_building = true;
        m_scroll->verticalScrollBar()->setValue(kept);
        m_building = false;
        // Called by hand, because the scroll handler that normally does it was silenced for the
        // move.
        growRows();
    });
}

// Makes the page from top to bottom: load status, navigation, header, then the one section the
// segment asks for. It is called by build alone and reads nothing from the previous page.
QWidget *ReportCardScreen::buildContent(const ReportCardView &view)
{
    auto *page = new QWidget();
    page->setObjectName(QStringLiteral("reportCardList"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addSpacing(contentsMargins().top() + 8);

    // The callbacks below belong to widgets, while setArguments can delete the state. The guarded
    // pointer turns null then, and a late call does nothing.
    const QPointer<ReportCardScreenState> state = m_state;
    column->addWidget(new ReportLoadStatus(view.loading, view.updateFailed, [state]() {
        if (state)
            state->refreshReportCard();
    }));
    auto *history = new LessonHistoryAction(m_studentId, m_state->studentDisplayName(), true);
    column->addWidget(new NavigationCard(
        view.segmentKey,
        [state](const QString &key) {
            if (state)
                state->setSegment(key);
        },
        m_state->filterKey().has_value(), history));
    const QPointer<ReportCardScreen> self(this);
    // Whether the rewards part is open is written to m_pageStorage and read back here; otherwise
    // each rebuild would close it again.
    auto *header = new HeaderSummaryCard(view.learner, view.sortedRows, view.xp, view.xpReady,
                                         view.segmentKey == QLatin1String("dashboard"),
                                         m_pageStorage.value(QStringLiteral("report-game-rewards")).toBool(), [self](bool open) {
                                             if (self)
                                                 self->m_pageStorage.insert(QStringLiteral("report-game-rewards"), open);
                                         });
    // Each build makes a new header, so the state's key has to be attached to the new widget every
    // time. The panels below do the same with theirs.
    m_state->headerKey()->attach(header);
    column->addWidget(header);

    // Only addResultsSection sets these again. If they kept their old values in another segment,
    // growRows would go on adding rows to a page that has been replaced.
    m_rowsColumn = nullptr;
    m_hasRows = false;
    m_pendingRows.clear();
    if (view.segmentKey == QLatin1String("shared")) {
        column->addWidget(new SectionTitle(QStringLiteral("Reading Reports"), QStringLiteral("folder-publicshare")));
        auto *panel = new PanelCard(buildSharedReportsSection(view.canManage, view.sharedReports, view.sharedLoading,
                                                              view.sharedFailed));
        panel->setObjectName(QStringLiteral("readingReportsPanel"));
        m_state->sharedReportsKey()->attach(panel);
        column->addWidget(panel);
    } else if (view.segmentKey == QLatin1String("evaluations")) {
        column->addWidget(new SectionTitle(QStringLiteral("Evaluation Reports"), QStringLiteral("x-office-document")));
        // The assessments saved on this device for this learner.
        auto *list = new EvaluationReportList(m_state->slug(), std::nullopt, /*showStudentNames=*/false,
                                              /*canonicalOnly=*/false, /*useDashboardPalette=*/false);
        list->setObjectName(QStringLiteral("evaluationReportsSection"));
        auto *panel = new PanelCard(list);
        panel->setObjectName(QStringLiteral("evaluationReportsPanel"));
        m_state->evaluationsKey()->attach(panel);
        column->addWidget(panel);
    } else if (view.segmentKey == QLatin1String("sessions")) {
        addSessionsSection(column, view);
    } else {
        addResultsSection(column, view);
    }
    column->addSpacing(24);
    // Takes up the spare height, so short content stays at the top instead of being spread out.
    column->addStretch(1);
    return page;
}

// Starts from the state's own actions and replaces four of them with guarded calls. The selection
// itself lives in the state, so it is still there when the section is made again.
QWidget *ReportCardScreen::buildSharedReportsSection(bool canManage, const QList<ReportCardRecord> &reports, bool loading,
                                                    bool failed)
{
    const QPointer<ReportCardScreenState> state = m_state;
    SharedReportActions actions = m_state->sharedReportActions();
    actions.toggleSelectionMode = [state]() {
        if (state)
            state->toggleSharedSelectionMode();
    };
    actions.selectAll = [state](QList<ReportCardRecord> listed) {
        if (state)
            state->selectAllSharedReports(listed);
    };
    actions.clearSelection = [state]() {
        if (state)
            state->clearSharedSelection();
    };
    actions.toggle = [state](QString id) {
        if (state)
            state->toggleSharedReport(id);
    };
    // The new section has no parent yet, so the palette is looked up through the scroll area,
    // which already sits inside the scope.
    return new SharedReportsSection(canManage, reports, loading, failed, m_state->selectedSharedReports(),
                                    m_state->sharedSelectionMode(), actions, m_state->dateFormat(),
                                    DashboardViewScope::paletteOf(m_scroll));
}

// Three chips act on the selected sessions, followed by one card per session. Every click goes to
// the state, and the page follows by being rebuilt.
void ReportCardScreen::addSessionsSection(QVBoxLayout *column, const ReportCardView &view)
{
    column->addWidget(new SectionTitle(QStringLiteral("Play Sessions"), QStringLiteral("media-playback-start")));
    const QPointer<ReportCardScreenState> state = m_state;
    const QPointer<ReportCardScreen> self(this);
    // A copy, because the callbacks below run long after the view they came from is gone. Qt lists
    // share their data, so capturing it several times costs little.
    const QList<ReportCardSession> sessions = view.sessions;
    // Decides both the wording of the delete chip and whether the clear and delete chips get an
    // action at all.
    const qsizetype selected = m_state->selectedPlaySessions().size();

    auto *chips = new QWidget();
    chips->setObjectName(QStringLiteral("playSessionChips"));
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    const KestrovaCopy copy = KestrovaCopy::of(this);
    // With nothing to act on, a chip is given an empty function in place of its action.
    auto *selectAll = new HeaderActionChip(
        programIcon(QStringLiteral("edit-select-all")), copy.text(QStringLiteral("reportCard.selectAll")),
        QColor::fromRgba(DashboardColour::selectionChip),
        sessions.isEmpty() ? std::function<void()>() : [state, sessions]() {
            if (state)
                state->selectAllPlaySessions(sessions);
        });
    selectAll->setObjectName(QStringLiteral("sessionsSelectAll"));
    auto *clear = new HeaderActionChip(
        programIcon(QStringLiteral("edit-clear")), copy.text(QStringLiteral("reportCards.clear")),
        QColor::fromRgba(DashboardColour::slate300), selected == 0 ? std::function<void()>() : [state]() {
            if (state)
                state->clearPlaySessions();
        });
    clear->setObjectName(QStringLiteral("sessionsClear"));
    // The number appears in the label only when something is selected.
    const QString deleteLabel = selected == 0 ? copy.text(QStringLiteral("reportCard.deleteSelected"))
                                              : copy.text(QStringLiteral("reportCard.deleteSelectedCount"),
                                                          {{QStringLiteral("count"), QString::number(selected)}});
    auto *remove = new HeaderActionChip(
        programIcon(QStringLiteral("edit-delete")), deleteLabel, QColor::fromRgba(DashboardColour::errorRed),
        selected == 0 ? std::function<void()>() : [state, sessions]() {
            if (state)
                ErrorZone::launch(state->deleteSelectedPlaySessions(sessions), state);
        });
    remove->setObjectName(QStringLiteral("sessionsDeleteSelected"));
    chipRow->addWidget(selectAll);
    chipRow->addWidget(clear);
    chipRow->addWidget(remove);
    chipRow->addStretch(1);
    column->addWidget(new PanelCard(chips));

    if (sessions.isEmpty()) {
        column->addWidget(new EmptyPanel(QStringLiteral("No play sessions found.")));
        return;
    }
    const int count = int(sessions.size());
    // Sessions come newest first but are numbered from the oldest: with five sessions the first
    // card gets 5 and the last gets 1.
    for (int i = 0; i < count; ++i) {
        const ReportCardSession &session = sessions.at(i);
        // Key and rows are copied for the callbacks; the reference above ends with this pass of
        // the loop.
        const QString key = session.key;
        const QList<QVariantMap> rows = session.rows;
        auto *card = new PlaySessionCard(
            m_state->selectedPlaySessions().contains(key),
            [state, key]() {
                if (state)
                    state->togglePlaySession(key);
            },
            count - i, key, rows, m_state->studentRow(), &ReportCardScreenState::matchesType,
            [self](const QString &title, const QList<QVariantMap> &detailRows, const QString &filterKey) {
                if (self)
                    self->showTypeDetails(title, detailRows, filterKey);
            },
            [state, rows]() {
                if (state)
                    ErrorZone::launch(state->deleteLesson(rows), state);
            });
        column->addWidget(card);
    }
}

// Serves the dashboard, which shows only the latest rows, and every segment without a section of
// its own, which shows all rows that pass the filter.
void ReportCardScreen::addResultsSection(QVBoxLayout *column, const ReportCardView &view)
{
    const bool overview = view.segmentKey == QLatin1String("dashboard");
    column->addWidget(new SectionTitle(QStringLiteral("All Results"), QStringLiteral("view-list-details")));
    const QPointer<ReportCardScreenState> state = m_state;
    auto *filters = new QWidget();
    auto *filterColumn = new QVBoxLayout(filters);
    filterColumn->setContentsMargins(0, 0, 0, 0);
    filterColumn->addWidget(new ResultTypeFilterBar(
        m_state->filterKey(),
        [state](std::optional<QString> key) {
            if (state)
                state->setFilterKey(std::move(key));
        },
        filterPills(KestrovaCopy::of(this)).first, filterPills(KestrovaCopy::of(this)).second));
    // The dashboard says how much it leaves out: 10 latest rows of 42 that pass the filter read
    // "Latest 10 of 42 results".
    if (overview) {
        auto *latest = reportPlainLabel(FamilyCopy::of(this).format(QStringLiteral("Latest {shown} of {count} results"),
                                                                    {{QStringLiteral("shown"), int(view.latestRows.size())},
                                                                     {QStringLiteral("count"), int(view.filteredRows.size())}}),
                                        filters, "latestResultsLine");
        latest->setStyleSheet(QStringLiteral("color: %1;").arg(DashboardViewScope::paletteOf(m_scroll).textMuted.name()));
        filterColumn->addWidget(latest);
    }
    column->addWidget(new PanelCard(filters));

    const QList<QVariantMap> &shown = overview ? view.latestRows : view.filteredRows;
    if (shown.isEmpty()) {
        // The default fits a learner with no rows at all. It is replaced while the first rows are
        // still loading, or when rows exist but the chosen activity hides them.
        QString text = QStringLiteral("No results saved on this device yet. Complete a lesson or refresh when connected.");
        if (view.loading && view.sortedRows.isEmpty())
            text = QStringLiteral("Loading results. Saved work will appear here first.");
        else if (!view.sortedRows.isEmpty())
            text = QStringLiteral("No results match this activity. Choose All to see everything.");
        column->addWidget(new EmptyPanel(text));
        return;
    }
    auto *rows = new QWidget();
    rows->setObjectName(QStringLiteral("resultRows"));
    auto *rowsColumn = new QVBoxLayout(rows);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(8);
    column->addWidget(rows);
    // Hands the list over to growRows, which adds the remaining rows to this same layout.
    m_rowsColumn = rowsColumn;
    m_hasRows = true;
    // Fixed for the whole build, so that later batches look like the first one; resizeEvent
    // compares against it to see whether a rebuild is due.
    m_wideRows = window()->width() >= kWideRowWidth;
    // Computed from all rows and not from the filtered ones, so a row's current and previous
    // figures do not shift with the filter. It has to come before the first resultRow, which reads
    // it.
    m_metrics.emplace(view.sortedRows, m_studentId, view.learner);
    m_pendingRows = shown;
    // A list shorter than a batch is added in full, and then nothing is left pending.
    const int first = std::min<int>(kRowBatch, int(m_pendingRows.size()));
    for (int i = 0; i < first; ++i)
        rowsColumn->addWidget(resultRow(m_pendingRows.takeFirst(), m_wideRows));
}

// Adds the next batch once 240 pixels or less remain below the view. With a maximum of 2000, a
// value of 1700 leaves 300 and adds nothing, while 1800 leaves 200 and adds rows. Each batch
// enlarges the range, which calls this again through rangeChanged.
void ReportCardScreen::growRows()
{
    if (!m_rowsColumn || m_pendingRows.isEmpty())
        return;
    QScrollBar *bar = m_scroll->verticalScrollBar();
    if (bar->maximum() - bar->value() > kGrowMargin)
        return;
    const int next = std::min<int>(kRowBatch, int(m_pendingRows.size()));
    // Rows are taken from the front, so the list keeps the order the view gave it.
    for (int i = 0; i < next; ++i)
        m_rowsColumn->addWidget(resultRow(m_pendingRows.takeFirst(), m_wideRows));
}

// Makes one result panel for both the first batch and the later ones. `wide` adds the type tile
// and the value badge; title, detail lines and delete button are there at every width.
QWidget *ReportCardScreen::resultRow(const QVariantMap &row, bool wide)
{
    auto *panel = new PanelCard();
    panel->setObjectName(QStringLiteral("resultRow"));
    auto *line = new QHBoxLayout(panel);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    const QString type = textOf(row.value(QStringLiteral("type")));
    if (wide) {
        auto *tile = new ReportGlyph(resultTypeIconName(type), 24, panel);
        tile->setObjectName(QStringLiteral("resultRowTypeTile"));
        tile->setColor(QColor::fromRgba(DashboardColour::reportAccent));
        tile->setFixedSize(40, 40);
        tile->setAlignment(Qt::AlignCenter);
        tile->setStyleSheet(
            lookSheet(QStringLiteral("background: %dashboard.reportAccentTile%; border-radius: 12px;")));
        line->addWidget(tile, 0, Qt::AlignTop);
    }
    const KestrovaCopy copy = KestrovaCopy::of(this);
    QString story = textOf(row.value(QStringLiteral("story"))).trimmed();
    if (story.isEmpty())
        story = copy.text(QStringLiteral("reportCard.unknown"));
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto *title = new ClampedLabel(displayResultTypeLabel(type) + QStringLiteral(" • ") + story, 2, panel);
    title->setObjectName(QStringLiteral("resultRowTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    texts->addWidget(title);
    const QColor secondary = reportSecondaryTextColor(DashboardViewScope::paletteOf(m_scroll));
    // The metrics are set by addResultsSection before it asks for rows; without them the panel has
    // a title but no detail lines.
    const QStringList lines = m_metrics ? resultDetailLines(*m_metrics, row, copy) : QStringList();
    for (const QString &text : lines) {
        auto *detail = reportPlainLabel(text, panel, "resultRowDetail");
        // Written with its alpha part, as a plain colour name would drop any transparency.
        detail->setStyleSheet(QStringLiteral("color: %1;").arg(secondary.name(QColor::HexArgb)));
        texts->addWidget(detail);
    }
    line->addLayout(texts, 1);
    if (wide)
        line->addWidget(new ValueBadge(resultTrailingLabel(row, copy), std::nullopt, std::nullopt, panel), 0,
                        Qt::AlignVCenter);
    auto *bin = new QToolButton(panel);
    bin->setObjectName(QStringLiteral("resultRowDelete"));
    bin->setIcon(programIcon(QStringLiteral("user-trash")));
    bin->setText(FamilyCopy::of(this).text(QStringLiteral("Delete")));
    bin->setToolTip(FamilyCopy::of(this).text(QStringLiteral("Delete result")));
    bin->setAutoRaise(true);
    bin->setStyleSheet(lookSheet(QStringLiteral("color: %dashboard.errorRed%;")));
    // The state decides which results may be deleted; the button stays visible but disabled for
    // the others.
    bin->setEnabled(ReportCardScreenState::canDeleteResult(row));
    const QPointer<ReportCardScreenState> state = m_state;
    // The row is captured by value because the argument is a temporary that takeFirst returned,
    // gone long before a click. With the panel as context, the connection ends when a rebuild
    // removes the panel.
    connect(bin, &QToolButton::clicked, panel, [state, row]() {
        if (state)
            ErrorZone::launch(state->deleteResult(row), state);
    });
    line->addWidget(bin, 0, Qt::AlignVCenter);
    return panel;
}

#include "moc_report_card_screen.cpp"

/*
 * Shows one centre's report cards as a searchable, filtered, paged list with a selection mode.
 * Handlers change the stored section, filters, page or selection and then call rebuild(), so the
 * widgets follow from that state. load() runs a coroutine that hands each result to apply(), saved
 * reports as well as fresh ones. Every load takes a new generation number, and results carrying an
 * older one are dropped. The visible page and the selected reports are worked out from the
 * filtered list when asked for, so they stay in line with the current filters.
 */
#include "features/reports/report_cards/management/institution_report_cards_panel.h"

#include "features/reports/report_cards/management/report_library_widgets.h"

#include "backend/api/node_api_client.h"
#include "features/players/pill/institution_student_action_pill.h"
#include "core/error_zone.h"
#include "features/reports/report_cards/services/institution_reports.h"
#include "features/reports/report_cards/services/report_card_file_service.h"
#include "features/reports/report_cards/services/report_card_repository.h"
#include "kit/shared/dashboard/dashboard_confirm.h"
#include "kit/shared/dashboard/dashboard_section_intro.h"
#include "platform/routing/navigator.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace {

using institution_report_cards_detail::irpChip;
using institution_report_cards_detail::irpLabel;

} // namespace

// ---- panel ----

InstitutionReportCardsPanel::InstitutionReportCardsPanel(QString franchiseId, std::shared_ptr<NodeApiClient> client,
                                                         QWidget *parent)
    : QWidget(parent)
    , m_franchiseId(std::move(franchiseId))
    , m_client(client ? std::move(client) : std::make_shared<NodeApiClient>())
    , m_repository(std::make_shared<ReportCardRepository>(m_client))
    , m_files(std::make_shared<ReportCardFileService>())
    , m_confirm(std::make_shared<WidgetDashboardConfirm>(this))
{
    // The repository was built from m_client and not from the client parameter, which had been
    // moved from by then. Both therefore share one client, including when none was passed and a
    // new one was made.
    setObjectName(QStringLiteral("institution-report-cards-panel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    m_intro = new DashboardSectionIntro(QStringLiteral("Progress worth sharing"),
                                        QStringLiteral("Every student. Every milestone. Your centre’s reports in one place."),
                                        style()->standardIcon(QStyle::SP_FileDialogDetailedView), {}, QString(), true,
                                        this);
    connect(m_intro, &DashboardSectionIntro::refreshRequested, this, &InstitutionReportCardsPanel::refresh);
    column->addWidget(m_intro);

    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("report-library-card"));
    card->setFrameShape(QFrame::StyledPanel);
    auto *body = new QVBoxLayout(card);
    auto *heading = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->addWidget(irpLabel(QStringLiteral("Report library"), card, true));
    titles->addWidget(irpLabel(QStringLiteral("Find, preview, and share your students’ progress."), card));
    heading->addLayout(titles, 1);
    m_countChip = irpLabel(QString(), card, true);
    m_countChip->setObjectName(QStringLiteral("report-library-count"));
    heading->addWidget(m_countChip);
    body->addLayout(heading);

    m_search = new QLineEdit(card);
    m_search->setObjectName(QStringLiteral("report-library-search"));
    m_search->setPlaceholderText(QStringLiteral("Find a student, report, or report type"));
    // A new query returns to the first page, since the old page number belonged to another list.
    // The clear button ignores blanks: a query of spaces alone does not enable it.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_filters.query = text;
        m_page = 0;
        m_search->setClearButtonEnabled(!text.trimmed().isEmpty());
        rebuild();
    });
    body->addWidget(m_search);

    m_filterBox = new QWidget(card);
    m_filterBox->setObjectName(QStringLiteral("report-library-filters"));
    auto *chips = new QHBoxLayout(m_filterBox);
    chips->setContentsMargins(0, 0, 0, 0);
    // The widget and layout are captured by value, and each menu action keeps its own copy of the
    // handler and option, because the actions fire long after this function has returned. The chip
    // is the context of each connection, so the connections end with it.
    const auto dropdown = [card = m_filterBox, chips](const QString &name, const QStringList &options,
                                              std::function<void(const QString &)> choose) {
        auto *chip = new QPushButton(card);
        chip->setToolTip(name);
        auto *menu = new QMenu(chip);
        for (const QString &option : options)
            connect(menu->addAction(option), &QAction::triggered, chip, [choose, option] { choose(option); });
        chip->setMenu(menu);
        chips->addWidget(chip);
        return chip;
    };
    m_statusChip = dropdown(QStringLiteral("Status"), statusOptions(), [this](const QString &v) { setStatusFilter(v); });
    m_typeChip = dropdown(QStringLiteral("Type"), typeOptions(), [this](const QString &v) { setTypeFilter(v); });
    m_sortChip = dropdown(QStringLiteral("Sort"), sortOptions(), [this](const QString &v) { setSort(v); });
    chips->addWidget(irpChip(QStringLiteral("Refresh"), m_filterBox, [this] { refresh(); }));
    chips->addStretch(1);
    body->addWidget(m_filterBox);

    m_selectionBar = new QWidget(card);
    // Passing the widget installs the layout on it and gives the widget ownership, which is why
    // the next line can reach it through layout().
    new QHBoxLayout(m_selectionBar);
    m_selectionBar->layout()->setContentsMargins(0, 0, 0, 0);
    body->addWidget(m_selectionBar);

    auto *divider = new QFrame(card);
    divider->setFrameShape(QFrame::HLine);
    body->addWidget(divider);
    m_empty = irpLabel(QString(), card);
    m_empty->setObjectName(QStringLiteral("report-library-empty"));
    body->addWidget(m_empty);
    m_rowsBox = new QWidget(card);
    m_rows = new QVBoxLayout(m_rowsBox);
    m_rows->setContentsMargins(0, 0, 0, 0);
    body->addWidget(m_rowsBox);
    m_pager = new QWidget(card);
    new QHBoxLayout(m_pager);
    body->addWidget(m_pager);
    column->addWidget(card);

    // These two come last because they need the widgets made above: with a blank franchise id,
    // load() applies an empty section and rebuilds before it returns.
    rebuild();
    load();
}

InstitutionReportCardsPanel::~InstitutionReportCardsPanel() = default;

// Drops everything that belonged to the previous centre but keeps the search text, filters and
// sort order. The same id again does nothing, so the selection and page survive.
void InstitutionReportCardsPanel::setFranchiseId(const QString &franchiseId)
{
    if (franchiseId == m_franchiseId)
        return;
    m_franchiseId = franchiseId;
    m_learners.clear();
    // Raised together with each clearing of m_learners, here and in refresh(); keep the two steps
    // paired.
    ++m_learnerEpoch;
    m_selection.clear();
    m_section.reset();
    m_streamFailed = false;
    m_page = 0;
    // Takes a new generation number, so a late answer for the previous centre can no longer fill
    // the section that was just reset.
    load();
    rebuild();
}

void InstitutionReportCardsPanel::setConfirm(std::shared_ptr<DashboardConfirm> confirm)
{
    m_confirm = std::move(confirm);
}

// Returns a reference, so an empty list with static lifetime stands in until a section exists. The
// reference into a section should not be kept, since the next apply() overwrites that section.
const QList<ReportCardRecord> &InstitutionReportCardsPanel::reports() const
{
    static const QList<ReportCardRecord> none;
    return m_section ? m_section->value.items : none;
}

// False until a section has arrived, so managing actions are not offered on a guess.
bool InstitutionReportCardsPanel::canManage() const
{
    return m_section && m_section->value.canManage;
}

// Without a section the panel is busy until the load fails; with one, it is busy as long as the
// section came from the cache.
bool InstitutionReportCardsPanel::isBusy() const
{
    return m_section ? m_section->fromCache : !m_streamFailed;
}

QString InstitutionReportCardsPanel::statusLine() const
{
    // Failure is tested first because isBusy() is still true when the online step failed after a
    // cached section had been shown.
    if (m_streamFailed || refreshFailed())
        return QStringLiteral("Couldn’t refresh online. Saved reports are still available. Try refresh to reconnect.");
    if (isBusy())
        return QStringLiteral("Showing saved reports while checking for updates…");
    return QStringLiteral("Open a PDF once to keep its preview available on this device offline.");
}

void InstitutionReportCardsPanel::load()
{
    // The running coroutine keeps this number and compares it with m_generation after its waits.
    // If load() is called twice, the first call holds 1 and the second 2, and whatever the first
    // brings back is ignored.
    const int generation = ++m_generation;
    ++m_loadCount;
    const QString franchiseId = m_franchiseId.trimmed();
    if (franchiseId.isEmpty()) {
        apply(generation, ReportCardSection<ReportCardListResult>{});
        return;
    }
    const QPointer<InstitutionReportCardsPanel> self(this);
    const std::shared_ptr<ReportCardRepository> repository = m_repository;
    // The lambda captures nothing and receives its data as parameters. Parameters are copied into
    // the coroutine's own frame, whereas captures would live in this temporary closure and be gone
    // after the statement, while the coroutine may still be suspended.
    launch([](QPointer<InstitutionReportCardsPanel> panel, int generation, QString key,
              std::shared_ptr<ReportCardRepository> repository) -> QCoro::Task<> {
        try {
            const ReportCardCache cache = co_await ReportCardCache::forStudent(key);
            // The wait for the cache may outlast the panel or be overtaken by a newer load, and in
            // either case no request should start.
            if (!panel || panel->m_generation != generation)
                co_return;
            const ReportCardSection<ReportCardListResult> last = co_await loadInstitutionReports(
                cache, [repository] { return repository->listForCentre(); },
                [panel, generation](const ReportCardSection<ReportCardListResult> &section) {
                    // The answer tells the loader whether this load is still wanted.
                    if (!panel || panel->m_generation != generation)
                        return false;
                    panel->apply(generation, section);
                    return true;
                });
            // Only the pointer is tested here, since apply() checks the generation itself.
            if (panel)
                panel->apply(generation, last);
        } catch (...) {
            // An error from an overtaken load is ignored. m_section is left as it is, so reports
            // already shown stay visible beneath the changed status line.
            if (panel && panel->m_generation == generation) {
                panel->m_streamFailed = true;
                panel->rebuild();
            }
        }
    }(self, generation, centreCacheKey(franchiseId), repository));
}

// The single place where a section is stored. It also clears an earlier failure, so the status
// line recovers with the next result that arrives.
void InstitutionReportCardsPanel::apply(int generation, const ReportCardSection<ReportCardListResult> &section)
{
    if (generation != m_generation)
        return;
    m_section = section;
    m_streamFailed = false;
    rebuild();
}

void InstitutionReportCardsPanel::refresh()
{
    if (m_section && m_section->fromCache)
        return;
    m_learners.clear();
    ++m_learnerEpoch;
    // The present section is not reset, so the old rows remain until apply() brings new ones.
    load();
    rebuild();
}

// Goes through the search field, whose textChanged handler sets the query, resets the page and
// rebuilds. Setting the text it already has emits no signal, so nothing happens.
void InstitutionReportCardsPanel::setQuery(const QString &query)
{
    m_search->setText(query);
}

// The page is reset as for a new query, because the filtered list may now be shorter. The type
// filter and the sort order follow the same rule.
void InstitutionReportCardsPanel::setStatusFilter(const QString &status)
{
    m_filters.status = status;
    m_page = 0;
    rebuild();
}

void InstitutionReportCardsPanel::setTypeFilter(const QString &type)
{
    m_filters.type = type;
    m_page = 0;
    rebuild();
}

void InstitutionReportCardsPanel::setSort(const QString &sort)
{
    m_filters.sort = sort;
    m_page = 0;
    rebuild();
}

// Only negative numbers are corrected here; the upper end depends on the filtered list and is
// applied in shownPage().
void InstitutionReportCardsPanel::setPage(int page)
{
    m_page = std::max(0, page);
    rebuild();
}

QList<ReportCardRecord> InstitutionReportCardsPanel::filteredReports() const
{
    return filtered(reports(), m_filters);
}

// Pages count from 0. With a page size of 10, for instance, 20 reports give (20 - 1) / 10 = 1 as
// the last page and 21 give 2. An empty list is handled apart and gives page 0. m_page itself is
// not changed, so the requested page comes back if the list grows again.
int InstitutionReportCardsPanel::shownPage() const
{
    const qsizetype count = filteredReports().size();
    const int last = count == 0 ? 0 : int((count - 1) / kPageSize);
    return std::clamp(m_page, 0, last);
}

// Leaving selection mode discards the selection, so it does not reappear when the mode is next
// entered.
void InstitutionReportCardsPanel::setSelecting(bool selecting)
{
    m_selecting = selecting;
    if (!selecting)
        m_selection.clear();
    rebuild();
}

// Takes every report that passes the filters, on all pages and not just the visible one. Ids
// selected earlier but now filtered out are dropped.
void InstitutionReportCardsPanel::selectAll()
{
    m_selection.clear();
    for (const ReportCardRecord &report : filteredReports())
        m_selection.insert(report.id);
    rebuild();
}

void InstitutionReportCardsPanel::clearSelection()
{
    m_selection.clear();
    rebuild();
}

void InstitutionReportCardsPanel::toggleSelected(const QString &id)
{
    // remove() returns false when the id was not in the set, so one lookup decides between taking
    // it out and putting it in.
    if (!m_selection.remove(id))
        m_selection.insert(id);
    rebuild();
}

// Returns only selected reports that pass the current filters, in list order. An id hidden by a
// filter stays in m_selection and counts again once the filter lets it through.
QList<ReportCardRecord> InstitutionReportCardsPanel::selectedReports() const
{
    QList<ReportCardRecord> chosen;
    for (const ReportCardRecord &report : filteredReports()) {
        if (m_selection.contains(report.id))
            chosen.append(report);
    }
    return chosen;
}

QList<InstitutionStudentActionPill *> InstitutionReportCardsPanel::rows() const
{
    QList<InstitutionStudentActionPill *> rows;
    for (int index = 0; index < m_rows->count(); ++index) {
        // Layout items that are no pills, such as spacers or other widgets, give null here and are
        // passed over.
        if (auto *pill = qobject_cast<InstitutionStudentActionPill *>(m_rows->itemAt(index)->widget()))
            rows.append(pill);
    }
    return rows;
}

QString InstitutionReportCardsPanel::emptyText() const
{
    // A child that has not been shown yet also reports isHidden(), so the text counts as absent
    // only if the label was hidden by an explicit call.
    return m_empty->isHidden() && m_empty->testAttribute(Qt::WA_WState_ExplicitShowHide) ? QString() : m_empty->text();
}

// Finds a button by its exact text and returns the first match that counts as shown, or null. The
// walk up stops below the panel, so the panel's own visibility plays no part.
QPushButton *InstitutionReportCardsPanel::button(const QString &text) const
{
    for (QPushButton *button : findChildren<QPushButton *>()) {
        if (button->text() != text)
            continue;
        // Buttons of a rebuild show with the next turn of the event loop; only an explicitly
        // hidden widget on the way up counts as absent.
        bool shown = true;
        for (const QWidget *widget = button; widget && widget != this; widget = widget->parentWidget())
            shown = shown && !(widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide));
        if (shown)
            return button;
    }
    return nullptr;
}

void InstitutionReportCardsPanel::setTourAnchors(TourAnchors anchors)
{
    m_tourAnchors = std::move(anchors);
    attachTourAnchors();
}

// Works from the widgets and mode of the moment, so it has to run again after the rows are
// replaced or the selection mode changes. Targets that were not set are skipped.
void InstitutionReportCardsPanel::attachTourAnchors()
{
    const auto attach = [](const CoachmarkTarget &key, QWidget *widget) {
        if (key)
            key->attach(widget);
    };
    attach(m_tourAnchors.search, m_search);
    attach(m_tourAnchors.filters, m_filterBox);
    // Without the right to manage, this target is given a null widget.
    attach(m_tourAnchors.selectMode, canManage() ? m_selectChip.data() : nullptr);
    // While a manager is selecting, the target is the selection bar. Otherwise it is the action
    // group of the first row, taken from its workspace row if it has one. Without rows it stays
    // null.
    QWidget *sharing = nullptr;
    if (canManage() && m_selecting) {
        sharing = m_selectionBar;
    } else if (const QList<InstitutionStudentActionPill *> shown = rows(); !shown.isEmpty()) {
        InstitutionStudentActionPill *first = shown.constFirst();
        sharing = first->workspaceRow() ? first->workspaceRow()->actionsGroup() : first->actionsGroup();
    }
    attach(m_tourAnchors.sharing, sharing);
}

void InstitutionReportCardsPanel::launch(QCoro::Task<> task)
{
    ErrorZone::launch(std::move(task), this);
}

// Without a navigator above the panel, the message is dropped silently.
void InstitutionReportCardsPanel::say(const QString &message)
{
    if (Navigator *navigator = Navigator::of(this))
        navigator->showSnackBar(message);
}

void InstitutionReportCardsPanel::hush()
{
    if (Navigator *navigator = Navigator::of(this))
        navigator->clearSnackBars();
}

#include "moc_institution_report_cards_panel.cpp"

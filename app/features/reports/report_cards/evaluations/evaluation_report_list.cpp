/*
 * Shows saved evaluations as a searchable, filterable list whose rows carry actions for results,
 * report card, editing, details and deletion. The controller holds the loaded sessions, filters
 * and selection; its changed signal runs rebuild, which compares the filtered sessions with
 * m_shown and either remakes the rows or only updates their selection. Rows are built in batches
 * as scrolling nears the end, so m_rows can be shorter than m_shown, and row i stands for session
 * i. Row actions are coroutines that hold a QPointer to the list and check it before using the
 * list after a wait.
 */
#include "features/reports/report_cards/evaluations/evaluation_report_list.h"

#include "kit/ui/language_reread.h"
#include "kit/family/family_copy.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/assessments/evaluation/evaluation_linear_screen.h"
#include "features/assessments/evaluation/screens/evaluation_results_screen.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/shared/dashboard/dashboard_icons.h"
#include "features/players/pill/institution_student_action_pill.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "features/players/identity/player_portrait.h"
#include "core/utils/json_read.h"
#include "kit/ui/look_sheet.h"

#include <QAction>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace evaluation_report_labels;

// Chip colours by meaning: blue for the count in the header, amber for the grade, pink for the
// final points and purple for the reading score.
const QColor kReportListBlue = QColor::fromRgba(DashboardColour::reportCountChip);
const QColor kReportListAmber = QColor::fromRgba(DashboardColour::reportPointsChip);
const QColor kReportListPink = QColor::fromRgba(DashboardColour::reportFinalChip);
const QColor kReportListPurple = QColor::fromRgba(DashboardColour::reportReadingChip);

QLabel *reportListLabel(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// updateHeader calls this on each pass, so an existing effect is reused and only its opacity
// changes. The chip owns the effect once it is set.
void reportListDim(QPushButton *chip)
{
    // A chip without an action is drawn faded.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(chip->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(chip);
        chip->setGraphicsEffect(effect);
    }
    effect->setOpacity(chip->isEnabled() ? 1.0 : 0.45);
}

QPushButton *reportListAction(const QString &objectName, DashboardIcon icon, const QString &label,
                              const QString &tooltip, const QColor &colour, std::function<void()> action)
{
    auto *button = new QPushButton(dashboardIcon(icon, colour), label);
    button->setObjectName(objectName);
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    // The button is the context as well as the sender, so the stored action lives as long as the
    // button does.
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] { action(); });
    return button;
}

} // namespace

// The controller is created first because buildSection connects widgets to it. buildSection must
// run before restyle and rebuild, which use the widgets without null checks. The closing rebuild
// shows the controller's present state without waiting for a signal.
EvaluationReportList::EvaluationReportList(std::optional<QString> studentKey, std::optional<QString> franchiseId,
                                           bool showStudentNames, bool canonicalOnly, bool useDashboardPalette,
                                           QWidget *parent)
    : QWidget(parent),
      m_controller(new EvaluationReportListController(
          Configuration{std::move(studentKey), std::move(franchiseId), showStudentNames, canonicalOnly,
                        useDashboardPalette},
          this))
{
    setObjectName(QStringLiteral("evaluationReportList"));
    buildSection();
    connect(m_controller, &EvaluationReportListController::changed, this, &EvaluationReportList::rebuild);
    // Emptying m_shown makes rebuild see a difference and build the rows anew. With the old list
    // left in place the sessions could compare equal, and rebuild would only update the selection
    // of rows that are already cleared.
    connect(m_controller, &EvaluationReportListController::lookChanged, this, [this] {
        restyle();
        clearRows();
        m_shown.clear();
        rebuild();
    });
    connect(m_controller, &EvaluationReportListController::studentRecordReady, this,
            &EvaluationReportList::replaceRow);
    restyle();
    rebuild();
}

EvaluationReportList::~EvaluationReportList() = default;

const EvaluationReportList::Configuration &EvaluationReportList::configuration() const
{
    return m_controller->configuration();
}

void EvaluationReportList::setConfiguration(Configuration configuration)
{
    m_controller->setConfiguration(std::move(configuration));
}

void EvaluationReportList::refresh()
{
    m_controller->refresh();
}

// To be asked after a co_await, before the list is used. The QPointer turns null once the list is
// deleted. A list outside a navigator counts as shown for as long as it exists.
bool EvaluationReportList::isShown(const QPointer<EvaluationReportList> &list)
{
    if (!list)
        return false;
    // Inside a navigator the page must still be held; a closed page lingers until deleted.
    return !Navigator::of(list) || Navigator::isMounted(list);
}

// Holds only the rows built so far, which may be fewer than the sessions that pass the filters.
QList<InstitutionStudentActionPill *> EvaluationReportList::rows() const
{
    return m_rows;
}

// Builds the widget tree once; later passes change texts, visibility, the count chip and the rows.
// The body holds three alternatives, the busy bar, the error text and the content, and rebuild
// makes exactly one of them visible.
void EvaluationReportList::buildSection()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("reportListBody"));
    m_scope = new DashboardViewScope(DashboardViewMode::colourful, DashboardPalette::colourful(), m_body, this);
    outer->addWidget(m_scope);

    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    m_busy = new QProgressBar(m_body);
    m_busy->setObjectName(QStringLiteral("reportListBusy"));
    // A range of 0 to 0 makes QProgressBar show continuous movement instead of a percentage.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setMaximumHeight(6);
    column->addWidget(m_busy);

    m_error = reportListLabel(QStringLiteral("reportListError"),
                              QStringLiteral("Could not load the saved evaluations. Refresh this page to try again."),
                              m_body);
    column->addWidget(m_error);

    m_content = new QWidget(m_body);
    m_content->setObjectName(QStringLiteral("reportListContent"));
    column->addWidget(m_content);
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(10);

    auto *head = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    m_title = reportListLabel(QStringLiteral("reportListTitle"), QString(), m_content);
    LanguageReread::text(m_title, [title = m_title] { return FamilyCopy::of(title).text(QStringLiteral("Report Card Records")); });
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_subtitle = reportListLabel(QStringLiteral("reportListSubtitle"), QString(), m_content);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    head->addLayout(titles, 1);
    m_countSlot = new QWidget(m_content);
    m_countSlot->setObjectName(QStringLiteral("reportListCountSlot"));
    auto *countLayout = new QHBoxLayout(m_countSlot);
    countLayout->setContentsMargins(0, 0, 0, 0);
    head->addWidget(m_countSlot, 0, Qt::AlignTop);
    content->addLayout(head);

    auto *searchRow = new QHBoxLayout;
    m_search = new QLineEdit(m_content);
    m_search->setObjectName(QStringLiteral("reportListSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search evaluations in this section"));
    m_search->addAction(dashboardIcon(DashboardIcon::factCheck, palette().text().color()), QLineEdit::LeadingPosition);
    m_clearSearch = new QToolButton(m_content);
    m_clearSearch->setObjectName(QStringLiteral("reportListClearSearch"));
    m_clearSearch->setText(QStringLiteral("✕"));
    m_clearSearch->setToolTip(QStringLiteral("Clear search"));
    m_clearSearch->hide();
    // Typing and clearing both reach the controller through textChanged, so the clear button only
    // has to empty the field.
    connect(m_search, &QLineEdit::textChanged, m_controller, &EvaluationReportListController::setQuery);
    connect(m_clearSearch, &QToolButton::clicked, this, [this] { m_search->clear(); });
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_clearSearch);
    content->addLayout(searchRow);

    m_filterBox = new QWidget(m_content);
    m_filterBox->setObjectName(QStringLiteral("reportListFilters"));
    auto *chips = new QHBoxLayout(m_filterBox);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(6);
    // Each menu chip is given the controller setter that its choices call. The names given here
    // appear again as prefixes in updateHeader and have to stay the same in both places.
    m_pathChip = makeMenuChip(QStringLiteral("reportListPathChip"), QStringLiteral("Path"), pathFilters(),
                              &EvaluationReportListController::setPathFilter);
    m_whereChip = makeMenuChip(QStringLiteral("reportListWhereChip"), QStringLiteral("Where saved"),
                               whereSavedFilters(), &EvaluationReportListController::setWhereSavedFilter);
    m_dateChip = makeMenuChip(QStringLiteral("reportListDateChip"), QStringLiteral("Date"), dateOrders(),
                              &EvaluationReportListController::setDateOrder);
    m_refreshChip = makeChip(QStringLiteral("reportListRefresh"), QStringLiteral("Refresh"));
    connect(m_refreshChip, &QPushButton::clicked, this, &EvaluationReportList::refresh);
    for (QPushButton *chip : {m_pathChip, m_whereChip, m_dateChip, m_refreshChip})
        chips->addWidget(chip);
    chips->addStretch(1);
    content->addWidget(m_filterBox);

    m_selectionBox = new QWidget(m_content);
    m_selectionBox->setObjectName(QStringLiteral("reportListSelection"));
    auto *selection = new QHBoxLayout(m_selectionBox);
    selection->setContentsMargins(0, 0, 0, 0);
    selection->setSpacing(6);
    m_selectAllChip = makeChip(QStringLiteral("reportListSelectAll"), QStringLiteral("Select all"));
    LanguageReread::text(m_selectAllChip, [chip = m_selectAllChip] {
        return KestrovaCopy::of(chip).text(QStringLiteral("reportCard.selectAll"));
    });
    connect(m_selectAllChip, &QPushButton::clicked, m_controller, &EvaluationReportListController::selectAllShown);
    m_clearChip = makeChip(QStringLiteral("reportListClearSelection"), QStringLiteral("Clear"));
    LanguageReread::text(
        m_clearChip, [chip = m_clearChip] { return KestrovaCopy::of(chip).text(QStringLiteral("reportCards.clear")); });
    connect(m_clearChip, &QPushButton::clicked, m_controller, &EvaluationReportListController::clearSelection);
    m_deleteChip = makeChip(QStringLiteral("reportListDeleteSelected"), QStringLiteral("Delete selected"));
    // This label depends on the number of selected sessions, so a language change runs
    // updateHeader instead of reading one fixed text as the other two chips do.
    LanguageReread::watch(m_deleteChip, [this] { updateHeader(); });
    connect(m_deleteChip, &QPushButton::clicked, this, [this] {
        // Gathered at the moment of the click from the sessions that pass the filters and are
        // selected. A selected session hidden by a filter is not handed on for deletion.
        QList<EvaluationSession> chosen;
        for (const EvaluationSession &session : m_controller->filtered()) {
            if (m_controller->isSelected(session.id))
                chosen.append(session);
        }
        ErrorZone::launch(deleteSelected(chosen), this);
    });
    for (QPushButton *chip : {m_selectAllChip, m_clearChip, m_deleteChip})
        selection->addWidget(chip);
    selection->addStretch(1);
    content->addWidget(m_selectionBox);

    m_empty = reportListLabel(QStringLiteral("reportListEmpty"), QString(), m_content);
    content->addWidget(m_empty);

    m_rowsBox = new QWidget(m_content);
    m_rowsBox->setObjectName(QStringLiteral("reportListRows"));
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    content->addWidget(m_rowsBox);
}

// The reportListChip property is what the style sheet in restyle selects on. A chip made without
// it would keep the plain button look.
QPushButton *EvaluationReportList::makeChip(const QString &objectName, const QString &text)
{
    auto *chip = new QPushButton(text, m_content);
    chip->setObjectName(objectName);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setProperty("reportListChip", true);
    return chip;
}

// The chip shows the first value until updateHeader writes the controller's current one, so the
// list of values must not be empty.
QPushButton *EvaluationReportList::makeMenuChip(const QString &objectName, const QString &name,
                                                const QStringList &values,
                                                void (EvaluationReportListController::*set)(const QString &))
{
    QPushButton *chip = makeChip(objectName, name + QStringLiteral(": ") + values.first());
    chip->setToolTip(name);
    auto *menu = new QMenu(chip);
    menu->setObjectName(objectName + QStringLiteral("Menu"));
    for (const QString &value : values) {
        QAction *action = menu->addAction(value);
        // The setter and the value are captured by copy because both go out of scope before the
        // menu is used. The controller is the context, so the link ends with it.
        connect(action, &QAction::triggered, m_controller, [this, set, value] { (m_controller->*set)(value); });
    }
    chip->setMenu(menu);
    return chip;
}

// Uses the surrounding dashboard look when useDashboardPalette is set and the fixed colourful one
// otherwise. The look goes to m_scope for the widgets inside it and into the style sheet for the
// section itself.
void EvaluationReportList::restyle()
{
    const bool follow = m_controller->configuration().useDashboardPalette;
    const DashboardViewScope::Look look = follow ? DashboardViewScope::of(this)
                                                 : DashboardViewScope::Look{DashboardViewMode::colourful,
                                                                            &DashboardPalette::colourful()};
    m_scope->setLook(look.mode, *look.palette);
    const DashboardPalette &p = *look.palette;
    // Colours are written with their alpha as #AARRGGBB, so a half transparent white becomes
    // #80ffffff. A marker used several times, such as %3 for strong text, is replaced in each
    // place.
    m_body->setStyleSheet(QStringLiteral("#reportListBody { background: %1; border: 1px solid %2; border-radius: 18px; }"
                                         "#reportListBody QLabel { color: %3; background: transparent; }"
                                         "#reportListBody QLabel#reportListSubtitle, #reportListBody QLabel#reportListEmpty"
                                         " { color: %4; }"
                                         "QPushButton[reportListChip=\"true\"] { color: %3; background: %5;"
                                         " border: 1px solid %2; border-radius: 14px; padding: 5px 12px; }"
                                         "QLineEdit#reportListSearch { color: %3; background: %5; border: 1px solid %2;"
                                         " border-radius: 12px; padding: 6px; }")
                              .arg(p.surface.name(QColor::HexArgb), p.border.name(QColor::HexArgb),
                                   p.textStrong.name(QColor::HexArgb), p.textMuted.name(QColor::HexArgb),
                                   p.surfaceRaised.name(QColor::HexArgb)));
}

// A new parent can bring a different surrounding look, so the section restyles itself and, when it
// uses the dashboard palette, follows the look again from its new place. m_scope is tested because
// restyle dereferences it.
bool EvaluationReportList::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange && m_scope) {
        if (m_controller->configuration().useDashboardPalette)
            DashboardViewScope::follow(this, m_outerScope, [this] { restyle(); });
        restyle();
    }
    return handled;
}

// The look and the scroll area depend on the ancestors, so both are looked up again on each show.
// followScrollArea has to come before maybeGrowRows: with no scroll area known, batches would
// follow one another until every row is built.
void EvaluationReportList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_controller->configuration().useDashboardPalette)
        DashboardViewScope::follow(this, m_outerScope, [this] { restyle(); });
    restyle();
    followScrollArea();
    maybeGrowRows();
}

// Finds the nearest scroll area above the section, or none. The early return on an unchanged area
// keeps repeated show events from connecting the same signals twice.
void EvaluationReportList::followScrollArea()
{
    QScrollArea *area = nullptr;
    for (QWidget *w = parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QScrollArea *>(w);
    if (area == m_scrollArea)
        return;
    // Drops both links to the old scroll bar at once, so that scrolling there no longer adds rows
    // here.
    if (m_scrollArea)
        m_scrollArea->verticalScrollBar()->disconnect(this);
    m_scrollArea = area;
    if (area) {
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &EvaluationReportList::maybeGrowRows);
        // The range changes when added rows make the content taller. That runs the check again and
        // lets batches follow one another until enough rows are built.
        connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, &EvaluationReportList::maybeGrowRows);
    }
}

// Reads m_shown, so rebuild brings that list up to date before calling this. With 40 sessions
// loaded, 12 that pass the filters give "12 of 40", and all 40 give "40 total".
void EvaluationReportList::updateHeader()
{
    const Configuration &config = m_controller->configuration();
    m_subtitle->setText(config.forOneStudent() ? QStringLiteral("Completed report-card records saved for this student.")
                                               : QStringLiteral("Completed report-card records for your centre."));
    const int total = int(m_controller->loaded().size());
    const int shown = int(m_shown.size());
    const QString count = shown == total ? QStringLiteral("%1 total").arg(shown)
                                         : QStringLiteral("%1 of %2").arg(shown).arg(total);
    auto *layout = m_countSlot->layout();
    // takeAt hands over the layout item but leaves its widget alive, so both are deleted.
    // Otherwise the old count chip would remain in the slot.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    DashboardChip *chip = InstitutionStudentActionPill::buildChip(count, kReportListBlue, false);
    chip->setObjectName(QStringLiteral("reportListCount"));
    layout->addWidget(chip);

    // The query is trimmed first, so a search made only of spaces does not bring up the clear
    // button.
    m_clearSearch->setVisible(!m_controller->query().trimmed().isEmpty());
    m_pathChip->setText(QStringLiteral("Path: ") + m_controller->pathFilter());
    m_whereChip->setText(QStringLiteral("Where saved: ") + m_controller->whereSavedFilter());
    m_dateChip->setText(QStringLiteral("Date: ") + m_controller->dateOrder());

    const int selected = int(m_controller->selectedIds().size());
    const KestrovaCopy copy = KestrovaCopy::of(m_deleteChip);
    m_deleteChip->setText(selected > 0 ? copy.text(QStringLiteral("reportCard.deleteSelectedCount"),
                                                   {{QStringLiteral("count"), QString::number(selected)}})
                                       : copy.text(QStringLiteral("reportCard.deleteSelected")));
    m_deleteChip->setEnabled(selected > 0);
    // Has to follow setEnabled, because the opacity is chosen from the enabled state.
    for (QPushButton *chip : {m_pathChip, m_whereChip, m_dateChip, m_refreshChip, m_selectAllChip, m_clearChip,
                              m_deleteChip})
        reportListDim(chip);

    m_empty->setText(config.forOneStudent() ? QStringLiteral("No evaluation reports saved for this student yet.")
                                            : QStringLiteral("No evaluation reports match this search yet."));
    m_empty->setVisible(m_shown.isEmpty());
}

// Brings the section in line with the controller. An error wins over a first load, and in both
// cases the rows and m_shown are emptied, so the next successful load starts from nothing.
void EvaluationReportList::rebuild()
{
    const bool failed = m_controller->hasError();
    const bool first = m_controller->isFirstLoad();
    m_error->setVisible(failed);
    m_busy->setVisible(first && !failed);
    m_content->setVisible(!failed && !first);
    if (failed || first) {
        clearRows();
        m_shown.clear();
        attachTourAnchors();
        return;
    }
    QList<EvaluationSession> shown = m_controller->filtered();
    // The controller keeps the selection as ids apart from this list. A change of selection alone
    // therefore finds equal lists and keeps the rows already grown, while a different list starts
    // again with the first batch.
    if (shown != m_shown) {
        clearRows();
        m_shown = std::move(shown);
        growRows();
    } else {
        for (InstitutionStudentActionPill *row : std::as_const(m_rows))
            row->setSelected(m_controller->isSelected(row->property("sessionId").toString()));
    }
    updateHeader();
    // The first row may be a new one by now, so the tour's anchor on its actions is set again.
    attachTourAnchors();
}

// Deletion is deferred because the call can come from a handler of one of these rows. Hiding frees
// their space in the layout at once, and clearing m_rows lets growRows start again from index 0.
void EvaluationReportList::clearRows()
{
    for (InstitutionStudentActionPill *row : std::as_const(m_rows))
        row->deleteLater();
    for (InstitutionStudentActionPill *row : std::as_const(m_rows))
        row->hide();
    m_rows.clear();
}

// Adds the next batch after the rows already present. If kRowBatch were 20 and m_shown held 45
// sessions, three calls would build 20, 20 and 5 rows. The order must be kept, as replaceRow finds
// a row's session by its index.
void EvaluationReportList::growRows()
{
    const int end = std::min<int>(int(m_shown.size()), int(m_rows.size()) + kRowBatch);
    for (int i = int(m_rows.size()); i < end; ++i) {
        InstitutionStudentActionPill *row = makeRow(m_shown.at(i));
        m_rows.append(row);
        m_rowsLayout->addWidget(row);
    }
    // Without a scroll area around the section every row is shown.
    if (!m_scrollArea && m_rows.size() < m_shown.size())
        QTimer::singleShot(0, this, &EvaluationReportList::maybeGrowRows);
}

// Does nothing once all rows exist or while the content is not visible; showEvent repeats the
// check when the section appears.
void EvaluationReportList::maybeGrowRows()
{
    if (m_rows.size() >= m_shown.size() || !m_content->isVisible())
        return;
    if (m_scrollArea) {
        QWidget *viewport = m_scrollArea->viewport();
        const QWidget *last = m_rows.isEmpty() ? m_rowsBox : m_rows.last();
        const int bottom = last->mapTo(viewport, QPoint(0, last->height())).y();
        // Keeps about one extra screen of rows ready below the view. In a viewport 600 high, a
        // last row that ends at 900 leads to another batch, and one that ends at 1300 does not.
        if (bottom > viewport->height() * 2)
            return;
    }
    growRows();
}

// Builds a row from what is known at this moment. When the learner's record arrives later,
// studentRecordReady makes replaceRow build the row again with the record.
InstitutionStudentActionPill *EvaluationReportList::makeRow(const EvaluationSession &session)
{
    const Configuration &config = m_controller->configuration();
    // A learner already read answers at once: ask first, then read what is known.
    m_controller->requestStudentRecord(session);
    const std::optional<QVariantMap> record = m_controller->studentRecord(session.id);
    const QVariantMap fields = record.value_or(QVariantMap());
    const QString display = m_controller->displayName(session);

    InstitutionStudentActionPill::Options options;
    if (config.showStudentNames) {
        // A record with no name, or one made only of spaces, falls back to the controller's
        // display name. The same happens while there is no record, because fields is then empty.
        const QString name = textOf(fields.value(QStringLiteral("name"))).trimmed();
        options.name = name.isEmpty() ? display : name;
    } else {
        options.name = QStringLiteral("Evaluation Report");
    }
    options.studentId = session.studentId;
    options.tone = toneFromKey(session.studentId);
    options.subtitle = pathLabel(session) + QStringLiteral("  ·  ") + dateText(session.lastUpdated);
    const QVariant avatar = fields.value(QStringLiteral("avatar"));
    // A missing or null avatar is passed as no value, which keeps it distinct from an avatar given
    // as empty text.
    options.avatar = resolveStudentAvatarAsset(avatar.isValid() && !avatar.isNull()
                                                   ? std::optional<QString>(textOf(avatar))
                                                   : std::nullopt);
    options.statusLabel = whereSavedLabel(session);
    options.statusColor = statusColour(session);
    options.chips.append(InstitutionStudentActionPill::buildChip(QStringLiteral("Grade %1").arg(session.grade),
                                                                 kReportListAmber));
    options.chips.append(InstitutionStudentActionPill::buildChip(
        QStringLiteral("Final %1/16").arg(finalPoints(session)), kReportListPink));
    // The test is for presence, not size, so a stored score of 0 still gets the chip "Read 0".
    if (session.oneMinuteReadingScore)
        options.chips.append(InstitutionStudentActionPill::buildChip(
            QStringLiteral("Read %1").arg(*session.oneMinuteReadingScore), kReportListPurple));

    const QPointer<EvaluationReportList> self(this);
    const QColor tone = options.tone;
    // Turns a member coroutine into a click action for this session. The click does nothing if the
    // list is gone. The session is copied because the reference given to makeRow may not last
    // until the click.
    auto run = [self, session](QCoro::Task<> (EvaluationReportList::*action)(EvaluationSession)) {
        return [self, session, action] {
            if (self)
                ErrorZone::launch((self.data()->*action)(session), self.data());
        };
    };
    options.actions = {
        reportListAction(QStringLiteral("reportListOpenResults"), DashboardIcon::assessment,
                         QStringLiteral("Results and Zentaro"), QStringLiteral("View results and save options"), tone,
                         run(&EvaluationReportList::openResults)),
        reportListAction(QStringLiteral("reportListReportCard"), DashboardIcon::assignment,
                         KestrovaCopy::of(this).text(QStringLiteral("crew.reportCard")),
                         KestrovaCopy::of(this).text(QStringLiteral("centre.reportCard")), tone,
                         run(&EvaluationReportList::showReportCardOptions)),
        reportListAction(QStringLiteral("reportListEdit"), DashboardIcon::edit, QStringLiteral("Edit saved assessment"),
                         QStringLiteral("Edit evaluation scores"), tone, run(&EvaluationReportList::editEvaluation)),
        reportListAction(QStringLiteral("reportListDetails"), DashboardIcon::factCheck,
                         QStringLiteral("Report card details"), QStringLiteral("Update report card info"), tone,
                         run(&EvaluationReportList::syncCurrentProgressInfo)),
        reportListAction(QStringLiteral("reportListDelete"), DashboardIcon::deleteBin,
                         QStringLiteral("Remove saved assessment"), QStringLiteral("Delete report"), tone,
                         run(&EvaluationReportList::deleteEvaluation)),
    };
    options.selected = m_controller->isSelected(session.id);
    const QString id = session.id;
    options.onToggleSelected = [self, id] {
        if (self)
            self->m_controller->toggleSelected(id);
    };
    auto *row = new InstitutionStudentActionPill(std::move(options), m_rowsBox);
    row->setObjectName(QStringLiteral("reportListRow"));
    // rebuild uses this id to look up the selection of a row, and replaceRow uses it to find the
    // row of a session.
    row->setProperty("sessionId", session.id);
    return row;
}

// Swaps one row in place when its learner's record arrives. If the session has no row yet nothing
// happens, and makeRow reads the record once the row is built. One index serves both lists because
// m_rows follows the order of m_shown.
void EvaluationReportList::replaceRow(const QString &sessionId)
{
    for (int i = 0; i < m_rows.size(); ++i) {
        InstitutionStudentActionPill *old = m_rows.at(i);
        if (old->property("sessionId").toString() != sessionId)
            continue;
        // Rebuilt later, never inside a signal of the row being replaced.
        InstitutionStudentActionPill *row = makeRow(m_shown.at(i));
        // replaceWidget returns the old layout item, which the caller has to delete, but it leaves
        // the old widget alive. That is why the row is hidden and deleted separately.
        delete m_rowsLayout->replaceWidget(old, row);
        old->hide();
        old->deleteLater();
        m_rows[i] = row;
        attachTourAnchors();
        return;
    }
}

void EvaluationReportList::setTourAnchors(TourAnchors anchors)
{
    m_tourAnchors = std::move(anchors);
    attachTourAnchors();
}

// The search, filter and selection anchors point at widgets that stay, but the actions anchor
// belongs to the first row. It gets null when there are no rows and has to be set again when that
// row is replaced.
void EvaluationReportList::attachTourAnchors()
{
    const auto attach = [](const CoachmarkTarget &key, QWidget *widget) {
        if (key)
            key->attach(widget);
    };
    attach(m_tourAnchors.search, m_search);
    attach(m_tourAnchors.filters, m_filterBox);
    attach(m_tourAnchors.selectMode, m_selectionBox);
    attach(m_tourAnchors.actions, m_rows.isEmpty() ? nullptr : m_rows.constFirst()->actionsGroup());
}

// Without a navigator above the list the message is dropped.
void EvaluationReportList::showSnack(const QString &message)
{
    if (Navigator *navigator = Navigator::of(this))
        navigator->showSnackBar(message);
}

// Gives true only for the Delete button. Cancel, and a box that finishes or is destroyed without a
// click, give false, so nothing is deleted without a clear yes. buttonClicked comes before
// finished, and the first result has to stand for a yes to survive.
QCoro::Task<bool> EvaluationReportList::confirmDelete(QString title, QString text)
{
    auto *box = new QMessageBox(QMessageBox::Question, title, text, QMessageBox::NoButton, window());
    box->setObjectName(QStringLiteral("reportListConfirm"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setTextFormat(Qt::PlainText);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton *yes = box->addButton(QStringLiteral("Delete"), QMessageBox::AcceptRole);
    yes->setObjectName(QStringLiteral("reportListConfirmDelete"));
    yes->setStyleSheet(
        lookSheet(QStringLiteral("QPushButton { background: %dashboard.errorRed%; color: white; border-radius: 6px;"
                                 " padding: 6px 14px; }")));
    SharedResult<bool> answer;
    connect(box, &QMessageBox::buttonClicked, box, [answer, yes](QAbstractButton *button) mutable {
        answer.complete(button == yes);
    });
    connect(box, &QDialog::finished, box, [answer](int) mutable { answer.complete(false); });
    connect(box, &QObject::destroyed, box, [answer]() mutable { answer.complete(false); });
    box->open();
    co_return co_await answer;
}

// Waits for the pushed page to end and then reloads, because the record may have changed while
// that page was open. Without a navigator the action does nothing.
QCoro::Task<> EvaluationReportList::openResults(EvaluationSession session)
{
    const QPointer<EvaluationReportList> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    co_await navigator->push(new EvaluationResultsScreen(session, std::nullopt));
    if (isShown(self))
        self->refresh();
}

// Hands over the student id, grade and session id, not the session itself, and reloads on return
// so that edited scores can appear in the rows.
QCoro::Task<> EvaluationReportList::editEvaluation(EvaluationSession session)
{
    const QPointer<EvaluationReportList> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    co_await navigator->push(new EvaluationLinearScreen(session.studentId, session.grade, session.id));
    if (isShown(self))
        self->refresh();
}

QCoro::Task<> EvaluationReportList::deleteEvaluation(EvaluationSession session)
{
    const QPointer<EvaluationReportList> self(this);
    // The flag picks only the wording of the question and of the closing message. The same
    // deleteSessions call runs in both cases.
    const bool localOnly = deletesRemoteEvaluation(session);
    const QString name = session.studentName.isEmpty() ? session.studentId : session.studentName;
    const bool yes = co_await confirmDelete(
        localOnly ? QStringLiteral("Delete Evaluation Report") : QStringLiteral("Remove Local Evaluation Copy"),
        localOnly ? QStringLiteral("Delete this evaluation report for %1? This cannot be undone.").arg(name)
                  : QStringLiteral("Remove the local copy of this evaluation report for %1? The synced online copy "
                                   "will remain available on other devices.")
                        .arg(name));
    if (!yes)
        co_return;
    // The call needs no controller object, so a confirmed deletion goes ahead even if the list
    // closed while the question was open. Only the steps that touch the list are skipped then.
    co_await EvaluationReportListController::deleteSessions({session.id});
    if (!isShown(self))
        co_return;
    // Takes the deleted id out of the selection, so it no longer counts on the delete chip.
    self->m_controller->deselect({session.id});
    self->refresh();
    self->showSnack(localOnly ? QStringLiteral("Evaluation report deleted")
                              : QStringLiteral("Local evaluation copy removed. The online copy was not deleted."));
}

// Deletes a group of sessions after a single question. A repeated id is taken once, so the number
// in the texts matches the ids passed on, and an empty group ends without asking.
QCoro::Task<> EvaluationReportList::deleteSelected(QList<EvaluationSession> sessions)
{
    const QPointer<EvaluationReportList> self(this);
    QStringList ids;
    bool allLocal = true;
    for (const EvaluationSession &session : std::as_const(sessions)) {
        if (ids.contains(session.id))
            continue;
        ids.append(session.id);
        // One session that fails the test switches the whole group to the wording about local
        // copies. With two that pass and one that fails, the question begins "Remove 3 selected
        // local evaluation copies?".
        allLocal = allLocal && deletesRemoteEvaluation(session);
    }
    if (ids.isEmpty())
        co_return;
    const int n = int(ids.size());
    const QString title = allLocal ? QStringLiteral("Delete selected reports?")
                                   : QStringLiteral("Remove selected local copies?");
    // The second marker takes the word ending: a count of 1 gives "report" or "copy", and a count
    // of 3 gives "reports" or "copies".
    const QString text =
        allLocal ? QStringLiteral("Delete %1 selected evaluation report%2? This cannot be undone.")
                       .arg(n)
                       .arg(n == 1 ? QString() : QStringLiteral("s"))
                 : QStringLiteral("Remove %1 selected local evaluation cop%2? Synced online copies will remain "
                                  "available on other devices.")
                       .arg(n)
                       .arg(n == 1 ? QStringLiteral("y") : QStringLiteral("ies"));
    if (!co_await confirmDelete(title, text))
        co_return;
    co_await EvaluationReportListController::deleteSessions(ids);
    if (!isShown(self))
        co_return;
    self->m_controller->deselect(ids);
    self->refresh();
    QString message;
    if (allLocal)
        message = n == 1 ? QStringLiteral("Evaluation report deleted")
                         : QStringLiteral("%1 evaluation reports deleted").arg(n);
    else
        message = n == 1 ? QStringLiteral("Local evaluation copy removed. The online copy was not deleted.")
                         : QStringLiteral("%1 local evaluation copies removed. Online copies were not deleted.").arg(n);
    self->showSnack(message);
}

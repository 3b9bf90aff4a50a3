/*
 * Draws the report card list: counts, filter chips, the selection bar, one pill per report on the
 * current page, and the pager. scheduleRebuild() queues rebuild(), which prunes the selection,
 * filters the loaded reports and hands the result to rebuildSelectionBar() and rebuildRows().
 * reportRow() takes learner names and avatars from the m_learners cache through learnerDetails(),
 * which starts a lookup on a miss and queues another rebuild when a result arrives. Rows and chips
 * are thrown away and made anew, so their callbacks carry copies of the records they act on.
 */
#include "features/reports/report_cards/management/institution_report_cards_panel.h"

#include "features/reports/report_cards/management/report_library_widgets.h"

#include "features/players/pill/institution_student_action_pill.h"
#include "features/players/identity/player_portrait.h"
#include "data/database/learner_rows.h"
#include "kit/shared/dashboard/dashboard_section_intro.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyle>

#include <algorithm>

namespace {

using institution_report_cards_detail::irpChip;
using institution_report_cards_detail::irpLabel;
using institution_report_cards_detail::shownTime;

// Empties a layout that is rebuilt. The widgets go on the next turn of the event loop: the button
// whose click started the rebuild is still delivering that click.
void irpClear(QLayout *layout)
{
    // takeAt(0) hands over the item, so it must be deleted here; the widget is a separate object.
    // Hiding it at once keeps an old row from showing beside the new ones until the deferred
    // delete runs.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

// Tries the slug first and the learner number second. The slug is taken by value because a
// coroutine keeps its parameters in its own frame, while a reference could dangle across a
// co_await. An unknown learner still gives a non-empty map, which learnerDetails() stores as a
// finished lookup.
QCoro::Task<QVariantMap> irpLookUpLearner(QString slug)
{
    const QList<QVariantMap> rows = co_await LearnerRows::getStudentBySlug(slug);
    if (!rows.isEmpty())
        co_return rows.first();
    if (std::optional<QVariantMap> byNumber = co_await LearnerRows::getStudentByNumber(slug);
        byNumber && !byNumber->isEmpty())
        co_return *byNumber;
    // Not on this device: no name of its own, so the row keeps the report's learner name.
    co_return QVariantMap{{QStringLiteral("slug"), slug}, {QStringLiteral("avatar"), QString()}};
}

QString countedLabel(const QString &verb, qsizetype n)
{
    return n >= 1 ? QStringLiteral("%1 (%2)").arg(verb).arg(n) : verb + QStringLiteral(" selected");
}

} // namespace

// ---- InstitutionRowMenu ----

InstitutionRowMenu::InstitutionRowMenu(QList<InstitutionMenuAction> actions, QWidget *parent)
    : QToolButton(parent)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("institution-row-menu"));
    setText(QStringLiteral("More"));
    setToolTip(QStringLiteral("More report actions"));
    setAccessibleName(QStringLiteral("More report actions"));
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setArrowType(Qt::DownArrow);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setMinimumHeight(44);
    setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(this);
    // The loop reads m_actions, as the actions parameter was moved from in the initialiser list.
    // An entry's position is the index its menu item passes to trigger(), so m_actions must keep
    // its order while the menu exists.
    for (int index = 0; index < m_actions.size(); ++index) {
        const InstitutionMenuAction &entry = m_actions.at(index);
        QIcon icon = entry.icon;
        // Recolours a destructive entry's icon: it is drawn on a transparent pixmap, then SourceIn
        // puts the error colour in place of its own colours and keeps the alpha, so the shape
        // stays. Without the transparent fill the new pixmap would start with undefined content.
        if (entry.destructive) {
            const QPixmap mask = icon.pixmap(24);
            QPixmap tinted(mask.size());
            tinted.fill(Qt::transparent);
            QPainter painter(&tinted);
            painter.drawPixmap(0, 0, mask);
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(tinted.rect(), QColor::fromRgba(DashboardColour::error));
            painter.end();
            icon = QIcon(tinted);
        }
        QAction *item = menu->addAction(icon, entry.label);
        connect(item, &QAction::triggered, this, [this, index] { trigger(index); });
    }
    setMenu(menu);
}

QStringList InstitutionRowMenu::labels() const
{
    QStringList labels;
    for (const InstitutionMenuAction &entry : m_actions)
        labels.append(entry.label);
    return labels;
}

// An index outside the list or an entry with no function is ignored; calling an empty
// std::function would throw.
void InstitutionRowMenu::trigger(int index)
{
    if (index >= 0 && index < m_actions.size() && m_actions.at(index).action)
        m_actions.at(index).action();
}
// Folds many requests into one rebuild: if five learner lookups finish before the event loop
// reaches the queued call, the first queues it and the other four return early. With this as the
// context object, the call is dropped if the panel is destroyed first.
void InstitutionReportCardsPanel::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before rebuild() so that a request made during the rebuild queues a fresh
            // one instead of being lost.
            m_rebuildQueued = false;
            rebuild();
        },
        Qt::QueuedConnection);
}

void InstitutionReportCardsPanel::rebuild()
{
    const QList<ReportCardRecord> &loaded = reports();
    // Reports that are gone leave the selection; ones only hidden by the filters stay.
    QSet<QString> present;
    for (const ReportCardRecord &report : loaded)
        present.insert(report.id);
    // Has to happen before rebuildSelectionBar(), whose counts and bulk actions come from the
    // selection.
    m_selection.intersect(present);

    qsizetype published = 0;
    qsizetype drafts = 0;
    for (const ReportCardRecord &report : loaded) {
        published += report.isPublished() ? 1 : 0;
        drafts += report.isDraft() ? 1 : 0;
    }
    m_intro->setMetrics({{int(loaded.size()), style()->standardIcon(QStyle::SP_FileIcon), QStringLiteral("Reports")},
                         {int(published), style()->standardIcon(QStyle::SP_DialogApplyButton),
                          QStringLiteral("Published")},
                         {int(drafts), style()->standardIcon(QStyle::SP_FileDialogContentsView),
                          QStringLiteral("Drafts")}});
    m_intro->setRefreshing(isBusy());
    m_intro->setStatusLine(statusLine());

    const QList<ReportCardRecord> shown = filteredReports();
    m_countChip->setText(countChipText(shown.size(), loaded.size()));
    m_statusChip->setText(QStringLiteral("Status: ") + m_filters.status);
    m_typeChip->setText(QStringLiteral("Type: ") + m_filters.type);
    m_sortChip->setText(QStringLiteral("Sort: ") + m_filters.sort);

    rebuildSelectionBar(shown);
    rebuildRows(shown);
    attachTourAnchors();
    Q_EMIT reportsChanged();
}

// Without the right to manage, the bar is hidden and left empty. Outside selecting mode it holds
// just the Select chip; in it come Select all, Clear and the bulk chips. A chip that has nothing
// to act on gets a null callback.
void InstitutionReportCardsPanel::rebuildSelectionBar(const QList<ReportCardRecord> &shown)
{
    QLayout *bar = m_selectionBar->layout();
    irpClear(bar);
    m_selectionBar->setVisible(canManage());
    if (!canManage())
        return;
    const bool any = !shown.isEmpty();
    m_selectChip = irpChip(m_selecting ? QStringLiteral("Selecting") : QStringLiteral("Select"), m_selectionBar,
                           any ? std::function<void()>([this] { setSelecting(!m_selecting); }) : nullptr);
    bar->addWidget(m_selectChip);
    if (!m_selecting)
        return;
    bar->addWidget(irpChip(QStringLiteral("Select all"), m_selectionBar,
                           any ? std::function<void()>([this] { selectAll(); }) : nullptr));
    bar->addWidget(irpChip(QStringLiteral("Clear"), m_selectionBar,
                           m_selection.isEmpty() ? nullptr : std::function<void()>([this] { clearSelection(); })));
    const QList<ReportCardRecord> chosen = selectedReports();
    const qsizetype n = chosen.size();
    // Adds one bulk chip. The callback holds a copy of the chosen records, so a click acts on the
    // same reports the chip counted; a change of selection therefore needs a rebuild to reach the
    // chips. Three chosen reports give "Publish (3)", none gives "Publish selected" with no
    // callback.
    const auto bulk = [this, n, chosen](const QString &verb, std::function<QCoro::Task<>(QList<ReportCardRecord>)> run) {
        m_selectionBar->layout()->addWidget(
            irpChip(countedLabel(verb, n), m_selectionBar,
                    n >= 1 ? std::function<void()>([this, run, chosen] { launch(run(chosen)); }) : nullptr));
    };
    bulk(QStringLiteral("Publish"), [this](QList<ReportCardRecord> list) {
        return bulkUpdateStatus(std::move(list), QStringLiteral("published"),
                                QStringLiteral(" report cards published."), true);
    });
    bulk(QStringLiteral("Archive"), [this](QList<ReportCardRecord> list) {
        return bulkUpdateStatus(std::move(list), QStringLiteral("archived"), QStringLiteral(" report cards archived."),
                                false);
    });
    bulk(QStringLiteral("Draft"), [this](QList<ReportCardRecord> list) {
        return bulkUpdateStatus(std::move(list), QStringLiteral("draft"),
                                QStringLiteral(" report cards moved to draft."), false);
    });
    bulk(QStringLiteral("Download"), [this](QList<ReportCardRecord> list) { return downloadSelected(std::move(list)); });
    bulk(QStringLiteral("Share"), [this](QList<ReportCardRecord> list) { return shareSelected(std::move(list)); });
    bulk(QStringLiteral("Delete"), [this](QList<ReportCardRecord> list) { return deleteSelected(std::move(list)); });
}

void InstitutionReportCardsPanel::rebuildRows(const QList<ReportCardRecord> &shown)
{
    irpClear(m_rows);
    QLayout *pager = m_pager->layout();
    irpClear(pager);
    if (shown.isEmpty()) {
        m_empty->setText(reports().isEmpty()
                             ? QStringLiteral("No saved reports yet. Connect and refresh to load your centre’s reports.")
                             : QStringLiteral("No matching reports. Try another name or clear your filters."));
        m_empty->show();
        m_pager->hide();
        return;
    }
    m_empty->hide();
    const int page = shownPage();
    // Pages count from 0. With a page size of 10 and 23 reports, page 2 starts at index 20 and
    // std::min stops the loop at 23, which gives three rows.
    const qsizetype first = qsizetype(page) * kPageSize;
    for (qsizetype index = first; index < std::min(shown.size(), first + kPageSize); ++index)
        m_rows->addWidget(reportRow(shown.at(index), m_rowsBox));

    // Rounds up: with a page size of 10, 20 reports give 19 / 10 + 1 = 2 pages and 21 give 3. The
    // list is not empty here, so the subtraction cannot go below zero.
    const int pages = int((shown.size() - 1) / kPageSize) + 1;
    m_pager->setVisible(pages > 1);
    pager->addWidget(irpChip(QStringLiteral("Previous"), m_pager,
                             page > 0 ? std::function<void()>([this, page] { setPage(page - 1); }) : nullptr));
    pager->addWidget(irpLabel(QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages), m_pager));
    pager->addWidget(irpChip(QStringLiteral("Next"), m_pager,
                             page + 1 < pages ? std::function<void()>([this, page] { setPage(page + 1); }) : nullptr));
}

// Answers at once from the cache without waiting. A slug absent from m_learners has no lookup yet,
// std::nullopt means one was started, and a map is its result. The first two give an empty map, so
// the row uses the report's own data until the rebuild that follows a result.
QVariantMap InstitutionReportCardsPanel::learnerDetails(const QString &slug)
{
    const auto found = m_learners.constFind(slug);
    if (found != m_learners.constEnd())
        return found->value_or(QVariantMap());
    // Marked before the launch, so rebuilds that come while the lookup runs do not start a second
    // one. A lookup that throws leaves the mark, so the slug is not tried again as long as the
    // entry stays.
    m_learners.insert(slug, std::nullopt);
    const QPointer<InstitutionReportCardsPanel> self(this);
    const int epoch = m_learnerEpoch;
    // The lambda captures nothing and gets its values as parameters: these are copied into the
    // coroutine frame, whereas captures would die with the temporary lambda at the end of this
    // statement.
    launch([](QPointer<InstitutionReportCardsPanel> panel, int epoch, QString slug) -> QCoro::Task<> {
        QVariantMap details;
        try {
            details = co_await irpLookUpLearner(slug);
        } catch (...) {
            // The row keeps the report's own name and the default avatar.
            co_return;
        }
        // The panel may be gone, or the epoch may have moved on, while the lookup was suspended;
        // the result is then dropped.
        if (!panel || panel->m_learnerEpoch != epoch)
            co_return;
        // The rebuild is queued, not called, because a lookup that finishes without suspending
        // gets here while rebuildRows() is still adding rows.
        panel->m_learners.insert(slug, details);
        panel->scheduleRebuild();
    }(self, epoch, slug));
    return {};
}

QWidget *InstitutionReportCardsPanel::reportRow(const ReportCardRecord &report, QWidget *parent)
{
    const QVariantMap details = learnerDetails(report.studentSlug);
    const QString localName = details.value(QStringLiteral("name")).toString().trimmed();
    // The name from this device wins, then the report's, then the slug. When the slug itself
    // serves as the name, the ID line is left out so that it does not appear twice.
    const QString name = !localName.isEmpty()                   ? localName
                         : !report.studentName.trimmed().isEmpty() ? report.studentName.trimmed()
                                                                   : report.studentSlug;
    const QString title = report.title.trimmed().isEmpty() ? typeLabel(report.reportType) : report.title.trimmed();
    QStringList subtitle;
    if (name != report.studentSlug && !report.studentSlug.trimmed().isEmpty())
        subtitle.append(QStringLiteral("ID: ") + report.studentSlug);
    if (const std::optional<QDateTime> time = shownTime(report))
        subtitle.append(time->date().toString(QStringLiteral("yyyy-MM-dd")));

    InstitutionStudentActionPill::Options options;
    options.name = name;
    options.studentId = report.studentSlug;
    options.tone = toneFromKey(report.studentSlug);
    options.subtitle = subtitle.join(QStringLiteral("  ·  "));
    const QVariant avatar = details.value(QStringLiteral("avatar"));
    options.avatar = resolveStudentAvatarAsset(avatar.isNull() ? std::nullopt
                                                               : std::optional<QString>(avatar.toString()));
    options.statusLabel = statusLabel(report);
    options.statusColor = statusColor(report);
    options.workspaceLayout = true;
    options.workspaceTitle = title;
    options.chips.append(InstitutionStudentActionPill::buildChip(typeLabel(report.reportType), typeColor(report.reportType)));
    if (report.term && !report.term->trimmed().isEmpty())
        options.chips.append(InstitutionStudentActionPill::buildChip(
            QStringLiteral("Term ") + report.term->trimmed(), QColor::fromRgba(DashboardColour::reportTermChip)));
    if (report.year)
        options.chips.append(InstitutionStudentActionPill::buildChip(
            QString::number(*report.year), QColor::fromRgba(DashboardColour::reportYearChip)));
    if (report.visibleToParents)
        options.chips.append(InstitutionStudentActionPill::buildChip(
            QStringLiteral("Parent App"), QColor::fromRgba(DashboardColour::reportParentAppChip)));

    const QColor tone = options.tone;
    // The callbacks capture report by value: the reference points into a list local to rebuild(),
    // which is gone by the time a button is clicked.
    options.actions.append(InstitutionStudentActionPill::buildActionOrb(
        tone, style()->standardIcon(QStyle::SP_FileDialogContentsView),
        [this, report] { launch(openPreview(report)); }, QStringLiteral("View report")));
    options.actions.append(InstitutionStudentActionPill::buildActionOrb(
        tone, style()->standardIcon(QStyle::SP_ArrowForward), [this, report] { launch(shareReport(report)); },
        QStringLiteral("Share")));
    QList<InstitutionMenuAction> more{
        {QStringLiteral("Download PDF"), style()->standardIcon(QStyle::SP_DialogSaveButton),
         [this, report] { launch(downloadReport(report)); }},
        {QStringLiteral("Print report"), style()->standardIcon(QStyle::SP_FileIcon),
         [this, report] { launch(printReport(report)); }}};
    if (canManage()) {
        more.append({report.isPublished() ? QStringLiteral("Publish to parent app again")
                                          : QStringLiteral("Publish to parent app"),
                     style()->standardIcon(QStyle::SP_DialogYesButton),
                     [this, report] { launch(updateReportStatus(report, QStringLiteral("published"), true)); }});
        more.append({QStringLiteral("Move back to draft"), style()->standardIcon(QStyle::SP_ArrowBack),
                     [this, report] { launch(updateReportStatus(report, QStringLiteral("draft"), false)); }});
        more.append({QStringLiteral("Archive report"), style()->standardIcon(QStyle::SP_DirClosedIcon),
                     [this, report] { launch(updateReportStatus(report, QStringLiteral("archived"), false)); }});
        more.append({QStringLiteral("Delete report"), style()->standardIcon(QStyle::SP_TrashIcon),
                     [this, report] { launch(deleteReport(report)); }, true});
    }
    options.actions.append(new InstitutionRowMenu(more));
    options.selected = m_selection.contains(report.id);
    if (m_selecting) {
        const QString id = report.id;
        options.onToggleSelected = [this, id] { toggleSelected(id); };
    }
    auto *pill = new InstitutionStudentActionPill(std::move(options), parent);
    pill->setProperty("reportId", report.id);
    return pill;
}

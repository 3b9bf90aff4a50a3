#include "features/reports/report_cards/management/institution_report_cards_panel.h"

#include "features/reports/report_cards/report_card_panels.h"

#include "backend/api/node_api_client.h"
#include "features/arcade/hub/players/institution_student_action_pill.h"
#include "features/arcade/hub/players/player_portrait.h"
#include "core/app_exception.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "data/database/db_helper.h"
#include "features/reports/report_cards/services/institution_reports.h"
#include "features/reports/report_cards/services/report_card_file_service.h"
#include "features/reports/report_cards/services/report_card_repository.h"
#include "kit/shared/dashboard/dashboard_confirm.h"
#include "kit/shared/dashboard/dashboard_section_intro.h"
#include "platform/routing/navigator.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCryptographicHash>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace {

const QString kDraftLabel = QStringLiteral("Draft");

QLabel *irpLabel(const QString &text, QWidget *parent, bool bold = false)
{
    QLabel *label = reportPlainLabel(text, parent, nullptr, bold);
    label->setWordWrap(true);
    return label;
}

QString hexDigest(const QJsonArray &parts)
{
    const QByteArray json = QJsonDocument(parts).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(QCryptographicHash::hash(json, QCryptographicHash::Sha256).toHex());
}

QJsonValue timeOrNull(const std::optional<QDateTime> &time)
{
    return time && time->isValid() ? QJsonValue(time->toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null);
}

std::optional<QDateTime> shownTime(const ReportCardRecord &report)
{
    for (const std::optional<QDateTime> &time : {report.updatedAt, report.uploadedAt, report.createdAt}) {
        if (time && time->isValid())
            return time;
    }
    return std::nullopt;
}

QString sortName(const ReportCardRecord &report)
{
    const QString name = report.studentName.trimmed();
    return (name.isEmpty() ? report.studentSlug : name).toLower();
}

bool isPdf(const QByteArray &bytes)
{
    return bytes.size() >= 4 && bytes.startsWith("%PDF");
}

// A chip of the library card; without an action it is drawn at 45 % and ignores input.
QPushButton *irpChip(const QString &text, QWidget *parent, std::function<void()> action)
{
    auto *chip = new QPushButton(text, parent);
    chip->setObjectName(text);
    chip->setEnabled(bool(action));
    if (action)
        QObject::connect(chip, &QPushButton::clicked, chip, [action = std::move(action)] { action(); });
    else {
        auto *dim = new QGraphicsOpacityEffect(chip);
        dim->setOpacity(0.45);
        chip->setGraphicsEffect(dim);
    }
    return chip;
}

// Empties a layout that is rebuilt. The widgets go on the next turn of the event loop: the button
// whose click started the rebuild is still delivering that click.
void irpClear(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

QCoro::Task<QVariantMap> irpLookUpLearner(QString slug)
{
    const QList<QVariantMap> rows = co_await DBHelper::instance().getStudentBySlug(slug);
    if (!rows.isEmpty())
        co_return rows.first();
    if (std::optional<QVariantMap> byNumber = co_await DBHelper::instance().getStudentByNumber(slug);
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
    for (int index = 0; index < m_actions.size(); ++index) {
        const InstitutionMenuAction &entry = m_actions.at(index);
        QIcon icon = entry.icon;
        if (entry.destructive) {
            const QPixmap mask = icon.pixmap(24);
            QPixmap tinted(mask.size());
            tinted.fill(Qt::transparent);
            QPainter painter(&tinted);
            painter.drawPixmap(0, 0, mask);
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(tinted.rect(), QColor(0xB3261E));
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

void InstitutionRowMenu::trigger(int index)
{
    if (index >= 0 && index < m_actions.size() && m_actions.at(index).action)
        m_actions.at(index).action();
}

// ---- rules ----

const QStringList &InstitutionReportCardsPanel::statusOptions()
{
    static const QStringList options{QStringLiteral("All"), QStringLiteral("Draft"), QStringLiteral("Published"),
                                     QStringLiteral("Archived")};
    return options;
}

const QStringList &InstitutionReportCardsPanel::typeOptions()
{
    static const QStringList options{QStringLiteral("All"), QStringLiteral("Reading Report"),
                                     QStringLiteral("Reading Skills Test"), QStringLiteral("Evaluation Report"),
                                     QStringLiteral("Uploaded PDF")};
    return options;
}

const QStringList &InstitutionReportCardsPanel::sortOptions()
{
    static const QStringList options{QStringLiteral("Student A–Z"), QStringLiteral("Student Z–A"),
                                     QStringLiteral("Newest"), QStringLiteral("Oldest")};
    return options;
}

QString InstitutionReportCardsPanel::normalisedType(const QString &reportType)
{
    QString type = reportType.trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    while (type.contains(QStringLiteral("--")))
        type.replace(QStringLiteral("--"), QStringLiteral("-"));
    return type;
}

QString InstitutionReportCardsPanel::typeLabel(const QString &reportType)
{
    const QString type = normalisedType(reportType);
    if (type == QLatin1String("reading-report"))
        return QStringLiteral("Reading Report");
    if (type == QLatin1String("reading-skills-test"))
        return QStringLiteral("Reading Skills Test");
    if (type == QLatin1String("evaluation-report"))
        return QStringLiteral("Evaluation Report");
    if (type == QLatin1String("uploaded-pdf"))
        return QStringLiteral("Uploaded PDF");
    QString text = reportType.trimmed();
    if (text.isEmpty())
        return QStringLiteral("Report");
    text.replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' '));
    QStringList words;
    for (const QString &part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString word = part.trimmed();
        if (!word.isEmpty())
            words.append(word.left(1).toUpper() + word.mid(1).toLower());
    }
    return words.join(QLatin1Char(' '));
}

QColor InstitutionReportCardsPanel::typeColor(const QString &reportType)
{
    const QString type = normalisedType(reportType);
    if (type == QLatin1String("reading-report"))
        return QColor(0xFFD740);
    if (type == QLatin1String("reading-skills-test"))
        return QColor(0xFF4081);
    if (type == QLatin1String("evaluation-report"))
        return QColor(0x40C4FF);
    return QColor(0x7C4DFF);
}

QString InstitutionReportCardsPanel::statusLabel(const ReportCardRecord &report)
{
    if (report.isPublished())
        return QStringLiteral("Published");
    if (report.isArchived())
        return QStringLiteral("Archived");
    return kDraftLabel;
}

QColor InstitutionReportCardsPanel::statusColor(const ReportCardRecord &report)
{
    if (report.isPublished())
        return QColor(0x69F0AE);
    if (report.isArchived())
        return QColor(0xFFAB40);
    return QColor(255, 255, 255, 179);
}

QColor InstitutionReportCardsPanel::toneFromKey(const QString &slug)
{
    static const QList<QRgb> tones{0xFF2563EB, 0xFF0F766E, 0xFF7C3AED, 0xFFEA580C, 0xFFDB2777, 0xFF16A34A};
    const QString key = slug.trimmed();
    if (key.isEmpty())
        return QColor::fromRgba(tones.first());
    quint64 sum = 0;
    for (const QChar unit : key)
        sum += unit.unicode();
    return QColor::fromRgba(tones.at(int(sum % 6)));
}

qint64 InstitutionReportCardsPanel::sortKey(const ReportCardRecord &report)
{
    const std::optional<QDateTime> time = shownTime(report);
    return time ? time->toMSecsSinceEpoch() : 0;
}

QList<ReportCardRecord> InstitutionReportCardsPanel::filtered(const QList<ReportCardRecord> &reports,
                                                              const Filters &filters)
{
    const QString query = filters.query.trimmed().toLower();
    QList<ReportCardRecord> kept;
    kept.reserve(reports.size());
    for (const ReportCardRecord &report : reports) {
        if (filters.status == QLatin1String("Draft") && !report.isDraft())
            continue;
        if (filters.status == QLatin1String("Published") && !report.isPublished())
            continue;
        if (filters.status == QLatin1String("Archived") && !report.isArchived())
            continue;
        const QString label = typeLabel(report.reportType);
        if (filters.type != QLatin1String("All") && label != filters.type)
            continue;
        if (!query.isEmpty() && !report.title.toLower().contains(query) && !report.studentName.toLower().contains(query)
            && !report.studentSlug.toLower().contains(query) && !label.toLower().contains(query))
            continue;
        kept.append(report);
    }
    const QString &sort = filters.sort;
    if (sort == QLatin1String("Newest") || sort == QLatin1String("Oldest")) {
        const bool newest = sort == QLatin1String("Newest");
        std::stable_sort(kept.begin(), kept.end(), [newest](const ReportCardRecord &a, const ReportCardRecord &b) {
            return newest ? sortKey(a) > sortKey(b) : sortKey(a) < sortKey(b);
        });
    } else {
        const bool ascending = sort != QStringLiteral("Student Z–A");
        QList<std::pair<QString, qint64>> keys;
        std::vector<qsizetype> order(size_t(kept.size()));
        keys.reserve(kept.size());
        for (qsizetype index = 0; index < kept.size(); ++index) {
            keys.append({sortName(kept.at(index)), sortKey(kept.at(index))});
            order[size_t(index)] = index;
        }
        std::stable_sort(order.begin(), order.end(), [&keys, ascending](qsizetype a, qsizetype b) {
            const int names = keys.at(a).first.compare(keys.at(b).first);
            if (names != 0)
                return ascending ? names < 0 : names > 0;
            return keys.at(a).second > keys.at(b).second;
        });
        QList<ReportCardRecord> sorted;
        sorted.reserve(kept.size());
        for (const qsizetype index : order)
            sorted.append(kept.at(index));
        kept = std::move(sorted);
    }
    return kept;
}

QString InstitutionReportCardsPanel::countChipText(qsizetype shown, qsizetype loaded)
{
    return shown == loaded ? QStringLiteral("%1 total").arg(shown) : QStringLiteral("%1 of %2").arg(shown).arg(loaded);
}

QString InstitutionReportCardsPanel::centreCacheKey(const QString &franchiseId)
{
    return QStringLiteral("institution:") + franchiseId.trimmed();
}

QString InstitutionReportCardsPanel::pdfOwnerKey(const std::optional<QString> &scope, const QString &franchiseId,
                                                 const QString &slug)
{
    return hexDigest(QJsonArray{scope ? QJsonValue(*scope) : QJsonValue(QJsonValue::Null), franchiseId, slug});
}

QString InstitutionReportCardsPanel::pdfFileKey(const ReportCardRecord &report)
{
    return hexDigest(QJsonArray{report.id, timeOrNull(report.updatedAt), timeOrNull(report.uploadedAt),
                                report.storagePath ? QJsonValue(*report.storagePath) : QJsonValue(QJsonValue::Null)});
}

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

    rebuild();
    load();
}

InstitutionReportCardsPanel::~InstitutionReportCardsPanel() = default;

void InstitutionReportCardsPanel::setFranchiseId(const QString &franchiseId)
{
    if (franchiseId == m_franchiseId)
        return;
    m_franchiseId = franchiseId;
    m_learners.clear();
    ++m_learnerEpoch;
    m_selection.clear();
    m_section.reset();
    m_streamFailed = false;
    m_page = 0;
    load();
    rebuild();
}

void InstitutionReportCardsPanel::setConfirm(std::shared_ptr<DashboardConfirm> confirm)
{
    m_confirm = std::move(confirm);
}

const QList<ReportCardRecord> &InstitutionReportCardsPanel::reports() const
{
    static const QList<ReportCardRecord> none;
    return m_section ? m_section->value.items : none;
}

bool InstitutionReportCardsPanel::canManage() const
{
    return m_section && m_section->value.canManage;
}

bool InstitutionReportCardsPanel::isBusy() const
{
    return m_section ? m_section->fromCache : !m_streamFailed;
}

QString InstitutionReportCardsPanel::statusLine() const
{
    if (m_streamFailed || refreshFailed())
        return QStringLiteral("Couldn’t refresh online. Saved reports are still available. Try refresh to reconnect.");
    if (isBusy())
        return QStringLiteral("Showing saved reports while checking for updates…");
    return QStringLiteral("Open a PDF once to keep its preview available on this device offline.");
}

void InstitutionReportCardsPanel::load()
{
    const int generation = ++m_generation;
    ++m_loadCount;
    const QString franchiseId = m_franchiseId.trimmed();
    if (franchiseId.isEmpty()) {
        apply(generation, ReportCardSection<ReportCardListResult>{});
        return;
    }
    const QPointer<InstitutionReportCardsPanel> self(this);
    const std::shared_ptr<ReportCardRepository> repository = m_repository;
    launch([](QPointer<InstitutionReportCardsPanel> panel, int generation, QString key,
              std::shared_ptr<ReportCardRepository> repository) -> QCoro::Task<> {
        try {
            const ReportCardCache cache = co_await ReportCardCache::forStudent(key);
            if (!panel || panel->m_generation != generation)
                co_return;
            const ReportCardSection<ReportCardListResult> last = co_await loadInstitutionReports(
                cache, [repository] { return repository->listForCentre(); },
                [panel, generation](const ReportCardSection<ReportCardListResult> &section) {
                    if (!panel || panel->m_generation != generation)
                        return false;
                    panel->apply(generation, section);
                    return true;
                });
            if (panel)
                panel->apply(generation, last);
        } catch (...) {
            if (panel && panel->m_generation == generation) {
                panel->m_streamFailed = true;
                panel->rebuild();
            }
        }
    }(self, generation, centreCacheKey(franchiseId), repository));
}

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
    load();
    rebuild();
}

void InstitutionReportCardsPanel::setQuery(const QString &query)
{
    m_search->setText(query);
}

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

void InstitutionReportCardsPanel::setPage(int page)
{
    m_page = std::max(0, page);
    rebuild();
}

QList<ReportCardRecord> InstitutionReportCardsPanel::filteredReports() const
{
    return filtered(reports(), m_filters);
}

int InstitutionReportCardsPanel::shownPage() const
{
    const qsizetype count = filteredReports().size();
    const int last = count == 0 ? 0 : int((count - 1) / kPageSize);
    return std::clamp(m_page, 0, last);
}

void InstitutionReportCardsPanel::setSelecting(bool selecting)
{
    m_selecting = selecting;
    if (!selecting)
        m_selection.clear();
    rebuild();
}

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
    if (!m_selection.remove(id))
        m_selection.insert(id);
    rebuild();
}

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
        if (auto *pill = qobject_cast<InstitutionStudentActionPill *>(m_rows->itemAt(index)->widget()))
            rows.append(pill);
    }
    return rows;
}

QString InstitutionReportCardsPanel::emptyText() const
{
    return m_empty->isHidden() && m_empty->testAttribute(Qt::WA_WState_ExplicitShowHide) ? QString() : m_empty->text();
}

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

void InstitutionReportCardsPanel::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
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
    const qsizetype first = qsizetype(page) * kPageSize;
    for (qsizetype index = first; index < std::min(shown.size(), first + kPageSize); ++index)
        m_rows->addWidget(reportRow(shown.at(index), m_rowsBox));

    const int pages = int((shown.size() - 1) / kPageSize) + 1;
    m_pager->setVisible(pages > 1);
    pager->addWidget(irpChip(QStringLiteral("Previous"), m_pager,
                             page > 0 ? std::function<void()>([this, page] { setPage(page - 1); }) : nullptr));
    pager->addWidget(irpLabel(QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages), m_pager));
    pager->addWidget(irpChip(QStringLiteral("Next"), m_pager,
                             page + 1 < pages ? std::function<void()>([this, page] { setPage(page + 1); }) : nullptr));
}

QVariantMap InstitutionReportCardsPanel::learnerDetails(const QString &slug)
{
    const auto found = m_learners.constFind(slug);
    if (found != m_learners.constEnd())
        return found->value_or(QVariantMap());
    m_learners.insert(slug, std::nullopt);
    const QPointer<InstitutionReportCardsPanel> self(this);
    const int epoch = m_learnerEpoch;
    launch([](QPointer<InstitutionReportCardsPanel> panel, int epoch, QString slug) -> QCoro::Task<> {
        QVariantMap details;
        try {
            details = co_await irpLookUpLearner(slug);
        } catch (...) {
            // The row keeps the report's own name and the default avatar.
            co_return;
        }
        if (!panel || panel->m_learnerEpoch != epoch)
            co_return;
        panel->m_learners.insert(slug, details);
        panel->scheduleRebuild();
    }(self, epoch, slug));
    return {};
}

QWidget *InstitutionReportCardsPanel::reportRow(const ReportCardRecord &report, QWidget *parent)
{
    const QVariantMap details = learnerDetails(report.studentSlug);
    const QString localName = details.value(QStringLiteral("name")).toString().trimmed();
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
        options.chips.append(InstitutionStudentActionPill::buildChip(QStringLiteral("Term ") + report.term->trimmed(),
                                                                     QColor(0x64FFDA)));
    if (report.year)
        options.chips.append(InstitutionStudentActionPill::buildChip(QString::number(*report.year), QColor(0x7C4DFF)));
    if (report.visibleToParents)
        options.chips.append(InstitutionStudentActionPill::buildChip(QStringLiteral("Parent App"), QColor(0x69F0AE)));

    const QColor tone = options.tone;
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

void InstitutionReportCardsPanel::setTourAnchors(TourAnchors anchors)
{
    m_tourAnchors = std::move(anchors);
    attachTourAnchors();
}

void InstitutionReportCardsPanel::attachTourAnchors()
{
    const auto attach = [](const CoachmarkTarget &key, QWidget *widget) {
        if (key)
            key->attach(widget);
    };
    attach(m_tourAnchors.search, m_search);
    attach(m_tourAnchors.filters, m_filterBox);
    attach(m_tourAnchors.selectMode, canManage() ? m_selectChip.data() : nullptr);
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

// ---- actions ----

QCoro::Task<ReportCardBinaryFile> InstitutionReportCardsPanel::downloadBinary(ReportCardRecord report)
{
    const std::shared_ptr<ReportCardRepository> repository = m_repository;
    const std::shared_ptr<ReportCardFileService> files = m_files;
    const QString franchiseId = m_franchiseId;
    const ReportCardCache cache = co_await ReportCardCache::forStudent(report.studentSlug);
    const std::optional<QString> scope = cache.scope();
    const QString owner = pdfOwnerKey(scope, franchiseId, report.studentSlug);
    const QString fileKey = pdfFileKey(report);
    if (scope) {
        std::optional<QByteArray> cached;
        try {
            cached = co_await files->loadCachedBytes(fileKey, owner);
        } catch (...) {
            cached.reset();
        }
        if (cached && isPdf(*cached)) {
            const QString name = report.fileName && !report.fileName->trimmed().isEmpty()
                                     ? *report.fileName
                                     : QStringLiteral("ReportCard.pdf");
            co_return ReportCardBinaryFile{name, *cached};
        }
    }
    ReportCardBinaryFile file = co_await withTimeLimit(repository->downloadPdf(report.id, report.studentSlug),
                                                       kDownloadLimit, QStringLiteral("Report card download"));
    if (scope) {
        try {
            co_await files->cacheDownloadedFile(file, fileKey, owner);
        } catch (...) {
            // The preview still opens; only the offline copy is missing.
        }
    }
    co_return file;
}

QCoro::Task<> InstitutionReportCardsPanel::openPreview(ReportCardRecord report)
{
    const QPointer<InstitutionReportCardsPanel> self(this);
    say(QStringLiteral("Loading report preview..."));
    ReportCardBinaryFile file;
    try {
        file = co_await downloadBinary(report);
    } catch (...) {
        if (self) {
            self->hush();
            self->say(QStringLiteral("Could not open report card: ") + describeError(std::current_exception()));
        }
        co_return;
    }
    if (!self)
        co_return;
    self->hush();
    Navigator *navigator = Navigator::of(self);
    if (!navigator)
        co_return;
    const QString title = report.title.trimmed().isEmpty() ? typeLabel(report.reportType) : report.title;
    auto *page = new InstitutionReportPdfPreviewScreen(
        title, file.fileName, file.bytes,
        [self, report]() -> QCoro::Task<> {
            if (self)
                co_await self->downloadReport(report);
        },
        [self, report]() -> QCoro::Task<> {
            if (self)
                co_await self->shareReport(report);
        },
        nullptr, m_printer);
    co_await navigator->push(page);
}

QCoro::Task<> InstitutionReportCardsPanel::reported(QString progress, QString failure, Work work)
{
    const QPointer<InstitutionReportCardsPanel> self(this);
    say(progress);
    std::optional<QString> success;
    try {
        success = co_await work();
    } catch (...) {
        if (self) {
            self->hush();
            self->say(failure + describeError(std::current_exception()));
        }
        co_return;
    }
    // A panel that went meanwhile, or work that ended it, shows nothing more.
    if (!self || !success)
        co_return;
    self->hush();
    if (!success->isEmpty())
        self->say(*success);
}

QCoro::Task<> InstitutionReportCardsPanel::shareReport(ReportCardRecord report)
{
    const QPointer<InstitutionReportCardsPanel> self(this);
    const std::shared_ptr<ReportCardFileService> files = m_files;
    co_await reported(QStringLiteral("Preparing report card to share..."), QStringLiteral("Could not share report card: "),
                      [self, files, report]() -> QCoro::Task<std::optional<QString>> {
                          const ReportCardBinaryFile file = co_await self->downloadBinary(report);
                          const SavedReportCardFile saved = co_await files->saveDownloadedFile(file);
                          if (!self)
                              co_return std::nullopt;
                          self->hush();
                          const QString text = report.title.trimmed();
                          co_await files->shareFile(saved.path,
                                                    text.isEmpty() ? std::nullopt : std::optional<QString>(report.title),
                                                    self->window());
                          co_return QString();
                      });
}

QCoro::Task<> InstitutionReportCardsPanel::downloadReport(ReportCardRecord report)
{
    const QPointer<InstitutionReportCardsPanel> self(this);
    const std::shared_ptr<ReportCardFileService> files = m_files;
    co_await reported(QStringLiteral("Downloading report card..."), QStringLiteral("Could not download report card: "),
                      [self, files, report]() -> QCoro::Task<std::optional<QString>> {
                          const ReportCardBinaryFile file = co_await self->downloadBinary(report);
                          const SavedReportCardFile saved = co_await files->saveDownloadedFile(file);
                          co_return QStringLiteral("Saved ") + saved.fileName + QStringLiteral(" to this device.");
                      });
}

QCoro::Task<> InstitutionReportCardsPanel::printReport(ReportCardRecord report)
{
    const QPointer<InstitutionReportCardsPanel> self(this);
    std::shared_ptr<ReportPrinter> printer = m_printer ? m_printer : std::make_shared<SystemReportPrinter>();
    co_await reported(QStringLiteral("Preparing report card to print..."), QStringLiteral("Could not print report card: "),
                      [self, printer, report]() -> QCoro::Task<std::optional<QString>> {
                          const ReportCardBinaryFile file = co_await self->downloadBinary(report);
                          if (!self)
                              co_return std::nullopt;
                          self->hush();
                          co_await ReportPrinter::printBytes(printer, file.bytes, file.fileName,
                                                             QPointer<QWidget>(self.data()));
                          co_return QString();
                      });
}

QCoro::Task<> InstitutionReportCardsPanel::updateReportStatus(ReportCardRecord report, QString status,
                                                              bool visibleToParents)
{
    const QPointer<InstitutionReportCardsPanel> self(this);
    const std::shared_ptr<ReportCardRepository> repository = m_repository;
    const QString key = centreCacheKey(m_franchiseId);
    co_await reported(QStringLiteral("Updating report card..."), QStringLiteral("Could not update report card: "),
                      [self, repository, key, report, status, visibleToParents]() -> QCoro::Task<std::optional<QString>> {
                          const ReportCardCache cache = co_await ReportCardCache::forStudent(key);
                          const ReportCardRecord updated = co_await repository->update(
                              report.id, report.studentSlug, std::nullopt, status, std::nullopt, std::nullopt,
                              visibleToParents);
                          co_await rememberInstitutionReportChange(cache, updated);
                          if (!self)
                              co_return std::nullopt;
                          self->refresh();
                          co_return QStringLiteral("Report card updated.");
                      });
}

QCoro::Task<> InstitutionReportCardsPanel::deleteReport(ReportCardRecord report)
{
    const QPointer<InstitutionReportCardsPanel> self(this);
    const std::shared_ptr<ReportCardRepository> repository = m_repository;
    const std::shared_ptr<DashboardConfirm> confirm = m_confirm;
    const QString key = centreCacheKey(m_franchiseId);
    const QString title = report.title.trimmed().isEmpty() ? QStringLiteral("this report") : report.title;
    const bool yes = co_await confirm->confirm(
        QStringLiteral("Delete Reading Report?"),
        QStringLiteral("Delete \"%1\"? This removes the saved PDF too.").arg(title), QStringLiteral("Cancel"),
        QStringLiteral("Delete"));
    if (!yes || !self)
        co_return;
    self->say(QStringLiteral("Deleting reading report..."));
    try {
        const ReportCardCache cache = co_await ReportCardCache::forStudent(key);
        co_await repository->deleteCard(report.id, report.studentSlug);
        co_await rememberInstitutionReportChange(cache, report, true);
        if (!self)
            co_return;
        self->m_selection.remove(report.id);
        self->refresh();
        self->hush();
        self->say(QStringLiteral("Reading report deleted."));
    } catch (...) {
        if (self) {
            self->hush();
            self->say(QStringLiteral("Could not delete reading report: ") + describeError(std::current_exception()));
        }
    }
}

QCoro::Task<> InstitutionReportCardsPanel::bulkUpdateStatus(QList<ReportCardRecord> reports, QString status,
                                                            QString success, bool visibleToParents)
{
    if (reports.isEmpty())
        co_return;
    const QPointer<InstitutionReportCardsPanel> self(this);
    const std::shared_ptr<ReportCardRepository> repository = m_repository;
    const QString key = centreCacheKey(m_franchiseId);
    const qsizetype n = reports.size();
    co_await reported(QStringLiteral("Updating %1 report cards...").arg(n),
                      QStringLiteral("Could not update selected reports: "),
                      [self, repository, key, reports, status, visibleToParents, n,
                       success]() -> QCoro::Task<std::optional<QString>> {
                          const ReportCardCache cache = co_await ReportCardCache::forStudent(key);
                          for (const ReportCardRecord &report : reports) {
                              const ReportCardRecord updated =
                                  co_await repository->update(report.id, report.studentSlug, std::nullopt, status,
                                                              std::nullopt, std::nullopt, visibleToParents);
                              co_await rememberInstitutionReportChange(cache, updated);
                          }
                          if (!self)
                              co_return std::nullopt;
                          self->endSelecting();
                          co_return QString::number(n) + success;
                      });
}

QCoro::Task<> InstitutionReportCardsPanel::downloadSelected(QList<ReportCardRecord> reports)
{
    if (reports.isEmpty())
        co_return;
    const QPointer<InstitutionReportCardsPanel> self(this);
    const std::shared_ptr<ReportCardFileService> files = m_files;
    const qsizetype n = reports.size();
    co_await reported(QStringLiteral("Downloading %1 report cards...").arg(n),
                      QStringLiteral("Could not download selected reports: "),
                      [self, files, reports, n]() -> QCoro::Task<std::optional<QString>> {
                          for (const ReportCardRecord &report : reports) {
                              if (!self)
                                  co_return std::nullopt;
                              co_await files->saveDownloadedFile(co_await self->downloadBinary(report));
                          }
                          co_return n == 1 ? QStringLiteral("Reading report downloaded.")
                                           : QStringLiteral("%1 reading reports downloaded.").arg(n);
                      });
}

QCoro::Task<> InstitutionReportCardsPanel::shareSelected(QList<ReportCardRecord> reports)
{
    if (reports.isEmpty())
        co_return;
    const QPointer<InstitutionReportCardsPanel> self(this);
    const std::shared_ptr<ReportCardFileService> files = m_files;
    co_await reported(QStringLiteral("Preparing %1 reports to share...").arg(reports.size()),
                      QStringLiteral("Could not share selected reports: "),
                      [self, files, reports]() -> QCoro::Task<std::optional<QString>> {
                          QStringList paths;
                          for (const ReportCardRecord &report : reports) {
                              if (!self)
                                  co_return std::nullopt;
                              paths.append((co_await files->saveDownloadedFile(co_await self->downloadBinary(report))).path);
                          }
                          if (!self)
                              co_return std::nullopt;
                          self->hush();
                          // The desktop share sheet takes one file at a time: the saved files are offered in turn.
                          for (const QString &path : paths) {
                              if (!self)
                                  co_return std::nullopt;
                              co_await files->shareFile(path, QStringLiteral("Reading reports"), self->window());
                          }
                          co_return QString();
                      });
}

QCoro::Task<> InstitutionReportCardsPanel::deleteSelected(QList<ReportCardRecord> reports)
{
    if (reports.isEmpty())
        co_return;
    const QPointer<InstitutionReportCardsPanel> self(this);
    const std::shared_ptr<ReportCardRepository> repository = m_repository;
    const std::shared_ptr<DashboardConfirm> confirm = m_confirm;
    const QString key = centreCacheKey(m_franchiseId);
    const qsizetype n = reports.size();
    const bool yes = co_await confirm->confirm(
        QStringLiteral("Delete selected reports?"),
        QStringLiteral("Delete %1 selected reading report%2? This removes the saved PDFs too.")
            .arg(n)
            .arg(n == 1 ? QString() : QStringLiteral("s")),
        QStringLiteral("Cancel"), QStringLiteral("Delete"));
    if (!yes || !self)
        co_return;
    co_await self->reported(QStringLiteral("Deleting %1 report cards...").arg(n),
                            QStringLiteral("Could not delete selected reports: "),
                            [self, repository, key, reports, n]() -> QCoro::Task<std::optional<QString>> {
                                const ReportCardCache cache = co_await ReportCardCache::forStudent(key);
                                for (const ReportCardRecord &report : reports) {
                                    co_await repository->deleteCard(report.id, report.studentSlug);
                                    co_await rememberInstitutionReportChange(cache, report, true);
                                }
                                if (!self)
                                    co_return std::nullopt;
                                self->endSelecting();
                                co_return n == 1 ? QStringLiteral("Reading report deleted.")
                                                 : QStringLiteral("%1 reading reports deleted.").arg(n);
                            });
}

void InstitutionReportCardsPanel::endSelecting()
{
    m_selection.clear();
    m_selecting = false;
    refresh();
}

#include "moc_institution_report_cards_panel.cpp"

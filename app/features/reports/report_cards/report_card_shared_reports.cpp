#include "features/reports/report_cards/report_card_shared_reports.h"
#include "kit/ui/program_icon.h"

#include "features/players/pill/institution_student_action_pill.h"
#include "features/reports/report_cards/report_card_labels.h"
#include "features/reports/report_cards/report_card_panels.h"
#include "kit/shared/dashboard/dashboard_palette.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/ui/look_sheet.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr qreal kFadedOrbOpacity = 0.45;
constexpr int kTickSide = 30;

QLabel *sharedPlainLabel(const QString &text, QWidget *parent, const char *objectName)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(objectName));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

std::function<void()> bound(const std::function<void(ReportCardRecord)> &action, const ReportCardRecord &card, bool enabled = true)
{
    if (!action || !enabled)
        return {};
    return [action, card]() { action(card); };
}

std::function<void()> statusAction(const SharedReportActions &actions, const ReportCardRecord &card, const QString &status,
                                   bool visible, bool enabled = true)
{
    if (!actions.updateStatus || !enabled)
        return {};
    const auto update = actions.updateStatus;
    return [update, card, status, visible]() { update(card, status, visible); };
}
} // namespace

QAbstractButton *reportActionOrb(const QColor &tone, const QIcon &icon, std::function<void()> action,
                                 const QString &label)
{
    const bool active = bool(action);
    QAbstractButton *orb = InstitutionStudentActionPill::buildActionOrb(tone, icon, std::move(action), label);
    orb->setObjectName(QStringLiteral("reportActionOrb"));
    orb->setToolTip(label);
    if (!active) {
        orb->setEnabled(false);
        orb->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *fade = new QGraphicsOpacityEffect(orb);
        fade->setOpacity(kFadedOrbOpacity);
        orb->setGraphicsEffect(fade);
    }
    return orb;
}

QString SharedReportCardTile::metaLine(const ReportCardRecord &card, const QString &dateFormat)
{
    QStringList parts;
    const QString term = card.term.value_or(QString()).trimmed();
    if (!term.isEmpty())
        parts << QStringLiteral("Term ") + term;
    if (card.year)
        parts << QString::number(*card.year);
    parts << (card.createdAt && card.createdAt->isValid() ? QLocale().toString(card.createdAt->toLocalTime(), dateFormat)
                                                          : QStringLiteral("Unknown date"));
    return parts.join(QStringLiteral(" • "));
}

SharedReportCardTile::SharedReportCardTile(const ReportCardRecord &card, bool canManage, std::function<void()> toggle,
                                           bool selected, bool selectionMode, const SharedReportActions &actions,
                                           const QString &dateFormat, const DashboardPalette &palette, QWidget *parent)
    : QFrame(parent), m_card(card)
{
    setObjectName(QStringLiteral("sharedReportTile"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#sharedReportTile { border: 1px solid %1; border-radius: 16px; }")
                      .arg(reportPanelBorderColor(palette).name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    auto *leading = new QHBoxLayout();
    if (selectionMode) {
        auto *tick = new QToolButton(this);
        tick->setObjectName(QStringLiteral("sharedReportTick"));
        tick->setFixedSize(kTickSide, kTickSide);
        tick->setCheckable(true);
        tick->setChecked(selected);
        tick->setText(selected ? QStringLiteral("●") : QStringLiteral("○"));
        tick->setStyleSheet(
            lookSheet(QStringLiteral("QToolButton { border: 2px solid %dashboard.linkBlue%; border-radius: 15px; }")));
        connect(tick, &QToolButton::clicked, this, [toggle]() {
            if (toggle)
                toggle();
        });
        leading->addWidget(tick, 0, Qt::AlignTop);
    }
    auto *pdf = new QLabel(QStringLiteral("PDF"), this);
    pdf->setObjectName(QStringLiteral("sharedReportPdfIcon"));
    pdf->setFixedSize(40, 40);
    pdf->setAlignment(Qt::AlignCenter);
    pdf->setStyleSheet(
        lookSheet(QStringLiteral("background: %1; color: %dashboard.errorRed%; border-radius: 10px; font-weight: 700;"))
            .arg(reportSoftSurface(palette, QColor::fromRgba(DashboardColour::errorRed), 0.16, 0.16)
                     .name(QColor::HexArgb)));
    leading->addWidget(pdf, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout();
    auto *title = sharedPlainLabel(card.title, this, "sharedReportTitle");
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    texts->addWidget(title);
    auto *meta = sharedPlainLabel(metaLine(card, dateFormat), this, "sharedReportMeta");
    meta->setStyleSheet(QStringLiteral("color: %1;").arg(reportSecondaryTextColor(palette).name(QColor::HexArgb)));
    texts->addWidget(meta);
    auto *badges = new QHBoxLayout();
    auto *status = new ValueBadge(card.status.toUpper(), statusBackground(card.status), Qt::white, this);
    status->setObjectName(QStringLiteral("sharedReportStatus"));
    badges->addWidget(status);
    if (card.visibleToParents) {
        auto *visible = new ValueBadge(QStringLiteral("VISIBLE TO PARENTS"),
                                       QColor::fromRgba(DashboardColour::visibleToParents), Qt::white, this);
        visible->setObjectName(QStringLiteral("sharedReportVisible"));
        badges->addWidget(visible);
    }
    auto *type = new ValueBadge(
        reportTypeLabel(card.reportType),
        reportSoftSurface(palette, QColor::fromRgba(DashboardColour::reportTypeBadge), 0.16, 0.12), palette.text, this);
    type->setObjectName(QStringLiteral("sharedReportType"));
    badges->addWidget(type);
    badges->addStretch(1);
    texts->addLayout(badges);
    leading->addLayout(texts, 1);
    column->addLayout(leading);

    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(6);
    const auto addAction = [this, buttons](QAbstractButton *button) {
        m_actions.append(button);
        buttons->addWidget(button);
    };
    const bool hasFile = card.hasFile();
    addAction(reportActionOrb(QColor::fromRgba(DashboardColour::linkBlue),
                              programIcon(QStringLiteral("document-preview")), bound(actions.open, card, hasFile),
                              QStringLiteral("View report")));
    addAction(reportActionOrb(QColor::fromRgba(DashboardColour::saveAction),
                              programIcon(QStringLiteral("document-save")), bound(actions.download, card, hasFile),
                              QStringLiteral("Download report")));
    if (canManage) {
        if (card.reviewManaged) {
            auto *review = new QPushButton(programIcon(QStringLiteral("checkbox")), QStringLiteral("Review / approve"), this);
            review->setObjectName(QStringLiteral("sharedReportReview"));
            review->setFlat(true);
            const std::function<void()> run = bound(actions.review, card);
            connect(review, &QPushButton::clicked, this, [run]() {
                if (run)
                    run();
            });
            addAction(review);
        }
        const bool published = card.visibleToParents && card.isPublished();
        const QColor publishTone = card.visibleToParents ? QColor::fromRgba(DashboardColour::successGreen)
                                                         : QColor::fromRgba(DashboardColour::publishAction);
        const QString publishLabel = published ? QStringLiteral("Published to parent app") : QStringLiteral("Publish to parent app");
        QAbstractButton *publish = reportActionOrb(
            publishTone,
            programIcon(card.visibleToParents ? QStringLiteral("emblem-default") : QStringLiteral("phone")),
            statusAction(actions, card, QStringLiteral("published"), true, !published), publishLabel);
        publish->setProperty("tone", publishTone);
        addAction(publish);
        addAction(reportActionOrb(QColor::fromRgba(DashboardColour::sendAction),
                                  programIcon(QStringLiteral("mail-send")), bound(actions.share, card, hasFile),
                                  QStringLiteral("Email report")));
        if (!card.isDraft())
            addAction(reportActionOrb(
                QColor::fromRgba(DashboardColour::editAction), programIcon(QStringLiteral("document-edit")),
                statusAction(actions, card, QStringLiteral("draft"), false), QStringLiteral("Move back to draft")));
        if (!card.isArchived())
            addAction(reportActionOrb(
                QColor::fromRgba(DashboardColour::archiveAction), programIcon(QStringLiteral("archive-insert")),
                statusAction(actions, card, QStringLiteral("archived"), false), QStringLiteral("Archive report")));
        addAction(reportActionOrb(QColor::fromRgba(DashboardColour::errorRed),
                                  programIcon(QStringLiteral("edit-delete")), bound(actions.remove, card),
                                  QStringLiteral("Delete report")));
    } else {
        addAction(reportActionOrb(QColor::fromRgba(DashboardColour::shareAction),
                                  programIcon(QStringLiteral("document-share")), bound(actions.share, card, hasFile),
                                  QStringLiteral("Share report")));
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
}

QAbstractButton *SharedReportCardTile::action(const QString &label) const
{
    for (QAbstractButton *button : actions()) {
        if (button->toolTip() == label || button->text() == label)
            return button;
    }
    return nullptr;
}

QList<QAbstractButton *> SharedReportCardTile::actions() const
{
    return m_actions;
}

SharedReportsSection::SharedReportsSection(bool canManage, const QList<ReportCardRecord> &reports, bool loading,
                                           bool failed, const QSet<QString> &selected, bool selectionMode,
                                           const SharedReportActions &actions, const QString &dateFormat,
                                           const DashboardPalette &palette, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("sharedReportsSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (canManage) {
        auto *generation = new QHBoxLayout();
        const auto addChip = [this, generation](const char *icon, const char *label, const char *name,
                                                const QColor &tone, std::function<void()> action) {
            auto *chip = new HeaderActionChip(programIcon(QLatin1String(icon)), QLatin1String(label), tone, std::move(action), this);
            chip->setObjectName(QLatin1String(name));
            generation->addWidget(chip);
        };
        addChip("accessories-text-editor", "Update Report Card Info", "chipUpdateInfo",
                QColor::fromRgba(DashboardColour::updateInfoChip), actions.updateReportCardInfo);
        addChip("help-contents", "Generate Reading Report", "chipGenerateReading",
                QColor::fromRgba(DashboardColour::linkBlue), actions.generateReadingReport);
        addChip("checkbox", "Generate Skills Test", "chipGenerateSkills",
                QColor::fromRgba(DashboardColour::skillsTestChip), actions.generateSkillsTest);
        addChip("folder-download", "Generate from Zentaro", "chipGenerateZentaro",
                QColor::fromRgba(DashboardColour::successGreen), actions.generateFromZentaro);
        generation->addStretch(1);
        column->addLayout(generation);

        auto *selection = new QHBoxLayout();
        const bool any = !reports.isEmpty();
        const auto addSelectionChip = [this, selection](const char *icon, const QString &label, const char *name,
                                                        const QColor &tone, std::function<void()> action) {
            auto *chip = new HeaderActionChip(programIcon(QLatin1String(icon)), label, tone, std::move(action), this);
            chip->setObjectName(QLatin1String(name));
            selection->addWidget(chip);
        };
        const auto toggleMode = actions.toggleSelectionMode;
        addSelectionChip(selectionMode ? "format-justify-right" : "view-list-details",
                         selectionMode ? QStringLiteral("Selecting") : QStringLiteral("Select"), "chipSelectMode",
                         QColor::fromRgba(DashboardColour::selectionChip),
                         any && toggleMode ? toggleMode : std::function<void()>());
        const auto selectAll = actions.selectAll;
        addSelectionChip("edit-select-all", QStringLiteral("Select all"), "chipSelectAll",
                         QColor::fromRgba(DashboardColour::selectionChip),
                         selectionMode && any && selectAll
                             ? std::function<void()>([selectAll, reports]() { selectAll(reports); })
                             : std::function<void()>());
        addSelectionChip("edit-clear", QStringLiteral("Clear"), "chipClearSelection",
                         QColor::fromRgba(DashboardColour::slate300),
                         (selectionMode || !selected.isEmpty()) ? actions.clearSelection : std::function<void()>());
        const auto deleteSelected = actions.deleteSelected;
        addSelectionChip("edit-delete",
                         selected.isEmpty() ? QStringLiteral("Delete selected")
                                            : QStringLiteral("Delete selected (%1)").arg(selected.size()),
                         "chipDeleteSelected", QColor::fromRgba(DashboardColour::errorRed),
                         !selected.isEmpty() && deleteSelected
                             ? std::function<void()>([deleteSelected, reports]() { deleteSelected(reports); })
                             : std::function<void()>());
        selection->addStretch(1);
        column->addLayout(selection);
    }

    if (!reports.isEmpty()) {
        for (const ReportCardRecord &card : reports) {
            const auto toggle = actions.toggle;
            const QString id = card.id;
            column->addWidget(new SharedReportCardTile(
                card, canManage,
                [toggle, id]() {
                    if (toggle)
                        toggle(id);
                },
                selected.contains(card.id), canManage && selectionMode, actions, dateFormat, palette, this));
        }
        return;
    }
    if (loading)
        m_emptyText = QStringLiteral("Checking for shared reports…");
    else if (failed)
        m_emptyText = QStringLiteral("No reports are saved on this device yet. Connect and retry to check for shared reports.");
    else if (canManage)
        m_emptyText = QStringLiteral("No reading reports yet. Generate one from Kestrova or a synced Zentaro evaluation.");
    else
        m_emptyText = QStringLiteral("No published reading reports are available for this student yet.");
    // emptyText() keeps the English line; the label shows it in the page's language.
    QLabel *line = reportSays(sharedPlainLabel(m_emptyText, this, "sharedReportsEmpty"), m_emptyText);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(reportSecondaryTextColor(palette).name(QColor::HexArgb)));
    column->addWidget(line);
}

QList<SharedReportCardTile *> SharedReportsSection::tiles() const
{
    return findChildren<SharedReportCardTile *>();
}

#include "moc_report_card_shared_reports.cpp"

/*
 * Builds the shared report list as Qt widgets: SharedReportsSection stacks one
 * SharedReportCardTile per record, or a single line of text when there are none, below two rows of
 * chips if the user can manage. Data comes in through the constructor arguments, and clicks leave
 * through the callbacks in SharedReportActions, which bound and statusAction wrap together with a
 * copy of the record. An empty callback is how an unavailable action travels: those helpers return
 * one, and reportActionOrb turns it into a faded, disabled orb. Buttons also keep a fixed label as
 * a property, so action() can find them after their visible text changes.
 */
#include "features/reports/report_cards/report_card_shared_reports.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/language_reread.h"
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
// Applied to orbs that were given no action, on top of disabling them.
constexpr qreal kFadedOrbOpacity = 0.45;
// Side of the square tick in pixels. The tick's style sheet uses a border radius of 15, half of
// this, which makes it a circle, so the two values have to change together.
constexpr int kTickSide = 30;
// The English label an action is found by, whatever language it shows.
constexpr const char *kEnglishLabel = "englishLabel";

// An action orb whose tooltip and accessible name show the text table's `key`.
QAbstractButton *copyOrb(const QColor &tone, const QIcon &icon, std::function<void()> action, const QString &key)
{
    // The text from a default-constructed table becomes the stored search label inside
    // reportActionOrb. This has to happen before the tooltip is bound to the key, since the
    // property is then left alone while the tooltip may change.
    QAbstractButton *orb = reportActionOrb(tone, icon, std::move(action), KestrovaCopy().text(key));
    reportTipCopy(orb, key);
    return orb;
}

// The text table's key of a report status the program knows; none for any other.
QString statusKey(const QString &status)
{
    // Trimming and lowercasing let " Draft " and "DRAFT" both match "draft". An empty result tells
    // the caller to keep the badge text it already has.
    const QString normalized = status.trimmed().toLower();
    if (normalized == QLatin1String("draft"))
        return QStringLiteral("reportCard.statusDraft");
    if (normalized == QLatin1String("published"))
        return QStringLiteral("reportCard.statusPublished");
    if (normalized == QLatin1String("archived"))
        return QStringLiteral("reportCard.statusArchived");
    return {};
}

// The text table's key of a report type's label; none for a type the program does not name.
QString reportTypeKey(const QString &label)
{
    // The comparison is exact and case sensitive, because the input is the output of
    // reportTypeLabel and not the record's raw type. Changing a label there without changing it
    // here silently drops the translated text.
    if (label == QLatin1String("Reading Report"))
        return QStringLiteral("reportCards.readingReport");
    if (label == QLatin1String("Reading Skills Test"))
        return QStringLiteral("reportCards.skillsTest");
    if (label == QLatin1String("Uploaded PDF"))
        return QStringLiteral("reportCard.uploadedPdf");
    return {};
}

// Plain text format keeps record text such as a title from being read as rich text: "<b>Term</b>"
// shows its angle brackets. Word wrap lets long titles grow downwards instead of widening the
// tile.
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
    // Returning an empty function, not one that does nothing, matters: reportActionOrb tests for
    // emptiness to decide whether the orb is disabled.
    if (!action || !enabled)
        return {};
    // Both values are captured by copy, because the click comes long after the references passed
    // to this function may have ended.
    return [action, card]() { action(card); };
}

// Same contract as bound, for the callback that also takes a target status and a parent visibility
// flag. Publishing passes true for `visible`; going back to draft and archiving pass false, so
// leaving the published state also asks for the report to be hidden from parents.
std::function<void()> statusAction(const SharedReportActions &actions, const ReportCardRecord &card, const QString &status,
                                   bool visible, bool enabled = true)
{
    if (!actions.updateStatus || !enabled)
        return {};
    // Copies just the one callback, so that the lambda neither refers to `actions` after it is
    // gone nor carries the whole set of callbacks.
    const auto update = actions.updateStatus;
    return [update, card, status, visible]() { update(card, status, visible); };
}
} // namespace

QAbstractButton *reportActionOrb(const QColor &tone, const QIcon &icon, std::function<void()> action,
                                 const QString &label)
{
    // Must be read before the std::move below: a moved-from std::function is in an unspecified
    // state, so testing it afterwards could give the wrong answer.
    const bool active = bool(action);
    QAbstractButton *orb = InstitutionStudentActionPill::buildActionOrb(tone, icon, std::move(action), label);
    orb->setObjectName(QStringLiteral("reportActionOrb"));
    orb->setToolTip(label);
    orb->setProperty(kEnglishLabel, label);
    if (!active) {
        orb->setEnabled(false);
        // Mouse events pass through the faded orb to the widget beneath it, as if the orb were not
        // there.
        orb->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *fade = new QGraphicsOpacityEffect(orb);
        fade->setOpacity(kFadedOrbOpacity);
        orb->setGraphicsEffect(fade);
    }
    return orb;
}

// Joins up to three parts, and the date part is present in every case, so the line is never
// without parts. A blank term and a missing year are left out together with their separator: no
// term, year 2025 and no date gives "2025 • " followed by the unknown-date text.
QString SharedReportCardTile::metaLine(const ReportCardRecord &card, const QString &dateFormat,
                                       const KestrovaCopy &copy)
{
    QStringList parts;
    const QString term = card.term.value_or(QString()).trimmed();
    if (!term.isEmpty())
        parts << copy.text(QStringLiteral("reportCard.term"), {{QStringLiteral("term"), term}});
    if (card.year)
        parts << QString::number(*card.year);
    // A missing timestamp and an invalid one are treated alike. A valid one is converted to local
    // time before formatting, so a report created late in the evening UTC can show the next day's
    // date.
    parts << (card.createdAt && card.createdAt->isValid()
                  ? QLocale().toString(card.createdAt->toLocalTime(), dateFormat)
                  : copy.text(QStringLiteral("reportCard.unknownDate")));
    return parts.join(QStringLiteral(" • "));
}

SharedReportCardTile::SharedReportCardTile(const ReportCardRecord &card, bool canManage, std::function<void()> toggle,
                                           bool selected, bool selectionMode, const SharedReportActions &actions,
                                           const QString &dateFormat, const DashboardPalette &palette, QWidget *parent)
    : QFrame(parent), m_card(card)
{
    setObjectName(QStringLiteral("sharedReportTile"));
    setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the border to the tile itself; a bare declaration would be inherited
    // by the labels and badges inside it.
    setStyleSheet(QStringLiteral("#sharedReportTile { border: 1px solid %1; border-radius: 16px; }")
                      .arg(reportPanelBorderColor(palette).name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    auto *leading = new QHBoxLayout();
    // Without selection mode no tick is created at all, and the PDF icon becomes the first item in
    // the row.
    if (selectionMode) {
        auto *tick = new QToolButton(this);
        tick->setObjectName(QStringLiteral("sharedReportTick"));
        tick->setFixedSize(kTickSide, kTickSide);
        tick->setCheckable(true);
        tick->setChecked(selected);
        tick->setText(selected ? QStringLiteral("●") : QStringLiteral("○"));
        tick->setStyleSheet(
            lookSheet(QStringLiteral("QToolButton { border: 2px solid %dashboard.linkBlue%; border-radius: 15px; }")));
        // The handler only forwards to the callback. Which reports are selected is decided by the
        // caller, which passes the state in as `selected`.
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
    auto *meta = sharedPlainLabel(QString(), this, "sharedReportMeta");
    // The label starts empty and gets its text from this closure, which holds copies of the record
    // and the date format and so does not depend on the constructor's arguments. The text table is
    // looked up through the label each time the closure runs.
    LanguageReread::text(meta, [meta, card, dateFormat] { return metaLine(card, dateFormat, KestrovaCopy::of(meta)); });
    meta->setStyleSheet(QStringLiteral("color: %1;").arg(reportSecondaryTextColor(palette).name(QColor::HexArgb)));
    texts->addWidget(meta);
    auto *badges = new QHBoxLayout();
    // The uppercased raw status is the fallback. A known status is then bound to its table text,
    // while an unknown one such as "pending" stays as "PENDING".
    auto *status = new ValueBadge(card.status.toUpper(), statusBackground(card.status), Qt::white, this);
    status->setObjectName(QStringLiteral("sharedReportStatus"));
    if (const QString key = statusKey(card.status); !key.isEmpty())
        reportCopy(status, key);
    badges->addWidget(status);
    // Depends on the visibility flag alone, so a draft with the flag set shows this badge too. The
    // publish button below uses a stricter test.
    if (card.visibleToParents) {
        auto *visible = new ValueBadge(QString(), QColor::fromRgba(DashboardColour::visibleToParents), Qt::white, this);
        reportCopy(visible, QStringLiteral("reportCard.visibleToParents"));
        visible->setObjectName(QStringLiteral("sharedReportVisible"));
        badges->addWidget(visible);
    }
    auto *type = new ValueBadge(
        reportTypeLabel(card.reportType),
        reportSoftSurface(palette, QColor::fromRgba(DashboardColour::reportTypeBadge), 0.16, 0.12), palette.text, this);
    type->setObjectName(QStringLiteral("sharedReportType"));
    if (const QString key = reportTypeKey(reportTypeLabel(card.reportType)); !key.isEmpty())
        reportCopy(type, key);
    badges->addWidget(type);
    badges->addStretch(1);
    texts->addLayout(badges);
    leading->addLayout(texts, 1);
    column->addLayout(leading);

    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(6);
    // Every action button goes through here, so m_actions and the visible row keep the same order.
    // That is also the order in which action() searches.
    const auto addAction = [this, buttons](QAbstractButton *button) {
        m_actions.append(button);
        buttons->addWidget(button);
    };
    // Opening, downloading and sharing need a file. Without one their orbs still appear, but
    // faded, because bound returns an empty function.
    const bool hasFile = card.hasFile();
    addAction(copyOrb(QColor::fromRgba(DashboardColour::linkBlue), programIcon(QStringLiteral("document-preview")),
                      bound(actions.open, card, hasFile), QStringLiteral("reports.view")));
    addAction(copyOrb(QColor::fromRgba(DashboardColour::saveAction), programIcon(QStringLiteral("document-save")),
                      bound(actions.download, card, hasFile), QStringLiteral("reportCard.download")));
    if (canManage) {
        if (card.reviewManaged) {
            auto *review = new QPushButton(programIcon(QStringLiteral("checkbox")), QStringLiteral("Review / approve"), this);
            review->setObjectName(QStringLiteral("sharedReportReview"));
            // Stored before the text is bound to its key, so action("Review / approve") keeps
            // finding the button whatever language it shows.
            review->setProperty(kEnglishLabel, review->text());
            reportCopy(review, QStringLiteral("reportCard.review"));
            review->setFlat(true);
            // Unlike an orb, this button is not disabled when the callback is missing, so the
            // click handler has to test `run` itself; calling an empty std::function throws.
            const std::function<void()> run = bound(actions.review, card);
            connect(review, &QPushButton::clicked, this, [run]() {
                if (run)
                    run();
            });
            addAction(review);
        }
        // Both conditions are needed. A report with published status that parents cannot see still
        // offers an active publish orb, which sets the flag. A visible draft gets the green tone
        // and the emblem icon, yet also stays clickable. With both true, `!published` is false and
        // the orb is faded.
        const bool published = card.visibleToParents && card.isPublished();
        const QColor publishTone = card.visibleToParents ? QColor::fromRgba(DashboardColour::successGreen)
                                                         : QColor::fromRgba(DashboardColour::publishAction);
        QAbstractButton *publish =
            copyOrb(publishTone,
                    programIcon(card.visibleToParents ? QStringLiteral("emblem-default") : QStringLiteral("phone")),
                    statusAction(actions, card, QStringLiteral("published"), true, !published),
                    published ? QStringLiteral("reportCard.published") : QStringLiteral("reportCard.publish"));
        publish->setProperty("tone", publishTone);
        addAction(publish);
        addAction(copyOrb(QColor::fromRgba(DashboardColour::sendAction), programIcon(QStringLiteral("mail-send")),
                          bound(actions.share, card, hasFile), QStringLiteral("reportCard.email")));
        // An action leading to the state the card is already in is left out, not faded, so the
        // number of buttons varies with the status.
        if (!card.isDraft())
            addAction(copyOrb(
                QColor::fromRgba(DashboardColour::editAction), programIcon(QStringLiteral("document-edit")),
                statusAction(actions, card, QStringLiteral("draft"), false), QStringLiteral("reportCard.toDraft")));
        if (!card.isArchived())
            addAction(copyOrb(
                QColor::fromRgba(DashboardColour::archiveAction), programIcon(QStringLiteral("archive-insert")),
                statusAction(actions, card, QStringLiteral("archived"), false), QStringLiteral("reportCard.archive")));
        addAction(copyOrb(QColor::fromRgba(DashboardColour::errorRed), programIcon(QStringLiteral("edit-delete")),
                          bound(actions.remove, card), QStringLiteral("reportCard.delete")));
    } else {
        // Users who cannot manage reach the same share callback as the email orb above, under a
        // different label and tone.
        addAction(copyOrb(QColor::fromRgba(DashboardColour::shareAction), programIcon(QStringLiteral("document-share")),
                          bound(actions.share, card, hasFile), QStringLiteral("reportCard.share")));
    }
    buttons->addStretch(1);
    // Attaching the row to the tile's layout also makes the buttons children of the tile, which
    // then owns and deletes them. The orbs are built without a parent argument and rely on this.
    column->addLayout(buttons);
}

// Returns the first button whose stored label, tooltip or text equals `label` exactly, or null if
// none does. All three are tested on one button before moving to the next, so an earlier tooltip
// match wins over a later stored-label match.
QAbstractButton *SharedReportCardTile::action(const QString &label) const
{
    for (QAbstractButton *button : actions()) {
        if (button->property(kEnglishLabel).toString() == label || button->toolTip() == label
            || button->text() == label)
            return button;
    }
    return nullptr;
}

// Returns the list by value; the pointers in it still belong to the tile and are valid only as
// long as it lives.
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
        const auto addChip = [this, generation](const char *icon, const char *key, const char *name, const QColor &tone,
                                                std::function<void()> action) {
            auto *chip =
                new HeaderActionChip(programIcon(QLatin1String(icon)), QString(), tone, std::move(action), this);
            chip->setObjectName(QLatin1String(name));
            reportCopy(chip, QLatin1String(key));
            generation->addWidget(chip);
        };
        addChip("accessories-text-editor", "reportCard.updateInfo", "chipUpdateInfo",
                QColor::fromRgba(DashboardColour::updateInfoChip), actions.updateReportCardInfo);
        addChip("help-contents", "reportCard.generateReading", "chipGenerateReading",
                QColor::fromRgba(DashboardColour::linkBlue), actions.generateReadingReport);
        addChip("checkbox", "reportCard.generateSkills", "chipGenerateSkills",
                QColor::fromRgba(DashboardColour::skillsTestChip), actions.generateSkillsTest);
        addChip("folder-download", "reportCard.generateZentaro", "chipGenerateZentaro",
                QColor::fromRgba(DashboardColour::successGreen), actions.generateFromZentaro);
        generation->addStretch(1);
        column->addLayout(generation);

        auto *selection = new QHBoxLayout();
        // With no reports the mode and select-all chips get an empty action, as there is nothing
        // to choose from.
        const bool any = !reports.isEmpty();
        const auto addSelectionChip = [this, selection](const char *icon, const QString &key, const char *name,
                                                        const QColor &tone, std::function<void()> action,
                                                        const KestrovaCopy::Values &values = {}) {
            auto *chip =
                new HeaderActionChip(programIcon(QLatin1String(icon)), QString(), tone, std::move(action), this);
            chip->setObjectName(QLatin1String(name));
            reportCopy(chip, key, values);
            selection->addWidget(chip);
        };
        const auto toggleMode = actions.toggleSelectionMode;
        addSelectionChip(selectionMode ? "format-justify-right" : "view-list-details",
                         // The mode chip has no rows of its own yet: a key the table does not hold reads as written.
                         selectionMode ? QStringLiteral("Selecting") : QStringLiteral("Select"), "chipSelectMode",
                         QColor::fromRgba(DashboardColour::selectionChip),
                         any && toggleMode ? toggleMode : std::function<void()>());
        const auto selectAll = actions.selectAll;
        // Needs selection mode, at least one report and a callback. The lambda keeps its own copy
        // of the list, so it selects exactly the reports this section was built with.
        addSelectionChip("edit-select-all", QStringLiteral("reportCard.selectAll"), "chipSelectAll",
                         QColor::fromRgba(DashboardColour::selectionChip),
                         selectionMode && any && selectAll
                             ? std::function<void()>([selectAll, reports]() { selectAll(reports); })
                             : std::function<void()>());
        // Stays active outside selection mode while something is still selected, so a leftover
        // selection can be dropped. With two selected and the mode off, this chip works and the
        // select-all chip does not.
        addSelectionChip("edit-clear", QStringLiteral("reportCards.clear"), "chipClearSelection",
                         QColor::fromRgba(DashboardColour::slate300),
                         (selectionMode || !selected.isEmpty()) ? actions.clearSelection : std::function<void()>());
        const auto deleteSelected = actions.deleteSelected;
        // The key switches with the selection: none selected uses the plain text, three selected
        // uses the text with a count of "3". The callback receives the section's full list of
        // reports, not just the selected ones.
        addSelectionChip("edit-delete",
                         selected.isEmpty() ? QStringLiteral("reportCard.deleteSelected")
                                            : QStringLiteral("reportCard.deleteSelectedCount"),
                         "chipDeleteSelected", QColor::fromRgba(DashboardColour::errorRed),
                         !selected.isEmpty() && deleteSelected
                             ? std::function<void()>([deleteSelected, reports]() { deleteSelected(reports); })
                             : std::function<void()>(),
                         {{QStringLiteral("count"), QString::number(selected.size())}});
        selection->addStretch(1);
        column->addLayout(selection);
    }

    // Existing reports take precedence over `loading` and `failed`, so a refresh or a failed one
    // does not replace rows already available. This path returns early and leaves m_emptyText
    // unset.
    if (!reports.isEmpty()) {
        for (const ReportCardRecord &card : reports) {
            const auto toggle = actions.toggle;
            // Only the id is kept for the toggle, so the closure does not hold a whole record or
            // refer to the loop variable.
            const QString id = card.id;
            // Selection mode is combined with `canManage`, so a user without that right gets no
            // ticks even if the mode is on.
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
    // The order decides what is said when several flags are set: with both `loading` and `failed`
    // true, the checking line is shown. The last two cases are reached only after a finished,
    // successful load.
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
    // Searches the widget tree instead of keeping a separate list, which works because each tile
    // is created with the section as its parent. The result is empty when the section shows the
    // line of text.
    return findChildren<SharedReportCardTile *>();
}

#include "moc_report_card_shared_reports.cpp"

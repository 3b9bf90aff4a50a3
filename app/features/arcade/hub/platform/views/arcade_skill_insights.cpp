/*
 * Shows a finished skill insights report as a stack of texts, a grid of section cards and, for
 * adults, a closing note. The constructor builds no texts: the first show calls build(), which
 * makes the cards through sectionPanel() and leaves arrange() to place them, and a language change
 * builds everything again from the stored report. Resizing moves the existing cards between one
 * and two columns without rebuilding them. Buttons lead out through the callbacks given at
 * construction, apart from the help button, which opens a dialog here.
 */
#include "features/arcade/hub/platform/views/arcade_skill_insights.h"

#include "features/arcade/hub/platform/assessments/check_page.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "features/arcade/hub/platform/space_theme.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_scale.h"
#include "kit/ui/wrap_layout.h"
#include "kit/shared/arcade/arcade_colours.h"
#include "kit/ui/look_sheet.h"
#include "kit/zori/zori_colours.h"

#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The maths section has this same gold in lookOf(), so on a maths card the status line keeps its
// colour whether or not attention is needed, and the wording alone tells the two apart.
const QColor kInsightGold = QColor::fromRgba(ArcadeColour::gold);

// How a section is marked on its card. The glyph is what gets drawn, the name goes into a property
// of the icon label, and the colour tints the icon, the accuracy lines, the faded border and the
// status unless that needs attention.
struct SectionLook
{
    QString iconName;
    QString glyph;
    QColor colour;
};

// The switch has no default, so a compiler that checks enum switches can point to a section added
// without a look.
SectionLook lookOf(DevelopmentalSection section)
{
    switch (section) {
    case DevelopmentalSection::language:
        return {QStringLiteral("open book"), QStringLiteral("\U0001F4D6"), QColor::fromRgba(ZoriColour::learning)};
    case DevelopmentalSection::maths:
        return {QStringLiteral("calculator"), QStringLiteral("\U0001F9EE"), QColor::fromRgba(ArcadeColour::gold)};
    case DevelopmentalSection::visual:
        return {QStringLiteral("eye"), QStringLiteral("\U0001F441"), QColor::fromRgba(ZoriColour::rewards)};
    case DevelopmentalSection::auditory:
        return {QStringLiteral("ear"), QStringLiteral("\U0001F442"), QColor::fromRgba(ZoriColour::accent)};
    case DevelopmentalSection::memory:
        return {QStringLiteral("memory chip"), QStringLiteral("\U0001F4BE"), QColor::fromRgba(ArcadeColour::mint)};
    case DevelopmentalSection::attention:
        return {QStringLiteral("focus frame"), QStringLiteral("\U0001F3AF"),
                QColor::fromRgba(ArcadeColour::skillFocus)};
    case DevelopmentalSection::reasoning:
        return {QStringLiteral("puzzle piece"), QStringLiteral("\U0001F9E9"), QColor::fromRgba(ZoriColour::child)};
    }
    // Reached by a value outside the enum: empty strings and an invalid colour instead of running
    // off the end.
    return {};
}

QLabel *insightText(const QString &text, QWidget *parent, int pixelSize = 15, bool bold = false,
                    const QString &objectName = QString(), const QColor &colour = check_page::kText)
{
    return check_page::text(text, parent, pixelSize, bold, objectName, colour);
}

// An action of a section: outlined or plain, with an optional icon.
QPushButton *actionButton(const QString &label, const QIcon &icon, bool outlined, const QString &objectName,
                          QWidget *parent, std::function<void()> action)
{
    auto *button = new QPushButton(icon, label, parent);
    button->setObjectName(objectName);
    button->setFlat(!outlined);
    button->setCursor(Qt::PointingHandCursor);
    if (outlined)
        button->setStyleSheet(lookSheet(QStringLiteral(
            "QPushButton { background: transparent; border: 1px solid %arcade.lit%; border-radius: 14px; "
            "padding: 6px 12px; color: %arcade.paleText%; }")));
    // The parent is the context, so the connection ends with it. The callback is moved into the
    // lambda, and an empty one makes the click do nothing.
    QObject::connect(button, &QPushButton::clicked, parent, [action = std::move(action)] {
        if (action)
            action();
    });
    return button;
}

// Turns a change given as a fraction into whole percentage points with a sign: 0.05 gives "+5" and
// -0.05 gives "-5". The sign is chosen before rounding, so 0.004 reads "+0" while -0.004 reads
// "0".
QString signedPoints(double change)
{
    return (change >= 0 ? QStringLiteral("+") : QString()) + QString::number(std::lround(change * 100));
}

} // namespace

// Makes just the empty outer layout, so sectionPanels() returns an empty list until the view is
// first shown.
ArcadeSkillInsights::ArcadeSkillInsights(ArcadeSkillInsightsReport report, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_report(std::move(report))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("arcade-skill-insights"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
}

int ArcadeSkillInsights::columns() const
{
    // Both conditions must hold for two columns: 800 pixels at scale 1.0 gives 2, but 800 at 1.5
    // or 739 at 1.0 gives 1.
    return width() >= kTwoColumnWidth && textScaleFactor(this) < kOneColumnTextScale ? 2 : 1;
}

void ArcadeSkillInsights::showEvent(QShowEvent *event)
{
    // The texts follow the language scope around the view, known once it is in place.
    if (!m_content)
        build();
    QWidget::showEvent(event);
}

void ArcadeSkillInsights::changeEvent(QEvent *event)
{
    // Before the first show there is nothing to translate, and that show will read the language
    // then in force. Later the texts are fixed in their labels, so a new language needs a full
    // build.
    if (m_content && event->type() == QEvent::LanguageChange)
        build();
    QWidget::changeEvent(event);
}

void ArcadeSkillInsights::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resize can come before the first build; arrange() then finds no grid and returns.
    arrange();
}

// Replaces the whole content from m_report. The order matters: the old cards and column count are
// dropped first, the new cards are collected next, and arrange() places them last.
void ArcadeSkillInsights::build()
{
    // Hiding at once keeps the old and new content from showing together, while the delayed
    // deletion lets code still running in an old child finish.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    // The old cards are deleted along with the old content, so their pointers must leave the list
    // before arrange() walks it again.
    m_panels.clear();
    // Zero matches neither possible column count, which makes the coming arrange() place the new
    // cards even if the width has not changed.
    m_arrangedColumns = 0;
    const ArcadeCopy copy = ArcadeCopy::of(this);
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGap);

    column->addWidget(insightText(copy.text(QStringLiteral("insightsTitle")), m_content, 24, true,
                                  QStringLiteral("insights-title")));
    column->addWidget(insightText(copy.text(QStringLiteral("insightsIntro")), m_content, 16, false,
                                  QStringLiteral("insights-intro"), kInsightGold));
    column->addWidget(insightText(copy.text(QStringLiteral("insightsDisclaimer")), m_content, 13, false,
                                  QStringLiteral("insights-disclaimer"), check_page::kMuted));
    column->addWidget(insightText(copy.text(QStringLiteral("savedChecks"), {{QStringLiteral("count"), m_report.savedChecks()}}),
                                  m_content, 15, false, QStringLiteral("insights-saved-checks")));
    column->addWidget(actionButton(copy.text(QStringLiteral("evidenceHelp")), LessonIcons::info(check_page::kAccent),
                                   false, QStringLiteral("insights-help"), m_content, [this] { openHelp(); }),
                      0, Qt::AlignLeft);

    auto *grid = new QWidget(m_content);
    // Overwrites the pointer to the previous grid, which goes with the old content, so a later
    // resize works on the live one.
    m_grid = new QGridLayout(grid);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(kGap);
    // The cards are made without a parent and stay out of any layout here; adding them to the grid
    // in arrange() gives them their owner.
    for (const ArcadeSectionInsight &insight : m_report.sections())
        m_panels.append(sectionPanel(insight));
    column->addWidget(grid);

    // Adults get one more panel below the grid. It depends on the flag alone, not on which
    // callbacks are set.
    if (m_actions.adultView) {
        auto *bridge = new QWidget;
        auto *bridgeColumn = new QVBoxLayout(bridge);
        bridgeColumn->setContentsMargins(0, 0, 0, 0);
        bridgeColumn->addWidget(insightText(copy.text(QStringLiteral("providerBridge")), bridge, 17, true));
        bridgeColumn->addWidget(insightText(copy.text(QStringLiteral("providerBridgeDetail")), bridge, 14));
        auto *panel = new SpacePanel(bridge);
        panel->setObjectName(QStringLiteral("insights-provider-bridge"));
        column->addWidget(panel);
    }
    m_layout->addWidget(m_content);
    arrange();
    // The view may already be visible, and Qt does not show a child added to a visible parent
    // until it is asked to.
    m_content->show();
}

// Builds one card from top to bottom: heading, status, evidence, then what to do next. It returns
// the card without a parent, for the caller to place.
QWidget *ArcadeSkillInsights::sectionPanel(const ArcadeSectionInsight &insight)
{
    const ArcadeCopy copy = ArcadeCopy::of(this);
    const SectionLook look = lookOf(insight.section);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);

    auto *heading = new QHBoxLayout;
    QLabel *icon = insightText(look.glyph, content, 20, false, QStringLiteral("insight-icon"), look.colour);
    icon->setProperty("icon", look.iconName);
    icon->setWordWrap(false);
    heading->addWidget(icon);
    heading->addWidget(insightText(copy.section(insight.section), content, 18, true, QStringLiteral("insight-heading")), 1);
    column->addLayout(heading);

    // Decides three things below: the gold status colour, the detail text and whether professional
    // support may be offered.
    const bool attention = insight.status == ArcadeInsightStatus::needsAttention;
    column->addWidget(insightText(copy.text(arcadeInsightStatusName(insight.status)), content, 15, true,
                                  QStringLiteral("insight-status"), attention ? kInsightGold : look.colour));
    // Any status other than the two named here falls through to the text for insufficient
    // evidence.
    const QString detailKey = attention ? QStringLiteral("attentionDetail")
                              : insight.status == ArcadeInsightStatus::buildingEvidence ? QStringLiteral("buildingDetail")
                                                                                         : QStringLiteral("insufficientDetail");
    column->addWidget(insightText(copy.text(detailKey), content, 13, false, QStringLiteral("insight-detail"),
                                  check_page::kMuted));
    // With no evidence this note stands in for the list, since the loop below then adds nothing.
    if (insight.evidence.isEmpty())
        column->addWidget(insightText(copy.text(QStringLiteral("noRounds")), content, 13, false,
                                      QStringLiteral("insight-no-rounds")));

    for (const ArcadeActivityEvidence &entry : insight.evidence) {
        column->addWidget(insightText(copy.game(entry.game), content, 15, true, QStringLiteral("insight-game")));
        // Accuracy is held as a fraction and shown as a whole percentage: 0.876 becomes 88.
        column->addWidget(insightText(copy.text(QStringLiteral("accuracy"),
                                                {{QStringLiteral("accuracy"), qlonglong(std::lround(entry.accuracy * 100))}}),
                                      content, 14, false, QStringLiteral("insight-accuracy"), look.colour));
        // Both texts are handed the same three values; only the key differs between a fixed and an
        // adaptive difficulty.
        column->addWidget(insightText(copy.text(entry.fixedDifficulty ? QStringLiteral("rounds") : QStringLiteral("adaptiveRound"),
                                                {{QStringLiteral("count"), entry.matchingRounds},
                                                 {QStringLiteral("step"), entry.step},
                                                 {QStringLiteral("language"), entry.language.toUpper()}}),
                                      content, 13, false, QStringLiteral("insight-rounds")));
        column->addWidget(insightText(copy.text(QStringLiteral("lastPlayed"), {{QStringLiteral("date"), ArcadeTimeText::localDate(entry.lastPlayed).toString(Qt::ISODate)}}),
                                      content, 13, false, QStringLiteral("insight-last-played"), check_page::kMuted));
        // The change is optional, and without one the card has no trend line at all, rather than a
        // zero that would read as "no change".
        if (entry.change)
            column->addWidget(insightText(copy.text(QStringLiteral("trend"), {{QStringLiteral("change"), signedPoints(*entry.change)}}),
                                          content, 13, false, QStringLiteral("insight-trend")));
    }

    // Skips the row when it would be empty. The mission button needs no test of its own here,
    // because it too requires a game.
    if (!insight.games.isEmpty() || !insight.checks.isEmpty() || !insight.skillPacks.isEmpty()) {
        auto *rowWidget = new QWidget(content);
        rowWidget->setObjectName(QStringLiteral("insight-actions"));
        // The actions wrap onto more lines in a narrow card rather than squeeze their words.
        auto *row = new WrapLayout(rowWidget, 8);
        row->setContentsMargins(0, 0, 0, 0);
        const Actions &actions = m_actions;
        // Only the first entry of each list is offered. The lambdas hold copies of the callback
        // and the definition, so a click does not depend on this function's locals.
        if (!insight.games.isEmpty()) {
            const ArcadeGameDefinition game = insight.games.constFirst();
            row->addWidget(actionButton(copy.text(QStringLiteral("continuePractice")),
                                        LessonIcons::play(check_page::kAccent), true, QStringLiteral("insight-play"),
                                        rowWidget, [play = actions.onPlayGame, game] { if (play) play(game); }));
        }
        if (!insight.checks.isEmpty()) {
            const ArcadeGameDefinition check = insight.checks.constFirst();
            row->addWidget(actionButton(copy.text(QStringLiteral("tryCheck")), LessonIcons::checkCircle(check_page::kAccent),
                                        true, QStringLiteral("insight-check"), rowWidget,
                                        [open = actions.onOpenCheck, check] { if (open) open(check); }));
        }
        if (!insight.skillPacks.isEmpty()) {
            const SkillPackDefinition pack = insight.skillPacks.constFirst();
            row->addWidget(actionButton(copy.pack(pack), QIcon(), false, QStringLiteral("insight-pack"), rowWidget,
                                        [open = actions.onOpenPack, pack] { if (open) open(pack); }));
        }
        // The callback is tested here, so the button is left out when there is nothing to call and
        // the lambda can call it without a check.
        if (actions.adultView && actions.onAddMission && !insight.games.isEmpty()) {
            const ArcadeGameDefinition game = insight.games.constFirst();
            row->addWidget(actionButton(QStringLiteral("\u2691 ") + copy.text(QStringLiteral("addMission")), QIcon(),
                                        false, QStringLiteral("insight-add-mission"), rowWidget,
                                        [add = actions.onAddMission, game] { add(game); }));
        }
        column->addWidget(rowWidget);
    }
    // Stands outside the action row, so an adult is offered it even for a section with no games,
    // checks or packs to suggest.
    if (m_actions.adultView && m_actions.onProfessionalSupport && attention)
        column->addWidget(actionButton(copy.text(QStringLiteral("professionalSupport")), LessonIcons::info(kInsightGold),
                                       false, QStringLiteral("insight-professional-support"), content,
                                       m_actions.onProfessionalSupport),
                          0, Qt::AlignLeft);

    // Works on a copy, as setAlphaF() would otherwise fade the section's own colour.
    QColor border = look.colour;
    border.setAlphaF(0.45);
    auto *panel = new SpacePanel(content, 16, std::nullopt, border);
    panel->setObjectName(QStringLiteral("arcade-insight-") + developmentalSectionName(insight.section));
    return panel;
}

// Places the cards for the current width. It is cheap to call on each resize, because cards move
// only when the number of columns changes.
void ArcadeSkillInsights::arrange()
{
    if (!m_grid)
        return;
    const int count = columns();
    if (count != m_arrangedColumns) {
        // All cards leave the grid before any is added again, so none keeps a cell from the former
        // arrangement.
        for (QWidget *panel : m_panels)
            m_grid->removeWidget(panel);
        // Fills row by row: with two columns the card at index 3 goes to row 1, column 1; with one
        // column it goes to row 3, column 0.
        for (qsizetype i = 0; i < m_panels.size(); ++i)
            m_grid->addWidget(m_panels.at(i), int(i / count), int(i % count), Qt::AlignTop);
        // Both columns are set each time, so going from two to one takes the stretch away from the
        // emptied second column.
        for (int column = 0; column < 2; ++column)
            m_grid->setColumnStretch(column, column < count ? 1 : 0);
        m_arrangedColumns = count;
    }
    // The columns share the width equally whatever the panels' texts ask for. A fixed width would
    // also hold the view at its last width, wider than its area once a scroll bar takes a part of it.
    for (QWidget *panel : m_panels)
        panel->setSizePolicy(QSizePolicy::Ignored, panel->sizePolicy().verticalPolicy());
}

// Opens the explanation in the language of the moment; a dialog already open keeps its texts when
// the language changes.
void ArcadeSkillInsights::openHelp()
{
    const ArcadeCopy copy = ArcadeCopy::of(this);
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("insights-help-dialog"));
    dialog->setWindowTitle(copy.text(QStringLiteral("evidenceHelp")));
    auto *layout = new QVBoxLayout(dialog);
    auto *scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    QLabel *limits = check_page::text(copy.text(QStringLiteral("evidenceLimits")), nullptr, 15, false,
                                      QStringLiteral("insights-help-body"), Qt::black);
    setSeeThroughPage(scroll, limits);
    layout->addWidget(scroll);
    auto *close = new QPushButton(copy.text(QStringLiteral("close")), dialog);
    close->setObjectName(QStringLiteral("insights-help-close"));
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    // open() returns at once, so the dialog cannot live on the stack. finished() follows both the
    // button and a dismissal with Escape, and either way the dialog is deleted.
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->open();
}

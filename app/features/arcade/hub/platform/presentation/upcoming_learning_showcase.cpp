/*
 * Shows three panels of coming content and rebuilds them from scratch when the language changes.
 * build() makes all labels, panels and expanders, and arrange() only chooses between a row and a
 * stack. A resize just arranges again, while a language change, or a first show in another
 * language than the one built, runs build() again. The panel and expander lists share one index,
 * and a rebuild replaces every widget in them, so pointers handed out earlier do not outlive it.
 */
#include "features/arcade/hub/platform/presentation/upcoming_learning_showcase.h"

#include "features/arcade/hub/platform/models/arcade_assessment_repository.h"
#include "features/arcade/hub/platform/models/skill_pack_definition.h"
#include "features/arcade/hub/platform/presentation/arcade_symbols.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/text_scale.h"
#include "kit/ui/look_sheet.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

// A common shape for packs and checks, so one loop can fill either panel's list.
struct ShowcaseEntry
{
    QString title;
    QString summary;
};

// A rounded panel with a border in its colour.
class ShowcasePanel : public QWidget
{
public:
    ShowcasePanel(const QColor &colour, QWidget *parent) : QWidget(parent), m_colour(colour) {}

protected:
    // The half pixel inset puts the middle of the one pixel pen inside the widget; without it the
    // outer half of the border would be clipped.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor border = m_colour;
        border.setAlphaF(0.45);
        painter.setPen(QPen(border, 1));
        painter.setBrush(QColor::fromRgba(ArcadeColour::showcaseCard));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
    }

private:
    QColor m_colour;
};

// Both texts are read as UTF-8, which the Afrikaans ones need for characters such as the curly
// apostrophe.
QString showcaseText(const ArcadeCopy &copy, const char *english, const char *afrikaans)
{
    return QString::fromUtf8(copy.afrikaans() ? afrikaans : english);
}

QLabel *showcaseLabel(const QString &text, QWidget *parent, const QString &css)
{
    QLabel *label = plainLabel(text, parent);
    label->setStyleSheet(css);
    return label;
}

} // namespace

// Building at once lets the panels, expanders and heading be asked for before the widget is first
// shown.
UpcomingLearningShowcase::UpcomingLearningShowcase(std::optional<QString> learnerName, QWidget *parent)
    : QWidget(parent), m_learnerName(std::move(learnerName))
{
    setObjectName(QStringLiteral("upcoming-learning-showcase"));
    build();
}

// Can run any number of times: it first clears what an earlier run made, then creates everything
// in the current language. Lists the child had opened are closed again afterwards.
void UpcomingLearningShowcase::build()
{
    const ArcadeCopy copy = ArcadeCopy::of(this);
    m_builtAfrikaans = copy.afrikaans();
    // The old layout must go first, since a widget that still has one does not accept another.
    // This also deletes the nested panel row, so m_panels is not to be used until it is set again
    // below.
    delete layout();
    // Deleting a layout leaves its widgets alive, so they are deleted here. Only direct children
    // are listed, because each takes its own children along and a deeper search would delete those
    // twice.
    qDeleteAll(findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    m_panelWidgets.clear();
    m_expanders.clear();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const QString heading =
        m_learnerName ? showcaseText(copy, "Learning adventures for ", "Leeravonture vir ") + *m_learnerName
                      : showcaseText(copy, "Next in your Arcade", "Volgende in jou Arcade");
    m_heading = showcaseLabel(heading, this, QStringLiteral("color: white; font-size: 20px; font-weight: 800;"));
    m_heading->setObjectName(QStringLiteral("showcase-heading"));
    column->addWidget(m_heading);

    QList<ShowcaseEntry> packs;
    for (const SkillPackDefinition &pack : skillPacks())
        packs.append({copy.pack(pack), copy.packSummary(pack)});
    QList<ShowcaseEntry> checks;
    for (const ArcadeAssessmentDefinition &check : ArcadeAssessmentRepository::all())
        checks.append({check.title, check.description});

    // All that differs between the panels is held here, so the loop below can build them alike.
    struct ShowcasePanelPlan
    {
        QRgb colour;
        ArcadeSymbol symbol;
        QString title;
        QString text;
        QList<ShowcaseEntry> items;
    };
    // The order sets the index used by panel() and expander(): 0 for packs, 1 for checks, 2 for
    // school. An empty item list means the panel gets no expander.
    const QList<ShowcasePanelPlan> plans = {
        {0xFF8DE4CA, ArcadeSymbol::book, showcaseText(copy, "Skill Packs", "Vaardigheidspakkette"),
         showcaseText(copy, "Themed adventures with games that build skills together.",
                      "Tema-avonture met speletjies wat saam aan ’n vaardigheid bou."),
         packs},
        {0xFFBCA9FF, ArcadeSymbol::travelExplore, showcaseText(copy, "Skill Checks", "Vaardigheidskontroles"),
         showcaseText(copy, "Short activities to explore practice and choose next steps.",
                      "Kort aktiwiteite om oefening te verken en volgende stappe te kies."),
         checks},
        {0xFFFFD78A, ArcadeSymbol::school, showcaseText(copy, "Get Ready for School", "Maak gereed vir skool"),
         showcaseText(copy, "Explore foundation skills through playful practice.",
                      "Verken grondslagvaardighede deur speelse oefening."),
         {}},
    };

    // The row starts side by side, and the panels below get the size policy that goes with it.
    // arrange() returns early when the direction is already right, so these two starting values
    // must agree.
    m_panels = new QBoxLayout(QBoxLayout::LeftToRight);
    m_panels->setSpacing(12);
    const QString comingSoon = showcaseText(copy, "Coming soon", "Binnekort");
    for (const ShowcasePanelPlan &plan : plans) {
        const QColor colour = QColor::fromRgba(plan.colour);
        auto *panel = new ShowcasePanel(colour, this);
        auto *inner = new QVBoxLayout(panel);
        inner->setContentsMargins(18, 18, 18, 18);
        inner->setSpacing(8);
        auto *badge = new QHBoxLayout;
        badge->setSpacing(8);
        badge->addWidget(new ArcadeSymbolView(plan.symbol, colour, 30, panel));
        QLabel *soon = showcaseLabel(comingSoon, panel, QStringLiteral("color: %1; font-weight: 700;").arg(colour.name()));
        soon->setWordWrap(false);
        badge->addWidget(soon);
        badge->addStretch(1);
        inner->addLayout(badge);
        inner->addWidget(showcaseLabel(plan.title, panel, QStringLiteral("color: white; font-size: 22px; font-weight: 800;")));
        QLabel *text = showcaseLabel(plan.text, panel, lookSheet(QStringLiteral("color: %arcade.cloud%;")));
        inner->addWidget(text);
        QToolButton *expander = nullptr;
        if (!plan.items.isEmpty()) {
            expander = new QToolButton(panel);
            expander->setText(copy.afrikaans()
                                  ? QStringLiteral("Verken die versameling (%1)").arg(plan.items.size())
                                  : QStringLiteral("Explore the collection (%1)").arg(plan.items.size()));
            expander->setCheckable(true);
            expander->setAutoRaise(true);
            expander->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(colour.name()));
            expander->setCursor(Qt::PointingHandCursor);
            auto *list = new QWidget(panel);
            list->setObjectName(QStringLiteral("showcase-items"));
            auto *rows = new QVBoxLayout(list);
            rows->setContentsMargins(0, 0, 0, 0);
            rows->setSpacing(10);
            // Each item takes two labels: its title, then its summary with the coming soon text on
            // a second line.
            for (const ShowcaseEntry &item : plan.items) {
                rows->addWidget(showcaseLabel(item.title, list, QStringLiteral("color: white; font-weight: 600;")));
                rows->addWidget(showcaseLabel(item.summary + QLatin1Char('\n') + comingSoon, list,
                                              lookSheet(QStringLiteral("color: %arcade.cloud%;"))));
            }
            // Starts hidden to match the unchecked button; from then on the button's checked state
            // alone opens and closes the list.
            list->setVisible(false);
            connect(expander, &QToolButton::toggled, list, &QWidget::setVisible);
            inner->addWidget(expander, 0, Qt::AlignLeft);
            inner->addWidget(list);
        }
        inner->addStretch(1);
        // Ignoring the width hint leaves the equal stretch of 1 to divide the row, so a long text
        // cannot widen its own panel.
        panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_panels->addWidget(panel, 1);
        m_panelWidgets.append(panel);
        // A null is stored too for a panel without items, which keeps this list in step with the
        // panels.
        m_expanders.append(expander);
    }
    column->addLayout(m_panels);
    // Comes to 8 - 12 = -4, set against the column's spacing of 12 so that the gap above the note
    // is 8.
    column->addSpacing(8 - column->spacing());
    QLabel *note = showcaseLabel(
        showcaseText(copy, "Not available to play or purchase yet.", "Nog nie beskikbaar om te speel of te koop nie."),
        this, lookSheet(QStringLiteral("color: %arcade.haze%; font-size: 12px;")));
    note->setObjectName(QStringLiteral("showcase-note"));
    column->addWidget(note);
    // Needed after each build, because the new row starts side by side even if the widget is
    // narrow.
    arrange();
}

// Reports the direction in use now, not what the current width would call for, and is false while
// there is no row.
bool UpcomingLearningShowcase::sideBySide() const
{
    return m_panels && m_panels->direction() == QBoxLayout::LeftToRight;
}

// An index outside the list gives null.
QWidget *UpcomingLearningShowcase::panel(int index) const
{
    return m_panelWidgets.value(index);
}

// Null can mean either an index outside the list or a panel that has nothing to expand.
QToolButton *UpcomingLearningShowcase::expander(int index) const
{
    return m_expanders.value(index);
}

// Both conditions must hold for a row: a width of 640 at text scale 1.0 gives one, while 639, or
// 640 at scale 1.5, gives a stack.
void UpcomingLearningShowcase::arrange()
{
    if (!m_panels)
        return;
    const bool wide = width() >= kSideBySideWidth && textScaleFactor(this) < kStackedTextScale;
    const auto direction = wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Most resizes do not cross the limit, and leaving here spares the panels a needless new
    // layout.
    if (m_panels->direction() == direction)
        return;
    m_panels->setDirection(direction);
    // Side by side the three slots share the width equally, whatever their texts ask for.
    for (QWidget *panel : m_panelWidgets)
        panel->setSizePolicy(wide ? QSizePolicy::Ignored : QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void UpcomingLearningShowcase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

// The arranging is repeated even without a rebuild, since the text scale counts as well as the
// width and may differ once the widget has its place.
void UpcomingLearningShowcase::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Built before it was placed, it may have read the language of no page at all.
    if (ArcadeCopy::of(this).afrikaans() != m_builtAfrikaans)
        build();
    arrange();
}

// Rebuilds on each language event without comparing languages first.
void UpcomingLearningShowcase::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        build();
}

/*
 * Builds the content of the dashboard's settings sheet: three entries that run callbacks and a
 * two-part switch for the view mode. A press on the switch goes through choose to the shared
 * controller, and the controller's stateChanged signal comes back to applyMode, which does the
 * recolouring. The look therefore follows the controller, also when the mode is changed elsewhere.
 * applyMode also styles the parent widget, so event runs it again when the sheet gets a new
 * parent. The controller is held by reference and must outlive the sheet.
 */
#include "features/centre/dashboard/views/dashboard_settings_sheet.h"

#include "core/error_zone.h"
#include "kit/shared/dashboard/dashboard_icons.h"
#include "kit/shared/dashboard/dashboard_view_mode_controller.h"
#include "kit/shared/dashboard/dashboard_palette.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_colour.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QPushButton *settingsEntry(DashboardIcon icon, const QString &key, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    // A button reads "&" as the mark of its shortcut letter.
    LanguageReread::text(button, [button, key] { return literalAmpersands(KestrovaCopy::of(button).text(key)); });
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // Keeps the icon's number on the button instead of setting an icon here, because its colour
    // depends on the view mode. applyMode reads the property back and draws the icon, so an entry
    // without it would get the wrong one.
    button->setProperty("dashboardIcon", int(icon));
    button->setIconSize(QSize(22, 22));
    return button;
}

QToolButton *viewSegment(DashboardIcon icon, const QString &key, const QString &name, QWidget *parent)
{
    auto *segment = new QToolButton(parent);
    segment->setObjectName(name);
    LanguageReread::text(segment, [segment, key] { return KestrovaCopy::of(segment).text(key); });
    // Checkable but in no exclusive group, so a click flips only the segment that was pressed.
    // applyMode is what brings the pair back to one checked segment.
    segment->setCheckable(true);
    segment->setCursor(Qt::PointingHandCursor);
    segment->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    segment->setProperty("dashboardIcon", int(icon));
    return segment;
}

// Writes alpha as a whole number from 0 to 255, as QColor::alpha returns it.
QString cssColour(const QColor &colour)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}
} // namespace

// Children are created in the initialiser list with m_body or m_viewBox as parent. C++ initialises
// members in the order the class declares them, so these two have to be declared before the
// widgets that are put into them.
DashboardSettingsSheet::DashboardSettingsSheet(DashboardViewModeController &viewMode, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_viewMode(viewMode)
    , m_actions(std::move(actions))
    , m_scroll(new QScrollArea(this))
    , m_body(new QWidget())
    , m_viewBox(new QWidget(m_body))
    , m_viewHeading(new QLabel(m_viewBox))
    , m_viewText(new QLabel(m_viewBox))
    , m_about(settingsEntry(DashboardIcon::systemUpdate, QStringLiteral("centreSettings.about"),
                            QStringLiteral("settingsAboutUpdates"), m_body))
    , m_legal(settingsEntry(DashboardIcon::policy, QStringLiteral("legal.title"), QStringLiteral("settingsLegal"), m_body))
    , m_logOut(settingsEntry(DashboardIcon::logout, QStringLiteral("centreSettings.logOut"), QStringLiteral("settingsLogOut"),
                             m_body))
    , m_colourful(viewSegment(DashboardIcon::palette, QStringLiteral("centreSettings.colourful"),
                              QStringLiteral("viewModeColourful"), m_viewBox))
    , m_classic(viewSegment(DashboardIcon::contrast, QStringLiteral("centreSettings.classic"),
                            QStringLiteral("viewModeClassic"), m_viewBox))
    , m_drawnMode(viewMode.state())
{
    setObjectName(QStringLiteral("DashboardSettingsSheet"));
    m_viewBox->setObjectName(QStringLiteral("dashboardViewBox"));
    // Has Qt paint the box's background from the style sheet that applyMode sets.
    m_viewBox->setAttribute(Qt::WA_StyledBackground);
    m_viewHeading->setTextFormat(Qt::PlainText);
    LanguageReread::text(m_viewHeading, [label = m_viewHeading] {
        return KestrovaCopy::of(label).text(QStringLiteral("centreSettings.view"));
    });
    LanguageReread::text(m_viewText, [label = m_viewText] {
        return KestrovaCopy::of(label).text(QStringLiteral("centreSettings.viewDetail"));
    });
    QFont heading = m_viewHeading->font();
    heading.setBold(true);
    m_viewHeading->setFont(heading);
    m_viewText->setTextFormat(Qt::PlainText);
    m_viewText->setWordWrap(true);

    auto *segments = new QHBoxLayout();
    segments->setSpacing(0);
    segments->addWidget(m_colourful);
    segments->addWidget(m_classic);
    auto *box = new QVBoxLayout(m_viewBox);
    box->setContentsMargins(14, 12, 14, 12);
    box->setSpacing(8);
    box->addWidget(m_viewHeading);
    box->addWidget(m_viewText);
    box->addLayout(segments);

    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(m_about);
    column->addWidget(m_legal);
    column->addWidget(m_viewBox);
    column->addWidget(m_logOut);
    // Takes up the spare height, so the entries stay together at the top of a tall sheet.
    column->addStretch(1);
    m_scroll->setObjectName(QStringLiteral("settingsScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSeeThroughPage(m_scroll, m_body);
    m_scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea turns automatic filling on for a widget it is given, so this has to come after
    // the body has been handed over. A filled body would hide the panel's surface behind it.
    m_body->setAutoFillBackground(false);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);

    // Wraps a callback so that an empty one is skipped, since calling an empty std::function
    // throws. The wrapper holds its own copy of the callback and doesn't refer back to m_actions.
    const auto run = [](const std::function<void()> &action) {
        return [action] {
            if (action)
                action();
        };
    };
    connect(m_about, &QPushButton::clicked, this, run(m_actions.aboutAndUpdates));
    connect(m_legal, &QPushButton::clicked, this, run(m_actions.legalAndPolicies));
    connect(m_logOut, &QPushButton::clicked, this, run(m_actions.logOut));
    // Uses clicked and not toggled: setChecked in applyMode sends toggled but never clicked, so
    // redrawing the switch can't ask for another mode change.
    connect(m_colourful, &QToolButton::clicked, this, [this] { choose(DashboardViewMode::colourful); });
    connect(m_classic, &QToolButton::clicked, this, [this] { choose(DashboardViewMode::classic); });
    connect(&m_viewMode, &DashboardViewModeController::stateChanged, this, &DashboardSettingsSheet::applyMode);
    // The signal reports later changes only, so the first look is drawn by hand. It comes last
    // because applyMode touches the widgets built above.
    applyMode(m_viewMode.state());
}

void DashboardSettingsSheet::choose(DashboardViewMode mode)
{
    // A press on the selected segment leaves it selected and writes nothing.
    if (mode == m_viewMode.state()) {
        // The click has already unchecked the pressed segment by the time this runs; applyMode
        // checks it again.
        applyMode(mode);
        return;
    }
    // Nothing is redrawn here. The segments and colours follow when the controller sends
    // stateChanged.
    ErrorZone::launch(m_viewMode.setMode(mode), &m_viewMode);
}

// Redraws everything that depends on the mode and can be run again at will, as it sets values and
// adds nothing. Colours have to be set afresh each time because icons and style sheets hold fixed
// colours, not links to the palette.
void DashboardSettingsSheet::applyMode(DashboardViewMode mode)
{
    // Remembered so that event can repeat the same look for a new parent.
    m_drawnMode = mode;
    const DashboardPalette &palette = DashboardPalette::forMode(mode);
    m_colourful->setChecked(mode == DashboardViewMode::colourful);
    m_classic->setChecked(mode == DashboardViewMode::classic);

    QPalette colours = this->palette();
    colours.setColor(QPalette::WindowText, palette.text);
    colours.setColor(QPalette::ButtonText, palette.textStrong);
    setPalette(colours);
    for (QPushButton *entry : {m_about, m_legal, m_logOut}) {
        entry->setIcon(dashboardIcon(DashboardIcon(entry->property("dashboardIcon").toInt()), palette.textStrong));
        entry->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-align: left; padding: 10px 8px; border: none; }")
                                 .arg(cssColour(palette.textStrong)));
    }
    m_viewBox->setStyleSheet(QStringLiteral("#dashboardViewBox { background: %1; border: 1px solid %2; border-radius: 18px; }")
                                 .arg(cssColour(palette.surfaceRaised), cssColour(palette.border)));
    setTextColour(m_viewHeading, palette.textStrong);
    setTextColour(m_viewText, palette.text);
    // The accent tint for the checked segment, worked out once and used for both; the :checked
    // rule decides which of them shows it.
    const QString selected = cssColour(palette.surfaceFor(palette.accent, 0.16));
    for (QToolButton *segment : {m_colourful, m_classic}) {
        segment->setIcon(dashboardIcon(DashboardIcon(segment->property("dashboardIcon").toInt()), palette.textStrong));
        segment->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: 1px solid %2; padding: 8px;"
                                              " background: transparent; }"
                                              " QToolButton:checked { background: %3; font-weight: 600; }")
                                   .arg(cssColour(palette.textStrong), cssColour(palette.border), selected));
    }
    // The sheet's panel around this content takes the same surface.
    if (QWidget *panel = parentWidget()) {
        panel->setStyleSheet(QStringLiteral("#overlay-sheet-panel { background: %1; border: none;"
                                            " border-top-left-radius: 24px; border-top-right-radius: 24px; }"
                                            " #overlay-sheet-title { color: %2; font-size: 16px; font-weight: bold; }"
                                            " #overlay-sheet-close { color: %2; }")
                                 .arg(cssColour(palette.surface), cssColour(palette.textStrong)));
    }
}

// The base class handles the event first and its answer is returned unchanged. ParentChange
// arrives once the new parent is in place, so applyMode finds it through parentWidget() and can
// colour it.
bool DashboardSettingsSheet::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange)
        applyMode(m_drawnMode);
    return handled;
}

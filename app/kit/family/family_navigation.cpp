/*
 * Shows the family destinations as a side rail or a bottom bar and reports the chosen one by its
 * own label. `rebuild` throws away the current form and makes the one that suits the workspace,
 * noting its choice in `m_builtWide`. The show and resize handlers compare that note with the
 * present state, while `follow` listens to the nearest workspace for changes in between. Shown
 * texts are worked out at build time, so a language change rebuilds as well. The selection is set
 * only in the constructor: a click calls `m_onSelect` and does not move the highlight.
 */
#include "kit/family/family_navigation.h"

#include "kit/family/family_grid_layout.h"
#include "kit/family/family_copy.h"
#include "kit/family/family_views.h"
#include "kit/zori/zori_accessible.h"
#include "kit/rail/desktop_destination_rail.h"
#include "kit/ui/desktop_workspace.h"
#include "kit/ui/kestrova_language_scope.h"
#include "kit/ui/text_scale.h"
#include "kit/ui/look_sheet.h"
#include "kit/zori/zori_colours.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr QRgb kFamilyBarMuted = ZoriColour::mutedText;
} // namespace

FamilyNavigation::FamilyNavigation(const QString &selected, std::function<void(const QString &label)> onSelect,
                                   QList<Destination> destinations, QWidget *parent)
    : QWidget(parent), m_selected(selected), m_onSelect(std::move(onSelect)), m_destinations(std::move(destinations))
{
    setObjectName(QStringLiteral("family-navigation"));
    // The layout must exist before `rebuild`, which fetches it with an unchecked cast.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

int FamilyNavigation::itemsPerRow(int destinations, int barWidth, double textScale)
{
    // With five destinations, a bar 400 wide and text at 2.0, each row holds two items, giving
    // three rows. At exactly 1.5, or at a width of 500, all five stay in one row. The lower bound
    // of 1 keeps the column count valid when there are no destinations.
    if (textScale > 1.5 && barWidth < 500)
        return std::min(2, std::max(1, destinations));
    return std::max(1, destinations);
}

QString FamilyNavigation::displayLabel(const QString &label) const
{
    // Only the shown text changes; the destination is still selected and reported as "Do".
    const QString shown = label == QLatin1String("Do") ? QStringLiteral("My Missions") : label;
    return FamilyCopy::of(this).text(shown);
}

QString FamilyNavigation::barName(const QString &label) const
{
    if (label == QLatin1String("Worlds"))
        return FamilyCopy::of(this).text(QStringLiteral("Vuvivovo Dereds"));
    return displayLabel(label);
}

QString FamilyNavigation::barLabel(const QString &label) const
{
    const FamilyCopy copy = FamilyCopy::of(this);
    // These short forms are only for the visible text. The item's accessible name comes from
    // `barName`, so a screen reader still gets the longer name.
    if (copy.isAfrikaans() && label == QLatin1String("Do"))
        return QStringLiteral("Missies");
    if (copy.isAfrikaans() && label == QLatin1String("Worlds"))
        return QStringLiteral("Wêrelde");
    return barName(label);
}

void FamilyNavigation::rebuild()
{
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    // A click handler of one of these widgets may be what led here, so they are hidden and
    // detached now but deleted only once control is back in the event loop.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    // The old widgets are on their way out, so the pointers are cleared before either branch runs.
    // This also keeps `showsRail` right, as it tests only `m_rail`.
    m_rail = nullptr;
    m_bar = nullptr;
    m_barGrid = nullptr;
    m_builtWide = DesktopWorkspaceScope::of(this);
    const FamilyCopy copy = FamilyCopy::of(this);

    if (m_builtWide) {
        QList<DesktopDestinationRail::Entry> entries;
        QString selectedLabel;
        for (const auto &[label, icon] : std::as_const(m_destinations)) {
            entries.append({displayLabel(label), icon});
            if (label == m_selected)
                selectedLabel = displayLabel(label);
        }
        // The rail hands back the text it shows, so the own label is found by translating each
        // destination again. Two destinations with the same shown text would both report the first
        // one. Returning right after the callback means the list is not read again once the owner
        // has reacted.
        auto onRail = [this](const QString &shown) {
            for (const auto &destination : std::as_const(m_destinations)) {
                if (displayLabel(destination.first) == shown) {
                    if (m_onSelect)
                        m_onSelect(destination.first);
                    return;
                }
            }
        };
        m_rail = new DesktopDestinationRail(copy.text(QStringLiteral("Kestrova")), selectedLabel, entries, onRail, this);
        layout->addWidget(m_rail);
        return;
    }

    auto *holder = new QWidget(this);
    auto *centring = new QHBoxLayout(holder);
    // The holder lets the bar stop at its maximum width and stay in the middle: in 1000 pixels,
    // 976 remain inside the side margins and the 640 wide bar gets 168 on each side.
    centring->setContentsMargins(12, 8, 12, 12);
    m_bar = new QWidget(holder);
    m_bar->setObjectName(QStringLiteral("family-navigation-bar"));
    m_bar->setMaximumWidth(kMaxBarWidth);
    m_bar->setStyleSheet(QStringLiteral("#family-navigation-bar { background: %1; border-radius: 30px; }")
                             .arg(lookSheet(QStringLiteral("%zori.card%"))));
    m_bar->setAttribute(Qt::WA_StyledBackground);
    const int count = int(m_destinations.size());
    // The text scale is read whenever the grid asks for its columns, so the row length follows it
    // without a rebuild. The count can be captured because the destinations do not change after
    // construction.
    m_barGrid = new FamilyGridLayout(m_bar, [this, count](int width) {
        return itemsPerRow(count, width, textScaleFactor(this));
    }, 0, 0);
    for (const Destination &destination : std::as_const(m_destinations)) {
        const QString label = destination.first;
        const QIcon icon = destination.second;
        const bool selected = label == m_selected;
        auto *item = new QToolButton(m_bar);
        markSelectableButton(item, selected);
        item->setObjectName(QStringLiteral("family-nav-") + label);
        item->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // A single & in button text marks a shortcut letter and is not drawn, so it is doubled to
        // appear as itself.
        item->setText(QString(barLabel(label)).replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setAccessibleName(barName(label));
        // The chosen place is filled, so it reads apart from the others at a glance.
        const QColor colour = selected ? QColor::fromRgba(kSelectedColour) : QColor::fromRgba(kFamilyBarMuted);
        item->setIcon(familyIconPixmap(icon, 24, colour, this));
        item->setIconSize(QSize(24, 24));
        item->setMinimumHeight(56);
        // The width hint is ignored, so a long label cannot push its item wider than the equal
        // cells of the grid.
        item->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        item->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 18px; margin: 4px; font-weight: 700;"
                                           " color: %1; background: %2; }")
                                .arg(colour.name(), selected ? lookSheet(QStringLiteral("%zori.child%"))
                                                             : QStringLiteral("transparent")));
        const QString own = label;
        connect(item, &QToolButton::clicked, this, [this, own] {
            if (m_onSelect)
                m_onSelect(own);
        });
        m_barGrid->addWidget(item);
    }
    centring->addWidget(m_bar, 1);
    layout->addWidget(holder);
}

void FamilyNavigation::follow()
{
    DesktopWorkspace *workspace = nullptr;
    // The search starts at the parent and stops at the nearest workspace. It ends with null when
    // there is none, and the bar then has no workspace signal to listen to.
    for (QWidget *at = parentWidget(); at && !workspace; at = at->parentWidget())
        workspace = qobject_cast<DesktopWorkspace *>(at);
    if (workspace == m_workspace)
        return;
    // Without this, a workspace left behind would go on triggering rebuilds. The QPointer turns
    // null if that workspace was deleted, and then there is nothing to disconnect.
    if (m_workspace)
        disconnect(m_workspace, nullptr, this, nullptr);
    m_workspace = workspace;
    if (workspace)
        connect(workspace, &DesktopWorkspace::wideChanged, this, [this](bool) { rebuild(); });
}

void FamilyNavigation::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rebuilding only on a mismatch keeps ordinary resizing cheap, and since `rebuild` updates
    // `m_builtWide`, the layout change it causes does not start another one.
    if (m_builtWide != DesktopWorkspaceScope::of(this))
        rebuild();
}

void FamilyNavigation::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The constructor may have run before the widget was placed in a workspace, and moving an
    // ancestor sends no ParentChange to this widget. Each show therefore looks for the workspace
    // again and then checks the form.
    follow();
    if (m_builtWide != DesktopWorkspaceScope::of(this))
        rebuild();
}

void FamilyNavigation::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        follow();
    if (event->type() == QEvent::LanguageChange || KestrovaLanguageScope::changesLanguageOf(event))
        rebuild();
}

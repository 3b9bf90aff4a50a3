/*
 * Builds a vertical navigation rail in one pass: a coloured ground, a scroll area over it, and
 * inside that the emblem, the title and a button for each entry. The selection is compared by
 * label and fixed at construction, and taps go out through the callback without changing the look
 * here. To show another selection, the owner needs a new rail.
 */
#include "kit/rail/desktop_destination_rail.h"

#include "kit/zori/zori_accessible.h"
#include "kit/zori/zori_icons.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/look_sheet.h"
#include "kit/zori/zori_colours.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr QRgb kRailPanel = ZoriColour::railPanel;
constexpr QRgb kRailMuted = ZoriColour::mutedText;

} // namespace

DesktopDestinationRail::DesktopDestinationRail(const QString &title, const QString &selected,
                                               const QList<Entry> &entries,
                                               std::function<void(const QString &label)> onSelected, QWidget *parent)
    : QWidget(parent), m_title(title)
{
    setObjectName(QStringLiteral("desktop-destination-rail"));
    // The rail paints its own ground from the palette's window colour; the scroll area and its
    // contents are transparent and let it show through.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(kRailPanel));
    setPalette(palette);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the list take the viewport's width, so the entries can expand across the rail, and its
    // height, so the stretch at the end has room to fill.
    scroll->setWidgetResizable(true);
    // The selector reaches the scroll area, its viewport and the page inside it, and stops there,
    // so the buttons keep their own backgrounds.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(14, 20, 14, 20);
    column->setSpacing(0);
    auto *emblem = new QLabel(list);
    emblem->setObjectName(QStringLiteral("desktop-destination-rail-emblem"));
    emblem->setPixmap(zoriTintedPixmap(zoriIcon(QStringLiteral("rocket_launch")), 24, QColor::fromRgba(kSelectedIcon), devicePixelRatioF()));
    emblem->setAlignment(Qt::AlignHCenter);
    column->addWidget(emblem);
    QLabel *heading = plainLabel(title, list, QStringLiteral("desktop-destination-rail-title"));
    heading->setAlignment(Qt::AlignHCenter);
    heading->setStyleSheet(QStringLiteral("color: white; font-weight: 700; font-size: 18px; padding: 8px 0 16px 0;"));
    column->addWidget(heading);
    const qreal ratio = devicePixelRatioF();
    for (const Entry &item : entries) {
        const QString label = item.first;
        const QIcon icon = item.second;
        // An exact text match: if `selected` equals no label, no entry is highlighted.
        const bool isSelected = label == selected;
        auto *entry = new QToolButton(list);
        markSelectableButton(entry, isSelected);
        entry->setObjectName(QStringLiteral("family-nav-") + label);
        entry->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // Qt reads a single "&" in button text as a shortcut marker, so it is doubled: "Fun &
        // Games" is stored as "Fun && Games" and shown as written. The replacement works on a copy
        // because the plain label is still needed below.
        entry->setText(QStringLiteral(" ") + QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The plain label, without the leading space and the doubled "&" of the visible text.
        entry->setAccessibleName(label);
        // The chosen destination is filled, its words and symbol dark on it: a tint alone read like
        // the others.
        entry->setIcon(zoriTintedPixmap(icon, 24, isSelected ? QColor::fromRgba(ZoriColour::onAccent) : QColor::fromRgba(kRailMuted), ratio));
        entry->setIconSize(QSize(24, 24));
        entry->setMinimumHeight(48);
        entry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        entry->setStyleSheet(
            QStringLiteral("QToolButton { border: none; border-radius: 16px; padding: 8px 12px; font-weight: 700;"
                           " text-align: left; color: %1; background: %2; }")
                .arg(isSelected ? lookSheet(QStringLiteral("%zori.onAccent%")) : lookSheet(QStringLiteral("%zori.mutedText%")),
                     isSelected ? lookSheet(QStringLiteral("%zori.child%")) : QStringLiteral("transparent")));
        // The owner decides what is selected; a tap only reports the label.
        connect(entry, &QToolButton::clicked, this, [label, onSelected] {
            // The label and the callback are captured by value, since the constructor's arguments
            // are gone by the time of a tap. An empty callback is allowed, and the tap then does
            // nothing.
            if (onSelected)
                onSelected(label);
        });
        column->addWidget(entry);
        // The column's own spacing is 0, so the gaps between entries come from here.
        column->addSpacing(10);
        // Kept in the order of `entries`, so an index in entryButtons() matches the index of the
        // entry passed in.
        m_buttons.append(entry);
    }
    // Takes up the spare height, so the entries stay together at the top.
    column->addStretch(1);
    // Comes once the list is complete; up to here nothing has tied it to the scroll area.
    setSeeThroughPage(scroll, list);
    outer->addWidget(scroll);
}

/*
 * Reads the player record and id out of a home's JSON, and builds the scrolling column and the
 * destination cards its pages are made of. A home that cannot be parsed yields no player instead
 * of an exception, so a page can still be built with blank details.
 */
#pragma once

// Helpers that the player home's views, launches and kid pages share.

#include "features/family/client/family_records.h"
#include "kit/ui/see_through_page.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_views.h"
#include "kit/zori/zori_colours.h"

#include <QColor>
#include <QFrame>
#include <QJsonObject>
#include <QList>
#include <QScrollArea>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <optional>

inline std::optional<FamilyPlayer> pmChildOf(const QJsonObject &home)
{
    try {
        return FamilyPlayer::fromJson(home);
    } catch (...) {
        return std::nullopt;
    }
}

inline QString pmPlayerIdOf(const QJsonObject &home)
{
    return home.value(QStringLiteral("playerId")).toString();
}

inline QWidget *pmColumn(const QList<QWidget *> &children)
{
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    for (QWidget *child : children)
        layout->addWidget(child);
    // The stretch takes up the spare height, so a short page keeps its widgets at the top.
    layout->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    setSeeThroughPage(scroll, body);
    return scroll;
}

inline ZoriDestination *pmDestination(const QString &name, const QString &title, const QString &subtitle, const QString &icon,
                                    std::function<void()> action)
{
    auto *card =
        new ZoriDestination(title, subtitle, zoriIcon(icon), QColor::fromRgba(ZoriColour::playerDestination), action);
    card->setObjectName(name);
    // A card without an action is shown but disabled. The function was copied, not moved, into the
    // card above, so it can still be tested here.
    card->setEnabled(bool(action));
    return card;
}

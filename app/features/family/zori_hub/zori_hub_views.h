#pragma once

#include "kit/family/family_views.h"
#include "kit/zori/zori_icons.h"

#include <QLabel>
#include <QString>
#include <QVBoxLayout>

// A plain-text, word-wrapped label of the family hub's pages, named for tests and styled when asked.
inline QLabel *zoriHubLabel(const QString &text, const QString &name, QWidget *parent, const QString &style = QString())
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

// A page of the family hub: a column 12 apart without margins, named for tests.
inline QWidget *zoriHubColumn(QWidget *parent, const QString &name, QVBoxLayout *&column)
{
    auto *page = new QWidget(parent);
    page->setObjectName(name);
    column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    return page;
}

// An action card of the hub's pages, named for tests.
inline FamilyActionCard *zoriHubCard(const QString &name, const QString &title, const QString &subtitle, const QString &icon,
                                     QRgb colour, FamilyAction action, QWidget *parent)
{
    auto *card = new FamilyActionCard(title, subtitle, zoriIcon(icon), std::move(action), QColor::fromRgba(colour), parent);
    card->setObjectName(name);
    return card;
}

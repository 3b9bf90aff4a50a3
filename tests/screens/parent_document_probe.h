#pragma once

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <algorithm>

// What a parent sees on the invoices or reports page: the texts of its shown labels, its cards'
// view buttons and whether the failure panel shows. Cards replaced on a rebuild are left out.
namespace document_probe {

// The texts of the shown labels named `name` (every label when empty).
inline QStringList texts(QWidget *screen, const QString &name = QString())
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList found;
    for (QLabel *label : screen->findChildren<QLabel *>(name)) {
        if (label->isVisibleTo(screen))
            found << label->text();
    }
    return found;
}

inline QList<QPushButton *> viewButtons(QWidget *screen)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<QPushButton *> shown;
    for (QPushButton *button : screen->findChildren<QPushButton *>(QStringLiteral("documentView"))) {
        if (button->isVisibleTo(screen))
            shown << button;
    }
    return shown;
}

// The text of the first shown card's view button, and whether it is enabled; empty while none shows.
inline QString firstView(QWidget *screen)
{
    const QList<QPushButton *> shown = viewButtons(screen);
    if (shown.isEmpty())
        return QString();
    return shown.first()->text() + (shown.first()->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
}

inline bool failurePanelShown(QWidget *screen)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QWidget *> panels = screen->findChildren<QWidget *>(QStringLiteral("documentFailure"));
    return std::any_of(panels.cbegin(), panels.cend(), [screen](QWidget *panel) { return panel->isVisibleTo(screen); });
}

// The page's bar as it reads: its title, the refresh button's tip and the back button's.
inline QStringList bar(QWidget *screen)
{
    return {screen->findChild<QLabel *>(QStringLiteral("documentTitle"))->text(),
            screen->findChild<QPushButton *>(QStringLiteral("documentRefresh"))->toolTip(),
            screen->findChild<QPushButton *>(QStringLiteral("documentBack"))->toolTip()};
}

} // namespace document_probe

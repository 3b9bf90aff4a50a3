#pragma once

#include "kit/shared/arcade/arcade_colours.h"

#include <QColor>
#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QVBoxLayout;
class QWidget;
class SpaceIconButton;

// What the check pages share: a header with the back arrow and the title over one centred, scrolling
// panel at most 680 wide (or `maxWidth`), on the space backdrop without player cosmetics.
struct CheckPageFrame
{
    static constexpr int kMaxPanelWidth = 680;

    SpaceIconButton *back = nullptr;
    QLabel *title = nullptr;
    // The panel's content; the page's body goes here.
    QVBoxLayout *panelLayout = nullptr;

    // Lays the frame out on `page`.
    static CheckPageFrame build(QWidget *page, const QString &backLabel, const QString &title,
                                std::function<void()> onBack, int maxWidth = kMaxPanelWidth);

    // Puts `next` in place of the current body. The old body goes once the event that asked
    // (a tap on one of its buttons) has returned.
    void replaceBody(QPointer<QWidget> &body, QWidget *next) const;
};

namespace check_page {

inline const QColor kAccent = QColor::fromRgba(ArcadeColour::lit);
inline const QColor kText = QColor::fromRgba(ArcadeColour::paleText);
inline const QColor kMuted = QColor::fromRgba(ArcadeColour::lavender);
inline const QColor kError = QColor::fromRgba(ArcadeColour::warning);

// A word-wrapped plain-text label of the check pages.
QLabel *text(const QString &text, QWidget *parent, int pixelSize, bool bold = false,
             const QString &objectName = QString(), const QColor &colour = kText);

} // namespace check_page

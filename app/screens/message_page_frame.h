#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QLayout;
class QToolButton;
class QWidget;

// The frame of the short pages around sign-in (a refusal, an error, a landing page): the sign-in
// screen's dark look, an optional bar on top, and the content in a column at most 520 wide,
// centred. Text wraps at the column's width and the column scrolls when the window is too short,
// so no line is ever cut.
class MessagePageFrame
{
public:
    static constexpr int kColumnMaxWidth = 520;

    // Gives `page` the look and its layout with `bar` (may be null) on top; returns the column,
    // which has an empty vertical layout for the caller to fill.
    static QWidget *build(QWidget *page, QLayout *bar);

    // The bar's back arrow, drawn in the page's text colour.
    static QToolButton *backArrow(QWidget *parent);
    // A bold page title.
    static QLabel *title(const QString &text, QWidget *parent);
    // A centred, wrapped, plain-text line in the given size and colour.
    static QLabel *centredText(const QString &text, int pixelSize, bool bold, const QColor &colour, QWidget *parent);

    static QColor errorColour();
    static QColor mutedColour();
};

#pragma once

#include <QLayout>
#include <QPushButton>

// A push button whose face is a layout of widgets (a picture beside two lines of text): it takes its
// size from that layout, where a plain QPushButton sizes itself from its own (empty) text and
// squeezes the layout's widgets away.
class LayoutButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

    QSize sizeHint() const override
    {
        const QSize own = QPushButton::sizeHint();
        return layout() ? layout()->totalSizeHint().expandedTo(own) : own;
    }

    QSize minimumSizeHint() const override
    {
        const QSize own = QPushButton::minimumSizeHint();
        return layout() ? layout()->totalMinimumSize().expandedTo(QSize(own.width(), own.height())) : own;
    }

    bool hasHeightForWidth() const override { return layout() ? layout()->hasHeightForWidth() : QPushButton::hasHeightForWidth(); }

    int heightForWidth(int width) const override
    {
        return layout() && layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : QPushButton::heightForWidth(width);
    }
};

#pragma once

#include "kit/ui/wrap_layout.h"

// Items side by side, 8 apart both ways, wrapping when a line is full; each line keeps to the start
// or the end of the space.
class ActionWrapLayout : public WrapLayout
{
public:
    static constexpr int kGap = 8;

    ActionWrapLayout(QWidget *parent, bool alignEnd) : WrapLayout(parent, kGap, lineAlignFor(alignEnd)) {}

    void setAlignEnd(bool alignEnd) { setLineAlign(lineAlignFor(alignEnd)); }
    bool alignEnd() const { return lineAlign() == LineAlign::end; }

private:
    static LineAlign lineAlignFor(bool alignEnd) { return alignEnd ? LineAlign::end : LineAlign::start; }
};

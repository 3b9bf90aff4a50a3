#pragma once

#include "kit/shared/arcade/arcade_colours.h"
#include "kit/ui/look_sheet.h"

#include <QString>

#include <functional>

class QLabel;
class QVBoxLayout;
class QWidget;

// The look the rocket games' screens share: a dark space page under a title bar whose back
// control (object name "pageBack", also Escape) takes the learner to the screen below.
namespace mission_page {

// Lays out `page` and answers the layout its content goes into. `title` receives the title label.
QVBoxLayout *frame(QWidget *page, const QString &title, QLabel **titleLabel = nullptr);

// Runs `onClose` once, when `page` leaves its navigator (closed, replaced or removed), before its
// deferred deletion. Call it once the page is on a navigator; the page's destructor covers the rest.
void whenClosed(QWidget *page, std::function<void()> onClose);

// A label for text that comes from stories and learners: never read as rich text.
QLabel *text(const QString &text, QWidget *parent, int pixelSize = 15, bool bold = false, const QString &colour = lookSheet(QStringLiteral("%arcade.missionInk%")));

} // namespace mission_page

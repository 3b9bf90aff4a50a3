#pragma once

#include <QString>

class QPushButton;
class QVBoxLayout;
class QWidget;

// What the rocket run's screens share: their page frame and their moves between each other.
namespace rocket_run_page {

// The dark space page with its back control (object name "pageBack", also Escape), shown while a
// page lies below, and the title bar `title` (none when empty).
QVBoxLayout *frame(QWidget *page, const QString &title);

// A rounded button of the game, cyan when `primary`.
QPushButton *button(const QString &text, QWidget *parent, bool primary = true);

// Opens `route` over the page of `from`.
void open(QWidget *from, const QString &route);
// Opens `route` in place of the page of `from`.
void replaceWith(QWidget *from, const QString &route);
// Goes back down to `route` when it lies below the page of `from`, else opens it in that page's
// place: however many rounds are played, the stack never grows.
void goBackTo(QWidget *from, const QString &route);

} // namespace rocket_run_page

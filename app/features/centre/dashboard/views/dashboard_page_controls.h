#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

// A page switcher: "Previous page", "<first>–<last> of <total>", "Next page". Draws nothing while
// the total fits on one page.
class DashboardPageControls : public QWidget
{
    Q_OBJECT
public:
    DashboardPageControls(int total, int page, int size, std::function<void(int page)> onPage, QWidget *parent = nullptr);

    // Null while nothing is drawn.
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    QLabel *rangeLabel() const { return m_range; }

private:
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QLabel *m_range = nullptr;
};

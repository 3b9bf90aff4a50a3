/*
 * Builds a row with a back button, a range text and a forward button for one page of a longer
 * list. The numbers are fixed at construction: a press only reports the wanted page through
 * onPage, and the owner has to build new controls to show it.
 */
#include "features/centre/dashboard/views/dashboard_page_controls.h"

#include "kit/ui/kestrova_copy.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

DashboardPageControls::DashboardPageControls(int total, int page, int size, std::function<void(int page)> onPage, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboardPageControls"));
    // Leaves before a layout or child exists, so the three pointers stay null. The test on size
    // also stops a page size of 0 or less, for which no range can be worked out.
    if (total <= size || size <= 0)
        return;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Pages count from 0 and the shown numbers from 1. With 23 entries, size 10 and page 2, first
    // is 21 and last is min(30, 23) = 23. The page isn't clamped here, so the caller must pass one
    // that exists.
    const int first = page * size + 1;
    const int last = std::min((page + 1) * size, total);
    // Built in its card's language; the card builds its controls again when that changes.
    const KestrovaCopy copy = KestrovaCopy::of(this);
    const QString previous = copy.text(QStringLiteral("pages.previous"));
    const QString next = copy.text(QStringLiteral("pages.next"));

    m_previous = new QToolButton(this);
    m_previous->setArrowType(Qt::LeftArrow);
    m_previous->setToolTip(previous);
    m_previous->setAccessibleName(previous);
    m_previous->setEnabled(page > 0);
    connect(m_previous, &QToolButton::clicked, this, [onPage, page] {
        if (onPage)
            onPage(page - 1);
    });
    m_range = new QLabel(copy.text(QStringLiteral("pages.range"), {{QStringLiteral("first"), QString::number(first)},
                                                                   {QStringLiteral("last"), QString::number(last)},
                                                                   {QStringLiteral("total"), QString::number(total)}}),
                         this);
    m_range->setTextFormat(Qt::PlainText);
    m_range->setObjectName(QStringLiteral("pageRange"));
    m_next = new QToolButton(this);
    m_next->setArrowType(Qt::RightArrow);
    m_next->setToolTip(next);
    m_next->setAccessibleName(next);
    // In that example 23 < 23 is false and the button is off, which keeps onPage from being asked
    // for a page past the end.
    m_next->setEnabled(last < total);
    connect(m_next, &QToolButton::clicked, this, [onPage, page] {
        if (onPage)
            onPage(page + 1);
    });
    row->addStretch(1);
    row->addWidget(m_previous);
    row->addWidget(m_range);
    row->addWidget(m_next);
}

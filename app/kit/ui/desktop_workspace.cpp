/*
 * Places a content and a navigation widget by hand, side by side or stacked, without a QLayout.
 * Its own resizes, its window's resizes, layout requests and changes of the enabled flag all lead
 * to relayout(). That method alone updates the wide flag, which sizeHint() and
 * DesktopWorkspaceScope read, and signals when it flips.
 */
#include "kit/ui/desktop_workspace.h"

#include "kit/ui/text_scale.h"

#include <QEvent>
#include <QFrame>

#include <algorithm>

bool desktopWorkspaceAvailable(const QWidget *widget)
{
    if (!widget)
        return false;
    const QSize size = widget->window()->size();
    return size.width() >= 1100 && size.height() >= 600 && textScaleFactor(widget) <= 1.6;
}

DesktopWorkspace::DesktopWorkspace(QWidget *content, QWidget *navigation, bool enabled, QWidget *parent)
    : QWidget(parent), m_content(content), m_navigation(navigation), m_divider(new QFrame(this)), m_enabled(enabled)
{
    m_divider->setFrameShape(QFrame::VLine);
    m_divider->setFrameShadow(QFrame::Plain);
    m_divider->setLineWidth(1);
    m_divider->setObjectName(QStringLiteral("workspaceDivider"));
    if (m_content)
        m_content->setParent(this);
    if (m_navigation)
        m_navigation->setParent(this);
    // If this first pass already turns wide, wideChanged fires before anyone can connect, so an
    // owner reads isWide() after construction.
    relayout();
}

void DesktopWorkspace::setEnabledFlag(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    relayout();
}

QSize DesktopWorkspace::sizeHint() const
{
    // A widget without a layout may hint -1 by -1; raising that to zero keeps the sums below
    // right.
    QSize size = m_content ? m_content->sizeHint().expandedTo(QSize(0, 0)) : QSize(0, 0);
    if (m_navigation && !m_navigation->isHidden()) {
        const QSize navigation = m_navigation->sizeHint().expandedTo(QSize(0, 0));
        // Wide adds the column and the divider: content hinting 800 gives 800 + 236 + 1 = 1037.
        if (m_wide)
            size = QSize(size.width() + kNavigationWidth + 1, std::max(size.height(), navigation.height()));
        else
            size = QSize(std::max(size.width(), navigation.width()), size.height() + navigation.height());
    }
    return size;
}

void DesktopWorkspace::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool DesktopWorkspace::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        // The size rule is the window's, which may change while this widget keeps its size.
        if (m_window)
            m_window->removeEventFilter(this);
        // A new parent can mean a new window, so the filter moves along with it. When this widget
        // is itself the window, resizeEvent() already covers it.
        m_window = window();
        if (m_window != this)
            m_window->installEventFilter(this);
        relayout();
    } else if (event->type() == QEvent::LayoutRequest) {
        // With no QLayout installed, a child's changed size hint has no effect until this pass
        // places the children again.
        relayout();
    }
    return QWidget::event(event);
}

bool DesktopWorkspace::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

void DesktopWorkspace::relayout()
{
    const bool wide = m_enabled && desktopWorkspaceAvailable(this);
    const int w = width();
    const int h = height();
    if (wide) {
        if (m_navigation)
            m_navigation->setGeometry(0, 0, kNavigationWidth, h);
        m_divider->setGeometry(kNavigationWidth, 0, 1, h);
        m_divider->show();
        if (m_content)
            m_content->setGeometry(kNavigationWidth + 1, 0, qMax(0, w - kNavigationWidth - 1), h);
    } else {
        m_divider->hide();
        // A navigation its owner hid (a rail kept only for wide windows) takes no room.
        const int navigationHeight = m_navigation && !m_navigation->isHidden()
                                         ? qBound(0, m_navigation->sizeHint().expandedTo(m_navigation->minimumSize()).height(), h)
                                         : 0;
        // The bar takes its hinted height, at least its minimum and at most h. With h 700 and a
        // bar of 60, the content gets 640.
        if (m_content)
            m_content->setGeometry(0, 0, w, h - navigationHeight);
        if (m_navigation)
            m_navigation->setGeometry(0, h - navigationHeight, w, navigationHeight);
    }
    // Comes last, so that slots find the geometry and isWide() already updated, and a nested
    // relayout with the same outcome does not signal again.
    if (wide != m_wide) {
        m_wide = wide;
        Q_EMIT wideChanged(wide);
    }
}

bool DesktopWorkspaceScope::of(const QWidget *widget)
{
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        if (auto *workspace = qobject_cast<const DesktopWorkspace *>(at))
            return workspace->isWide();
    }
    return false;
}

#include "moc_desktop_workspace.cpp"

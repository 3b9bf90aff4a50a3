#pragma once

#include <QPointer>
#include <QWidget>

class QFrame;

// Whether the window holding `widget` allows the two-pane layout: at least 1100 x 600 and a
// text scale factor of at most 1.6.
bool desktopWorkspaceAvailable(const QWidget *widget);

// Content and navigation: side by side (navigation column on the left, a divider, the content)
// when enabled and the window allows it, otherwise the content above the navigation.
class DesktopWorkspace : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kNavigationWidth = 236;

    DesktopWorkspace(QWidget *content, QWidget *navigation, bool enabled = true, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    QWidget *navigation() const { return m_navigation; }
    bool isEnabledFlag() const { return m_enabled; }
    void setEnabledFlag(bool enabled);
    bool isWide() const { return m_wide; }
    // The content's size hint, with the navigation beside or below it.
    QSize sizeHint() const override;

Q_SIGNALS:
    // The navigation redraws itself as a side rail or a bottom bar.
    void wideChanged(bool wide);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void relayout();

    QWidget *m_content;
    QWidget *m_navigation;
    QFrame *m_divider;
    QPointer<QWidget> m_window;
    bool m_enabled;
    bool m_wide = false;
};

// What a widget inside a workspace reads about it.
class DesktopWorkspaceScope
{
public:
    // The wide flag of the nearest workspace at or above `widget`; false outside any.
    static bool of(const QWidget *widget);
};

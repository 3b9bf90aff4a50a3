#pragma once

#include <QPointer>
#include <QWidget>

class IntNotifier;
class QLabel;
class QStackedLayout;

// Shows a player's arcade page only while the hub's scope revision still has the value it had
// when the page opened. From the first change on, the page is replaced by "Your player changed"
// for good; the guard never closes or navigates by itself.
class ArcadeScopeGuard : public QWidget
{
    Q_OBJECT
public:
    ArcadeScopeGuard(IntNotifier *revision, int expectedRevision, QWidget *child, QWidget *parent = nullptr);

    // True once the revision moved away from the expected value.
    bool replaced() const { return m_replaced; }
    QWidget *child() const { return m_child; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void follow(int revision);
    void showTexts();

    int m_expectedRevision;
    bool m_replaced = false;
    // The child keeps living (hidden, disabled) so its own work may finish; it is never shown again.
    QPointer<QWidget> m_child;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_changedPage = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_body = nullptr;
};

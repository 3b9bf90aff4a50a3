#pragma once

#include <QWidget>
#include <qcoro/qcorotask.h>

class NavigatorKey;

// The Kid Mode frame around the app's navigator: while Kid Mode is active on this device it shows
// the Kid Mode bar above the pages, and while a protected return is pending it covers them.
class SharedPhoneBoundary : public QWidget
{
    Q_OBJECT
public:
    // `navigator` may be null (an empty box takes its place).
    SharedPhoneBoundary(NavigatorKey &navigatorKey, QWidget *navigator, QWidget *parent = nullptr);

    bool barShown() const;
    bool overlayShown() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void signInAgain();
    QCoro::Task<> signInAgainAfterCleanup(NavigatorKey *navigatorKey);
    void placeOverlay();

    NavigatorKey *m_navigatorKey;
    QWidget *m_bar = nullptr;
    QWidget *m_page = nullptr;
    QWidget *m_overlay = nullptr;
};

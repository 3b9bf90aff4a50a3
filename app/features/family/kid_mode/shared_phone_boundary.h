#pragma once

#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

class NavigatorKey;
class QLabel;
class QPushButton;

// Tells the pages under a SharedPhoneBoundary whether its Kid Mode bar shows, so that no page
// shows a second Parent Mode control.
class SharedPhoneReturnScope : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool visible() const { return m_visible; }
    void setVisible(bool visible);

    // The scope of the nearest enclosing boundary, or null.
    static SharedPhoneReturnScope *of(const QWidget *widget);
    // Its visible flag; false outside any boundary.
    static bool visibleOf(const QWidget *widget);

Q_SIGNALS:
    void visibleChanged(bool visible);

private:
    bool m_visible = false;
};

// The Kid Mode frame around the app's navigator: while Kid Mode is active on this device it shows
// the Kid Mode bar above the pages, and while a protected return is pending it covers them.
class SharedPhoneBoundary : public QWidget
{
    Q_OBJECT
public:
    // `navigator` may be null (an empty box takes its place).
    SharedPhoneBoundary(NavigatorKey &navigatorKey, QWidget *navigator, QWidget *parent = nullptr);

    ~SharedPhoneBoundary() override;

    bool barShown() const;
    bool overlayShown() const;
    bool active() const { return m_active; }
    bool requiresPin() const { return m_requiresPin; }
    bool returning() const { return m_returning; }
    bool returnPending() const { return m_returnPending; }
    // Counts refreshes; only the latest one is applied.
    int generation() const { return m_generation; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    QCoro::Task<> readState(int generation);
    void apply();
    void parentMode();
    QCoro::Task<> returnToParent();
    void signInAgain();
    QCoro::Task<> signInAgainAfterCleanup(NavigatorKey *navigatorKey);
    void placeOverlay();

    NavigatorKey *m_navigatorKey;
    SharedPhoneReturnScope *m_returnScope;
    QWidget *m_bar = nullptr;
    QLabel *m_barProtection = nullptr;
    QPushButton *m_parentMode = nullptr;
    QWidget *m_page = nullptr;
    QWidget *m_overlay = nullptr;
    bool m_active = false;
    bool m_requiresPin = true;
    bool m_returning = false;
    bool m_returnPending = false;
    int m_generation = 0;
    QStringList m_protectionTexts;
    // The bar's and the overlay's texts in the language of the page, read again when it changes.
    void retranslate();
    QLabel *m_barTitle = nullptr;
    QLabel *m_overlayTitle = nullptr;
    QLabel *m_overlayText = nullptr;
    QPushButton *m_signInAgain = nullptr;
};

#pragma once

#include <QBoxLayout>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <utility>

class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

// What the guide shows: the page (0 rewards, 1 earn, 2 grown-ups) and the step of the example
// wallet (0 start, 1 earned, 2 spent). Both start at 0; the step survives page changes.
class ZoraluneRewardsGuideController
{
public:
    int page() const { return m_page; }
    int step() const { return m_step; }
    void selectPage(int page);
    void earn();
    void spend();
    void reset() { m_step = 0; }

    int exampleXp() const { return m_step == 0 ? 100 : 120; }
    int exampleRevez() const;
    QString stepTextKey() const;
    bool canEarn() const { return m_step == 0; }
    bool canSpend() const { return m_step == 1; }
    bool canReset() const { return m_step != 0; }

private:
    int m_page = 0;
    int m_step = 0;
};

// Two views side by side with equal widths from `threshold` pixels of width, else stacked.
class GuideResponsivePair : public QWidget
{
    Q_OBJECT
public:
    // `equalWidths` false: the second view takes the room the first leaves.
    GuideResponsivePair(QWidget *first, QWidget *second, int threshold = 560, bool equalWidths = true,
                        QWidget *parent = nullptr);
    bool sideBySide() const { return m_layout->direction() == QBoxLayout::LeftToRight; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QBoxLayout *m_layout;
    int m_threshold;
};

// The guide to XP and Revez for learners, parents (forCentre false) and centre staff. It never
// reads or changes a real account.
class ZoraluneRewardsGuide : public QFrame
{
    Q_OBJECT
public:
    explicit ZoraluneRewardsGuide(bool forCentre = false, QWidget *parent = nullptr);

    const ZoraluneRewardsGuideController &controller() const { return m_controller; }
    bool forCentre() const { return m_forCentre; }

    QToolButton *closeButton() const { return m_close; }
    QList<QPushButton *> chips() const { return m_chips; }
    QStackedWidget *pages() const { return m_pages; }
    QScrollArea *pageScroll(int page) const { return m_scrolls.value(page); }
    GuideResponsivePair *cardPair() const { return m_cardPair; }
    GuideResponsivePair *balancePair() const { return m_balancePair; }
    QWidget *balances() const { return m_balances; }
    bool robotAboveHeroText() const { return !m_heroPair->sideBySide(); }
    GuideResponsivePair *heroPair() const { return m_heroPair; }
    QLabel *xpValue() const { return m_xpValue; }
    QLabel *revezValue() const { return m_revezValue; }
    QLabel *stepText() const { return m_stepText; }
    QPushButton *earnButton() const { return m_earn; }
    QPushButton *spendButton() const { return m_spend; }
    QPushButton *resetButton() const { return m_reset; }

    void selectPage(int page);

Q_SIGNALS:
    void closeRequested();

private:
    QWidget *rewardsPage();
    QWidget *earningPage();
    QWidget *audiencePage();
    QWidget *example();
    QWidget *copyCard(const QString &name, const QString &icon, const QColor &accent);
    QWidget *card(const QString &icon, const QColor &accent, const QString &titleKey, const QString &bodyKey);
    QLabel *heading(const QString &key, bool compact);
    QLabel *body(const QString &key);
    QLabel *translated(QLabel *label, const QString &key);
    QScrollArea *scrollPage(QWidget *content);
    void retranslate();
    void refreshExample();

    bool m_forCentre;
    ZoraluneRewardsGuideController m_controller;
    QList<std::pair<QPointer<QWidget>, QString>> m_texts;
    QToolButton *m_close = nullptr;
    QList<QPushButton *> m_chips;
    QStackedWidget *m_pages = nullptr;
    QList<QScrollArea *> m_scrolls;
    GuideResponsivePair *m_heroPair = nullptr;
    GuideResponsivePair *m_cardPair = nullptr;
    GuideResponsivePair *m_balancePair = nullptr;
    QWidget *m_balances = nullptr;
    QLabel *m_xpLabel = nullptr;
    QLabel *m_revezLabel = nullptr;
    QLabel *m_xpValue = nullptr;
    QLabel *m_revezValue = nullptr;
    QLabel *m_stepText = nullptr;
    QPushButton *m_earn = nullptr;
    QPushButton *m_spend = nullptr;
    QPushButton *m_reset = nullptr;
};

// Opens the guide in a dialog over `parent`'s window (12 px inset, at most 900 × 860); completes
// when the dialog is gone. Closed by its close button, Escape or a click outside the guide.
QCoro::Task<> showZoraluneRewardsGuide(QWidget *parent, bool forCentre = false);

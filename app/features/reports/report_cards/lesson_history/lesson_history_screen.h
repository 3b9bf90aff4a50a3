/*
 * Declares the widget side of the lesson history. The screen holds the labels, buttons and card
 * list, while loading, filtering, the date range and printing are worked out by the
 * LessonHistoryScreenController it points to. That controller announces new data or filters
 * through changed() and the progress of a print through busyChanged(). The widget accessors hand
 * out plain pointers without passing on ownership.
 */
#pragma once

#include "features/reports/report_cards/lesson_history/lesson_history_screen_controller.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// One learner's lesson history page: the sessions with their activities, filtered by place and
// dates, printed or saved as a PDF.
class LessonHistoryScreen : public QWidget
{
    Q_OBJECT
public:
    // The controller stores the session revision once, at construction, and does not take a newer
    // one, so a changed account needs a new controller and not just a refresh.
    static inline const QString kReopen = QStringLiteral("Account or centre changed. Reopen this learner’s history.");
    static inline const QString kLoadFailed = QStringLiteral("History could not be loaded. Tap refresh to retry.");
    static inline const QString kNoSessions = QStringLiteral("No recorded lesson sessions match these filters.");

    // The name may be left out: a controller given a blank name uses "Learner" and looks the real
    // one up by slug.
    explicit LessonHistoryScreen(QString slug, QString name = QString(), QWidget *parent = nullptr);

    const QString &slug() const { return m_slug; }
    const QString &name() const { return m_givenName; }
    LessonHistoryScreenController *controller() const { return m_controller; }

    QLabel *titleLabel() const { return m_title; }
    QToolButton *refreshButton() const { return m_refresh; }
    QComboBox *filterBox() const { return m_filter; }
    QPushButton *rangeButton() const { return m_range; }
    QPushButton *clearRangeButton() const { return m_clearRange; }
    QPushButton *printButton() const { return m_print; }
    QLabel *countLabel() const { return m_count; }
    QLabel *emptyLabel() const { return m_empty; }
    QLabel *messageLabel() const { return m_message; }
    // The "Print this session" button of each shown card, in list order.
    QList<QPushButton *> sessionPrintButtons() const { return m_sessionPrints; }
    // The header buttons that expand each shown card.
    QList<QToolButton *> cardHeaders() const { return m_cardHeaders; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void showTitle();
    void showState();
    void showBusy();
    void rebuildCards();
    QWidget *sessionCard(const LessonHistorySession &session, QWidget *parent);

    QString m_slug;
    QString m_givenName;
    LessonHistoryScreenController *m_controller = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_refresh = nullptr;
    QStackedWidget *m_pages = nullptr;
    QLabel *m_message = nullptr;
    QProgressBar *m_spinner = nullptr;
    QWidget *m_list = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_slugLine = nullptr;
    QLabel *m_status = nullptr;
    QProgressBar *m_refreshBar = nullptr;
    QComboBox *m_filter = nullptr;
    QPushButton *m_range = nullptr;
    QPushButton *m_clearRange = nullptr;
    QPushButton *m_print = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_empty = nullptr;
    QVBoxLayout *m_cardsLayout = nullptr;
    // Reads as null once the widget is destroyed, which the plain pointers in the two lists below
    // cannot do.
    QPointer<QWidget> m_cards;
    QList<QPushButton *> m_sessionPrints;
    QList<QToolButton *> m_cardHeaders;
    // Held by value, so it stays as it was when the controller replaces its own session list.
    QList<LessonHistorySession> m_cardSessions;
    // The language the cards were written in.
    QString m_cardLanguage;
};

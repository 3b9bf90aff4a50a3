#pragma once

#include "features/rewards/ledger/rewards/lesson_reward_coordinator.h"

#include <QMetaObject>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;

// What the current lesson has earned so far, kept up to date while it is on screen: it reads the
// lesson's totals when first shown, whenever the learner's progress changes and when its inputs
// change, and always shows the newest read.
class LessonEarningsCounter : public QWidget
{
    Q_OBJECT

public:
    // Reads the totals of a learner's lesson session.
    using TotalsSource = std::function<QCoro::Task<LessonRewardTotals>(QString slug, QString sessionId)>;

    // `coordinator` is not owned and may be null (zeros). `source`, when given, replaces the
    // coordinator as the place the totals come from.
    LessonEarningsCounter(const QString &slug, const QString &sessionId, LessonRewardCoordinator *coordinator,
                          TotalsSource source = {}, QWidget *parent = nullptr);

    // A different slug, session or coordinator object puts the totals back to zero and reads again.
    void setInputs(const QString &slug, const QString &sessionId, LessonRewardCoordinator *coordinator);

    // Starts a read; only the newest read started may change what is shown.
    void refresh();

    const LessonRewardTotals &totals() const { return m_totals; }
    bool isUnavailable() const { return m_unavailable; }
    int requestCount() const { return m_requests; }
    bool isListening() const { return bool(m_subscription); }

    QLabel *titleLabel() const { return m_title; }
    QLabel *xpLabel() const { return m_xp; }
    QLabel *revezLabel() const { return m_revez; }
    QLabel *pendingLabel() const { return m_pending; }
    QLabel *unavailableLabel() const { return m_unavailableText; }
    // Everything the counter shows, as one line (also its accessible name).
    QString shownText() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QCoro::Task<> read(int request, QString slug, QString sessionId, TotalsSource source);
    TotalsSource currentSource() const;
    void render();

    QString m_slug;
    QString m_sessionId;
    LessonRewardCoordinator *m_coordinator;
    TotalsSource m_source;
    LessonRewardTotals m_totals;
    bool m_unavailable = false;
    int m_requests = 0;
    QMetaObject::Connection m_subscription;

    QLabel *m_title;
    QLabel *m_xp;
    QLabel *m_revez;
    QLabel *m_pending;
    QLabel *m_unavailableText;
};

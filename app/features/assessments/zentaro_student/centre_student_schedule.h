#pragma once

#include "features/records/schedule/parent_centre_lesson.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ParentCentreScheduleRepository;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The centre staff's repository of learners' schedules: one, with centre access, for the app.
ParentCentreScheduleRepository &centreStudentScheduleProvider();

// One learner's booked centre classes of the coming seven days: the saved copy at once, then a
// fresh read. Once the signed-in account changes it shows only that it did.
class CentreStudentSchedule : public QWidget
{
    Q_OBJECT
public:
    // Without a repository the sheet makes its own, with centre access.
    CentreStudentSchedule(QString learnerName, QString learnerSlug, ParentCentreScheduleRepository *repository = nullptr,
                          QWidget *parent = nullptr);
    ~CentreStudentSchedule() override;

    // Another learner: the sheet clears and reads again.
    void setLearnerSlug(const QString &slug);
    // Reads the window again; only the latest read applies.
    void refresh();

    bool isCurrent() const;
    bool loading() const { return m_loading; }
    bool showingSaved() const { return m_showingSaved; }
    const QList<ParentCentreLesson> &lessons() const { return m_lessons; }
    const QString &message() const { return m_message; }
    QPushButton *refreshButton() const { return m_refresh; }
    ParentCentreScheduleRepository *repository() const { return m_repository; }

Q_SIGNALS:
    // A read ended (applied or dropped).
    void loadFinished();

private:
    static QCoro::Task<> runLoad(QPointer<CentreStudentSchedule> self, int number);
    void accountChanged();
    void redraw();

    QString m_learnerName;
    QString m_learnerSlug;
    std::unique_ptr<ParentCentreScheduleRepository> m_ownRepository;
    ParentCentreScheduleRepository *m_repository = nullptr;
    int m_revision = 0;
    bool m_accountChanged = false;
    int m_loadNumber = 0;
    bool m_loading = false;
    bool m_loaded = false;
    bool m_showingSaved = false;
    QList<ParentCentreLesson> m_lessons;
    QString m_message;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
    QPushButton *m_refresh = nullptr;
};

// The weekly schedule of one learner in a dialog over `context` ("Weekly schedule", at most 700
// wide and 85 % of the window high); completes when it closes. Without `repository` the sheet
// makes its own.
QCoro::Task<> showCentreStudentSchedule(QWidget *context, QString learnerName, ParentCentreScheduleRepository *repository,
                                        QString learnerSlug);

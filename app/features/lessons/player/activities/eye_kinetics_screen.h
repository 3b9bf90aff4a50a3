#pragma once

#include "features/rewards/ledger/rewards/spelling_reward_attempt.h"
#include "features/lessons/player/activities/oogkinetika_generator.h"

#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class LessonResultPanel;
class QPushButton;
class QVBoxLayout;

// The eyes section of a lesson: the week's exercises from the year programme, a week chooser
// remembered on the device for every learner, and one button confirming that a round was done.
// Opened directly with its arguments; closes with true once a round is completed.
class EyeKineticsScreen : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTableWidth = 760;
    static constexpr int kLastWeek = 52;
    static const QString kWeekKey; // "eye_kinetics_selected_week"
    static const QString kDateKey; // "eye_kinetics_selected_date"
    // The learner's own copy of `key` (the device-wide key itself without a learner); the
    // device-wide value is the starting value of a learner who has none yet.
    static QString learnerKey(const QString &key, const QString &slug);

    enum class Content { loading, error, plan };

    // `completion` saves the section and yields its feedback; empty: nothing to save.
    EyeKineticsScreen(QVariantMap arguments, SectionSubmitAction completion, QWidget *parent = nullptr);

    // The ISO 8601 week of the day of `moment`.
    static int isoWeekNumber(const QDateTime &moment);
    // The Monday of ISO week `week` counted in the year of `today`.
    static QDate alignDateToWeek(int week, const QDate &today);

    QCoro::Task<> loadInitial();
    // Ignores a choice of nothing.
    QCoro::Task<> chooseWeek(std::optional<int> week);
    QCoro::Task<> completeRound();
    void showInfoSheet();
    QString infoTitle() const;

    Content content() const;
    int week() const { return m_week; }
    const std::optional<OogKinetikaWeekView> &plan() const { return m_plan; }
    const std::optional<QString> &errorText() const { return m_error; }
    bool isSaving() const { return m_saving; }
    bool isChangingWeek() const { return m_changing; }
    // Whether the exercises show as a table (else as cards).
    bool showsTable() const { return m_wide; }
    QWidget *contentWidget() const { return m_content; }
    QComboBox *weekChooser() const { return m_chooser; }
    QPushButton *completeButton() const { return m_complete; }
    QPushButton *infoButton() const { return m_info; }
    // The completion dialog while it is open.
    QWidget *completionDialog() const { return m_dialog; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool isClosed() const;
    void render();
    QWidget *buildPlan();
    QWidget *buildTable();
    QWidget *buildCards();
    QCoro::Task<> writeRow();
    QCoro::Task<> showCompletionDialog(std::optional<SectionRewardFeedback> feedback);

    const SectionSubmitAction m_completion;
    QString m_slug;
    std::optional<QString> m_story;
    std::optional<QString> m_storyLabel;
    std::optional<QString> m_sessionId;
    // An Afrikaans learner sees the screen's English texts in Afrikaans too.
    bool m_afrikaans = false;
    bool m_loading = true;
    bool m_saving = false;
    bool m_changing = false;
    std::optional<QString> m_error;
    QDateTime m_selectedDate;
    int m_week = 1;
    std::optional<OogKinetikaGenerator> m_generator;
    std::optional<OogKinetikaWeekView> m_plan;
    bool m_wide = false;
    bool m_mounted = false;

    QVBoxLayout *m_contentLayout = nullptr;
    QPointer<QWidget> m_content;
    QPointer<QComboBox> m_chooser;
    QPushButton *m_complete = nullptr;
    QPushButton *m_info = nullptr;
    QPointer<QWidget> m_dialog;
};

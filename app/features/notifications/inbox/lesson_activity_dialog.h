#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <utility>

class QLabel;
class QScrollArea;

// One lesson a learner finished: story, time, accuracy, reading speed, rewards and the score of
// each lesson activity. `activity` holds `studentName`, `result` (the result object; anything
// else counts as empty) and `createdAt` (ISO-8601, used when the result has no `completedAt`).
// Every text is plain text, in the language of `opener` (else of `parent`).
class LessonActivityDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LessonActivityDialog(const QVariantMap &activity, QWidget *parent = nullptr, QWidget *opener = nullptr);

    // The chips' texts in order, the activities' lines, and whether the closing sentence shows.
    const QStringList &chipTexts() const { return m_chips; }
    const QStringList &activityLines() const { return m_activityLines; }
    bool showsPendingScores() const { return m_pendingScores; }
    QString titleText() const;
    QString storyText() const;
    QString dateText() const;

    // "eye_kinetics" -> "Eye kinetics", "perceptSpelling" -> "Percept Spelling", "" -> "Activity".
    static QString activityLabel(const QString &name);
    // The activities of `sectionScores` (a list of objects or an object of name -> number) in
    // first-seen order, a later score of a name replacing the earlier one.
    static QList<std::pair<QString, double>> sectionActivities(const QVariant &sectionScores);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QScrollArea *m_scroll = nullptr;
    bool m_sized = false;
    QStringList m_chips;
    QStringList m_activityLines;
    bool m_pendingScores = false;
    QLabel *m_title = nullptr;
    QLabel *m_story = nullptr;
    QLabel *m_date = nullptr;
};

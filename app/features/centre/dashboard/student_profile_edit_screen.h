#pragma once

#include "features/centre/dashboard/student_profile_edit_screen_state.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

// A learner's school grade and learning language for a parent to change; the name is only shown.
// Closes with true after a save and with no result when left by the back control.
class StudentProfileEditScreen : public QWidget
{
    Q_OBJECT
public:
    explicit StudentProfileEditScreen(const QVariantMap &student, QWidget *parent = nullptr);

    StudentProfileEditScreenState *state() const { return m_state; }
    QToolButton *backButton() const { return m_back; }
    QLabel *nameLabel() const { return m_name; }
    QComboBox *gradeBox() const { return m_grade; }
    QComboBox *languageBox() const { return m_language; }
    QLabel *gradeError() const { return m_gradeError; }
    QLabel *languageError() const { return m_languageError; }
    QPushButton *saveButton() const { return m_save; }

private:
    void showSaving(bool saving);
    void showChoices();
    void showErrors();
    static QCoro::Task<> runSave(QPointer<StudentProfileEditScreen> self);

    StudentProfileEditScreenState *m_state = nullptr;
    QToolButton *m_back = nullptr;
    QLabel *m_name = nullptr;
    QComboBox *m_grade = nullptr;
    QComboBox *m_language = nullptr;
    QLabel *m_gradeError = nullptr;
    QLabel *m_languageError = nullptr;
    QPushButton *m_save = nullptr;
    bool m_checked = false;
};

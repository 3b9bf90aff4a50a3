#pragma once

#include "features/centre/dashboard/create_student_screen_state.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The page that creates a learner on this device: avatar, name, grade, language, birth date, the
// online switch and, for a parent, the centre-approval choice. It closes with {"slug",
// "franchiseId"} after a save; the back move closes it with no result.
class CreateStudentScreen : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString franchiseId READ franchiseId CONSTANT)
public:
    // A date between `first` and `last`, starting on `initial`; none when dismissed.
    using DatePicker = std::function<QCoro::Task<std::optional<QDate>>(QWidget *parent, QDate initial, QDate first,
                                                                      QDate last)>;

    explicit CreateStudentScreen(QString franchiseId, std::optional<qint64> parentId = std::nullopt,
                                 bool offerCentreApproval = false, std::optional<QString> initialName = std::nullopt,
                                 std::optional<QString> initialLanguage = std::nullopt,
                                 std::optional<QString> initialAvatar = std::nullopt, QWidget *parent = nullptr);

    const QString &franchiseId() const { return m_state->inputs().franchiseId; }
    CreateStudentScreenState *state() const { return m_state; }

    // Tests answer the date dialog.
    void setDatePicker(DatePicker picker) { m_datePicker = std::move(picker); }

    QList<QAbstractButton *> avatarButtons() const { return m_avatarButtons; }
    QLineEdit *nameField() const { return m_name; }
    QLabel *nameError() const { return m_nameError; }
    QComboBox *gradeBox() const { return m_grade; }
    // Null unless the approval choice is offered.
    QCheckBox *approvalBox() const { return m_approval; }
    QCheckBox *onlineSwitch() const { return m_online; }
    QComboBox *languageBox() const { return m_language; }
    QPushButton *birthDateButton() const { return m_birthDate; }
    QPushButton *saveButton() const { return m_save; }

private:
    void refresh();
    void checkName();
    static QCoro::Task<> pickBirthDate(QPointer<CreateStudentScreen> self);
    static QCoro::Task<> runSave(QPointer<CreateStudentScreen> self);

    CreateStudentScreenState *m_state = nullptr;
    DatePicker m_datePicker;
    bool m_checked = false;
    bool m_saving = false;
    QList<QAbstractButton *> m_avatarButtons;
    QLineEdit *m_name = nullptr;
    QLabel *m_nameError = nullptr;
    QComboBox *m_grade = nullptr;
    QCheckBox *m_approval = nullptr;
    QCheckBox *m_online = nullptr;
    QComboBox *m_language = nullptr;
    QPushButton *m_birthDate = nullptr;
    QPushButton *m_save = nullptr;
};

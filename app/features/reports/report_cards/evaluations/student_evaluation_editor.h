#pragma once

#include "features/assessments/zentaro_student/zentaro_student_records.h"

#include <QHash>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class DashboardConfirm;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class StudentEvaluationEditorController;
class ZentaroStudentApi;

// The page on which centre staff enter a learner's first evaluation in the school-management
// service, or change one. Pushed on a navigator, it completes with the saved StudentEvaluation, or
// with nothing when left without saving.
class StudentEvaluationEditor : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kContentWidth = 1000;
    static constexpr int kTwoColumnsFrom = 650;
    static constexpr int kColumnGap = 20;

    StudentEvaluationEditor(std::shared_ptr<ZentaroStudentApi> client, QString studentSlug, QString studentName,
                            QString gradeLabel, int grade, std::optional<StudentEvaluation> evaluation = std::nullopt,
                            QWidget *parent = nullptr);
    ~StudentEvaluationEditor() override;

    // The question before leaving with unsaved changes; the real dialogs over the page when none.
    void setDialogs(std::shared_ptr<DashboardConfirm> dialogs);

    StudentEvaluationEditorController *controller() const { return m_controller; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *errorLabel() const { return m_error; }
    QLineEdit *nameInput() const { return m_name; }
    QLabel *nameErrorLabel() const { return m_nameError; }
    QComboBox *languageChoice() const { return m_language; }
    QLineEdit *fieldInput(const QString &key) const;
    QLabel *fieldHint(const QString &key) const;
    QLabel *fieldSuffix(const QString &key) const;
    QLabel *fieldErrorLabel(const QString &key) const;
    QPushButton *saveButton() const { return m_save; }
    QPushButton *backToListButton() const { return m_backToList; }
    QToolButton *backButton() const { return m_back; }
    // The fields stand in this many columns now.
    int columnCount() const { return m_columns; }
    // The width the fields are laid out for (the content's width).
    static int columnsFor(int width, double textScale);

    // The leave flow of the back controls.
    void leave();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct FieldViews
    {
        QWidget *box = nullptr;
        QLineEdit *input = nullptr;
        QLabel *hint = nullptr;
        QLabel *suffix = nullptr;
        QLabel *error = nullptr;
    };

    void render();
    void arrangeColumns();
    void closeWith(std::optional<StudentEvaluation> evaluation);
    QCoro::Task<> askBeforeLeaving();

    StudentEvaluationEditorController *m_controller;
    std::shared_ptr<DashboardConfirm> m_dialogs;
    QToolButton *m_back = nullptr;
    QLabel *m_title = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_error = nullptr;
    QLineEdit *m_name = nullptr;
    QLabel *m_nameError = nullptr;
    QComboBox *m_language = nullptr;
    QHash<QString, FieldViews> m_fields;
    QList<std::pair<QGridLayout *, QStringList>> m_sections;
    QPushButton *m_save = nullptr;
    QProgressBar *m_saving = nullptr;
    QPushButton *m_backToList = nullptr;
    int m_columns = 0;
    bool m_closing = false;
    QString m_shownError;
};

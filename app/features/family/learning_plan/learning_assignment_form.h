#pragma once

#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

// The centre's form for one arcade practice assignment: an edit face (title, game, level,
// language, rounds, message, due day) and a preview face that confirms it. The request id is made
// once when the form opens and kept through edits and previews, so confirming twice within one
// form never names two commands.
class LearningAssignmentForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kTitleLimit = 100;
    static constexpr int kMessageLimit = 400;
    static constexpr int kMostRounds = 20;

    using DatePicker = std::function<QCoro::Task<std::optional<QDate>>(QWidget *parent, QDate initial, QDate first, QDate last)>;

    // `activities`: objects with "gameId" and a non-empty "levels" list. `revision`: the session
    // revision the form belongs to; after a change it shows only the account notice.
    LearningAssignmentForm(QList<QJsonObject> activities, int revision, QWidget *parent = nullptr, DatePicker picker = {});

    // The create command built from the form as it stands.
    QJsonObject body() const;
    // Set when the user confirmed in preview.
    const std::optional<QJsonObject> &command() const { return m_command; }
    const QString &requestId() const { return m_requestId; }
    bool previewing() const;
    const std::optional<QDateTime> &due() const { return m_due; }

private:
    void chooseGame(int index);
    void refresh();
    void showPreview();
    QCoro::Task<> pickDue();
    QString gameLine() const;

    QList<QJsonObject> m_activities;
    DatePicker m_picker;
    QString m_requestId;
    int m_activity = 0;
    std::optional<QDateTime> m_due;
    std::optional<QJsonObject> m_command;

    QStackedWidget *m_faces = nullptr;
    QLabel *m_heading = nullptr;
    QLineEdit *m_title = nullptr;
    QComboBox *m_game = nullptr;
    QComboBox *m_level = nullptr;
    QComboBox *m_language = nullptr;
    QComboBox *m_rounds = nullptr;
    QPlainTextEdit *m_message = nullptr;
    QPushButton *m_dueButton = nullptr;
    QPushButton *m_removeDue = nullptr;
    QPushButton *m_preview = nullptr;
    QPushButton *m_confirm = nullptr;
    QList<QLabel *> m_previewLines;
};

// The catalogue title of a game, or its id when the catalogue has no such game.
QString assignmentGameTitle(const QString &gameId);

#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class ArcadePlayerCreateScreenController;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMessageBox;
class QProgressBar;
class SpaceButton;
class SpaceIconButton;

// One round avatar choice; the chosen one is checked and ringed in gold.
class ArcadeAvatarChoice : public QAbstractButton
{
    Q_OBJECT
public:
    ArcadeAvatarChoice(const QString &path, int position, QWidget *parent = nullptr);
    QString path() const { return m_path; }
    QSize sizeHint() const override { return QSize(84, 84); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_path;
};

// The page on which a parent creates a personal arcade player, or edits or deletes one. Pops
// with true after a save or delete.
class ArcadePlayerCreateScreen : public QWidget
{
    Q_OBJECT
public:
    // Without `player` the page creates a new player.
    ArcadePlayerCreateScreen(qint64 parentId, std::optional<QVariantMap> player = std::nullopt, QWidget *parent = nullptr);

    ArcadePlayerCreateScreenController *controller() const { return m_controller; }
    // The open delete confirmation, if any.
    QMessageBox *deleteDialog() const { return m_deleteDialog; }

    static constexpr int kNameLimit = 40;

private:
    void refresh();
    void rebuildAvatars();
    void startSave();
    void askDelete();

    ArcadePlayerCreateScreenController *m_controller = nullptr;
    SpaceIconButton *m_back = nullptr;
    QHBoxLayout *m_avatarRow = nullptr;
    QList<ArcadeAvatarChoice *> m_avatars;
    QLineEdit *m_name = nullptr;
    QLabel *m_nameError = nullptr;
    QComboBox *m_grade = nullptr;
    QLabel *m_gradeError = nullptr;
    QComboBox *m_language = nullptr;
    SpaceButton *m_save = nullptr;
    QProgressBar *m_progress = nullptr;
    SpaceButton *m_delete = nullptr;
    QPointer<QMessageBox> m_deleteDialog;
};

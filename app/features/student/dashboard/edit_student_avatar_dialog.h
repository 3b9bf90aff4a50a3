#pragma once

#include "features/players/revez/revez_wallet.h"

#include <QDate>
#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// What the avatar and profile dialog hands back on Save; blank texts are none.
struct EditStudentAvatarValues
{
    QString selectedAvatarPath;
    std::optional<QString> name;
    std::optional<QString> level;
    std::optional<QString> language;
    std::optional<QString> birthDate;
    std::optional<QString> schoolGrade;
};

// The dialog in which staff choose a learner's character and edit the learner's name, level,
// learning language, birth date and school grade. A picked avatar item is worn through the
// learner's Revez store; everything else goes back to the caller through onSave, which stores it.
class EditStudentAvatarDialog : public QDialog
{
    Q_OBJECT
public:
    using OnSave = std::function<QCoro::Task<>(EditStudentAvatarValues values)>;
    // The chosen date, or none when the picker was dismissed.
    using DatePicker = std::function<QCoro::Task<std::optional<QDate>>(QWidget *parent, QDate initial, QDate first,
                                                                      QDate last)>;

    static const QString kDefaultAvatar;
    static const QString kDefaultAvatarItem;
    static const QString kEquipFailedText;
    static const QStringList kLevels;
    static const QStringList kLanguages;
    static const QStringList kSchoolGrades;

    EditStudentAvatarDialog(const QString &slug, const std::optional<QString> &avatar, const std::optional<QString> &name,
                            const std::optional<QString> &onlineLevel, const std::optional<QString> &learningLanguage,
                            const std::optional<QString> &birthDate, const std::optional<QString> &schoolGrade,
                            OnSave onSave, QWidget *parent = nullptr, DatePicker datePicker = {});

    QStringList avatarChoices() const { return m_choices; }
    QString avatarPath() const { return m_avatarPath; }
    bool picked() const { return m_picked; }
    bool saving() const { return m_saving; }
    // True once the owned avatars were added (or their reading failed).
    bool ownedAvatarsSettled() const { return m_ownedSettled; }
    QString levelValue() const { return m_levelValue; }
    QString languageText() const { return m_languageText; }
    QString birthDateText() const;
    QString schoolGradeText() const { return m_gradeText; }
    // Empty while no message is shown.
    QString messageText() const;

    QLineEdit *nameField() const { return m_nameField; }
    QComboBox *levelBox() const { return m_levelBox; }
    QComboBox *languageBox() const { return m_languageBox; }
    QComboBox *schoolGradeBox() const { return m_gradeBox; }
    QLineEdit *birthDateField() const { return m_birthDateField; }
    QPushButton *saveButton() const { return m_saveButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    // The character tile showing `path`, or null.
    QWidget *tileFor(const QString &path) const;

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> loadOwnedAvatars();
    QCoro::Task<> pickBirthDate();
    QCoro::Task<> runSave();
    void pick(const QString &path);
    void rebuildTiles();
    void setSaving(bool saving);
    void applyOptions();

    QString m_slug;
    std::optional<QString> m_avatar;
    OnSave m_onSave;
    DatePicker m_datePicker;
    QStringList m_choices;
    QHash<QString, QString> m_avatarItems;
    QString m_avatarPath;
    bool m_picked = false;
    bool m_saving = false;
    bool m_closed = false;
    bool m_ownedSettled = false;
    QString m_levelValue;
    QString m_languageText;
    QString m_gradeText;
    QLineEdit *m_nameField = nullptr;
    QLineEdit *m_birthDateField = nullptr;
    QComboBox *m_levelBox = nullptr;
    QComboBox *m_languageBox = nullptr;
    QComboBox *m_gradeBox = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QLabel *m_message = nullptr;
    QTimer *m_messageTimer = nullptr;
    QWidget *m_strip = nullptr;
    QHBoxLayout *m_stripLayout = nullptr;
};

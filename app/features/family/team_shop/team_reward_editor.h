#pragma once

#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// The form in which a parent creates or edits one of the family's own rewards. It decides nothing
// about the shop: the can-save test and the save hint come from the shop's state and are asked
// again at every details version.
class TeamRewardEditor : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kNameLimit = 80;
    static constexpr int kDescriptionLimit = 500;
    static const QString kDefaultPicture;

    TeamRewardEditor(std::optional<QVariantMap> item, int detailsVersion, std::function<bool()> canSave,
                     std::function<QString()> saveHint, QWidget *parent = nullptr);

    // Rebuilds the save area against the shop's state.
    void setDetailsVersion(int version);
    int detailsVersion() const { return m_detailsVersion; }

    QString visualId() const { return m_visualId; }
    QLineEdit *nameField() const { return m_name; }
    QPlainTextEdit *descriptionField() const { return m_description; }
    QLineEdit *priceField() const { return m_price; }
    QLineEdit *stockField() const { return m_stock; }
    QPushButton *pictureButton() const { return m_pictureButton; }
    QPushButton *saveButton() const { return m_save; }
    // The rule texts shown after the last save press, by field ("name", "price", "stock").
    QString errorOf(const QString &field) const;

    // The fields when they all pass, in order: title, description, price, stock (or null), visualId.
    std::optional<QVariantMap> validate();
    // A whole number written only with digits.
    static std::optional<qint64> wholeNumber(const QString &text);

Q_SIGNALS:
    void saved(const QVariantMap &fields);

private:
    void choosePicture();
    void drawPicture();
    void drawSaveArea();
    void setError(QLabel *label, const QString &text);

    std::function<bool()> m_canSave;
    std::function<QString()> m_saveHint;
    int m_detailsVersion;
    QString m_visualId;
    QLineEdit *m_name;
    QLabel *m_nameCount;
    QLabel *m_nameError;
    QPlainTextEdit *m_description;
    QLabel *m_descriptionCount;
    QLineEdit *m_price;
    QLabel *m_priceError;
    QLineEdit *m_stock;
    QLabel *m_stockError;
    QPushButton *m_pictureButton;
    QWidget *m_saveArea;
    QVBoxLayout *m_saveColumn;
    QPushButton *m_save = nullptr;
};

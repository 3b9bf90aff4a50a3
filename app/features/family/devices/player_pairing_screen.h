#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class ZoriShell;

// "Login as student": a child's own device pairs with the one-use code a parent made, then opens
// the child's home as the only page.
class PlayerPairingScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PlayerPairingScreen(QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *codeField() const { return m_code; }
    QPushButton *enterButton() const { return m_enter; }
    QLabel *errorLabel() const { return m_error; }
    bool busy() const { return m_busy; }

private:
    QCoro::Task<> pair(QString text);
    // Texts in the page's language, enabling from busy.
    void sync();
    QString text(const QString &english) const;

    ZoriShell *m_shell = nullptr;
    QLabel *m_intro;
    QLabel *m_nameLabel;
    QLabel *m_codeLabel;
    QLabel *m_note;
    QString m_failure;
    QLineEdit *m_name;
    QLineEdit *m_code;
    QPushButton *m_enter;
    QLabel *m_error;
    bool m_busy = false;
};

#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;
class UsernamePickScreenController;

// The page on which a family account picks its username. Pushed on the navigator, it closes with
// true once a name was saved; leaving it any other way answers nothing.
class UsernamePickScreen : public QWidget
{
    Q_OBJECT
public:
    explicit UsernamePickScreen(QWidget *parent = nullptr);

    UsernamePickScreenController *controller() const { return m_controller; }

private:
    void render();
    void applySuggestion(const QString &suggestion);
    void closeSaved();

    UsernamePickScreenController *m_controller;
    QLineEdit *m_field = nullptr;
    QPushButton *m_checkButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QProgressBar *m_checkProgress = nullptr;
    QProgressBar *m_saveProgress = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_available = nullptr;
    QLabel *m_suggestionsHeading = nullptr;
    QWidget *m_chips = nullptr;
    QHBoxLayout *m_chipRow = nullptr;
};

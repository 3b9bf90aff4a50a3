#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

// The sheet behind the dashboard's "Add a child": create a game player on this device, connect to a
// Vuvivovo Dered, or close. Each choice runs its action; the sheet does not close itself.
class PlayerStartSheet : public QWidget
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> createPlayer;
        std::function<void()> connectWorld;
        std::function<void()> close;
    };

    explicit PlayerStartSheet(Actions actions, QWidget *parent = nullptr);

    QPushButton *createButton() const { return m_create; }
    QPushButton *connectButton() const { return m_connect; }
    QPushButton *closeButton() const { return m_close; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    Actions m_actions;
    QPushButton *m_create = nullptr;
    QPushButton *m_connect = nullptr;
    QPushButton *m_close = nullptr;
};

#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QPushButton;

// One button per option, in the list's order (a word standing twice gives two buttons), centred
// and wrapped 12 apart; a press runs the action with the option's text.
class ChoiceButtonsPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ChoiceButtonsPanel(std::function<void(const QString &)> onChoice, QWidget *parent = nullptr);

    void setOptions(const QStringList &options);
    const QStringList &options() const { return m_options; }
    QList<QPushButton *> buttons() const { return m_buttons; }

private:
    std::function<void(const QString &)> m_onChoice;
    QStringList m_options;
    QList<QPushButton *> m_buttons;
};

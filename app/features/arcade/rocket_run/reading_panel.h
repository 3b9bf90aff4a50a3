#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

// The passage on show, large and with generous line spacing, on a dark card at most 800 wide,
// with "Done reading" under it on the right.
class ReadingPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ReadingPanel(std::function<void()> onDoneReading, QWidget *parent = nullptr);

    // Shown exactly as given, never as rich text.
    void setPassage(const QString &text);
    QString passage() const;
    QPushButton *doneButton() const { return m_done; }

private:
    class PassageText;

    PassageText *m_text = nullptr;
    QPushButton *m_done = nullptr;
};

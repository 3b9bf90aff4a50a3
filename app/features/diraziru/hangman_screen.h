#pragma once

#include <QVariant>
#include <QWidget>

// The letter-guessing word mystery, stand-alone. It keeps the word list, the learner and the level
// it was opened with; the game itself comes later.
class HangmanScreen : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString hangmanPath READ hangmanPath)
    Q_PROPERTY(QVariant student READ student)
    Q_PROPERTY(QVariant level READ level)
public:
    explicit HangmanScreen(QWidget *parent = nullptr);

    QString hangmanPath() const { return m_hangmanPath; }
    QVariant student() const { return m_student; }
    QVariant level() const { return m_level; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_read = false;
    QString m_hangmanPath;
    QVariant m_student;
    QVariant m_level;
};

#pragma once

#include <QFrame>
#include <QString>

class QLabel;

// The white card a word or letters are flashed in. It keeps its size between flashes by showing a
// pale sparkle while nothing is flashed.
class LessonFlashPanel : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kMinimumHeight = 180;

    // Takes ownership of `custom`, shown instead of the word while showing.
    LessonFlashPanel(bool showing, const QString &word, QWidget *custom = nullptr, QWidget *parent = nullptr);

    bool isShowing() const { return m_showing; }
    // Null unless the word is shown.
    QLabel *wordLabel() const { return m_word; }
    // Null unless nothing is flashed.
    QLabel *sparkle() const { return m_sparkle; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitWord();

    bool m_showing;
    QLabel *m_word = nullptr;
    QLabel *m_sparkle = nullptr;
};

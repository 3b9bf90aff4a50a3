#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

// The first `count` characters of `text` as the reader sees them (grapheme clusters).
QStringList lessonLetters(const QString &text, int count);

// One slot of LessonLetterSlots: a painted box, silent to assistive technology.
class LessonLetterSlot : public QWidget
{
    Q_OBJECT

public:
    explicit LessonLetterSlot(QWidget *parent = nullptr);

    void setLetter(const QString &letter);
    QString letter() const { return m_letter; }
    bool isFilled() const { return !m_letter.isEmpty(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_letter;
};

// One slot per expected letter in a centred wrapping row; the row reads to assistive technology
// as "<count> letters, <filled> filled".
class LessonLetterSlots : public QWidget
{
    Q_OBJECT

public:
    LessonLetterSlots(int count, const QString &text, QWidget *parent = nullptr);

    void setText(const QString &text);
    int count() const { return int(m_slots.size()); }
    int filledCount() const;
    LessonLetterSlot *slotAt(int index) const { return m_slots.at(std::size_t(index)); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Places the slots for `width`; returns the height used.
    int arrange(int width, bool apply) const;

    std::vector<LessonLetterSlot *> m_slots;
};

// The typed-answer panel: prompt, letter slots, the answer field and the submit button. The text
// lives as long as the panel: an activity makes a new panel for a fresh field.
class LessonAnswerPanel : public QWidget
{
    Q_OBJECT

public:
    using ChangeAction = std::function<void(const QString &)>;
    using SubmitAction = std::function<QCoro::Task<>()>;

    struct Options
    {
        int letterCount = 1;
        QString initialText;
        QString prompt;
        QString submitLabel;
        bool autoSubmit = false;
        // The field's own texts follow the lesson's language.
        bool afrikaans = false;
        ChangeAction onChanged;
        SubmitAction onSubmit;
    };

    explicit LessonAnswerPanel(Options options, QWidget *parent = nullptr);

    QString text() const;
    bool isBusy() const { return m_busy; }
    int letterCount() const { return m_letterCount; }

    QLineEdit *field() const { return m_field; }
    QPushButton *submitButton() const { return m_submit; }
    LessonLetterSlots *letterSlots() const { return m_slots; }
    QLabel *counterLabel() const { return m_counter; }

    // Submits unless busy or empty. The submit action's failure reaches the awaiting caller; the
    // button, Enter and auto-submit hand it to the app's error handler.
    QCoro::Task<> submit();

Q_SIGNALS:
    // The panel has redrawn for a new text or busy state.
    void redrawn();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void onEdited(const QString &text);
    void redraw();
    void setBusy(bool busy);

    const int m_letterCount;
    const bool m_autoSubmit;
    const ChangeAction m_onChanged;
    const SubmitAction m_onSubmit;
    const QString m_submitLabel;
    bool m_busy = false;
    // The text after the last accepted edit.
    QString m_shownText;
    QLabel *m_prompt;
    LessonLetterSlots *m_slots;
    QLineEdit *m_field;
    QLabel *m_counter;
    QPushButton *m_submit;
};

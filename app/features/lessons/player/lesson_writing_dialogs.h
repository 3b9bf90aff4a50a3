#pragma once

#include "features/rewards/ledger/rewards/section_reward_feedback.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class FlashSpeedAdjuster;
class LessonResultPanel;
class QComboBox;
class QListWidget;
class QPushButton;

// The words of the writing section, one per row with a box to tick, and the ways on.
class WritingWordsDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Choice { close, openSpelling, completed };

    WritingWordsDialog(const QString &storyLabel, const QStringList &words, bool offerSpelling, QWidget *parent = nullptr);

    // Opens the dialog (deleted once closed) and completes with the choice; closing it any other
    // way is "close".
    static QCoro::Task<Choice> ask(WritingWordsDialog *dialog);

    QListWidget *wordList() const { return m_words; }
    QPushButton *button(const QString &text) const;

private:
    void choose(Choice choice);

    Choice m_choice = Choice::close;
    QListWidget *m_words = nullptr;
};

// The panel that ends the writing section; "Back to lesson", Escape and the close box close it.
class WritingResultDialog : public QDialog
{
    Q_OBJECT

public:
    WritingResultDialog(const SectionRewardFeedback &feedback, int wordCount, QWidget *parent = nullptr);

    static QCoro::Task<> show(WritingResultDialog *dialog);

    LessonResultPanel *panel() const { return m_panel; }

protected:
    void reject() override;

private:
    LessonResultPanel *m_panel = nullptr;
};

// Asks for a flash time (and, with files, a file) before an activity starts.
class FlashTimeDialog : public QDialog
{
    Q_OBJECT

public:
    struct Choice
    {
        QString file;
        int ms = 0;
    };

    // No files: only the time is asked for.
    FlashTimeDialog(const QString &title, const QString &confirmText, int initialMs, const QStringList &files = {},
                    const QString &selectedFile = QString(), QWidget *parent = nullptr);

    // Opens the dialog (deleted once closed); none when it was not confirmed.
    static QCoro::Task<std::optional<Choice>> ask(FlashTimeDialog *dialog);

    FlashSpeedAdjuster *adjuster() const { return m_adjuster; }
    QComboBox *files() const { return m_files; }
    QPushButton *button(const QString &text) const;
    Choice choice() const { return m_choice; }

private:
    Choice m_choice;
    FlashSpeedAdjuster *m_adjuster = nullptr;
    QComboBox *m_files = nullptr;
};

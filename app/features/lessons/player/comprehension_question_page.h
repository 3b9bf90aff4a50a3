#pragma once

#include "features/records/stories/bgp_question.h"

#include <QWidget>

#include <functional>

class QLabel;

// One answer of a comprehension question: the letter in a badge, the text and a radio mark. The
// chosen row is filled and tinted with a 2-unit accent border, the keyboard cursor's row has a
// 1-unit accent border.
class ComprehensionOptionRow : public QWidget
{
    Q_OBJECT

public:
    ComprehensionOptionRow(const BgpOption &option, QWidget *parent = nullptr);

    QString letter() const { return m_letter; }
    QString text() const;
    bool isChosen() const { return m_chosen; }
    bool isHighlighted() const { return m_highlighted; }
    void setMarks(bool chosen, bool highlighted);

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_letter;
    QLabel *m_badge;
    QLabel *m_text;
    QLabel *m_radio;
    bool m_chosen = false;
    bool m_highlighted = false;
};

// The page of one comprehension question: the round's line, the prompt, the options in file order
// and the closing hint. File texts are shown as plain text.
class ComprehensionQuestionPage : public QWidget
{
    Q_OBJECT

public:
    ComprehensionQuestionPage(const BgpQuestion &question, bool afrikaans, bool practice,
                              std::function<void(const QString &letter)> choose, QWidget *parent = nullptr);

    // The chosen letter (may name no option) and the cursor's letter.
    void setMarks(const QString &chosen, const QString &highlighted);

    QLabel *roundLabel() const { return m_round; }
    QLabel *promptLabel() const { return m_prompt; }
    QLabel *hintLabel() const { return m_hint; }
    const QList<ComprehensionOptionRow *> &rows() const { return m_rows; }

private:
    QLabel *m_round;
    QLabel *m_prompt;
    QLabel *m_hint;
    QList<ComprehensionOptionRow *> m_rows;
};

#pragma once

#include <QPushButton>

// "Zode: how Vuvivovo Dereds work" in the language around it; opens the learning-world guide.
// The compact (icon-only) form shows a help icon alone, with the label as its tooltip.
class LearningWorldGuideButton : public QPushButton
{
    Q_OBJECT
public:
    explicit LearningWorldGuideButton(bool compact = false, QWidget *parent = nullptr);

    bool isCompact() const { return m_compact; }
    // The button's words in the language that applies where it sits.
    QString label() const;

private:
    void refresh();

    bool m_compact;
};

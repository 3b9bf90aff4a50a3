/*
 * Keeps a wrapped row of buttons in step with a list of options and hands the text of a pressed
 * one to the action given at construction.
 */
#include "features/arcade/rocket_run/choice_buttons_panel.h"

#include "features/arcade/rocket_run/rocket_run_page.h"
#include "kit/ui/wrap_layout.h"

#include <QPushButton>

ChoiceButtonsPanel::ChoiceButtonsPanel(std::function<void(const QString &)> onChoice, QWidget *parent)
    : QWidget(parent), m_onChoice(std::move(onChoice))
{
    setObjectName(QStringLiteral("ChoiceButtonsPanel"));
    new WrapLayout(this, 12, WrapLayout::LineAlign::centre);
    setMinimumHeight(48);
}

void ChoiceButtonsPanel::setOptions(const QStringList &options)
{
    // The same list again leaves the buttons standing; the same words in another order are
    // rebuilt.
    if (options == m_options && m_buttons.size() == options.size())
        return;
    m_options = options;
    // The pressed button may be the one being replaced: it goes once its click is over.
    for (QPushButton *old : std::as_const(m_buttons)) {
        // Deletion waits for the event loop, so the old button is hidden and taken out of the
        // layout now to free its place.
        old->hide();
        layout()->removeWidget(old);
        old->deleteLater();
    }
    m_buttons.clear();
    for (const QString &option : options) {
        QPushButton *button = rocket_run_page::button(option, this, false);
        button->setObjectName(QStringLiteral("rr-choice"));
        button->setMinimumSize(120, 48);
        layout()->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, option] {
            if (m_onChoice)
                m_onChoice(option);
        });
        m_buttons.append(button);
    }
    updateGeometry();
}

#include "moc_choice_buttons_panel.cpp"

/*
 * Offers the choices of the "Add a child" sheet as three buttons and runs the caller's action for
 * the one clicked. The buttons are created without text; retranslate fills them in, once at the
 * end of the constructor and again from changeEvent. It therefore needs all three buttons to
 * exist.
 */
#include "features/family/presentation/player_start_sheet.h"

#include "features/family/presentation/kit/family_v3_copy.h"
#include "ui/kestrova_language_scope.h"

#include <QEvent>
#include <QPushButton>
#include <QVBoxLayout>

PlayerStartSheet::PlayerStartSheet(Actions actions, QWidget *parent) : QWidget(parent), m_actions(std::move(actions))
{
    auto *column = new QVBoxLayout(this);
    m_create = new QPushButton(this);
    m_create->setObjectName(QStringLiteral("player-start-create"));
    m_connect = new QPushButton(this);
    m_connect->setObjectName(QStringLiteral("player-start-connect"));
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("player-start-close"));
    column->addWidget(m_create);
    column->addWidget(m_connect);
    column->addStretch(1);
    column->addWidget(m_close);

    // Wraps an action in a handler that holds its own copy and does nothing when the action is
    // unset, so callers may leave any of the three empty.
    const auto run = [](const std::function<void()> &action) {
        return [action] {
            if (action)
                action();
        };
    };
    connect(m_create, &QPushButton::clicked, this, run(m_actions.createPlayer));
    connect(m_connect, &QPushButton::clicked, this, run(m_actions.connectWorld));
    connect(m_close, &QPushButton::clicked, this, run(m_actions.close));
    retranslate();
}

void PlayerStartSheet::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Moving the sheet to another parent also refreshes the texts, because the copy is looked up
    // from this widget.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange
        || KestrovaLanguageScope::changesLanguageOf(event))
        retranslate();
}

void PlayerStartSheet::retranslate()
{
    // The two choices are this sheet's own texts; "Close" is the family table's.
    const FamilyV3Copy copy = FamilyV3Copy::of(this);
    // Only these two texts are chosen here, with English for every language other than Afrikaans.
    const bool afrikaans = copy.isAfrikaans();
    m_create->setText(afrikaans ? QStringLiteral("Skep ’n speletjiespeler") : QStringLiteral("Create a game player"));
    m_connect->setText(afrikaans ? QStringLiteral("Koppel aan ’n Leerwêreld")
                                 : QStringLiteral("Connect to a Vuvivovo Dered"));
    m_close->setText(copy.text(QStringLiteral("Close")));
}

/*
 * Shows the username form and redraws it from its controller's state. Button clicks pass the text
 * typed at that moment to the controller's check or save coroutine; the controller answers with
 * changed(), which runs render(), and with saved(), which closes the page. The busy flags,
 * message, availability and suggestions live in the controller, so render() can rebuild the view
 * from them at any time.
 */
#include "screens/username_pick_screen.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "kit/zori/zori_look.h"
#include "screens/username_pick_screen_controller.h"
#include "kit/ui/look_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
const QString kAccent = lookSheet(QStringLiteral("%dashboard.tealBright%"));

// A button whose label gives way to a small busy bar while its request runs.
QPushButton *busyButton(const QString &text, QProgressBar **progress, QWidget *parent)
{
    // The bar lies in a layout inside the button, centred where the label is painted. The caller
    // therefore has to blank the text while the bar shows, as render() does.
    auto *button = new QPushButton(text, parent);
    button->setMinimumHeight(36);
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(8, 0, 8, 0);
    *progress = new QProgressBar(button);
    (*progress)->setRange(0, 0);
    (*progress)->setTextVisible(false);
    (*progress)->setFixedSize(36, 6);
    (*progress)->hide();
    layout->addWidget(*progress, 0, Qt::AlignCenter);
    return button;
}
} // namespace

UsernamePickScreen::UsernamePickScreen(QWidget *parent)
    : QWidget(parent), m_controller(new UsernamePickScreenController(this))
{
    setObjectName(QStringLiteral("UsernamePickScreen"));
    // The sign-in screen's dark look for every control, so no text falls back to the light
    // defaults on the dark page.
    ZoriLook::applyTo(this);

    auto *column = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Pick a username"), this);
    title->setObjectName(QStringLiteral("title"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600; background: transparent;"));
    column->addWidget(title);
    column->addWidget(new QLabel(QStringLiteral("Your username is unique and used for greetings."), this));

    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("username"));
    column->addWidget(m_field);

    auto *buttons = new QHBoxLayout();
    m_checkButton = busyButton(QStringLiteral("Check"), &m_checkProgress, this);
    m_saveButton = busyButton(QStringLiteral("Save"), &m_saveProgress, this);
    buttons->addWidget(m_checkButton, 1);
    buttons->addWidget(m_saveButton, 1);
    column->addLayout(buttons);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setStyleSheet(lookSheet(QStringLiteral("color: %dashboard.warningAmber%;")));
    column->addWidget(m_message);

    m_available = new QLabel(QStringLiteral("Available"), this);
    m_available->setObjectName(QStringLiteral("available"));
    m_available->setStyleSheet(QStringLiteral("color: %1;").arg(kAccent));
    column->addWidget(m_available);

    m_suggestionsHeading = new QLabel(QStringLiteral("Suggestions"), this);
    column->addWidget(m_suggestionsHeading);
    m_chips = new QWidget(this);
    m_chipRow = new QHBoxLayout(m_chips);
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_chips);
    column->addStretch();

    connect(m_checkButton, &QPushButton::clicked, this, [this] { ErrorZone::launch(m_controller->check(m_field->text())); });
    connect(m_saveButton, &QPushButton::clicked, this, [this] { ErrorZone::launch(m_controller->save(m_field->text())); });
    connect(m_controller, &UsernamePickScreenController::changed, this, &UsernamePickScreen::render);
    connect(m_controller, &UsernamePickScreenController::saved, this, &UsernamePickScreen::closeSaved);
    // The controller has not signalled yet, so this first call is what hides the message, the
    // "Available" label and the empty suggestion area.
    render();
}

void UsernamePickScreen::render()
{
    const UsernamePickScreenController &state = *m_controller;
    m_checkButton->setEnabled(!state.checking());
    m_checkButton->setText(state.checking() ? QString() : QStringLiteral("Check"));
    m_checkProgress->setVisible(state.checking());
    m_saveButton->setEnabled(!state.saving());
    m_saveButton->setText(state.saving() ? QString() : QStringLiteral("Save"));
    m_saveProgress->setVisible(state.saving());
    // Style sheet rules that select on a dynamic property are evaluated when a widget is polished.
    // Without the unpolish and polish below, a change of "accent" would not show.
    m_saveButton->setProperty("accent", state.available());
    // Filled once the name is free, a plain text button before.
    m_saveButton->setFlat(!state.available());
    m_saveButton->style()->unpolish(m_saveButton);
    m_saveButton->style()->polish(m_saveButton);

    m_message->setText(state.message().value_or(QString()));
    m_message->setVisible(state.message().has_value());
    m_available->setVisible(state.available());

    // A chip may be the sender of this redraw: it goes once its click is over.
    while (QLayoutItem *item = m_chipRow->takeAt(0)) {
        // The trailing stretch is also an item of this row but has no widget. takeAt() hands over
        // the item alone, so the chip and the item are released separately. Hiding the chip keeps
        // it from lingering beside its successors until the event loop deletes it.
        if (QWidget *chip = item->widget()) {
            chip->hide();
            chip->deleteLater();
        }
        delete item;
    }
    for (const QString &suggestion : state.suggestions()) {
        auto *chip = new QPushButton(suggestion, m_chips);
        chip->setObjectName(QStringLiteral("suggestionChip"));
        chip->setProperty("zoriChip", true);
        // The text is captured by value, so it does not depend on the controller's list when the
        // click comes.
        connect(chip, &QPushButton::clicked, this, [this, suggestion] { applySuggestion(suggestion); });
        m_chipRow->addWidget(chip);
        // A child added to a parent that is already visible starts hidden.
        chip->show();
    }
    m_chipRow->addStretch();
    m_suggestionsHeading->setVisible(!state.suggestions().isEmpty());
    m_chips->setVisible(!state.suggestions().isEmpty());
}

void UsernamePickScreen::applySuggestion(const QString &suggestion)
{
    // The field is filled first because the controller's call redraws the page at once. That call
    // drops the earlier verdict and message but keeps the suggestions, so another chip can still
    // be chosen.
    m_field->setText(suggestion);
    m_controller->applySuggestion();
}

void UsernamePickScreen::closeSaved()
{
    Navigator *navigator = Navigator::of(this);
    // The save may finish after another page was pushed on top or after this one left the
    // navigator. Popping then would close the wrong page.
    if (navigator && Navigator::isMounted(this) && navigator->topPage() == this)
        navigator->pop(QVariant(true));
}

#include "moc_username_pick_screen.cpp"

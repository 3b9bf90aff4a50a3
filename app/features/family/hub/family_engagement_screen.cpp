/*
 * Draws one child's encouragement page out of a FamilyEngagementController and turns clicks into
 * its commands. The controller owns the messages, the busy flag and the pending command; the
 * screen keeps only the child's name, the card group and the root layout. A click launches load(),
 * send() or more(), the controller emits changed(), and rebuild() replaces the whole page. The
 * click handlers change no widget themselves, so the page follows the controller's state alone.
 */
#include "features/family/hub/family_engagement_screen.h"

#include "core/error_zone.h"
#include "kit/family/family_layout_reset.h"
#include "features/family/hub/family_engagement_controller.h"
#include "kit/zori/zori_cards.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_shell.h"
#include "kit/zori/zori_views.h"
#include "kit/ui/plain_label.h"

#include <QJsonArray>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Gives an empty string for a missing key as well as for a value of another type, so callers need
// to test only isEmpty().
QString engagementText(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}
} // namespace

// The signal is connected before load() is launched, so a change emitted while that task starts is
// already drawn. The rebuild() in between draws the controller's starting state, in which busy is
// true.
FamilyEngagementScreen::FamilyEngagementScreen(QString familyId, QString playerId, QString childName, bool kidMode,
                                               QWidget *parent)
    : QWidget(parent)
    , m_childName(std::move(childName))
    , m_controller(new FamilyEngagementController(std::move(familyId), std::move(playerId), kidMode, this))
    , m_group(new ZoriCardGroup(this))
    , m_root(new QVBoxLayout(this))
{
    m_root->setContentsMargins(0, 0, 0, 0);
    connect(m_controller, &FamilyEngagementController::changed, this, &FamilyEngagementScreen::rebuild);
    rebuild();
    ErrorZone::launch(m_controller->load(), this);
}

// Disconnects first: a changed() emitted while the controller closes would otherwise run rebuild()
// on a screen that is being taken down. The controller is a child object and is deleted only after
// this body.
FamilyEngagementScreen::~FamilyEngagementScreen()
{
    disconnect(m_controller, nullptr, this, nullptr);
    m_controller->close();
    m_group->dispose();
}

void FamilyEngagementScreen::rebuild()
{
    resetFamilyLayout(m_root);
    const FamilyEngagementController &state = *m_controller;
    const bool kid = state.kidMode();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setSpacing(14);
    const auto line = [body, column](const QString &text, const QString &name = QString()) {
        column->addWidget(plainLabel(text, body, name));
    };
    // The handler is copied into the connection with the screen as context, so it cannot run once
    // the screen is gone. The button is returned for callers that add an icon or a name.
    const auto action = [this, body, column](const QString &text, bool enabled, auto run) {
        auto *button = new QPushButton(text, body);
        button->setEnabled(enabled);
        connect(button, &QPushButton::clicked, this, run);
        column->addWidget(button);
        return button;
    };

    // A closed controller gets this panel and no buttons at all, not even Refresh, because it is
    // closed for good.
    if (state.closed())
    {
        column->addWidget(new ZoriEmpty(QStringLiteral("Your session changed"),
                                        QStringLiteral("Reopen Family after signing in."), zoriIcon(QStringLiteral("lock")), body));
    }
    else
    {
        line(kid ? QStringLiteral("A little love from home.") : QStringLiteral("A little love goes a long way."));
        line(kid ? QStringLiteral("Messages from your grown-up.") : QStringLiteral("For ") + m_childName);
        if (state.busy())
            line(QStringLiteral("Refreshing encouragement…"));
        if (state.error())
            column->addWidget(new ZoriEmpty(QStringLiteral("A little pause"), *state.error(), zoriIcon(QStringLiteral("cloud_off")), body));
        if (state.notice())
            line(*state.notice(), QStringLiteral("engagement-notice"));
        const QJsonObject &data = state.data();
        // A waiting command blocks new ones because send() repeats the pending command in place of
        // the one it is given: a tap on another preset would send the old message again. Retry and
        // Refresh below depend on busy alone.
        const bool blocked = state.busy() || state.closed() || state.pending().has_value();
        // Only a JSON true counts. A missing object, a missing key or the string "true" compares
        // unequal and leaves the presets out.
        const bool canSend =
            data.value(QStringLiteral("capabilities")).toObject().value(QStringLiteral("familyMessages")) == QJsonValue(true);
        if (!kid && canSend)
        {
            const QJsonObject presets = data.value(QStringLiteral("presets")).toObject();
            // QJsonObject keeps its keys sorted, so the buttons come in key order. The key is what
            // gets sent; the value is only the label.
            for (auto it = presets.begin(); it != presets.end(); ++it)
            {
                const QString preset = it.key();
                QPushButton *chip = action(it.value().toString(), !blocked, [this, preset] {
                    ErrorZone::launch(m_controller->send(QJsonObject{{QStringLiteral("kind"), QStringLiteral("message_send")},
                                                                     {QStringLiteral("preset"), preset}}),
                                      this);
                });
                chip->setIcon(zoriIcon(QStringLiteral("heart")));
                chip->setObjectName(QStringLiteral("engagement-preset-") + preset);
            }
        }
        column->addWidget(new ZoriSection(QStringLiteral("Little messages"), QString(), {}, body));
        const QJsonObject messages = data.value(QStringLiteral("messages")).toObject();
        const QJsonValue items = messages.value(QStringLiteral("items"));
        // When items is missing or is no array, toArray() is empty and no card is drawn.
        for (const QJsonValue &value : items.toArray())
        {
            const QJsonObject message = value.toObject();
            const QString id = engagementText(message, "id");
            const QString text = engagementText(message, "text");
            // A message with the text "Well done" shows it as title and as content. Without text,
            // its own title and description take the two places, and without a title the fixed
            // heading stands in.
            const QString title = !text.isEmpty() ? text
                                  : !engagementText(message, "title").isEmpty() ? engagementText(message, "title")
                                                                        : QStringLiteral("Family encouragement");
            const QString content = !text.isEmpty() ? text : engagementText(message, "description");
            // A null readAt and a missing one both mean unread; a value of any other kind means
            // read.
            const bool unread = message.value(QStringLiteral("readAt")).isNull()
                                || message.value(QStringLiteral("readAt")).isUndefined();
            ZoriExpandableCard::Options options;
            options.status = unread ? QStringLiteral("From your family") : QStringLiteral("Read");
            options.icon = zoriIcon(QStringLiteral("heart"));
            options.kidMode = kid;
            if (kid && unread)
            {
                options.primaryAction = new QPushButton(QStringLiteral("Got it"));
                options.primaryAction->setEnabled(!blocked);
                connect(options.primaryAction, &QPushButton::clicked, this, [this, id] {
                    ErrorZone::launch(m_controller->send(QJsonObject{{QStringLiteral("kind"), QStringLiteral("message_read")},
                                                                     {QStringLiteral("messageId"), id}}),
                                      this);
                });
            }
            // The group is made once in the constructor and outlives the cards, which are new on
            // each rebuild but carry the same message id.
            auto *card = new ZoriExpandableCard(id, title, plainLabel(content, nullptr), m_group, options, body);
            card->setObjectName(QStringLiteral("engagement-message-") + id);
            column->addWidget(card);
        }
        // Needs an array that is really there and empty. Before the first answer items is
        // undefined, and the page must not claim that there are no messages.
        if (items.isArray() && items.toArray().isEmpty())
            column->addWidget(new ZoriEmpty(QStringLiteral("Room for a little kindness"),
                                            QStringLiteral("Encouragement will appear here."), zoriIcon(QStringLiteral("heart")), body));
        if (messages.value(QStringLiteral("nextCursor")).isString())
            action(QStringLiteral("More messages"), !blocked, [this] { ErrorZone::launch(m_controller->more(), this); });
        // Stays enabled while the other commands are blocked, since it is the button that moves a
        // pending command on. The command is read from the controller at click time, not captured
        // when the page is drawn.
        if (state.pending())
            action(QStringLiteral("Retry confirmation"), !state.busy(),
                   [this] { ErrorZone::launch(m_controller->send(*m_controller->pending()), this); });
        action(QStringLiteral("Refresh"), !state.busy(), [this] { ErrorZone::launch(m_controller->load(), this); });
    }
    column->addStretch(1);
    ZoriShell::Options options;
    options.kidMode = kid;
    auto *shell = new ZoriShell(QStringLiteral("Family encouragement"), body, options, this);
    m_root->addWidget(shell);
    // A widget added to a parent that is already visible stays hidden until it is shown, as
    // happens when the page is rebuilt on screen.
    shell->show();
}

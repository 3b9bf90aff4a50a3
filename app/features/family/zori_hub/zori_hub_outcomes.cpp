// The family hub's result panels: "Mission result" once a mission's activity closed or was checked,
// and, in kid mode, the game attempts saved on this device.
#include "features/family/zori_hub/zori_hub.h"

#include "core/error_zone.h"
#include "features/family/zori_hub/zori_controller.h"
#include "features/family/zori_hub/zori_hub_views.h"
#include "kit/family/family_copy.h"
#include "kit/zori/zori_views.h"
#include "kit/zori/zori_colours.h"
#include "kit/ui/look_sheet.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {

// Both accents stay plain QRgb values; the panels convert them with QColor::fromRgba, which keeps
// the alpha byte that the QColor(QRgb) constructor ignores.
constexpr QRgb kZhoGreen = ZoriColour::child;
constexpr QRgb kZhoBlue = ZoriColour::learning;

// The parent owns the button from the start, so callers only place it in a layout and never delete
// it.
QPushButton *zhoButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

// Texts and enabled flags are read once, while the panel is built. Nothing here updates them
// afterwards, so a later state change shows only in a newly built panel.
QWidget *ZoriHub::outcomePanel(QWidget *parent)
{
    ZoriHubState *s = m_state;
    ZoriController *c = s->c;
    // outcomeRow() may return a fresher row than the stored outcomeItem. With no outcome it
    // returns an empty map, which gives a blank title and counts as not approved.
    const QVariantMap row = s->outcomeRow();
    const FamilyCopy copy = FamilyCopy::of(this);
    // The match is exact, so a missing or different status gives the blue accent and the "Check
    // result" button.
    const bool approved = row.value(QStringLiteral("status")).toString() == QLatin1String("APPROVED");
    auto *panel = new ZoriPanel(nullptr, QColor::fromRgba(approved ? kZhoGreen : kZhoBlue), 16, parent);
    panel->setObjectName(QStringLiteral("hub-outcome"));
    QVBoxLayout *column = panel->column();
    // 1. to 7.
    column->addWidget(zoriHubLabel(copy.text(QStringLiteral("Mission result")), QStringLiteral("outcome-heading"), panel,
                                   QStringLiteral("font-weight: 700;")));
    column->addWidget(zoriHubLabel(row.value(QStringLiteral("title")).toString(), QStringLiteral("outcome-title"), panel));
    column->addWidget(zoriHubLabel(s->outcomeRevezLine(copy), QStringLiteral("outcome-revez"), panel));
    column->addWidget(zoriHubLabel(
        copy.text(QStringLiteral("Your game receipt shows this round’s Revez. Normal limits still apply.")),
        QStringLiteral("outcome-receipt"), panel,
        lookSheet(QStringLiteral("font-size: 12px; color: %zori.receiptText%;"))));
    column->addWidget(zoriHubLabel(s->outcomeZoriLine(row, copy), QStringLiteral("outcome-zori"), panel));
    // A row without a usable accuracy value gets no label at all, rather than an empty line.
    if (const std::optional<QString> accuracy = s->outcomeAccuracyLine(row, copy))
        column->addWidget(zoriHubLabel(*accuracy, QStringLiteral("outcome-accuracy"), panel));
    column->addWidget(zoriHubLabel(copy.text(QStringLiteral("Revez for Zoralune Store · Reduz for Family Shop")),
                                   QStringLiteral("outcome-currencies"), panel, QStringLiteral("font-size: 12px;")));
    // 8.
    const QPointer<ZoriHubState> state(s);
    auto *buttons = new QHBoxLayout;
    if (!approved) {
        QPushButton *check = zhoButton(copy.text(QStringLiteral("Check result")), QStringLiteral("outcome-check"), panel);
        // This flag can be out of date by the time of the click, so _checkOutcome tests canAct()
        // again before it does anything.
        check->setEnabled(c->canAct());
        // The row is captured by value, so the click checks the mission this panel shows even if
        // outcomeItem has changed since. Using s as the context object drops the connection when
        // the state is destroyed.
        connect(check, &QPushButton::clicked, s, [state, row] {
            if (state)
                ErrorZone::launch(state->_checkOutcome(row), state);
        });
        buttons->addWidget(check);
    }
    if (s->inputs().onOpenStore) {
        QPushButton *store = zhoButton(copy.text(QStringLiteral("Zoralune Store")), QStringLiteral("outcome-store"), panel);
        // Opening the store does not depend on canAct(); only the lock or a launch in progress
        // disables it.
        store->setEnabled(!c->locked && !s->launching);
        connect(store, &QPushButton::clicked, s, [state] {
            // The callback was present when the button was built, but it is tested again because
            // the inputs may differ by the time of the click.
            if (state && state->inputs().onOpenStore)
                ErrorZone::launch(state->inputs().onOpenStore(), state);
        });
        buttons->addWidget(store);
    }
    // This button has no enabled condition, so the way to the shop stays open while the others are
    // disabled.
    QPushButton *shop = zhoButton(copy.text(QStringLiteral("Family Shop")), QStringLiteral("outcome-shop"), panel);
    connect(shop, &QPushButton::clicked, s, [state] {
        if (state)
            state->_go(QStringLiteral("Rewards"));
    });
    buttons->addWidget(shop);
    QPushButton *done = zhoButton(copy.text(QStringLiteral("Done")), QStringLiteral("outcome-done"), panel);
    connect(done, &QPushButton::clicked, s, [state] {
        if (!state)
            return;
        // The outcome is cleared before the signal, so whoever handles rebuild already sees that
        // there is no result to show.
        state->outcomeItem.reset();
        Q_EMIT state->rebuild();
    });
    buttons->addWidget(done);
    buttons->addStretch(1);
    column->addLayout(buttons);
    return panel;
}

// What this panel offers depends on savedAttempts. One complete attempt gives the "Saved mission
// result" heading and no "Open Zoralune" button; with incomplete attempts only, the heading speaks
// of progress and the button appears if a callback is set.
QWidget *ZoriHub::savedProgressPanel(QWidget *parent)
{
    ZoriHubState *s = m_state;
    ZoriController *c = s->c;
    const FamilyCopy copy = FamilyCopy::of(this);
    auto *panel = new ZoriPanel(nullptr, QColor::fromRgba(kZhoBlue), 16, parent);
    panel->setObjectName(QStringLiteral("hub-saved-progress"));
    panel->column()->addWidget(zoriHubLabel(s->savedProgressHeading(copy), QStringLiteral("saved-heading"), panel,
                                            QStringLiteral("font-weight: 700;")));
    panel->column()->addWidget(zoriHubLabel(s->savedProgressText(copy), QStringLiteral("saved-text"), panel));
    const QPointer<ZoriHubState> state(s);
    auto *buttons = new QHBoxLayout;
    // The label follows syncingSavedResult. _syncSavedResult emits rebuild after setting the flag
    // and again after clearing it, which is when the wording can change.
    QPushButton *check = zhoButton(copy.text(s->syncingSavedResult ? QStringLiteral("Checking saved result…")
                                                                   : QStringLiteral("Check saved result")),
                                   QStringLiteral("saved-check"), panel);
    // These conditions mirror the guard at the top of _syncSavedResult; change both together, or
    // an enabled button could do nothing when clicked.
    check->setEnabled(c->canAct() && !s->syncingSavedResult && !s->launching);
    connect(check, &QPushButton::clicked, s, [state] {
        if (state)
            ErrorZone::launch(state->_syncSavedResult(), state);
    });
    buttons->addWidget(check);
    // A complete attempt leaves nothing to continue in the game, so only the check remains.
    if (!s->savedProgressComplete() && s->inputs().onOpenLearning) {
        QPushButton *open = zhoButton(copy.text(QStringLiteral("Open Zoralune")), QStringLiteral("saved-open-learning"), panel);
        open->setEnabled(!s->launching);
        connect(open, &QPushButton::clicked, s, [state] {
            if (state)
                ErrorZone::launch(state->_openLearning(), state);
        });
        buttons->addWidget(open);
    }
    // The stretch takes the spare width and keeps the buttons together at the leading edge.
    buttons->addStretch(1);
    panel->column()->addLayout(buttons);
    return panel;
}

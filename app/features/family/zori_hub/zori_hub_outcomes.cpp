// The family hub's result panels: "Mission result" once a mission's activity closed or was checked,
// and, in kid mode, the game attempts saved on this device. English only.
#include "features/family/zori_hub/zori_hub.h"

#include "core/error_zone.h"
#include "features/family/zori_hub/zori_controller.h"
#include "features/family/zori_hub/zori_hub_views.h"
#include "kit/zori/zori_views.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {

constexpr QRgb kZhoGreen = 0xFFD4F787;
constexpr QRgb kZhoBlue = 0xFF9BDCFF;

QPushButton *zhoButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

QWidget *ZoriHub::outcomePanel(QWidget *parent)
{
    ZoriHubState *s = m_state;
    ZoriController *c = s->c;
    const QVariantMap row = s->outcomeRow();
    const bool approved = row.value(QStringLiteral("status")).toString() == QLatin1String("APPROVED");
    auto *panel = new ZoriPanel(nullptr, QColor::fromRgba(approved ? kZhoGreen : kZhoBlue), 16, parent);
    panel->setObjectName(QStringLiteral("hub-outcome"));
    QVBoxLayout *column = panel->column();
    // 1. to 7.
    column->addWidget(zoriHubLabel(QStringLiteral("Mission result"), QStringLiteral("outcome-heading"), panel,
                                   QStringLiteral("font-weight: 700;")));
    column->addWidget(zoriHubLabel(row.value(QStringLiteral("title")).toString(), QStringLiteral("outcome-title"), panel));
    column->addWidget(zoriHubLabel(s->outcomeRevezLine(), QStringLiteral("outcome-revez"), panel));
    column->addWidget(zoriHubLabel(QStringLiteral("Your game receipt shows this round’s Revez. Normal limits still apply."),
                                   QStringLiteral("outcome-receipt"), panel, QStringLiteral("font-size: 12px; color: #8B8FA8;")));
    column->addWidget(zoriHubLabel(s->outcomeZoriLine(row), QStringLiteral("outcome-zori"), panel));
    if (const std::optional<QString> accuracy = s->outcomeAccuracyLine(row))
        column->addWidget(zoriHubLabel(*accuracy, QStringLiteral("outcome-accuracy"), panel));
    column->addWidget(zoriHubLabel(QStringLiteral("Revez for Zoralune Store · Reduz for Family Shop"),
                                   QStringLiteral("outcome-currencies"), panel, QStringLiteral("font-size: 12px;")));
    // 8.
    const QPointer<ZoriHubState> state(s);
    auto *buttons = new QHBoxLayout;
    if (!approved) {
        QPushButton *check = zhoButton(QStringLiteral("Check result"), QStringLiteral("outcome-check"), panel);
        check->setEnabled(c->canAct());
        connect(check, &QPushButton::clicked, s, [state, row] {
            if (state)
                ErrorZone::launch(state->_checkOutcome(row), state);
        });
        buttons->addWidget(check);
    }
    if (s->inputs().onOpenStore) {
        QPushButton *store = zhoButton(QStringLiteral("Zoralune Store"), QStringLiteral("outcome-store"), panel);
        store->setEnabled(!c->locked && !s->launching);
        connect(store, &QPushButton::clicked, s, [state] {
            if (state && state->inputs().onOpenStore)
                ErrorZone::launch(state->inputs().onOpenStore(), state);
        });
        buttons->addWidget(store);
    }
    QPushButton *shop = zhoButton(QStringLiteral("Family Shop"), QStringLiteral("outcome-shop"), panel);
    connect(shop, &QPushButton::clicked, s, [state] {
        if (state)
            state->_go(QStringLiteral("Rewards"));
    });
    buttons->addWidget(shop);
    QPushButton *done = zhoButton(QStringLiteral("Done"), QStringLiteral("outcome-done"), panel);
    connect(done, &QPushButton::clicked, s, [state] {
        if (!state)
            return;
        state->outcomeItem.reset();
        Q_EMIT state->rebuild();
    });
    buttons->addWidget(done);
    buttons->addStretch(1);
    column->addLayout(buttons);
    return panel;
}

QWidget *ZoriHub::savedProgressPanel(QWidget *parent)
{
    ZoriHubState *s = m_state;
    ZoriController *c = s->c;
    auto *panel = new ZoriPanel(nullptr, QColor::fromRgba(kZhoBlue), 16, parent);
    panel->setObjectName(QStringLiteral("hub-saved-progress"));
    panel->column()->addWidget(zoriHubLabel(s->savedProgressHeading(), QStringLiteral("saved-heading"), panel,
                                            QStringLiteral("font-weight: 700;")));
    panel->column()->addWidget(zoriHubLabel(s->savedProgressText(), QStringLiteral("saved-text"), panel));
    const QPointer<ZoriHubState> state(s);
    auto *buttons = new QHBoxLayout;
    QPushButton *check = zhoButton(s->syncingSavedResult ? QStringLiteral("Checking saved result…")
                                                         : QStringLiteral("Check saved result"),
                                   QStringLiteral("saved-check"), panel);
    check->setEnabled(c->canAct() && !s->syncingSavedResult && !s->launching);
    connect(check, &QPushButton::clicked, s, [state] {
        if (state)
            ErrorZone::launch(state->_syncSavedResult(), state);
    });
    buttons->addWidget(check);
    if (!s->savedProgressComplete() && s->inputs().onOpenLearning) {
        QPushButton *open = zhoButton(QStringLiteral("Open Zoralune"), QStringLiteral("saved-open-learning"), panel);
        open->setEnabled(!s->launching);
        connect(open, &QPushButton::clicked, s, [state] {
            if (state)
                ErrorZone::launch(state->_openLearning(), state);
        });
        buttons->addWidget(open);
    }
    buttons->addStretch(1);
    panel->column()->addLayout(buttons);
    return panel;
}

/*
 * Turns the mission state into at most one visible child: a waiting card or an award burst. The
 * state is created as a child of the widget, and its changed signal runs redraw(), which reads the
 * state afresh, deletes the child that no longer fits and builds the missing one. Input goes the
 * other way only through the card's button, which starts a check on the state.
 */
#include "features/family/zori_hub/zori_mission_completion.h"

#include "core/error_zone.h"
#include "features/family/zori_hub/zori_award_burst.h"
#include "features/family/zori_hub/zori_controller.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The literals hold UTF-8 characters such as "ê" and "…", so they are decoded explicitly.
QString zmcwText(bool af, const char *english, const char *afrikaans)
{
    return QString::fromUtf8(af ? afrikaans : english);
}

} // namespace

ZoriMissionCompletion::ZoriMissionCompletion(ZoriController *controller, QVariantMap mission, QString learnerId,
                                             QString language, ZoriMissionCompletionState::Retry retry,
                                             std::function<void()> onAward, QWidget *parent, TimerFactory &timers)
    : QWidget(parent),
      m_state(new ZoriMissionCompletionState(controller, std::move(mission), std::move(learnerId), std::move(language),
                                             std::move(retry), std::move(onAward), timers, this)),
      m_timers(timers)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(m_state, &ZoriMissionCompletionState::changed, this, &ZoriMissionCompletion::redraw);
    // start() only connects and queues a check without emitting changed, so the first drawing
    // needs the explicit redraw() below.
    m_state->start();
    redraw();
}

ZoriMissionCompletion::~ZoriMissionCompletion()
{
    // The state is a child and outlives this destructor's body. Disposing it now stops its timers
    // and keeps a check still in flight from emitting changed during teardown.
    m_state->dispose();
}

void ZoriMissionCompletion::redraw()
{
    const bool af = m_state->afrikaans();
    const bool visible = m_state->_current() && m_state->_eligible();
    const bool accepted = visible && m_state->accepted().has_value();
    // The label and the button belong to the card, so deleting it also clears their QPointers.
    if (!visible || accepted) {
        delete m_pending;
        m_pending = nullptr;
    }
    if (!accepted) {
        delete m_burst;
        m_burst = nullptr;
    }
    // Nothing to show takes no space.
    setMaximumHeight(visible ? QWIDGETSIZE_MAX : 0);
    if (!visible)
        return;
    if (accepted) {
        // Built once per award: later changed signals leave the burst alone, so it isn't
        // restarted. The star count and the animate flag are read only here.
        if (!m_burst) {
            m_burst = new ZoriAwardBurst(*m_state->accepted(), m_state->animate(), af, this, m_timers);
            layout()->addWidget(m_burst);
        }
        return;
    }
    if (!m_pending) {
        const ZoriTheme &theme = ZoriLook::theme();
        auto *card = new QFrame(this);
        card->setObjectName(QStringLiteral("zori-completion-pending"));
        // The selector names the object because QLabel is itself a QFrame; a plain QFrame rule
        // would also paint the labels inside.
        card->setStyleSheet(QStringLiteral("QFrame#zori-completion-pending { background: %1; border-radius: 22px; }")
                                .arg(theme.card.name()));
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(18, 16, 18, 16);
        auto *icon = new QLabel(card);
        icon->setPixmap(zoriIcon(QStringLiteral("sparkle")).pixmap(28, 28));
        icon->setAccessibleName(QString());
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *column = new QVBoxLayout;
        auto *title = new QLabel(zmcwText(af, "Your Team planet · Reduz", "Jou Spanplaneet · Reduz"), card);
        title->setObjectName(QStringLiteral("zori-completion-title"));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        m_line = new QLabel(card);
        m_line->setObjectName(QStringLiteral("zori-completion-line"));
        m_line->setWordWrap(true);
        m_check = new QPushButton(zmcwText(af, "Check Reduz", "Gaan Reduz na"), card);
        m_check->setObjectName(QStringLiteral("zori-completion-check"));
        m_check->setMinimumHeight(theme.minButtonHeight);
        // Passing true marks a check asked for by the user, which runs the retry callback first;
        // automatic checks pass false.
        connect(m_check, &QPushButton::clicked, this, [this] { ErrorZone::launch(m_state->_check(true), this); });
        column->addWidget(title);
        column->addWidget(m_line);
        column->addWidget(m_check, 0, Qt::AlignLeft);
        row->addLayout(column, 1);
        m_pending = card;
        layout()->addWidget(card);
    }
    const bool checking = m_state->checking();
    m_line->setText(checking ? zmcwText(af, "Checking your game reward…", "Jou spelbeloning word nagegaan…")
                             : zmcwText(af,
                                        "Reduz not confirmed yet. Your game result stays saved. Connect and check your "
                                        "mission target.",
                                        "Reduz is nog nie bevestig nie. Jou speluitslag bly gestoor. Koppel en gaan jou "
                                        "missiedoel na."));
    // The button is hidden during a check. Otherwise it follows the controller's loading and
    // sending flags, which stay current because the state passes on each controller change as
    // changed.
    m_check->setVisible(!checking);
    m_check->setEnabled(m_state->canCheck());
}

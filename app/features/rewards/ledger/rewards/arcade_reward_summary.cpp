/*
 * Turns the outcome of a finished round into what its result screen shows. The controller holds
 * the arguments and derives the feedback, the icon and the status line from them; the widget only
 * draws these. New arguments go through the widget to the controller, whose changed signal makes
 * the widget read everything again. The feedback is stored, because building it also uses up a
 * round's one celebration, while the icon and the text are worked out on each call.
 */
#include "features/rewards/ledger/rewards/arcade_reward_summary.h"

#include "kit/shared/lesson/lesson_look.h"
#include "features/rewards/ledger/rewards/section_reward_burst.h"
#include "kit/ui/look_sheet.h"

#include <QAccessible>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

ArcadeRewardSummaryController::ArcadeRewardSummaryController(Arguments arguments, QObject *parent)
    : QObject(parent)
    , m_arguments(std::move(arguments))
{
    // No signal is sent here, since nothing can be connected yet; a view has to read the first
    // state by itself.
    recomputeFeedback();
}

void ArcadeRewardSummaryController::setArguments(Arguments arguments)
{
    // Compared before the move below overwrites the old values. Only the round key and the two
    // amounts decide the feedback, so a change of language, reason or notice keeps the present
    // one.
    const bool amountsChanged = arguments.roundKey != m_arguments.roundKey
        || arguments.xpAwarded != m_arguments.xpAwarded || arguments.revezAwardedUnits != m_arguments.revezAwardedUnits;
    m_arguments = std::move(arguments);
    if (amountsChanged)
        recomputeFeedback();
    emit changed();
}

bool ArcadeRewardSummaryController::confirmed() const
{
    return m_arguments.xpAwarded.has_value() && m_arguments.revezAwardedUnits.has_value();
}

void ArcadeRewardSummaryController::recomputeFeedback()
{
    // Without both amounts the feedback of an earlier round or state must not stay on screen.
    if (!confirmed()) {
        m_feedback.reset();
        return;
    }
    const qint64 xp = *m_arguments.xpAwarded;
    const qint64 revez = *m_arguments.revezAwardedUnits;
    bool celebrate = false;
    // Only an award above zero uses up the key. If round "r1" first comes without amounts and then
    // with 20 XP, the second call celebrates; a later change to 25 XP builds new feedback with
    // celebrate false.
    if ((xp > 0 || revez > 0) && !m_celebrated.contains(m_arguments.roundKey)) {
        m_celebrated.insert(m_arguments.roundKey);
        celebrate = true;
    }
    m_feedback = SectionRewardFeedback::earned(QString(), xp, revez, celebrate);
}

bool ArcadeRewardSummaryController::showsBurst() const
{
    // Confirmed amounts of 0 and 0 do give feedback, but no burst.
    return m_feedback && (m_feedback->xpAwarded() > 0 || m_feedback->revezAwardedUnits() > 0);
}

ArcadeRewardSummaryController::StatusIcon ArcadeRewardSummaryController::icon() const
{
    // Pending matters only while an amount is missing. A confirmed 0 XP with 500 units shows
    // Verified; a confirmed 0 and 0 shows Information.
    if (!confirmed() && m_arguments.pending)
        return StatusIcon::CloudUpload;
    return showsBurst() ? StatusIcon::Verified : StatusIcon::Information;
}

QString ArcadeRewardSummaryController::statusText() const
{
    const bool af = m_arguments.afrikaans;
    const auto pick = [af](const char *english, const char *afrikaans) {
        return QString::fromUtf8(af ? afrikaans : english);
    };
    if (!confirmed()) {
        // Tested before the notice, so a round still waiting shows the retry text even when a
        // notice is set too.
        if (m_arguments.pending)
            return pick("Reward confirmation pending. Your saved round will retry when connected.",
                        "Beloning wag op bevestiging. Jou gestoorde rondte probeer weer wanneer jy verbind is.");
        if (m_arguments.notice)
            return *m_arguments.notice;
        return pick("Practice saved \u00B7 no Revez or XP awarded for this round.",
                    "Oefening gestoor \u00B7 geen Revez of XP vir hierdie rondte toegeken nie.");
    }
    // The reason is read only once both amounts are known. A missing or unlisted reason falls
    // through to the plain confirmation at the end.
    const QString reason = m_arguments.reason.value_or(QString());
    if (reason == QLatin1String("capped"))
        return pick("Revez allowance reached. Any XP shown above still counts.",
                    "Revez-limiet bereik. Enige XP hier bo tel steeds.");
    if (reason == QLatin1String("stage_already_rewarded"))
        return pick("This stage already earned its reward. Keep practising!",
                    "Hierdie fase het reeds sy beloning verdien. Hou aan oefen!");
    if (reason == QLatin1String("content_already_rewarded_today"))
        return pick("This activity already earned its reward today. Keep practising!",
                    "Hierdie aktiwiteit het vandag reeds sy beloning verdien. Hou aan oefen!");
    if (reason == QLatin1String("completion_already_processed"))
        return pick("This result was already counted. No extra reward was added.",
                    "Hierdie uitslag is reeds getel. Geen ekstra beloning is bygevoeg nie.");
    if (reason == QLatin1String("unreviewed_loss") || reason == QLatin1String("incomplete_or_abandoned"))
        return pick("Practice saved. This round did not qualify for Revez or XP.",
                    "Oefening gestoor. Hierdie rondte het nie vir Revez of XP gekwalifiseer nie.");
    return pick("Reward confirmed and saved.", "Beloning bevestig en gestoor.");
}

ArcadeRewardSummary::ArcadeRewardSummary(ArcadeRewardSummaryController::Arguments arguments, QWidget *parent,
                                         int flightMs)
    : QWidget(parent)
    , m_controller(new ArcadeRewardSummaryController(std::move(arguments), this))
    , m_burst(new SectionRewardBurst(this, flightMs))
    , m_gap(new QWidget(this))
    , m_icon(new QLabel)
    , m_status(new QLabel)
{
    // A widget rather than layout spacing, so that it can be hidden together with the burst and
    // leaves no empty strip above the panel.
    m_gap->setFixedHeight(12);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("arcadeRewardStatus"));
    panel->setStyleSheet(
        lookSheet(QStringLiteral("#arcadeRewardStatus { background: %lesson.surface%; border-radius: 14px; }")));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    m_icon->setFixedSize(24, 24);
    // Both labels were made without a parent; adding them to the panel's layout makes the panel
    // their owner.
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    // The line can be a caller's notice, which QLabel would otherwise render as rich text if it
    // looked like markup.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    QPalette statusPalette = m_status->palette();
    statusPalette.setColor(QPalette::WindowText, LessonLook::ink());
    m_status->setPalette(statusPalette);
    row->addWidget(m_status, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_burst);
    column->addWidget(m_gap);
    column->addWidget(panel);
    column->addStretch(1);

    connect(m_controller, &ArcadeRewardSummaryController::changed, this, &ArcadeRewardSummary::sync);
    // The controller worked out its state before the connection existed, so the first fill is done
    // by hand. The statusAnnounced sent from this call comes too early for outside listeners.
    sync();
}

void ArcadeRewardSummary::setArguments(ArcadeRewardSummaryController::Arguments arguments)
{
    m_controller->setArguments(std::move(arguments));
}

void ArcadeRewardSummary::sync()
{
    const bool burst = m_controller->showsBurst();
    m_burst->setAfrikaans(m_controller->arguments().afrikaans);
    const auto &feedback = m_controller->feedback();
    // Feedback the burst already has is not handed over again, so a change of language alone does
    // not replace it. An empty feedback is passed on each time.
    if (!feedback || !m_burst->feedback() || !m_burst->feedback()->isSameAs(*feedback))
        m_burst->setFeedback(feedback);
    m_burst->setVisible(burst);
    m_gap->setVisible(burst);

    const auto icon = m_controller->icon();
    // Empty until the first call, which therefore loads an icon; later calls load one only when
    // the status icon changes.
    if (m_shownIcon != icon) {
        m_shownIcon = icon;
        const QString file = icon == ArcadeRewardSummaryController::StatusIcon::CloudUpload ? QStringLiteral("cloud_upload")
            : icon == ArcadeRewardSummaryController::StatusIcon::Verified                  ? QStringLiteral("verified")
                                                                                           : QStringLiteral("info");
        m_icon->setPixmap(QIcon(QStringLiteral(":/assets/images/icons/%1.svg").arg(file)).pixmap(QSize(24, 24)));
    }

    const QString text = m_controller->statusText();
    // The changed signal also comes when nothing differs, so this test keeps the same line from
    // being announced twice.
    if (m_status->text() != text) {
        // Setting the accessible name raises the live region's one NameChanged event; with a
        // name set, QLabel::setText raises none of its own.
        m_status->setAccessibleName(text);
        m_status->setText(text);
        emit statusAnnounced(text);
    }
}

#include "moc_arcade_reward_summary.cpp"

/*
 * Shows the feedback on a section's rewards and builds it anew when a confirmation arrives.
 * setFeedback stores the value, rebuilds, and starts `follow` if a replacement is still on its
 * way; `follow` waits for it and rebuilds again. Each rebuild asks current() which version to show
 * and hands that to the build function. standardArea is a ready area for that purpose: a burst or
 * the pending chips, then a message. SectionPendingRewards works out its texts and visibility from
 * its feedback and language in refresh().
 */
#include "features/lessons/player/presentation/section_reward_feedback_builder.h"

#include "core/error_zone.h"
#include "kit/shared/lesson/lesson_fonts.h"
#include "kit/shared/lesson/lesson_look.h"
#include "features/rewards/ledger/rewards/section_reward_burst.h"
#include "kit/shared/revez_text.h"
#include "kit/ui/look_sheet.h"

#include <QAccessible>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QStringList>
#include <QVBoxLayout>

SectionRewardFeedbackBuilder::SectionRewardFeedbackBuilder(Build build, QWidget *parent)
    : QWidget(parent)
    , m_build(std::move(build))
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void SectionRewardFeedbackBuilder::setFeedback(std::optional<SectionRewardFeedback> feedback)
{
    // Equal feedback changes nothing, so a running `follow` stays valid. Comparing has_value()
    // first makes both dereferences sound: when the two match and `feedback` is set, m_feedback is
    // set too.
    if (feedback.has_value() == m_feedback.has_value() && (!feedback || feedback->isSameAs(*m_feedback)))
        return;
    m_feedback = std::move(feedback);
    // Marks which feedback a wait belongs to. If A got 1 and B then got 2, the wait for A finds 2
    // when it ends and stops without touching B.
    const quint64 generation = ++m_generation;
    rebuild();
    if (!m_feedback)
        return;
    // A replacement that is already done needs no wait, because rebuild() has just shown it
    // through current().
    if (const auto confirmation = m_feedback->replacement(); confirmation && !confirmation->isDone())
        ErrorZone::launch(follow(QPointer<SectionRewardFeedbackBuilder>(this), *confirmation, generation));
}

SectionRewardFeedback SectionRewardFeedbackBuilder::current() const
{
    // m_feedback must be set here; rebuild() checks it before calling. A finished confirmation
    // comes first, then the latest known value, then the feedback as it was given.
    const SectionRewardFeedback &feedback = *m_feedback;
    if (const auto confirmation = feedback.replacement(); confirmation && confirmation->isDone())
        return confirmation->get();
    if (const auto latest = feedback.latest())
        return *latest;
    return feedback;
}

// Works through a QPointer instead of `this`, since the widget may be deleted during the wait. The
// arguments are taken by value so that they live as long as the coroutine.
QCoro::Task<> SectionRewardFeedbackBuilder::follow(QPointer<SectionRewardFeedbackBuilder> self,
                                                   SharedResult<SectionRewardFeedback> confirmation, quint64 generation)
{
    co_await confirmation;
    // The view may have closed, or moved on to another feedback, while the claim ran.
    if (!self || self->m_generation != generation)
        co_return;
    self->rebuild();
}

void SectionRewardFeedbackBuilder::rebuild()
{
    // The old area is deleted at once, not later, so the old and new areas are never in the layout
    // together.
    if (m_area) {
        m_layout->removeWidget(m_area);
        delete m_area.data();
    }
    m_shown.reset();
    if (m_feedback) {
        m_shown = current();
        // A missing build function, or one that returns null, leaves the layout empty; m_shown
        // still holds the feedback.
        m_area = m_build ? m_build(*m_shown) : nullptr;
        if (m_area)
            m_layout->addWidget(m_area);
    }
    // Clearing the feedback counts as a build too. The signal comes last, so a listener finds the
    // new area, m_shown and the count already in place.
    ++m_builds;
    updateGeometry();
    emit rebuilt();
}

// Translates a message piece by piece: "Section saved · Revez limit reached" becomes "Afdeling
// gestoor · Revez-limiet bereik".
QString sectionRewardMessage(const QString &message, bool afrikaans)
{
    if (!afrikaans || message.isEmpty())
        return message;
    // The keys must match a whole piece exactly, full stop and capitals included, so a change of
    // wording at the source needs the same change here.
    static const QHash<QString, QString> parts{
        {QStringLiteral("Section completed"), QStringLiteral("Afdeling voltooi")},
        {QStringLiteral("Original result saved"), QStringLiteral("Oorspronklike uitslag gestoor")},
        {QStringLiteral("Section saved"), QStringLiteral("Afdeling gestoor")},
        {QStringLiteral("Practice only; rewards unavailable."), QStringLiteral("Slegs oefening; geen belonings nie.")},
        {QStringLiteral("Rewards unavailable for this session."),
         QStringLiteral("Belonings is nie vir hierdie sessie beskikbaar nie.")},
        {QStringLiteral("This reward could not be confirmed."), QStringLiteral("Hierdie beloning kon nie bevestig word nie.")},
        {QStringLiteral("This content needs review before rewards can be confirmed."),
         QStringLiteral("Hierdie inhoud moet nagegaan word voordat belonings bevestig kan word.")},
        {QStringLiteral("Saved on this device"), QStringLiteral("Op hierdie toestel gestoor")},
        {QStringLiteral("Syncs automatically"), QStringLiteral("Sinkroniseer outomaties")},
        {QStringLiteral("Revez limit reached"), QStringLiteral("Revez-limiet bereik")},
        {QStringLiteral("Already rewarded today"), QStringLiteral("Vandag reeds beloon")},
        {QStringLiteral("Estimated rewards pending sync"), QStringLiteral("Geskatte belonings wag vir sinkronisering")},
    };
    const QString separator = QStringLiteral(" · ");
    QStringList shown = message.split(separator);
    // A piece that is not in the table stays in English, and the others are still translated.
    for (QString &part : shown)
        part = parts.value(part, part);
    return shown.join(separator);
}

QWidget *SectionRewardFeedbackBuilder::standardArea(const SectionRewardFeedback &feedback, bool afrikaans)
{
    // The area has no parent, so the caller has to place it in a layout or delete it. It can also
    // come back empty, when there is no burst, nothing pending and no message.
    auto *area = new QWidget;
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // The burst goes before the pending chips, so feedback that qualifies for both shows only the
    // burst.
    if (feedback.showsBurst()) {
        auto *burst = new SectionRewardBurst(area);
        burst->setAfrikaans(afrikaans);
        burst->setFeedback(feedback);
        column->addWidget(burst);
    } else if (SectionPendingRewards::isPending(feedback)) {
        auto *pending = new SectionPendingRewards(area);
        pending->setAfrikaans(afrikaans);
        pending->setFeedback(feedback);
        column->addWidget(pending);
    }
    if (!feedback.message().isEmpty()) {
        auto *message = new QLabel(area);
        // Set before the text, so that the message is never read as markup.
        message->setTextFormat(Qt::PlainText);
        message->setText(sectionRewardMessage(feedback.message(), afrikaans));
        message->setWordWrap(true);
        message->setAlignment(Qt::AlignHCenter);
        message->setFont(LessonFonts::font(LessonLook::textFamily(), 15, QFont::Bold, area));
        QPalette palette = message->palette();
        palette.setColor(QPalette::WindowText, LessonLook::success());
        message->setPalette(palette);
        column->addWidget(message);
    }
    return area;
}

namespace {

QPixmap pendingTintedIcon(const QString &path, const QColor &colour, int side)
{
    QPixmap pixmap = QIcon(path).pixmap(QSize(side, side));
    // An icon that cannot be loaded gives a null pixmap, which cannot be painted on, so it is
    // returned as it is.
    if (pixmap.isNull())
        return pixmap;
    QPainter tint(&pixmap);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(pixmap.rect(), colour);
    return pixmap;
}

QWidget *pendingChip(const QPixmap &icon, QLabel *text, QWidget *parent)
{
    auto *chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("pendingChip"));
    // The selector uses the object name because QLabel is itself a QFrame: a rule for QFrame would
    // draw the border around the icon and the text as well.
    chip->setStyleSheet(lookSheet(QStringLiteral("#pendingChip { background: %lesson.veil/0.10%; border: 1px solid "
                                                 "%lesson.veil/0.25%; border-radius: 14px; }")));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 6, 12, 6);
    row->setSpacing(6);
    auto *iconLabel = new QLabel(chip);
    iconLabel->setPixmap(icon);
    iconLabel->setAccessibleName(QString());
    row->addWidget(iconLabel);
    // Adding the label to this row makes the chip its parent, so it is shown and hidden together
    // with the chip.
    row->addWidget(text);
    return chip;
}

} // namespace

SectionPendingRewards::SectionPendingRewards(QWidget *parent)
    : QWidget(parent)
    , m_heading(new QLabel(this))
    , m_xpText(new QLabel(this))
    , m_revezText(new QLabel(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);
    m_heading->setAlignment(Qt::AlignHCenter);
    m_heading->setFont(LessonFonts::font(LessonLook::textFamily(), 14, QFont::Bold, this));
    m_heading->setStyleSheet(QStringLiteral("color: white;"));
    column->addWidget(m_heading);

    for (QLabel *text : {m_xpText, m_revezText}) {
        text->setTextFormat(Qt::PlainText);
        text->setFont(LessonFonts::font(LessonLook::textFamily(), 13, QFont::Bold, this));
        text->setStyleSheet(QStringLiteral("color: white;"));
    }
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addStretch(1);
    chips->addWidget(pendingChip(pendingTintedIcon(QStringLiteral(":/assets/images/icons/sparkle.svg"), LessonLook::success(), 18),
                                 m_xpText, this));
    chips->addWidget(pendingChip(pendingTintedIcon(QStringLiteral(":/assets/images/icons/coin.svg"),
                                                   QColor::fromRgba(LessonColour::pendingCoin), 18),
                                 m_revezText, this));
    chips->addStretch(1);
    column->addLayout(chips);
    // Runs last because it needs the labels and chips in place. With no feedback yet, the widget
    // starts hidden and without height.
    refresh();
}

void SectionPendingRewards::setFeedback(std::optional<SectionRewardFeedback> feedback)
{
    m_feedback = std::move(feedback);
    refresh();
}

void SectionPendingRewards::setAfrikaans(bool afrikaans)
{
    m_afrikaans = afrikaans;
    refresh();
}

bool SectionPendingRewards::isPending(const SectionRewardFeedback &feedback)
{
    // One kind is enough: 0 XP with 5 units counts as pending, and both chips are then shown, the
    // first reading "0 XP pending".
    return feedback.pendingXp() >= 1 || feedback.pendingRevezUnits() >= 1;
}

bool SectionPendingRewards::showsRewards() const
{
    return m_feedback && isPending(*m_feedback);
}

QString SectionPendingRewards::heading() const
{
    return m_afrikaans ? QStringLiteral("Geskatte belonings") : QStringLiteral("Estimated rewards");
}

QString SectionPendingRewards::xpChipText() const
{
    // Without feedback the text is still made, with 0, but refresh() keeps it hidden.
    const qint64 xp = m_feedback ? m_feedback->pendingXp() : 0;
    return QStringLiteral("%1 XP %2").arg(xp).arg(m_afrikaans ? QStringLiteral("hangend") : QStringLiteral("pending"));
}

QString SectionPendingRewards::revezChipText() const
{
    const qint64 units = m_feedback ? m_feedback->pendingRevezUnits() : 0;
    return QStringLiteral("%1 Revez %2")
        .arg(revezText(units), m_afrikaans ? QStringLiteral("hangend") : QStringLiteral("pending"));
}

void SectionPendingRewards::refresh()
{
    // Both setters end here, so feedback and language may be set in either order.
    const bool shows = showsRewards();
    m_heading->setText(heading());
    m_xpText->setText(xpChipText());
    m_revezText->setText(revezChipText());
    // Qt has no live regions: the whole list is one named element that announces its change.
    const QString name = shows ? QStringLiteral("%1: %2, %3").arg(heading(), xpChipText(), revezChipText()) : QString();
    // Setting the same values again is not announced. isVisible() is also false while a parent is
    // hidden, so filling the widget before it is on screen stays silent.
    if (accessibleName() != name) {
        setAccessibleName(name);
        if (shows && isVisible()) {
            QAccessibleEvent event(this, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
    // children() also holds the layout, which the cast skips. Only direct children are switched:
    // the heading and the two chips.
    for (QObject *child : children())
        if (auto *widget = qobject_cast<QWidget *>(child))
            widget->setVisible(shows);
    // Hiding the children is not enough, as the column's margins of 4 above and below would still
    // take up 8.
    setMaximumHeight(shows ? QWIDGETSIZE_MAX : 0);
    updateGeometry();
}

#include "moc_section_reward_feedback_builder.cpp"

/*
 * Shows the XP and Revez earned in one lesson session as a small row of labels, with an optional
 * line for pending amounts. Showing the widget, a progress change for its slug or new inputs lead
 * to refresh(), which starts an asynchronous read. The read stores its totals or a failure flag in
 * the members, and render() turns those into label text and an accessible name. A request counter
 * shared by refresh() and read() makes the newest request win. The widget listens for changes only
 * between its show and hide events.
 */
#include "features/lessons/player/presentation/lesson_earnings_counter.h"
#include "kit/family/family_copy.h"
#include "kit/ui/language_reread.h"

#include "core/error_zone.h"
#include "features/rewards/ledger/progress_changes.h"
#include "kit/shared/lesson/lesson_fonts.h"
#include "kit/shared/lesson/lesson_look.h"
#include "kit/ui/role_alpha.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QLabel *earningsLabel(const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

// Nothing is read here: render() draws the initial totals, and the first show event starts the
// first read.
LessonEarningsCounter::LessonEarningsCounter(const QString &slug, const QString &sessionId,
                                             LessonRewardCoordinator *coordinator, TotalsSource source,
                                             QWidget *parent)
    : QWidget(parent), m_slug(slug), m_sessionId(sessionId), m_coordinator(coordinator), m_source(std::move(source))
{
    const QFont plain = LessonFonts::font(LessonLook::textFamily(), 15, QFont::Normal, this);
    const QFont bold = LessonFonts::font(LessonLook::textFamily(), 15, QFont::Bold, this);
    m_title = earningsLabel(plain, roleAt(LessonColour::veil, 200), this);
    LanguageReread::text(m_title, [title = m_title] { return FamilyCopy::of(title).text(QStringLiteral("Earned this lesson")); });
    m_xp = earningsLabel(bold, LessonLook::success(), this);
    m_revez = earningsLabel(bold, LessonLook::revezGold().lighter(130), this);
    m_unavailableText = earningsLabel(plain, roleAt(LessonColour::veil, 200), this);
    LanguageReread::text(m_unavailableText, [text = m_unavailableText] {
        return FamilyCopy::of(text).text(QStringLiteral("Totals temporarily unavailable"));
    });
    m_pending = earningsLabel(plain, roleAt(LessonColour::veil, 170), this);
    m_pending->setWordWrap(true);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addStretch(1);
    row->addWidget(m_title);
    row->addWidget(m_unavailableText);
    row->addWidget(m_xp);
    row->addWidget(m_revez);
    row->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addLayout(row);
    layout->addWidget(m_pending);
    render();
}

void LessonEarningsCounter::setInputs(const QString &slug, const QString &sessionId,
                                      LessonRewardCoordinator *coordinator)
{
    // Identical inputs return early, so a repeated call neither blanks the figures nor starts
    // another read. The coordinator is compared by pointer.
    if (slug == m_slug && sessionId == m_sessionId && coordinator == m_coordinator)
        return;
    m_slug = slug;
    m_sessionId = sessionId;
    m_coordinator = coordinator;
    // Totals of the previous session are dropped before the new read starts, so they are not shown
    // under the new inputs while it runs.
    m_totals = LessonRewardTotals();
    m_unavailable = false;
    render();
    refresh();
}

LessonEarningsCounter::TotalsSource LessonEarningsCounter::currentSource() const
{
    // A source given to the constructor takes precedence over the coordinator, even after
    // setInputs() changes the latter.
    if (m_source)
        return m_source;
    // Having no coordinator counts as a successful read of empty totals, so the unavailable text
    // stays hidden.
    if (!m_coordinator)
        return [](QString, QString) -> QCoro::Task<LessonRewardTotals> { co_return LessonRewardTotals(); };
    // A copy: the read must not depend on the caller's coordinator living as long as it.
    return [coordinator = *m_coordinator](QString slug, QString sessionId) mutable {
        return coordinator.totals(std::move(slug), std::move(sessionId));
    };
}

void LessonEarningsCounter::refresh()
{
    // Each read carries its own number. If read 4 is still waiting when read 5 starts, m_requests
    // is 5 and the result of read 4 is discarded, whichever finishes first.
    const int request = ++m_requests;
    ErrorZone::launch(read(request, m_slug, m_sessionId, currentSource()));
}

// The parameters are taken by value because the coroutine outlives the call: its frame keeps the
// strings and the source, with any coordinator copy inside it, alive across the wait.
QCoro::Task<> LessonEarningsCounter::read(int request, QString slug, QString sessionId, TotalsSource source)
{
    // The widget may be destroyed while the read is suspended; the guarded pointer then becomes
    // null.
    QPointer<LessonEarningsCounter> self(this);
    LessonRewardTotals totals;
    bool failed = false;
    try {
        totals = co_await source(std::move(slug), std::move(sessionId));
    } catch (...) {
        // Only a flag is set here, so that a failure passes the same staleness check below as a
        // result does.
        failed = true;
    }
    // The null test must come first, since m_requests belongs to the widget. After this point
    // members are reached through self.
    if (!self || request != self->m_requests)
        co_return;
    if (failed) {
        // The last good totals stay in m_totals but are hidden by render() until a later read
        // succeeds.
        self->m_unavailable = true;
    } else {
        self->m_totals = totals;
        self->m_unavailable = false;
    }
    self->render();
}

void LessonEarningsCounter::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A live connection means the widget is already listening; connecting again would run
    // refresh() twice per change.
    if (m_subscription)
        return;
    m_subscription = connect(&ProgressChanges::instance(), &ProgressChanges::changed, this,
                             [this](const QString &studentId) {
                                 if (studentId == m_slug)
                                     refresh();
                             });
    // Changes made while it was away were not heard: read again on every return.
    refresh();
}

void LessonEarningsCounter::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A read already under way is not cancelled and still updates the labels while hidden.
    disconnect(m_subscription);
    m_subscription = {};
}

QString LessonEarningsCounter::shownText() const
{
    QStringList parts;
    // isHidden() tests the label's own flag, not whether it is on screen, so the text is right
    // even before the parent is shown.
    for (const QLabel *label : {m_title, m_unavailableText, m_xp, m_revez, m_pending}) {
        if (!label->isHidden() && !label->text().isEmpty())
            parts << label->text();
    }
    return parts.join(QLatin1Char(' '));
}

void LessonEarningsCounter::render()
{
    m_unavailableText->setHidden(!m_unavailable);
    m_xp->setHidden(m_unavailable);
    m_revez->setHidden(m_unavailable);
    m_xp->setText(QStringLiteral("%1 XP").arg(m_totals.xp));
    m_revez->setText(m_totals.revezLabel() + QStringLiteral(" Revez"));
    QString pending;
    // Pending amounts appear only with at least one pending section. Two sections with 15 XP
    // pending give the estimate line; two sections with no XP or Revez give "2 pending".
    if (!m_unavailable && m_totals.pendingSections > 0) {
        pending = m_totals.pendingXp > 0 || m_totals.pendingRevezUnits > 0
                      ? QStringLiteral("Estimated pending: +%1 XP · +%2 Revez")
                            .arg(m_totals.pendingXp)
                            .arg(m_totals.pendingRevezLabel())
                      : QStringLiteral("%1 pending").arg(m_totals.pendingSections);
    }
    m_pending->setText(pending);
    m_pending->setHidden(pending.isEmpty());

    // One live region: assistive technology reads the whole counter again when it changes.
    const QString text = shownText();
    // Comparing first keeps a refresh that changes nothing from being announced again. The labels
    // must be up to date by now, as shownText() reads them.
    if (accessibleName() != text) {
        setAccessibleName(text);
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

#include "moc_lesson_earnings_counter.cpp"

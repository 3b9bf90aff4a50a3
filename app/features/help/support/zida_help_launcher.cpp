/*
 * Builds a pill button with an avatar and, for the launcher that claims the greeting, a speech
 * bubble beside it. The pill and the bubble's question button both go through launchOpen() to
 * open(), which ends the greeting, marks the launcher busy and awaits the given callback. The
 * timer, the close button and open() share dismiss(). Texts, width and mask depend on one another:
 * setMaxWidth() writes the texts before it measures the pill, and the mask follows the resulting
 * geometry.
 */
#include "features/help/support/zida_help_launcher.h"

#include "core/error_zone.h"
#include "features/help/support/yarla_icons.h"
#include "features/help/support/zida_avatar.h"
#include "kit/family/family_copy.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/layout_button.h"
#include "kit/ui/text_scale.h"
#include "kit/shared/help/help_colours.h"
#include "kit/ui/look_sheet.h"
#include "kit/ui/tinted_icon.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Plain text keeps markup in a translation from being interpreted. The object name matters beyond
// styling, because updateTexts() finds the pill's labels by it.
QLabel *launcherText(const QString &text, const char *name, int pixels, bool bold, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QString::fromLatin1(name));
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

} // namespace

ZidaGreetingSession &ZidaGreetingSession::shared()
{
    static ZidaGreetingSession s_session;
    return s_session;
}

// The claim is made while a launcher is constructed, so one that is built but not shown still uses
// up the greeting.
bool ZidaGreetingSession::claim()
{
    if (m_claimed)
        return false;
    m_claimed = true;
    return true;
}

ZidaHelpLauncher::ZidaHelpLauncher(OnTap onTap, CoachmarkTarget buttonKey, bool compact, int maxWidth, QWidget *parent,
                                   TimerFactory &timers)
    : QWidget(parent), m_onTap(std::move(onTap)), m_compact(compact), m_maxWidth(maxWidth),
      m_greeting(ZidaGreetingSession::shared().claim())
{
    setObjectName(QStringLiteral("zida-help-launcher"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // Sized from its avatar and labels.
    m_button = new LayoutButton(this);
    m_button->setObjectName(QStringLiteral("zida-help-button"));
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setStyleSheet(lookSheet(QStringLiteral(
        "#zida-help-button { border-radius: 24px; border: 1px solid %help.launcherBorder%;"
        " background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %help.launcherTop%, stop:1 %help.deep%); }"
        "#zida-help-button:pressed { background: %help.night%; }"
        "#zida-help-button QLabel { color: white; background: transparent; }")));
    auto *row = new QHBoxLayout(m_button);
    row->setContentsMargins(6, 4, 14, 4);
    row->setSpacing(8);
    m_avatar = new ZidaAvatar(compact ? 50 : 68, m_greeting, false, true, m_button);
    row->addWidget(m_avatar);
    // Title and subtitle share one container, so that updateLabelVisibility() can hide them
    // together.
    m_label = new QWidget(m_button);
    auto *texts = new QVBoxLayout(m_label);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    texts->addWidget(launcherText(QString(), "zida-help-title", 14, true, m_label));
    if (!compact)
        texts->addWidget(launcherText(QString(), "zida-help-subtitle", 11, false, m_label));
    row->addWidget(m_label);
    auto *icon = new QLabel(m_button);
    icon->setObjectName(QStringLiteral("zida-help-icon"));
    // The symbol in the pill's white, never its own dark ink on the purple.
    icon->setPixmap(tintedIconPixmap(QIcon(QStringLiteral(":/assets/images/icons/help.svg")), 22, Qt::white, devicePixelRatioF()));
    row->addWidget(icon);
    // Lets presses on the avatar, texts and icon fall through to the button. The loop reaches just
    // the children that exist by now, so a child added to the pill later needs the attribute too.
    for (QWidget *child : m_button->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_button, &QPushButton::clicked, this, &ZidaHelpLauncher::launchOpen);
    if (buttonKey)
        buttonKey->attach(m_button);

    // Needed before the lines below, which place the bubble, and before setMaxWidth(), which
    // writes into its labels.
    buildBubble();
    // A compact launcher has the bubble below the pill, a full one above it. buildBubble() picks
    // the bubble's sharp corner to match, so the two must change together.
    if (compact) {
        column->addWidget(m_button, 0, Qt::AlignRight);
        column->addWidget(m_bubble);
    } else {
        column->addWidget(m_bubble);
        column->addWidget(m_button, 0, Qt::AlignRight);
    }
    m_bubble->setVisible(m_greeting);
    // The labels were created empty; this call fills them and sets the first width.
    setMaxWidth(maxWidth);
    updateLabelVisibility();

    // Built before it is placed: it reads its page's language when shown, and again on a change.
    LanguageReread::watch(this, [this] { setMaxWidth(m_maxWidth); });

    // The timer runs just for a launcher that shows the greeting; the handle is kept so that
    // dismiss() can reset it.
    if (m_greeting)
        m_dismissal = timers.singleShot(kGreetingTime, [this] { dismiss(); });
}

void ZidaHelpLauncher::buildBubble()
{
    m_bubble = new QFrame(this);
    m_bubble->setObjectName(QStringLiteral("zida-greeting"));
    // The corner nearest the right-aligned pill gets a radius of 4px instead of 22px: top right
    // when the bubble hangs below, bottom right when it sits above.
    const QString sharp = m_compact ? QStringLiteral("border-top-right-radius") : QStringLiteral("border-bottom-right-radius");
    m_bubble->setStyleSheet(
        lookSheet(QStringLiteral("#zida-greeting { background: white; border: 1px solid %help.line%;"
                                 " border-radius: 22px; %1: 4px; }"
                                 "#zida-greeting QLabel { color: %help.ink%; background: transparent; }"))
            .arg(sharp));
    auto *column = new QVBoxLayout(m_bubble);
    column->setContentsMargins(16, 12, 10, 12);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    m_bubbleTitle = launcherText(QString(), "zida-greeting-title", 15, true, m_bubble);
    m_bubbleTitle->setWordWrap(true);
    top->addWidget(m_bubbleTitle, 1);
    auto *close = new QToolButton(m_bubble);
    close->setObjectName(QStringLiteral("zida-greeting-close"));
    close->setIcon(yarlaIcon(YarlaIcon::close, QColor::fromRgba(HelpColour::deep)));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &ZidaHelpLauncher::dismiss);
    top->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(top);
    m_bubbleText = launcherText(QString(), "zida-greeting-text", 13, false, m_bubble);
    m_bubbleText->setWordWrap(true);
    column->addWidget(m_bubbleText);
    m_bubbleAsk = new QPushButton(QIcon(QStringLiteral(":/assets/images/icons/chat.svg")), QString(), m_bubble);
    m_bubbleAsk->setObjectName(QStringLiteral("zida-greeting-ask"));
    m_bubbleAsk->setFlat(true);
    m_bubbleAsk->setCursor(Qt::PointingHandCursor);
    m_bubbleAsk->setStyleSheet(
        lookSheet(QStringLiteral("#zida-greeting-ask { color: %help.deep%; font-weight: bold; text-align: left;"
                                 " border: none; padding: 4px 2px; }")));
    connect(m_bubbleAsk, &QPushButton::clicked, this, &ZidaHelpLauncher::launchOpen);
    column->addWidget(m_bubbleAsk, 0, Qt::AlignLeft);
}

void ZidaHelpLauncher::setMaxWidth(int maxWidth)
{
    // Stored as given, before clamping, because the language watcher passes it in again. With 400
    // the column becomes 280 wide, unless the pill needs more, while maxWidth() still returns 400.
    m_maxWidth = maxWidth;
    // The texts first: the pill is measured with its labels.
    updateTexts();
    // Never narrower than the pill: a narrow place squeezes the greeting's column, not the pill.
    setFixedWidth(std::max(std::clamp(maxWidth, 0, kMaxColumnWidth), m_button->sizeHint().width()));
    updateGeometry();
}

void ZidaHelpLauncher::updateTexts()
{
    // Follows the requested width, not the final one: at 219 the short wording is used even if a
    // wide pill stretches the column past 220.
    const bool wide = m_maxWidth >= kWideGreeting;
    const FamilyCopy copy = FamilyCopy::of(this);
    // The English sentence is what FamilyCopy gets to look up, and fromUtf8() keeps its curly
    // quotes and dots intact.
    const auto said = [&copy](const char *english) { return copy.text(QString::fromUtf8(english)); };
    m_button->setToolTip(said("How To · Chat with Zode"));
    m_button->setAccessibleName(said("Ask Zode"));
    if (auto *title = m_label->findChild<QLabel *>(QStringLiteral("zida-help-title")))
        title->setText(said("Ask Zode"));
    // A compact pill has no subtitle, so the search may find nothing.
    if (auto *subtitle = m_label->findChild<QLabel *>(QStringLiteral("zida-help-subtitle")))
        subtitle->setText(said("Your robot buddy"));
    if (auto *close = m_bubble->findChild<QToolButton *>(QStringLiteral("zida-greeting-close"))) {
        close->setToolTip(said("Dismiss Zode’s greeting"));
        close->setAccessibleName(close->toolTip());
    }
    m_bubbleTitle->setText(said(wide ? "Beep boop! I’m Zode." : "Hi, I’m Zode!"));
    m_bubbleText->setText(said(wide ? "I travel with Yarla. Need a hand on your adventure?" : "Yarla’s robot buddy. Here to help!"));
    m_bubbleAsk->setText(said(wide ? "Got a question?" : "Ask me"));
}

void ZidaHelpLauncher::updateLabelVisibility()
{
    // A compact pill gives its room to the avatar once large text would not fit.
    m_label->setVisible(!m_compact || textScaleFactor(this) * 14 <= 18);
}

void ZidaHelpLauncher::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The text scale is read again here, since the first reading was made in the constructor,
    // before the widget was shown.
    updateLabelVisibility();
    updateMask();
}

void ZidaHelpLauncher::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateMask();
}

void ZidaHelpLauncher::updateMask()
{
    // The column is wider than the pill: the screen stays clickable beside it.
    QRegion shown(m_button->geometry());
    // isVisibleTo() ignores whether the launcher itself is on screen yet, so a bubble that will
    // appear with it is already counted.
    if (m_bubble->isVisibleTo(this))
        shown += m_bubble->geometry();
    setMask(shown);
}

// May be called repeatedly, whether by the timer, the close button or open(). After the first time
// it finds m_greeting false and changes nothing more than the timer handle.
void ZidaHelpLauncher::dismiss()
{
    m_dismissal.reset();
    if (!m_greeting)
        return;
    m_greeting = false;
    m_bubble->hide();
    // Brings the avatar to rest, even in the middle of its greeting.
    m_avatar->setGreeting(false);
    // Must follow hide(), or the mask would still cover the bubble's area and take clicks there.
    updateMask();
}

void ZidaHelpLauncher::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    // The avatar holds still while the callback runs. Listeners to busyChanged() see the flag and
    // the avatar already updated.
    m_avatar->setAnimated(!busy);
    Q_EMIT busyChanged(busy);
}

void ZidaHelpLauncher::launchOpen()
{
    // A clicked signal cannot await a task, so the coroutine is handed to ErrorZone.
    ErrorZone::launch(open(), this);
}

QCoro::Task<> ZidaHelpLauncher::open()
{
    // A second press while the first is still running ends here without waiting for it.
    if (m_busy)
        co_return;
    dismiss();
    setBusy(true);
    // The launcher may be deleted while the callback is awaited, so its members are reached
    // through this pointer afterwards.
    QPointer<ZidaHelpLauncher> self(this);
    // A local copy keeps the callable and what it captured alive until the coroutine ends, even if
    // the launcher goes first.
    const OnTap tap = m_onTap;
    std::exception_ptr failure;
    try {
        if (tap)
            co_await tap();
    } catch (...) {
        // The exception is held back so that busy is cleared before the caller sees the failure;
        // otherwise one failed call would block later presses.
        failure = std::current_exception();
    }
    if (self)
        self->setBusy(false);
    if (failure)
        std::rethrow_exception(failure);
}

#include "moc_zida_help_launcher.cpp"

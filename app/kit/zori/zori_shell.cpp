/*
 * The constructor builds the bar, the centred column and the optional rail and bottom bar once;
 * refresh() then sets everything that depends on the window's size, the text scale, the language
 * or the navigator. It runs at the end of construction and again on resize, show and language
 * change, so it must give the same result when called repeatedly. setTitle() and replaceBody()
 * change their own part directly, without a refresh.
 */
#include "kit/zori/zori_shell.h"

#include "kit/family/family_copy.h"
#include "kit/zori/zori_backdrop.h"
#include "kit/zori/zori_look.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "platform/routing/navigator.h"
#include "kit/ui/clamped_label.h"
#include "kit/ui/desktop_workspace.h"
#include "kit/ui/kestrova_language_picker.h"
#include "kit/ui/kestrova_language_scope.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/text_scale.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

ZoriShell::ZoriShell(QString title, QWidget *body, Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_body(body)
{
    setObjectName(QStringLiteral("zori-shell"));
    ZoriLook::applyTo(this);
    const ZoriTheme &theme = ZoriLook::theme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("zori-shell-bar"));
    auto *row = new QHBoxLayout(m_bar);
    row->setContentsMargins(12, 4, 12, 4);
    row->setSpacing(8);
    if (m_options.showBack) {
        m_back = new QToolButton(m_bar);
        m_back->setObjectName(QStringLiteral("zori-shell-back"));
        m_back->setIcon(LessonIcons::arrowBack(theme.text));
        m_back->setAutoRaise(true);
        m_back->setMinimumSize(48, 48);
        m_back->setToolTip(QStringLiteral("Back"));
        m_back->setAccessibleName(QStringLiteral("Back"));
        // The navigator is looked up at click time, since the shell may be placed under one after
        // construction. With neither a callback nor a navigator the click does nothing.
        connect(m_back, &QToolButton::clicked, this, [this] {
            if (m_options.onBack) {
                m_options.onBack();
            } else if (Navigator *navigator = Navigator::of(this)) {
                navigator->maybePop();
            }
        });
        row->addWidget(m_back);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_eyebrow = plainLabel(QString(), m_bar, QStringLiteral("zori-shell-eyebrow"));
    m_eyebrow->setWordWrap(false);
    const QColor accent = m_options.kidMode ? theme.child : theme.accent;
    m_eyebrow->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; letter-spacing: 2px;").arg(accent.name()));
    texts->addWidget(m_eyebrow);
    m_title = new ClampedLabel(title, 2, m_bar);
    m_title->setObjectName(QStringLiteral("zori-shell-title"));
    m_title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    m_title->setAccessibleName(title);
    texts->addWidget(m_title);
    row->addLayout(texts, 1);
    for (QWidget *action : std::as_const(m_options.actions)) {
        action->setParent(m_bar);
        row->addWidget(action);
    }
    row->addWidget(new KestrovaLanguagePicker(m_bar));
    outer->addWidget(m_bar);

    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("zori-shell-column"));
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_options.header)
        column->addWidget(m_options.header);
    if (m_body)
        column->addWidget(m_body, 1);
    auto *centre = new QWidget;
    auto *centring = new QHBoxLayout(centre);
    centring->setContentsMargins(0, 0, 0, 0);
    // The column takes the width up to its limit; the stretches share what is left.
    centring->addStretch(1);
    // With stretches of 1:1000:1, a centre 900 wide gives the column about 898. At 1200 with a
    // limit of 980, the column stops at 980 and each side gets 110.
    centring->addWidget(m_column, 1000);
    centring->addStretch(1);
    m_workspace = new DesktopWorkspace(centre, m_options.rail, m_options.rail != nullptr);
    outer->addWidget(new ZoriBackdrop(m_workspace, this), 1);
    if (m_options.bottomBar)
        outer->addWidget(m_options.bottomBar);
    refresh();
}

int ZoriShell::toolbarHeightFor(int availableHeight, double textScale)
{
    const bool shortPage = availableHeight < kShortPageHeight;
    if (shortPage || textScale <= 1.3)
        return 56;
    // Above scale 1.3 the height follows the text: 1.5 gives 108 and 2.0 gives 144, while 2.5
    // would give 180 and is held at 156.
    return std::clamp(int(std::lround(72 * textScale)), 56, 156);
}

QString ZoriShell::title() const
{
    return m_title->fullText();
}

void ZoriShell::setTitle(const QString &title)
{
    m_title->setFullText(title);
    m_title->setAccessibleName(title);
}

QString ZoriShell::eyebrowText() const
{
    return m_eyebrow->isHidden() ? QString() : m_eyebrow->text();
}

// The new body goes to the end of the column, which keeps it below the header. The old one leaves
// hidden and without a parent, so the caller must delete or reuse it; the result is null when
// there was none or it has already been destroyed.
QWidget *ZoriShell::replaceBody(QWidget *body)
{
    QWidget *previous = m_body;
    auto *column = static_cast<QVBoxLayout *>(m_column->layout());
    if (previous) {
        column->removeWidget(previous);
        previous->hide();
        previous->setParent(nullptr);
    }
    m_body = body;
    if (body) {
        column->addWidget(body, 1);
        // A widget added to a parent that is already visible stays hidden until it is shown.
        body->show();
    }
    return previous;
}

int ZoriShell::columnMaxWidth() const
{
    return m_column->maximumWidth();
}

bool ZoriShell::railShown() const
{
    return m_options.rail && !m_options.rail->isHidden();
}

bool ZoriShell::bottomBarShown() const
{
    return m_options.bottomBar && !m_options.bottomBar->isHidden();
}

void ZoriShell::refresh()
{
    const QWidget *window = this->window();
    const int windowHeight = window && window != this ? window->height() : height();
    const int available = windowHeight - ZoriLook::bottomInset(this);
    // A height of zero means there is no size to judge yet, so the page counts as tall. The limit
    // is strict: 649 available is short, 650 is not.
    const bool shortPage = windowHeight > 0 && available < kShortPageHeight;
    const double scale = textScaleFactor(this);

    const QString fallback = m_options.kidMode ? QStringLiteral("Kestrova · Player") : QStringLiteral("Kestrova · My Team");
    // An eyebrow set to an empty string stays empty; the fallback is for an unset one.
    m_eyebrow->setText(FamilyCopy::of(this).text(m_options.eyebrow.value_or(fallback)));
    m_eyebrow->setHidden(shortPage);
    m_title->setMaxLines(shortPage ? 1 : 2);
    m_bar->setFixedHeight(toolbarHeightFor(windowHeight > 0 ? available : kShortPageHeight, scale));

    const bool wide = desktopWorkspaceAvailable(this);
    // The caller's maxWidth counts on a wide window without a rail; with a rail the limit is 1440,
    // and on a narrow window 980.
    m_column->setMaximumWidth(wide ? (m_options.rail ? kWideRailWidth : m_options.maxWidth) : kNarrowWidth);
    // True when the rail's state differs from the wanted one, so a resize that changes nothing
    // posts no layout request. Posting lets the current event finish before the workspace lays out
    // again.
    if (m_options.rail && m_options.rail->isHidden() == wide) {
        m_options.rail->setVisible(wide);
        QCoreApplication::postEvent(m_workspace, new QEvent(QEvent::LayoutRequest));
    }
    // When both are given, the bar and the rail replace each other; a wide window without a rail
    // keeps its bar.
    if (m_options.bottomBar)
        m_options.bottomBar->setVisible(!(wide && m_options.rail));
    // A caller's own onBack keeps the button visible, whatever the navigator can do.
    if (m_back && !m_options.onBack) {
        const Navigator *navigator = Navigator::of(this);
        m_back->setVisible(navigator && navigator->canPop());
    }
}

void ZoriShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refresh();
}

void ZoriShell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

void ZoriShell::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || KestrovaLanguageScope::changesLanguageOf(event))
        refresh();
}

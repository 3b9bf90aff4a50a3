#include "features/family/zori/zori_shell.h"

#include "features/family/zori/zori_backdrop.h"
#include "features/family/zori/zori_look.h"
#include "features/shared/lesson/lesson_icons.h"
#include "platform/routing/navigator.h"
#include "ui/kestrova_copy.h"
#include "ui/kestrova_language_scope.h"
#include "ui/kestrova_language_picker.h"
#include "ui/plain_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Child pages use the child accent, the family side the Zori accent.
constexpr QRgb kZoriShellChildAccent = 0xFFD4F787;
constexpr QRgb kZoriShellAccent = 0xFFB6A0FF;
} // namespace

ZoriShell::ZoriShell(QString title, QWidget *body, Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_body(body)
{
    setObjectName(QStringLiteral("zori-shell"));
    ZoriLook::applyTo(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("zori-shell-bar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    if (m_options.showBack) {
        m_back = new QToolButton(bar);
        m_back->setObjectName(QStringLiteral("zori-shell-back"));
        m_back->setIcon(LessonIcons::arrowBack(ZoriLook::theme().text));
        m_back->setAutoRaise(true);
        m_back->setMinimumSize(48, 48);
        m_back->setToolTip(QStringLiteral("Back"));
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
    m_eyebrow = plainLabel(QString(), bar, QStringLiteral("zori-shell-eyebrow"));
    m_eyebrow->setWordWrap(false);
    const QColor accent = QColor::fromRgba(m_options.kidMode ? kZoriShellChildAccent : kZoriShellAccent);
    m_eyebrow->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; letter-spacing: 2px;").arg(accent.name()));
    texts->addWidget(m_eyebrow);
    m_title = plainLabel(title, bar, QStringLiteral("zori-shell-title"));
    m_title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    texts->addWidget(m_title);
    row->addLayout(texts, 1);
    for (QWidget *action : std::as_const(m_options.actions)) {
        action->setParent(bar);
        row->addWidget(action);
    }
    row->addWidget(new KestrovaLanguagePicker(bar));
    outer->addWidget(bar);

    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("zori-shell-column"));
    m_column->setMaximumWidth(m_options.maxWidth);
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
    centring->addWidget(m_column, 1, Qt::AlignHCenter);
    outer->addWidget(new ZoriBackdrop(centre, this), 1);
    if (m_options.bottomBar)
        outer->addWidget(m_options.bottomBar);
    refreshTexts();
}

QString ZoriShell::title() const
{
    return m_title->text();
}

void ZoriShell::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString ZoriShell::eyebrowText() const
{
    return m_eyebrow->isHidden() ? QString() : m_eyebrow->text();
}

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
        body->show();
    }
    return previous;
}

void ZoriShell::refreshTexts()
{
    const bool afrikaans = KestrovaCopy::of(this).language() == QLatin1String("af");
    const QString fallback = m_options.kidMode ? (afrikaans ? QStringLiteral("Kestrova · Speler") : QStringLiteral("Kestrova · Player"))
                                               : (afrikaans ? QStringLiteral("Kestrova · My Span") : QStringLiteral("Kestrova · My Team"));
    const QString eyebrow = m_options.eyebrow.value_or(fallback);
    m_eyebrow->setText(eyebrow);
    const bool shortPage = height() > 0 && height() < kShortPageHeight;
    m_eyebrow->setHidden(shortPage);
    m_title->setWordWrap(!shortPage);
}

void ZoriShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refreshTexts();
}

void ZoriShell::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || KestrovaLanguageScope::changesLanguageOf(event))
        refreshTexts();
}

/*
 * Lays out the page of a lesson activity and its scrolling body. LessonScaffold stacks app bar,
 * body and bottom bar and sets one style sheet that also reaches the widgets inside it.
 * LessonViewport centres a child in a scroll area and behaves differently when an ancestor already
 * scrolls: isUnbounded makes that check, the size hints follow it, and updateBounds applies it on
 * each show and resize. lessonAppBar builds a bar with a back button that can be handed to the
 * scaffold.
 */
#include "features/lessons/player/presentation/lesson_scaffold.h"

#include "kit/shared/lesson/lesson_fonts.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "kit/shared/lesson/lesson_look.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/look_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kViewportMargin = 16;

// The `%lesson.…%` names go through lookSheet first; `arg` then fills %1 to %4 in the text it
// returns. The accent, %4, serves twice: as the fill of normal buttons and as the text colour of
// flat ones.
QString scaffoldStyleSheet()
{
    const QString accent = LessonLook::accent().name();
    const QString ink = LessonLook::ink().name();
    return lookSheet(
               QStringLiteral(
                   "LessonScaffold { background: %1; }"
                   "QFrame#lessonAppBar { background: %2; border: none; }"
                   "QFrame#lessonAppBar QLabel { color: white; font-family: \"%3\"; font-size: 22px; }"
                   "QPushButton { background: %4; color: white; border: none; border-radius: 16px;"
                   " min-width: 48px; min-height: 52px; padding: 0 16px; }"
                   "QPushButton:disabled { background: %lesson.disabledButton%; color: %lesson.onDisabledButton%; }"
                   "QPushButton[flat=\"true\"] { background: transparent; color: %4; }"
                   "QToolButton { min-width: 48px; min-height: 48px; }"))
        .arg(LessonLook::pageBackground().name(), ink, LessonLook::displayFamily(), accent);
}

} // namespace

LessonScaffold::LessonScaffold(QWidget *appBar, QWidget *body, QWidget *bottomBar, QWidget *parent)
    : QWidget(parent), m_appBar(appBar), m_body(body), m_bottomBar(bottomBar)
{
    // The sheet names the display font by its family, so the fonts are registered before the sheet
    // is set.
    LessonFonts::ensureRegistered();
    // A plain QWidget subclass does not paint a style sheet background by itself; without this
    // attribute the page colour would not show.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(scaffoldStyleSheet());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_appBar) {
        m_appBarFrame = new QFrame(this);
        // The sheet finds the bar by this object name, so changing it here alone would lose the
        // ink background and the white titles.
        m_appBarFrame->setObjectName(QStringLiteral("lessonAppBar"));
        m_appBarFrame->setMinimumHeight(56);
        auto *barLayout = new QHBoxLayout(m_appBarFrame);
        barLayout->setContentsMargins(8, 4, 8, 4);
        barLayout->addWidget(m_appBar);
        layout->addWidget(m_appBarFrame);
    }
    if (m_body)
        layout->addWidget(m_body, 1);
    if (m_bottomBar)
        layout->addWidget(m_bottomBar);
}

// A negative cap becomes 0, since Qt does not accept negative maximum sizes.
LessonViewport::LessonViewport(QWidget *child, int maxWidth, QWidget *parent)
    : QScrollArea(parent), m_child(child), m_content(new QWidget), m_maxWidth(std::max(0, maxWidth))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The child takes the width up to its cap; the two stretches split what is left, centring it.
    row->addStretch(1);
    if (m_child) {
        m_child->setMaximumWidth(m_maxWidth);
        m_child->setSizePolicy(QSizePolicy::Expanding, m_child->sizePolicy().verticalPolicy());
        // Stretch 1000 against 1 on each side gives the child nearly all of a narrow row. In a row
        // 1000 wide, a cap of 720 leaves 280, so 140 on each side.
        row->addWidget(m_child, 1000);
    }
    row->addStretch(1);

    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(kViewportMargin, kViewportMargin, kViewportMargin, kViewportMargin);
    column->setSpacing(0);
    column->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    setSeeThroughPage(this, m_content);
}

bool LessonViewport::isUnbounded() const
{
    // The walk starts at the parent, so this scroll area does not count itself. An ancestor at any
    // depth counts, and so does any other kind of QAbstractScrollArea.
    for (const QWidget *at = parentWidget(); at; at = at->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea *>(at))
            return true;
    }
    return false;
}

int LessonViewport::contentMinimumHeight() const
{
    if (isUnbounded())
        return 0;
    // A viewport 600 high gives 600 − 32 = 568; one 20 high gives 0 instead of −12.
    return std::max(0, viewport()->height() - 2 * kViewportMargin);
}

QSize LessonViewport::sizeHint() const
{
    if (!isUnbounded())
        return QScrollArea::sizeHint();
    // Held by another scrolling region: as tall as the content, so the outer region scrolls.
    const QSize content = m_content->sizeHint();
    return {content.width(), content.height()};
}

QSize LessonViewport::minimumSizeHint() const
{
    if (!isUnbounded())
        return QScrollArea::minimumSizeHint();
    // The width may shrink to 0, but the height must hold the content's minimum, because the
    // vertical scroll bar is switched off in this case.
    return {0, m_content->minimumSizeHint().height()};
}

void LessonViewport::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    updateBounds();
}

// The widget can be given another parent after construction, so the check is made again when it is
// shown.
void LessonViewport::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    updateBounds();
}

void LessonViewport::updateBounds()
{
    const bool unbounded = isUnbounded();
    setVerticalScrollBarPolicy(unbounded ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // The size hints depend on the same check, so the outer layout is told to read them again.
    if (unbounded)
        updateGeometry();
}

#include "moc_lesson_scaffold.cpp"

QWidget *lessonAppBar(const QString &title, std::function<void()> back, QLabel **titleOut)
{
    // The bar has no parent yet; the caller has to place it in a layout or own it.
    auto *bar = new QWidget;
    auto *button = new QToolButton(bar);
    button->setObjectName(QStringLiteral("frameBack"));
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(LessonIcons::arrowBack(Qt::white));
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    button->setAccessibleName(QStringLiteral("Back"));
    // An empty `back` is allowed: calling an empty std::function throws, so it is tested first.
    QObject::connect(button, &QToolButton::clicked, bar, [back = std::move(back)] {
        if (back)
            back();
    });
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button);
    if (title.isEmpty() && !titleOut) {
        layout->addStretch(1);
        return bar;
    }
    auto *label = new QLabel(title, bar);
    label->setObjectName(QStringLiteral("frameTitle"));
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label, 1);
    if (titleOut)
        *titleOut = label;
    return bar;
}

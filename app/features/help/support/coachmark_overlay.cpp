/*
 * Shows one step of a guide over a window: a dimmed layer with a hole at the target, and a card
 * with the step's texts and buttons. place() works out the geometry from a size and the target's
 * rectangle, and relayout() applies it to the highlight, the card and the painting. A resize of
 * the window, the show and a move of the target or a widget around it lead back to relayout(). An
 * application-wide event filter keeps keys and clicks from the rest of the window. The card's
 * buttons and Escape both end in finish(), which reports one result and ignores later ones.
 */
#include "features/help/support/coachmark_overlay.h"

#include "features/help/support/zida_avatar.h"
#include "kit/family/family_copy.h"
#include "kit/ui/kestrova_language_scope.h"
#include "kit/ui/see_through_page.h"
#include "kit/shared/help/help_colours.h"
#include "kit/ui/look_sheet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

const QColor SpotlightPainter::kDim = QColor::fromRgba(HelpColour::spotlightDim);
const QColor SpotlightPainter::kOutline = QColor::fromRgba(HelpColour::spotlightOutline);

void SpotlightPainter::paint(QPainter &painter, const QRectF &area) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Without a target there is no hole, and the whole area is dimmed.
    if (!m_target) {
        painter.fillRect(area, kDim);
        painter.restore();
        return;
    }
    QPainterPath whole;
    whole.addRect(area);
    QPainterPath hole;
    // The hole is 5 larger than the target on each side: a target at 100, 100 of 200 by 40 gets a
    // hole at 95, 95 of 210 by 50.
    hole.addRoundedRect(m_target->adjusted(-5, -5, 5, 5), 14, 14);
    painter.fillPath(whole.subtracted(hole), kDim);
    // Drawn after the dim, which would otherwise cover part of the line: the pen is centred on the
    // hole's edge, so half its width lies outside.
    painter.setPen(QPen(kOutline, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(hole);
    painter.restore();
}

namespace {

QLabel *coachmarkText(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // A text holding markup characters is shown as written and not read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// A small icon and a label in bold capitals, with the text below them.
QWidget *coachmarkDetail(QStyle::StandardPixmap icon, const QString &label, const QString &text, const char *name,
                         QWidget *parent)
{
    auto *block = new QWidget(parent);
    block->setObjectName(QString::fromLatin1(name));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(2);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    auto *iconLabel = new QLabel(block);
    iconLabel->setPixmap(block->style()->standardIcon(icon).pixmap(14, 14));
    row->addWidget(iconLabel);
    QLabel *caption = coachmarkText(label, "zida-guide-detail-label", block);
    QFont font = caption->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 0.85);
    caption->setFont(font);
    row->addWidget(caption, 1);
    column->addLayout(row);
    column->addWidget(coachmarkText(text, "zida-guide-detail-text", block));
    return block;
}

} // namespace

// `index` counts from 0, so the first of three steps reads "1 / 3" with the bar at 1 of 3.
// `targetMissing` adds the step's notice above the body.
CoachmarkCard::CoachmarkCard(const CoachmarkStep &step, int index, int count, bool targetMissing, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("zida-guide-card"));
    setStyleSheet(lookSheet(QStringLiteral(
        "#zida-guide-card { background: %help.guideCard%; border-radius: 18px; }"
        "#zida-guide-missing { background: %help.missingNotice%; color: %help.missingNoticeText%; border-radius: 10px;"
        " padding: 8px; }")));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 14, 16, 14);
    root->setSpacing(10);

    // Screens hand their steps in English; the card shows them in its page's language.
    const FamilyCopy words = FamilyCopy::of(parent);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new ZidaAvatar(44, false, false, true, this));
    QLabel *caption = coachmarkText(words.text(QStringLiteral("ZODE’S FIELD GUIDE")), "zida-guide-label", this);
    caption->setWordWrap(false);
    header->addWidget(caption, 1);
    QLabel *counter = coachmarkText(QStringLiteral("%1 / %2").arg(index + 1).arg(count), "zida-guide-counter", this);
    counter->setWordWrap(false);
    header->addWidget(counter);
    root->addLayout(header);

    auto *progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("zida-guide-progress"));
    // A range of 0 to 0 would turn the bar into a busy indicator, so the maximum is at least 1.
    progress->setRange(0, std::max(count, 1));
    progress->setValue(index + 1);
    progress->setTextVisible(false);
    progress->setFixedHeight(4);
    root->addWidget(progress);

    m_copy = new QWidget;
    auto *copy = new QVBoxLayout(m_copy);
    copy->setContentsMargins(0, 0, 0, 0);
    copy->setSpacing(8);
    const QString titleText = words.text(step.title.value_or(QStringLiteral("Let’s explore")));
    QLabel *title = coachmarkText(titleText, "zida-guide-title", m_copy);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);
    title->setAccessibleName(titleText);
    copy->addWidget(title);
    if (targetMissing)
        copy->addWidget(coachmarkText(words.text(step.missingText), "zida-guide-missing", m_copy));
    copy->addWidget(coachmarkText(words.text(step.body), "zida-guide-body", m_copy));
    if (step.source)
        copy->addWidget(coachmarkDetail(QStyle::SP_BrowserReload, words.text(QStringLiteral("WHERE IT COMES FROM")),
                                        words.text(*step.source), "zida-guide-source", m_copy));
    if (step.tip)
        copy->addWidget(coachmarkDetail(QStyle::SP_MessageBoxInformation, words.text(QStringLiteral("ZODE’S TIP")),
                                        words.text(*step.tip), "zida-guide-tip", m_copy));
    // The copy alone scrolls; the header, the progress bar and the buttons stay in view however
    // little room the card gets.
    m_copyArea = new QScrollArea(this);
    m_copyArea->setObjectName(QStringLiteral("zida-guide-copy"));
    m_copyArea->setFrameShape(QFrame::NoFrame);
    // The copy takes the width of the viewport, which makes its labels wrap there instead of
    // needing a horizontal scroll bar.
    m_copyArea->setWidgetResizable(true);
    m_copyArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSeeThroughPage(m_copyArea, m_copy);
    m_copyArea->viewport()->setAutoFillBackground(false);
    // Comes after the copy is handed to the scroll area, because QScrollArea turns this property
    // on for the widget it is given.
    m_copy->setAutoFillBackground(false);
    root->addWidget(m_copyArea, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addStretch(1);
    // Captures by reference, which holds while the constructor runs. The click handler outlives it
    // and therefore copies `this` and `result`.
    auto addButton = [&](const QString &text, const char *name, CoachmarkResult result, bool filled) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setFlat(!filled);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, result] { Q_EMIT chosen(result); });
        buttons->addWidget(button);
        return button;
    };
    addButton(words.text(QStringLiteral("Exit")), "zida-guide-exit", CoachmarkResult::exit, false);
    if (index > 0)
        addButton(words.text(QStringLiteral("Back")), "zida-guide-back", CoachmarkResult::back, false);
    // The last step's button changes its word and icon but still reports `next`, so the receiver
    // has to know that no step follows.
    const bool last = index + 1 >= count;
    QPushButton *forward = addButton(words.text(last ? QStringLiteral("Finish") : QStringLiteral("Next")), "zida-guide-next",
                                     CoachmarkResult::next, true);
    forward->setIcon(style()->standardIcon(last ? QStyle::SP_DialogApplyButton : QStyle::SP_ArrowForward));
    forward->setLayoutDirection(Qt::RightToLeft); // the arrow after the word
    root->addLayout(buttons);
}

// Gives the card a fixed width and the height its texts need, up to `maxHeight`. The copy and the
// rest of the card are measured apart, and the copy gets what the rest leaves over.
void CoachmarkCard::fit(int width, int maxHeight)
{
    // Measured with the looks it will be drawn in (the notice's padding, the fonts of the style
    // sheets around it): a card fitted before its first show would otherwise be measured bare.
    ensurePolished();
    setFixedWidth(width);
    const QMargins margins = layout()->contentsMargins();
    // The width the texts wrap to: a card 352 wide with margins of 16 on both sides leaves 320.
    const int inner = std::max(0, width - margins.left() - margins.right());
    const int copyHeight = m_copy->layout()->hasHeightForWidth() ? m_copy->layout()->heightForWidth(inner)
                                                                 : m_copy->sizeHint().height();
    // With the copy's area at 0 the layout's height is that of the other parts alone. The
    // invalidate() drops sizes cached from an earlier pass.
    m_copyArea->setFixedHeight(0);
    layout()->invalidate();
    const int chrome = layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : layout()->sizeHint().height();
    // With 400 allowed and 150 for the other parts, a copy of 300 is shown at 250 and scrolls,
    // while a copy of 100 is shown whole in a card of 250.
    const int shown = std::clamp(maxHeight - chrome, 0, std::max(copyHeight, 0));
    // A copy that fits has no scroll bar: one left from a narrower pass would take its width and
    // wrap the text onto more lines than were measured.
    m_copyArea->setVerticalScrollBarPolicy(shown >= copyHeight ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    m_copyArea->setFixedHeight(shown);
    // Where even the other parts do not fit, the limit wins: 100 allowed against 150 needed gives
    // a card of 100.
    setFixedHeight(std::min(std::max(maxHeight, 0), chrome + shown));
}

CoachmarkOverlay::CoachmarkOverlay(const CoachmarkStep &step, int index, int count, QWidget *window, QWidget *opener)
    : QWidget(window), m_step(step)
{
    setObjectName(QStringLiteral("zida-guide-overlay"));
    KestrovaLanguageScope::opensFrom(this, opener);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(window->rect());
    // Worked out before the card is made, because the card is told at construction whether the
    // target is missing.
    m_placement = place(size(), CoachmarkRunner::findRect(m_step.targetKey));

    m_highlight = new QWidget(this);
    m_highlight->setObjectName(QStringLiteral("zida-guide-highlight"));
    // Clicks on the highlight fall through to the overlay beneath it.
    m_highlight->setAttribute(Qt::WA_TransparentForMouseEvents);

    // A step without a key has no target to miss and gets no notice. A keyed target that is not
    // found, or lies wholly outside the window, does.
    m_card = new CoachmarkCard(step, index, count, step.targetKey && !m_placement.target, this);
    connect(m_card, &CoachmarkCard::chosen, this, &CoachmarkOverlay::finish);

    relayout();
    window->installEventFilter(this);
    // A filter on the application sees an event before the widget it is meant for, which lets the
    // overlay swallow input to the screen below. It goes in after relayout(), once the card and
    // the highlight exist.
    qApp->installEventFilter(this);
}

CoachmarkOverlay::~CoachmarkOverlay()
{
    qApp->removeEventFilter(this);
}

CoachmarkPlacement CoachmarkOverlay::place(const QSizeF &size, std::optional<QRectF> found, const QMarginsF &padding,
                                           qreal bottomInset)
{
    const qreal width = size.width();
    const qreal height = size.height();
    // The larger of the two counts, not their sum: a padding of 20 with an inset of 300 keeps 300
    // free.
    const qreal bottom = std::max(padding.bottom(), bottomInset);
    const QRectF safe(QPointF(padding.left() + kEdge, padding.top() + kEdge),
                      QPointF(width - padding.right() - kEdge, height - bottom - kEdge));

    CoachmarkPlacement placement;
    if (found) {
        const QRectF visible = found->intersected(
            QRectF(QPointF(padding.left(), padding.top()), QPointF(width - padding.right(), height - bottom)));
        // A target cut by the edge is lit in its visible part. One with no visible area counts as
        // absent, and the card is centred.
        if (visible.left() < visible.right() && visible.top() < visible.bottom())
            placement.target = visible;
    }

    const qreal cardWidth = std::min(safe.width(), kCardWidth);
    // The starting values centre the card across and put it at the top with the full height. The
    // cases below change just what differs.
    qreal x = safe.center().x() - cardWidth / 2;
    qreal y = safe.top();
    qreal limit = safe.height();
    if (!placement.target) {
        // `limit` is the most height the card may take, and it is this height that is centred, not
        // the card's final one.
        limit = std::min(safe.height(), kCentredHeight);
        y = safe.center().y() - limit / 2;
    } else {
        const QRectF target = *placement.target;
        const qreal below = safe.bottom() - target.bottom() - kEdge;
        const qreal above = target.top() - safe.top() - kEdge;
        // The sides are tried in order: left, right, then the roomier of below and above, with
        // below on a tie. A side counts when the card and its gap fit beside the target.
        if (target.left() - safe.left() >= cardWidth + kGap) {
            x = target.left() - cardWidth - kGap;
        } else if (safe.right() - target.right() >= cardWidth + kGap) {
            x = target.right() + kGap;
        } else if (below >= kRoomAboveBelow || above >= kRoomAboveBelow) {
            if (below >= above) {
                y = target.bottom() + kEdge;
                limit = below;
            } else {
                // `y` stays at the top of the safe area, so a card shorter than its limit does not
                // reach down to the target.
                limit = above;
            }
        } else {
            // No side has room, so the card sits at the bottom and may cover the target. It gets
            // 60 percent of the height but at least 240, within what is there: 600 gives 360, 300
            // gives 240 and 200 gives 200.
            limit = std::min(safe.height(), std::max(0.6 * safe.height(), 240.0));
            y = safe.bottom() - limit;
        }
    }
    // The card is never wider than the safe area, so both edges can be kept.
    x = std::max(safe.left(), std::min(x, safe.right() - cardWidth));
    placement.card = QRectF(x, y, cardWidth, limit);
    return placement;
}

void CoachmarkOverlay::relayout()
{
    // The target is looked up afresh on each pass, as it may have moved, appeared or gone since
    // the last one.
    m_placement = place(size(), CoachmarkRunner::findRect(m_step.targetKey));
    if (m_placement.target) {
        // toAlignedRect() rounds outwards, so a target at fractional positions is still covered
        // whole.
        m_highlight->setGeometry(m_placement.target->toAlignedRect());
        m_highlight->show();
    } else {
        m_highlight->hide();
    }
    const QRectF card = m_placement.card;
    m_card->fit(qRound(card.width()), qRound(card.height()));
    m_card->move(qRound(card.x()), qRound(card.y()));
    // The hole is painted by the overlay itself, and moving the child widgets does not redraw it
    // at its new place.
    update();
}

void CoachmarkOverlay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Fitted again once on screen: the card's texts now wear the fonts of the looks around them.
    relayoutSoon();
}

// Scrolling can raise many events in a row; the flag folds them into one relayout on the next pass
// of the event loop. The queued call is dropped if the overlay is destroyed first.
void CoachmarkOverlay::relayoutSoon()
{
    if (m_relayoutPending)
        return;
    m_relayoutPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_relayoutPending = false;
            relayout();
        },
        Qt::QueuedConnection);
}

void CoachmarkOverlay::finish(CoachmarkResult result)
{
    if (m_done)
        return;
    // Set before the signal goes out, so a receiver that leads back here cannot cause a second
    // result.
    m_done = true;
    Q_EMIT finished(result);
}

bool CoachmarkOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // Handled at once and passed on, since the window still has to lay itself out.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        relayout();
        return false;
    }
    auto *widget = qobject_cast<QWidget *>(watched);
    // The application filter also sees objects that are not widgets and widgets of other windows,
    // such as a separate dialog. These go through untouched.
    if (!widget || widget->window() != window())
        return false;
    const bool inside = widget == this || isAncestorOf(widget);
    // Content that loads late or scrolls moves the target after the overlay was placed: the
    // spotlight follows it.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && !inside && m_step.targetKey) {
        // A scrolled page moves as a whole: its children keep their positions within it and get no
        // Move of their own. The widgets around the target are therefore checked as well.
        if (QWidget *target = m_step.targetKey->widget(); target && (widget == target || widget->isAncestorOf(target)))
            relayoutSoon();
        return false;
    }
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
        // Taking Escape already at ShortcutOverride keeps a shortcut of the window from claiming
        // it. It then arrives as a KeyPress, and that one ends the step.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            if (event->type() == QEvent::KeyPress)
                finish(CoachmarkResult::exit);
            event->accept();
            return true;
        }
        // Other keys reach the card's buttons, so Tab and Space work there, but not the widgets
        // behind.
        return !inside;
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return !inside;
    // Painting, layout and timers of the window below go on as usual.
    default:
        return false;
    }
}

void CoachmarkOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        finish(CoachmarkResult::exit);
        return;
    }
    // An ignored key would travel on to the parent window, so unused keys are accepted here.
    event->accept();
}

void CoachmarkOverlay::mousePressEvent(QMouseEvent *event)
{
    event->accept(); // a click beside the card does nothing
}

// Paints the placement relayout() stored last, without looking for the target again.
void CoachmarkOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    SpotlightPainter(m_placement.target).paint(painter, rect());
}

#include "moc_coachmark_overlay.cpp"

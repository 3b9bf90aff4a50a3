/*
 * Builds and refreshes the lesson overview page from a model handed in from outside. The
 * constructor makes the fixed frame once: title bar, scrolling page and bottom bar. Each
 * setModel() then stores the model and makes a new header and new cards from it, while the avatar,
 * the earnings counter and the buttons are kept and only updated. Control flows outwards through
 * the hooks: the buttons and cards call them and change no lesson state themselves. The last model
 * and the last sound state are kept because a change of language writes the same content again
 * without new data from the player.
 */
#include "features/lessons/player/lesson_overview_view.h"

#include "kit/ui/language_reread.h"
#include "kit/family/family_copy.h"
#include "features/lessons/player/presentation/lesson_adventure_backdrop.h"
#include "features/lessons/player/presentation/lesson_earnings_counter.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "features/lessons/player/presentation/lesson_journey_header.h"
#include "kit/shared/lesson/lesson_look.h"
#include "features/lessons/player/presentation/lesson_revez_guide.h"
#include "features/lessons/player/presentation/lesson_scaffold.h"
#include "features/lessons/player/presentation/lesson_step_card.h"
#include "features/lessons/player/presentation/lesson_text_label.h"
#include "features/players/identity/player_avatar.h"
#include "features/help/support/yarla_icons.h"
#include "kit/ui/arranged_layout.h"
#include "kit/ui/overlay_sheet.h"
#include "kit/ui/see_through_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Every value has its case in overviewIcon(). That switch has no default, so a value added here
// without a case would give a fully transparent icon.
enum class OverviewGlyph
{
    eye,
    openBook,
    flash,
    notePencil,
    ticket,
    book,
    dumbbell,
    zida,
    lock,
    help,
    musicOn,
    musicOff,
    soundOn,
    soundOff,
    language,
    speed,
};

// The overview's own line icons, drawn in one colour on a 24 × 24 grid.
QIcon overviewIcon(OverviewGlyph glyph, const QColor &colour)
{
    // The pixmap has two pixels for each grid unit: scale(2, 2) lets all drawing below use 0 to
    // 24, and the pen of width 2 comes out 4 pixels wide.
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(2, 2);
    QPen pen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // fillPath() takes its colour directly and leaves the painter's pen and brush as they are, so
    // the arcs or the cross drawn after the speaker are still plain outlines.
    const auto speaker = [&painter, &colour] {
        QPainterPath path;
        path.moveTo(3, 9);
        path.lineTo(7, 9);
        path.lineTo(12, 5);
        path.lineTo(12, 19);
        path.lineTo(7, 15);
        path.lineTo(3, 15);
        path.closeSubpath();
        painter.fillPath(path, colour);
    };
    // Sets the brush only for the two note heads and clears it again, so callers can go on drawing
    // outlines.
    const auto note = [&painter, &colour] {
        painter.drawLine(QPointF(9, 17), QPointF(9, 5));
        painter.drawLine(QPointF(9, 5), QPointF(18, 3));
        painter.drawLine(QPointF(18, 3), QPointF(18, 15));
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(7, 17), 2.5, 2);
        painter.drawEllipse(QPointF(16, 15), 2.5, 2);
        painter.setBrush(Qt::NoBrush);
    };
    switch (glyph) {
    case OverviewGlyph::eye:
        painter.drawEllipse(QRectF(2, 7, 20, 10));
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(12, 12), 3, 3);
        break;
    case OverviewGlyph::openBook:
        painter.drawLine(QPointF(12, 6), QPointF(12, 20));
        painter.drawPolyline(QPolygonF({QPointF(12, 6), QPointF(3, 4), QPointF(3, 18), QPointF(12, 20)}));
        painter.drawPolyline(QPolygonF({QPointF(12, 6), QPointF(21, 4), QPointF(21, 18), QPointF(12, 20)}));
        painter.drawLine(QPointF(6, 9), QPointF(9, 10));
        painter.drawLine(QPointF(15, 10), QPointF(18, 9));
        break;
    case OverviewGlyph::flash:
        painter.setBrush(colour);
        painter.drawPolygon(QPolygonF({QPointF(13, 2), QPointF(5, 13), QPointF(11, 13), QPointF(10, 22),
                                       QPointF(19, 10), QPointF(13, 10)}));
        break;
    case OverviewGlyph::notePencil:
        painter.drawRect(QRectF(3, 4, 13, 16));
        painter.drawLine(QPointF(6, 9), QPointF(13, 9));
        painter.drawLine(QPointF(6, 13), QPointF(11, 13));
        painter.drawLine(QPointF(21, 8), QPointF(13, 18));
        break;
    case OverviewGlyph::ticket: {
        QPainterPath path;
        path.moveTo(2, 6);
        path.lineTo(22, 6);
        path.lineTo(22, 10);
        // Cuts the right notch: the circle is centred on (22, 12) with radius 2, so the arc starts
        // at (22, 10), passes (20, 12) and ends at (22, 14), where the next line goes on. The left
        // notch mirrors it from (2, 14) through (4, 12) to (2, 10).
        path.arcTo(QRectF(20, 10, 4, 4), 90, 180);
        path.lineTo(22, 18);
        path.lineTo(2, 18);
        path.lineTo(2, 14);
        path.arcTo(QRectF(0, 10, 4, 4), -90, 180);
        path.closeSubpath();
        painter.drawPath(path);
        painter.drawLine(QPointF(15, 8), QPointF(15, 16));
        break;
    }
    case OverviewGlyph::book:
        painter.drawRoundedRect(QRectF(5, 3, 14, 18), 2, 2);
        painter.drawLine(QPointF(8, 3), QPointF(8, 21));
        painter.drawLine(QPointF(11, 8), QPointF(16, 8));
        break;
    case OverviewGlyph::dumbbell:
        painter.drawLine(QPointF(7, 12), QPointF(17, 12));
        painter.setBrush(colour);
        painter.drawRect(QRectF(3, 7, 3, 10));
        painter.drawRect(QRectF(18, 7, 3, 10));
        painter.drawLine(QPointF(1, 12), QPointF(3, 12));
        painter.drawLine(QPointF(21, 12), QPointF(23, 12));
        break;
    case OverviewGlyph::zida: {
        QPolygonF star;
        // Ten corners 36 degrees apart, alternately at radius 10 and 4.5, make a five-pointed
        // star. Since y grows downwards, the start angle of -90 degrees puts the first corner at
        // the top, at (12, 2.5); the next is an inner one at about (14.6, 8.9).
        for (int point = 0; point < 10; ++point) {
            const double radius = point % 2 == 0 ? 10 : 4.5;
            const double angle = -M_PI / 2 + point * M_PI / 5;
            star << QPointF(12 + radius * std::cos(angle), 12.5 + radius * std::sin(angle));
        }
        painter.drawPolygon(star);
        break;
    }
    case OverviewGlyph::lock:
        painter.drawRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
        // drawArc() counts in sixteenths of a degree, so this is the upper half of the ellipse. It
        // ends at y = 10 on both sides, and the two short lines carry the shackle down to the body
        // at y = 11.
        painter.drawArc(QRectF(8, 4, 8, 12), 0, 180 * 16);
        painter.drawLine(QPointF(8, 10), QPointF(8, 11));
        painter.drawLine(QPointF(16, 10), QPointF(16, 11));
        break;
    case OverviewGlyph::help: {
        painter.drawEllipse(QRectF(2, 2, 20, 20));
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(14);
        painter.setFont(font);
        painter.drawText(QRectF(2, 2, 20, 20), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case OverviewGlyph::musicOn:
        note();
        break;
    case OverviewGlyph::musicOff:
        note();
        painter.drawLine(QPointF(3, 3), QPointF(21, 21));
        break;
    case OverviewGlyph::soundOn:
        speaker();
        // From -60 degrees over 120 degrees: an arc open to the left and centred on the right, as
        // if leaving the speaker. The second, larger one follows the same angles.
        painter.drawArc(QRectF(10, 8, 8, 8), -60 * 16, 120 * 16);
        painter.drawArc(QRectF(8, 4, 14, 16), -60 * 16, 120 * 16);
        break;
    case OverviewGlyph::soundOff:
        speaker();
        painter.drawLine(QPointF(15, 9), QPointF(21, 15));
        painter.drawLine(QPointF(21, 9), QPointF(15, 15));
        break;
    case OverviewGlyph::language:
        painter.drawEllipse(QRectF(3, 3, 18, 18));
        painter.drawEllipse(QRectF(8, 3, 8, 18));
        painter.drawLine(QPointF(3, 12), QPointF(21, 12));
        break;
    case OverviewGlyph::speed:
        painter.drawArc(QRectF(3, 5, 18, 18), 0, 180 * 16);
        painter.drawLine(QPointF(12, 14), QPointF(17, 9));
        break;
    }
    // Ends painting before the pixmap is copied into the icon, so that no painter is still active
    // on it.
    painter.end();
    return QIcon(pixmap);
}

// Picks the card icon by section, not by place in the lesson; the place only decides the colour
// the caller passes in. Spelling takes the shared icon from LessonIcons, the other sections are
// drawn here.
QIcon overviewStepIcon(LessonSection section, const QColor &colour)
{
    switch (section) {
    case LessonSection::eyes:
        return overviewIcon(OverviewGlyph::eye, colour);
    case LessonSection::perceptReading:
        return overviewIcon(OverviewGlyph::openBook, colour);
    case LessonSection::perceptSpelling:
        return overviewIcon(OverviewGlyph::flash, colour);
    case LessonSection::writing:
        return overviewIcon(OverviewGlyph::notePencil, colour);
    case LessonSection::spelling:
        return LessonIcons::spellCheck(colour);
    case LessonSection::ticket:
        return overviewIcon(OverviewGlyph::ticket, colour);
    case LessonSection::reading:
        return overviewIcon(OverviewGlyph::book, colour);
    case LessonSection::practice:
        return overviewIcon(OverviewGlyph::dumbbell, colour);
    case LessonSection::babe:
        return overviewIcon(OverviewGlyph::zida, colour);
    }
    // Reached only by a value outside the listed sections; the card then gets a null icon.
    return {};
}

// Both reading speeds, reading and perceptReading, share one glyph, so only the pill's text tells
// them apart.
QIcon overviewPillIcon(LessonSetupPill::Icon icon, const QColor &colour)
{
    using Icon = LessonSetupPill::Icon;
    switch (icon) {
    case Icon::language:
        return overviewIcon(OverviewGlyph::language, colour);
    case Icon::story:
        return overviewIcon(OverviewGlyph::book, colour);
    case Icon::reading:
    case Icon::perceptReading:
        return overviewIcon(OverviewGlyph::speed, colour);
    case Icon::mode:
        return overviewIcon(OverviewGlyph::openBook, colour);
    case Icon::spelling:
        return LessonIcons::spellCheck(colour);
    case Icon::perceptSpelling:
        return overviewIcon(OverviewGlyph::flash, colour);
    case Icon::narration:
        return overviewIcon(OverviewGlyph::soundOn, colour);
    case Icon::ticket:
        return overviewIcon(OverviewGlyph::ticket, colour);
    }
    return {};
}

// Makes a title bar button without picture or words; the caller sets the icon, the tooltip and the
// accessible name. Without a focus policy, a click on it does not take the keyboard focus from the
// page.
QToolButton *overviewBarButton(const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 24));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Lays the section cards out in rows of one or two columns, every card as tall as the tallest of
// its row.
class OverviewStepFlow : public ArrangedLayout
{
public:
    using ArrangedLayout::ArrangedLayout;

    // Asks for no minimum, so the cards never hold the page wider than the window; arrange() copes
    // with whatever width it is given.
    QSize minimumSize() const override { return QSize(0, 0); }
    QSize sizeHint() const override
    {
        // A nominal width below the two-column limit: the hint is the height of all cards stacked
        // in one column, measured without moving any.
        const int width = 360;
        return QSize(width, arrange(QRect(0, 0, width, 0), false));
    }

private:
    // Asks for the height at the real card width where the item can tell, since wrapped text grows
    // taller in a narrow column; otherwise the hint's height has to do.
    static int itemHeight(QLayoutItem *item, int width)
    {
        if (item->hasHeightForWidth())
            return item->heightForWidth(width);
        return item->sizeHint().height();
    }

    // Measures and places with the same steps, so the height reported and the height used cannot
    // drift apart. Returns the height taken; with `apply` false no item is touched.
    int arrange(const QRect &rect, bool apply) const override
    {
        QList<QLayoutItem *> shown;
        for (QLayoutItem *item : items()) {
            // Hidden cards count as empty. Dropping them first lets the rest close up instead of
            // leaving a hole in a row.
            if (!item->isEmpty())
                shown.append(item);
        }
        const int columns = LessonStepGrid::columnsFor(rect.width());
        const int gap = LessonStepGrid::kGap;
        // At width 740 there are two columns of (740 - 16) / 2 = 362, the second starting at x =
        // 378 and ending at 740. At 739 there is one column of 739. An odd remainder is rounded
        // down, so at 741 one pixel stays free on the right.
        const int cardWidth = columns == 2 ? (rect.width() - gap) / 2 : rect.width();
        int y = rect.y();
        for (int first = 0; first < shown.size(); first += columns) {
            // The gap stands between rows only. Three cards of heights 100, 120 and 90 in two
            // columns take 120 + 16 + 90 = 226.
            if (first > 0)
                y += gap;
            int rowHeight = 0;
            for (int column = 0; column < columns && first + column < shown.size(); ++column)
                rowHeight = std::max(rowHeight, itemHeight(shown.at(first + column), cardWidth));
            // Placing needs a second pass over the row, because the common height is known only
            // once every card in it has been measured.
            if (apply) {
                for (int column = 0; column < columns && first + column < shown.size(); ++column)
                    shown.at(first + column)->setGeometry(
                        QRect(rect.x() + column * (cardWidth + gap), y, cardWidth, rowHeight));
            }
            y += rowHeight;
        }
        // Takes off the starting y, so the result is a height and not a bottom edge; without shown
        // cards it is 0.
        return y - rect.y();
    }
};

} // namespace

LessonStepGrid::LessonStepGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("lessonStepGrid"));
    // Passing the grid as parent installs the layout on it and gives the grid ownership;
    // setCards() finds it again through layout().
    new OverviewStepFlow(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The height follows from the width: cards stacked at 739 stand in pairs at 740, so no fixed
    // height would fit both.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Replaces the whole set and takes ownership of the new cards; they are shown in list order. An
// empty list just clears the grid.
void LessonStepGrid::setCards(const QList<QWidget *> &cards)
{
    QLayout *flow = layout();
    while (QLayoutItem *item = flow->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // A card may be the sender of the click that asked for this rebuild.
            old->hide();
            old->deleteLater();
        }
        // takeAt() gives up the item, and deleting an item does not delete its widget, so the two
        // are disposed of separately.
        delete item;
    }
    for (QWidget *card : cards) {
        card->setParent(this);
        flow->addWidget(card);
        // setParent() leaves a widget hidden, and the layout skips hidden cards, so without this
        // the new ones would take no space and stay unseen.
        card->show();
    }
    flow->invalidate();
    updateGeometry();
}

// The parameter is moved from in the initialiser list, so everything below must read m_hooks and
// not `hooks`.
LessonOverviewView::LessonOverviewView(LessonOverviewHooks hooks, QWidget *parent)
    : QWidget(parent), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("lessonOverview"));
    // Wraps a hook so that an unset one makes the control do nothing; calling an empty
    // std::function would throw. The hook is copied into the wrapper here, so a later change to
    // m_hooks would not reach these buttons.
    const auto run = [](const std::function<void()> &action) {
        return [action] {
            if (action)
                action();
        };
    };

    QLabel *barTitle = nullptr;
    QWidget *appBar = lessonAppBar(QString(), run(m_hooks.back), &barTitle);
    LanguageReread::text(barTitle, [barTitle] { return FamilyCopy::of(barTitle).text(QStringLiteral("My lesson")); });
    // Found by object name inside the bar made above; backButton() is null if no tool button there
    // bears this name.
    m_back = appBar->findChild<QToolButton *>(QStringLiteral("frameBack"));
    m_help = overviewBarButton(QStringLiteral("lessonHelp"), appBar);
    m_help->setIcon(overviewIcon(OverviewGlyph::help, Qt::white));
    // Run once now and again on each change of language. The accessible name is read back from the
    // tooltip, so the two always match.
    const auto readHelp = [help = m_help] {
        help->setToolTip(FamilyCopy::of(help).text(QStringLiteral("How this lesson works · Ask Zode")));
        help->setAccessibleName(help->toolTip());
    };
    readHelp();
    LanguageReread::watch(m_help, readHelp);
    connect(m_help, &QToolButton::clicked, this, run(m_hooks.help));
    m_music = overviewBarButton(QStringLiteral("lessonMusic"), appBar);
    connect(m_music, &QToolButton::clicked, this, run(m_hooks.toggleMusic));
    m_effects = overviewBarButton(QStringLiteral("lessonEffects"), appBar);
    connect(m_effects, &QToolButton::clicked, this, run(m_hooks.toggleEffects));
    if (auto *bar = qobject_cast<QBoxLayout *>(appBar->layout())) {
        bar->addWidget(m_help);
        bar->addWidget(m_music);
        bar->addWidget(m_effects);
    }
    // The default state has `loaded` false, so both sound buttons start disabled. This must come
    // after they are made, as setAudio() uses both without a check.
    setAudio({});

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("lessonOverviewContent"));
    content->setAutoFillBackground(false);
    m_content = new QVBoxLayout(content);
    m_content->setContentsMargins(16, 16, 16, 24);
    m_content->setSpacing(16);
    m_guide = new LessonRevezGuide(content);
    m_details = new QPushButton(content);
    LanguageReread::text(m_details, [details = m_details] { return FamilyCopy::of(details).text(QStringLiteral("Lesson details")); });
    m_details->setObjectName(QStringLiteral("lessonDetails"));
    m_details->setIcon(LessonIcons::info(Qt::white));
    connect(m_details, &QPushButton::clicked, this, &LessonOverviewView::showLessonDetails);
    auto *detailsRow = new QHBoxLayout;
    detailsRow->addStretch(1);
    detailsRow->addWidget(m_details);
    m_grid = new LessonStepGrid(content);
    // The header goes in front once the first model arrives.
    m_content->addWidget(m_guide);
    m_content->addLayout(detailsRow);
    m_content->addWidget(m_grid);
    m_content->addStretch(1);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("lessonOverviewScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    setSeeThroughPage(m_scroll, content);
    // The sky behind shows through (setWidget turns the fill on).
    content->setAutoFillBackground(false);
    // The scaffold below receives the backdrop, not m_scroll, so the scroll area reaches the page
    // only through it.
    auto *backdrop = new LessonAdventureBackdrop(m_scroll);

    auto *bottom = new QWidget;
    bottom->setObjectName(QStringLiteral("lessonOverviewBottomBar"));
    bottom->setAttribute(Qt::WA_StyledBackground, true);
    // Selecting by object name limits the background to the bar itself, so the counter and buttons
    // inside it do not take it on.
    bottom->setStyleSheet(QStringLiteral("QWidget#lessonOverviewBottomBar { background: %1; }").arg(LessonLook::ink().name()));
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(16, 8, 16, 12);
    bottomLayout->setSpacing(12);
    // Starts with an empty slug and session; updateBottomBar() supplies the real ones once a model
    // has arrived.
    m_earnings = new LessonEarningsCounter(QString(), QString(), m_hooks.rewards, {}, bottom);
    m_finish = new QPushButton(bottom);
    m_finish->setObjectName(QStringLiteral("lessonFinish"));
    connect(m_finish, &QPushButton::clicked, this, run(m_hooks.finish));
    m_arcade = new QPushButton(bottom);
    m_arcade->setObjectName(QStringLiteral("lessonArcade"));
    m_arcade->setIconSize(QSize(28, 28));
    connect(m_arcade, &QPushButton::clicked, this, run(m_hooks.arcade));
    bottomLayout->addWidget(m_earnings, 1);
    bottomLayout->addWidget(m_finish);
    bottomLayout->addWidget(m_arcade);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LessonScaffold(appBar, backdrop, bottom));

    // These strings are the keys passed to guideKey, so they must agree with the names the guide
    // asks for. These four widgets live as long as the view and are attached once; the header and
    // the cards are attached at each rebuild.
    attach(QStringLiteral("rewards"), m_guide);
    attach(QStringLiteral("details"), m_details);
    attach(QStringLiteral("finish"), m_finish);
    attach(QStringLiteral("arcade"), m_arcade);
    // With the default model this leaves the finish and arcade buttons disabled and the arcade
    // showing its lock.
    updateBottomBar();
    // The cards, the bottom bar and the sound buttons are written on each change: written again on
    // a change of the language too.
    LanguageReread::watch(m_grid, [this] {
        if (m_hasModel)
            rebuildCards();
        updateBottomBar();
        // Passes the stored state back to the method that stores it: the assignment changes
        // nothing, and the icons and words are written anew.
        setAudio(m_audio);
    });
}

// Ties a widget to the guide target of that name. Both the hook and the target it returns may be
// empty, and then nothing happens. Header and cards come here again after each rebuild because
// they are new widgets.
void LessonOverviewView::attach(const QString &name, QWidget *widget)
{
    if (!m_hooks.guideKey)
        return;
    if (const CoachmarkTarget key = m_hooks.guideKey(name))
        key->attach(widget);
}

void LessonOverviewView::setModel(const LessonOverviewModel &model)
{
    // Read before the rebuild, since replacing the header and cards can change the scroll range
    // and move the bar. It is set back last; if the page has become shorter, the bar limits the
    // value to its new maximum.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // Stored before the rebuild steps, which read only m_model, and flagged before
    // updateBottomBar(), which passes the earnings inputs on only when a model is there.
    m_model = model;
    m_hasModel = true;
    rebuildHeader();
    rebuildCards();
    updateBottomBar();
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

// The icon shows the present state while the tooltip names what a click will do: with music on,
// the note has no stroke and the text offers to turn it off. Until `loaded` is set, neither switch
// can be pressed.
void LessonOverviewView::setAudio(const LessonOverviewAudio &audio)
{
    m_audio = audio;
    const FamilyCopy copy = FamilyCopy::of(this);
    m_music->setEnabled(audio.loaded);
    m_music->setIcon(overviewIcon(audio.music ? OverviewGlyph::musicOn : OverviewGlyph::musicOff, Qt::white));
    m_music->setToolTip(copy.text(audio.music ? QStringLiteral("Turn lesson music off") : QStringLiteral("Turn lesson music on")));
    m_music->setAccessibleName(m_music->toolTip());
    m_effects->setEnabled(audio.loaded);
    m_effects->setIcon(overviewIcon(audio.effects ? OverviewGlyph::soundOn : OverviewGlyph::soundOff, Qt::white));
    m_effects->setToolTip(copy.text(audio.effects ? QStringLiteral("Mute lesson sounds") : QStringLiteral("Enable lesson sounds")));
    m_effects->setAccessibleName(m_effects->toolTip());
}

// The header takes its values at construction, so each model gets a new one. The avatar is made
// once, then updated and moved from header to header.
void LessonOverviewView::rebuildHeader()
{
    if (!m_avatar) {
        m_avatar = new PlayerAvatar(m_model.avatarKey, m_model.avatar, m_model.name, 64);
    } else {
        m_avatar->setPlayerKey(m_model.avatarKey);
        m_avatar->setAvatar(m_model.avatar);
        m_avatar->setName(m_model.name);
        // Kept out of the old header, which goes.
        m_avatar->setParent(nullptr);
    }
    auto *header = new LessonJourneyHeader(m_avatar, m_model.firstName, m_model.story, m_model.subtitle,
                                           m_model.doneCount, m_model.total, m_scroll->widget());
    header->setObjectName(QStringLiteral("lessonJourneyHeader"));
    if (m_header) {
        // The layout hands back the item that held the old header; it is ours to delete.
        delete m_content->replaceWidget(m_header, header);
        m_header->hide();
        m_header->deleteLater();
    } else {
        // Only the first header is inserted, in front of the guide. Later ones take over the place
        // of the one before them.
        m_content->insertWidget(0, header);
    }
    m_header = header;
    // Taking the avatar out of the old header hid it. It is shown only now, after the new header
    // has been given it, because a widget shown without a parent opens as a window of its own.
    m_avatar->show();
    attach(QStringLiteral("header"), m_header);
}

void LessonOverviewView::rebuildCards()
{
    QList<QWidget *> widgets;
    // m_cards is filled in step with m_model.steps, one card for each step in the same order;
    // card() relies on equal indexes.
    m_cards.clear();
    const FamilyCopy copy = FamilyCopy::of(this);
    for (const LessonOverviewStep &step : std::as_const(m_model.steps)) {
        // Copied so that the closures below hold the value. A reference to `step` would dangle as
        // soon as the next model replaces the list.
        const LessonSection section = step.section;
        auto *card = new LessonStepCard(
            copy.text(step.text.title), copy.text(step.text.description), copy.text(step.text.primaryLabel),
            overviewStepIcon(section, LessonStepCard::accentFor(step.number)), step.number, step.completed,
            m_model.locked,
            [this, section] {
                if (m_hooks.start)
                    m_hooks.start(section);
            },
            [this, section] { showStepDetails(section); });
        card->setObjectName(QStringLiteral("lessonStep-") + lessonSectionId(section));
        widgets.append(card);
        m_cards.append(card);
        attach(lessonSectionId(section), card);
    }
    // Hands the parentless cards to the grid, which also removes the previous set.
    m_grid->setCards(widgets);
}

// Brings the bottom bar in line with m_model. It runs before the first model too, from the
// constructor or a change of language, so it must work with the default values.
void LessonOverviewView::updateBottomBar()
{
    if (m_hasModel)
        m_earnings->setInputs(m_model.rewardSlug, m_model.sessionId, m_hooks.rewards);
    const FamilyCopy copy = FamilyCopy::of(this);
    // `finishing` only changes the words; whether the button can be pressed comes from
    // finishEnabled alone.
    m_finish->setText(copy.text(m_model.finishing ? QStringLiteral("Saving…") : QStringLiteral("Complete and submit my lesson")));
    m_finish->setEnabled(m_model.finishEnabled);
    const QColor iconColour = Qt::white;
    // arcadeUnlocked chooses the icon and the tooltip, arcadeEnabled whether a click gets through.
    // They are separate, so the button can show an open arcade and still be disabled.
    m_arcade->setIcon(m_model.arcadeUnlocked ? yarlaIcon(YarlaIcon::gameController, iconColour)
                                             : overviewIcon(OverviewGlyph::lock, iconColour));
    m_arcade->setToolTip(copy.text(m_model.arcadeUnlocked ? QStringLiteral("Save and open arcade")
                                                          : QStringLiteral("Complete your activities to unlock the arcade")));
    m_arcade->setAccessibleName(m_arcade->toolTip());
    m_arcade->setEnabled(m_model.arcadeEnabled);
}

// Finds the card by the index of its step, staying within both lists. The result is null for a
// section the lesson does not play, and it is good only until the next rebuild, which deletes the
// cards.
LessonStepCard *LessonOverviewView::card(LessonSection section) const
{
    for (int index = 0; index < m_cards.size() && index < m_model.steps.size(); ++index) {
        if (m_model.steps.at(index).section == section)
            return m_cards.at(index);
    }
    return nullptr;
}

// Opens a sheet with the lines of the first step for this section; a section that is not in the
// model opens nothing. The labels are made from the model as it is now, so a sheet already open
// does not follow a later setModel().
void LessonOverviewView::showStepDetails(LessonSection section)
{
    for (const LessonOverviewStep &step : std::as_const(m_model.steps)) {
        if (step.section != section)
            continue;
        auto *list = new QWidget;
        auto *lines = new QVBoxLayout(list);
        lines->setContentsMargins(4, 4, 4, 4);
        lines->setSpacing(8);
        QFont font = list->font();
        for (const QString &line : step.stats) {
            QLabel *label = lessonTextLabel(line, font, LessonLook::ink(), list);
            label->setObjectName(QStringLiteral("lessonStatLine"));
            lines->addWidget(label);
        }
        // Keeps the lines together at the top when the sheet is taller than they are.
        lines->addStretch(1);
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("lessonStepDetails"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        setSeeThroughPage(scroll, list);
        OverlaySheet::showBottomSheet(this, scroll, FamilyCopy::of(this).text(step.text.title));
        return;
    }
}

void LessonOverviewView::showLessonDetails()
{
    // The language is looked up at each opening, so the sheet needs no watcher to be worded
    // correctly the next time.
    OverlaySheet::showBottomSheet(this, buildSetupCard(m_model.pills, FamilyCopy::of(this).isAfrikaans()),
                                  FamilyCopy::of(this).text(QStringLiteral("Lesson details")));
}

// Static, so there is no view to take the language from, and the caller passes it in. The card is
// returned without a parent and belongs to the caller; showLessonDetails() gives it to the sheet.
// Without pills only the heading and the line under it appear.
QWidget *LessonOverviewView::buildSetupCard(const QList<LessonSetupPill> &pills, bool afrikaans)
{
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("lessonSetupCard"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    QFont heading = card->font();
    heading.setBold(true);
    // Scaled from the card's own font, so the heading keeps its proportion: 10 points become 13.
    heading.setPointSizeF(heading.pointSizeF() * 1.3);
    const FamilyCopy copy(afrikaans);
    layout->addWidget(lessonTextLabel(copy.text(QStringLiteral("Lesson Setup")), heading, LessonLook::ink(), card));
    layout->addWidget(lessonTextLabel(copy.text(QStringLiteral("Your saved settings for this lesson.")), card->font(),
                                      LessonLook::slate(), card));
    auto *pillRows = new QVBoxLayout;
    pillRows->setSpacing(6);
    for (const LessonSetupPill &pill : pills) {
        auto *item = new QWidget(card);
        item->setObjectName(QStringLiteral("lessonSetupPill"));
        auto *row = new QHBoxLayout(item);
        row->setContentsMargins(10, 4, 12, 4);
        row->setSpacing(6);
        auto *icon = new QLabel(item);
        icon->setPixmap(overviewPillIcon(pill.icon, LessonLook::accent()).pixmap(16, 16));
        QLabel *text = lessonTextLabel(pill.text, card->font(), LessonLook::ink(), item);
        text->setObjectName(QStringLiteral("lessonSetupPillText"));
        // Keeps each pill to a single line, whatever lessonTextLabel() has set for wrapping.
        text->setWordWrap(false);
        row->addWidget(icon);
        row->addWidget(text, 1);
        pillRows->addWidget(item);
    }
    layout->addLayout(pillRows);
    layout->addStretch(1);
    return card;
}

#include "moc_lesson_overview_view.cpp"

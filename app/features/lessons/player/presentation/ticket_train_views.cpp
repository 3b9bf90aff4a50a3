/*
 * Builds the views of a ticket-train game: a stage with a picture, steam and scrolled content, an
 * app bar, a progress header and a card for a completed ride. The stage redoes its layout on each
 * resize and chooses one picture fit, which the background and the steam share. The header and the
 * card take their numbers and language in the constructor and make their labels from them once, so
 * the members have to be set before the text helpers run. File-local helpers supply the icons,
 * labels, progress strip and star row.
 */
#include "features/lessons/player/presentation/ticket_train_views.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/star_path.h"

#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "kit/shared/lesson/lesson_fonts.h"
#include "kit/shared/lesson/lesson_look.h"
#include "features/lessons/player/presentation/section_reward_feedback_builder.h"
#include "kit/ui/look_sheet.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

enum class TrainIcon
{
    train,
    tune,
    star,
    settings,
    back,
};

QPainterPath trainStarPath(QPointF centre, double outer)
{
    return starPath(centre, outer, 5, 0.45);
}

// Small line icons in one colour, drawn on a 48 grid.
QIcon trainIcon(TrainIcon kind, const QColor &colour)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen pen(colour, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case TrainIcon::train:
        p.drawRoundedRect(QRectF(10, 8, 28, 26), 6, 6);
        p.drawLine(QPointF(10, 22), QPointF(38, 22));
        p.setBrush(colour);
        p.drawEllipse(QPointF(17, 28), 2, 2);
        p.drawEllipse(QPointF(31, 28), 2, 2);
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(16, 34), QPointF(11, 42));
        p.drawLine(QPointF(32, 34), QPointF(37, 42));
        break;
    case TrainIcon::tune:
        for (int row = 0; row < 3; ++row) {
            const double y = 12 + row * 12;
            const double knob = row == 1 ? 30 : 18;
            p.drawLine(QPointF(8, y), QPointF(40, y));
            p.setBrush(colour);
            p.drawEllipse(QPointF(knob, y), 4, 4);
            p.setBrush(Qt::NoBrush);
        }
        break;
    case TrainIcon::star:
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(trainStarPath(QPointF(24, 25), 20));
        break;
    case TrainIcon::settings:
        p.drawEllipse(QPointF(24, 24), 7, 7);
        // Eight spokes, 45 degrees apart, run from radius 12 to 18 and cross the rim of radius 13
        // drawn after them, which gives the teeth of a gear.
        for (int k = 0; k < 8; ++k) {
            const double a = qDegreesToRadians(45.0 * k);
            p.drawLine(QPointF(24 + 12 * std::cos(a), 24 + 12 * std::sin(a)),
                       QPointF(24 + 18 * std::cos(a), 24 + 18 * std::sin(a)));
        }
        p.drawEllipse(QPointF(24, 24), 13, 13);
        break;
    case TrainIcon::back:
        p.drawLine(QPointF(38, 24), QPointF(10, 24));
        p.drawPolyline(QPolygonF{QPointF(22, 11), QPointF(9, 24), QPointF(22, 37)});
        break;
    }
    p.end();
    return QIcon(pixmap);
}

// The text is shown as plain text, so markup characters in a message appear as typed. The colour
// goes through the palette's WindowText role, which QLabel draws its text with, and word wrap lets
// a long line grow in height instead of widening the column.
QLabel *trainLabel(const QString &text, double pixelSize, QFont::Weight weight, const QColor &colour, QWidget *parent,
                   const QString &family = LessonLook::textFamily())
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setFont(LessonFonts::font(family, pixelSize, weight, parent));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QLabel *trainIconLabel(TrainIcon kind, const QColor &colour, int side, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(trainIcon(kind, colour).pixmap(side, side));
    label->setFixedSize(side, side);
    return label;
}

// One segment per ticket: done, current, pending.
class TicketSegmentStrip : public QWidget
{
public:
    TicketSegmentStrip(QList<TicketAdventureHeader::Segment> segments, QWidget *parent)
        : QWidget(parent)
        , m_segments(std::move(segments))
    {
        setFixedHeight(10);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_segments.isEmpty())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const double gap = 4;
        // Gaps lie only between segments, so n tickets leave n - 1 of them: ten tickets at a width
        // of 336 give (336 - 36) / 10 = 30 pixels each. The empty list has already returned, which
        // keeps this from dividing by zero.
        const double w = (width() - gap * (m_segments.size() - 1)) / m_segments.size();
        for (int i = 0; i < m_segments.size(); ++i) {
            switch (m_segments[i]) {
            case TicketAdventureHeader::Segment::done:
                painter.setBrush(QColor::fromRgba(LessonColour::done));
                break;
            case TicketAdventureHeader::Segment::current:
                painter.setBrush(QColor::fromRgba(LessonColour::ticketCurrent));
                break;
            case TicketAdventureHeader::Segment::pending:
                painter.setBrush(QColor::fromRgba(LessonColour::ticketPending));
                break;
            }
            painter.drawRoundedRect(QRectF(i * (w + gap), 0, w, height()), 5, 5);
        }
    }

private:
    QList<TicketAdventureHeader::Segment> m_segments;
};

// One star per ticket, the collected ones filled.
class TicketStarRow : public QWidget
{
public:
    TicketStarRow(int collected, int total, QWidget *parent)
        : QWidget(parent)
        , m_collected(collected)
        , m_total(total)
    {
        // Stars are at most 26 pixels across, so 28 holds the row; without tickets it takes no
        // height of its own.
        setFixedHeight(m_total > 0 ? 28 : 0);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_total <= 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Stars sit 30 pixels apart until the width runs out, then share it evenly. Five in 300
        // pixels start at x = 75 with a radius of 13; twenty get a step of 15, start at 0 and
        // shrink to a radius of 5.5.
        const double step = std::min(30.0, double(width()) / m_total);
        const double start = (width() - step * m_total) / 2;
        const double outer = std::max(2.0, step / 2 - 2);
        for (int i = 0; i < m_total; ++i) {
            const QPainterPath star = trainStarPath(QPointF(start + step * (i + 0.5), height() / 2.0), outer);
            if (i < m_collected) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(LessonLook::revezGold());
            } else {
                painter.setPen(QPen(QColor::fromRgba(LessonColour::ticketStar), 1.5));
                painter.setBrush(Qt::NoBrush);
            }
            painter.drawPath(star);
        }
    }

private:
    int m_collected;
    int m_total;
};

} // namespace

// Sets up three layers: the picture painted by the stage itself, the steam over it, and a
// see-through scroll area with the content on top. Content may be null, which leaves the bare
// stage. The final layOut() uses the steam, the scroll area and the row layout, so it has to come
// last.
TicketTrainStage::TicketTrainStage(QWidget *content, bool complete, int completedRides, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_complete(complete)
{
    // A missing picture is not fatal: if loading throws AppException, or the bytes don't decode,
    // the image stays null and the stage paints its sky colour alone.
    try {
        m_picture = QImage::fromData(AssetManifestCache::loadAsset(QStringLiteral("assets/ticket/farm_train_background.png")));
    } catch (const AppException &) {
        m_picture = QImage();
    }
    // Siblings created later are stacked above earlier ones, so making the steam before the scroll
    // area keeps the puffs behind the content.
    m_steam = new TicketTrainSteam(completedRides, m_fit, this);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *holder = new QWidget;
    m_rows = new QVBoxLayout(holder);
    m_rows->setSpacing(0);
    if (m_content) {
        m_content->setMaximumWidth(kContentWidth);
        m_rows->addWidget(m_content);
    }
    m_rows->addStretch(1);
    setSeeThroughPage(m_scroll, holder);
    // setWidget turns the background fill on; the stage shows through.
    holder->setAutoFillBackground(false);
    layOut();
}

TicketTrainStage *ticketStage(QWidget *content, bool complete, int completedRides)
{
    return new TicketTrainStage(content, complete, completedRides);
}

int TicketTrainStage::contentTopInset() const { return width() < 600 ? 16 : 28; }

// The position is mapped through the scroll area into stage coordinates, so it shifts as the user
// scrolls. Without content the rectangle is empty.
QRect TicketTrainStage::contentGeometry() const
{
    if (!m_content)
        return {};
    return QRect(m_content->mapTo(this, QPoint(0, 0)), m_content->size());
}

void TicketTrainStage::setCompletedRides(int completedRides) { m_steam->setCompletedRides(completedRides); }

// Runs at the end of the constructor and after each resize. The fit is settled first because the
// steam and the scaled picture both depend on it; giving them different fits would part the puffs
// from the chimney.
void TicketTrainStage::layOut()
{
    const int w = width();
    m_fit = w < 600 ? TicketPictureFit::fitWidth : TicketPictureFit::cover;
    m_steam->setFit(m_fit);
    m_steam->setGeometry(rect());
    m_scroll->setGeometry(rect());
    m_rows->setContentsMargins(16, contentTopInset(), 16, 28);
    if (m_content) {
        // The content moves to the left only when the ride is complete and the stage is at least
        // 900 wide, which leaves the picture to its right in view; otherwise it is centred.
        const Qt::Alignment side = m_complete && w >= 900 ? Qt::AlignLeft : Qt::AlignHCenter;
        m_rows->setAlignment(m_content, Qt::AlignTop | side);
        // Aligned items take their size hint; the content fills the column up to its limit.
        m_content->setFixedWidth(std::clamp(w - 32, 0, kContentWidth));
    }
    const QRectF picture = ticketPictureRect(QSizeF(size()), m_fit);
    // Scaling once per layout lets paintEvent just draw the finished pixmap. The image is forced
    // to the size of the picture rectangle, whatever its own proportions, because the chimney's
    // position is computed from that rectangle.
    m_scaled = m_picture.isNull() || picture.isEmpty()
                   ? QPixmap()
                   : QPixmap::fromImage(m_picture.scaled(picture.size().toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void TicketTrainStage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void TicketTrainStage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The sky fills what the picture leaves open. A 480×800 stage fits the picture to 480×320 with
    // its top at 480, so the upper 480 pixels are plain colour.
    painter.fillRect(rect(), QColor::fromRgba(LessonColour::ticketSky));
    if (!m_scaled.isNull())
        painter.drawPixmap(ticketPictureRect(QSizeF(size()), m_fit).topLeft(), m_scaled);
}

// Returns a bar without a parent for the caller to place. Both callbacks are copied into click
// handlers that are tied to the bar and end with it. An empty back callback makes the click do
// nothing, while an empty settings callback disables that button.
QWidget *ticketAppBar(std::function<void()> back, std::function<void()> settings, bool afrikaans)
{
    const QString backText = afrikaans ? QStringLiteral("Terug na les") : QStringLiteral("Back to lesson");
    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);

    auto *backButton = new QToolButton(bar);
    backButton->setIcon(trainIcon(TrainIcon::back, Qt::white));
    backButton->setIconSize(QSize(24, 24));
    backButton->setToolTip(backText);
    backButton->setAccessibleName(backText);
    backButton->setAutoRaise(true);
    QObject::connect(backButton, &QToolButton::clicked, bar, [back] {
        if (back)
            back();
    });
    row->addWidget(backButton);

    row->addWidget(trainLabel(afrikaans ? QStringLiteral("Kaartjietrein") : QStringLiteral("Ticket Train"), 22, QFont::Bold, Qt::white, bar, LessonLook::displayFamily()), 1);

    auto *settingsButton = new QToolButton(bar);
    settingsButton->setObjectName(QStringLiteral("ticketSettings"));
    settingsButton->setText(afrikaans ? QStringLiteral("Instellings") : QStringLiteral("Settings"));
    settingsButton->setIcon(trainIcon(TrainIcon::settings, Qt::white));
    settingsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    settingsButton->setAutoRaise(true);
    settingsButton->setEnabled(static_cast<bool>(settings));
    QObject::connect(settingsButton, &QToolButton::clicked, bar, [settings] {
        if (settings)
            settings();
    });
    row->addWidget(settingsButton);
    return bar;
}

// Ticket numbers count from 1. subtitle(), segments() and footer() read the members while the
// labels are made, so the initialisers have to set them first. The star count is not kept: it goes
// straight into its label and the strip's accessible name.
TicketAdventureHeader::TicketAdventureHeader(int ticketNumber, int count, int stars, bool answering, bool afrikaans,
                                             QWidget *parent)
    : QWidget(parent)
    , m_ticket(ticketNumber)
    , m_count(count)
    , m_answering(answering)
    , m_afrikaans(afrikaans)
{
    setObjectName(QStringLiteral("ticketAdventureHeader"));
    // A QWidget subclass doesn't paint a style sheet background without this attribute. The sheet
    // selects by object name, so the rounded background stays off the child labels.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        lookSheet(QStringLiteral("#ticketAdventureHeader { background: %lesson.veil/235%; border-radius: 20px; }")));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(trainIconLabel(TrainIcon::train, LessonLook::accent(), 36, this), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(trainLabel(afrikaans ? QStringLiteral("Almal aan boord!") : QStringLiteral("All aboard!"), 22, QFont::Bold, LessonLook::ink(), this, LessonLook::displayFamily()));
    titles->addWidget(trainLabel(subtitle(), 14, QFont::Normal, LessonLook::slate(), this));
    top->addLayout(titles, 1);
    column->addLayout(top);

    m_strip = new TicketSegmentStrip(segments(), this);
    m_strip->setAccessibleName((afrikaans ? QStringLiteral("Kaartjie %1 van %2. %3 sterre verdien.")
                                          : QStringLiteral("Ticket %1 of %2. %3 stars earned."))
                                   .arg(ticketNumber)
                                   .arg(count)
                                   .arg(stars));
    column->addWidget(m_strip);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(6);
    bottom->addWidget(trainLabel(footer(), 14, QFont::Bold, LessonLook::ink(), this), 1);
    bottom->addWidget(trainIconLabel(TrainIcon::star, LessonLook::revezGold(), 18, this));
    bottom->addWidget(trainLabel(QString::number(stars), 14, QFont::Bold, LessonLook::ink(), this));
    column->addLayout(bottom);
}

// For ticket 3 of 5 this gives done, done, current, pending, pending. A ticket number past the
// count marks them all done; a count of 0 gives an empty list, which the strip accepts.
QList<TicketAdventureHeader::Segment> TicketAdventureHeader::segments() const
{
    QList<Segment> list;
    for (int i = 1; i <= m_count; ++i)
        list << (i < m_ticket ? Segment::done : i == m_ticket ? Segment::current : Segment::pending);
    return list;
}

QString TicketAdventureHeader::subtitle() const
{
    if (m_afrikaans)
        return m_answering ? QStringLiteral("Onthou jou kaartjie!") : QStringLiteral("Kyk na die towerkaartjie!");
    return m_answering ? QStringLiteral("Remember your ticket!") : QStringLiteral("Watch the magic ticket!");
}

QString TicketAdventureHeader::footer() const
{
    return (m_afrikaans ? QStringLiteral("Kaartjie %1 / %2") : QStringLiteral("Ticket %1 / %2")).arg(m_ticket).arg(m_count);
}

// Fills the card in one pass from top to bottom. The counts have to be in their members before
// headline() and scoreLine() are called, and the fonts are registered before the first label asks
// for one.
TicketRideComplete::TicketRideComplete(std::optional<QString> message, std::optional<SectionRewardFeedback> feedback,
                                       bool practice, int collected, int total, LessonResultAction::Action keepRiding,
                                       LessonResultAction::Action adjustMethod, LessonResultAction::Action backToLesson,
                                       bool afrikaans, QWidget *parent)
    : QWidget(parent)
    , m_collected(collected)
    , m_total(total)
    , m_afrikaans(afrikaans)
{
    LessonFonts::ensureRegistered();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(12);

    m_header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(12);
    headerRow->addWidget(trainIconLabel(TrainIcon::train, LessonLook::success(), 40, m_header));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    const QString rideComplete = afrikaans ? QStringLiteral("Rit voltooi") : QStringLiteral("Ride complete");
    const QString chooChoo = afrikaans ? QStringLiteral("Toet toet!") : QStringLiteral("Choo choo!");
    titles->addWidget(trainLabel(rideComplete, 26, QFont::Bold, Qt::white, m_header, LessonLook::displayFamily()));
    titles->addWidget(trainLabel(chooChoo, 15, QFont::Bold, LessonLook::success(), m_header));
    headerRow->addLayout(titles, 1);
    // showEvent() announces m_header, so its name joins both title lines into one phrase, such as
    // “Ride complete. Choo choo!”
    m_header->setAccessibleName(rideComplete + QStringLiteral(". ") + chooChoo);
    column->addWidget(m_header);

    column->addWidget(trainLabel(headline(), 17, QFont::Bold, QColor::fromRgba(LessonColour::cardText), this));
    if (practice)
        column->addWidget(trainLabel(afrikaans ? QStringLiteral("Oefenrondte · Oorspronklike uitslag onveranderd")
                                               : QStringLiteral("Practice round · Original result unchanged"),
                                     14, QFont::Normal, QColor::fromRgba(LessonColour::ticketStar), this));

    // Feedback wins over the message: the text is used only when there is no feedback and it isn't
    // empty. The builder can replace its area when a pending reward is confirmed, whereas the
    // plain line stays as made. The lambda copies the language flag because it is kept after this
    // constructor returns.
    if (feedback) {
        m_builder = new SectionRewardFeedbackBuilder(
            [afrikaans](const SectionRewardFeedback &shown) {
                return SectionRewardFeedbackBuilder::standardArea(shown, afrikaans);
            },
            this);
        m_builder->setFeedback(feedback);
        column->addWidget(m_builder);
    } else if (message && !message->isEmpty()) {
        auto *line = trainLabel(sectionRewardMessage(*message, afrikaans), 15, QFont::Bold, LessonLook::success(), this);
        line->setAlignment(Qt::AlignHCenter);
        column->addWidget(line);
    }

    m_stars = new TicketStarRow(collected, total, this);
    m_stars->setAccessibleName(
        (afrikaans ? QStringLiteral("%1 van %2 kaartjies versamel") : QStringLiteral("%1 of %2 tickets collected"))
            .arg(collected)
            .arg(total));
    column->addWidget(m_stars);
    auto *score = trainLabel(scoreLine(), 15, QFont::Bold, Qt::white, this);
    score->setAlignment(Qt::AlignHCenter);
    column->addWidget(score);

    auto *actions = new QVBoxLayout;
    actions->setSpacing(10);
    m_actions << new LessonResultAction(afrikaans ? QStringLiteral("Ry verder") : QStringLiteral("Keep riding"), trainIcon(TrainIcon::train, Qt::white),
                                        std::move(keepRiding), false, this)
              << new LessonResultAction(afrikaans ? QStringLiteral("Verstel metode") : QStringLiteral("Adjust method"), trainIcon(TrainIcon::tune, LessonLook::accent()),
                                        std::move(adjustMethod), true, this)
              << new LessonResultAction(afrikaans ? QStringLiteral("Terug na les") : QStringLiteral("Back to lesson"),
                                        trainIcon(TrainIcon::back, LessonLook::accent()),
                                        std::move(backToLesson), true, this);
    for (LessonResultAction *action : m_actions)
        actions->addWidget(action);
    column->addLayout(actions);
}

// Multiplying by 100.0 keeps the division out of integer arithmetic, and lround takes halves away
// from zero: 3 of 8 is 37.5 and becomes 38. A total of 0 gives 0 percent and avoids a division by
// zero.
int TicketRideComplete::percent(int collected, int total)
{
    if (total <= 0)
        return 0;
    return static_cast<int>(std::lround(collected * 100.0 / total));
}

QString TicketRideComplete::headline() const
{
    if (m_afrikaans)
        return m_collected == m_total ? QStringLiteral("Kaartjie gestempel! Gereed vir nog ’n rit?")
                                      : QStringLiteral("Goeie rit! Kom ons versamel saam daardie moeilike kaartjies.");
    return m_collected == m_total ? QStringLiteral("Ticket stamped! Ready for another ride?")
                                  : QStringLiteral("Good ride! Let’s collect those tricky tickets together.");
}

// With 5 of 6 the line reads “5 / 6 tickets collected · 83%”. The last % has no digit after it, so
// arg() leaves it in the text.
QString TicketRideComplete::scoreLine() const
{
    return (m_afrikaans ? QStringLiteral("%1 / %2 kaartjies versamel · %3%") : QStringLiteral("%1 / %2 tickets collected · %3%"))
        .arg(m_collected)
        .arg(m_total)
        .arg(percent(m_collected, m_total));
}

// Runs on each show, so a card that is hidden and shown again is announced again.
void TicketRideComplete::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt has no live regions: the header is one named element that is announced when shown.
    QAccessibleEvent announce(m_header, QAccessible::Alert);
    QAccessible::updateAccessibility(&announce);
}

void TicketRideComplete::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient spans the current height, so it is made anew for each paint. Nothing is painted
    // outside the rounded corners, where whatever lies behind the card stays visible.
    QLinearGradient card(0, 0, 0, height());
    card.setColorAt(0.0, QColor::fromRgba(LessonColour::darkCardTop));
    card.setColorAt(1.0, QColor::fromRgba(LessonColour::darkCardBottom));
    painter.setPen(Qt::NoPen);
    painter.setBrush(card);
    painter.drawRoundedRect(QRectF(rect()), 28, 28);
}

#include "moc_ticket_train_views.cpp"

/*
 * Shows a child's centre lesson as one card with a headline, a message and, for an open lesson, a
 * play button. The lesson map is first reduced to a stage, which then drives the wording, the
 * colours and whether there is a button. The card's content is settled in the constructor and not
 * updated later, so a changed lesson needs a new card. Busy and stale change the message and
 * disable the button without changing the stage.
 */
#include "features/family/lesson_launch/home_lesson_card.h"

#include "features/family/kid_space/learning_world_portal.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"
#include "features/rewards/ledger/zoralune_text.h"
#include "kit/ui/screen_reader_hidden.h"
#include "kit/zori/zori_colours.h"

#include <QAccessible>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// Reads a flag strictly: only a real boolean true counts. No lesson, a missing key, the string
// "true" or the number 1 all give false, where a plain toBool() would accept the last two.
bool flagOf(const std::optional<QVariantMap> &lesson, const char *key)
{
    if (!lesson)
        return false;
    const QVariant value = lesson->value(QLatin1String(key));
    return value.typeId() == QMetaType::Bool && value.toBool();
}

const QColor kSettledFill = QColor::fromRgba(ZoriColour::lessonSettled);
const QColor kOpenFill = QColor::fromRgba(ZoriColour::lessonOpen);
const QColor kQuietBorder = QColor::fromRgba(ZoriColour::lessonBorder);
const QColor kMessageText = QColor::fromRgba(ZoriColour::lessonMessage);
const QColor kOnAccent = QColor::fromRgba(ZoriColour::onLessonAccent);

// A wrapped label of the card, named, in its size, weight and colour.
QLabel *cardText(const QString &text, const QString &name, int pixelSize, bool bold, const QColor &colour, QWidget *parent)
{
    QLabel *label = zoraluneText(text, parent, pixelSize, bold, colour);
    label->setWordWrap(true);
    label->setObjectName(name);
    return label;
}

// The play button; while busy a turning ring takes the place of its play icon (still while the
// platform asks for reduced motion).
class LessonPlayButton : public QPushButton
{
public:
    static constexpr int kIconSide = 20;

    LessonPlayButton(const QString &text, const QColor &accent, bool busy, QWidget *parent) : QPushButton(text, parent)
    {
        setMinimumHeight(ZoriLook::theme().minButtonHeight);
        setCursor(Qt::PointingHandCursor);
        QColor faded = accent;
        // The disabled background keeps the accent at 35 per cent: the alpha byte becomes 89, hex
        // 59, so the style sheet gets a colour of the form #59rrggbb.
        faded.setAlphaF(0.35f);
        setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 14px;"
                                     " padding: 0 20px; font-weight: bold; }"
                                     " QPushButton:disabled { background: %3; }")
                          .arg(accent.name(), kOnAccent.name(), faded.name(QColor::HexArgb)));
        setIconSize(QSize(kIconSide, kIconSide));
        if (!busy) {
            setIcon(QIcon(zoriTintedPixmap(zoriIcon(QStringLiteral("play")), kIconSide, kOnAccent, devicePixelRatioF())));
            return;
        }
        // An empty icon of the same size keeps the button's width while the ring is drawn in its place.
        QPixmap room(kIconSide, kIconSide);
        room.fill(Qt::transparent);
        setIcon(QIcon(room));
        // Exists only on a busy button. The null pointer is what spinning() and paintEvent() test
        // for the idle look.
        m_turn = new QVariantAnimation(this);
        m_turn->setObjectName(QStringLiteral("kid-home-lesson-spinner"));
        m_turn->setStartValue(0.0);
        m_turn->setEndValue(360.0);
        m_turn->setDuration(1000);
        // Loops until stopped; hideEvent() does that, so a hidden card does not keep asking for
        // repaints.
        m_turn->setLoopCount(-1);
        connect(m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

    bool spinning() const { return m_turn != nullptr; }

protected:
    void showEvent(QShowEvent *event) override
    {
        QPushButton::showEvent(event);
        // With motion at zero the animation is never started, and the ring is painted standing
        // still.
        if (m_turn && ZoriLook::motion(this) > 0)
            m_turn->start();
    }
    void hideEvent(QHideEvent *event) override
    {
        QPushButton::hideEvent(event);
        if (m_turn)
            m_turn->stop();
    }
    void paintEvent(QPaintEvent *event) override
    {
        if (!m_turn) {
            QPushButton::paintEvent(event);
            return;
        }
        const qreal ratio = devicePixelRatioF();
        // Sized in device pixels and then given the ratio: at a ratio of 2 the pixmap is 40 by 40
        // but still takes up 20 by 20 in the button.
        QPixmap ring(QSize(kIconSide, kIconSide) * ratio);
        ring.setDevicePixelRatio(ratio);
        ring.fill(Qt::transparent);
        {
            // The inner block ends this painter before the pixmap becomes an icon; a pixmap should
            // not be copied while it is still being painted on.
            QPainter painter(&ring);
            painter.setRenderHint(QPainter::Antialiasing);
            QPen pen(kOnAccent, 2.5);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            const int angle = int(m_turn->currentValue().toReal());
            // QPainter counts angles in sixteenths of a degree, counter-clockwise. A negated start
            // therefore turns the ring clockwise: at 90 degrees it starts at -1440, and the arc
            // spans 4320, three quarters of a circle. The margin of 2 leaves room for half the 2.5
            // wide pen.
            painter.drawArc(QRectF(2, 2, kIconSide - 4, kIconSide - 4), -angle * 16, 270 * 16);
        }
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // The style draws the whole button with just the icon exchanged, so text, padding and
        // background stay as on an idle button.
        option.icon = QIcon(ring);
        painter.drawControl(QStyle::CE_PushButton, option);
    }

private:
    QVariantAnimation *m_turn = nullptr;
};

} // namespace

// The order of the tests decides when several flags are set. A lesson both completed and available
// is done, one both pending and available is pending, and isNew counts only together with
// available: alone it gives none.
HomeLessonCard::Stage HomeLessonCard::stageOf(const std::optional<QVariantMap> &homeLesson)
{
    if (flagOf(homeLesson, "completed"))
        return Stage::done;
    if (flagOf(homeLesson, "submissionPending"))
        return Stage::pending;
    if (!flagOf(homeLesson, "available"))
        return Stage::none;
    return flagOf(homeLesson, "isNew") ? Stage::fresh : Stage::available;
}

HomeLessonCard::HomeLessonCard(std::optional<QVariantMap> homeLesson, std::function<void()> onPlay, bool stale,
                               bool busy, std::optional<LearningProviderIdentity> provider, QWidget *parent)
    : QWidget(parent), m_stage(stageOf(homeLesson))
{
    setObjectName(QStringLiteral("kid-home-lesson"));
    const bool settled = m_stage == Stage::done || m_stage == Stage::pending;
    const bool available = m_stage == Stage::available || m_stage == Stage::fresh;
    const bool fresh = m_stage == Stage::fresh;
    const bool unavailable = flagOf(homeLesson, "unavailable");
    m_accent = QColor::fromRgba(settled ? kSettledAccent : kOpenAccent);

    QString headline;
    switch (m_stage) {
    case Stage::done:
        headline = QStringLiteral("Submitted");
        break;
    case Stage::pending:
        headline = QStringLiteral("Submission pending");
        break;
    case Stage::fresh:
        headline = QStringLiteral("New lesson");
        break;
    case Stage::available:
        headline = QStringLiteral("Continue lesson");
        break;
    case Stage::none:
        headline = QStringLiteral("Your centre lesson");
        break;
    }
    // The first match wins, and the order matters. Busy hides everything else. Pending comes
    // before stale, so a child offline still reads that the results are saved. Done comes after
    // stale, so a finished lesson from old data has the headline "Submitted" above the "Last saved
    // update" message.
    QString message;
    if (busy)
        message = QStringLiteral("Getting your centre lesson ready…");
    else if (m_stage == Stage::pending)
        message = QStringLiteral("Well done! Your results are saved and waiting to send. Connect to finish submitting.");
    else if (stale)
        message = QStringLiteral("Last saved update · connect to refresh your lesson.");
    else if (m_stage == Stage::done)
        message = QStringLiteral("Your results have been sent to your centre.");
    else if (fresh)
        message = QStringLiteral("A new adventure from your centre! Ready, set, learn!");
    else if (available)
        message = QStringLiteral("Lesson from your centre · ready for you to play.");
    else if (unavailable)
        message = QStringLiteral("Connect and refresh to check your lesson.");
    else
        message = QStringLiteral("Open your current lesson from your centre.");

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(10);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    QWidget *mark = nullptr;
    if (provider) {
        mark = new LearningProviderMark(*provider, 46, m_accent, fresh, this);
        mark->setObjectName(QStringLiteral("kid-home-lesson-provider"));
    } else {
        auto *icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("kid-home-lesson-icon"));
        icon->setPixmap(zoriTintedPixmap(zoriIcon(m_stage == Stage::done ? QStringLiteral("check_circle") : QStringLiteral("book")),
                                         32, m_accent, devicePixelRatioF()));
        mark = icon;
    }
    top->addWidget(mark, 0, Qt::AlignVCenter);
    m_headline = cardText(headline, QStringLiteral("kid-home-lesson-headline"), 22, true, Qt::white, this);
    top->addWidget(m_headline, 1, Qt::AlignVCenter);
    column->addLayout(top);
    QLabel *centre = nullptr;
    if (provider) {
        centre = cardText(provider->displayName(), QStringLiteral("kid-home-lesson-centre"), 15, true, m_accent, this);
        column->addWidget(centre);
    }
    m_message = cardText(message, QStringLiteral("kid-home-lesson-message"), 15, false, kMessageText, this);
    column->addWidget(m_message);
    // Settled and unknown lessons get no button, so m_play stays null for them.
    if (available) {
        m_play = new LessonPlayButton(fresh ? QStringLiteral("Play lesson") : QStringLiteral("Continue lesson"), m_accent, busy, this);
        m_play->setObjectName(QStringLiteral("kid-home-lesson-play"));
        // Tested before onPlay is moved into the click handler below, as a moved-from function can
        // no longer be relied on to tell whether one was given.
        m_play->setEnabled(bool(onPlay) && !stale && !busy && !unavailable);
        if (onPlay)
            connect(m_play, &QPushButton::clicked, this, [onPlay = std::move(onPlay)] { onPlay(); });
        column->addWidget(m_play, 0, Qt::AlignLeft);
    }

    // Only a new lesson glows. The zero offset spreads the shadow evenly around the card.
    if (fresh) {
        auto *glow = new QGraphicsDropShadowEffect(this);
        glow->setColor(m_accent);
        glow->setBlurRadius(24);
        glow->setOffset(0, 0);
        setGraphicsEffect(glow);
    }
    // One element for assistive technology: what it shows is read through the card's name.
    QStringList spoken{headline};
    if (centre)
        spoken << centre->text();
    spoken << message;
    setAccessibleName(spoken.join(QStringLiteral(". ")));
    // These parts are already in the card's name and would otherwise be read twice. The play
    // button is not in the list and keeps its own entry; without a provider the centre line is
    // null and is skipped.
    for (QWidget *part : {mark, static_cast<QWidget *>(m_headline), static_cast<QWidget *>(centre),
                          static_cast<QWidget *>(m_message)})
        if (part)
            hideFromScreenReaders(part);
}

QString HomeLessonCard::headline() const
{
    return m_headline->text();
}

QString HomeLessonCard::message() const
{
    return m_message->text();
}

bool HomeLessonCard::showsSpinner() const
{
    // The cast holds because m_play is only ever set to a LessonPlayButton, in the constructor.
    return m_play && static_cast<LessonPlayButton *>(m_play)->spinning();
}

void HomeLessonCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool settled = m_stage == Stage::done || m_stage == Stage::pending;
    const int border = borderWidth();
    painter.setPen(QPen(m_stage == Stage::fresh ? m_accent : kQuietBorder, border));
    painter.setBrush(settled ? kSettledFill : kOpenFill);
    // A stroke is centred on its path, so the rectangle shrinks by half the border: a width of 3
    // insets it by 1.5 and the outer half is not cut off at the card's edge.
    const qreal inset = border / 2.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 20, 20);
}

void HomeLessonCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A card is made anew for each change of the lesson: showing it announces what it now says.
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

/*
 * Shows the outcome of a finished board as a card that grows in over a pale veil. The constructor
 * works out the stars, builds the whole column of widgets once from the values it is given, wraps
 * it in a panel inside a scroll area and then starts the growth unless motion is reduced. After
 * that only the geometry changes: the animation writes m_scale, and place() turns it and the
 * overlay's size into the scroll area's rectangle. The buttons hand control back through the two
 * callbacks.
 */
#include "features/arcade/memory/memory_results_overlay.h"

#include "features/arcade/memory/memory_theme.h"
#include "features/services/game_kit/rules/memory_timed_challenge.h"
#include "platform/assets/asset_manifest_cache.h"
#include "kit/ui/look_sheet.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/screen_reader_hidden.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/star_path.h"
#include "kit/ui/text_colour.h"
#include "kit/ui/wrap_layout.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// Plain text format keeps markup in a passed line, such as a reward line or note, from being
// interpreted. The object name lets a single label be found later.
QLabel *mroText(const QString &text, const QFont &font, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(font);
    label->setObjectName(name);
    return label;
}

} // namespace

MemoryResultStars::MemoryResultStars(int stars, bool timed, QWidget *parent) : QWidget(parent), m_stars(stars)
{
    setObjectName(QStringLiteral("memory-results-stars"));
    setAccessibleName(QString::number(stars) + QStringLiteral(" out of 3 stars for ") +
                      (timed ? QStringLiteral("time and accuracy") : QStringLiteral("accuracy")));
    // The hint doubles as the minimum so a layout cannot squeeze the row: the outer stars reach 58
    // + 22 = 80 pixels from the centre, which needs 160 of the 184.
    setMinimumSize(sizeHint());
}

void MemoryResultStars::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double centreX = width() / 2.0;
    const double centreY = height() / 2.0;
    const double radii[3] = {22, 30, 22};
    const double offsets[3] = {-58, 0, 58};
    // With two stars, indexes 0 and 1 are gold and index 2 stays unearned. The outer stars sit 6
    // pixels lower than the middle one, which gives the row its arch.
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(i < m_stars ? QColor::fromRgba(MemoryColour::gold)
                                     : QColor::fromRgba(MemoryColour::unearnedStar));
        painter.drawPath(starPath(QPointF(centreX + offsets[i], centreY + (i == 1 ? 0 : 6)), radii[i], 5, 0.45));
    }
}

int MemoryResultsOverlay::starsFor(const MemoryResult &result)
{
    // A free result has no challenge step, so timedStars() is empty and the accuracy decides. A
    // free board with 8 pairs in 10 moves has accuracy 0.8 and gets 2 stars; 1 is the least a free
    // board can get.
    if (const std::optional<int> timed = result.timedStars())
        return *timed;
    if (result.accuracy() >= 0.9)
        return 3;
    if (result.accuracy() >= 0.65)
        return 2;
    return 1;
}

QString MemoryResultsOverlay::accuracyText(double accuracy)
{
    return QString::number(qint64(std::round(accuracy * 100))) + QLatin1Char('%');
}

// The stars are computed in the initialiser list, before a widget exists, because both the star
// row and the title depend on them.
MemoryResultsOverlay::MemoryResultsOverlay(std::optional<ArcadeRewardSummaryController::Arguments> summary,
                                           MemoryResult result, std::optional<QString> rewardLine,
                                           std::optional<QString> note, MemoryProgressUpdate update, bool canPlayNext,
                                           std::function<void()> onBack, std::function<void()> onNext, QWidget *parent)
    : QWidget(parent), m_stars(starsFor(result))
{
    setObjectName(QStringLiteral("memory-results"));
    setAttribute(Qt::WA_StyledBackground, false);
    const QColor ink = QColor::fromRgba(MemoryColour::darkPurple);
    const bool timed = result.timed();
    // Filled only for a timed result; the subtitle dereferences it under the same flag.
    std::optional<MemoryTimedChallenge> challenge;
    if (timed)
        challenge = MemoryTimedChallenge(result.challengeVersion(), *result.challengeStep(), result.challengePhase());

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *rur = new QLabel(content);
    rur->setObjectName(QStringLiteral("memory-results-rur"));
    QPixmap picture;
    picture.loadFromData(AssetManifestCache::loadAsset(QStringLiteral("assets/images/zoralune/rur.png")));
    // An image that cannot be decoded leaves an empty label, and the rest of the column is built
    // as usual.
    if (!picture.isNull())
        rur->setPixmap(picture.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    rur->setAlignment(Qt::AlignHCenter);
    // Decorative: nothing for assistive technology to read.
    hideFromScreenReaders(rur);
    column->addWidget(rur);

    column->addWidget(new MemoryResultStars(m_stars, timed, content), 0, Qt::AlignHCenter);

    QString title;
    QString subtitle;
    if (timed) {
        // Two stars count as a pass; with fewer the title invites another try.
        title = m_stars >= 2 ? QStringLiteral("Timed challenge passed!")
                             : QStringLiteral("Try the time and accuracy targets again");
        subtitle = QStringLiteral("Challenge ") + QString::number(*result.challengeStep()) + QStringLiteral(" · target ") +
                   QString::number(challenge->targetMs() / 1000.0, 'f', 1) + QStringLiteral("s · 80% accuracy");
    } else {
        title = result.level() == 20 ? QStringLiteral("Adventure complete!") : QStringLiteral("Brilliant matching!");
        subtitle = QStringLiteral("Level ") + QString::number(result.level()) + QStringLiteral(" complete");
    }
    column->addWidget(mroText(title, memory_look::font(24, QFont::Bold, this), QStringLiteral("memory-results-title"), content));
    column->addWidget(mroText(subtitle, memory_look::font(15, QFont::Normal, this), QStringLiteral("memory-results-subtitle"), content));

    // With a summary the pill and the note below are both left out. Otherwise m_summary stays
    // null, and summary() returns null.
    if (summary) {
        m_summary = new ArcadeRewardSummary(*summary, content);
        column->addWidget(m_summary);
    } else {
        // A given reward line wins; without one the pill shows the board's own XP.
        auto *pill = mroText(rewardLine ? *rewardLine : QStringLiteral("+") + QString::number(result.xpGained()) + QStringLiteral(" REVEZ"),
                             memory_look::font(16, QFont::Bold, this), QStringLiteral("memory-results-reward"), content);
        pill->setStyleSheet(lookSheet(QStringLiteral("QLabel { background: %memory.rewardPill%; border-radius: 16px; "
                                                     "padding: 8px 18px; color: %memory.darkPurple%; }")));
        // On one line where it fits; centred by stretches, so a line that must wrap is given the
        // height it takes at the pill's own width.
        pill->setMinimumWidth(std::min(QFontMetrics(pill->font()).horizontalAdvance(pill->text()) + 2 * 18 + 4, 420));
        auto *centred = new QHBoxLayout;
        centred->addStretch(1);
        centred->addWidget(pill);
        centred->addStretch(1);
        column->addLayout(centred);
    }

    auto *stats = new QWidget(content);
    auto *wrap = new WrapLayout(stats, 8, WrapLayout::LineAlign::centre);
    auto *time = new MemoryStat(memory_look::Icon::timer, QStringLiteral("Time"),
                                QString::number(result.timeSeconds()) + QLatin1Char('s'),
                                QColor::fromRgba(MemoryColour::lilac), stats);
    time->setObjectName(QStringLiteral("memory-results-time"));
    auto *moves = new MemoryStat(memory_look::Icon::tap, QStringLiteral("Moves"), QString::number(result.moves()),
                                 QColor::fromRgba(MemoryColour::lilac), stats);
    moves->setObjectName(QStringLiteral("memory-results-moves"));
    auto *accuracy = new MemoryStat(memory_look::Icon::target, QStringLiteral("Accuracy"),
                                    accuracyText(result.accuracy()), QColor::fromRgba(MemoryColour::mint), stats);
    accuracy->setObjectName(QStringLiteral("memory-results-accuracy"));
    wrap->addWidget(time);
    wrap->addWidget(moves);
    wrap->addWidget(accuracy);
    column->addWidget(stats);

    // A given note wins over the running total taken from the saved progress.
    if (!summary)
        column->addWidget(mroText(note ? *note : QStringLiteral("Memory REVEZ earned: ") + QString::number(update.totalXp),
                                  memory_look::font(14, QFont::Normal, this), QStringLiteral("memory-results-note"), content));

    column->addWidget(mroText(canPlayNext ? QStringLiteral("Level ") + QString::number(result.level() + 1) + QStringLiteral(" is ready for you!")
                                          : QStringLiteral("Come back and beat your best!"),
                              memory_look::font(15, QFont::DemiBold, this), QStringLiteral("memory-results-next-line"), content));

    // An empty callback leaves its MemoryPlayButton disabled, so a caller that sets canPlayNext
    // needs to pass onNext as well.
    auto *main = canPlayNext ? new MemoryPlayButton(QStringLiteral("Next level"), onNext, content)
                             : new MemoryPlayButton(QStringLiteral("Back to levels"), onBack, content);
    main->setObjectName(QStringLiteral("memory-results-main"));
    column->addWidget(main);
    // The plain way back is added only when the main button is taken by the next level; otherwise
    // the main button already leads back.
    if (canPlayNext) {
        auto *back = new QPushButton(QStringLiteral("Back to levels"), content);
        back->setObjectName(QStringLiteral("memory-results-back"));
        back->setFlat(true);
        back->setCursor(Qt::PointingHandCursor);
        back->setFont(memory_look::font(15, QFont::Bold, this));
        back->setStyleSheet(
            lookSheet(QStringLiteral("QPushButton { color: %memory.purple%; border: none; padding: 8px; }")));
        connect(back, &QPushButton::clicked, this, [onBack] {
            if (onBack)
                onBack();
        });
        column->addWidget(back);
    }
    // Must come after the whole column is built: findChildren sees only the labels that exist now,
    // including those nested in the stats and the summary.
    for (QLabel *label : content->findChildren<QLabel *>())
        keepTextColour(label, ink);

    auto *panel = new MemoryPanel(content, 24);
    auto *holder = new QWidget;
    holder->setAttribute(Qt::WA_TranslucentBackground);
    auto *centre = new QVBoxLayout(holder);
    centre->setContentsMargins(16, 24, 16, 24);
    // The stretches centre the card while it is shorter than the viewport and shrink away once it
    // is taller, when scrolling takes over.
    centre->addStretch();
    centre->addWidget(panel);
    centre->addStretch();
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("memory-results-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    setSeeThroughPage(m_scroll, holder);

    // Comes after m_scroll is created, because place() dereferences it each time the value
    // changes. The scale is set to 0.85 up front so the first placement already matches the
    // animation's start. OutBack overshoots, so the scale passes slightly above 1 before it
    // settles. With reduced motion it stays at its default of 1.
    if (!ReducedMotion::enabled()) {
        m_scale = 0.85;
        m_grow = new QVariantAnimation(this);
        m_grow->setStartValue(0.85);
        m_grow->setEndValue(1.0);
        m_grow->setDuration(kGrowMs);
        m_grow->setEasingCurve(QEasingCurve::OutBack);
        connect(m_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_scale = value.toDouble();
            place();
        });
        m_grow->start();
    }
    place();
}

void MemoryResultsOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor veil = QColor::fromRgba(MemoryColour::lilac);
    // 210 of 255 is about 82% opaque, so the board still shows faintly through.
    veil.setAlpha(210);
    painter.fillRect(rect(), veil);
}

void MemoryResultsOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

// Scales the scroll area's rectangle about the overlay's centre, so the contents are laid out
// again at each size instead of being painted smaller. The added 32 are the holder's two side
// margins of 16, which leaves the card itself at most kMaximumPanelWidth. In an 800 by 600 overlay
// at scale 0.85 the full width is 512, the size 435.2 by 510 and the top left corner (182.4, 45),
// before rounding.
void MemoryResultsOverlay::place()
{
    const int fullWidth = std::min(width(), kMaximumPanelWidth + 32);
    const QSizeF size(fullWidth * m_scale, height() * m_scale);
    const QPointF topLeft((width() - size.width()) / 2.0, (height() - size.height()) / 2.0);
    m_scroll->setGeometry(QRectF(topLeft, size).toRect());
}

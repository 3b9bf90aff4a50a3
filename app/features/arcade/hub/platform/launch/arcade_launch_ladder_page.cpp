// The ladder page of the levels screen: the top bar, the hero, the grade card, the summary, the
// rules and the five level rows with their stage buttons, built afresh from the screen's state.
#include "features/arcade/hub/platform/launch/arcade_launch_levels.h"

#include "features/arcade/hub/platform/launch/arcade_launch_games.h"
#include "features/arcade/hub/platform/launch/arcade_stars.h"
#include "features/arcade/hub/platform/presentation/arcade_language_button.h"
#include "features/arcade/hub/platform/presentation/arcade_launch_backdrop.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "features/arcade/hub/platform/presentation/kid_game_tile.h"
#include "core/error_zone.h"
#include "features/rewards/ledger/store/store_asset_image.h"
#include "kit/ui/clamped_label.h"
#include "kit/ui/look_sheet.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/text_colour.h"
#include "kit/ui/text_scale.h"
#include "kit/shared/arcade/arcade_colours.h"
#include "kit/ui/role_alpha.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr QRgb kLadderAccent = ArcadeColour::lit;
constexpr QRgb kLadderPanel = ArcadeColour::ladderPanel;
constexpr QRgb kLadderMuted = ArcadeColour::slate;

// Builds one text of the page: a plain label with its size and weight set on the font and its
// colour set by a style sheet. The label has no parent until the layout it is added to takes it
// over. An empty name leaves a text that nothing looks up.
QLabel *ladderText(const QString &text, int pixelSize, QFont::Weight weight, QRgb colour, const QString &name = QString())
{
    QLabel *label = plainLabel(text, nullptr, name);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    // fromRgba keeps the alpha byte and HexArgb writes it first, so 0xFFE4E8F5 becomes
    // "#ffe4e8f5". The sheet ends in a semicolon because buildLevelRow appends further
    // declarations to it.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QColor::fromRgba(colour).name(QColor::HexArgb)));
    return label;
}

// Gives the frame its name and a sheet that selects by that same name. QLabel is itself a QFrame,
// so without the "#name" selector every label inside the panel would get the border and background
// too. A later change of the object name would make the sheet stop matching.
void styleLadderPanel(QFrame *frame, const QString &name, bool highlighted = false)
{
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 18px; }")
                             .arg(name, QColor(kLadderPanel).name(QColor::HexArgb),
                                  highlighted ? lookSheet(QStringLiteral("%arcade.lit%")) : lookSheet(QStringLiteral("%arcade.ladderLine%"))));
}

QFrame *ladderPanel(const QString &name, bool highlighted = false)
{
    auto *frame = new QFrame;
    styleLadderPanel(frame, name, highlighted);
    return frame;
}

// The hero panel: the game's tile picture cropped to fill the rounded panel, or the dark panel
// alone when the picture cannot be loaded.
class LadderHero : public QFrame
{
public:
    // The picture is decoded once here, so a repaint only scales and draws it. A page built afresh
    // creates a new hero and asks for the picture again.
    explicit LadderHero(const QString &gameId)
        : m_art(StoreAssetImage::decodeAsset(KidGameTile::art(gameId), KidGameTile::kArtDecodeWidth))
    {
    }

    bool showsArt() const { return !m_art.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The base class paints the styled panel first. It stays visible as the whole background
        // when there is no picture, and as the 1 px border around the picture otherwise.
        QFrame::paintEvent(event);
        if (m_art.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        // The clip lies 1 px inside the frame, and its radius of 17 is the panel's 18 less that
        // pixel, so the picture follows the corners without covering the border.
        clip.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 17, 17);
        painter.setClipPath(clip);
        StoreAssetImage::drawFitted(painter, QRectF(rect()), m_art, ArtworkFit::cover);
        // A shade under the texts keeps them readable over any picture.
        QLinearGradient shade(0, 0, 0, height());
        // The shade runs from nothing at the top edge to 170 of 255 at the bottom, where the
        // stretch in buildHero pushes the texts.
        shade.setColorAt(0.0, roleAt(ArcadeColour::shade, 0));
        shade.setColorAt(1.0, roleAt(ArcadeColour::shade, 170));
        painter.fillRect(rect(), shade);
    }

private:
    QImage m_art;
};

// One stage of a level row: a single button for pointer and screen reader alike, its icon, name,
// stars and hint painted inside it so that nothing of it is announced apart from its own name.
class LadderStageButton : public QPushButton
{
public:
    enum class Mark { locked, passed, play };

    LadderStageButton(const QString &text, Mark mark, int stars, bool next, const QString &hint)
        : m_text(text), m_mark(mark), m_stars(stars), m_next(next), m_hint(hint)
    {
        // The three buttons of a row share its width through the expanding policy, while the fixed
        // policy holds the height at the 92 px of sizeHint. A narrower or lower button would cut
        // into the painted rows.
        setMinimumSize(96, 92);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The button's own text stays empty because everything is painted, so these properties are
        // the way to read its state from outside. They are set once: a changed state needs a new
        // button, which each rebuild of the page brings.
        setProperty("nextStage", next);
        setProperty("hint", hint);
        setProperty("mark", mark == Mark::locked ? QStringLiteral("lock") : mark == Mark::passed ? QStringLiteral("tick") : QStringLiteral("play"));
    }

    // Icon, name, stars and hint are painted down to 84 px: a button's own hint (one line of text)
    // would lay it out too low to show them.
    QSize sizeHint() const override { return {96, 92}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Paints the whole button without the base class, in rows measured from the top of the area:
    // the icon around 18, the name from 30 to 46, the stars from 50 and the hint from 70 to 84. A
    // row that grows must move those below it and the fixed height of 92.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on the outline it draws. With the 2 px pen of the next stage, 1 px
        // falls outside the rectangle, and this inset keeps it within the widget.
        const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(
            QPen(m_next ? QColor(kLadderAccent) : QColor::fromRgba(ArcadeColour::ladderLine), m_next ? 2 : 1));
        painter.setBrush(m_next ? roleAt(ArcadeColour::lit, 0x33) : QColor::fromRgba(ArcadeColour::ladderStep));
        painter.drawRoundedRect(area, 14, 14);
        // Set after the box is drawn, so a disabled button keeps its full background and border
        // and fades only its icon, texts and stars. That covers locked stages and, while an action
        // runs, the playable ones as well.
        painter.setOpacity(isEnabled() ? 1.0 : 0.55);

        const QColor ink = m_next ? QColor(kLadderAccent) : QColor(Qt::white);
        const QPointF iconCentre(area.center().x(), area.top() + 18);
        painter.setPen(QPen(ink, 2));
        painter.setBrush(Qt::NoBrush);
        if (m_mark == Mark::locked) {
            painter.drawRoundedRect(QRectF(iconCentre.x() - 6, iconCentre.y() - 1, 12, 9), 2, 2);
            // The shackle of the lock. Qt counts arc angles in sixteenths of a degree,
            // anticlockwise from three o'clock, so 0 to 180 * 16 is the upper half of the ellipse.
            painter.drawArc(QRectF(iconCentre.x() - 4, iconCentre.y() - 8, 8, 10), 0, 180 * 16);
        } else if (m_mark == Mark::passed) {
            painter.drawPolyline(QPolygonF({iconCentre + QPointF(-6, 0), iconCentre + QPointF(-2, 4), iconCentre + QPointF(6, -5)}));
        } else {
            painter.setBrush(ink);
            // The triangle is filled without an outline, unlike the other two marks. The pen must
            // therefore be set again before the name is drawn, or the text of a playable stage
            // would not show.
            painter.setPen(Qt::NoPen);
            painter.drawPolygon(QPolygonF({iconCentre + QPointF(-5, -7), iconCentre + QPointF(7, 0), iconCentre + QPointF(-5, 7)}));
        }
        QFont font = this->font();
        font.setPixelSize(12);
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(QRectF(area.left(), area.top() + 30, area.width(), 16), Qt::AlignCenter, m_text);
        // Three stars of 18 px and the two gaps between them make the row's width. Starting half
        // of that left of the centre puts the row in the middle, however many of the stars are
        // earned.
        ArcadeStars::paintRow(painter, QPointF(area.center().x() - (3 * 18 + 2 * ArcadeStars::kGap) / 2.0, area.top() + 50),
                              m_stars, 18);
        if (!m_hint.isEmpty()) {
            font.setPixelSize(10);
            painter.setFont(font);
            painter.setPen(QColor::fromRgba(ArcadeColour::star));
            painter.drawText(QRectF(area.left(), area.top() + 70, area.width(), 14), Qt::AlignCenter, m_hint);
        }
    }

private:
    QString m_text;
    Mark m_mark;
    int m_stars;
    bool m_next;
    QString m_hint;
};

} // namespace

// Builds the page from the members alone, so whoever changes one calls rebuild() to show it.
// Before the first load ends there is neither progress nor error, and the spinner stands in for
// the summary and the rows. The widgets are created without parents; the layouts and the scroll
// area take them over, and rebuild() owns the result.
QWidget *ArcadeLaunchLevels::buildLadderPage()
{
    auto *content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(14);
    column->addWidget(buildHero());
    // The card is null for a game with neither a practice grade nor a tier, and then takes no
    // place in the column.
    if (QWidget *card = buildGradeCard())
        column->addWidget(card);
    // A failed load keeps the progress of an earlier one, so the error can stand above a ladder
    // that is still complete and playable.
    if (m_error) {
        column->addWidget(ladderText(*m_error, 14, QFont::DemiBold, 0xFFFFB4A8, QStringLiteral("arcade-levels-error")));
        auto *retry = new QPushButton(tr(QStringLiteral("Try again"), QStringLiteral("Probeer weer")));
        retry->setObjectName(QStringLiteral("arcade-levels-retry"));
        // Retrying does not set the busy state. Several presses may start several loads, of which
        // load() applies only the newest.
        connect(retry, &QPushButton::clicked, this, [this] { ErrorZone::launch(load(), this); });
        column->addWidget(retry, 0, Qt::AlignLeft);
    }
    if (!m_progress && !m_error) {
        auto *spinner = new QProgressBar;
        spinner->setObjectName(QStringLiteral("arcade-levels-spinner"));
        // A range of 0 to 0 makes the bar a busy indicator, as the length of a load is not known.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        column->addWidget(spinner);
    }
    if (m_progress)
        column->addWidget(buildSummary());
    column->addWidget(ladderText(tr(QStringLiteral("Earn 2 stars to unlock the next stage. Clear all 3 stages to open a new level."),
                                    QString::fromUtf8("Verdien 2 sterre om die volgende fase te ontsluit. Voltooi al 3 fases om ’n nuwe vlak oop te maak.")),
                                 13, QFont::Normal, kLadderMuted, QStringLiteral("arcade-levels-hint")));
    column->addWidget(buildRules());
    // The check is needed: buildLevelRow and buildSummary read m_progress without testing it.
    if (m_progress) {
        for (int level = 1; level <= ArcadeStage::levels; ++level)
            column->addWidget(buildLevelRow(level));
    }
    // Takes up the spare height on a tall screen, so that the panels stay at the top instead of
    // spreading out.
    column->addStretch(1);

    QScrollArea *scroll = launchScrollArea(content);

    auto *page = new QWidget;
    page->setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The top bar stands outside the scroll area, so the back and language buttons stay in reach
    // however far the ladder is scrolled.
    layout->addWidget(buildTopBar());
    layout->addWidget(scroll, 1);
    return new ArcadeLaunchBackdrop(page);
}

QWidget *ArcadeLaunchLevels::buildTopBar()
{
    auto *bar = new QWidget;
    bar->setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 10, 16, 6);
    auto *back = new QToolButton;
    back->setObjectName(QStringLiteral("arcade-levels-back"));
    back->setArrowType(Qt::LeftArrow);
    back->setAutoRaise(true);
    // The arrow is drawn in the button's text colour, dark by default, over the dark backdrop.
    setTextColour(back, Qt::white);
    const QString backText = tr(QStringLiteral("Back to Arcade"), QStringLiteral("Terug na Arcade"));
    back->setToolTip(backText);
    back->setAccessibleName(backText);
    // Locked while an action runs, so that this button cannot leave the screen halfway through a
    // stage, a grade switch or a language change.
    back->setEnabled(!m_busy);
    connect(back, &QToolButton::clicked, this, [this] { closeScreen(); });
    row->addWidget(back);
    QLabel *label = ladderText(QStringLiteral("ARCADE"), 12, QFont::ExtraBold, 0xFFFFFFFF, QStringLiteral("arcade-levels-arcade"));
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2.0);
    label->setFont(font);
    // The label's stretch pushes the language button to the right edge.
    row->addWidget(label, 1);
    row->addWidget(new ArcadeLanguageButton(
        m_language, [this](const QString &code) { ErrorZone::launch(changeLanguage(code), this); }, !m_busy));
    return bar;
}

QWidget *ArcadeLaunchLevels::buildHero()
{
    auto *hero = new LadderHero(m_game.id);
    styleLadderPanel(hero, QStringLiteral("arcade-levels-hero"));
    // Larger text needs a taller hero. The factor is held between 1 and 3: at 0.8 the minimum
    // height stays 240, at 1.5 it is 360, and from 3 upwards it stops at 720.
    const double scale = std::clamp(textScaleFactor(this), 1.0, 3.0);
    hero->setMinimumHeight(int(240 * scale));
    auto *column = new QVBoxLayout(hero);
    column->setContentsMargins(20, 20, 20, 20);
    column->addStretch(1);
    column->addWidget(ladderText(tr(QStringLiteral("YOUR NEXT ADVENTURE"), QStringLiteral("JOU VOLGENDE AVONTUUR")), 12,
                                 QFont::ExtraBold, kLadderAccent, QStringLiteral("arcade-levels-kicker")));
    const ArcadeCopy copy = ArcadeCopy::forLanguage(m_language);
    auto *title = new ClampedLabel(copy.game(m_game), 2);
    title->setObjectName(QStringLiteral("arcade-levels-title"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(28);
    titleFont.setWeight(QFont::ExtraBold);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    column->addWidget(title);
    // The tagline's key is made from the game id, such as "kid.game.memory_match". A game without
    // such an entry gets no tagline, so the bare key never shows.
    const QString taglineKey = QStringLiteral("kid.game.") + m_game.id;
    if (ArcadeCopy::contains(taglineKey))
        column->addWidget(ladderText(copy.text(taglineKey), 14, QFont::Normal, 0xFFE4E8F5, QStringLiteral("arcade-levels-tagline")));
    // The numbers are plain text: 5 levels of 3 stages make 15 stages, and 3 stars each make 45.
    // They do not follow the ArcadeStage constants and must be changed along with them, as must
    // the "/ 45" and "/15" of the summary.
    column->addWidget(ladderText(tr(QStringLiteral("5 LEVELS  /  15 STAGES  /  45 STARS"), QStringLiteral("5 VLAKKE  /  15 FASES  /  45 STERRE")),
                                 11, QFont::Bold, kLadderMuted, QStringLiteral("arcade-levels-facts")));
    return hero;
}

// Builds the card for a game that has a practice grade or is a tier game, and returns null for any
// other, which the caller must check. The grade wins when both apply: a track of 4 gives "GRADE 4
// PRACTICE", while no track and tier 2 give "DIFFICULTY 2".
QWidget *ArcadeLaunchLevels::buildGradeCard()
{
    if (!m_track && !arcade_launch_games::isTierGame(m_game.id))
        return nullptr;
    QFrame *card = ladderPanel(QStringLiteral("arcade-levels-grade"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    const QString heading = m_track ? tr(QStringLiteral("GRADE %1 PRACTICE"), QStringLiteral("GRAAD %1 OEFENING")).arg(*m_track)
                                    : tr(QStringLiteral("DIFFICULTY %1"), QStringLiteral("MOEILIKHEID %1")).arg(m_tier);
    column->addWidget(ladderText(heading, 13, QFont::ExtraBold, kLadderAccent, QStringLiteral("arcade-levels-grade-heading")));
    column->addWidget(ladderText(tr(QStringLiteral("Your school grade stays the same. Each game keeps its own practice progress."),
                                    QStringLiteral("Jou skoolgraad bly dieselfde. Elke speletjie behou sy eie oefenvordering.")),
                                 13, QFont::Normal, kLadderMuted));
    // With one grade or none there is nothing to switch to, so the chips are left out.
    if (m_choices.size() > 1) {
        auto *chips = new QHBoxLayout;
        for (const int grade : m_choices) {
            auto *chip = new QPushButton(tr(QStringLiteral("Grade %1"), QStringLiteral("Graad %1")).arg(grade));
            chip->setObjectName(QStringLiteral("arcade-grade-%1").arg(grade));
            chip->setCheckable(true);
            // An empty track equals no grade, so no chip is checked then.
            chip->setChecked(m_track == grade);
            chip->setEnabled(!m_busy);
            // The grade is captured by value because the loop variable is gone by the time of the
            // click. The click also toggles the chip by itself, but chooseGrade rebuilds the page
            // at once, and the new chips take their check from m_track again.
            connect(chip, &QPushButton::clicked, this, [this, grade] { ErrorZone::launch(chooseGrade(grade), this); });
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        column->addLayout(chips);
    }
    return card;
}

// Shows the totals, the button that goes on with the adventure and the progress bar. It needs
// m_progress to be set; buildLadderPage sees to that.
QWidget *ArcadeLaunchLevels::buildSummary()
{
    QFrame *panel = ladderPanel(QStringLiteral("arcade-levels-summary"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 14, 16, 14);
    auto *row = new QHBoxLayout;
    row->addWidget(new ArcadeStars(1, 20));
    row->addWidget(ladderText(QString::number(m_progress->totalStars()) + QStringLiteral(" / 45"), 18, QFont::ExtraBold,
                              0xFFFFD477, QStringLiteral("arcade-total-stars")));
    row->addStretch(1);
    row->addWidget(ladderText(QString::number(m_progress->completed()) + QStringLiteral("/15 ")
                                  + tr(QStringLiteral("cleared"), QStringLiteral("voltooi")),
                              13, QFont::DemiBold, kLadderMuted, QStringLiteral("arcade-cleared")));
    column->addLayout(row);
    // Clearing the last stage changes only the button's words. Either way it starts the stage that
    // latest() names.
    const bool all = m_progress->completed() >= ArcadeStage::lastOrdinal;
    auto *proceed = new QPushButton(all ? tr(QStringLiteral("Play again"), QStringLiteral("Speel weer"))
                                        : tr(QStringLiteral("Continue adventure"), QStringLiteral("Gaan voort met jou avontuur")));
    proceed->setObjectName(QStringLiteral("arcade-continue"));
    proceed->setEnabled(!m_busy);
    // Copied when the page is built, so the click starts the stage this page was built for. play()
    // still checks that it may be played.
    const ArcadeStage latest = m_progress->latest();
    connect(proceed, &QPushButton::clicked, this, [this, latest] { ErrorZone::launch(play(latest), this); });
    column->addWidget(proceed);
    auto *bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("arcade-progress-bar"));
    bar->setRange(0, ArcadeStage::lastOrdinal);
    bar->setValue(m_progress->completed());
    bar->setTextVisible(false);
    bar->setMaximumHeight(8);
    column->addWidget(bar);
    return panel;
}

// Builds the foldable rules. The body is always created and only hidden when folded, so that the
// toggle can show it without building the page again. Whether it is open lives in m_rulesOpen and
// so outlasts the page, which is replaced after every load and action.
QWidget *ArcadeLaunchLevels::buildRules()
{
    QFrame *panel = ladderPanel(QStringLiteral("arcade-levels-rules"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 10, 16, 10);
    auto *toggle = new QToolButton;
    toggle->setObjectName(QStringLiteral("arcade-rules-toggle"));
    toggle->setText(tr(QStringLiteral("How to earn your stars"), QStringLiteral("Hoe om jou sterre te verdien")));
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(m_rulesOpen ? Qt::DownArrow : Qt::RightArrow);
    toggle->setCheckable(true);
    toggle->setChecked(m_rulesOpen);
    toggle->setAutoRaise(true);
    setTextColour(toggle, Qt::white);
    column->addWidget(toggle);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("arcade-rules-body"));
    auto *lines = new QVBoxLayout(body);
    lines->setContentsMargins(0, 0, 0, 0);
    const QString id = m_game.id;
    QString rule;
    // The id picks the one rule that differs between games; any id not named here gets the rule
    // about questions. By the memory rule, 6 pairs in 8 turns score 75%, which the lines below
    // rate at 1 star, and 6 pairs in 7 turns score about 86%, which gives 2.
    if (id == QLatin1String("memory_match"))
        rule = tr(QString::fromUtf8("Match every pair. Your score is pairs found ÷ turns taken. Fewer extra turns earn more stars."),
                  QString::fromUtf8("Vind elke paar. Jou telling is pare gevind ÷ beurte gebruik. Minder ekstra beurte verdien meer sterre."));
    else if (id == QLatin1String("hangman"))
        rule = tr(QString::fromUtf8("Solve the whole word. Correct letter guesses ÷ all guesses determines your stars."),
                  QString::fromUtf8("Voltooi die hele woord. Regte letterraaiskote ÷ al jou raaiskote bepaal jou sterre."));
    else if (id == QLatin1String("spelling_bee"))
        rule = tr(QStringLiteral("Spell the words correctly without revealing the answers. Each revealed answer costs a correct word."),
                  QString::fromUtf8("Spel die woorde reg sonder om die antwoorde te wys. Elke gewysde antwoord tel as ’n verkeerde woord."));
    else
        rule = tr(QString::fromUtf8("Answer the round’s questions correctly. Skipped answers and timeouts count as incorrect."),
                  QStringLiteral("Beantwoord die rondte se vrae reg. Vrae wat jy oorslaan of te laat beantwoord, tel as verkeerd."));
    // These bounds are only text and decide nothing here. They have to agree with the scoring that
    // m_progress reflects.
    const QStringList texts = {
        tr(QStringLiteral("Earn 1 Revez per star after completing all 3 stages of a level. Each level pays once after online confirmation; daily and monthly limits apply."),
           QString::fromUtf8("Verdien 1 Revez per ster nadat jy al 3 fases van ’n vlak voltooi het. Elke vlak betaal een keer ná aanlyn bevestiging; daaglikse en maandelikse perke geld.")),
        tr(QString::fromUtf8("60–79%: 1 star · Try again"), QString::fromUtf8("60–79%: 1 ster · Probeer weer")),
        tr(QString::fromUtf8("80–99%: 2 stars · Next stage unlocked"), QString::fromUtf8("80–99%: 2 sterre · Volgende fase ontsluit")),
        tr(QString::fromUtf8("100%: 3 stars · Perfect!"), QString::fromUtf8("100%: 3 sterre · Perfek!")),
        rule};
    for (const QString &text : texts)
        lines->addWidget(ladderText(text, 13, QFont::Normal, 0xFFE4E8F5));
    body->setVisible(m_rulesOpen);
    column->addWidget(body);
    // Changes the page in place instead of calling rebuild(), which would also replace the scroll
    // area and lose its position. The body and the toggle belong to the same page, so the captured
    // pointers hold for as long as the toggle can send its signal.
    connect(toggle, &QToolButton::toggled, this, [this, body, toggle](bool open) {
        m_rulesOpen = open;
        body->setVisible(open);
        toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
    return panel;
}

// Builds the row of one level: badge, names, state and three stage buttons. It needs m_progress to
// be set and a level from 1 to 5, as level - 1 is the index into the names.
QWidget *ArcadeLaunchLevels::buildLevelRow(int level)
{
    // One name per level, in ladder order and in step with the Afrikaans list. If
    // ArcadeStage::levels grows, both lists must grow too, or the index runs past their end.
    static const char *const namesEn[] = {"Rookie", "Explorer", "Challenger", "Expert", "Master"};
    static const char *const namesAf[] = {"Nuweling", "Verkenner", "Uitdager", "Kenner", "Meester"};
    const bool unlocked = level <= m_progress->unlockedLevel();
    const bool current = isCurrentLevel(level);
    const bool cleared = isLevelCleared(level);

    QFrame *row = ladderPanel(QStringLiteral("arcade-level-%1").arg(level), current);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(14, 12, 14, 12);
    auto *heading = new QHBoxLayout;
    QLabel *badge = ladderText(unlocked ? QString::number(level) : QStringLiteral("\U0001F512"), 16, QFont::ExtraBold,
                               current ? 0xFF0B1025 : 0xFFFFFFFF, QStringLiteral("arcade-level-%1-badge").arg(level));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(36, 36);
    // Added to the sheet from ladderText rather than replacing it, so the text colour stays; the
    // later background overrides the transparent one. A radius of 18 on a square of 36 makes the
    // badge a circle.
    badge->setStyleSheet(badge->styleSheet()
                         + QStringLiteral("border-radius: 18px; background: %1;")
                               .arg(current ? lookSheet(QStringLiteral("%arcade.lit%")) : lookSheet(QStringLiteral("%arcade.ladderBadge%"))));
    badge->setProperty("locked", !unlocked);
    heading->addWidget(badge);
    auto *names = new QVBoxLayout;
    // A locked level is dimmed, yet still read.
    const QRgb nameColour = unlocked ? 0xFFFFFFFF : 0xFF959FBE;
    names->addWidget(ladderText(tr(QStringLiteral("LEVEL %1"), QStringLiteral("VLAK %1")).arg(level), 11, QFont::ExtraBold,
                                unlocked ? kLadderMuted : 0xFF8E98B8));
    names->addWidget(ladderText(af() ? QString::fromLatin1(namesAf[level - 1]) : QString::fromLatin1(namesEn[level - 1]), 16,
                                QFont::ExtraBold, nameColour, QStringLiteral("arcade-level-%1-name").arg(level)));
    heading->addLayout(names, 1);
    // The tick comes before "UP NEXT", so a level with all its stages complete never shows both.
    if (cleared)
        heading->addWidget(ladderText(QString::fromUtf8("✓"), 18, QFont::ExtraBold, kLadderAccent, QStringLiteral("arcade-level-%1-tick").arg(level)));
    else if (current)
        heading->addWidget(ladderText(tr(QStringLiteral("UP NEXT"), QStringLiteral("VOLGENDE")), 11, QFont::ExtraBold, kLadderAccent,
                                      QStringLiteral("arcade-level-%1-next").arg(level)));
    column->addLayout(heading);

    auto *stages = new QHBoxLayout;
    for (int number = 1; number <= ArcadeStage::stagesPerLevel; ++number) {
        const ArcadeStage stage(level, number);
        const bool playable = m_progress->canPlay(stage);
        const bool passed = m_progress->isComplete(stage);
        const int stars = m_progress->starsOf(stage);
        // Locked is tested first, so a stage that cannot be played shows the lock even if it
        // counts as complete.
        const auto mark = !playable ? LadderStageButton::Mark::locked
                          : passed  ? LadderStageButton::Mark::passed
                                    : LadderStageButton::Mark::play;
        // Only a stage with exactly one star that is not yet complete gets the hint. With 0 stars,
        // or once it is passed, the hint is empty and the button paints no hint row.
        const QString hint = stars == 1 && !passed ? tr(QStringLiteral("Try for 2"), QStringLiteral("Kry 2 sterre")) : QString();
        auto *button = new LadderStageButton(tr(QStringLiteral("Stage %1"), QStringLiteral("Fase %1")).arg(number), mark, stars,
                                             isNextStage(stage), hint);
        button->setObjectName(QStringLiteral("arcade-stage-%1-%2").arg(level).arg(number));
        // The button has no text of its own, so this name is all that a screen reader can announce
        // for it.
        button->setAccessibleName(stageAccessibleName(stage));
        button->setEnabled(playable && !m_busy);
        // The stage is captured by value, since the loop's own copy ends with each turn.
        connect(button, &QPushButton::clicked, this, [this, stage] { ErrorZone::launch(play(stage), this); });
        stages->addWidget(button);
    }
    column->addLayout(stages);
    // The line names the level before this one: a locked level 3 says "Clear Level 2 to unlock".
    if (!unlocked)
        column->addWidget(ladderText(tr(QStringLiteral("Clear Level %1 to unlock"), QStringLiteral("Voltooi Vlak %1 om te ontsluit")).arg(level - 1),
                                     12, QFont::Normal, kLadderMuted, QStringLiteral("arcade-level-%1-unlock").arg(level)));
    return row;
}

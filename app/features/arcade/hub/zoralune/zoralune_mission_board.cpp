/*
 * Builds the complete view of one trial in the constructor, from the header down to the row about
 * saving the answer. The flags decide which parts exist: a preview shows the sequence to memorise
 * in place of prompt and options, and a pending answer leaves the option buttons without an
 * action. The flags are read only during construction. Static functions pick shape, colour, sizes
 * and the scope from the game id, and a chosen option leaves through the callback as its text.
 */
#include "features/arcade/hub/zoralune/zoralune_mission_board.h"

#include "features/arcade/hub/platform/games/mission_board_widgets.h"
#include "features/arcade/hub/platform/space_theme.h"
#include "features/arcade/hub/zoralune/zoralune_crew_portrait.h"
#include "features/arcade/hub/zoralune/zoralune_instrument.h"
#include "features/arcade/hub/zoralune/zoralune_route.h"
#include "features/arcade/hub/zoralune/zoralune_symbols.h"
#include "kit/shared/dashboard/dashboard_icons.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "kit/ui/text_scale.h"
#include "kit/ui/wrap_layout.h"
#include "kit/shared/arcade/arcade_colours.h"
#include "kit/ui/look_sheet.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {
constexpr QRgb kBoardMuted = ArcadeColour::smoke;
constexpr QRgb kBoardDarkBox = ArcadeColour::missionBoxVeil;

// A small line icon drawn on a 24-unit square at twice the size.
QIcon boardIcon(const std::function<void(QPainter &)> &draw)
{
    // The scale of 2 below maps the 24-unit square onto these 48 pixels.
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(2, 2);
    draw(painter);
    // The painter has to let go of the pixmap before the icon takes it over.
    painter.end();
    return QIcon(pixmap);
}

QIcon satelliteIcon(const QColor &colour)
{
    // Capturing by reference works because boardIcon runs the function before it returns.
    return boardIcon([&colour](QPainter &painter) {
        painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.save();
        painter.translate(12, 12);
        // A negative angle turns anticlockwise, so the row of three boxes drawn below runs from
        // lower left to upper right.
        painter.rotate(-45);
        // The body spans -3 to 3 and the side boxes end 2 units away from it, at -5 and 5.
        painter.drawRect(QRectF(-3, -3, 6, 6));
        painter.drawRect(QRectF(-11, -2.5, 6, 5));
        painter.drawRect(QRectF(5, -2.5, 6, 5));
        painter.restore();
        // Angles are in sixteenths of a degree, so 90 * 16 is a quarter circle from three o'clock
        // up to twelve. Both arcs share the centre (17, 7), which makes them concentric waves.
        painter.drawArc(QRectF(13, 3, 8, 8), 0, 90 * 16);
        painter.drawArc(QRectF(11, 1, 12, 12), 0, 90 * 16);
    });
}

// The option's position in a ring, for the buttons' number badges.
QIcon optionNumberBadge(int number)
{
    return boardIcon([number](QPainter &painter) {
        painter.setPen(QPen(Qt::black, 1.8));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(2, 2, 20, 20));
        QFont font(QStringLiteral("Sen"));
        font.setPixelSize(13);
        font.setWeight(QFont::ExtraBold);
        painter.setFont(font);
        painter.drawText(QRectF(2, 2, 20, 20), Qt::AlignCenter, QString::number(number));
    });
}

// The trial's prompt, named after its round; space_radar announces each new one.
class ZoralunePrompt : public QWidget
{
public:
    ZoralunePrompt(int round, bool announce, QWidget *parent = nullptr) : QWidget(parent), m_announce(announce)
    {
        // The round counts from 0 here, so the first prompt is "mission-prompt-0" although the
        // header shows round 1.
        setObjectName(QStringLiteral("mission-prompt-%1").arg(round));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        // The announcement waits for the first show, by which time buildPrompt has set the
        // accessible name. The flag keeps a later hide and show from announcing the same prompt
        // again.
        if (m_announce && !m_announced) {
            m_announced = true;
            QAccessibleEvent changed(this, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&changed);
        }
    }

private:
    bool m_announce;
    bool m_announced = false;
};

// One item of the cargo to remember: a dark box framed in the expedition colour with its position
// under it.
QWidget *cargoPreviewItem(const QString &item, int position, const QColor &accent, const QString &language, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    // The position is filled in first, so a "%1" inside the item cannot be taken for a
    // placeholder. The second item "7" is named "2: 7".
    holder->setAccessibleName(QStringLiteral("%1: %2").arg(position).arg(item));
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *box = new QFrame(holder);
    box->setFixedSize(62, 64);
    box->setObjectName(QStringLiteral("cargo-box"));
    // The selector names this box, because labels are frames too and a plain QFrame rule would
    // also put the border around the text inside.
    box->setStyleSheet(
        lookSheet(QStringLiteral("QFrame#cargo-box { background: %arcade.missionBox/220%; border: 2px solid %1;"
                                 " border-radius: 14px; }"))
            .arg(accent.name()));
    auto *inside = new QVBoxLayout(box);
    inside->setContentsMargins(2, 2, 2, 2);
    // Items that the symbol widget supports are drawn; anything else falls back to large text.
    if (ZoraluneSymbols::supports(item))
        inside->addWidget(new ZoraluneSymbols(item, language, 34, accent, box), 0, Qt::AlignCenter);
    else
        inside->addWidget(missionLabel(item, 32, QFont::ExtraBold, accent, Qt::AlignCenter, box), 0, Qt::AlignCenter);
    column->addWidget(box, 0, Qt::AlignHCenter);
    column->addWidget(missionLabel(QString::number(position), 13, QFont::Bold, QColor::fromRgba(kBoardMuted), Qt::AlignHCenter,
                                 holder),
                      0, Qt::AlignHCenter);
    return holder;
}
} // namespace

ZoraluneMissionBoard::ZoraluneMissionBoard(const ZoraluneExpedition &expedition, const ArcadeMissionTrial &trial,
                                           int round, int total, const QString &language, bool previewing,
                                           bool recording, bool answerPending,
                                           std::function<void(const QString &)> onChoose, std::function<void()> onRetry,
                                           QWidget *parent)
    : QWidget(parent)
{
    const bool af = language == QLatin1String("af");
    const QColor accent = expedition.accent();
    // A reference into the caller's expedition, good only during construction; the callbacks made
    // below must not capture it.
    const QString &game = expedition.gameId;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // 1. Crew, world and round.
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new ZoraluneCrewPortrait(expedition.crew, 58, this), 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_world = missionLabel(expedition.worldName(language), 18, QFont::ExtraBold, accent, Qt::AlignLeft, this);
    // The round is zero-based: 2 of 10 reads "Round 3 / 10".
    m_round = missionLabel((af ? QStringLiteral("Rondte %1 / %2") : QStringLiteral("Round %1 / %2")).arg(round + 1).arg(total),
                         14, QFont::DemiBold, QColor::fromRgba(kBoardMuted), Qt::AlignLeft, this);
    // Equal stretches above and below keep the two lines centred beside the portrait.
    titles->addStretch(1);
    titles->addWidget(m_world);
    titles->addWidget(m_round);
    titles->addStretch(1);
    header->addLayout(titles, 1);
    column->addLayout(header);

    // 2. The route.
    m_route = new ZoraluneRoute(expedition, round, 70, this);
    column->addWidget(m_route);

    // 3. The instrument panel.
    auto *panelContent = new QWidget;
    auto *panel = new QVBoxLayout(panelContent);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(14);
    if (trial.passage) {
        auto *signal = new QHBoxLayout;
        signal->setSpacing(8);
        auto *icon = new QLabel(panelContent);
        icon->setPixmap(satelliteIcon(accent).pixmap(QSize(20, 20), devicePixelRatioF()));
        signal->addWidget(icon);
        signal->addWidget(missionLabel(af ? QStringLiteral("Inkomende storiesein") : QStringLiteral("Incoming story signal"),
                                     14, QFont::Bold, accent, Qt::AlignLeft, panelContent),
                          1);
        panel->addLayout(signal);
        // Passed as selectable, so the reader can mark and copy the story; the prompt text in
        // buildPrompt is not.
        auto *passage = new ZoraluneText(*trial.passage, 20, QFont::Normal, Qt::white, 1.55, Qt::AlignLeft, true,
                                         panelContent);
        passage->setObjectName(QStringLiteral("mission-passage"));
        panel->addWidget(passage);
        auto *divider = new QFrame(panelContent);
        divider->setFixedHeight(1);
        divider->setStyleSheet(lookSheet(QStringLiteral("background: %arcade.text/40%;")));
        panel->addWidget(divider);
    }
    if (trial.rule) {
        QLabel *rule = missionLabel(*trial.rule, 15, QFont::ExtraBold, Qt::white, Qt::AlignCenter, panelContent);
        QFont spaced = rule->font();
        // Adds 2.4 pixels between letters, independent of the font size.
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, 2.4);
        rule->setFont(spaced);
        rule->setObjectName(QStringLiteral("mission-rule"));
        // Without this the Window colour set below would not be painted, as a child widget does
        // not fill its background by default.
        rule->setAutoFillBackground(true);
        QPalette box = rule->palette();
        box.setColor(QPalette::Window, QColor::fromRgba(kBoardDarkBox));
        rule->setPalette(box);
        rule->setContentsMargins(14, 8, 14, 8);
        panel->addWidget(rule);
    }
    // While previewing, neither prompt nor options are built, so no answer can be given as long as
    // the cargo is in view.
    if (previewing) {
        panel->addWidget(missionLabel(af ? QStringLiteral("Onthou hierdie vrag") : QStringLiteral("Remember this cargo"), 20,
                                    QFont::Bold, Qt::white, Qt::AlignHCenter, panelContent));
        auto *items = new QWidget(panelContent);
        auto *wrap = new WrapLayout(items, 10, WrapLayout::LineAlign::centre, 12);
        // The order is what has to be remembered, so items keep their sequence and are numbered
        // from 1; a repeated item gets a box of its own.
        for (qsizetype i = 0; i < trial.sequence.size(); ++i) {
            QWidget *item = cargoPreviewItem(trial.sequence.at(i), int(i + 1), accent, language, items);
            wrap->addWidget(item);
            m_cargo.append(item);
        }
        panel->addWidget(items);
    } else {
        m_prompt = buildPrompt(expedition, trial, round, language);
        panel->addWidget(m_prompt);
        // A missing or empty clue adds no label, which would otherwise still take up the panel's
        // spacing.
        if (trial.clue && !trial.clue->isEmpty()) {
            QLabel *clue = missionLabel(*trial.clue, 14, QFont::Normal, QColor::fromRgba(kBoardMuted), Qt::AlignHCenter,
                                      panelContent);
            clue->setObjectName(QStringLiteral("mission-clue"));
            panel->addWidget(clue);
        }
    }
    column->addWidget(new ZoraluneInstrument(expedition, panelContent, this));

    // 4. The options.
    if (!previewing) {
        // The layout puts its own spacing of 12 here as well, so 6 more make a gap of 18.
        column->addSpacing(18 - column->spacing());
        const QColor colour = optionColour(game, accent);
        const QColor dark = QColor::fromRgba(SpaceButton::kEnabledText);
        QList<QWidget *> buttons;
        for (qsizetype i = 0; i < trial.options.size(); ++i) {
            const QString option = trial.options.at(i);
            QWidget *label = nullptr;
            if (ZoraluneSymbols::supports(option)) {
                label = new ZoraluneSymbols(option, language, 28, dark);
            } else {
                QLabel *text = missionLabel(option, optionTextSize(option), QFont::Bold, dark, Qt::AlignCenter);
                text->setObjectName(QStringLiteral("option-text"));
                label = text;
            }
            // In space_radar the options share one rocket icon; the other games show the option's
            // position, counted from 1.
            const QIcon icon = game == QLatin1String("space_radar") ? LessonIcons::rocket(Qt::black)
                                                                     : optionNumberBadge(int(i + 1));
            // The action stays empty while an answer is pending or when there is no callback, so
            // the buttons remain visible but report nothing. The lambda copies callback and text,
            // because the button outlives this constructor and the loop variable.
            std::function<void()> action;
            if (!answerPending && onChoose)
                action = [onChoose, option] { onChoose(option); };
            auto *button = new SpaceButton(label, icon, colour, std::move(action), optionShape(game));
            button->setAccessibleName((af ? QStringLiteral("Keuse %1") : QStringLiteral("Option %1")).arg(i + 1));
            buttons.append(button);
            m_optionButtons.append(button);
        }
        // Copied because the grid asks for its column count after construction, when the trial may
        // be gone. The text scale is read anew at each call.
        const QStringList options = trial.options;
        m_options = new MissionOptionGrid(
            buttons,
            [this, options](int width) { return twoColumns(options, width, textScaleFactor(this)) ? 2 : 1; }, 50, this);
        column->addWidget(m_options);
    }

    // 5. Saving the answer.
    if (recording) {
        m_recordingBar = missionRecordingBar(this);
        column->addWidget(m_recordingBar);
    } else if (answerPending) {
        m_retry = missionRetryButton(language, dashboardIcon(DashboardIcon::refresh, Qt::black), QColor::fromRgba(kGold),
                                     std::move(onRetry), this);
        column->addWidget(m_retry);
    }
    // Takes up the spare height, so the parts stay together at the top.
    column->addStretch(1);
}

// Wraps the prompt as symbols or text in a widget that carries the accessible name, and sets it
// inside a scope for the games that have one. The content is made without a parent and gets one
// from the layout it is added to.
QWidget *ZoraluneMissionBoard::buildPrompt(const ZoraluneExpedition &expedition, const ArcadeMissionTrial &trial,
                                           int round, const QString &language)
{
    const QString &game = expedition.gameId;
    auto *prompt = new ZoralunePrompt(round, game == QLatin1String("space_radar"));
    QWidget *content = nullptr;
    if (ZoraluneSymbols::supports(trial.prompt)) {
        content = new ZoraluneSymbols(trial.prompt, language, promptSymbolSize(game), Qt::white);
        // Symbols have no readable text of their own, so the name is their wording in the given
        // language; a text prompt is its own name.
        prompt->setAccessibleName(ZoraluneSymbols::spokenText(trial.prompt, language));
    } else {
        // The alpha byte counts: 0xFFFF0000 is solid red, while 0x00FF0000 would be invisible.
        // Without an ink the prompt is white.
        const QColor ink = trial.ink ? QColor::fromRgba(QRgb(*trial.ink)) : QColor(Qt::white);
        content = new ZoraluneText(trial.prompt, promptTextSize(game), QFont::ExtraBold, ink, 1.35, Qt::AlignHCenter,
                                   false);
        prompt->setAccessibleName(trial.prompt);
    }
    content->setObjectName(QStringLiteral("mission-prompt-content"));
    // The cast is needed because QLayout's addWidget takes no stretch or alignment. It relies on
    // the ZoralunePrompt constructor installing a QVBoxLayout.
    if (hasScope(game))
        static_cast<QVBoxLayout *>(prompt->layout())->addWidget(new ZoraluneScope(expedition.accent(), content), 0,
                                                                Qt::AlignHCenter);
    else
        prompt->layout()->addWidget(content);
    return prompt;
}

// Two columns need exactly four options, enough width and no option longer than kLongOption; a
// single long one puts them all in one column. The text limit is a scale of 1.5: 14 * 1.5 is 21
// and still passes, 1.6 gives 22.4 and does not.
bool ZoraluneMissionBoard::twoColumns(const QStringList &options, int width, double textScale)
{
    if (options.size() != 4 || width < kTwoColumnMinWidth || 14 * textScale > 21)
        return false;
    return std::all_of(options.cbegin(), options.cend(), [](const QString &option) { return option.size() <= kLongOption; });
}

// A game id not listed here gets the plain rounded shape.
SpaceButtonShape ZoraluneMissionBoard::optionShape(const QString &gameId)
{
    if (gameId == QLatin1String("meteor_maths"))
        return SpaceButtonShape::bevelled;
    if (gameId == QLatin1String("word_rocket") || gameId == QLatin1String("space_scan"))
        return SpaceButtonShape::pill;
    if (gameId == QLatin1String("cargo_recall") || gameId == QLatin1String("mission_supplies"))
        return SpaceButtonShape::roundedSmall;
    return SpaceButtonShape::rounded;
}

// In colour_clash the buttons are gold whatever the expedition's accent is.
QColor ZoraluneMissionBoard::optionColour(const QString &gameId, const QColor &expeditionColour)
{
    return gameId == QLatin1String("colour_clash") ? QColor::fromRgba(kGold) : expeditionColour;
}

// The larger size still fits the 144 units that the scope leaves inside its margins.
int ZoraluneMissionBoard::promptSymbolSize(const QString &gameId)
{
    return hasScope(gameId) ? 84 : 38;
}

int ZoraluneMissionBoard::promptTextSize(const QString &gameId)
{
    // Tested first, so the scope games get the largest text and need no entry of their own below.
    if (hasScope(gameId))
        return 72;
    if (gameId == QLatin1String("colour_clash"))
        return 40;
    if (gameId == QLatin1String("meteor_maths"))
        return 34;
    return 25;
}

// Decides the scope itself as well as both prompt sizes, so adding a game here changes its layout,
// symbol size and text size together.
bool ZoraluneMissionBoard::hasScope(const QString &gameId)
{
    return gameId == QLatin1String("space_radar") || gameId == QLatin1String("space_scan");
}

#include "moc_zoralune_mission_board.cpp"

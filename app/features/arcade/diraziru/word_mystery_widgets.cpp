/*
 * Supplies the small styled widgets the word game's pages are put together from: panel, icon
 * button, audio switches, play button and stat chip. They share one font helper and style sheets
 * whose colour names are filled in by lookSheet. Both kinds of button treat an empty callback as
 * "disabled", so callers switch a control off by passing no action. The audio switches hold no
 * state of their own: they redraw from the audio controller at construction and on each of its
 * changed signals.
 */
#include "features/arcade/diraziru/word_mystery_widgets.h"

#include "core/error_zone.h"
#include "kit/shared/lesson/lesson_fonts.h"
#include "features/services/game_kit/common/game_audio_controller.h"
#include "kit/shared/word_mystery/word_mystery_colours.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/look_sheet.h"
#include "kit/ui/role_alpha.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// The size is in pixels, and the widget is passed on to the font lookup.
QFont wordMysteryFont(int pixelSize, bool bold, const QWidget *widget)
{
    return LessonFonts::font(QStringLiteral("Sen"), pixelSize, bold ? QFont::Bold : QFont::Normal, widget);
}

// --- panel -------------------------------------------------------------------------------------------

WordMysteryPanel::WordMysteryPanel(QWidget *child, int padding, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("WordMysteryPanel"));
    // The selector carries the object name so that the border and background stay on the panel and
    // don't spread to frames inside it, labels included, as QLabel is a QFrame too.
    setStyleSheet(lookSheet(QStringLiteral("QFrame#WordMysteryPanel { background: %arcade.text/0.94%; border: 2px solid white; border-radius: 28px; }")));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 8);
    shadow->setColor(roleAt(WordMysteryColour::ink, 40));
    // The panel takes ownership of the effect. A widget has one effect at a time, so setting
    // another deletes this shadow.
    setGraphicsEffect(shadow);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    // A panel without a child is allowed and stays empty.
    if (child)
        layout->addWidget(child);
}

// --- icon button -------------------------------------------------------------------------------------

WordMysteryIconButton::WordMysteryIconButton(QString glyph, QString tooltip, std::function<void()> onPressed, bool active, QWidget *parent) : QToolButton(parent)
{
    setFixedSize(48, 48);
    // A click must not take the keyboard focus, or a page that listens for typed letters would
    // stop hearing them.
    setFocusPolicy(Qt::NoFocus);
    setFont(wordMysteryFont(20, true, this));
    // Connected once for the button's whole life. The handler looks up m_onPressed at the time of
    // the click, so set() can swap the action without touching the connection.
    connect(this, &QToolButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
    });
    set(std::move(glyph), std::move(tooltip), std::move(onPressed), active);
}

// Replaces the whole state at once, both from the constructor and on later refreshes. Whatever the
// caller leaves empty is emptied here too; nothing is kept from the previous call.
void WordMysteryIconButton::set(QString glyph, QString tooltip, std::function<void()> onPressed, bool active)
{
    m_glyph = std::move(glyph);
    m_onPressed = std::move(onPressed);
    m_active = active;
    setText(m_glyph);
    setToolTip(tooltip);
    // The glyph says little to a screen reader, so the tooltip's words serve as the spoken name as
    // well.
    setAccessibleName(tooltip);
    // No action means no click: the button turns grey through the disabled rule in restyle().
    setEnabled(bool(m_onPressed));
    restyle();
}

void WordMysteryIconButton::restyle()
{
    // An active button is white on green, an inactive one dark green on white. The disabled rule
    // comes on top of either.
    const QColor fill = m_active ? QColor(WordMysteryColour::green) : QColor(Qt::white);
    const QColor ink = m_active ? QColor(Qt::white) : QColor(WordMysteryColour::darkGreen);
    // lookSheet fills in the named colours first and leaves %1 and %2 for arg(), which puts both
    // in together.
    setStyleSheet(
        lookSheet(QStringLiteral(
                      "QToolButton { background: %1; color: %2; border: 1px solid %wordMystery.greyGreen%; "
                      "border-radius: 16px; }"
                      "QToolButton:disabled { background: %wordMystery.disabled%; color: %wordMystery.onDisabled%; }"))
            .arg(fill.name(), ink.name()));
}

// --- audio buttons -----------------------------------------------------------------------------------

WordMysteryAudioButtons::WordMysteryAudioButtons(GameAudioController *audio, QWidget *parent) : QWidget(parent), m_audio(audio)
{
    setObjectName(QStringLiteral("WordMysteryAudioButtons"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Glyph, tooltip and action are left to refresh(), so that they are chosen in one place only.
    m_music = new WordMysteryIconButton(QStringLiteral("♪"), QString(), {}, false, this);
    m_music->setObjectName(QStringLiteral("zaz-music"));
    m_effects = new WordMysteryIconButton(QStringLiteral("🔊"), QString(), {}, false, this);
    m_effects->setObjectName(QStringLiteral("zaz-effects"));
    row->addWidget(m_music);
    row->addWidget(m_effects);
    if (m_audio)
        connect(m_audio, &GameAudioController::changed, this, &WordMysteryAudioButtons::refresh);
    // The signal reports later changes only, so the first state has to be drawn by hand. With no
    // controller this leaves both buttons off and disabled.
    refresh();
}

// The glyph shows the present state, the tooltip what a press will do. With music on and effects
// off, the first button is filled and says "Turn music off", the second is plain and says "Turn
// sound effects on".
void WordMysteryAudioButtons::refresh()
{
    GameAudioController *audio = m_audio;
    // Until the controller has loaded, the switches show its values but get no action, so they
    // can't be pressed.
    const bool loaded = audio && audio->isLoaded();
    const bool music = audio && audio->musicEnabled();
    const bool effects = audio && audio->effectsEnabled();
    // The buttons keep these callbacks, so each holds a guarded pointer and does nothing once the
    // controller is deleted.
    const QPointer<GameAudioController> guard = audio;
    m_music->set(music ? QStringLiteral("♪") : QStringLiteral("♪̸"), music ? QStringLiteral("Turn music off") : QStringLiteral("Turn music on"),
                 loaded ? std::function<void()>([guard] {
                     if (guard)
                         ErrorZone::launch(guard->toggleMusic());
                 })
                        : std::function<void()>(),
                 music);
    m_effects->set(effects ? QStringLiteral("🔊") : QStringLiteral("🔇"),
                   effects ? QStringLiteral("Turn sound effects off") : QStringLiteral("Turn sound effects on"),
                   loaded ? std::function<void()>([guard] {
                       if (guard)
                           ErrorZone::launch(guard->toggleEffects());
                   })
                          : std::function<void()>(),
                   effects);
}

// --- play button -------------------------------------------------------------------------------------

WordMysteryPlayButton::WordMysteryPlayButton(const QString &label, std::function<void()> onPressed, QWidget *parent)
    : QPushButton(QStringLiteral("▶  ") + QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")), parent)
{
    // The spoken name is the label as given. The visible text has a leading triangle and doubled
    // ampersands, because Qt reads a single one as a shortcut mark: "Cat & dog" is stored as "Cat
    // && dog" and drawn with one.
    setAccessibleName(label);
    setMinimumHeight(56);
    setFont(wordMysteryFont(17, true, this));
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(lookSheet(QStringLiteral("QPushButton { background: %wordMystery.green%; color: white; border: none; "
                                           "border-radius: 18px; padding: 0 24px; }"
                                           "QPushButton:disabled { background: %wordMystery.disabledMain%; }")));
    // Has to come before the connect below, which moves onPressed away and leaves nothing to test.
    setEnabled(bool(onPressed));
    connect(this, &QPushButton::clicked, this, [onPressed = std::move(onPressed)] {
        if (onPressed)
            onPressed();
    });
}

// --- stat chip ---------------------------------------------------------------------------------------

WordMysteryStat::WordMysteryStat(const QString &label, const QString &value, const QString &icon, QColor background, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("WordMysteryStat"));
    // HexArgb keeps the background's alpha, so white at alpha 128 becomes "#80ffffff"; the plain
    // name() would drop it. The labels are transparent to let this colour show through.
    setStyleSheet(
        lookSheet(QStringLiteral("QFrame#WordMysteryStat { background: %1; border-radius: 18px; } QLabel { color: "
                                 "%wordMystery.ink%; background: transparent; }"))
            .arg(background.name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 14, 8);
    QLabel *glyph = plainLabel(icon, this);
    glyph->setFont(wordMysteryFont(22, false, this));
    row->addWidget(glyph);
    auto *column = new QVBoxLayout();
    column->setSpacing(0);
    m_value = plainLabel(value, this, QStringLiteral("stat-value"));
    m_value->setFont(wordMysteryFont(18, true, this));
    m_label = plainLabel(label, this, QStringLiteral("stat-label"));
    m_label->setFont(wordMysteryFont(11, false, this));
    column->addWidget(m_value);
    column->addWidget(m_label);
    row->addLayout(column, 1);
    // Gives the chip one spoken name, such as "Wins: 3" for label "Wins" and value "3". It is set
    // once, here in the constructor.
    setAccessibleName(label + QStringLiteral(": ") + value);
}

QString WordMysteryStat::label() const
{
    // Read back from the QLabel, so there is no second copy to keep in step.
    return m_label->text();
}

QString WordMysteryStat::value() const
{
    return m_value->text();
}

#include "moc_word_mystery_widgets.cpp"

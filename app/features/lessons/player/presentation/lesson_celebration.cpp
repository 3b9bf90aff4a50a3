/*
 * Builds and runs the dialog that ends a lesson: a scrolling column of results over a sky, with a
 * layer of confetti on top. The constructor builds the whole body from the content, setVisible()
 * sizes it before it appears, and showEvent() takes the focus and starts the confetti once. Each
 * animation step goes through setProgress() into m_t, which the confetti layer reads through a
 * pointer. The reward status is a loose map, read through helpers that turn missing or mistyped
 * entries into 0 or false.
 */
#include "features/lessons/player/presentation/lesson_celebration.h"

#include "features/players/revez/revez_wallet.h"
#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "features/rewards/ledger/rewards/section_reward_feedback.h"
#include "features/lessons/player/presentation/lesson_adventure_backdrop.h"
#include "kit/shared/lesson/lesson_fonts.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "kit/shared/lesson/lesson_look.h"
#include "features/lessons/player/presentation/section_reward_feedback_builder.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/look_sheet.h"
#include "kit/ui/role_alpha.h"

#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegion>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QColor kCelebrationCream = QColor::fromRgba(LessonColour::celebrationCream);
const QColor kCelebrationLavender = QColor::fromRgba(LessonColour::celebrationLavender);

// Looks at the stored type, because QVariant would also convert the text "12" or a true to a
// number. Here neither counts as one.
bool celebrationIsNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A number with its fraction dropped; absent, not a number or not finite counts as 0.
qint64 celebrationWhole(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (!celebrationIsNumber(value))
        return 0;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return 0;
        // Past ±2^62 nothing here is meaningful; the clamp keeps the conversion defined.
        return static_cast<qint64>(std::clamp(std::trunc(number), -4.6e18, 4.6e18));
    }
    // An unsigned value past the signed maximum stops at that maximum instead of turning negative.
    if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong)
        return static_cast<qint64>(std::min<qulonglong>(value.toULongLong(), qulonglong(std::numeric_limits<qint64>::max())));
    return value.toLongLong();
}

// True only for a stored boolean true; the number 1 and the text "true" both count as false.
bool celebrationFlag(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

QLabel *celebrationLabel(const QString &text, const QString &name, const QFont &font, const QColor &colour,
                         QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    // Server texts are shown as they are, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(font);
    // The colour is written with its alpha, so half-transparent text colours keep their
    // transparency in the style sheet.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name(QColor::HexArgb)));
    return label;
}

// A picture from the built-in assets scaled to `height`, or a null pixmap when there is none.
QPixmap celebrationPicture(const QString &key, int height)
{
    QImage image;
    // A picture that cannot be loaded must not keep the dialog from opening, so this exception
    // ends here as a null pixmap. Other exceptions pass on to the caller.
    try {
        image = QImage::fromData(AssetManifestCache::loadAsset(key));
    } catch (const AppException &) {
        return {};
    }
    // Bytes that are not a readable image end up here, before anything is scaled.
    if (image.isNull())
        return {};
    return QPixmap::fromImage(image.scaledToHeight(height, Qt::SmoothTransformation));
}

QLabel *celebrationPictureLabel(const QPixmap &picture, int height, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    // The height is kept even without a picture, so the rest of the column does not move.
    label->setFixedHeight(height);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    if (!picture.isNull())
        label->setPixmap(picture);
    return label;
}

// Paints its own rounded background, which leaves it without a style sheet that its labels would
// inherit.
class CelebrationRevezCard : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kCelebrationCream);
        painter.drawRoundedRect(QRectF(rect()), 22, 22);
    }
};

// Paints the flakes over the whole dialog and lets every click through.
class CelebrationConfettiLayer : public QWidget
{
public:
    // Borrows `progress`, which must outlive the layer. The layer does not notice a new value by
    // itself; whoever changes it has to call update().
    CelebrationConfettiLayer(const double *progress, QWidget *parent)
        : QWidget(parent), m_progress(progress)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const double t = *m_progress;
        // At 1 the flakes have faded to nothing, so the finished layer costs no drawing.
        if (t >= 1.0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < LessonCelebration::kFlakeCount; ++i) {
            const LessonCelebration::Flake flake = LessonCelebration::confettiFlake(i, t, width());
            // Saved and restored around each flake, or the moves and turns would add up from one
            // flake to the next.
            painter.save();
            painter.translate(flake.centre);
            painter.rotate(qRadiansToDegrees(flake.turn));
            painter.setOpacity(flake.opacity);
            painter.setBrush(flake.colour);
            // Centred on the origin, so the flake turns about its own middle.
            painter.drawRoundedRect(QRectF(-3, -5, 6, 10), 2, 2);
            painter.restore();
        }
    }

private:
    const double *m_progress;
};

} // namespace

// Computes a flake from its index and the time alone, so a given `t` always gives the same picture
// and nothing is stored between frames. Flakes leave a point 100 pixels below the top in different
// directions, at seven different speeds, and fall faster with time. Flake 0 at t = 0.5 in a width
// of 500 has angle 0 and distance 50: its centre is (250 + 50, 100 + 0 + 200 * 0.25) = (300, 150),
// its turn 2 radians and its opacity 0.5.
LessonCelebration::Flake LessonCelebration::confettiFlake(int index, double t, double width)
{
    const double angle = 2.399 * index;
    const double distance = (100 + 24 * (index % 7)) * t;
    Flake flake;
    flake.centre = QPointF(width / 2 + std::cos(angle) * distance, 100 + std::sin(angle) * distance + 200 * t * t);
    flake.turn = angle + 4 * t;
    flake.colour = index % 3 == 0 ? LessonLook::success() : index % 3 == 1 ? LessonLook::revezGold() : kCelebrationLavender;
    flake.opacity = std::clamp(1 - t, 0.0, 1.0);
    return flake;
}

namespace {

QString celebrationText(bool afrikaans, const char *english, const char *afrikaansText)
{
    // The literals hold UTF-8 text with letters outside ASCII, so they are decoded as such.
    return QString::fromUtf8(afrikaans ? afrikaansText : english);
}

} // namespace

QString LessonCelebration::verdictLine(const QVariant &status, bool afrikaans)
{
    // A missing status, or one that is not text, reads as still pending.
    if (status.typeId() != QMetaType::QString)
        return celebrationText(afrikaans, "Reward confirmation pending", "Bevestiging van beloning hangend");
    const QString text = status.toString();
    if (text == QLatin1String("eligible"))
        return celebrationText(afrikaans, "Completion reward confirmed", "Voltooiingsbeloning bevestig");
    if (text == QLatin1String("capped"))
        return celebrationText(afrikaans, "Your daily or monthly Revez limit applied. XP still counts.",
                               "Jou daaglikse of maandelikse Revez-limiet het gegeld. XP tel steeds.");
    if (text == QLatin1String("content_already_rewarded_today"))
        return celebrationText(afrikaans, "This lesson content already earned rewards today.",
                               "Hierdie lesinhoud het vandag reeds belonings verdien.");
    if (text == QLatin1String("completion_already_processed"))
        return celebrationText(afrikaans, "This completion was already rewarded.", "Hierdie voltooiing is reeds beloon.");
    // A status with no wording of its own is shown exactly as it came, in either language.
    return text;
}

LessonCelebration::LessonCelebration(LessonCelebrationContent content, std::function<void()> closeAction,
                                     QWidget *parent, int confettiMs)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_content(std::move(content))
    , m_closeAction(std::move(closeAction))
    , m_confettiMs(confettiMs)
{
    setObjectName(QStringLiteral("lessonCelebration"));
    setAttribute(Qt::WA_TranslucentBackground);
    setMaximumWidth(kMaxWidth);
    // Comes before buildBody(), which asks for the lesson fonts.
    LessonFonts::ensureRegistered();

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("celebrationScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The body has to be installed before the next lines: QScrollArea::setWidget() switches
    // auto-fill on for its widget, and they switch it off again.
    setSeeThroughPage(m_scroll, buildBody());
    // The sky shows through the scrolled content.
    m_scroll->widget()->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_backdrop = new LessonAdventureBackdrop(m_scroll);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_backdrop);

    // Belongs to no layout, so that it can lie over the content; resizeEvent() gives it its size.
    // It reads m_t through the pointer passed here.
    m_confetti = new CelebrationConfettiLayer(&m_t, this);
    m_confetti->raise();
}

// Left to the base class, these children would be deleted only after m_t and the other members had
// gone. The animation may already have deleted itself, in which case the pointer is null and the
// delete does nothing.
LessonCelebration::~LessonCelebration()
{
    // The animation and the layer reach into this object; they go before its members do.
    delete m_animation.data();
    delete m_confetti;
    m_confetti = nullptr;
}

QWidget *LessonCelebration::buildBody()
{
    // Without a status the map is empty, so the figures below become 0 and the flags false.
    const QVariantMap status = m_content.rewardStatus.value_or(QVariantMap());
    const qint64 pendingXp = celebrationWhole(status, QStringLiteral("pendingXp"));
    const qint64 pendingUnits = celebrationWhole(status, QStringLiteral("pendingRevezUnits"));
    const qint64 pendingSections = celebrationWhole(status, QStringLiteral("pendingSections"));
    // Waiting sections do not count here; they get a line of their own. This decides whether the
    // estimate appears and how the XP chip is worded.
    const bool pending = pendingXp >= 1 || pendingUnits >= 1;
    const QColor white(Qt::white);
    const QColor soft = roleAt(LessonColour::veil, 215);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("celebrationBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(12);

    const QPixmap picture = celebrationPicture(QStringLiteral("assets/images/arcade/astronaut_cow.png"), kPictureHeight);
    m_hasPicture = !picture.isNull();
    column->addWidget(celebrationPictureLabel(picture, kPictureHeight, QStringLiteral("celebrationPicture"), body));

    const bool af = m_content.afrikaans;
    column->addWidget(celebrationLabel(celebrationText(af, "ZAZ-velous work!", "ZAZ-wonderlike werk!"), QStringLiteral("title"),
                                       LessonFonts::font(LessonLook::displayFamily(), 32, QFont::Bold, this), white, body));
    column->addWidget(celebrationLabel(m_content.submitted ? celebrationText(af, "Lesson submitted!", "Les ingedien!")
                                                           : celebrationText(af, "Lesson saved on this device",
                                                                             "Les op hierdie toestel gestoor"),
                                       QStringLiteral("submittedLine"),
                                       LessonFonts::font(LessonLook::textFamily(), 18, QFont::Bold, this),
                                       LessonLook::success(), body));
    column->addWidget(celebrationLabel(
        m_content.submitted ? celebrationText(af, "Your results are ready for your centre.",
                                              "Jou uitslae is gereed vir jou sentrum.")
                            : celebrationText(af,
                                              "We\u2019ll send your results when you\u2019re connected. Revez is confirmed "
                                              "after syncing.",
                                              "Ons stuur jou uitslae wanneer jy gekoppel is. Revez word ná sinkronisering "
                                              "bevestig."),
        QStringLiteral("submittedDetail"), LessonFonts::font(LessonLook::textFamily(), 15, QFont::Normal, this), soft,
        body));

    // Shown apart from the Revez box, so an estimate is not mistaken for a confirmed amount.
    if (pending) {
        auto *estimate = new SectionPendingRewards(body);
        estimate->setObjectName(QStringLiteral("pendingRewards"));
        estimate->setAfrikaans(af);
        estimate->setFeedback(SectionRewardFeedback::pending(QStringLiteral("Estimated rewards pending sync"), pendingXp,
                                                             pendingUnits));
        column->addWidget(estimate);
    }
    if (pendingSections > 0) {
        column->addWidget(celebrationLabel(
            (af ? QStringLiteral("%1 %2 wag vir bevestiging van belonings")
                : QStringLiteral("%1 %2 awaiting reward confirmation"))
                .arg(pendingSections)
                .arg(pendingSections == 1 ? celebrationText(af, "section", "afdeling")
                                          : celebrationText(af, "sections", "afdelings")),
            QStringLiteral("pendingSections"), LessonFonts::font(LessonLook::textFamily(), 14, QFont::Bold, this), soft,
            body));
    }

    column->addWidget(buildRevezBox(body));

    auto *chipRow = new QHBoxLayout;
    chipRow->setSpacing(10);
    chipRow->addStretch();
    QStringList chips;
    // A completion-only lesson has no accuracy chip; without a status the flag is false and the
    // chip appears.
    if (!celebrationFlag(status, QStringLiteral("completionOnly"))) {
        const double accuracy = std::isfinite(m_content.accuracy) ? m_content.accuracy : 0.0;
        // Rounded to a whole number, so 87.5 reads 88%. The clamp comes first because llround()
        // has no defined result for values too large for its type, and a value that is not finite
        // reads 0%.
        chips.append((af ? QStringLiteral("%1% akkuraatheid") : QStringLiteral("%1% accuracy")).arg(std::llround(std::clamp(accuracy, -1e9, 1e9))));
    }
    // While something is pending the chip says "confirmed XP", to set it apart from the estimate
    // above; otherwise the same figure reads "lesson XP".
    chips.append(QStringLiteral("+%1%2").arg(m_content.lessonXp).arg(pending ? celebrationText(af, " confirmed XP", " bevestigde XP")
                                                                               : celebrationText(af, " lesson XP", " les-XP")));
    for (const QString &text : std::as_const(chips)) {
        auto *chip = new QLabel(text, body);
        chip->setObjectName(QStringLiteral("chip"));
        chip->setTextFormat(Qt::PlainText);
        chip->setFont(LessonFonts::font(LessonLook::textFamily(), 14, QFont::Bold, this));
        chip->setStyleSheet(lookSheet(QStringLiteral("QLabel { color: white; background: %lesson.veil/38%;"
                                                     " border-radius: 15px; padding: 6px 14px; }")));
        chipRow->addWidget(chip);
    }
    chipRow->addStretch();
    column->addLayout(chipRow);

    if (m_content.unlockMessage) {
        column->addWidget(celebrationLabel(*m_content.unlockMessage, QStringLiteral("unlockMessage"),
                                           LessonFonts::font(LessonLook::displayFamily(), 22, QFont::Bold, this),
                                           LessonLook::success(), body));
    }
    if (!m_content.achievements.isEmpty()) {
        column->addWidget(celebrationLabel(m_content.achievements.join(QStringLiteral(" \u2022 ")),
                                           QStringLiteral("achievements"),
                                           LessonFonts::font(LessonLook::textFamily(), 15, QFont::Bold, this), white, body));
    }
    if (!m_content.resultRows.isEmpty())
        column->addWidget(buildResults(body));

    auto *close = new QPushButton(LessonIcons::rocket(Qt::white), celebrationText(af, "Awesome!", "Wonderlik!"), body);
    close->setObjectName(QStringLiteral("closeButton"));
    // Enter and Space answer it from the keyboard.
    close->setDefault(true);
    m_closeButton = close;
    close->setIconSize(QSize(22, 22));
    close->setMinimumHeight(54);
    close->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    close->setFont(LessonFonts::font(LessonLook::textFamily(), 18, QFont::Bold, this));
    close->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 18px;"
                                        " padding: 0 18px; }")
                             .arg(LessonLook::accent().name()));
    // The click only runs the caller's action. Hiding or deleting the dialog is up to that action.
    connect(close, &QPushButton::clicked, this, [this] {
        if (m_closeAction)
            m_closeAction();
    });
    column->addSpacing(6);
    column->addWidget(close);
    return body;
}

// Escape ends up here, and so does closing the window, so they take the same way out as the
// button. With an action set the dialog does not close itself, and an action that called reject()
// would come straight back here.
void LessonCelebration::reject()
{
    if (m_closeAction)
        m_closeAction();
    else
        QDialog::reject();
}

// Chooses one headline and its detail lines from the status, then builds the card. There are three
// cases: no status yet, a status flagged `newScheme`, and one without that flag.
QWidget *LessonCelebration::buildRevezBox(QWidget *parent)
{
    const bool hasStatus = m_content.rewardStatus.has_value();
    const QVariantMap status = m_content.rewardStatus.value_or(QVariantMap());
    // The same test as in buildBody(). Both have to agree, or the "Confirmed Revez" label would
    // appear without an estimate to set it apart from.
    const bool pending = celebrationWhole(status, QStringLiteral("pendingXp")) >= 1
                         || celebrationWhole(status, QStringLiteral("pendingRevezUnits")) >= 1;
    const bool newScheme = celebrationFlag(status, QStringLiteral("newScheme"));
    const bool af = m_content.afrikaans;

    QString line;
    QStringList details;
    if (!hasStatus) {
        line = celebrationText(af, "Revez awaiting sync", "Revez wag vir sinkronisering");
    } else if (newScheme) {
        const QVariant verdict = status.value(QStringLiteral("status"));
        // A numeric amount, even 0, becomes the headline with the verdict beneath it as the
        // explanation. Without an amount the verdict itself is the headline.
        if (celebrationIsNumber(status.value(QStringLiteral("awardedUnits")))) {
            line = QStringLiteral("+%1 Revez")
                       .arg(RevezWallet::formatUnits(celebrationWhole(status, QStringLiteral("awardedUnits"))));
            details.append(verdictLine(verdict, af));
        } else {
            line = verdictLine(verdict, af);
        }
    } else {
        // This amount is printed as a plain whole number, while `awardedUnits` above goes through
        // formatUnits().
        line = QStringLiteral("+%1 Revez").arg(celebrationWhole(status, QStringLiteral("awarded")));
        // Here `eligible` is a boolean entry of the map, not the status text of that name that
        // verdictLine() compares.
        if (celebrationFlag(status, QStringLiteral("eligible"))) {
            // Both figures go into one arg() call, which replaces the two markers in a single
            // pass, so a percent sign in the first value cannot be taken for a marker.
            details.append((af ? QStringLiteral("Les +%1  \u2022  Akkuraatheid +%2") : QStringLiteral("Lesson +%1  \u2022  Accuracy +%2"))
                               .arg(status.value(QStringLiteral("base")).toString(),
                                    status.value(QStringLiteral("accuracyBonus")).toString()));
            // The entry decides only whether the line appears; the figure 25 is part of the
            // wording.
            if (celebrationWhole(status, QStringLiteral("levelBonus")) > 0)
                details.append(celebrationText(af, "New level bonus +25!", "Nuwe vlak-bonus +25!"));
            if (celebrationFlag(status, QStringLiteral("capped")))
                details.append(celebrationText(af, "Today\u2019s 100 lesson Revez limit applied.",
                                               "Vandag se limiet van 100 les-Revez het gegeld."));
        } else {
            details.append(celebrationText(af, "Complete every activity with recorded answers to earn lesson Revez.",
                                           "Voltooi elke aktiwiteit met aangetekende antwoorde om les-Revez te verdien."));
        }
    }

    auto *card = new CelebrationRevezCard(parent);
    card->setObjectName(QStringLiteral("revezBox"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(6);
    const QPixmap coin = celebrationPicture(QStringLiteral("assets/images/arcade/revez_coin.png"), kCoinHeight);
    m_hasCoin = !coin.isNull();
    column->addWidget(celebrationPictureLabel(coin, kCoinHeight, QStringLiteral("revezCoin"), card));
    if (pending) {
        column->addWidget(celebrationLabel(celebrationText(af, "Confirmed Revez", "Bevestigde Revez"), QStringLiteral("confirmedLabel"),
                                           LessonFonts::font(LessonLook::textFamily(), 14, QFont::Bold, this),
                                           LessonLook::slate(), card));
    }
    column->addWidget(celebrationLabel(line, QStringLiteral("revezLine"),
                                       LessonFonts::font(LessonLook::displayFamily(), 30, QFont::Bold, this),
                                       LessonLook::ink(), card));
    for (const QString &detail : std::as_const(details)) {
        column->addWidget(celebrationLabel(detail, QStringLiteral("revezDetail"),
                                           LessonFonts::font(LessonLook::textFamily(), 14, QFont::DemiBold, this),
                                           LessonLook::ink(), card));
    }
    return card;
}

// Lists the result rows under a heading that folds them. They start folded, so the dialog opens at
// its shorter height.
QWidget *LessonCelebration::buildResults(QWidget *parent)
{
    auto *section = new QWidget(parent);
    section->setObjectName(QStringLiteral("lessonResults"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto *toggle = new QToolButton(section);
    toggle->setObjectName(QStringLiteral("resultsToggle"));
    toggle->setText(celebrationText(m_content.afrikaans, "My lesson results", "My lesuitslae"));
    toggle->setCheckable(true);
    toggle->setArrowType(Qt::RightArrow);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    toggle->setFont(LessonFonts::font(LessonLook::textFamily(), 16, QFont::Bold, this));
    toggle->setStyleSheet(QStringLiteral("QToolButton { color: white; background: transparent; border: none;"
                                         " padding: 6px 0; text-align: left; }"));
    column->addWidget(toggle);

    auto *rows = new QWidget(section);
    rows->setObjectName(QStringLiteral("resultRows"));
    auto *rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(8, 0, 8, 0);
    rowColumn->setSpacing(4);
    const QFont font = LessonFonts::font(LessonLook::textFamily(), 14, QFont::DemiBold, this);
    // The summary's own row names; figures and names from the service stay as they come.
    static const QHash<QString, QString> afrikaansLabels{
        {QStringLiteral("Accuracy"), QStringLiteral("Akkuraatheid")},
        {QStringLiteral("Rank"), QStringLiteral("Rang")},
        {QStringLiteral("Streak"), QStringLiteral("Reeks")},
        {QStringLiteral("Total XP"), QStringLiteral("Totale XP")},
    };
    // Matches the whole value only: "12 days" becomes "12 dae", while text with anything before or
    // after it stays as it is.
    static const QRegularExpression days(QStringLiteral("^(\\d+) days$"));
    // Takes copies, so translating a row leaves m_content unchanged.
    for (auto [label, value] : m_content.resultRows) {
        if (m_content.afrikaans) {
            // A label that is not in the table falls back to itself.
            label = afrikaansLabels.value(label, label);
            if (const QRegularExpressionMatch match = days.match(value); match.hasMatch())
                value = match.captured(1) + QStringLiteral(" dae");
        }
        auto *row = new QWidget(rows);
        row->setObjectName(QStringLiteral("resultRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        auto *name = celebrationLabel(label, QStringLiteral("resultLabel"), font, roleAt(LessonColour::veil, 160), row);
        // celebrationLabel() centres its text, so both columns set their own alignment afterwards.
        name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        auto *figure = celebrationLabel(value, QStringLiteral("resultValue"), font, Qt::white, row);
        figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The name takes the spare width, which pushes the figures to the right edge.
        line->addWidget(name, 1);
        line->addWidget(figure);
        rowColumn->addWidget(row);
    }
    // Matches the unchecked toggle and its right arrow; from here on the handler below keeps the
    // three in step.
    rows->setVisible(false);
    column->addWidget(rows);

    // Unfolding does not resize the dialog. The body grows inside the scroll area and scrolls when
    // it no longer fits.
    connect(toggle, &QToolButton::toggled, this, [toggle, rows](bool open) {
        toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        rows->setVisible(open);
    });
    return section;
}

// Sizes the dialog before it appears, so it does not jump from one size to another on screen.
// Calling this on a visible dialog leaves its size alone.
void LessonCelebration::setVisible(bool visible)
{
    if (visible && !isVisible())
        fitToWindow();
    QDialog::setVisible(visible);
}

// Fits the dialog to the parent's window, or to the screen when it has no parent, with a margin of
// 24 on each side. A window 700 high allows at most 700 - 48 = 652; one 260 high would allow 212,
// which is raised to 240. Content taller than that scrolls.
void LessonCelebration::fitToWindow()
{
    QSize room;
    if (QWidget *owner = parentWidget())
        room = owner->window()->size();
    else if (QScreen *where = screen())
        room = where->availableSize();
    else
        room = QSize(kMaxWidth, 800);
    constexpr int kMargin = 24;
    // std::clamp needs its lower bound not to exceed the upper one, so kMaxWidth must stay at 240
    // or more.
    const int width = std::clamp(room.width() - 2 * kMargin, 240, int(kMaxWidth));
    QWidget *body = m_scroll->widget();
    // Style sheets (the chips' padding) count only once polished, which showing would do too late.
    ensurePolished();
    // Drops sizes the layout may have cached before the style sheets counted.
    body->layout()->invalidate();
    // The labels wrap, so the height depends on the width just chosen; a plain size hint would
    // answer for another width.
    const int wanted = body->hasHeightForWidth() ? body->heightForWidth(width) : body->sizeHint().height();
    const int height = std::min(wanted, std::max(240, room.height() - 2 * kMargin));
    resize(width, height);
}

void LessonCelebration::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    // The dialog itself is see-through; clipping the sky gives it its rounded corners.
    m_backdrop->setMask(QRegion(shape.toFillPolygon().toPolygon()));
    // No layout places the confetti layer, so it follows the dialog's size here and is put back on
    // top.
    m_confetti->setGeometry(rect());
    m_confetti->raise();
}

void LessonCelebration::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A frameless window is not always given the focus by the window manager: take it, so the
    // keyboard reaches the button.
    activateWindow();
    if (m_closeButton)
        m_closeButton->setFocus(Qt::ActiveWindowFocusReason);
    // The confetti is settled once per dialog: hiding and showing it again does not start another
    // run. The focus above is taken at each showing.
    if (m_confettiDecided)
        return;
    m_confettiDecided = true;
    if (ReducedMotion::enabled()) {
        // Full progress means the layer paints nothing, so the end state is the same as after a
        // finished run.
        setProgress(1.0);
        return;
    }
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(m_confettiMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setProgress(value.toDouble()); });
    // Puts the progress at its end whatever the last step reported, so no faint flakes stay
    // behind.
    connect(m_animation, &QVariantAnimation::finished, this, [this] { setProgress(1.0); });
    ++m_starts;
    setProgress(0.0);
    // The animation deletes itself when it stops, so m_animation has to be checked before each
    // use.
    m_animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// False before the first showing, with reduced motion, and once the animation has ended and been
// deleted.
bool LessonCelebration::isConfettiRunning() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void LessonCelebration::seekConfettiForTesting(double t)
{
    // Marks the confetti as settled, so a later showing does not start an animation that would
    // move the progress on from `t`.
    m_confettiDecided = true;
    // Stopped before the progress is set, or its next step would overwrite the chosen value.
    if (m_animation)
        m_animation->stop();
    setProgress(t);
}

// Changes to m_t have to come through here: the clamp keeps it from 0 to 1, and the layer, which
// sees only a pointer, is told to repaint.
void LessonCelebration::setProgress(double t)
{
    m_t = std::clamp(t, 0.0, 1.0);
    if (m_confetti)
        m_confetti->update();
}

#include "moc_lesson_celebration.cpp"

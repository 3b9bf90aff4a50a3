/*
 * Wraps a running stage game in a top bar and lays the result over it once a completion arrives.
 * The game and the result share one content widget: the game sits in its layout, while the result
 * floats above and is sized by hand. A change in the notifier leads to syncOverlay, which creates,
 * keeps or removes the result by comparing completion ids. Resizes of the frame or of the content
 * widget bring the result back to full size.
 */
#include "features/arcade/hub/platform/launch/arcade_stage_frame.h"

#include "platform/routing/navigator.h"
#include "kit/ui/warm_up.h"
#include "kit/ui/look_sheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

bool afrikaansCode(const QString &language)
{
    return language == QLatin1String("af");
}

// Four small squares: the way back to the ladder's grid of stages.
QIcon gridIcon()
{
    // At ratio 2 the 40 pixels are 20 logical units; the squares start at 2 and 11 and end at 18,
    // leaving an even margin of 2.
    QPixmap pixmap(40, 40);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(ArcadeStageFrame::kMuted));
    for (int i = 0; i < 4; ++i)
        painter.drawRoundedRect(QRectF(2 + (i % 2) * 9, 2 + (i / 2) * 9, 7, 7), 1.5, 1.5);
    return QIcon(pixmap);
}

// The three stage bars: 22 × 5, rounded 5, 5 apart, lit up to the stage number.
class StageBars : public QWidget
{
public:
    // The width is 76: bars start at 0, 27 and 54, and the last one ends at 76.
    explicit StageBars(int lit, QWidget *parent = nullptr) : QWidget(parent), m_lit(lit) { setFixedSize(3 * 22 + 2 * 5, 5); }

    int lit() const { return m_lit; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i) {
            painter.setBrush(QColor(i < m_lit ? ArcadeStageFrame::kLit : ArcadeStageFrame::kUnlit));
            painter.drawRoundedRect(QRectF(i * 27, 0, 22, 5), 5, 5);
        }
    }

private:
    int m_lit;
};

} // namespace

// Setting an equal value emits nothing, so listeners run only when the completion differs.
void ArcadeStageCompletionNotifier::setValue(std::optional<ArcadeStageCompletion> value)
{
    if (value == m_value)
        return;
    m_value = std::move(value);
    emit changed();
}

ArcadeStageFrame::ArcadeStageFrame(ArcadeStage stage, QWidget *child, ArcadeStageCompletionNotifier *completion,
                                   ArcadeStageResult::Choose onChoose, QString language, QString contentSource,
                                   QWidget *parent)
    : QWidget(parent), m_stage(stage), m_child(child), m_completion(completion), m_onChoose(std::move(onChoose)),
      m_language(std::move(language))
{
    const bool af = afrikaansCode(m_language);
    // The stage result's pictures, fonts and styles load while the stage is played, not in the frame
    // that shows the result.
    QTimer::singleShot(400, this, [language = m_language] {
        // The frame is the timer's context object, so a frame destroyed within 400 ms starts no
        // warm-up. The factory holds its own copy of the language and does not depend on the
        // frame.
        warmUpOnce("stage-result",
                   [language] {
                       // Three stars, a ready next stage and an accuracy make the sample build the
                       // optional parts too, such as the score line and the replay button. Its
                       // callback is empty, which choose() allows.
                       ArcadeStageCompletion sample;
                       sample.stars = 3;
                       sample.nextReady = true;
                       sample.accuracy = 1.0;
                       return new ArcadeStageResult(ArcadeStage(1, 1), sample, {}, language);
                   },
                   QSize(1280, 800));
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 16, 4);
    bar->setSpacing(8);
    m_back = new QToolButton;
    m_back->setObjectName(QStringLiteral("arcade-frame-back"));
    m_back->setIcon(gridIcon());
    m_back->setIconSize(QSize(20, 20));
    m_back->setAutoRaise(true);
    const QString backText = af ? QStringLiteral("Terug na vlakke") : QStringLiteral("Back to levels");
    m_back->setToolTip(backText);
    m_back->setAccessibleName(backText);
    // The back move: the game held here may first ask or save before its page closes.
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->maybePop();
    });
    bar->addWidget(m_back);

    m_label = new QLabel((af ? QStringLiteral("VLAK ") : QStringLiteral("LEVEL ")) + QString::number(stage.level())
                         + QStringLiteral("  /  ") + (af ? QStringLiteral("FASE ") : QStringLiteral("STAGE "))
                         + QString::number(stage.stage()));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setObjectName(QStringLiteral("arcade-frame-stage"));
    QFont labelFont(QStringLiteral("Sen"));
    labelFont.setPixelSize(12);
    labelFont.setWeight(QFont::ExtraBold);
    labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.3);
    m_label->setFont(labelFont);
    m_label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    bar->addWidget(m_label, 1);
    // ArcadeStage does not check its numbers when built, so the clamp keeps the lit count within
    // the three bars.
    bar->addWidget(new StageBars(std::clamp(stage.stage(), 0, 3)), 0, Qt::AlignVCenter);
    column->addLayout(bar);

    m_source = new QLabel(contentSource);
    // Plain text keeps any markup in the source line from being interpreted.
    m_source->setTextFormat(Qt::PlainText);
    m_source->setObjectName(QStringLiteral("arcade-content-source"));
    QFont sourceFont = m_source->font();
    sourceFont.setPixelSize(11);
    m_source->setFont(sourceFont);
    m_source->setStyleSheet(lookSheet(QStringLiteral("color: %arcade.slate%; background: transparent;")));
    m_source->setContentsMargins(16, 0, 16, 4);
    column->addWidget(m_source);

    m_content = new QWidget;
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    // Adding the game to this layout reparents it to the content widget, which then owns it; a
    // null child leaves the area empty.
    if (m_child)
        content->addWidget(m_child);
    column->addWidget(m_content, 1);
    // The layout may resize the content widget without the frame itself changing size, so its own
    // resize events have to be watched as well.
    m_content->installEventFilter(this);

    if (m_completion)
        connect(m_completion, &ArcadeStageCompletionNotifier::changed, this, [this] { syncOverlay(); });
    // A completion set before this frame was built sends no further signal, so it is picked up
    // here.
    syncOverlay();
}

int ArcadeStageFrame::litBars() const
{
    const auto bars = findChildren<QWidget *>();
    for (QWidget *widget : bars) {
        // StageBars is local to this file and has no meta-object of its own, so it is found by
        // dynamic_cast.
        if (const auto *stageBars = dynamic_cast<StageBars *>(widget))
            return stageBars->lit();
    }
    return 0;
}

// Only the id decides whether the shown result still fits. A new value with the same id leaves the
// widget as it is, so its animation and buttons are not reset, but its changed fields are not
// shown either.
void ArcadeStageFrame::syncOverlay()
{
    const std::optional<ArcadeStageCompletion> completion =
        m_completion ? m_completion->value() : std::optional<ArcadeStageCompletion>();
    if (m_result && (!completion || m_result->completion().id != completion->id)) {
        m_result->hide();
        m_result->setParent(nullptr);
        // Deletion is deferred because this can run inside a click on the result's own button,
        // when m_onChoose changes the completion. Hiding and detaching take it off the screen at
        // once.
        m_result->deleteLater();
        // The QPointer would clear itself only on the later deletion; clearing it now lets the
        // block below build the next result in the same call.
        m_result = nullptr;
    }
    if (completion && !m_result) {
        // The parent is the content widget, not the frame, so the top bar and its back button stay
        // uncovered.
        m_result = new ArcadeStageResult(m_stage, *completion, m_onChoose, m_language, m_content);
        placeOverlay();
        m_result->show();
        m_result->raise();
    }
}

void ArcadeStageFrame::placeOverlay()
{
    if (m_result)
        m_result->setGeometry(m_content->rect());
}

void ArcadeStageFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlay();
}

bool ArcadeStageFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::Resize)
        placeOverlay();
    // The event is only observed; passing it on lets the content widget handle its resize as
    // usual.
    return QWidget::eventFilter(watched, event);
}

void ArcadeStageFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(kBackground));
}

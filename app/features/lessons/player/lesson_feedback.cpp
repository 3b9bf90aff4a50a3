/*
 * Plays a sound cue for a lesson answer, and covers the lesson screen with a panel showing the
 * expected word and, after a miss, the learner's own answer. showLessonWordFeedback creates the
 * dialog as a child of the screen and suspends its caller until the learner goes on or the dialog
 * is destroyed. Closing takes two steps: goOn hides the panel and emits wentOn, then finish hands
 * back the focus and deletes the dialog. After Enter, the emptied dialog stays between those steps
 * to catch the key's release, which would otherwise go to the screen below.
 */
#include "features/lessons/player/lesson_feedback.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/logging.h"
#include "kit/shared/lesson/lesson_fonts.h"
#include "kit/shared/lesson/lesson_look.h"
#include "platform/preferences.h"
#include "features/services/app_services/arcade_audio_service.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/role_alpha.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kFeedbackPortrait = QStringLiteral(":/assets/images/zoralune/yarla.png");
constexpr int kFeedbackPanelMaxWidth = 440;
constexpr int kFeedbackMargin = 16;
constexpr int kFeedbackPortraitSize = 56;
// How long the hidden panel waits for the release of the Enter that closed it.
constexpr int kFeedbackReleaseWaitMs = 1000;

QColor feedbackMissRed()
{
    return QColor::fromRgba(LessonColour::miss);
}

// Qt reports the main key as Key_Return and the keypad's as Key_Enter; both count.
bool isFeedbackEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// Key_Back is the back key of a device such as an Android phone; the standard Back sequence covers
// keyboards, for example Alt+Left on Windows.
bool isFeedbackBack(QKeyEvent *event)
{
    return event->key() == Qt::Key_Back || event->matches(QKeySequence::Back);
}

// The assistant's picture clipped to a circle; a plain accent disc while the picture is missing.
QPixmap feedbackPortrait(int size)
{
    QPixmap portrait(size, size);
    // A new pixmap holds undefined pixels, so the corners outside the circle must be cleared
    // first.
    portrait.fill(Qt::transparent);
    QPainter painter(&portrait);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, size, size));
    const QPixmap source(kFeedbackPortrait);
    if (source.isNull()) {
        painter.fillPath(circle, LessonLook::accent());
        return portrait;
    }
    painter.setClipPath(circle);
    // Expanding fills the whole square and the negative offsets centre the overflow: at size 56 a
    // 200x100 picture becomes 112x56 and is drawn at x = (56 - 112) / 2 = -28, y = 0, so its
    // middle shows.
    const QPixmap scaled = source.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    painter.drawPixmap((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    return portrait;
}

// The label has no parent until a layout takes it in. Plain text matters because the learner's
// answer is shown through it: a typed "<b>" appears as typed instead of being read as markup.
QLabel *feedbackLabel(const QString &name, const QString &text, const QFont &font, const QColor &colour)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

// The cue is optional: an exception from the preference or the audio service ends here as a debug
// log line, so an awaiting lesson carries on.
QCoro::Task<> playLessonAnswerFeedback(bool matched)
{
    try {
        if (Preferences::instance().getBool(QStringLiteral("lesson_audio.effects")) == false)
            co_return;
        co_await ArcadeAudioService::instance().playMemoryCue(matched ? QStringLiteral("match") : QStringLiteral("miss"));
    } catch (...) {
        qCDebug(lcPlay).noquote() << QStringLiteral("Lesson feedback unavailable: %1").arg(describeError(std::current_exception()));
    }
}

QCoro::Task<> showLessonWordFeedback(QWidget *screen, bool afrikaans, bool correct, bool lastWord, QString expected,
                                     QString answer)
{
    if (!screen)
        co_return;
    auto *dialog = new LessonWordFeedbackDialog(screen, afrikaans, correct, lastWord, expected, answer);
    SharedResult<> done;
    QObject::connect(dialog, &LessonWordFeedbackDialog::wentOn, dialog, [done]() mutable { done.complete(); });
    // Covers a screen torn down while the panel is open, which would otherwise leave the caller
    // waiting for ever. After a normal close both connections fire, so done is completed twice.
    QObject::connect(dialog, &QObject::destroyed, [done]() mutable { done.complete(); });
    co_await done;
}

// The screen must not be null; it becomes the parent and so owns the dialog. The focused widget is
// noted in the initialiser list, before setFocus at the end takes the focus away from it.
LessonWordFeedbackDialog::LessonWordFeedbackDialog(QWidget *screen, bool afrikaans, bool correct, bool lastWord,
                                                   const QString &expected, const QString &answer)
    : QWidget(screen), m_previousFocus(QApplication::focusWidget())
{
    setObjectName(QStringLiteral("lessonWordFeedback"));
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);

    const auto text = [afrikaans](const char *english, const char *afrikaansText) {
        return QString::fromUtf8(afrikaans ? afrikaansText : english);
    };
    const QFont captionFont = LessonFonts::font(LessonLook::textFamily(), 15, QFont::DemiBold, this);

    m_panel = new QFrame();
    m_panel->setObjectName(QStringLiteral("lessonWordFeedbackPanel"));
    // The rule names the panel's id because QLabel is itself a QFrame: a bare QFrame selector
    // would also give each label the background and rounded corners.
    m_panel->setStyleSheet(QStringLiteral("QFrame#lessonWordFeedbackPanel { background: %1; border-radius: 24px; }")
                               .arg(LessonLook::pageBackground().name()));
    auto *panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(24, 24, 24, 24);
    panelLayout->setSpacing(10);

    auto *header = new QHBoxLayout();
    header->setSpacing(14);
    auto *portrait = new QLabel();
    portrait->setObjectName(QStringLiteral("feedbackPortrait"));
    portrait->setFixedSize(kFeedbackPortraitSize, kFeedbackPortraitSize);
    portrait->setPixmap(feedbackPortrait(kFeedbackPortraitSize));
    header->addWidget(portrait);
    header->addWidget(feedbackLabel(QStringLiteral("feedbackTitle"),
                                    correct ? text("Well spelled!", "Mooi gespel!")
                                            : text("Keep practising!", "Hou aan oefen!"),
                                    LessonFonts::font(LessonLook::displayFamily(), 26, QFont::Bold, this), LessonLook::ink()),
                      1);
    panelLayout->addLayout(header);

    panelLayout->addSpacing(6);
    panelLayout->addWidget(feedbackLabel(QStringLiteral("correctWordCaption"), text("Correct word", "Korrekte woord"),
                                         captionFont, LessonLook::slate()));
    panelLayout->addWidget(feedbackLabel(QStringLiteral("expectedWord"), expected,
                                         LessonFonts::font(LessonLook::textFamily(), 28, QFont::ExtraBold, this),
                                         LessonLook::ink()));
    if (!correct) {
        panelLayout->addSpacing(6);
        panelLayout->addWidget(feedbackLabel(QStringLiteral("answerCaption"), text("You spelled", "Jy het gespel"),
                                             captionFont, LessonLook::slate()));
        // Trimming only decides whether the answer is blank: "  " shows the no-answer text, while
        // " cat" is shown with its leading space.
        panelLayout->addWidget(feedbackLabel(QStringLiteral("answerText"),
                                             answer.trimmed().isEmpty() ? text("No answer", "Geen antwoord") : answer,
                                             LessonFonts::font(LessonLook::textFamily(), 22, QFont::Bold, this),
                                             feedbackMissRed()));
    }

    panelLayout->addSpacing(12);
    m_continue = new QPushButton(lastWord ? text("See results", "Sien uitslae") : text("Next word", "Volgende woord"));
    m_continue->setObjectName(QStringLiteral("feedbackContinue"));
    m_continue->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    m_continue->setIconSize(QSize(20, 20));
    // The arrow after the label.
    m_continue->setLayoutDirection(Qt::RightToLeft);
    // The panel keeps the focus: Enter is its own, and Space must not press the button twice.
    m_continue->setFocusPolicy(Qt::NoFocus);
    m_continue->setMinimumHeight(52);
    m_continue->setFont(LessonFonts::font(LessonLook::textFamily(), 17, QFont::ExtraBold, this));
    m_continue->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                             " border-radius: 16px; padding: 0 20px; }")
                                  .arg(LessonLook::accent().name()));
    connect(m_continue, &QPushButton::clicked, this, [this] { goOn(); });
    panelLayout->addWidget(m_continue);

    auto *hint = feedbackLabel(QStringLiteral("feedbackHint"),
                               text("Press Enter or tap to continue", "Druk Enter of tik om voort te gaan"),
                               LessonFonts::font(LessonLook::textFamily(), 13, QFont::Normal, this), LessonLook::slate());
    hint->setAlignment(Qt::AlignHCenter);
    panelLayout->addWidget(hint);

    // The panel scrolls inside the covered screen when the window is small.
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Clears the scroll area and its content widget so that the shade painted behind them shows
    // around the panel. The panel lies one level deeper and keeps its own background.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *content = new QWidget();
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    // Equal stretches above and below centre the panel; when it is taller than the window they
    // shrink to nothing and the area scrolls.
    contentLayout->addStretch(1);
    contentLayout->addWidget(m_panel, 0, Qt::AlignHCenter);
    contentLayout->addStretch(1);
    setSeeThroughPage(scroll, content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(kFeedbackMargin, kFeedbackMargin, kFeedbackMargin, kFeedbackMargin);
    outer->addWidget(scroll);

    screen->installEventFilter(this);
    // The geometry comes before fitPanel, which reads width(). A child added to a screen that is
    // already visible stays hidden until show(), and raise() puts it above its siblings.
    setGeometry(screen->rect());
    fitPanel();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

LessonWordFeedbackDialog::~LessonWordFeedbackDialog() = default;

// With a 16 pixel scroll bar, a 400 pixel wide dialog gives 400 - 32 - 16 - 2 = 350 for the panel,
// and a 600 pixel one gives 550, capped at 440. A tiny window would go negative, hence the floor
// of 0.
void LessonWordFeedbackDialog::fitPanel()
{
    // Room for the vertical scroll bar, so that a small window scrolls only up and down.
    const int available = width() - 2 * kFeedbackMargin - style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 2;
    m_panel->setFixedWidth(std::max(0, std::min(kFeedbackPanelMaxWidth, available)));
}

// Reached from the button and from Enter; m_closed lets only the first call through, so wentOn is
// emitted once.
void LessonWordFeedbackDialog::goOn()
{
    if (m_closed)
        return;
    m_closed = true;
    m_panel->hide();
    // The dialog may stay up a little longer for the key release, so clicks must already pass
    // through it; the repaint removes the shade, since paintEvent draws nothing once m_closed is
    // set.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    update();
    // Members are still read after this signal, so a directly connected handler must not delete
    // the dialog itself.
    Q_EMIT wentOn();
    if (m_awaitingEnterRelease)
        QTimer::singleShot(kFeedbackReleaseWaitMs, this, [this] { finish(); });
    else
        finish();
}

// The key release and the timer can both lead here, and m_finished drops the second call.
void LessonWordFeedbackDialog::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_awaitingEnterRelease = false;
    // Must run before hide(), because a hidden widget loses the focus and hasFocus() would then be
    // false. If the focus has already moved elsewhere, it is left there.
    if (hasFocus() && m_previousFocus)
        m_previousFocus->setFocus(Qt::OtherFocusReason);
    hide();
    // Deferred, because this can run inside the dialog's own key handler or its button's click.
    deleteLater();
}

// Accepting a ShortcutOverride makes Qt deliver the key as an ordinary press, which then arrives
// in keyPressEvent.
bool LessonWordFeedbackDialog::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Claimed here so that neither the window's back move nor a default button acts on them.
        if (isFeedbackEnter(key) || isFeedbackBack(key)) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

// No layout of the screen manages the overlay, so it follows each resize by hand. The event is
// only observed, and the screen still handles it.
bool LessonWordFeedbackDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        fitPanel();
    }
    return QWidget::eventFilter(watched, event);
}

// An Enter still held from before the dialog opened sends only auto-repeats, which are swallowed,
// so it cannot dismiss the panel unread. Back is swallowed too and closes nothing.
void LessonWordFeedbackDialog::keyPressEvent(QKeyEvent *event)
{
    if (isFeedbackEnter(event)) {
        event->accept();
        if (!event->isAutoRepeat() && !m_closed) {
            // Set before goOn, which reads it to choose between waiting and finishing at once.
            m_awaitingEnterRelease = true;
            goOn();
        }
        return;
    }
    if (isFeedbackBack(event)) {
        event->accept();
        return;
    }
    // Ignored keys travel on to the screen underneath.
    event->ignore();
}

// Only the release of the Enter that closed the panel finishes the dialog; auto-repeat releases
// and those of an earlier press are just swallowed.
void LessonWordFeedbackDialog::keyReleaseEvent(QKeyEvent *event)
{
    if (isFeedbackEnter(event)) {
        event->accept();
        if (!event->isAutoRepeat() && m_awaitingEnterRelease)
            finish();
        return;
    }
    event->ignore();
}

// Mouse events beside the panel are consumed here and in the next two handlers, so the covered
// screen gets none until goOn lets them through.
void LessonWordFeedbackDialog::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void LessonWordFeedbackDialog::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void LessonWordFeedbackDialog::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void LessonWordFeedbackDialog::paintEvent(QPaintEvent *)
{
    if (m_closed)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), roleAt(LessonColour::shade, 110));
}

#include "moc_lesson_feedback.cpp"

/*
 * Shows one section of an evaluation as a form: title, status, subtotal, range warning, score
 * fields and, for timed sections, a countdown. build() creates the widgets once and redraw()
 * refills them from m_data, so build() has to come first. Edits are not stored here: typing emits
 * inputChanged, the button emits markCompletedRequested, and new values come in through setData().
 * The countdown lives in m_timer, m_running and m_remainingSeconds, and redrawCountdown() shows
 * the last two.
 */
#include "features/assessments/evaluation/screens/evaluation_section_screen.h"

#include "platform/system_feedback.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/look_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Plain text keeps a title that contains markup characters from being read as rich text. The
// object name lets style sheets and lookups find the label.
QLabel *namedPlainLabel(const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A stopwatch: solid while the countdown runs, an outline otherwise.
QPixmap timerSymbol(bool filled, const QColor &colour)
{
    // The face covers x 3 to 17 and y 5 to 19. The pen is 2 wide and adds 1 on each side, so the
    // lower edge reaches 20, exactly the size of the pixmap.
    constexpr int kSize = 20;
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, 2);
    painter.setPen(pen);
    painter.setBrush(filled ? QBrush(colour) : Qt::NoBrush);
    const QRectF face(3, 5, 14, 14);
    painter.drawEllipse(face);
    painter.drawLine(QPointF(8, 2), QPointF(12, 2));
    painter.drawLine(QPointF(10, 2), QPointF(10, 5));
    // On a filled face the hand has to be white, since the face's own colour would hide it. It
    // runs from the centre (10, 12) up to (10, 8).
    painter.setPen(QPen(filled ? QColor(Qt::white) : colour, 2));
    painter.drawLine(face.center(), face.center() + QPointF(0, -4));
    return pixmap;
}

} // namespace

// A negative tick interval is raised to 0, with which a QTimer fires as often as the event loop
// allows.
EvaluationSectionScreen::EvaluationSectionScreen(EvaluationSectionData data, EvaluationSectionDefinition definition,
                                                 AppLanguage language, std::chrono::milliseconds tickInterval,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_data(std::move(data))
    , m_definition(std::move(definition))
    , m_language(language)
    , m_tickInterval(std::max(tickInterval, std::chrono::milliseconds(0)))
{
    build();
    redraw();
}

EvaluationSectionScreen::~EvaluationSectionScreen()
{
    cancelTimer();
}

QString EvaluationSectionScreen::t(const QString &english, const QString &afrikaans) const
{
    return m_language == AppLanguage::af ? afrikaans : english;
}

// Needs both bounds and at least one input; otherwise the empty string tells redraw() to hide the
// panel.
QString EvaluationSectionScreen::warningText(const EvaluationSectionDefinition &definition,
                                             const EvaluationSectionData &data, AppLanguage language)
{
    if (!definition.expectedMin || !definition.expectedMax || data.inputs.isEmpty())
        return QString();
    // Only the first input is compared, and the bounds themselves are allowed: with 5 to 20, a
    // value of 20 gives no warning and 21 gives one naming "5-20".
    const double value = data.inputs.first();
    if (value >= *definition.expectedMin && value <= *definition.expectedMax)
        return QString();
    const QString bounds = QString::number(static_cast<qint64>(*definition.expectedMin)) + QLatin1Char('-')
                           + QString::number(static_cast<qint64>(*definition.expectedMax));
    return language == AppLanguage::af ? QStringLiteral("Telling is buite die verwagte reeks (%1).").arg(bounds)
                                       : QStringLiteral("Score is outside the expected range (%1).").arg(bounds);
}

// The placeholder shows the permitted range, minValue to maxValue, which is separate from the
// expected range used for the warning. Without both limits it is empty.
QString EvaluationSectionScreen::hintText(const EvaluationSectionDefinition &definition)
{
    if (!definition.minValue || !definition.maxValue)
        return QString();
    return QString::number(static_cast<qint64>(*definition.minValue)) + QLatin1Char('-')
           + QString::number(static_cast<qint64>(*definition.maxValue));
}

QString EvaluationSectionScreen::displayValue(double value)
{
    // Whole values lose their decimals: 12.0 becomes "12", while 12.5 takes the shortest exact
    // form below. Infinity and NaN must not reach the cast, whose result would be undefined.
    if (std::isfinite(value) && value == std::round(value))
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Runs once, from the constructor. Texts that depend on language or data are left to redraw(), so
// a change of language needs no new widgets.
void EvaluationSectionScreen::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sectionScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto *heading = new QHBoxLayout();
    m_title = namedPlainLabel(QStringLiteral("sectionTitle"), content);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setWordWrap(true);
    m_statusMark = namedPlainLabel(QStringLiteral("statusMark"), content);
    heading->addWidget(m_title, 1);
    heading->addWidget(m_statusMark);
    column->addLayout(heading);

    m_subtotal = namedPlainLabel(QStringLiteral("subtotal"), content);
    column->addWidget(m_subtotal);

    m_warningPanel = new QFrame(content);
    m_warningPanel->setObjectName(QStringLiteral("rangeWarning"));
    m_warningPanel->setStyleSheet(
        lookSheet(QStringLiteral("QFrame#rangeWarning { background: %dashboard.rangeWarning%; border: 1px solid "
                                 "%dashboard.rangeWarningBorder%; border-radius: 10px; }")));
    auto *warningRow = new QHBoxLayout(m_warningPanel);
    auto *warningSign = namedPlainLabel(QStringLiteral("warningSign"), m_warningPanel);
    warningSign->setText(QStringLiteral("\u26A0"));
    warningSign->setStyleSheet(lookSheet(QStringLiteral("color: %dashboard.rangeWarningSign%;")));
    m_warningLabel = namedPlainLabel(QStringLiteral("warningText"), m_warningPanel);
    m_warningLabel->setWordWrap(true);
    m_warningLabel->setStyleSheet(lookSheet(QStringLiteral("color: %dashboard.rangeWarningText%;")));
    warningRow->addWidget(warningSign);
    warningRow->addWidget(m_warningLabel, 1);
    column->addWidget(m_warningPanel);

    // An untimed section gets no card, which is why redrawCountdown() tests m_countdownCard before
    // using it.
    if (m_definition.timed)
        column->addWidget(buildCountdownCard());

    // A negative count is treated as none, and the section then has no fields at all.
    const int fieldCount = std::max(m_definition.inputCount, 0);
    for (int n = 0; n < fieldCount; ++n) {
        auto *label = namedPlainLabel(QStringLiteral("inputLabel%1").arg(n), content);
        auto *field = new QLineEdit(content);
        field->setObjectName(QStringLiteral("input%1").arg(n));
        label->setBuddy(field);
        // Both patterns accept empty text, so a field can be cleared. "12.5" fits only the decimal
        // pattern, and a minus sign fits neither.
        const QRegularExpression pattern(m_definition.wholeNumbers ? QStringLiteral("^\\d*$")
                                                                   : QStringLiteral("^\\d*\\.?\\d*$"));
        field->setValidator(new QRegularExpressionValidator(pattern, field));
        field->setPlaceholderText(hintText(m_definition));
        field->setInputMethodHints(m_definition.wholeNumbers ? Qt::ImhDigitsOnly : Qt::ImhFormattedNumbersOnly);
        // Filled before textChanged is connected, so the starting values are not reported as
        // edits. Fields beyond the stored inputs stay empty and show the hint.
        if (n < m_data.inputs.size())
            field->setText(displayValue(m_data.inputs.at(n)));
        // Lets eventFilter() see Enter before the field does.
        field->installEventFilter(this);
        // The index is captured by value, because the loop variable is gone by the time the user
        // types.
        connect(field, &QLineEdit::textChanged, this, [this, n](const QString &text) {
            bool ok = false;
            double value = 0;
            if (m_definition.wholeNumbers)
                value = text.trimmed().toInt(&ok);
            else
                value = text.toDouble(&ok);
            // Text that is no number counts as 0: an emptied field, a lone "." or a whole number
            // too large for int. The owner therefore can't tell a cleared field from a typed 0.
            Q_EMIT inputChanged(n, ok ? value : 0);
        });
        column->addWidget(label);
        column->addWidget(field);
        m_fieldLabels.append(label);
        m_fields.append(field);
    }

    auto *completeRow = new QHBoxLayout();
    completeRow->addStretch(1);
    m_completeButton = new QPushButton(content);
    m_completeButton->setObjectName(QStringLiteral("markCompleted"));
    // Only a request; the mark and the button text change when setData() brings data with
    // completed set.
    connect(m_completeButton, &QPushButton::clicked, this, &EvaluationSectionScreen::markCompletedRequested);
    completeRow->addWidget(m_completeButton);
    column->addLayout(completeRow);
    column->addStretch(1);

    setSeeThroughPage(scroll, content);
}

// Made with the screen as parent; adding it to the column in build() moves it into the scrolled
// content. Texts, colours and button states are set later by redrawCountdown().
QWidget *EvaluationSectionScreen::buildCountdownCard()
{
    m_countdownCard = new QFrame(this);
    m_countdownCard->setObjectName(QStringLiteral("countdownCard"));
    auto *card = new QVBoxLayout(m_countdownCard);
    card->setContentsMargins(16, 14, 16, 14);

    auto *headingRow = new QHBoxLayout();
    m_timerSymbol = namedPlainLabel(QStringLiteral("timerSymbol"), m_countdownCard);
    m_timerHeading = namedPlainLabel(QStringLiteral("timerHeading"), m_countdownCard);
    headingRow->addWidget(m_timerSymbol);
    headingRow->addWidget(m_timerHeading, 1);
    card->addLayout(headingRow);

    m_seconds = namedPlainLabel(QStringLiteral("countdownSeconds"), m_countdownCard);
    m_seconds->setAlignment(Qt::AlignCenter);
    card->addWidget(m_seconds);
    m_secondsCaption = namedPlainLabel(QStringLiteral("secondsCaption"), m_countdownCard);
    m_secondsCaption->setAlignment(Qt::AlignCenter);
    card->addWidget(m_secondsCaption);

    auto *buttons = new QHBoxLayout();
    m_stopButton = new QPushButton(QStringLiteral("Stop"), m_countdownCard);
    m_stopButton->setObjectName(QStringLiteral("countdownStop"));
    m_startButton = new QPushButton(m_countdownCard);
    m_startButton->setObjectName(QStringLiteral("countdownStart"));
    connect(m_stopButton, &QPushButton::clicked, this, &EvaluationSectionScreen::stopCountdown);
    connect(m_startButton, &QPushButton::clicked, this, &EvaluationSectionScreen::startCountdown);
    buttons->addWidget(m_stopButton);
    buttons->addWidget(m_startButton);
    card->addLayout(buttons);
    return m_countdownCard;
}

// The fields keep their text. Writing to them here would move the cursor and emit textChanged, so
// an owner may answer inputChanged with setData() without disturbing the typing.
void EvaluationSectionScreen::setData(EvaluationSectionData data, AppLanguage language)
{
    m_data = std::move(data);
    m_language = language;
    redraw();
}

// Can be called any number of times after build(), as it only overwrites texts and styles and
// creates nothing.
void EvaluationSectionScreen::redraw()
{
    const QString title = m_language == AppLanguage::af ? m_definition.labelAf : m_definition.labelEn;
    m_title->setText(title);
    m_statusMark->setText(m_data.completed ? QStringLiteral("\u2714") : QStringLiteral("\u25F7"));
    // The symbol means little to a screen reader, so the state is also given as a word.
    m_statusMark->setAccessibleName(m_data.completed ? QStringLiteral("completed") : QStringLiteral("pending"));
    m_statusMark->setStyleSheet(m_data.completed
                                    ? lookSheet(QStringLiteral("color: %dashboard.successDeep%; font-size: 20px;"))
                                    : lookSheet(QStringLiteral("color: %dashboard.warningOrange%; font-size: 20px;")));
    // The total is taken from the data, not added up from the fields, and has two decimals: 7 is
    // shown as 7.00.
    m_subtotal->setText(t(QStringLiteral("Subtotal"), QStringLiteral("Subtotaal")) + QStringLiteral(": ")
                        + QString::number(m_data.total, 'f', 2));

    const QString warning = warningText(m_definition, m_data, m_language);
    m_warningLabel->setText(warning);
    m_warningPanel->setVisible(!warning.isEmpty());

    for (int n = 0; n < m_fieldLabels.size(); ++n) {
        // A single field repeats the section title. Several are numbered from 1, so the field with
        // index 0 in a section called "Sequence" reads "Sequence Input 1".
        m_fieldLabels.at(n)->setText(m_fieldLabels.size() == 1 ? title
                                                                : QStringLiteral("%1 Input %2").arg(title).arg(n + 1));
    }
    m_completeButton->setText(m_data.completed ? t(QStringLiteral("Completed"), QStringLiteral("Voltooi"))
                                               : t(QStringLiteral("Mark Completed"), QStringLiteral("Merk Voltooi")));
    redrawCountdown();
}

// Called after each change of the countdown and by redraw(), so the card must be derived fully
// from the current state.
void EvaluationSectionScreen::redrawCountdown()
{
    if (!m_countdownCard)
        return;
    const bool warning = isWarningLook();
    const QString background = warning ? lookSheet(QStringLiteral("%dashboard.countdownWarning%"))
                                       : lookSheet(QStringLiteral("%dashboard.countdownCard%"));
    const QString border = warning ? lookSheet(QStringLiteral("%dashboard.countdownWarningBorder%"))
                                   : lookSheet(QStringLiteral("%dashboard.countdownCardBorder%"));
    const QString text = warning ? lookSheet(QStringLiteral("%dashboard.errorDeep%"))
                                 : lookSheet(QStringLiteral("%dashboard.countdownCardText%"));
    // The look is also kept as a property, so it can be read without comparing style sheets;
    // "filled" below does the same for the symbol.
    m_countdownCard->setProperty("warningLook", warning);
    m_countdownCard->setStyleSheet(
        QStringLiteral("QFrame#countdownCard { background: %1; border: 1px solid %2; border-radius: 14px; }"
                       " QFrame#countdownCard QLabel { color: %3; }")
            .arg(background, border, text));
    // The text colour serves the style sheet and the painted symbol alike, so its look value has
    // to be one that QColor can parse.
    m_timerSymbol->setPixmap(timerSymbol(m_running, QColor(text)));
    m_timerSymbol->setProperty("filled", m_running);
    m_timerHeading->setText(t(QStringLiteral("One Minute Timer"), QStringLiteral("Een Minuut Tydhouer")));
    QFont numberFont = m_seconds->font();
    numberFont.setBold(true);
    numberFont.setPixelSize(warning ? 56 : 44);
    m_seconds->setFont(numberFont);
    m_seconds->setText(QString::number(m_remainingSeconds));
    m_secondsCaption->setText(t(QStringLiteral("seconds left"), QStringLiteral("sekondes oor")));
    // The two buttons are enabled in turn, so a running countdown can't be started again by a
    // click.
    m_stopButton->setEnabled(m_running);
    m_startButton->setText(t(QStringLiteral("Start 60s"), QStringLiteral("Begin 60s")));
    m_startButton->setEnabled(!m_running);
}

// Asks the timer itself, not m_running, so it tells whether ticks are still to come.
bool EvaluationSectionScreen::hasActiveTimer() const
{
    return m_timer && m_timer->isActive();
}

// Gives null for a negative index or one past the last field, so callers must test the result.
QLineEdit *EvaluationSectionScreen::inputField(int index) const
{
    return index >= 0 && index < m_fields.size() ? m_fields.at(index) : nullptr;
}

// May be called when no timer exists. It leaves m_running and m_remainingSeconds alone; callers
// set those to suit their case.
void EvaluationSectionScreen::cancelTimer()
{
    if (m_timer) {
        m_timer->stop();
        // Deletion is deferred because tick() comes here from the timer's own timeout signal, and
        // the sender must survive until that returns.
        m_timer->deleteLater();
        m_timer = nullptr;
    }
}

void EvaluationSectionScreen::startCountdown()
{
    // Removes a timer left from an earlier start; two at once would count down at double speed.
    cancelTimer();
    m_remainingSeconds = kCountdownSeconds;
    m_running = true;
    redrawCountdown();
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(m_tickInterval);
    connect(m_timer, &QTimer::timeout, this, &EvaluationSectionScreen::tick);
    m_timer->start();
}

// Counts ticks rather than elapsed time, so the length of the countdown is the number of seconds
// times the tick interval.
void EvaluationSectionScreen::tick()
{
    if (!isVisible()) {
        cancelTimer();
        return;
    }
    // The last second is handled below: starting from 3, two ticks lead to 1 and the third ends
    // the countdown at 0.
    if (m_remainingSeconds > 1) {
        --m_remainingSeconds;
        redrawCountdown();
        return;
    }
    // The timer is stopped and the final state drawn before the alert and the change of focus, so
    // whatever these set off finds the countdown finished.
    cancelTimer();
    m_remainingSeconds = 0;
    m_running = false;
    redrawCountdown();
    SystemFeedback::alert();
    SystemFeedback::heavyImpact();
    focusFirstField();
}

// Also used by eventFilter() for Enter. The remaining seconds stay on display, and the next start
// resets them.
void EvaluationSectionScreen::stopCountdown()
{
    cancelTimer();
    m_running = false;
    redrawCountdown();
    focusFirstField();
}

// Puts the cursor where the score is to be typed once time is up or stopped; a section without
// fields keeps its focus.
void EvaluationSectionScreen::focusFirstField()
{
    if (!m_fields.isEmpty())
        m_fields.first()->setFocus(Qt::OtherFocusReason);
}

void EvaluationSectionScreen::hideEvent(QHideEvent *event)
{
    // Leaving the page ends the countdown; a minimised window does not.
    if (!event->spontaneous() && m_timer) {
        // Unlike stopCountdown(), this leaves the focus alone, since the page is going out of
        // view. Without the redraw the card would return with Stop still enabled.
        cancelTimer();
        m_running = false;
        redrawCountdown();
    }
    QWidget::hideEvent(event);
}

bool EvaluationSectionScreen::eventFilter(QObject *watched, QEvent *event)
{
    // For a watched object that is no line edit the cast gives null, which is not in m_fields, so
    // its events pass through.
    if (event->type() == QEvent::KeyPress && m_fields.contains(qobject_cast<QLineEdit *>(watched))) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Covers the main Enter key and the one on the number pad. With no countdown running,
        // Enter goes on to the field as usual.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_running) {
            // Used here: the journey's own Enter must not also act on it.
            stopCountdown();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

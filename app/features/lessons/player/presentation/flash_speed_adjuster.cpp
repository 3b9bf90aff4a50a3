/*
 * Keeps one duration in milliseconds in step across a text field, shortening buttons and a slider.
 * Typed text goes through typed(), which takes over only whole numbers within the range and leaves
 * the field as the user wrote it. Buttons and slider go through setSpeed(), which clamps and
 * rewrites the field. Both paths end in showDuration() and then the callback, so the callback is
 * given only values within the range.
 */
#include "features/lessons/player/presentation/flash_speed_adjuster.h"

#include "kit/shared/lesson/lesson_fonts.h"
#include "kit/shared/lesson/lesson_look.h"
#include "kit/ui/look_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr int kFlashSpeedSteps[] = {3, 5, 10};

// The field's text as a whole number; none for empty text or one too long for 64 bits.
std::optional<qint64> flashSpeedWholeNumber(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Only ASCII digits pass. toLongLong() alone would also take a sign or surrounding spaces, so
    // "+20" is refused here.
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

bool flashSpeedInRange(qint64 ms)
{
    return ms >= FlashSpeedAdjuster::kMinimumMs && ms <= FlashSpeedAdjuster::kMaximumMs;
}

// Takes 64 bits so that clamping comes before narrowing: 9999999999 becomes 2500 instead of
// wrapping in an int.
int clampFlashSpeed(qint64 ms)
{
    return int(std::clamp<qint64>(ms, FlashSpeedAdjuster::kMinimumMs, FlashSpeedAdjuster::kMaximumMs));
}

} // namespace

FlashSpeedAdjuster::FlashSpeedAdjuster(int initialMs, std::function<void(int)> onChanged, QWidget *parent)
    : QWidget(parent), m_onChanged(std::move(onChanged)), m_duration(clampFlashSpeed(initialMs))
{
    const QFont labelFont = LessonFonts::font(LessonLook::textFamily(), 15, QFont::Bold, this);
    const QFont smallFont = LessonFonts::font(LessonLook::textFamily(), 13, QFont::Normal, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto *caption = new QLabel(QStringLiteral("Flash speed"));
    caption->setFont(labelFont);
    layout->addWidget(caption);

    auto *fieldRow = new QHBoxLayout();
    m_field = new QLineEdit();
    m_field->setObjectName(QStringLiteral("flashSpeedField"));
    // The pattern lets the field be emptied while typing and says nothing about the range; typed()
    // and the message deal with that.
    m_field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_field));
    m_field->setInputMethodHints(Qt::ImhDigitsOnly);
    caption->setBuddy(m_field);
    fieldRow->addWidget(m_field, 1);
    auto *unit = new QLabel(QStringLiteral("ms"));
    unit->setFont(labelFont);
    fieldRow->addWidget(unit);
    layout->addLayout(fieldRow);

    auto *help = new QLabel(QString::fromUtf8("10\u20132500 ms. Lower is quicker."));
    help->setFont(smallFont);
    help->setStyleSheet(QStringLiteral("color: %1;").arg(LessonLook::slate().name()));
    layout->addWidget(help);

    m_message = new QLabel(QStringLiteral("Enter a speed from 10 to 2500 ms."));
    m_message->setObjectName(QStringLiteral("flashSpeedMessage"));
    m_message->setFont(smallFont);
    m_message->setStyleSheet(lookSheet(QStringLiteral("color: %lesson.error%;")));
    m_message->hide();
    layout->addWidget(m_message);

    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    for (const int step : kFlashSpeedSteps) {
        auto *button = new QPushButton(QStringLiteral("-%1 ms").arg(step));
        // minusButton() finds the button again by this property.
        button->setProperty("flashSpeedStep", step);
        connect(button, &QPushButton::clicked, this, [this, step] { minus(step); });
        buttons->addWidget(button);
        m_minusButtons.append(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);

    auto *sliderRow = new QHBoxLayout();
    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setObjectName(QStringLiteral("flashSpeedSlider"));
    // The slider counts steps, not milliseconds: (2500 - 10) / 5 gives positions 0 to 498, and
    // position 498 stands for 10 + 498 * 5 = 2500 ms.
    m_slider->setRange(0, (kMaximumMs - kMinimumMs) / kSliderStepMs);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(10);
    sliderRow->addWidget(m_slider, 1);
    m_sliderValue = new QLabel();
    m_sliderValue->setObjectName(QStringLiteral("flashSpeedValue"));
    m_sliderValue->setFont(labelFont);
    sliderRow->addWidget(m_sliderValue);
    layout->addLayout(sliderRow);

    // textEdited fires for the user's edits only, so the setText() in setSpeed() does not come
    // back through typed().
    connect(m_field, &QLineEdit::textEdited, this, &FlashSpeedAdjuster::typed);
    connect(m_slider, &QSlider::valueChanged, this,
            [this](int position) { setSpeed(qint64(kMinimumMs) + qint64(position) * kSliderStepMs); });

    // Written directly because setSpeed() would call the callback during construction.
    m_field->setText(QString::number(m_duration));
    showDuration();
}

// Null when no button has that step.
QPushButton *FlashSpeedAdjuster::minusButton(int step) const
{
    for (QPushButton *button : m_minusButtons) {
        if (button->property("flashSpeedStep").toInt() == step)
            return button;
    }
    return nullptr;
}

// Judges the text, not m_duration. The two differ while the text is unacceptable: with 5 typed
// after 200, the duration stays 200 and this is false.
bool FlashSpeedAdjuster::isValid() const
{
    const std::optional<qint64> value = flashSpeedWholeNumber(m_field->text());
    return value && flashSpeedInRange(*value);
}

void FlashSpeedAdjuster::typed(const QString &text)
{
    // Set before updateMessage(), which shows nothing until the user has typed.
    m_userTyped = true;
    updateMessage();
    const std::optional<qint64> value = flashSpeedWholeNumber(text);
    // Half-typed input, such as the "2" on the way to "200", keeps the last accepted duration and
    // is not reported.
    if (!value || !flashSpeedInRange(*value))
        return;
    m_duration = int(*value);
    showDuration();
    if (m_onChanged)
        m_onChanged(m_duration);
}

// Counts down from the number in the field even when it is out of range: 3000 less 10 is 2990,
// which setSpeed() clamps to 2500. An empty field counts down from the last accepted duration.
void FlashSpeedAdjuster::minus(int step)
{
    const std::optional<qint64> typedValue = flashSpeedWholeNumber(m_field->text());
    setSpeed((typedValue ? *typedValue : qint64(m_duration)) - step);
}

void FlashSpeedAdjuster::setSpeed(qint64 ms)
{
    m_duration = clampFlashSpeed(ms);
    const QString text = QString::number(m_duration);
    m_field->setText(text);
    m_field->setCursorPosition(int(text.size()));
    // The field now holds a clamped value, so this also hides a message left by earlier typing.
    updateMessage();
    showDuration();
    if (m_onChanged)
        m_onChanged(m_duration);
}

void FlashSpeedAdjuster::showDuration()
{
    // Moving the slider here is the control following the duration, not the user choosing one.
    const QSignalBlocker blocker(m_slider);
    // Rounds to the nearest step: 12 ms sits at position 0 and 13 ms at position 1. With signals
    // on, that move would come back through setSpeed() and turn 13 into 15; the label keeps the
    // exact value.
    m_slider->setValue(int(std::lround(double(m_duration - kMinimumMs) / kSliderStepMs)));
    m_sliderValue->setText(QStringLiteral("%1 ms").arg(m_duration));
}

void FlashSpeedAdjuster::updateMessage()
{
    m_message->setVisible(m_userTyped && !isValid());
}

#include "moc_flash_speed_adjuster.cpp"

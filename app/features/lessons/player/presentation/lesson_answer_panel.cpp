/*
 * Takes a short typed answer, mirrors it letter by letter in a row of slots and runs the caller's
 * asynchronous submit action. Edits enter through onEdited(), which cuts them to the letter count,
 * reports them and redraws; the button, Enter and auto-submit meet in submit(). The field's text
 * and m_busy are the state from which redraw() derives the slots, counter and button. Letters are
 * counted as grapheme clusters throughout, so field, slots and counter agree.
 */
#include "features/lessons/player/presentation/lesson_answer_panel.h"

#include "core/error_zone.h"
#include "features/lessons/player/presentation/busy_action.h"
#include "kit/shared/lesson/lesson_fonts.h"
#include "kit/shared/lesson/lesson_look.h"

#include <QAccessible>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kSlotMinWidth = 30;
constexpr int kSlotMinHeight = 40;
constexpr int kSlotGap = 6;
constexpr int kSlotRowGap = 8;

QString checkingLabel() { return QStringLiteral("Checking\u2026"); }

} // namespace

QStringList lessonLetters(const QString &text, int count)
{
    QStringList letters;
    if (count < 1 || text.isEmpty())
        return letters;
    // Splits at grapheme boundaries, so an "e" followed by a combining accent is one letter of two
    // code units and is never cut in half.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (letters.size() < count) {
        const qsizetype end = finder.toNextBoundary();
        // The finder returns -1 past the end, so a short text gives fewer than `count` letters.
        if (end < 0)
            break;
        letters << text.mid(start, end - start);
        start = end;
    }
    return letters;
}

// --- Letter slots ---

LessonLetterSlot::LessonLetterSlot(QWidget *parent) : QWidget(parent)
{
    setFont(LessonFonts::font(LessonLook::textFamily(), 20, QFont::Bold, this));
}

void LessonLetterSlot::setLetter(const QString &letter)
{
    // setText() of the row calls this for each slot on each change; stopping here spares the
    // unchanged slots a new layout and repaint.
    if (letter == m_letter)
        return;
    m_letter = letter;
    updateGeometry();
    update();
}

QSize LessonLetterSlot::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(m_letter.isEmpty() ? QStringLiteral("_") : m_letter);
    // A wide letter widens its slot: 24 pixels of text ask for 36, while 10 pixels ask for 22 and
    // get the minimum of 30. arrange() therefore measures each slot.
    return {std::max(kSlotMinWidth, textWidth + 12), std::max(kSlotMinHeight, metrics.height() + 8)};
}

void LessonLetterSlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn one pixel inside the widget so that the two-pixel border is not clipped.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor fill = LessonLook::accent();
    fill.setAlphaF(0.14f);
    painter.setPen(QPen(isFilled() ? LessonLook::accent() : LessonLook::slotBorderGrey(), 2));
    painter.setBrush(isFilled() ? fill : LessonLook::pageBackground());
    painter.drawRoundedRect(box, 10, 10);
    painter.setPen(isFilled() ? LessonLook::ink() : LessonLook::slotBorderGrey());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, isFilled() ? m_letter : QStringLiteral("_"));
}

LessonLetterSlots::LessonLetterSlots(int count, const QString &text, QWidget *parent) : QWidget(parent)
{
    // At least one slot, which sizeHint() and arrange() rely on when they take off the last gap.
    const int slotCount = std::max(1, count);
    for (int i = 0; i < slotCount; ++i) {
        auto *slot = new LessonLetterSlot(this);
        slot->setObjectName(QStringLiteral("letter-slot-%1").arg(i));
        m_slots.push_back(slot);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    setText(text);
}

void LessonLetterSlots::setText(const QString &text)
{
    // Letters past the slot count are dropped, and slots past the last letter are emptied.
    const QStringList letters = lessonLetters(text, count());
    for (int i = 0; i < count(); ++i)
        m_slots[std::size_t(i)]->setLetter(i < letters.size() ? letters.at(i) : QString());
    setAccessibleName(QStringLiteral("%1 letters, %2 filled").arg(count()).arg(letters.size()));
    // A new letter can change a slot's width while the row keeps its size, and then no resize
    // event would place the slots again.
    arrange(width(), true);
    updateGeometry();
}

int LessonLetterSlots::filledCount() const
{
    return int(std::count_if(m_slots.begin(), m_slots.end(), [](const LessonLetterSlot *s) { return s->isFilled(); }));
}

// Measures and places with the same code, so the height promised to the layout matches what is
// used. With `apply` false no slot is touched. Three 30-pixel slots in a width of 100 need 30 + 6
// + 30 + 6 + 30 = 102, so the third wraps and the height is 40 + 8 + 40 = 88, given slots 40 high.
int LessonLetterSlots::arrange(int width, bool apply) const
{
    // Rows are filled left to right and each row is centred.
    std::vector<std::vector<LessonLetterSlot *>> rows(1);
    int rowWidth = 0;
    for (LessonLetterSlot *slot : m_slots) {
        const int w = slot->sizeHint().width();
        // The first slot of a row is taken even when it is wider than the space, so no row stays
        // empty.
        if (!rows.back().empty() && rowWidth + kSlotGap + w > width) {
            rows.emplace_back();
            rowWidth = 0;
        }
        rowWidth += (rows.back().empty() ? 0 : kSlotGap) + w;
        rows.back().push_back(slot);
    }
    int y = 0;
    for (const auto &row : rows) {
        int total = 0;
        int height = 0;
        for (const LessonLetterSlot *slot : row) {
            total += slot->sizeHint().width();
            height = std::max(height, slot->sizeHint().height());
        }
        total += kSlotGap * int(row.size() - 1);
        // A row wider than the space starts at the left edge instead of at a negative position.
        int x = std::max(0, (width - total) / 2);
        for (LessonLetterSlot *slot : row) {
            const QSize size = slot->sizeHint();
            if (apply)
                slot->setGeometry(x, y, size.width(), height);
            x += size.width() + kSlotGap;
        }
        y += height + kSlotRowGap;
    }
    // The loop adds a gap after each row, and the last one is not part of the height.
    return y - kSlotRowGap;
}

int LessonLetterSlots::heightForWidth(int width) const { return arrange(width, false); }

// Prefers all slots on one row; each adds a gap and the surplus one comes off at the end.
QSize LessonLetterSlots::sizeHint() const
{
    int width = 0;
    for (const LessonLetterSlot *slot : m_slots)
        width += slot->sizeHint().width() + kSlotGap;
    width -= kSlotGap;
    return {width, arrange(width, false)};
}

// No narrower than the widest slot, with the height that wrapping at that width needs.
QSize LessonLetterSlots::minimumSizeHint() const
{
    int widest = 0;
    for (const LessonLetterSlot *slot : m_slots)
        widest = std::max(widest, slot->sizeHint().width());
    return {widest, arrange(widest, false)};
}

void LessonLetterSlots::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(width(), true);
}

// --- Answer panel ---

LessonAnswerPanel::LessonAnswerPanel(Options options, QWidget *parent)
    : QWidget(parent),
      m_letterCount(std::max(1, options.letterCount)),
      m_autoSubmit(options.autoSubmit),
      m_onChanged(std::move(options.onChanged)),
      m_onSubmit(std::move(options.onSubmit)),
      m_submitLabel(options.submitLabel),
      m_prompt(new QLabel(options.prompt, this)),
      m_slots(nullptr),
      m_field(new QLineEdit(this)),
      m_counter(new QLabel(this)),
      m_submit(new QPushButton(this))
{
    // Plain text, so a prompt containing markup characters shows them as they are.
    m_prompt->setTextFormat(Qt::PlainText);
    m_prompt->setWordWrap(true);
    m_prompt->setAlignment(Qt::AlignCenter);
    m_prompt->setFont(LessonFonts::font(LessonLook::displayFamily(), 26, QFont::Normal, this));

    // Cut like typed input, so the field never starts with more letters than there are slots.
    const QString initial = lessonLetters(options.initialText, m_letterCount).join(QString());
    m_slots = new LessonLetterSlots(m_letterCount, initial, this);

    m_field->setText(initial);
    m_shownText = initial;
    const QString fieldName = options.afrikaans ? QStringLiteral("Jou antwoord") : QStringLiteral("Your answer");
    m_field->setPlaceholderText(fieldName);
    m_field->setAccessibleName(fieldName);
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setFont(LessonFonts::font(LessonLook::textFamily(), 28, QFont::Bold, this));
    m_field->setMinimumHeight(56);
    m_field->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);

    m_counter->setTextFormat(Qt::PlainText);
    m_counter->setAlignment(Qt::AlignRight);

    m_submit->setMinimumSize(48, 52);
    m_submit->setIconSize(QSize(22, 22));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(m_prompt);
    layout->addWidget(m_slots);
    layout->addWidget(m_field);
    layout->addWidget(m_counter);
    layout->addWidget(m_submit);

    // textEdited leaves out changes made from code, so setting the field's text is not reported as
    // an answer.
    connect(m_field, &QLineEdit::textEdited, this, &LessonAnswerPanel::onEdited);
    connect(m_field, &QLineEdit::returnPressed, this, [this] { ErrorZone::launch(submit(), this); });
    connect(m_submit, &QPushButton::clicked, this, [this] { ErrorZone::launch(submit(), this); });
    redraw();
}

QString LessonAnswerPanel::text() const { return m_field->text(); }

void LessonAnswerPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_field->setFocus(Qt::OtherFocusReason);
}

void LessonAnswerPanel::onEdited(const QString &edited)
{
    // The field holds at most letter-count letters: longer input (typed or pasted) is cut.
    const QStringList letters = lessonLetters(edited, m_letterCount);
    const QString text = letters.join(QString());
    if (text != edited) {
        // setText() does not emit textEdited, but it does emit textChanged; the blocker keeps the
        // correction silent.
        const QSignalBlocker blocker(m_field);
        m_field->setText(text);
    }
    // Input refused as a whole (a letter past the count) is no edit at all.
    if (text == m_shownText)
        return;
    m_shownText = text;
    if (m_onChanged)
        m_onChanged(text);
    redraw();
    // Comes after the change was reported and drawn, so the submit action finds the caller already
    // told of the full answer. Replacing a letter in a full answer submits again, because the text
    // differs.
    if (m_autoSubmit && letters.size() == m_letterCount)
        ErrorZone::launch(submit(), this);
}

// Has to be called after each change of the text or of m_busy, since the widgets keep no state of
// their own to follow.
void LessonAnswerPanel::redraw()
{
    const QString text = m_field->text();
    m_slots->setText(text);
    m_counter->setText(QStringLiteral("%1/%2").arg(lessonLetters(text, m_letterCount).size()).arg(m_letterCount));
    m_field->setEnabled(!m_busy);
    m_submit->setEnabled(!m_busy && !text.isEmpty());
    m_submit->setIcon(QIcon(m_busy ? QStringLiteral(":/assets/images/icons/hourglass.svg")
                                   : QStringLiteral(":/assets/images/icons/check.svg")));
    m_submit->setText(m_busy ? checkingLabel() : m_submitLabel);
    Q_EMIT redrawn();
}

void LessonAnswerPanel::setBusy(bool busy)
{
    m_busy = busy;
    redraw();
    // The field was disabled while busy and a disabled widget loses the focus, so it is given back
    // for the next try.
    if (!busy)
        m_field->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> LessonAnswerPanel::submit()
{
    // The disabled button stops only clicks. Auto-submit and outside callers come straight here,
    // and a second call during a running one ends at once.
    if (m_busy || m_field->text().isEmpty())
        co_return;
    // runWhileBusy() takes the action by value, so a copy lives on even when the panel is deleted
    // during the wait. Nothing after this await may use `this`.
    co_await runWhileBusy(this, [](LessonAnswerPanel *view, bool busy) { view->setBusy(busy); }, m_onSubmit);
}

#include "moc_lesson_answer_panel.cpp"

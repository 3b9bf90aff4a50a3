/*
 * Shows one multiple-choice question as a column of tappable answer rows between a prompt and a
 * hint. A tap travels from the row's clicked() through the page to the callback given at
 * construction, carrying that row's letter. The tap itself marks nothing: the owner decides what
 * is chosen and hands it back through setMarks(), which the page turns into two flags per row for
 * painting.
 */
#include "features/lessons/player/comprehension_question_page.h"
#include "features/lessons/player/presentation/lesson_text_label.h"

#include "kit/shared/lesson/lesson_fonts.h"
#include "kit/shared/lesson/lesson_look.h"
#include "kit/ui/role_alpha.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

// The letter is upper-cased once here, so the badge, letter() and the comparisons in the page's
// setMarks() share one form.
ComprehensionOptionRow::ComprehensionOptionRow(const BgpOption &option, QWidget *parent)
    : QWidget(parent), m_letter(option.letter.toUpper())
{
    setCursor(Qt::PointingHandCursor);
    // Rows stay out of the focus chain, so a click on an answer does not take the keyboard away
    // from the widget that handles the keys.
    setFocusPolicy(Qt::NoFocus);
    setMinimumHeight(56);
    m_badge = lessonTextLabel(m_letter, LessonFonts::font(LessonLook::textFamily(), 17, QFont::Bold, this),
                                LessonLook::accent(), this);
    m_badge->setFixedSize(36, 36);
    m_badge->setAlignment(Qt::AlignCenter);
    m_text = lessonTextLabel(option.text, LessonFonts::font(LessonLook::textFamily(), 18, QFont::Normal, this),
                               Qt::white, this);
    m_radio = lessonTextLabel(QStringLiteral("○"), LessonFonts::font(LessonLook::textFamily(), 20, QFont::Bold, this),
                              roleAt(LessonColour::veil, 150), this);
    setAccessibleName(m_letter + QStringLiteral(": ") + option.text);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(12);
    layout->addWidget(m_badge, 0, Qt::AlignVCenter);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_radio, 0, Qt::AlignVCenter);
    // Runs last because it styles the badge and sets the radio text, so those labels must exist by
    // then.
    setMarks(false, false);
}

QString ComprehensionOptionRow::text() const
{
    return m_text->text();
}

void ComprehensionOptionRow::setMarks(bool chosen, bool highlighted)
{
    m_chosen = chosen;
    m_highlighted = highlighted;
    const QString accent = LessonLook::accent().name();
    // The radius of 18 is half the badge's fixed 36, which makes it a circle; change the two
    // together.
    m_badge->setStyleSheet(chosen ? QStringLiteral("background: %1; color: white; border-radius: 18px;").arg(accent)
                                  : QStringLiteral("background: white; color: %1; border-radius: 18px;").arg(accent));
    m_radio->setText(chosen ? QStringLiteral("◉") : QStringLiteral("○"));
    setAccessibleDescription(chosen ? QStringLiteral("selected") : QString());
    update();
}

void ComprehensionOptionRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double border = m_chosen ? 2.0 : 1.0;
    QPainterPath shape;
    // The pen is centred on the path, so the inset keeps the stroke inside the widget: a border of
    // 2 starts 2 units in and reaches 1 unit outwards.
    shape.addRoundedRect(QRectF(rect()).adjusted(border, border, -border, -border), 16, 16);
    QColor fill = m_chosen ? LessonLook::accent() : QColor::fromRgba(LessonColour::surface);
    fill.setAlpha(m_chosen ? 70 : 18);
    painter.fillPath(shape, fill);
    const QColor line = m_chosen || m_highlighted ? LessonLook::accent().lighter(140) : roleAt(LessonColour::veil, 50);
    painter.setPen(QPen(line, border));
    painter.drawPath(shape);
}

// A press that is dragged off the row and released outside chooses nothing. The base handler still
// runs on this row after the signal, so a directly connected slot must not delete the row.
void ComprehensionOptionRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QWidget::mouseReleaseEvent(event);
}

ComprehensionQuestionPage::ComprehensionQuestionPage(const BgpQuestion &question, bool afrikaans, bool practice,
                                                     std::function<void(const QString &letter)> choose, QWidget *parent)
    : QWidget(parent)
{
    const QString round = practice ? (afrikaans ? QStringLiteral("Kom ons probeer weer")
                                                : QStringLiteral("Let’s try this one again"))
                                   : (afrikaans ? QStringLiteral("Soek die leidrade in jou storie")
                                                : QStringLiteral("Find the clues in your story"));
    m_round = lessonTextLabel(round, LessonFonts::font(LessonLook::textFamily(), 15, QFont::Bold, this),
                                LessonLook::success(), this);
    m_prompt = lessonTextLabel(question.prompt, LessonFonts::font(LessonLook::displayFamily(), 26, QFont::Normal, this),
                                 Qt::white, this);
    m_hint = lessonTextLabel(afrikaans ? QStringLiteral("Neem jou tyd. Tik op die antwoord wat die beste pas.")
                                       : QStringLiteral("Take your time. Tap the answer you think fits best."),
                             LessonFonts::font(LessonLook::textFamily(), 14, QFont::Normal, this),
                             roleAt(LessonColour::veil, 170), this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    layout->addWidget(m_round);
    layout->addWidget(m_prompt);
    layout->addSpacing(4);
    for (const BgpOption &option : question.options) {
        auto *row = new ComprehensionOptionRow(option, this);
        // The letter is copied into the lambda, upper-cased as the row holds it. An empty callback
        // is allowed and makes taps do nothing.
        connect(row, &ComprehensionOptionRow::clicked, this, [choose, letter = row->letter()] {
            if (choose)
                choose(letter);
        });
        m_rows << row;
        layout->addWidget(row);
    }
    layout->addSpacing(4);
    layout->addWidget(m_hint);
    layout->addStretch(1);
}

// The chosen letter matches in either case, but the highlighted one is compared as given and must
// be upper case: chosen "b" marks row "B", highlighted "b" marks no row. An empty chosen letter
// leaves the rows unchosen.
void ComprehensionQuestionPage::setMarks(const QString &chosen, const QString &highlighted)
{
    for (ComprehensionOptionRow *row : std::as_const(m_rows))
        row->setMarks(row->letter() == chosen.toUpper() && !chosen.isEmpty(), row->letter() == highlighted);
}

#include "moc_comprehension_question_page.cpp"

/*
 * Builds one of three faces for the flash card when it is constructed: a sparkle, a caller's own
 * widget or a word label. The face never changes afterwards, so a new flash needs a new panel.
 * Only the word face reacts to resizing, where its font is fitted again to the width of the card.
 */
#include "features/lessons/player/presentation/lesson_flash_panel.h"

#include "kit/shared/lesson/lesson_fonts.h"
#include "kit/shared/lesson/lesson_look.h"

#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int kFlashWordSize = 42;
constexpr int kFlashPadding = 16;
} // namespace

LessonFlashPanel::LessonFlashPanel(bool showing, const QString &word, QWidget *custom, QWidget *parent)
    : QFrame(parent), m_showing(showing)
{
    setObjectName(QStringLiteral("lessonFlashPanel"));
    setStyleSheet(QStringLiteral("QFrame#lessonFlashPanel { background: white; border-radius: 20px; }"));
    setMinimumHeight(kMinimumHeight);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kFlashPadding, kFlashPadding, kFlashPadding, kFlashPadding);
    if (!showing) {
        // The panel owns `custom` even when it is not shown, so it is destroyed here and the
        // caller's pointer is dead after the constructor.
        delete custom;
        m_sparkle = new QLabel(this);
        m_sparkle->setObjectName(QStringLiteral("flash-sparkle"));
        m_sparkle->setPixmap(QIcon(QStringLiteral(":/assets/images/icons/sparkle.svg")).pixmap(36, 36));
        m_sparkle->setFixedSize(36, 36);
        layout->addWidget(m_sparkle, 0, Qt::AlignCenter);
    } else if (custom) {
        layout->addWidget(custom, 0, Qt::AlignCenter);
    } else {
        m_word = new QLabel(word, this);
        // Plain text keeps a word with markup characters from being read as rich text.
        m_word->setTextFormat(Qt::PlainText);
        m_word->setWordWrap(false);
        m_word->setAlignment(Qt::AlignCenter);
        m_word->setFont(LessonFonts::font(LessonLook::textFamily(), kFlashWordSize, QFont::Bold, this));
        QPalette palette = m_word->palette();
        palette.setColor(QPalette::WindowText, LessonLook::ink());
        m_word->setPalette(palette);
        // Its width follows the card, not the word: the font shrinks instead.
        m_word->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addWidget(m_word);
    }
}

void LessonFlashPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    fitWord();
}

// Each fit starts again from the full size, so a word that shrank grows back when the card widens.
void LessonFlashPanel::fitWord()
{
    if (!m_word)
        return;
    QFont font = LessonFonts::font(LessonLook::textFamily(), kFlashWordSize, QFont::Bold, this);
    // Leaves out the layout's margins on both sides: a contents width of 320 gives 320 - 2 * 16 =
    // 288 for the word.
    const int available = contentsRect().width() - 2 * kFlashPadding;
    // Stops at 8 pixels even if the word is still too wide. The loop needs a font sized in pixels,
    // as a point-sized one reports -1 here and would not shrink.
    while (font.pixelSize() > 8 && QFontMetrics(font).horizontalAdvance(m_word->text()) > available)
        font.setPixelSize(font.pixelSize() - 1);
    m_word->setFont(font);
}

#include "moc_lesson_flash_panel.cpp"

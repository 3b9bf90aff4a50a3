/*
 * Lays out a row holding a column of text labels followed by the action widgets, all built once in
 * the constructor. Fonts derive from the widget's own font and colours from the ZoriLook theme,
 * both read at construction, so nothing here re-reads them afterwards.
 */
#include "kit/ui/kestrova_header.h"

#include "kit/ui/clamped_label.h"
#include "kit/ui/sheet_colour.h"
#include "kit/zori/zori_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Family and other traits of the base survive. A spacing of 0 leaves the base's own letter spacing
// alone instead of resetting it.
QFont headerFont(const QFont &base, int pixelSize, QFont::Weight weight, qreal spacing = 0)
{
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    if (spacing > 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

} // namespace

KestrovaHeader::KestrovaHeader(const QString &title, const std::optional<QString> &subtitle,
                               const QList<QWidget *> &actions, QWidget *parent)
    : QWidget(parent)
{
    const ZoriTheme &theme = ZoriLook::theme();
    const auto onBackdrop = [](const QColor &colour) {
        return QStringLiteral("color: %1; background: transparent;").arg(sheetColour(colour));
    };
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_wordmark = new QLabel(QStringLiteral("KESTROVA"));
    m_wordmark->setTextFormat(Qt::PlainText);
    m_wordmark->setObjectName(QStringLiteral("kestrova-header-wordmark"));
    m_wordmark->setFont(headerFont(font(), 11, QFont::ExtraBold, 2.5));
    m_wordmark->setStyleSheet(onBackdrop(theme.learning));
    column->addWidget(m_wordmark);
    column->addSpacing(4);

    m_title = new ClampedLabel(title, 2);
    m_title->setObjectName(QStringLiteral("kestrova-header-title"));
    m_title->setFont(headerFont(font(), 22, QFont::ExtraBold));
    m_title->setStyleSheet(onBackdrop(theme.text));
    column->addWidget(m_title);

    // The test is for presence, not content: an empty but present string still creates a label,
    // while std::nullopt leaves m_subtitle null.
    if (subtitle) {
        m_subtitle = new ClampedLabel(*subtitle, 2);
        m_subtitle->setObjectName(QStringLiteral("kestrova-header-subtitle"));
        m_subtitle->setFont(headerFont(font(), 14, QFont::Normal));
        m_subtitle->setStyleSheet(onBackdrop(theme.mutedText));
        column->addWidget(m_subtitle);
    }
    // Stretch 1 here against 0 for the actions hands spare width to the texts and keeps the
    // actions at the trailing edge.
    row->addLayout(column, 1);
    for (QWidget *action : actions)
        row->addWidget(action, 0, Qt::AlignTop);
}

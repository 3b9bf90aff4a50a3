/*
 * A plain-text, wrapping label that remembers its height for the last few widths asked, so
 * repeated queries need not measure the text again. Each query compares a snapshot of the label's
 * settings and drops the kept heights when one differs.
 */
#include "kit/ui/wrapped_label.h"

#include <QEvent>

namespace {

constexpr qsizetype kKeptWidths = 8;

} // namespace

WrappedLabel::WrappedLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

WrappedLabel::Basis WrappedLabel::basis() const
{
    return {text(), font(), contentsMargins(),
            {margin(), indent(), frameWidth(), int(alignment()), int(layoutDirection()),
             int(textInteractionFlags()), minimumWidth(), minimumHeight(), maximumWidth()}};
}

bool WrappedLabel::event(QEvent *event)
{
    // Another screen may measure the same font in other pixels.
    if (event->type() == QEvent::ScreenChangeInternal)
        m_heights.clear();
    return QLabel::event(event);
}

int WrappedLabel::heightForWidth(int width) const
{
    // Format and wrapping can be changed after construction and are not in the basis, so other
    // labels bypass the cache.
    if (textFormat() != Qt::PlainText || !wordWrap())
        return QLabel::heightForWidth(width);
    Basis now = basis();
    if (now != m_basis) {
        m_basis = std::move(now);
        m_heights.clear();
    }
    for (const QPair<int, int> &kept : std::as_const(m_heights)) {
        if (kept.first == width)
            return kept.second;
    }
    const int height = QLabel::heightForWidth(width);
    // When full, the oldest entry makes way; a hit does not renew its place.
    if (m_heights.size() == kKeptWidths)
        m_heights.removeFirst();
    m_heights.append({width, height});
    return height;
}

#include "features/services/game_kit/common/flagship_text.h"
#include "kit/ui/text_colour.h"

#include <QVBoxLayout>

FlagshipText::FlagshipText(const QString &text, const FlagshipTextStyle &style, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    if (style.font)
        setFont(*style.font);
    if (style.colour)
        keepTextColour(this, *style.colour);
}

FlagshipLanguage::FlagshipLanguage(bool afrikaans, QWidget *child, QWidget *parent)
    : QWidget(parent), m_afrikaans(afrikaans)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
}

bool FlagshipLanguage::isAf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (const auto *scope = qobject_cast<const FlagshipLanguage *>(w))
            return scope->m_afrikaans;
    }
    return false;
}

#include "moc_flagship_text.cpp"

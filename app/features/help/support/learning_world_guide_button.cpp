/*
 * A push button that opens the guide for the place where it sits. The constructor fixes the form
 * and its icon, while refresh() sets the words and runs again through the language watch, so the
 * button follows a language change without being rebuilt.
 */
#include "features/help/support/learning_world_guide_button.h"

#include "features/help/support/learning_world_guide.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/language_reread.h"

#include <QEvent>
#include <QIcon>

LearningWorldGuideButton::LearningWorldGuideButton(bool compact, QWidget *parent)
    : QPushButton(parent), m_compact(compact)
{
    setObjectName(QStringLiteral("learning-world-guide-button"));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setIcon(QIcon(m_compact ? QStringLiteral(":/assets/images/icons/help.svg")
                            : QStringLiteral(":/assets/images/icons/sparkle.svg")));
    if (!m_compact)
        setIconSize(QSize(18, 18));
    connect(this, &QPushButton::clicked, this, [this] { LearningWorldGuide::open(this); });
    refresh();
    LanguageReread::watch(this, [this] { refresh(); });
}

QString LearningWorldGuideButton::label() const
{
    return KestrovaCopy::of(this).isAfrikaans() ? QStringLiteral("Zode: hoe Leerwêrelde werk")
                                                : QStringLiteral("Zode: how Vuvivovo Dereds work");
}

void LearningWorldGuideButton::refresh()
{
    const QString words = label();
    setText(m_compact ? QString() : words);
    setToolTip(m_compact ? words : QString());
    // Has to name the same icon the constructor loaded for this form.
    setProperty("iconName", m_compact ? QStringLiteral("help") : QStringLiteral("sparkle"));
    // Set in both forms, because the compact one has no text for a screen reader to use.
    setAccessibleName(words);
}

#include "moc_learning_world_guide_button.cpp"

/*
 * Builds the guide widget with an empty vertical layout and opens it in a bottom sheet titled with
 * the "worlds" text looked up for the opening widget.
 */
#include "features/support/learning_world_guide.h"

#include "ui/kestrova_copy.h"
#include "ui/overlay_sheet.h"

#include <QVBoxLayout>

LearningWorldGuide::LearningWorldGuide(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("learning-world-guide"));
    new QVBoxLayout(this);
}

OverlaySheet *LearningWorldGuide::open(QWidget *from)
{
    const QString title = KestrovaCopy::of(from).text(QStringLiteral("worlds"));
    return OverlaySheet::showBottomSheet(from, new LearningWorldGuide(), title);
}

#include "moc_learning_world_guide.cpp"

#pragma once

#include <QWidget>

class OverlaySheet;

// The guide to Vuvivovo Dereds, shown in a bottom sheet.
class LearningWorldGuide : public QWidget
{
    Q_OBJECT
public:
    explicit LearningWorldGuide(QWidget *parent = nullptr);

    // Opens the guide in a bottom sheet over the pages around `from`.
    static OverlaySheet *open(QWidget *from);
};

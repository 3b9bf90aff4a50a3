#pragma once

#include <QWidget>

// The perceptual spelling activity.
class PerceptSpellingScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PerceptSpellingScreen(QWidget *parent = nullptr);
};

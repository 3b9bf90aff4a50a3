#pragma once

#include <QWidget>

// The advanced perceptual spelling activity.
class PerceptSpellingAdvancedScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PerceptSpellingAdvancedScreen(QWidget *parent = nullptr);
};

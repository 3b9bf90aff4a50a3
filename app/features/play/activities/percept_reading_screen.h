#pragma once

#include <QWidget>

// The perceptual reading activity.
class PerceptReadingScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PerceptReadingScreen(QWidget *parent = nullptr);
};

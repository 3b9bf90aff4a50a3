#pragma once

#include <QWidget>

// The timed reading activity.
class ReadingScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ReadingScreen(QWidget *parent = nullptr);
};

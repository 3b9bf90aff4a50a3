#pragma once

#include <QWidget>

// The spelling bee, stand-alone.
class SpellingBeeScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SpellingBeeScreen(QWidget *parent = nullptr);
};

#pragma once

#include <QWidget>

// The letter-guessing word mystery, stand-alone.
class HangmanScreen : public QWidget
{
    Q_OBJECT
public:
    explicit HangmanScreen(QWidget *parent = nullptr);
};

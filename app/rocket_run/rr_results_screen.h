#pragma once

#include <QWidget>

// The rocket reading game's results.
class RRResultsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit RRResultsScreen(QWidget *parent = nullptr);
};

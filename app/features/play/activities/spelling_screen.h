/*
 * Declares a plain widget class whose constructor takes an optional parent.
 */
#pragma once

#include <QWidget>

// The spelling activity.
class SpellingScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SpellingScreen(QWidget *parent = nullptr);
};

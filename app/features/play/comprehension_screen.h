/*
 * Declares a QWidget subclass that adds nothing beyond its own constructor.
 */
#pragma once

#include <QWidget>

// The comprehension quiz.
class ComprehensionScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ComprehensionScreen(QWidget *parent = nullptr);
};

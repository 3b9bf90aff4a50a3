#pragma once

#include <QWidget>

// The public registration flow through the nearest reading centre.
class ZentaroRegistrationFlowScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ZentaroRegistrationFlowScreen(QWidget *parent = nullptr);
};

#pragma once

#include <QLabel>

// The "NEW" pill beside a report card with a new share: a rounded light-green pill with "NEW" in
// bold dark capitals, widely spaced. It only shows; it does nothing when clicked.
class NewReportLabel : public QLabel
{
    Q_OBJECT
public:
    explicit NewReportLabel(QWidget *parent = nullptr);
};

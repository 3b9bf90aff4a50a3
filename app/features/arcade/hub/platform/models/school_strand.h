#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One early-learning strand of the ready-for-school page: its playable activities (catalogue
// games) and the items still planned for it.
struct SchoolStrand
{
    QString id;
    QString title;
    QStringList activities;
    QStringList planned;

    // The seven strands in the order they are shown.
    static const QList<SchoolStrand> &all();
};

#pragma once

#include "features/arcade/hub/platform/models/developmental_activity.h"

#include <QList>
#include <QString>

// Every catalogue game as a developmental activity. Built once on first use.
class DevelopmentalCatalogue
{
public:
    DevelopmentalCatalogue() = delete;

    // The 37 activities in catalogue order.
    static const QList<DevelopmentalActivity> &activities();
    // Throws StateError "No element" for an id outside the catalogue.
    static const DevelopmentalActivity &byId(const QString &gameId);
};

#pragma once

// Steps shared by the family hub's benchmarks. The hub draws the changes of one turn of the event
// loop on the next turn, and a long missions list's first screen with the frame, the rest in
// batches posted to the list.
#include "features/family/zori_hub/zori_hub.h"

#include <QCoreApplication>
#include <QLayout>

// Runs the hub's own posted frame alone, so nothing else of the loop falls in the timed span.
inline void zoriBenchDraw(ZoriHub &hub)
{
    QCoreApplication::sendPostedEvents(&hub, QEvent::MetaCall);
    hub.layout()->activate();
}

// Adds the rest of the shown list, batch by batch of the list's own posted calls.
inline void zoriBenchFillList(ZoriHub &hub)
{
    while (!hub.settled()) {
        QObject *list = &hub;
        for (QWidget *found : hub.findChildren<QWidget *>(QStringLiteral("missions-list")))
            if (found->isVisibleTo(&hub))
                list = found;
        QCoreApplication::sendPostedEvents(list, QEvent::MetaCall);
    }
    hub.layout()->activate();
}

// Lets the loop answer what waits (the service's reads) and deletes the old frames.
inline void zoriBenchSettle(ZoriHub &hub)
{
    while (!hub.settled())
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

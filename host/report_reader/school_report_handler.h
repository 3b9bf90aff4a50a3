#pragma once

#include "platform/method_channel.h"

#include <QPointer>

class HostChannels;

// Serves "read" on the school-report channel: one report at a time, read on a worker thread of
// its own, answered with {"version": 1, "rows": …} or "read_failed". The channels are held weakly;
// they carry the flag that a report is being read.
MethodChannelBus::Handler schoolReportHandler(QString channel, QPointer<HostChannels> channels);

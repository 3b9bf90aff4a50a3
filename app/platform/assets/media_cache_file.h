#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// The working copy of a built-in media asset that a media player opens as a plain file:
// "<application-support>/<folder>/<key>", written off the GUI thread: `load` (which gives the
// asset's bytes and may throw) and the file work run on a pool thread. A copy whose bytes equal
// the asset's is used as it is (it survives between runs) and not written again; any other is
// rewritten atomically, so an interrupted write never leaves a partial file behind. Returns the
// copy's path; the error of the load or of the file work (AppException) reaches the caller.
QCoro::Task<QString> writeMediaCacheFileInBackground(QString folder, QString key, std::function<QByteArray()> load);

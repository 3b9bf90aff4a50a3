#pragma once

#include "report_reader_backend.h"

// The host's side of the report reader: loads the reader's library on the first read and hands it
// each report. Without the library every read fails, and one warning names the file.
class HostReportReader
{
public:
    // May run on a worker thread, one read at a time.
    ReportReadResult read(const QByteArray &data, const QString &mime);

private:
    ReportReaderBackend *m_backend = nullptr;
    bool m_loadTried = false;
};

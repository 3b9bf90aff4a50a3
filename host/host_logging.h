#pragma once

#include <QLoggingCategory>

// The program's own log lines, before and around the application ("kestrova.host").
Q_DECLARE_LOGGING_CATEGORY(lcHost)

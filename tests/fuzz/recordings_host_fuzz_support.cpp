#include "core/app_config.h"

// Stage content checks recording addresses against the configured host; the fuzzers link no
// configuration.
QString AppConfig::recordingsHost()
{
    return QStringLiteral("recordings.example");
}

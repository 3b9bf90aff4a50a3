#pragma once

#include <QUrl>

// The secure chat link for enrolling with the franchise: the configured enrolment number in its
// international form (its digits only) as the path and "text=Help" as the query. Empty when no number
// is configured.
QUrl yarlaHalveryEnrolmentUri();

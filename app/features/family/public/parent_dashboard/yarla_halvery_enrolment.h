#pragma once

#include <QUrl>

#include <functional>

class QWidget;

// The secure chat link for enrolling with the franchise: the configured enrolment number in its
// international form (its digits only) as the path and "text=Help" as the query. Empty when no number
// is configured.
QUrl yarlaHalveryEnrolmentUri();

// Opens a link of the franchise (the enrolment chat, the centre's website) in the system's opener:
// true when it opened. An empty link, an opener that throws or reports failure give false.
bool openYarlaHalveryLink(const QUrl &link);
// Replaces the system's opener (for tests); an empty one puts the system's back.
void setYarlaHalveryLinkOpener(std::function<bool(const QUrl &)> opener);

// Opens the enrolment chat; when that fails and `context` is still shown, a snack bar names the number
// to send "Help" to ("worlds.enrolFailed").
void openYarlaHalveryEnrolment(QWidget *context);

#pragma once

#include "backend/session/app_session.h"

#include <qcoro/qcorotask.h>

class QWidget;

// Opens the home of the session's role from the page `context`: the centre dashboard for centre
// staff with a tenant (or the access page when the bootstrap refuses them the centre), the parent
// dashboard for parents, and the sign-in form for everyone else.
QCoro::Task<> routeAfterAuth(QWidget *context, AppSession session);

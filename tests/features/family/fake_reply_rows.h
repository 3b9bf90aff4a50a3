#pragma once

#include "local/fake_backend.h"

#include <QMetaType>

// Scripted service answers as test rows, declared once for the folder's bundle.
Q_DECLARE_METATYPE(FakeReply)

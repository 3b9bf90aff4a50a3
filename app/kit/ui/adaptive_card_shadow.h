#pragma once

class QGraphicsDropShadowEffect;
class QObject;

// The shadow of a card: soft and deep normally, small and faint in low-power mode. The caller
// installs it with setGraphicsEffect, which takes ownership.
QGraphicsDropShadowEffect *adaptiveCardShadow(QObject *parent = nullptr);

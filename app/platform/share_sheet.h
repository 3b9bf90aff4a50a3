#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

// The app's share layer. This desktop has no share sheet of its own, so a small dialog offers
// what can be done with a file here: open it in its application, hand it to the mail client,
// show it in its folder, or copy its path.
class ShareSheet
{
public:
    // Completes when the dialog closes; throws AppException when the chosen action cannot be done.
    static QCoro::Task<> shareFile(QString path, std::optional<QString> text = std::nullopt,
                                   QWidget *parent = nullptr);
};

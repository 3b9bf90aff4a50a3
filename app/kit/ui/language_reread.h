#pragma once

#include <QString>

#include <functional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QWidget;

// A widget that builds its texts before it is placed reads the device's language: no language
// scope stands above it yet. The kit reads such texts again whenever the language their widget
// reads turns into another (the widget shown under its scope, moved under another one, or the
// scope's language changed), so no screen needs an event() override of its own for it.
namespace LanguageReread {

// The language `widget` reads: its scope's, or the device's where no scope stands above it.
QString languageOf(const QWidget *widget);

// Runs `read` each time the language `widget` reads is another than when it last ran (the first
// time: than when watch was called); it stops with `widget`.
void watch(QWidget *widget, std::function<void()> read);

// `label` shows `text()` now and again after each change of its language.
void text(QLabel *label, std::function<QString()> text);
void text(QAbstractButton *button, std::function<QString()> text);

// `choice`'s items show `item(i)` for their English `items[i]` now and after each change.
void items(QComboBox *choice, QStringList items, std::function<QString(const QString &)> read);

} // namespace LanguageReread

#pragma once

#include <QString>
#include <QWidget>

class Preferences;
class QEvent;

// Holds the UI language ("en" or "af") for everything inside it and remembers the user's choice
// across runs. It starts with the device language, then, once, the saved choice replaces it
// unless a choice was made in the meantime. Widgets below it get a QEvent::LanguageChange when
// the language changes, so they can re-read their texts.
class KestrovaLanguageScope : public QWidget
{
    Q_OBJECT
public:
    static const QString kPreferenceKey;

    // `preferences` null: the app's preferences.
    explicit KestrovaLanguageScope(QWidget *child, QWidget *parent = nullptr, Preferences *preferences = nullptr);

    QWidget *child() const { return m_child; }
    QString language() const { return m_language; }

    // The nearest scope at or above `widget`, or null; above a popup opened with opensFrom(), the
    // scope of the page that opened it.
    static KestrovaLanguageScope *of(const QWidget *widget);
    // `popup` is laid over its whole window, above the pages' scope: it and what it shows read the
    // language of `opener`, the page it was opened from (while that page lives).
    static void opensFrom(QWidget *popup, QWidget *opener);
    // Switches the nearest scope above `widget` to `code` (through the language rule) and saves
    // the choice; nothing happens without a scope. A failed save leaves the new language in force.
    static void select(QWidget *widget, const QString &code);
    // Whether `event` may change the language a widget below a scope reads: a language change,
    // a move to another parent, or the widget being shown.
    static bool changesLanguageOf(const QEvent *event);

signals:
    void languageChanged(const QString &language);

private:
    void restore(int selectionsAtStart);
    void apply(const QString &language);
    Preferences &preferences() const;

    QWidget *m_child;
    Preferences *m_preferences;
    QString m_language;
    int m_selections = 0;
};

#pragma once

#include <QString>
#include <QWidget>

// Carries the Arcade's language code ("en", "af", or empty for the app's UI language) to
// everything inside it. Widgets below learn of a change of code through a
// QEvent::LanguageChange, as they do for the app's language, and can re-read their texts.
class ArcadeInterfaceLanguage : public QWidget
{
    Q_OBJECT
public:
    explicit ArcadeInterfaceLanguage(const QString &code, QWidget *child, QWidget *parent = nullptr);

    QString code() const { return m_code; }
    QWidget *child() const { return m_child; }
    // Tells the widgets below only when `code` differs from the code carried so far.
    void setCode(const QString &code);

    // The nearest scope at or above `widget`, or null.
    static ArcadeInterfaceLanguage *nearest(const QWidget *widget);

signals:
    void codeChanged(const QString &code);

private:
    QString m_code;
    QWidget *m_child;
};

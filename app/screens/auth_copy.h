#pragma once

#include "kit/ui/kestrova_copy.h"

#include <QString>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QWidget;

// The texts of the sign-in screen and its registration form, in English and Afrikaans; the
// language is the one the widget reads (KestrovaCopy).
class AuthCopy
{
public:
    explicit AuthCopy(bool afrikaans = false) : m_afrikaans(afrikaans) {}

    static AuthCopy of(const QWidget *widget);

    bool isAfrikaans() const { return m_afrikaans; }
    // Afrikaans first when set, then English, then the key itself.
    QString text(const char *key) const;
    // A banner's message, kept in English by the sign-in, in this language; one the table does not
    // hold as it is.
    QString message(const QString &english) const;

    // The widget shows the key's text now and again after each change of its language.
    static void show(QLabel *label, const char *key);
    static void show(QAbstractButton *button, const char *key);
    static void placeholder(QLineEdit *field, const char *key);

    static const KestrovaCopy::Table &englishTable();
    static const KestrovaCopy::Table &afrikaansTable();

private:
    bool m_afrikaans;
};

#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Base of the application's own errors: a ready text form that callers log and screens show.
class AppException : public std::exception
{
public:
    explicit AppException(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    ~AppException() override = default;

    const QString &message() const { return m_message; }
    // Text form used by logs ("Unhandled error: <error>"); subclasses add their type or status.
    virtual QString toString() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

protected:
    void setMessage(QString message)
    {
        m_message = std::move(message);
        m_utf8 = m_message.toUtf8();
    }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A rule was broken. The text is for logs and for the screen that has no text of its own; a caller
// that must react to one condition catches a type of its own (SessionChangedError), never the text.
class StateError : public AppException
{
public:
    using AppException::AppException;
    QString toString() const override { return QStringLiteral("Bad state: ") + message(); }
};

// The signed-in session (its account, tenant, learner or child) changed while the work ran, so the
// work stopped and kept nothing. Every layer throws it and catches it by type; a screen shows its
// own text for it, from its copy table, and the message is only the fallback for logs.
class SessionChangedError : public StateError
{
public:
    SessionChangedError() : StateError(QStringLiteral("Your account changed.")) {}
};

// A caller passed a value the operation cannot work with (for example a row without its learner).
class ArgumentError : public AppException
{
public:
    using AppException::AppException;
    QString toString() const override { return QStringLiteral("Invalid argument(s): ") + message(); }
};

// Text or a file did not have the expected form ("Invalid spelling file content.").
class FormatException : public AppException
{
public:
    using AppException::AppException;
    QString toString() const override { return QStringLiteral("FormatException: ") + message(); }
};

// A value had the wrong type for where it was read (for example a map where a list belongs).
class TypeError : public AppException
{
public:
    using AppException::AppException;
    QString toString() const override { return QStringLiteral("TypeError: ") + message(); }
};

// An operation this code does not offer was asked for ("Unsupported method: DELETE").
class UnsupportedError : public AppException
{
public:
    using AppException::AppException;
    QString toString() const override { return QStringLiteral("Unsupported operation: ") + message(); }
};

// An awaited step ran past its time limit.
class TimeoutException : public AppException
{
public:
    explicit TimeoutException(QString label)
        : AppException(QStringLiteral("Timed out during: ") + label), m_label(std::move(label)) {}
    const QString &label() const { return m_label; }
    QString toString() const override { return QStringLiteral("TimeoutException: ") + message(); }

private:
    QString m_label;
};

// The text form of any caught error, for logs.
QString describeError(const std::exception_ptr &error);
// The text of an error from outside the program (a std::exception that is no AppException: Qt, the
// system, a library), for the few places that must recognise such a failure by what it says; empty
// for the program's own errors, which callers tell apart by their types.
QString foreignErrorText(const std::exception_ptr &error);
// The (demangled) type name of a caught error, "unknown" for a non-standard one.
QString errorTypeName(const std::exception_ptr &error);

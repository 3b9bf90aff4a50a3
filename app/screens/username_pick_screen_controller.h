#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

// State and requests of the username choice page. A check and a save may run at once; each
// flips only its own busy flag. Nothing here runs while the user types.
class UsernamePickScreenController : public QObject
{
    Q_OBJECT
public:
    static const QString kEnterUsername;
    static const QString kNotAvailable;

    explicit UsernamePickScreenController(QObject *parent = nullptr);

    bool checking() const { return m_checking; }
    bool saving() const { return m_saving; }
    const std::optional<QString> &message() const { return m_message; }
    bool available() const { return m_available; }
    const QStringList &suggestions() const { return m_suggestions; }

    QCoro::Task<> check(QString text);
    QCoro::Task<> save(QString text);
    // A chosen suggestion replaces the typed name; it is not checked.
    void applySuggestion();

    // The error's text as the page shows it.
    static QString errorText(const std::exception_ptr &error);

Q_SIGNALS:
    void changed();
    // The name was saved (status 200).
    void saved();

private:
    bool m_checking = false;
    bool m_saving = false;
    std::optional<QString> m_message;
    bool m_available = false;
    QStringList m_suggestions;
};

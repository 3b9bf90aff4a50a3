#pragma once

#include "core/app_exception.h"

#include <QString>

#include <exception>
#include <optional>

// The state of a value that loads asynchronously: still loading, loaded, or failed. While a
// reload runs over a value or an error already held, that one stays readable and isRefreshing()
// is true.
template<typename T>
class AsyncValue
{
public:
    enum class Kind { loading, data, error };

    AsyncValue() = default;

    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value)
    {
        AsyncValue result;
        result.m_kind = Kind::data;
        result.m_value.emplace(std::move(value));
        return result;
    }
    static AsyncValue error(std::exception_ptr error)
    {
        AsyncValue result;
        result.m_kind = Kind::error;
        result.m_error = error;
        result.m_errorText = describeError(error);
        return result;
    }

    Kind kind() const { return m_kind; }
    bool isLoading() const { return m_kind == Kind::loading; }
    bool hasValue() const { return m_kind == Kind::data; }
    bool hasError() const { return m_kind == Kind::error; }
    bool isRefreshing() const { return m_refreshing; }

    // Null unless a value is held.
    const T *valueOrNull() const { return m_value ? &*m_value : nullptr; }
    // The held value; the held error rethrown; StateError while loading.
    const T &value() const
    {
        if (m_value)
            return *m_value;
        if (m_error)
            std::rethrow_exception(m_error);
        throw StateError(QStringLiteral("The value is still loading"));
    }
    std::exception_ptr error() const { return m_error; }
    QString errorText() const { return m_errorText; }

    // The same state marked as being reloaded; nothing held yet stays plain loading.
    AsyncValue refreshing() const
    {
        AsyncValue copy = *this;
        copy.m_refreshing = m_kind != Kind::loading;
        return copy;
    }

private:
    Kind m_kind = Kind::loading;
    std::optional<T> m_value;
    std::exception_ptr m_error;
    QString m_errorText;
    bool m_refreshing = false;
};

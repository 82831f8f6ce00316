#pragma once
// The error classes the whole module raises. The error library tells them apart
// by kind(); the application object's guard catches `Exception` and hands it on.

#include <QString>
#include <exception>

// General error: the base of every error the module raises on purpose.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    ~Exception() override = default;

    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }
    // Kind letter handed to the error library: 'G' general, 'D' database,
    // 'C' conversion, 'R' out of resources, 'M' out of memory, 'A' silent abort.
    virtual char kind() const { return 'G'; }
    virtual const char *className() const { return "Exception"; }

private:
    QString m_message;
    QByteArray m_utf8;
};

#define ZELTA_DECLARE_ERROR(Name, Base, Letter)                              \
    class Name : public Base {                                               \
    public:                                                                  \
        explicit Name(QString message) : Base(std::move(message)) {}         \
        char kind() const override { return Letter; }                        \
        const char *className() const override { return #Name; }             \
    };

// A database or dataset error (bad field value, required field, apply failure).
ZELTA_DECLARE_ERROR(EDatabaseError, Exception, 'D')
// A text that does not convert to the wanted type (number, date, GUID).
ZELTA_DECLARE_ERROR(EConvertError, Exception, 'C')
// The system could not give a resource (a handle, a library, a file).
ZELTA_DECLARE_ERROR(EOutOfResources, Exception, 'R')
// Memory could not be allocated.
ZELTA_DECLARE_ERROR(EOutOfMemory, Exception, 'M')
// A registry value that is missing or of the wrong type.
ZELTA_DECLARE_ERROR(ERegistryException, Exception, 'G')

// The silent abort: raised to stop an operation without telling the user.
// Before-events raise it to cancel; the guard swallows it without a message.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
    explicit EAbort(QString message) : Exception(std::move(message)) {}
    char kind() const override { return 'A'; }
    const char *className() const override { return "EAbort"; }
};

// Raise the silent abort.
[[noreturn]] inline void Abort() { throw EAbort(); }

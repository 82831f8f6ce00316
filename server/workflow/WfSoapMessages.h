#pragma once
// The service side of the workflow service's SOAP 1.1 messages: a request
// read into its operation, parameters and session header, and the answer or
// fault written back.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

struct TWfRequest {
    QString Operation;
    QHash<QString, QString> Values;       // simple parameters by element name
    QHash<QString, QStringList> Arrays;   // array parameters' items
    QStringList Order;                    // parameter names as sent
    QString SessionToken;
};

namespace WfSoapMessages {

// Reads a request in namespace `ns`; false with the reason when it is not a
// SOAP 1.1 envelope holding one operation element of that namespace.
bool Read(const QByteArray &body, const QString &ns, TWfRequest &out, QString &why);

// The answer of `operation`; `result` null: no Result element.
QByteArray Answer(const QString &ns, const QString &operation, const QString *result);
// A fault: "soap:Client" for the caller's mistakes, "soap:Server" otherwise.
QByteArray Fault(bool client, const QString &text);

}  // namespace WfSoapMessages

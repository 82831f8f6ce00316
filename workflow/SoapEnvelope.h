#pragma once
// SOAP 1.1 envelopes in document/literal wrapped style: the request element is
// named after the operation and holds one element per parameter, in order; the
// answer is the operation's "Response" element holding its "Result" element.

#include "platform/Exceptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <variant>
#include <vector>

// The arrays the service takes: variant items sent as "anyType" elements with
// their xsi:type, and text items sent as "string" elements.
struct ArrayOfAnyType {
    QVariantList Items;
};
struct ArrayOfString {
    QStringList Items;
};

using TSoapValue = std::variant<qint32, double, QString, ArrayOfAnyType, ArrayOfString>;

struct TSoapParam {
    QString Name;
    TSoapValue Value;
};

// A SOAP fault, or an answer that does not read as the operation's answer.
ZELTA_DECLARE_ERROR(ESoapError, Exception, 'G')

namespace SoapEnvelope {

// The request of `operation` in namespace `ns`; a session token, when given,
// travels in the header as <SessionToken>.
QByteArray Request(const QString &ns, const QString &operation, const std::vector<TSoapParam> &params,
                   const QString &sessionToken = {});

// What the answer holds in its Result element.
struct TResult {
    bool Present = false;  // the Result element was there (and not nil)
    QString Text;          // its text content
    QString InnerXml;      // its content as XML, for results that are documents
};

// Reads the answer of `operation`. A fault raises ESoapError with the fault's
// text; a body that is not XML or not this operation's answer raises as well.
TResult Response(const QByteArray &body, const QString &operation);

// True when the body is a SOAP fault (an HTTP error carrying one is a fault).
bool IsFault(const QByteArray &body);

// The Result read as a boolean; a missing or unreadable one raises.
bool AsBoolean(const TResult &result, const QString &operation);

}  // namespace SoapEnvelope

/*
 * Builds SOAP 1.1 requests for the workflow service and reads its replies. Request writes each
 * parameter through ValueWriter, which picks the XML form from the type held in the variant.
 * IsFault and Response both use EnterBody to reach the first element of Body; Response then either
 * throws the fault's text or collects the result element into a TResult, which AsBoolean can turn
 * into a bool. Replies that cannot be read end in an ESoapError raised by RaiseUnreadable. No
 * state is kept between calls.
 */
#include "workflow/SoapEnvelope.h"

#include <QDateTime>
#include <cmath>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const QString kSoapNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kXsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kXsdNs = QStringLiteral("http://www.w3.org/2001/XMLSchema");

// Uses the XML Schema spellings NaN, INF and -INF, which differ from Qt's own lower-case text.
// Seventeen significant digits let a double survive the round trip, so 0.1 goes out as
// 0.10000000000000001.
QString DoubleText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NaN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    return QString::number(v, 'g', 17);
}

// The xsi:type and text of one anyType item; an empty type is a nil item.
std::pair<QString, QString> AnyTypeItem(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {QString(), QString()};
    switch (v.typeId()) {
    case QMetaType::Bool:
        return {QStringLiteral("xsd:boolean"), v.toBool() ? QStringLiteral("true") : QStringLiteral("false")};
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
        return {QStringLiteral("xsd:int"), QString::number(v.toInt())};
    // Unsigned 32-bit values go out as long because they can exceed a signed int: 4294967295 would
    // not fit in xsd:int.
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return {QStringLiteral("xsd:long"), QString::number(v.toLongLong())};
    case QMetaType::Double:
    case QMetaType::Float:
        return {QStringLiteral("xsd:double"), DoubleText(v.toDouble())};
    case QMetaType::QDateTime:
        return {QStringLiteral("xsd:dateTime"), v.toDateTime().toString(Qt::ISODate)};
    case QMetaType::QDate:
        return {QStringLiteral("xsd:date"), v.toDate().toString(Qt::ISODate)};
    default:
        return {QStringLiteral("xsd:string"), v.toString()};
    }
}

// Visitor for the parameter variant. It holds references only, so it must not outlive the writer
// and the parameter it was built from. Names are written without a prefix and so fall under the
// default namespace Request declares on the operation element.
struct ValueWriter {
    QXmlStreamWriter &w;
    const QString &name;
    void operator()(qint32 v) const { w.writeTextElement(name, QString::number(v)); }
    void operator()(double v) const { w.writeTextElement(name, DoubleText(v)); }
    void operator()(const QString &v) const { w.writeTextElement(name, v); }
    void operator()(const ArrayOfAnyType &a) const
    {
        w.writeStartElement(name);
        for (const QVariant &item : a.Items) {
            const auto [type, text] = AnyTypeItem(item);
            w.writeStartElement(QStringLiteral("anyType"));
            // A nil item still gets its own anyType element, so the items after it keep their
            // positions in the array.
            if (type.isEmpty()) {
                w.writeAttribute(kXsiNs, QStringLiteral("nil"), QStringLiteral("true"));
            } else {
                w.writeAttribute(kXsiNs, QStringLiteral("type"), type);
                w.writeCharacters(text);
            }
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    void operator()(const ArrayOfString &a) const
    {
        w.writeStartElement(name);
        for (const QString &item : a.Items)
            w.writeTextElement(QStringLiteral("string"), item);
        w.writeEndElement();
    }
};

// Moves the reader to the first element child of Body; false at its end.
bool EnterBody(QXmlStreamReader &r)
{
    bool inBody = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (inBody)
                return true;
            if (r.namespaceUri() == kSoapNs && r.name() == QLatin1String("Body"))
                inBody = true;
        } else if (inBody && r.isEndElement()) {
            return false;
        }
    }
    // Also reached on malformed XML, since an error makes atEnd true; callers tell the cases apart
    // with hasError.
    return false;
}

// Being noreturn lets AsBoolean end in a call to it without a return value. The two-argument arg
// call substitutes both texts in one pass, so a "%1" inside the reason stays as it is.
[[noreturn]] void RaiseUnreadable(const QString &operation, const QString &why)
{
    throw ESoapError(QStringLiteral("La respuesta del servicio de flujo de trabajo a %1 no se pudo leer (%2). "
                                    "Revise la dirección del servicio en GN_WEBSE.")
                         .arg(operation, why));
}

// The fault's text; the reader stands on the Fault element.
QString FaultText(QXmlStreamReader &r)
{
    QString code, text;
    const int depth0 = 1;
    // Counts open elements, with Fault itself as 1. Its direct children are therefore at 2, and a
    // faultstring nested deeper, say inside detail, is ignored.
    int depth = depth0;
    while (!r.atEnd() && depth > 0) {
        r.readNext();
        if (r.isStartElement()) {
            ++depth;
            if (depth == depth0 + 1 && r.name() == QLatin1String("faultstring")) {
                text = r.readElementText(QXmlStreamReader::IncludeChildElements);
                // readElementText has already consumed the closing tag, so the loop will not see
                // it and the depth is lowered here.
                --depth;
            } else if (depth == depth0 + 1 && r.name() == QLatin1String("faultcode")) {
                code = r.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;
            }
        } else if (r.isEndElement()) {
            --depth;
        }
    }
    text = text.trimmed();
    // Falls back from faultstring to faultcode, then to a fixed message, so the exception always
    // carries text.
    if (text.isEmpty())
        text = code.trimmed();
    if (text.isEmpty())
        text = QStringLiteral("El servicio de flujo de trabajo devolvió un error sin texto.");
    return text;
}

}  // namespace

namespace SoapEnvelope {

QByteArray Request(const QString &ns, const QString &operation, const std::vector<TSoapParam> &params,
                   const QString &sessionToken)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    // Namespaces written before an element is open are declared on the next one, here Envelope.
    // The xsd prefix has to be declared by hand because it appears only inside xsi:type values,
    // which the writer treats as plain text.
    w.writeNamespace(kSoapNs, QStringLiteral("soap"));
    w.writeNamespace(kXsiNs, QStringLiteral("xsi"));
    w.writeNamespace(kXsdNs, QStringLiteral("xsd"));
    w.writeStartElement(kSoapNs, QStringLiteral("Envelope"));
    if (!sessionToken.isEmpty()) {
        w.writeStartElement(kSoapNs, QStringLiteral("Header"));
        w.writeStartElement(QStringLiteral("SessionToken"));
        // SessionToken sits outside the operation element, so it needs its own declaration of the
        // service namespace.
        w.writeDefaultNamespace(ns);
        w.writeCharacters(sessionToken);
        w.writeEndElement();
        w.writeEndElement();
    }
    w.writeStartElement(kSoapNs, QStringLiteral("Body"));
    w.writeStartElement(operation);
    // Must come before the parameters are written, while the operation's start tag is still open.
    w.writeDefaultNamespace(ns);
    for (const TSoapParam &p : params)
        std::visit(ValueWriter{w, p.Name}, p.Value);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// An unreadable or empty body gives false, not an exception.
bool IsFault(const QByteArray &body)
{
    QXmlStreamReader r(body);
    return EnterBody(r) && r.namespaceUri() == kSoapNs && r.name() == QLatin1String("Fault");
}

TResult Response(const QByteArray &body, const QString &operation)
{
    QXmlStreamReader r(body);
    if (!EnterBody(r)) {
        if (r.hasError())
            RaiseUnreadable(operation, r.errorString());
        RaiseUnreadable(operation, QStringLiteral("no trae cuerpo SOAP"));
    }
    if (r.namespaceUri() == kSoapNs && r.name() == QLatin1String("Fault"))
        throw ESoapError(FaultText(r));
    const QString response = operation + QStringLiteral("Response");
    if (r.name() != response)
        RaiseUnreadable(operation, QStringLiteral("se esperaba <%1> y llegó <%2>").arg(response, r.name().toString()));

    TResult result;
    const QString resultName = operation + QStringLiteral("Result");
    while (r.readNextStartElement()) {
        if (r.name() != resultName) {
            r.skipCurrentElement();
            continue;
        }
        // A nil result is skipped, leaving Present false just as if the element were missing.
        if (r.attributes().value(kXsiNs, QStringLiteral("nil")) == QLatin1String("true")) {
            r.skipCurrentElement();
            continue;
        }
        result.Present = true;
        QXmlStreamWriter inner(&result.InnerXml);
        // Depth inside the result element. For a result holding 12<a>3</a>, Text becomes "12"
        // while InnerXml keeps the whole fragment.
        int depth = 0;
        while (!r.atEnd()) {
            r.readNext();
            // An end tag at depth 0 closes the result itself; leaving before the copy keeps it out
            // of InnerXml.
            if (r.isEndElement() && depth == 0)
                break;
            if (r.isStartElement())
                ++depth;
            else if (r.isEndElement())
                --depth;
            if (r.isCharacters() && depth == 0)
                result.Text += r.text();
            inner.writeCurrentToken(r);
        }
        break;
    }
    // Catches a reply cut off inside the result, which also ends the loops above. Anything after
    // the result's end tag is not read.
    if (r.hasError())
        RaiseUnreadable(operation, r.errorString());
    return result;
}

// Accepts the four XML Schema boolean forms, case-sensitively and after trimming. An absent, nil
// or empty result raises an error, so it is never taken for false.
bool AsBoolean(const TResult &result, const QString &operation)
{
    const QString t = result.Text.trimmed();
    if (!result.Present)
        RaiseUnreadable(operation, QStringLiteral("falta <%1Result>").arg(operation));
    if (t == QLatin1String("true") || t == QLatin1String("1"))
        return true;
    if (t == QLatin1String("false") || t == QLatin1String("0"))
        return false;
    RaiseUnreadable(operation, QStringLiteral("«%1» no es un valor lógico").arg(t));
}

}  // namespace SoapEnvelope

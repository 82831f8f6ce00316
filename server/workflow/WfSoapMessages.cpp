/*
 * Turns SOAP 1.1 request bytes into a TWfRequest and writes the answers and faults. Read makes one
 * forward pass over the envelope and stores what it finds straight into the caller's request, so
 * after a false return that request may be partly filled and only the reason counts. Answer and
 * Fault supply just the content of the body; the shared Envelope helper writes the elements around
 * it.
 */
#include "server/workflow/WfSoapMessages.h"

#include <QXmlStreamReader>
#include <functional>
#include <QXmlStreamWriter>

namespace {
const QString kSoapNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
}

namespace WfSoapMessages {

bool Read(const QByteArray &body, const QString &ns, TWfRequest &out, QString &why)
{
    QXmlStreamReader r(body);
    if (!r.readNextStartElement() || r.namespaceUri() != kSoapNs || r.name() != QLatin1String("Envelope")) {
        why = QStringLiteral("El mensaje no es un sobre SOAP 1.1.");
        return false;
    }
    bool body_ = false;
    while (r.readNextStartElement()) {
        if (r.namespaceUri() == kSoapNs && r.name() == QLatin1String("Header")) {
            while (r.readNextStartElement()) {
                if (r.name() == QLatin1String("SessionToken") && r.namespaceUri() == ns)
                    out.SessionToken = r.readElementText().trimmed();
                else
                    r.skipCurrentElement();
            }
        } else if (r.namespaceUri() == kSoapNs && r.name() == QLatin1String("Body")) {
            body_ = true;
            // An empty Body stops here too, since no start element comes before its end tag.
            if (!r.readNextStartElement() || r.namespaceUri() != ns) {
                why = QStringLiteral("El cuerpo no trae una operación del servicio.");
                return false;
            }
            out.Operation = r.name().toString();
            while (r.readNextStartElement()) {
                const QString name = r.name().toString();
                // Both maps are searched, so a parameter name ends up in exactly one of them.
                if (r.namespaceUri() != ns || out.Values.contains(name) || out.Arrays.contains(name)) {
                    why = QStringLiteral("El parámetro %1 no es válido o está repetido.").arg(name);
                    return false;
                }
                out.Order << name;
                QString text;
                QStringList items;
                bool array = false;
                // The shape of a parameter is known only once its content is read: one child
                // element is enough to make it an array. <p>7</p> stores the value "7";
                // <p><i>1</i><i>2</i></p> stores the items "1" and "2", and the text between them
                // is dropped. readElementText consumes each item's end tag, so the end tag met
                // here is the parameter's own. An empty parameter becomes an empty simple value.
                while (!r.atEnd()) {
                    r.readNext();
                    if (r.isCharacters())
                        text += r.text();
                    else if (r.isStartElement()) {
                        array = true;
                        items << r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                    } else if (r.isEndElement())
                        break;
                }
                if (array)
                    out.Arrays.insert(name, items);
                else
                    out.Values.insert(name, text);
            }
            // The reader stands on the operation's end tag, so this moves on to the end of Body
            // and the outer loop continues among the envelope's children.
            r.skipCurrentElement();
        } else {
            r.skipCurrentElement();
        }
    }
    // readNextStartElement returns false both at an end tag and on broken XML, so the loops above
    // end alike in either case and only this test tells them apart. An array item with nested
    // elements also ends here, as a reader error.
    if (r.hasError()) {
        why = QStringLiteral("El mensaje no es XML válido: %1").arg(r.errorString());
        return false;
    }
    if (!body_ || out.Operation.isEmpty()) {
        why = QStringLiteral("El sobre no trae cuerpo.");
        return false;
    }
    return true;
}

namespace {
// The callback must close each element it opens, because the two end tags after it are meant for
// Body and Envelope.
QByteArray Envelope(const std::function<void(QXmlStreamWriter &)> &body)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    // Declared before the root so that the prefix sits on Envelope; the fault codes use "soap:"
    // inside plain text, where the writer would not declare it.
    w.writeNamespace(kSoapNs, QStringLiteral("soap"));
    w.writeStartElement(kSoapNs, QStringLiteral("Envelope"));
    w.writeStartElement(kSoapNs, QStringLiteral("Body"));
    body(w);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}
}  // namespace

QByteArray Answer(const QString &ns, const QString &operation, const QString *result)
{
    return Envelope([&](QXmlStreamWriter &w) {
        // The namespace is declared after the start tag is begun, so it lands on this element and
        // covers the Result inside it.
        w.writeStartElement(operation + QStringLiteral("Response"));
        w.writeDefaultNamespace(ns);
        // A pointer to an empty string still writes an empty Result element; only null leaves it
        // out.
        if (result)
            w.writeTextElement(operation + QStringLiteral("Result"), *result);
        w.writeEndElement();
    });
}

QByteArray Fault(bool client, const QString &text)
{
    return Envelope([&](QXmlStreamWriter &w) {
        w.writeStartElement(kSoapNs, QStringLiteral("Fault"));
        w.writeTextElement(QStringLiteral("faultcode"), client ? QStringLiteral("soap:Client") : QStringLiteral("soap:Server"));
        w.writeTextElement(QStringLiteral("faultstring"), text);
        w.writeEndElement();
    });
}

}  // namespace WfSoapMessages

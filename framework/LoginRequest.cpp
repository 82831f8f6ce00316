/*
 * Packs the login request into a variant array, unpacks the server's answer by position, and
 * splits the comma texts such an answer carries. Both arrays have no field names, so the order of
 * the elements is the whole contract with the server.
 */
#include "framework/LoginRequest.h"

#include "platform/SysUtils.h"

Variant TLoginRequest::toVariant() const
{
    // StrToInt raises before the array exists, so a bad company code yields no partial request.
    return Variant(VariantArray{login, usuario, clave, tipoUsuario, StrToInt(empresa), modulo, ipCliente, protocolo});
}

TLoginAnswer TLoginAnswer::fromVariant(const Variant &answer)
{
    TLoginAnswer a;
    const VariantArray &v = answer.toArray();
    // An index past the end reads as an empty Variant, so a shorter answer still fills the fields
    // it has.
    const auto at = [&](std::size_t i) { return i < v.size() ? v[i] : Variant(); };
    a.motor = at(0).toString();
    a.baseDatos = at(1).toString();
    a.servidorBD = at(2).toString();
    a.textoBloqueo = at(3).toString();
    a.bloqueado = at(4).toBool();
    a.valor5 = at(5);
    a.empresasEncontradas = at(6).toBool();
    a.codigosEmpresa = at(7).toString();
    a.nombresEmpresa = at(8).toString();
    a.versionServidor = at(9).toString();
    a.fechaServidor = at(10).toString();
    a.perfil = at(11).toString();
    a.valor12 = at(12);
    a.formatoFecha = at(13).toString();
    return a;
}

QStringList SplitCommaText(const QString &text)
{
    QStringList items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Control characters count as blanks along with the space.
    const auto isBlank = [](QChar c) { return c.unicode() <= ' '; };
    while (i < n && isBlank(text.at(i)))
        ++i;
    // Empty or all-blank text gives no items, not one empty item.
    if (i >= n)
        return items;
    for (;;) {
        QString item;
        if (i < n && text.at(i) == QLatin1Char('"')) {
            ++i;
            // A doubled quote adds one quote and a single one closes the item; without a closing
            // quote the item runs to the end of the text.
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            while (i < n && text.at(i) != QLatin1Char(',') && !isBlank(text.at(i)))
                item += text.at(i++);
        }
        items << item;
        while (i < n && isBlank(text.at(i)))
            ++i;
        if (i >= n)
            break;
        // With no comma here, the blanks, or a closing quote, have already ended the item.
        if (text.at(i) == QLatin1Char(',')) {
            ++i;
            while (i < n && isBlank(text.at(i)))
                ++i;
            // A trailing comma announces one more, empty item: "A," gives "A" and "".
            if (i >= n) {
                items << QString();
                break;
            }
        }
    }
    return items;
}

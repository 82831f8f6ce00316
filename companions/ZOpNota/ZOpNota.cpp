// libZOpNota.so: the printable page of the notes a notes form shows. The
// notes, with their contacts and files, are read again through the form's
// connection with the statement that fills the form (its values written in),
// written as a PDF under the data root and opened with the desktop's default
// application.
#include "companions/ZOpNota/NotePrint.h"
#include "companions/ZCompanionContract.h"
#include "data/DBClient.h"
#include "platform/gui/Shell.h"

#include <exception>

extern "C" {

ZCOMPANION_EXPORT void PImprimirNota(ZCompanionWindow /*app*/, ZCompanionObject conn, ZCompanionText usr,
                                     ZCompanionText form, ZCompanionText field, ZCompanionText value,
                                     ZCompanionText /*alias*/, ZCompanionText sql)
{
    try {
        auto *servidor = static_cast<TCustomRemoteServer *>(conn);
        if (!servidor)
            return;
        NotePrint::TSolicitud s;
        s.usuario = WideCharsToQString(usr);
        s.forma = WideCharsToQString(form);
        s.campo = WideCharsToQString(field);
        s.valor = WideCharsToQString(value);
        s.sql = WideCharsToQString(sql);
        const QString archivo = NotePrint::EscribirPdf(NotePrint::Leer(servidor->GetServer(), s));
        Shell::open(archivo);
    } catch (const std::exception &e) {
        qWarning("PImprimirNota: %s", e.what());
    } catch (...) {
        qWarning("PImprimirNota: unknown error");
    }
}

} // extern "C"

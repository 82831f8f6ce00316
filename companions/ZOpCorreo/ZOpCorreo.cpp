// libZOpCorreo.so: a mail about a screen's query. The user writes the
// recipients, the subject and the text; the query's rows go attached as a
// CSV file, and the mail leaves from the user's mailbox through the mail
// server of Textos.ini, as the alert mail does.
#include "companions/ZCompanionContract.h"
#include "companions/ZOpCorreo/MailComposer.h"
#include "companions/kit/CompanionFiles.h"
#include "companions/kit/CompanionMail.h"
#include "data/DBClient.h"
#include "notes/AlertMailText.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kTitulo = QStringLiteral("Correo Electrónico");

// The rows of the query: fields by name, values as texts.
TCompanionTable filasDeConsulta(TCustomRemoteServer &conn, const QString &sql)
{
    TCompanionTable t;
    if (sql.trimmed().isEmpty())
        return t;
    TClientDataSet q;
    q.SetRemoteServer(&conn);
    q.SetProviderName(QStringLiteral("DtsPTemporal"));
    q.SetCommandText(sql);
    q.Open();
    for (int i = 0; i < q.FieldCount(); ++i) {
        t.campos << q.Field(i).FieldName();
        t.titulos << q.Field(i).FieldName();
        t.numericos << false;
    }
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList fila;
        for (int i = 0; i < q.FieldCount(); ++i)
            fila << q.Field(i).AsString();
        t.filas << fila;
    }
    return t;
}

} // namespace

extern "C" {

ZCOMPANION_EXPORT bool FGenerarCorreo(ZCompanionWindow, ZCompanionObject conn, ZCompanionText mod,
                                      ZCompanionText usr, ZCompanionText, ZCompanionText sql)
{
    bool enviado = false;
    CompanionFiles::Proteger(kTitulo, [&] {
        if (!conn)
            throw Exception(QStringLiteral("La pantalla no dio su conexión al servidor. Cierre la pantalla y ábrala "
                                           "de nuevo."));
        auto &c = *static_cast<TCustomRemoteServer *>(conn);
        const QString modulo = TextoContrato(mod);
        const TCompanionTable tabla = filasDeConsulta(c, TextoContrato(sql));
        const QString csv = CompanionFiles::NuevoArchivo(QStringLiteral("Correo"), modulo, QStringLiteral("csv"));
        {
            QFile f(csv);
            if (!f.open(QIODevice::WriteOnly) || f.write(CompanionFiles::Csv(tabla)) < 0)
                throw EOutOfResources(QStringLiteral("No se pudo escribir el archivo %1. Revise el espacio libre y "
                                                     "los permisos de la carpeta.")
                                          .arg(csv));
        }
        MailComposer::TCorreo correo;
        correo.asunto = QStringLiteral("Consulta de ") + modulo;
        const QString adjunto = QStringLiteral("%1 (%2 registros)").arg(QFileInfo(csv).fileName()).arg(tabla.filas.size());
        if (!MailComposer::Redactar(QApplication::activeWindow(), adjunto, correo))
            return;
        SmtpTransfer::TMensaje mensaje;
        mensaje.destinatarios = AlertMailText::Direcciones(correo.para);
        mensaje.asunto = correo.asunto;
        mensaje.cuerpo = correo.texto.split(QLatin1Char('\n')).join(QStringLiteral("\r\n"));
        mensaje.adjuntos << csv;
        CompanionMail::Enviar(c, TextoContrato(usr), mensaje);
        enviado = true;
    });
    return enviado;
}

} // extern "C"

#include "companions/ZOpNota/NotePrint.h"

#include "data/DB.h"
#include "platform/DataRoot.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

namespace NotePrint {
namespace {

QString campo(const DataPacket &p, const Row &r, const char *name)
{
    const int i = p.indexOf(QLatin1String(name));
    if (i < 0 || std::size_t(i) >= r.size() || r[std::size_t(i)].isNull())
        return QString();
    const Variant &v = r[std::size_t(i)];
    if (v.type() == Variant::Type::DateTime)
        return DateTimeToStr(v.toDateTime());
    return v.toString().trimmed();
}

QString esc(const QString &t)
{
    return t.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

} // namespace

ParamList Parametros(const TSolicitud &s)
{
    ParamList out;
    for (const QString &name : TParams::ParseNames(s.sql)) {
        const QString n = name.toUpper();
        ParamValue p;
        p.name = name;
        p.type = TFieldType::ftString;
        if (n == QLatin1String("P_FOR_NOTA") || n == QLatin1String("FOR_NOTA"))
            p.value = Variant(s.forma);
        else if (n == QLatin1String("P_USU_NOTA"))
            p.value = Variant(s.usuario);
        else if (n == QLatin1String("P_CAM_NOTA"))
            p.value = Variant(s.campo);
        else if (n == QLatin1String("P_CON_CAMP"))
            p.value = Variant(s.valor);
        else
            p.type = TFieldType::ftInteger;
        out.push_back(p);
    }
    return out;
}

QString Html(const TSolicitud &s, const DataPacket &notas)
{
    QString h = QStringLiteral("<h2>Notas de %1</h2>").arg(esc(s.forma));
    if (!s.campo.isEmpty())
        h += QStringLiteral("<p>%1 = %2</p>").arg(esc(s.campo), esc(s.valor));
    h += QStringLiteral("<p>Usuario: %1 &nbsp; Impreso: %2</p><hr>")
             .arg(esc(s.usuario), esc(DateTimeToStr(QDateTime::currentDateTime())));
    if (notas.rows.empty())
        h += QStringLiteral("<p>No hay notas que imprimir.</p>");
    static const char *const prioridades[] = {"Alta", "Media", "Baja"};
    for (const Row &r : notas.rows) {
        h += QStringLiteral("<h3>%1. %2</h3>").arg(esc(campo(notas, r, "RMT_NOTA")), esc(campo(notas, r, "TEM_NOTA")));
        h += QStringLiteral("<p>Autor: %1 &nbsp; Fecha: %2</p>")
                 .arg(esc(campo(notas, r, "USU_NOTA")), esc(campo(notas, r, "FEC_NOTA")));
        if (campo(notas, r, "ALE_NOTA") == QLatin1String("S")) {
            const int pri = campo(notas, r, "PRI_ALER").toInt();
            h += QStringLiteral("<p>Alerta para el %1, prioridad %2%3</p>")
                     .arg(esc(campo(notas, r, "FEC_ALER")),
                          QLatin1String(pri >= 0 && pri < 3 ? prioridades[pri] : ""),
                          campo(notas, r, "CUM_ALER") == QLatin1String("S") ? QStringLiteral(", cumplida")
                                                                            : QString());
        }
        QString lineas;
        for (const char *l : {"DES_NOT1", "DES_NOT2", "DES_NOT3", "DES_NOT4", "DES_NOT5"})
            if (const QString t = campo(notas, r, l); !t.isEmpty())
                lineas += QStringLiteral("<li>%1</li>").arg(esc(t));
        if (!lineas.isEmpty())
            h += QStringLiteral("<ul>%1</ul>").arg(lineas);
        if (const QString t = campo(notas, r, "LIT_NOTA"); !t.isEmpty())
            h += QStringLiteral("<p>%1</p>").arg(esc(t));
    }
    return h;
}

QString EscribirPdf(const TSolicitud &s, const DataPacket &notas)
{
    const QString carpeta = MapWindowsPathForWrite(QStringLiteral("C:\\ZELTA\\zdblocal\\Notas\\x"));
    QString nombre = s.forma;
    nombre.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    const QString archivo = QFileInfo(carpeta).dir().filePath(
        QStringLiteral("notas-%1-%2.pdf").arg(nombre, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmsszzz"))));
    QPdfWriter pdf(archivo);
    pdf.setPageSize(QPageSize(QPageSize::Letter));
    pdf.setTitle(QStringLiteral("Notas de ") + s.forma);
    pdf.setCreator(QStringLiteral("Zelta"));
    QTextDocument doc;
    doc.setHtml(Html(s, notas));
    doc.setPageSize(QSizeF(pdf.width(), pdf.height()));
    doc.print(&pdf);
    if (!QFileInfo(archivo).isFile())
        throw EOutOfResources(QStringLiteral("No se pudo escribir el archivo %1").arg(archivo));
    return archivo;
}

} // namespace NotePrint

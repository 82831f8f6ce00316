/*
 * Builds names for output files, turns a table into CSV bytes, opens finished files and puts a
 * guard around the work of the companion libraries. Csv builds its result in memory and
 * NuevoArchivo only makes the folder and the name, so writing the file is left to the caller.
 * Failures caught by Proteger and Abrir end in the same warning box, which also goes to the log.
 */
#include "companions/kit/CompanionFiles.h"

#include "platform/DataRoot.h"
#include "platform/Exceptions.h"
#include "platform/gui/Shell.h"

#include <QDateTime>
#include <QDir>
#include <QMessageBox>
#include <QRegularExpression>

namespace CompanionFiles {
namespace {

void avisar(const QString &titulo, const QString &texto)
{
    qWarning("%s: %s", qUtf8Printable(titulo), qUtf8Printable(texto));
    // Window-modal and not waited for: the screen that called goes on.
    auto *box = new QMessageBox(QMessageBox::Warning, titulo, texto, QMessageBox::Ok);
    // The box has no parent and open() returns at once, so this attribute is what frees it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

QByteArray campoCsv(const QString &valor)
{
    QString v = valor;
    if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('"')) || v.contains(QLatin1Char('\n')) ||
        v.contains(QLatin1Char('\r'))) {
        // Inner quotes are doubled before the outer ones are added, otherwise the outer ones would
        // be doubled too: a"b becomes "a""b".
        v.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        v = QLatin1Char('"') + v + QLatin1Char('"');
    }
    return v.toUtf8();
}

QByteArray lineaCsv(const QStringList &valores)
{
    QByteArray linea;
    for (int i = 0; i < valores.size(); ++i) {
        if (i > 0)
            linea += ';';
        linea += campoCsv(valores[i]);
    }
    return linea + "\r\n";
}

} // namespace

QString NuevoArchivo(const QString &carpeta, const QString &nombre, const QString &ext)
{
    QString base = nombre;
    // Each character outside the set becomes one underscore, so "Ventas 1/2" gives "Ventas_1_2".
    // The time added below goes down to milliseconds, which keeps files made one after another
    // apart.
    base.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    const QString dir = QDir(ZeltaRoot()).filePath(QStringLiteral("zdblocal/") + carpeta);
    if (!QDir().mkpath(dir))
        throw EOutOfResources(QStringLiteral("No se pudo crear la carpeta %1.").arg(dir));
    return QDir(dir).filePath(QStringLiteral("%1-%2.%3")
                                  .arg(base, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmsszzz")),
                                       ext));
}

QByteArray Csv(const TCompanionTable &tabla)
{
    QByteArray csv("\xEF\xBB\xBF");
    csv += lineaCsv(tabla.titulos);
    for (const QStringList &fila : tabla.filas)
        csv += lineaCsv(fila);
    return csv;
}

// EAbort is the silent way out: it gives false with no message. It must stay ahead of the
// Exception handler, and the last handler stops whatever else the work throws from reaching the
// caller.
bool Proteger(const QString &titulo, const std::function<void()> &trabajo)
{
    try {
        trabajo();
        return true;
    } catch (const EAbort &) {
        return false;
    } catch (const Exception &e) {
        avisar(titulo, e.message());
    } catch (const std::exception &e) {
        avisar(titulo, QString::fromUtf8(e.what()));
    } catch (...) {
        avisar(titulo, QStringLiteral("Error inesperado. Intente de nuevo; si se repite, avise al administrador."));
    }
    return false;
}

void Abrir(const QString &archivo)
{
    try {
        Shell::open(archivo);
    } catch (const Exception &) {
        avisar(QStringLiteral("Zelta"),
               QStringLiteral("El archivo %1 quedó guardado, pero ninguna aplicación del escritorio lo abrió. "
                              "Ábralo desde esa carpeta.")
                   .arg(archivo));
    }
}

} // namespace CompanionFiles

/*
 * Settles which calculator command to start and words the errors for when there is none or it
 * fails. Actual reads the configured command from the settings file and hands it to Elegir with a
 * PATH search, which is used only when that command is blank.
 */
#include "framework/CalculatorProgram.h"

#include "platform/DataRoot.h"
#include "platform/IniFiles.h"

#include <QStandardPaths>

namespace CalculatorProgram {

QStringList Conocidas()
{
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("xcalc")};
}

QString Elegir(const QString &configurada, const std::function<QString(const QString &)> &buscar)
{
    // The configured command wins without being looked up, so a wrong one shows only when it is
    // started.
    if (!configurada.trimmed().isEmpty())
        return configurada.trimmed();
    for (const QString &programa : Conocidas()) {
        const QString ruta = buscar(programa);
        if (!ruta.isEmpty())
            return ruta;
    }
    return QString();
}

QString Actual()
{
    const TIniFile ini(MapWindowsPath(QLatin1String(kArchivo)));
    return Elegir(ini.ReadString(QLatin1String(kSeccion), QLatin1String(kClave)),
                  [](const QString &programa) { return QStandardPaths::findExecutable(programa); });
}

QString MensajeSinCalculadora()
{
    // Section, key and file are spelled out here and in MensajeNoInicia, so a change to kSeccion,
    // kClave or kArchivo must be repeated in both texts.
    return QStringLiteral("No se encontró una calculadora en este equipo. Instale una (gnome-calculator, kcalc o "
                          "xcalc) o escriba el programa que desea usar en la clave \"Calculadora\" de la sección "
                          "[HERRAMIENTAS] del archivo Textos.ini de la carpeta Version de Zelta.");
}

QString MensajeNoInicia(const QString &comando)
{
    return QStringLiteral("No fue posible iniciar la calculadora \"%1\". Verifique que el programa esté instalado "
                          "o corrija la clave \"Calculadora\" de la sección [HERRAMIENTAS] del archivo Textos.ini "
                          "de la carpeta Version de Zelta.")
        .arg(comando);
}

} // namespace CalculatorProgram

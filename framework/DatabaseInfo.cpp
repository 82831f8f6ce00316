/*
 * Builds the caption and picks the colour from the engine code, compared exactly and with case, so
 * "ora" counts as an unlisted engine.
 */
#include "framework/DatabaseInfo.h"

QString DatabaseInfoCaption(const QString &motor, const QString &baseDatos, const QString &servidorBD,
                            const QString &protocolo)
{
    QString caption = QStringLiteral("    Motor :") + motor + QStringLiteral("  Base :");
    // For "ORA", servidorBD is ignored and "Base :" stays blank, since baseDatos is printed after
    // the server label.
    if (motor != QLatin1String("ORA"))
        caption += baseDatos + QStringLiteral("  Servidor : ") + servidorBD;
    else
        caption += QStringLiteral("  Servidor : ") + baseDatos;
    return caption + QStringLiteral("     Protocolo: ") + protocolo;
}

QColor EngineColor(const QString &motor)
{
    if (motor == QLatin1String("ORA"))
        return QColor(Qt::red);
    if (motor == QLatin1String("MSSQL"))
        return QColor(Qt::blue);
    if (motor == QLatin1String("PG"))
        return QColor(0, 128, 0);
    if (motor == QLatin1String("SQLITE"))
        return QColor(128, 0, 128);
    return QColor();
}

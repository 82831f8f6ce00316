#pragma once
// What the screen tells about the database it works on: the caption of the
// menu's database information item and the colour of the engine panel.

#include <QColor>
#include <QString>

// "    Motor :<engine>  Base :<database>  Servidor : <server>     Protocolo: <protocol>";
// for "ORA" the database is the service name and goes after "  Servidor : ".
QString DatabaseInfoCaption(const QString &motor, const QString &baseDatos, const QString &servidorBD,
                            const QString &protocolo);

// Red for "ORA", blue for "MSSQL", green for "PG", purple for "SQLITE"; an
// invalid colour for any other engine (the panel keeps its own).
QColor EngineColor(const QString &motor);

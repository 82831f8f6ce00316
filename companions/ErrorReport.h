#pragma once
// What the error library shows: the screen, the kind of error, its message and
// the facts a support person asks for, as one text that can be copied whole.

#include <QDateTime>
#include <QString>

class QDialog;
class QWidget;

struct TErrorReport {
    QString titulo;     // the screen's title
    QChar tipo;         // kind letter
    QString clase;      // error class; empty when there was no exception object
    QString mensaje;
    QDateTime fecha;    // when it happened
    QString equipo;     // computer name
    QString usuario;    // operating-system user
    QString programa;   // the running program
    QString sistema;    // operating system
};

// A report of an error that happens now on this computer.
TErrorReport ErrorReportNow(const QString &titulo, QChar tipo, const QString &clase,
                            const QString &mensaje);

// "Base de datos" for "D", and so on.
QString ErrorKindName(QChar tipo);

// The whole report as text, one "Name: value" line per fact.
QString ErrorReportText(const TErrorReport &report);

// The dialog that shows a report: the message on top, the whole report in a
// read-only text below it, "Copiar" (the report to the clipboard) and
// "Cerrar". The caller shows it and frees it.
QDialog *CreateErrorDialog(const TErrorReport &report, QWidget *parent = nullptr);

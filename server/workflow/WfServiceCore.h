#pragma once
// What the workflow service does, over the WF_ tables of one database: the
// next steps of a case (from the flow's transitions), new tasks and
// transitions (WF_NTARE), the process's validations (WF_NPPVA) with the
// service's validation functions, and the case documents (PDF files under
// the data root). Every operation works for one logged-in user and company;
// what belongs to another company, or breaks the flow, is refused with
// EWfRefused.

#include "platform/Exceptions.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

ZELTA_DECLARE_ERROR(EWfRefused, Exception, 'G')

class TWfServiceCore {
public:
    // `documents`: the root of the case documents (a folder per company).
    TWfServiceCore(QSqlDatabase db, QString documents, QString user, int company);

    QString getSiguientesProcesosTarea(int codEmpr, double codEmplUsuario, int casCont, int codFluj, int codProc);
    bool newTarea(int casCont, double codEmplTransicion, int codFluj, int codProd, int codEsta,
                  const QString &observaciones, int codEmpr, double codEmpl, const QString &nroCont);
    bool setTransicion(int casCont, double codEmplTransicion, int codProd, int codEsta, const QString &observaciones);
    QString getValidacionesQuenda(int codFluj, int codProc, const QString &evento);
    bool validarFuncionString(double codEmpl, int codigoFuncion, const QStringList &parametros);
    bool genDocumento(int codFluj, int codProc);
    bool existsDocumento(int casCont);
    void newDocumento(int casCont, double codEmplLogin);
    void generarDocumento(int casCont, int codEmpr, double codEmplLogin, double codEmplSolicitante);

    // The document files, in the folder of the session's company.
    QString DocumentoCaso(int casCont) const;
    QString DocumentoActo(double codEmplSolicitante) const;

private:
    struct TTarea {
        int flujo = 0, proceso = 0, empresa = 0;
        QString observaciones;
    };
    TTarea Tarea(int casCont);
    void Escribir(const QString &file, const QString &title, const QStringList &lines);

    QSqlDatabase m_db;
    QString m_documents;
    QString m_user;
    int m_company;
};

#pragma once
// IWfServiceImpl: what a screen offers the workflow of the suite, in slot
// order. Screens that do not take part in a workflow step of their own leave
// the seven operations in the middle without behaviour.

#include "data/AppServer.h"

#include <QString>

class IWfServiceImpl {
public:
    virtual ~IWfServiceImpl() = default;
    virtual void SetCasCont(const Variant &value) = 0;
    virtual void SetCodFluj(const Variant &value) = 0;
    // Read-only or editable controls by the fields of a flow's process.
    virtual void ModosCampo(qint64 codFluj, qint64 codProc) = 0;
    // The fixed values of the current process, into the record being edited.
    virtual void ValoresFijos() = 0;
    virtual void SetCodProc(const Variant &value) = 0;
    // Reads the process's file permissions; true when it has a document type.
    virtual bool PermisosArchivo(qint64 codFluj, qint64 codProc) = 0;
    virtual void WfEvento1() {}
    virtual void WfEvento2() {}
    virtual void WfEvento3() {}
    virtual void WfEvento4() {}
    virtual void WfEvento5() {}
    virtual void WfEvento6() {}
    virtual void WfEvento7() {}
    virtual Variant GetCasCont() const = 0;
    // The case that case `caso` depends on (0 when none).
    virtual qint64 CasoDependiente(qint64 caso) = 0;
    // The condition that registers a record for the flow of launch condition `c`.
    virtual QString CondicionRegistro(const QString &c, bool &encontrado) = 0;
};

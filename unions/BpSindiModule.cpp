/*
 * Creates the union data module, its form and the capture dialog, and keeps the latest data module
 * in one shared pointer that the form is built on, so the data module has to be created first.
 */
#include "unions/BpSindiModule.h"

#include "platform/Exceptions.h"
#include "unions/DLLUFORM.h"
#include "unions/UBpSindi.h"

namespace {
TDtmBpSindiObject *&actual()
{
    static TDtmBpSindiObject *object = nullptr;
    return object;
}
} // namespace

TDtmBpSindiObject::TDtmBpSindiObject()
{
    setObjectName(QStringLiteral("DtmBpSindi"));
    actual() = this;
}

TDtmBpSindiObject::~TDtmBpSindiObject()
{
    // An older module destroyed late must leave the pointer alone once a newer one has taken it
    // over.
    if (actual() == this)
        actual() = nullptr;
}

TDtmBpSindi *TDtmBpSindiObject::Actual()
{
    return actual() ? &actual()->Dtm : nullptr;
}

namespace BpSindiModule {

std::unique_ptr<QObject> CrearDtmBpSindi()
{
    return std::make_unique<TDtmBpSindiObject>();
}

std::unique_ptr<QWidget> CrearFrmBpSindi()
{
    TDtmBpSindi *dtm = TDtmBpSindiObject::Actual();
    if (!dtm)
        throw Exception(QStringLiteral("No existe el módulo de datos de Sindicatos"));
    auto form = std::make_unique<TFrmBpSindi>(*dtm);
    form->show();
    return form;
}

std::unique_ptr<QObject> CrearCaptura()
{
    auto captura = std::make_unique<TCaptura>();
    captura->setObjectName(QStringLiteral("Captura"));
    return captura;
}

} // namespace BpSindiModule

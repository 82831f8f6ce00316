#pragma once
// The unions screen's three objects, created the way the module's load
// creates them: the union data module (held by a QObject, so the module's
// application object can own it), the unions form on that data module (shown
// at once, which runs its whole start-up), and the capture dialog.

#include "unions/DBpSindi.h"

#include <QObject>
#include <QWidget>
#include <memory>

class TDtmBpSindiObject : public QObject {
    Q_OBJECT
public:
    TDtmBpSindiObject();
    ~TDtmBpSindiObject() override;

    TDtmBpSindi Dtm;

    // The data module of the latest load that still exists, or null.
    static TDtmBpSindi *Actual();
};

namespace BpSindiModule {

std::unique_ptr<QObject> CrearDtmBpSindi();
// The form on the current data module, shown; its start-up's errors leave
// the call (and the form is gone). Raises when no data module exists.
std::unique_ptr<QWidget> CrearFrmBpSindi();
std::unique_ptr<QObject> CrearCaptura();

} // namespace BpSindiModule

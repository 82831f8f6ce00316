#pragma once
// The payroll organisation tree, as the Excel export of a query with the
// organisation levels COD_NIV1 to COD_NIV7 asks it for each record's level
// names and codes. The tree's data module lives outside the unions module:
// nothing here assigns it, so such an export is refused on its first record.

class SDCOMConnection;
class TDataSet;

class IArbolNomina {
public:
    virtual ~IArbolNomina() = default;
    // Fills the record's DtfNmbNiv1 to DtfNmbNiv7 (the level names of the
    // node's ancestors, trimmed) and DtfCodNiveles.
    virtual void LlenarNiveles(SDCOMConnection &conexion, TDataSet &registro, int rmtNive, int empresa) = 0;
};

// The tree's data module, when a suite module provides one.
extern IArbolNomina *gDtmArbolNomina;

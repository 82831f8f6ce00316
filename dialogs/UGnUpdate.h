#pragma once
// TFrmGnUpdate: the group update's dialog. At the screen's start it lists the
// fields of the main dataset a group update may change; for a group update it
// shows them in a grid where the user types the new values (the value column
// is the only one that takes input, the search box finds a field by its
// description) and turns what was typed into the assignments the
// record-by-record update applies, or into the UPDATE statement over the
// screen's query for the whole-query update. The caller creates it for one
// use, with the form as owner, and frees it.

#include "dialogs/GroupUpdateText.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TClientDataSet;
class TDataSet;

class TFrmGnUpdate : public QDialog {
    Q_OBJECT
public:
    explicit TFrmGnUpdate(QWidget *owner = nullptr);

    // Appends to the list, in field order, every field of the dataset a group
    // update may change (no calculated or lookup fields, no company or audit
    // columns). The names are compared as the database compares them, so
    // pBoUpperCase changes nothing.
    void PLsGn_GenerarEstructura(const TDataSet &pQuery, TListaCampos &pLstCampos, bool pBoUpperCase);
    // Empties the list.
    void PLsGn_LiberarEstructura(TListaCampos &pLstCampos);

    // Shows the fields; true when the user confirmed with "Si", with the
    // assignments in pArCamposCambio (empty after "No").
    bool FboGn_EstructurarCambios(TListaCampos &pArCamposUpdate, QString &pArCamposCambio, bool pBoUpperCase);
    // Shows the fields; true when the user confirmed with "Si", with the
    // UPDATE statement over the dataset's query in pSQL (empty otherwise).
    bool FboGn_EstructurarUpdate(TListaCampos &pArCamposUpdate, const QStringList &pArCamposBloqueo,
                                 const TClientDataSet &pQuery, QString &pSQL, const QString &PStUsuario,
                                 bool pBoUpperCase);

    // The grid's rows as the list of fields (the values as typed).
    TListaCampos Campos() const;

    // Handlers.
    void EdtCamposChange();
    void BtnSiClick();
    void BtnNoClick();

    QTableWidget *StrngGrdUpdate = nullptr;
    QLineEdit *EdtCampos = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Image1 = nullptr;
    QPushButton *BtnSi = nullptr;
    QPushButton *BtnNo = nullptr;
    // The assignments built by "Si".
    QString FCAmposBloqueo;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void LlenarGrilla(const TListaCampos &campos);
    bool Mostrar(const TListaCampos &campos);
};

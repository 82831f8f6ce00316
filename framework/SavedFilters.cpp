// Saved filters: the drop-down of the filter button lists the queries saved
// for this screen by the query-by-example dialog ("<name>.zqb" in the
// screen's folder) and runs the one the user picks over the base query kept
// at the last change of company.

#include "framework/Ugnnorma.h"

#include "framework/FilterQuery.h"
#include "framework/RecordRules.h"
#include "framework/SavedFilterText.h"
#include "framework/SessionValues.h"
#include "platform/Application.h"
#include "platform/IniFiles.h"
#include "qbe/QbeSavedQueries.h"
#include "qbe/ZDBQBE.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QToolButton>

namespace {

// The screen's saved-query folder, kept once the filter button was clicked.
QString gStCarpetaFiltros;

} // namespace

void TfrmFormaMaestro::ConectarFiltros()
{
    // Clicking the button fills the menu and drops it down at once.
    TBtnFiltro->setPopupMode(QToolButton::InstantPopup);
    connect(PpFiltro, &QMenu::aboutToShow, this, [this] {
        Application().guard([this] { TBtnFiltroClick(TBtnFiltro); }, TBtnFiltro);
        Application().guard([this] { PpFiltroPopup(PpFiltro); }, PpFiltro);
    });
    connect(SpFiltroFecha, &QToolButton::clicked, this,
            [this] { Application().guard([this] { SpFiltroFechaClick(SpFiltroFecha); }, SpFiltroFecha); });
}

void TfrmFormaMaestro::TBtnFiltroClick(QObject *)
{
    gStCarpetaFiltros = qbe::QbeSavedQueries::FolderFor(QStringLiteral("T") + objectName());
    PpFiltro->clear();
    const QDir carpeta(gStCarpetaFiltros);
    if (!carpeta.exists())
        return;
    const QStringList archivos =
        carpeta.entryList({QStringLiteral("*.zqb")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &archivo : archivos) {
        QAction *entrada = PpFiltro->addAction(RecordRules::PopupCaption(archivo.left(archivo.size() - 4)));
        entrada->setData(archivo);
    }
}

void TfrmFormaMaestro::PpFiltroPopup(QObject *)
{
    for (QAction *entrada : PpFiltro->actions()) {
        disconnect(entrada, &QAction::triggered, this, nullptr);
        connect(entrada, &QAction::triggered, this,
                [this, entrada] { Application().guard([&] { MyPopupHandler(entrada); }, this); });
    }
}

void TfrmFormaMaestro::MyPopupHandler(QObject *Sender)
{
    const auto *entrada = qobject_cast<QAction *>(Sender);
    TClientDataSet *ds = MainDataSet();
    if (!entrada || !ds)
        return;
    auto *sds = dynamic_cast<SClientDataSet *>(ds);
    const QString alias = FilterQuery::MainTableAlias(ds->CommandText(), sds ? sds->SMainTable() : QString());
    ds->Close();

    const TIniFile consulta(QDir(gStCarpetaFiltros).filePath(entrada->data().toString()));
    const QList<SavedFilterText::TLinea> criterios =
        SavedFilterText::Lineas(consulta.ReadSectionValues(QStringLiteral("SQL")));
    QStringList orden;
    for (const SavedFilterText::TLinea &linea : SavedFilterText::Lineas(consulta.ReadSectionValues(QStringLiteral("ORDER"))))
        orden << linea.second;

    const int empresa = Application().Tag;
    FilterQuery::TComposition c;
    c.base = gStSqlBase;
    c.conditions = SavedFilterText::Condiciones(
        criterios, [ds](const QString &campo) { return ds->FieldByName(campo).DataType(); }, DBQbe1->SQLUpperCase(),
        empresa);
    c.order = SavedFilterText::Orden(orden);
    c.company = QString::number(empresa);
    c.alias = alias;
    if (sds) {
        sds->SetCommandText(QString());
        sds->SetCommandText(FilterQuery::Compose(c));
    }
    ds->Open();
    if (ds->AfterScroll)
        ds->AfterScroll(*ds);
    DBGFrm->setFocus();
}

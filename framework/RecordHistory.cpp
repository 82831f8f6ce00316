// The master form's part of a record's history: the toolbar button and the
// menu item that open the history window on the current record, the reading
// of the server's history through its provider, and the restore of a deleted
// record through the screen's datasets, as the user would insert it.

#include "controls/KeyboardAccess.h"
#include "framework/FormPictures.h"
#include "framework/FrmHistorial.h"
#include "framework/SessionValues.h"
#include "framework/Ugnnorma.h"
#include "notes/ZNotas.h"
#include "platform/Application.h"
#include "platform/Exceptions.h"

#include <QAction>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>

namespace {

using RecordHistory::Change;

const QString kProveedorHistoria = QStringLiteral("DtsPGnHisto");

bool editando(const TDataSet &ds)
{
    return ds.State() == dsEdit || ds.State() == dsInsert;
}

// A value as the key text writes it.
QString textoClave(const Variant &v)
{
    return RecordRestore::keyText({QStringLiteral("X")}, {v}).mid(2);
}

// The columns of the current record's key, in field order.
QStringList columnasClave(const TDataSet &ds)
{
    QStringList out;
    for (int i = 0; i < ds.FieldCount(); ++i)
        if (ds.Field(i).IsKey() && ds.Field(i).FieldKind() == fkData)
            out << ds.Field(i).FieldName().toUpper();
    return out;
}

QString claveActual(const TDataSet &ds)
{
    if (!ds.Active() || ds.IsEmpty() || ds.State() == dsInsert)
        return QString();
    const QStringList columnas = columnasClave(ds);
    QList<Variant> valores;
    for (const QString &c : columnas)
        valores << ds.FieldByName(c).Value();
    return columnas.isEmpty() ? QString() : RecordRestore::keyText(columnas, valores);
}

QHash<QString, QString> etiquetas(const TDataSet &ds)
{
    QHash<QString, QString> out;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const TField &f = ds.Field(i);
        if (f.FieldKind() == fkData && f.DisplayLabel() != f.FieldName())
            out.insert(f.FieldName().toUpper(), f.DisplayLabel());
    }
    return out;
}

// Renumbered key values: by column, the old value's text and the new value.
using Renumeracion = QHash<QString, QHash<QString, Variant>>;

// Fills the row being inserted with a history row's values: the audit stamps
// and the company are the new row's, a key value renumbered before takes its
// new number. The values are set a second time where a field's handler
// changed one of them after it was set (an associate's branch, say).
void llenar(TDataSet &ds, const QVariantMap &valores, const Renumeracion &nuevos)
{
    std::vector<std::pair<TField *, Variant>> puestos;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        TField &f = ds.Field(i);
        const QString columna = f.FieldName().toUpper();
        if (f.FieldKind() != fkData || RecordRestore::isStampOrCompany(columna) || !valores.contains(columna))
            continue;
        Variant v = RecordRestore::fieldValue(f.DataType(), valores.value(columna));
        const auto renumerada = nuevos.constFind(columna);
        if (renumerada != nuevos.constEnd() && renumerada->contains(textoClave(v)))
            v = renumerada->value(textoClave(v));
        f.SetValue(v);
        puestos.emplace_back(&f, v);
    }
    for (auto &[f, v] : puestos)
        if (f->Value() != v)
            f->SetValue(v);
}

// Posts the row being inserted; a row the server refused (the reconcile
// handling told the user why) is dropped and the restore stops there.
void grabar(TDataSet &ds, const QString &que)
{
    ds.Post();
    if (editando(ds)) {
        ds.Cancel();
        throw Exception(QStringLiteral("No se pudo restaurar %1: el servidor no aceptó la fila. Corrija lo que dice "
                                       "su mensaje y restaure de nuevo lo que falta.")
                            .arg(que));
    }
}

// Keeps the new values of the key columns that the insert renumbered.
void anotar(const TDataSet &ds, const QString &claveVieja, Renumeracion &nuevos)
{
    for (const auto &[columna, viejo] : RecordRestore::keyParts(claveVieja)) {
        const TField *f = ds.FindField(columna);
        if (!f)
            continue;
        const Variant nuevo = f->Value();
        if (textoClave(nuevo) != viejo)
            nuevos[columna.toUpper()].insert(viejo, nuevo);
    }
}

} // namespace

void TfrmFormaMaestro::ConectarHistorial()
{
    const QKeySequence teclas(Qt::CTRL | Qt::Key_H);
    Historial1->setShortcut(teclas);
    Historial1->setShortcutContext(Qt::WindowShortcut);
    const QString hint = KeyboardAccess::HintWithKeys(QStringLiteral("Historial"), {teclas});
    Historial1->setToolTip(hint);
    SpdBttnHistorial->setToolTip(hint);
    Historial1->setIcon(FormPicture(QStringLiteral("historial")));
    // The shortcut works with the menu closed: the form holds the item too.
    addAction(Historial1);
    connect(Historial1, &QAction::triggered, this,
            [this] { Application().guard([this] { Historial1Click(Historial1); }, this); });
    connect(SpdBttnHistorial, &QToolButton::clicked, this,
            [this] { Application().guard([this] { Historial1Click(SpdBttnHistorial); }, SpdBttnHistorial); });
}

QList<Change> TfrmFormaMaestro::LeerHistorial(const QString &table, const QString &key)
{
    TClientDataSet cds;
    cds.SetName(QStringLiteral("CdsHistorial"));
    cds.SetRemoteServer(&DCOMCnction);
    cds.SetProviderName(kProveedorHistoria);
    if (!table.isEmpty())
        cds.Params().CreateParam(QStringLiteral("PST_TAB_HIST"), TFieldType::ftString).SetAsString(table);
    if (!key.isEmpty())
        cds.Params().CreateParam(QStringLiteral("PST_CLA_HIST"), TFieldType::ftString).SetAsString(key);
    cds.Open();
    QList<Change> out;
    for (cds.First(); !cds.Eof(); cds.Next()) {
        QVariantMap row;
        for (int i = 0; i < cds.FieldCount(); ++i)
            row.insert(cds.Field(i).FieldName(), cds.Field(i).Value().toQVariant());
        out << RecordHistory::changeOf(row);
    }
    return out;
}

void TfrmFormaMaestro::Historial1Click(QObject *)
{
    TDataSet *main = dtsFrm.DataSet();
    if (!main)
        main = MainDataSet();
    if (!main)
        return;
    std::vector<THistoryTable> tablas = TablasHistorial;
    if (tablas.empty())
        if (auto *s = dynamic_cast<SClientDataSet *>(main); s && !s->SMainTable().isEmpty())
            tablas.push_back({s->SMainTable().toUpper(), main, QStringLiteral("Registro"), nullptr});
    if (tablas.empty())
        return;

    TFrmHistorial ventana(this);
    ventana.Pantalla = NotasZelta->TituloForma;
    for (const THistoryTable &t : tablas) {
        QString padre;
        for (const THistoryTable &p : tablas)
            if (t.parent && p.dataset == t.parent)
                padre = p.table;
        ventana.Tablas.push_back({t.table, t.caption, t.dataset ? etiquetas(*t.dataset) : QHash<QString, QString>(),
                                  padre});
    }
    ventana.PuedeRestaurar = gStPermAdicionar == QLatin1String("S") && !main->ReadOnly() && Application().Tag != 0;
    // The deleted records offered are those of the company in use, where a
    // restore puts them.
    ventana.Leer = [this](const QString &table, const QString &key) {
        return key.isEmpty() ? RecordRestore::ofCompany(LeerHistorial(table, key), Application().Tag)
                             : LeerHistorial(table, key);
    };
    // The window hands the deleted record it shows to the restore.
    ventana.Restaurar = [this, &ventana](const QString &key, const QList<Change> &rows, const QStringList &tables) {
        for (const RecordRestore::DeletedRecord &d : ventana.Borrados())
            if (d.key == key)
                return RestaurarRegistro(d, rows, tables);
        return QString();
    };
    ventana.Cargar(claveActual(*main));
    ventana.exec();
    if (!ventana.LblEstado->text().isEmpty() && ventana.result() == QDialog::Accepted)
        PD->setText(ventana.LblEstado->text());
}

QString TfrmFormaMaestro::RestaurarRegistro(const RecordRestore::DeletedRecord &record, const QList<Change> &rows,
                                            const QStringList &tables)
{
    std::vector<THistoryTable> tablas = TablasHistorial;
    TDataSet *main = tablas.empty() ? dtsFrm.DataSet() : tablas.front().dataset;
    if (!main)
        return QString();
    if (!main->Active())
        throw Exception(QStringLiteral("Consulte la pantalla antes de restaurar un registro borrado."));
    for (const THistoryTable &t : tablas)
        if (t.dataset && t.dataset->Active() && editando(*t.dataset))
            throw Exception(QStringLiteral("Guarde o cancele el registro que está editando antes de restaurar uno "
                                           "borrado."));

    Renumeracion nuevos;
    main->Append();
    llenar(*main, record.values, nuevos);
    const QString caption = tablas.empty() ? QStringLiteral("el registro") : tablas.front().caption;
    grabar(*main, caption);
    anotar(*main, record.key, nuevos);

    // The owned rows, table by table, each under the row it hangs from; the
    // parent's dataset stands on the restored parent while they are added.
    std::function<void(std::size_t, const QString &)> restaurarFilas = [&](std::size_t i, const QString &dueño) {
        const THistoryTable &t = tablas[i];
        for (const Change &c : rows) {
            if (c.table.compare(t.table, Qt::CaseInsensitive) != 0 || !RecordRestore::belongsTo(c.key, dueño))
                continue;
            t.dataset->Append();
            llenar(*t.dataset, c.before, nuevos);
            grabar(*t.dataset, t.caption);
            anotar(*t.dataset, c.key, nuevos);
            for (std::size_t j = i + 1; j < tablas.size(); ++j)
                if (tablas[j].parent == t.dataset && tables.contains(tablas[j].table.toUpper()) && tablas[j].dataset)
                    restaurarFilas(j, c.key);
        }
    };
    for (std::size_t i = 1; i < tablas.size(); ++i)
        if ((!tablas[i].parent || tablas[i].parent == main) && tablas[i].dataset &&
            tables.contains(tablas[i].table.toUpper()))
            restaurarFilas(i, record.key);

    // The restored record is the screen's current one, shown in its panel.
    if (!ScBFrm->isVisible())
        SpeedButton1Click(this);
    QHash<QString, QString> labels = etiquetas(*main);
    return RecordRestore::keyCaption(claveActual(*main), labels);
}

/*
 * Copies the chosen fields of each record of a dataset into one table of a newly created SQLite
 * file. ExportarDataSet does it in one pass: it asks for the file, silences the dataset, creates
 * the table, reads its columns back to build the INSERT, and walks the records binding what
 * ValorColumna returns. An Exception raised on the way is kept as text in error, so that the
 * commit, the closing and the restoring of the dataset run first, and is thrown again at the end.
 */
#include "dialogs/UZAccessExport.h"

#include "dialogs/AccessExportRules.h"
#include "dialogs/PendingEvents.h"
#include "dialogs/UGnEspera.h"
#include "platform/Prompt.h"

#include <QAtomicInt>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <QWidget>

using namespace AccessRules;

namespace {

// Qt keeps connections in a global list by name, and adding a name already in use replaces the
// earlier connection, so each export takes a new one: ZAccessExport0, then ZAccessExport1.
QString NombreConexion()
{
    static QAtomicInt siguiente;
    return QStringLiteral("ZAccessExport%1").arg(siguiente.fetchAndAddRelaxed(1));
}

// The search starts at the parent, so o itself is not considered; the result is null when no
// ancestor is a widget.
QWidget *WidgetDueno(const QObject *o)
{
    for (QObject *p = o ? o->parent() : nullptr; p; p = p->parent())
        if (auto *w = qobject_cast<QWidget *>(p))
            return w;
    return nullptr;
}

// How a null goes out depends on the copy kind: dates and plain values as NULL, Real as 0.0.
QVariant ValorColumna(const TField &f)
{
    switch (CopiaDe(f.DataType())) {
    case TCopia::FechaHora: {
        // Only dates after the zero date (30 December 1899) are copied.
        if (f.IsNull())
            return QVariant(QMetaType(QMetaType::QString));
        const QDateTime valor = f.AsDateTime();
        // The zero date at midnight goes out as NULL, while 5 March 2024 at 14:30 becomes
        // 2024-03-05 14:30:00.
        if (!valor.isValid() || valor <= QDateTime(QDate(1899, 12, 30), QTime(0, 0)))
            return QVariant(QMetaType(QMetaType::QString));
        return valor.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case TCopia::Real:
        return f.IsNull() ? 0.0 : f.AsFloat();
    case TCopia::Valor:
        break;
    }
    if (f.IsNull())
        return QVariant();
    const Variant v = f.Value();
    if (v.type() == Variant::Type::Bytes)
        return v.toByteArray();
    return v.toQVariant();
}

} // namespace

TZAccessExport::TZAccessExport(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("ZAccessExport1"));
    FSaveDialog.Title = QStringLiteral("Zelta - Exportar Base de Datos");
    FSaveDialog.Filter =
        QStringLiteral("Base de Datos SQLite (*.sqlite)|*.sqlite|Base de Datos SQLite (*.db)|*.db");
    FSaveDialog.DefaultExt = QStringLiteral("sqlite");
}

void TZAccessExport::ExportarDataSet()
{
    const QString archivo =
        Prompt::current().saveFileName(FSaveDialog.Title, FSaveDialog.Filter, FSaveDialog.DefaultExt, QString());
    if (archivo.isEmpty())
        return;
    // Handlers held from an earlier export must not be given back to this dataset.
    FDataSetCalcFields = nullptr;
    FDataSetAfterScroll = nullptr;
    FDataSetBeforeScroll = nullptr;
    if (!Dataset)
        throw Exception(QStringLiteral("Propiedad Dataset no ha sido asignada."));
    TDataSet &ds = *Dataset;

    auto espera = TFrmEspera::Mostrar(TextoEspera(), WidgetDueno(this));
    QCoreApplication::processEvents();
    TEventosPendientes eventos;

    const QString conexion = NombreConexion();
    QString error;
    // Stays false when the file cannot be replaced or opened; the dataset is then untouched and
    // must not get an unmatched EnableControls.
    bool suspendido = false;
    {
        // The enclosing block ends the life of db before removeDatabase, which needs the handles
        // and queries on the connection gone.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conexion);
        try {
            // A new database: the one the user chose to replace goes first.
            if (QFile::exists(archivo) && !QFile::remove(archivo))
                throw Exception(QStringLiteral("No se pudo reemplazar el archivo \"%1\".").arg(archivo));
            db.setDatabaseName(archivo);
            if (!db.open())
                throw Exception(db.lastError().text());
            m_archivo = archivo;
            eventos.Atender();

            ds.DisableControls();
            suspendido = true;
            if (ds.OnCalcFields) {
                FDataSetCalcFields = ds.OnCalcFields;
                ds.OnCalcFields = nullptr;
            }
            if (ds.AfterScroll) {
                FDataSetAfterScroll = ds.AfterScroll;
                ds.AfterScroll = nullptr;
            }
            if (ds.BeforeScroll) {
                FDataSetBeforeScroll = ds.BeforeScroll;
                ds.BeforeScroll = nullptr;
            }

            QStringList definiciones;
            for (const QString &nombre : m_campos) {
                const TField *f = ds.FindField(nombre);
                if (!f || f->FieldKind() != fkData)
                    continue;
                if (const auto def = DefinicionColumna(f->FieldName(), f->DataType(), f->Size()))
                    definiciones << *def;
                eventos.Atender();
            }
            QSqlQuery q(db);
            if (!q.exec(TextoCreateTable(ds.Name(), definiciones)))
                throw Exception(q.lastError().text());

            // The new table's columns in its own order, each from the field of that name.
            const QSqlRecord tabla = db.record(ds.Name());
            // Positions follow the table, which can have fewer columns than m_campos because
            // skipped fields got none; three columns give VALUES (?,?,?).
            std::vector<const TField *> campos;
            QStringList marcas;
            for (int i = 0; i < tabla.count(); ++i) {
                campos.push_back(&ds.FieldByName(tabla.fieldName(i)));
                marcas << QStringLiteral("?");
            }
            QSqlQuery insertar(db);
            if (!insertar.prepare(QStringLiteral("INSERT INTO ") + ds.Name() + QStringLiteral(" VALUES (")
                                  + marcas.join(u',') + u')'))
                throw Exception(insertar.lastError().text());
            // One transaction around all the rows spares SQLite a commit for each INSERT.
            if (!db.transaction())
                throw Exception(db.lastError().text());
            ds.First();
            while (!ds.Eof()) {
                for (std::size_t c = 0; c < campos.size(); ++c)
                    insertar.bindValue(int(c), ValorColumna(*campos[c]));
                if (!insertar.exec())
                    throw Exception(insertar.lastError().text());
                eventos.Atender();
                ds.Next();
            }
        } catch (const Exception &e) {
            error = e.message();
        }
        // The rows copied so far stay in the file.
        if (db.isOpen()) {
            db.commit();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(conexion);
    if (suspendido) {
        // The handlers return before First(), so the move to the first record runs with them in
        // place; the controls come last.
        if (FDataSetCalcFields)
            ds.OnCalcFields = FDataSetCalcFields;
        if (FDataSetAfterScroll)
            ds.AfterScroll = FDataSetAfterScroll;
        if (FDataSetBeforeScroll)
            ds.BeforeScroll = FDataSetBeforeScroll;
        try {
            ds.First();
        } catch (const Exception &e) {
            // A failure of the copy itself takes precedence over one from this move.
            if (error.isEmpty())
                error = e.message();
        }
        ds.EnableControls();
    }
    espera.reset();
    if (!error.isEmpty())
        throw Exception(error);
}

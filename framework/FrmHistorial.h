#pragma once
// TFrmHistorial: the history window of a screen's record. Three pages: the
// changes of the record and of the rows it owns, newest first (who, when,
// from which address, each field before and after under its label); the
// record as it was at a date and time the user picks; and the deleted
// records of the screen's table, found in the list or by their key, with
// their last values and the restore of one with the rows it owned.
//
// The window reads nothing itself: the form gives it a reader of the history
// and the restore to run.

#include "framework/RecordHistoryText.h"
#include "framework/RecordRestoreRules.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

// A table the window shows: the screen's own (first) or one whose rows a
// record owns, with the table it hangs from (empty: the screen's record).
struct THistoryTableInfo {
    QString table;
    QString caption;
    QHash<QString, QString> labels; // by column name in upper case
    QString parentTable;
};

class TFrmHistorial : public QDialog {
    Q_OBJECT
public:
    explicit TFrmHistorial(QWidget *parent = nullptr);

    // --- what the form gives ------------------------------------------------
    // The screen's table first, then the owned ones (owners before their rows).
    std::vector<THistoryTableInfo> Tablas;
    // The screen's title, for the window's.
    QString Pantalla;
    bool PuedeRestaurar = false;
    // The changes of a record and its rows (`table` empty, `key` the
    // record's), or of a whole table (`key` empty).
    std::function<QList<RecordHistory::Change>(const QString &table, const QString &key)> Leer;
    // Restores the deleted record of `key` with the owned rows of `tables`
    // deleted with it; the caption of the new record. Errors are thrown.
    std::function<QString(const QString &key, const QList<RecordHistory::Change> &rows, const QStringList &tables)>
        Restaurar;

    // Reads the history of the record of `key` (empty: none current) and of
    // the table's deleted records, and shows the window's pages for it.
    void Cargar(const QString &key);

    // --- components -----------------------------------------------------------
    QLabel *LblRegistro = nullptr;
    QTabWidget *PgcHistorial = nullptr;
    QTreeWidget *TrvCambios = nullptr;
    QDateTimeEdit *DtpMomento = nullptr;
    QLabel *LblComoEstaba = nullptr;
    QTreeWidget *TrvComoEstaba = nullptr;
    QLineEdit *EdtClave = nullptr;
    QPushButton *BtnBuscar = nullptr;
    QTreeWidget *TrvBorrados = nullptr;
    QTreeWidget *TrvUltimos = nullptr;
    QList<QCheckBox *> ChkDetalles; // one per owned table with rows to restore, named ChkDetalle<TABLE>
    QPushButton *BtnRestaurar = nullptr;
    QLabel *LblEstado = nullptr;
    QPushButton *BtnCerrar = nullptr;

    // The record the pages show, its changes, and the deleted records.
    const QString &Clave() const { return m_key; }
    const QList<RecordRestore::DeletedRecord> &Borrados() const { return m_deleted; }

    // --- handlers ---------------------------------------------------------------
    void DtpMomentoChange();
    void BtnBuscarClick();
    void TrvBorradosSelect();
    void BtnRestaurarClick();

private:
    void MostrarRegistro(const QString &key);
    void LlenarCambios();
    void LlenarComoEstaba();
    void LlenarUltimos();
    void LlenarDetalles();
    const THistoryTableInfo *Tabla(const QString &table) const;
    QHash<QString, QString> Etiquetas(const QString &table) const;
    QString Leyenda(const QString &key) const;
    QString FilaDe(const RecordHistory::Change &change) const;
    QTreeWidgetItem *Valores(QTreeWidgetItem *parent, const QString &table, const QVariantMap &values);
    const RecordRestore::DeletedRecord *BorradoActual() const;

    QString m_key;
    QList<RecordHistory::Change> m_changes;
    QList<RecordRestore::DeletedRecord> m_deleted;
    QList<RecordHistory::Change> m_deletedRows; // the owned rows deleted with the chosen record
    QWidget *m_areaDetalles = nullptr;
};

/*
 * Shows a record's history on three pages: its changes, its values at a chosen moment, and the
 * deleted records, which can be restored. Cargar is the way in: it reads the deleted records and
 * hands the key to MostrarRegistro, which loads m_changes for the first two pages. Picking a
 * deleted record runs MostrarRegistro again, so those pages follow the choice, and fills
 * m_deletedRows for the detail boxes and the restore. Tablas, Leer, Restaurar and PuedeRestaurar
 * come from outside and are needed before Cargar; the first entry of Tablas is the record's own
 * table, the rest hold its owned rows.
 */
#include "framework/FrmHistorial.h"

#include "platform/Application.h"
#include "platform/SysUtils.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using RecordHistory::Change;
using RecordRestore::DeletedRecord;

namespace {

QTreeWidget *Arbol(QWidget *parent, const QString &name, const QString &accessible, const QStringList &headers)
{
    auto *t = new QTreeWidget(parent);
    t->setObjectName(name);
    t->setAccessibleName(accessible);
    t->setHeaderLabels(headers);
    t->setAlternatingRowColors(true);
    // Lets Qt take one row's height for the rest, which keeps long histories quick but needs rows
    // of equal height.
    t->setUniformRowHeights(true);
    t->header()->setStretchLastSection(true);
    return t;
}

QLabel *Etiqueta(QWidget *parent, const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text, parent);
    // The buddy is what makes the label's & shortcut move the focus to the field.
    l->setBuddy(buddy);
    return l;
}

QString Momento(const QDateTime &when)
{
    // An invalid time becomes an empty cell.
    return when.isValid() ? DateTimeToStr(when) : QString();
}

// The values of a key other than the company's, as the user types them.
QStringList ValoresClave(const QString &key)
{
    // Parts COD_EMPR = 1 and CODIGO = 25 give just "25". The order of the key's columns is kept,
    // and BtnBuscarClick depends on it when it compares lists.
    QStringList out;
    for (const auto &[column, value] : RecordRestore::keyParts(key))
        if (column.compare(QLatin1String("COD_EMPR"), Qt::CaseInsensitive) != 0)
            out << value;
    return out;
}

} // namespace

TFrmHistorial::TFrmHistorial(QWidget *parent) : QDialog(parent)
{
    // The constructor only builds and connects the widgets, which Qt deletes through their
    // parents. No history is read until Cargar.
    setObjectName(QStringLiteral("FrmHistorial"));
    setWindowTitle(RecordRestore::windowTitle(QString(), QString()));
    resize(1000, 640);
    auto *root = new QVBoxLayout(this);

    LblRegistro = new QLabel(this);
    LblRegistro->setObjectName(QStringLiteral("LblRegistro"));
    QFont bold = LblRegistro->font();
    bold.setBold(true);
    LblRegistro->setFont(bold);
    root->addWidget(LblRegistro);

    PgcHistorial = new QTabWidget(this);
    PgcHistorial->setObjectName(QStringLiteral("PgcHistorial"));
    PgcHistorial->setAccessibleName(QStringLiteral("Páginas del historial"));
    root->addWidget(PgcHistorial, 1);

    // The changes.
    auto *cambios = new QWidget(PgcHistorial);
    cambios->setObjectName(QStringLiteral("TabCambios"));
    auto *cl = new QVBoxLayout(cambios);
    TrvCambios = Arbol(cambios, QStringLiteral("TrvCambios"), QStringLiteral("Cambios"),
                       {QStringLiteral("Fecha y hora"), QStringLiteral("Usuario"), QStringLiteral("Dirección"),
                        QStringLiteral("Operación"), QStringLiteral("Tabla"), QStringLiteral("Fila"),
                        QStringLiteral("Campo"), QStringLiteral("Antes"), QStringLiteral("Después")});
    cl->addWidget(TrvCambios);
    PgcHistorial->addTab(cambios, QStringLiteral("&Cambios"));

    // The record as it was.
    auto *antes = new QWidget(PgcHistorial);
    antes->setObjectName(QStringLiteral("TabComoEstaba"));
    auto *al = new QVBoxLayout(antes);
    auto *fila = new QHBoxLayout;
    DtpMomento = new QDateTimeEdit(antes);
    DtpMomento->setObjectName(QStringLiteral("DtpMomento"));
    DtpMomento->setAccessibleName(QStringLiteral("Fecha y hora"));
    DtpMomento->setCalendarPopup(true);
    DtpMomento->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    // Set before dateTimeChanged is connected further down, so DtpMomentoChange does not run on a
    // half-built dialog.
    DtpMomento->setDateTime(QDateTime::currentDateTime());
    fila->addWidget(Etiqueta(antes, QStringLiteral("El registro como estaba el &día"), DtpMomento));
    fila->addWidget(DtpMomento);
    fila->addStretch(1);
    al->addLayout(fila);
    LblComoEstaba = new QLabel(antes);
    LblComoEstaba->setObjectName(QStringLiteral("LblComoEstaba"));
    al->addWidget(LblComoEstaba);
    TrvComoEstaba = Arbol(antes, QStringLiteral("TrvComoEstaba"), QStringLiteral("El registro como estaba"),
                          {QStringLiteral("Campo"), QStringLiteral("Valor")});
    al->addWidget(TrvComoEstaba, 1);
    PgcHistorial->addTab(antes, QStringLiteral("Como &estaba"));

    // The deleted records.
    auto *borrados = new QWidget(PgcHistorial);
    borrados->setObjectName(QStringLiteral("TabBorrados"));
    auto *bl = new QVBoxLayout(borrados);
    auto *buscar = new QHBoxLayout;
    EdtClave = new QLineEdit(borrados);
    EdtClave->setObjectName(QStringLiteral("EdtClave"));
    EdtClave->setAccessibleName(QStringLiteral("Clave del registro borrado"));
    EdtClave->setPlaceholderText(QStringLiteral("Código del registro"));
    BtnBuscar = new QPushButton(QStringLiteral("&Buscar"), borrados);
    BtnBuscar->setObjectName(QStringLiteral("BtnBuscar"));
    BtnBuscar->setAutoDefault(false);
    buscar->addWidget(Etiqueta(borrados, QStringLiteral("C&lave"), EdtClave));
    buscar->addWidget(EdtClave);
    buscar->addWidget(BtnBuscar);
    buscar->addStretch(1);
    bl->addLayout(buscar);
    auto *partes = new QSplitter(Qt::Horizontal, borrados);
    TrvBorrados = Arbol(partes, QStringLiteral("TrvBorrados"), QStringLiteral("Registros borrados"),
                        {QStringLiteral("Registro"), QStringLiteral("Borrado el"), QStringLiteral("Por")});
    TrvBorrados->setRootIsDecorated(false);
    TrvUltimos = Arbol(partes, QStringLiteral("TrvUltimos"), QStringLiteral("Últimos valores"),
                       {QStringLiteral("Campo"), QStringLiteral("Último valor")});
    TrvUltimos->setRootIsDecorated(false);
    bl->addWidget(partes, 1);
    auto *grupo = new QGroupBox(QStringLiteral("Filas que tenía y se restauran con él"), borrados);
    grupo->setObjectName(QStringLiteral("GrpDetalles"));
    m_areaDetalles = grupo;
    // LlenarDetalles casts this layout back to QGridLayout without a check, so it must stay a
    // grid.
    new QGridLayout(grupo);
    bl->addWidget(grupo);
    auto *restaurar = new QHBoxLayout;
    BtnRestaurar = new QPushButton(QStringLiteral("&Restaurar"), borrados);
    BtnRestaurar->setObjectName(QStringLiteral("BtnRestaurar"));
    // Keeps the button from becoming the dialog's default one when it gets the focus, as Qt would
    // otherwise do.
    BtnRestaurar->setAutoDefault(false);
    BtnRestaurar->setEnabled(false);
    restaurar->addStretch(1);
    restaurar->addWidget(BtnRestaurar);
    bl->addLayout(restaurar);
    // This page has index 2, the number Cargar and BtnBuscarClick use to switch to it, so a tab
    // placed before it means changing both.
    PgcHistorial->addTab(borrados, QStringLiteral("&Borrados"));

    auto *pie = new QHBoxLayout;
    LblEstado = new QLabel(this);
    LblEstado->setObjectName(QStringLiteral("LblEstado"));
    LblEstado->setWordWrap(true);
    BtnCerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    BtnCerrar->setObjectName(QStringLiteral("BtnCerrar"));
    BtnCerrar->setDefault(true);
    pie->addWidget(LblEstado, 1);
    pie->addWidget(BtnCerrar);
    root->addLayout(pie);

    // Closing ends in reject(), while accept() is kept for a finished restore, so the dialog's
    // result tells the caller whether a record came back.
    connect(BtnCerrar, &QPushButton::clicked, this, &QDialog::reject);
    connect(DtpMomento, &QDateTimeEdit::dateTimeChanged, this,
            [this] { Application().guard([this] { DtpMomentoChange(); }, DtpMomento); });
    connect(BtnBuscar, &QPushButton::clicked, this,
            [this] { Application().guard([this] { BtnBuscarClick(); }, BtnBuscar); });
    connect(EdtClave, &QLineEdit::returnPressed, this,
            [this] { Application().guard([this] { BtnBuscarClick(); }, EdtClave); });
    connect(TrvBorrados, &QTreeWidget::currentItemChanged, this,
            [this] { Application().guard([this] { TrvBorradosSelect(); }, TrvBorrados); });
    connect(BtnRestaurar, &QPushButton::clicked, this,
            [this] { Application().guard([this] { BtnRestaurarClick(); }, BtnRestaurar); });
}

const THistoryTableInfo *TFrmHistorial::Tabla(const QString &table) const
{
    // Names are compared without regard to case. The pointer goes into Tablas and holds only while
    // that list is not changed; a table not listed gives null.
    for (const THistoryTableInfo &t : Tablas)
        if (t.table.compare(table, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QHash<QString, QString> TFrmHistorial::Etiquetas(const QString &table) const
{
    // A column the table does not label takes the label another table of
    // the screen gives it (the record's key columns in its rows, mostly).
    QHash<QString, QString> labels;
    // A later insert replaces an earlier one, so walking backwards lets the first tables win over
    // the last, and the table's own labels, inserted at the end, win over both.
    for (auto it = Tablas.rbegin(); it != Tablas.rend(); ++it)
        for (auto l = it->labels.begin(); l != it->labels.end(); ++l)
            labels.insert(l.key(), l.value());
    if (const THistoryTableInfo *t = Tabla(table))
        for (auto l = t->labels.begin(); l != t->labels.end(); ++l)
            labels.insert(l.key(), l.value());
    return labels;
}

QString TFrmHistorial::Leyenda(const QString &key) const
{
    // Without tables there are no labels to use, and front() on an empty list would be undefined,
    // so the raw key is shown.
    if (Tablas.empty())
        return key;
    return RecordRestore::keyCaption(key, Etiquetas(Tablas.front().table));
}

QString TFrmHistorial::FilaDe(const Change &change) const
{
    // A row of the record itself, or an owned row by its own key columns.
    if (change.key == m_key)
        return Leyenda(change.key);
    // With m_key "A", the key "A|B" is captioned from "B" alone. The bar is part of the test so
    // that a key "AB" is not taken for a row of "A".
    QString own = change.key;
    if (own.startsWith(m_key + QLatin1Char('|')))
        own = own.mid(m_key.size() + 1);
    return RecordRestore::keyCaption(own, Etiquetas(change.table));
}

void TFrmHistorial::Cargar(const QString &key)
{
    const QString screenTable = Tablas.empty() ? QString() : Tablas.front().table;
    // Here Leer gets the screen's table and no key; MostrarRegistro calls it the other way round,
    // with a key and no table, and sorts out the tables afterwards.
    m_deleted = Leer ? RecordRestore::deletedRecords(Leer(screenTable, QString())) : QList<DeletedRecord>();
    {
        // Clearing and filling the list can change its current item, which would run
        // TrvBorradosSelect and replace the record on show before the list is complete.
        const QSignalBlocker quiet(TrvBorrados);
        TrvBorrados->clear();
        for (const DeletedRecord &d : m_deleted) {
            auto *item = new QTreeWidgetItem(TrvBorrados, {Leyenda(d.key), Momento(d.when), d.user});
            // The raw key travels with the item because BorradoActual and the search need it, and
            // the visible caption may differ from it.
            item->setData(0, Qt::UserRole, d.key);
        }
        // Nothing starts out chosen, so a restore needs the user to pick a record first.
        TrvBorrados->setCurrentItem(nullptr);
        // The last column is left out because Arbol makes it stretch.
        for (int i = 0; i < TrvBorrados->columnCount() - 1; ++i)
            TrvBorrados->resizeColumnToContents(i);
    }
    BtnRestaurar->setEnabled(false);
    BtnRestaurar->setToolTip(PuedeRestaurar ? QString() : RecordRestore::restoreRefusedHint());
    MostrarRegistro(key);
    // With no record there is nothing to see on the first two pages, so the dialog opens on the
    // deleted ones.
    if (key.isEmpty())
        PgcHistorial->setCurrentIndex(2);
}

void TFrmHistorial::MostrarRegistro(const QString &key)
{
    // Must be set before the fill methods run: FilaDe and LlenarComoEstaba read m_key and
    // m_changes, not a parameter.
    m_key = key;
    m_changes = Leer && !key.isEmpty() ? Leer(QString(), key) : QList<Change>();
    // Newest first, by change number and not by time, so changes made within the same second still
    // have a definite order. The search for a delete below stops at the first one it meets and
    // counts on this order to get the latest.
    std::sort(m_changes.begin(), m_changes.end(), [](const Change &a, const Change &b) { return a.number > b.number; });
    const QString caption = key.isEmpty() ? QString() : Leyenda(key);
    setWindowTitle(RecordRestore::windowTitle(Pantalla, caption));
    LblRegistro->setText(key.isEmpty() ? QStringLiteral("Ningún registro elegido: busque uno borrado por su clave o "
                                                        "elíjalo en la página de borrados.")
                                       : QStringLiteral("Registro: %1").arg(caption));
    LlenarCambios();
    // "As it was" starts at the record's last moment: now, or just before
    // its delete.
    QDateTime momento = QDateTime::currentDateTime();
    const QString screenTable = Tablas.empty() ? QString() : Tablas.front().table;
    for (const Change &c : RecordRestore::ofTable(m_changes, screenTable))
        if (c.key == key && c.operation == QLatin1Char('D')) {
            // A record deleted at 10:15:30 is shown as of 10:15:29, before the delete took effect.
            momento = c.when.addSecs(-1);
            break;
        }
    {
        // Setting the time would otherwise fill the page through the signal and again below. The
        // direct call is still needed, because Qt sends no signal when the time stays the same.
        const QSignalBlocker quiet(DtpMomento);
        DtpMomento->setDateTime(momento);
    }
    LlenarComoEstaba();
}

void TFrmHistorial::LlenarCambios()
{
    TrvCambios->clear();
    // Each change gets exactly one top-level item, in the order of m_changes. The loop that
    // expands them pairs the two by index, so a change skipped or sorted here would open the wrong
    // rows.
    for (const Change &c : m_changes) {
        const THistoryTableInfo *t = Tabla(c.table);
        // A table that is not in Tablas appears under its raw name.
        auto *item = new QTreeWidgetItem(TrvCambios, {Momento(c.when), c.user, c.address,
                                                      RecordRestore::operationText(c.operation),
                                                      t ? t->caption : c.table, FilaDe(c)});
        // The six empty texts put label, before and after in columns 7 to 9, under their own
        // headers.
        for (const RecordHistory::FieldChange &f : RecordHistory::differences(c, Etiquetas(c.table)))
            new QTreeWidgetItem(item, {QString(), QString(), QString(), QString(), QString(), QString(), f.label,
                                       f.before, f.after});
    }
    // The edits open, each with its few fields; a creation or a delete (every
    // field of the row) opens on demand.
    for (int i = 0; i < TrvCambios->topLevelItemCount(); ++i)
        TrvCambios->topLevelItem(i)->setExpanded(m_changes.at(i).operation == QLatin1Char('U'));
    for (int i = 0; i < TrvCambios->columnCount() - 1; ++i) {
        TrvCambios->resizeColumnToContents(i);
        // Capped at 240 pixels so that one long value does not push the other columns out of view.
        TrvCambios->setColumnWidth(i, std::min(TrvCambios->columnWidth(i), 240));
    }
}

QTreeWidgetItem *TFrmHistorial::Valores(QTreeWidgetItem *parent, const QString &table, const QVariantMap &values)
{
    const QHash<QString, QString> labels = Etiquetas(table);
    // A QVariantMap is walked in key order, so fields come sorted by column name, not by label. A
    // column without a label shows its name.
    for (auto it = values.begin(); it != values.end(); ++it)
        new QTreeWidgetItem(parent, {labels.value(it.key(), it.key()), RecordHistory::valueText(it.value())});
    return parent;
}

void TFrmHistorial::DtpMomentoChange()
{
    LlenarComoEstaba();
}

void TFrmHistorial::LlenarComoEstaba()
{
    TrvComoEstaba->clear();
    if (m_key.isEmpty()) {
        LblComoEstaba->clear();
        return;
    }
    const QDateTime momento = DtpMomento->dateTime();
    const QString screenTable = Tablas.empty() ? QString() : Tablas.front().table;
    const QVariantMap row = RecordHistory::asItWas(RecordRestore::ofTable(m_changes, screenTable), m_key, momento);
    // An empty map stands for a record that did not exist at that moment, so the page shows only
    // the message.
    if (row.isEmpty()) {
        LblComoEstaba->setText(RecordRestore::notThenText());
        return;
    }
    LblComoEstaba->setText(QStringLiteral("%1 el %2").arg(Leyenda(m_key), Momento(momento)));
    auto *own = new QTreeWidgetItem(TrvComoEstaba, {Tablas.empty() ? QString() : Tablas.front().caption});
    Valores(own, Tablas.empty() ? QString() : Tablas.front().table, row);
    // The rows the record owned then, table by table.
    for (std::size_t i = 1; i < Tablas.size(); ++i) {
        // Index 0 is the record's own table, shown above, so owned rows start at 1. A row can have
        // several changes, so distinct keys are gathered first and each row is then rebuilt once.
        const QList<Change> changes = RecordRestore::ofTable(m_changes, Tablas[i].table);
        QStringList keys;
        for (const Change &c : changes)
            if (!keys.contains(c.key))
                keys << c.key;
        std::sort(keys.begin(), keys.end());
        QTreeWidgetItem *tabla = nullptr;
        for (const QString &k : keys) {
            const QVariantMap values = RecordHistory::asItWas(changes, k, momento);
            // The row did not exist at that moment: not yet created, or already deleted.
            if (values.isEmpty())
                continue;
            // The heading is made on the first row found, so a table without rows at that moment
            // does not appear.
            if (!tabla)
                tabla = new QTreeWidgetItem(TrvComoEstaba, {Tablas[i].caption});
            // FilaDe reads only the key and the table of a change, so this bare one is enough to
            // caption the row.
            Change probe;
            probe.key = k;
            probe.table = Tablas[i].table;
            Valores(new QTreeWidgetItem(tabla, {FilaDe(probe)}), Tablas[i].table, values);
        }
    }
    TrvComoEstaba->expandAll();
    TrvComoEstaba->resizeColumnToContents(0);
}

void TFrmHistorial::BtnBuscarClick()
{
    const QString typed = EdtClave->text().trimmed();
    if (typed.isEmpty())
        return;
    static const QRegularExpression separators(QStringLiteral("[\\s,;|]+"));
    // "CODIGO=25, 7" splits into "CODIGO=25" and "7"; keeping what follows the last "=" leaves
    // "25" and "7".
    QStringList values = typed.split(separators, Qt::SkipEmptyParts);
    for (QString &v : values)
        v = v.section(QLatin1Char('='), -1);
    for (int i = 0; i < TrvBorrados->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = TrvBorrados->topLevelItem(i);
        const QString key = item->data(0, Qt::UserRole).toString();
        // Matches either the whole raw key or its values without the company, in key order and
        // with exact case. The first match in the list is taken.
        if (key == typed || ValoresClave(key) == values) {
            PgcHistorial->setCurrentIndex(2);
            // Making the item current fires currentItemChanged, and through it TrvBorradosSelect
            // loads the record. If it was current already, nothing is reloaded.
            TrvBorrados->setCurrentItem(item);
            LblEstado->clear();
            return;
        }
    }
    LblEstado->setText(RecordRestore::notFoundText(typed));
}

const DeletedRecord *TFrmHistorial::BorradoActual() const
{
    QTreeWidgetItem *item = TrvBorrados->currentItem();
    if (!item)
        return nullptr;
    // Looked up by key and not by row, so it does not depend on the list's order. The pointer goes
    // into m_deleted and holds until Cargar replaces that list.
    const QString key = item->data(0, Qt::UserRole).toString();
    for (const DeletedRecord &d : m_deleted)
        if (d.key == key)
            return &d;
    return nullptr;
}

void TFrmHistorial::TrvBorradosSelect()
{
    const DeletedRecord *d = BorradoActual();
    if (!d) {
        BtnRestaurar->setEnabled(false);
        return;
    }
    // The order matters: MostrarRegistro loads the m_changes that deletedWith reads, and
    // LlenarDetalles counts the m_deletedRows set from it.
    MostrarRegistro(d->key);
    m_deletedRows = RecordRestore::deletedWith(m_changes, d->key);
    LlenarUltimos();
    LlenarDetalles();
    BtnRestaurar->setEnabled(PuedeRestaurar);
}

void TFrmHistorial::LlenarUltimos()
{
    TrvUltimos->clear();
    const DeletedRecord *d = BorradoActual();
    if (!d)
        return;
    const QHash<QString, QString> labels = Etiquetas(Tablas.empty() ? QString() : Tablas.front().table);
    for (auto it = d->values.begin(); it != d->values.end(); ++it)
        new QTreeWidgetItem(TrvUltimos, {labels.value(it.key(), it.key()), RecordHistory::valueText(it.value())});
    TrvUltimos->resizeColumnToContents(0);
}

void TFrmHistorial::LlenarDetalles()
{
    // Deleting a check box also takes it out of the layout and ends its connections, so nothing
    // else needs undoing before the new ones are made.
    qDeleteAll(ChkDetalles);
    ChkDetalles.clear();
    auto *layout = static_cast<QGridLayout *>(m_areaDetalles->layout());
    constexpr int kPorFila = 4;
    QHash<QString, QCheckBox *> porTabla;
    for (std::size_t i = 1; i < Tablas.size(); ++i) {
        const THistoryTableInfo &t = Tablas[i];
        const auto rows = std::count_if(m_deletedRows.begin(), m_deletedRows.end(), [&](const Change &c) {
            return c.table.compare(t.table, Qt::CaseInsensitive) == 0;
        });
        // A table gets a box only if rows of it were deleted with the record.
        if (rows == 0)
            continue;
        auto *chk = new QCheckBox(RecordRestore::detailChoice(t.caption, int(rows)), m_areaDetalles);
        chk->setObjectName(QStringLiteral("ChkDetalle") + t.table.toUpper());
        chk->setProperty("tabla", t.table.toUpper());
        chk->setChecked(true);
        chk->setEnabled(PuedeRestaurar);
        // Four boxes to a row, placed by the count before this one is added: the sixth sees 5 and
        // goes to row 1, column 1.
        layout->addWidget(chk, int(ChkDetalles.size()) / kPorFila, int(ChkDetalles.size()) % kPorFila);
        ChkDetalles << chk;
        // The map holds only tables already passed, so an owner must come before its dependants in
        // Tablas to be found. If the owner has no box, this one stands on its own.
        porTabla.insert(t.table.toUpper(), chk);
        // Rows of a table hanging from another go only with their owners.
        if (QCheckBox *owner = porTabla.value(t.parentTable.toUpper())) {
            chk->setEnabled(PuedeRestaurar && owner->isChecked());
            // With chk as context, the connection ends when either box is deleted. Clearing the
            // owner also clears this box, which passes the change on to its own dependants;
            // ticking the owner again enables this box but does not tick it.
            connect(owner, &QCheckBox::toggled, chk, [chk, this](bool on) {
                chk->setEnabled(PuedeRestaurar && on);
                if (!on)
                    chk->setChecked(false);
            });
        }
    }
    m_areaDetalles->setVisible(!ChkDetalles.isEmpty());
}

void TFrmHistorial::BtnRestaurarClick()
{
    const DeletedRecord *d = BorradoActual();
    // Repeats the conditions behind the button's state, and also covers a missing Restaurar, which
    // could not be called.
    if (!d || !PuedeRestaurar || !Restaurar)
        return;
    QStringList tables;
    for (QCheckBox *chk : std::as_const(ChkDetalles))
        if (chk->isChecked() && chk->isEnabled())
            tables << chk->property("tabla").toString();
    QString caption;
    try {
        // Receives the deleted rows whole, along with the chosen tables in upper case. That list
        // names owned tables only, never the record's own, which has no check box.
        caption = Restaurar(d->key, m_deletedRows, tables);
    } catch (...) {
        // Part of the record may be back already: the window closes rather
        // than offer the same record again; its error is shown as any other.
        reject();
        throw;
    }
    LblEstado->setText(RecordRestore::restoredText(caption));
    accept();
}

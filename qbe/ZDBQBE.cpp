/*
 * Runs query by example on one client dataset from a toolbar button. The first click prepares the
 * field records if Inicializar has not; each click then shows the modal dialog and, on acceptance,
 * passes the resulting fragment to Kquery or KqueryJoin. Both start again from the statement kept
 * in FSQLOrigLines, so the criteria of one query do not pile up on the next, and both end in
 * Abrir. The analysis, the field records and the filter values stay in the button between clicks.
 */
#include "qbe/ZDBQBE.h"

#include "controls/ResourceIcons.h"
#include "data/DBClient.h"
#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "qbe/QbeAnalysis.h"
#include "qbe/QbeSql.h"
#include "qbe/UGNDLG.h"

#include <QStyle>

#include <memory>

using namespace qbe;

namespace {

// Whatever is neither one of these text types nor one of these date types falls to "I", including
// a type that has no case here.
QString typeLetter(TFieldType type)
{
    switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
        return QStringLiteral("S");
    case TFieldType::ftDate:
    case TFieldType::ftDateTime:
        return QStringLiteral("D");
    default:
        return QStringLiteral("I");
    }
}

QbeFieldKind kindOf(TFieldKind kind)
{
    switch (kind) {
    case fkCalculated:
        return QbeFieldKind::Calculated;
    case fkLookup:
        return QbeFieldKind::Lookup;
    case fkData:
        break;
    }
    return QbeFieldKind::Data;
}

} // namespace

TZSDBQbe::TZSDBQbe(QWidget *parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("ZSDBQbe"));
    QIcon icon = ZeltaIcon(QStringLiteral("QBE"));
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("edit-find"), style()->standardIcon(QStyle::SP_FileDialogContentsView));
    setIcon(icon);
    setIconSize(QSize(20, 20));
    setAutoRaise(true);
    setFixedSize(28, 28);
    setToolTip(QStringLiteral("Query By Example"));
    setAccessibleName(QStringLiteral("Query By Example"));
    connect(this, &QToolButton::clicked, this, [this] { Application().guard([this] { Click(); }, this); });
}

TZSDBQbe::~TZSDBQbe() = default;

// Looked up on each call, since window() gives the top-level widget the button sits in at that
// moment, or the button itself when it has no parent.
QWidget *TZSDBQbe::Owner() const
{
    return FOwner ? FOwner : window();
}

TClientDataSet &TZSDBQbe::DataSetChecked() const
{
    if (!FDataset)
        throw Exception(QStringLiteral(" Error en parametrizaci\u00f3n de componente [%1] dataset no definido ")
                            .arg(objectName()));
    return *FDataset;
}

void TZSDBQbe::AnalizarSQL(const QString &commandText)
{
    // The alias flag, once found, stays until the next Inicializar.
    const bool hadAlias = FInfo.FExAlias;
    FInfo = qbe::AnalizarSQL(commandText);
    FInfo.FExAlias = FInfo.FExAlias || hadAlias;
}

void TZSDBQbe::ConstruirCampos()
{
    TClientDataSet &ds = DataSetChecked();
    // With FRefrescar the analysis is left to Kquery and KqueryJoin, and the fields are built from
    // what FInfo holds at this point.
    if (!FRefrescar)
        AnalizarSQL(ds.CommandText());
    QList<QbeDatasetField> fields;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const TField &f = ds.Field(i);
        fields << QbeDatasetField{f.FieldName(), typeLetter(f.DataType()), f.DisplayLabel(), f.Visible(),
                                  kindOf(f.FieldKind())};
    }
    QbeBuildOptions options;
    options.refrescar = FRefrescar;
    options.auditor = FAuditorFlag;
    FCampos = qbe::ConstruirCampos(fields, FInfo, FCamposExcluir, options);
}

void TZSDBQbe::Inicializar(bool Auditor)
{
    TClientDataSet &ds = DataSetChecked();
    FAuditorFlag = Auditor;
    // Cleared first because AnalizarSQL carries an alias flag that is already set into the new
    // analysis.
    FInfo.FExJoin = false;
    FInfo.FExAlias = false;
    ConstruirCampos();
    FSQLOrigLines = QStringList{ds.CommandText()};
    FInicializado = true;
}

void TZSDBQbe::Click()
{
    // The handler runs before the dataset is checked and FCodEmpr is read, so it can still set
    // either for this click.
    if (OnClick)
        OnClick(this);
    TClientDataSet &ds = DataSetChecked();
    if (!FInicializado) {
        ConstruirCampos();
        FSQLOrigLines = QStringList{ds.CommandText()};
        FInicializado = true;
    }
    const int where = WhereFlag(FCodEmpr, Tag);
    FTabla = FInfo.GStTabEmpr.left(kMaxText);

    QString fragment;
    bool accepted = false;
    {
        // The dialog lives only in this block, so it is destroyed before the dataset is closed and
        // reopened.
        const auto dialog = std::make_unique<TZQBE>(Owner());
        accepted = dialog->FboGn_LlamarQBE(FInfo.FBoBiEmple, FInfo.FBoNmContr, FPermiteFiltro, FTabla, FFiltros,
                                           FCampos, gSiCantCampos(), where, fragment, FRestingir ? 1 : 0,
                                           FPregTodo ? 1 : 0, FFormatoFecha);
    }
    // Cancelling leaves the dataset as it was, although FFiltros has already been copied back.
    if (!accepted)
        return;
    if (NeedsJoin(FFiltros))
        KqueryJoin(fragment);
    else
        Kquery(fragment);
}

// Works from FSQLOrigLines, so Inicializar or a first click has to come before it; until then the
// base statement is empty.
void TZSDBQbe::Kquery(const QString &pStConsulta)
{
    TClientDataSet &ds = DataSetChecked();
    const QString base = FSQLOrigLines.join(QLatin1Char('\n'));
    if (FRefrescar)
        AnalizarSQL(base);
    // A bad company code is refused before the dataset is closed.
    const QString statement = KquerySqlBase(base, FInfo, FCodEmpr, Tag);
    ds.Close();
    ds.SetCommandText(QString());
    ds.SetCommandText(statement);
    if (OnSetupParametros)
        OnSetupParametros();
    // The text is read back from the dataset, so what the handler changed in it is kept when the
    // criteria are added.
    ds.SetCommandText(KqueryFinish(ds.CommandText(), pStConsulta));
    Abrir();
    // Covers a dataset that has fields only once it is open: its records are built after the first
    // open.
    if (FRefrescar && FCampos.isEmpty())
        ConstruirCampos();
}

void TZSDBQbe::KqueryJoin(const QString &pStConsulta)
{
    TClientDataSet &ds = DataSetChecked();
    const QString base = FSQLOrigLines.join(QLatin1Char('\n'));
    if (FRefrescar)
        AnalizarSQL(base);
    // Bad filter values and a base statement with its own WHERE are refused
    // before the dataset is closed.
    const QbeJoinStatement join = KqueryJoinBase(base, FInfo, FCodEmpr, Tag, FFiltros, FCampos);
    ds.Close();
    ds.SetCommandText(QString());
    ds.SetCommandText(join.commandText);
    if (OnSetupParametros)
        OnSetupParametros();
    ds.SetCommandText(KqueryJoinFinish(join, ds.CommandText(), pStConsulta));
    Abrir();
}

// Callers have run DataSetChecked, so FDataset is not null here. A database error is kept in
// FMensaje and raised as an Exception with the full statement added; other exceptions pass
// unchanged.
void TZSDBQbe::Abrir()
{
    TClientDataSet &ds = *FDataset;
    try {
        ds.Open();
    } catch (const EDatabaseError &error) {
        FMensaje = error.message() + QLatin1Char('\r') + QStringLiteral("Criterio de Busqueda :") +
                   QLatin1Char('\r') + ds.CommandText();
        throw Exception(FMensaje);
    }
}

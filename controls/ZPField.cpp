/*
 * Implements a lookup button that can also check what is typed into a dataset field.
 * Conectar_Eventos gives each button with Validate set a slot in a shared registry, writes the
 * slot number into the Tag of its first target field and replaces that field's handlers with
 * ValidarValor. When the field is validated, the tag leads back to the button, which queries for
 * the value and either refuses it or runs the saved handlers. Connecting must therefore come
 * before any checking.
 */
#include "controls/ZPField.h"

#include "controls/CaptureService.h"
#include "controls/ResourceIcons.h"
#include "data/USClientDataSet.h"
#include "platform/Exceptions.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QPointer>
#include <QSet>
#include <QStyle>

#include <array>
#include <cmath>
#include <memory>

namespace {

// The registry of watched buttons: slot 0 is never used.
std::array<QPointer<TZPField>, TZPField::kMaxLupas + 1> g_lupas;
// Number of the last slot handed out, counted from 1, so a tag of 0 leads to no button.
int g_contador = 0;
// Set while a refused value is being cleared: the validation that clearing
// runs must not call the field's own handlers.
bool g_limpiando = false;

// The one dataset every validation query runs on (the scratch provider).
SClientDataSet &ConsultaValidacion()
{
    // Built on first use and then shared by every button, so a check must close it before any code
    // runs that could start another check.
    static const std::unique_ptr<SClientDataSet> ds = [] {
        auto d = std::make_unique<SClientDataSet>();
        d->SetName(QStringLiteral("QryZPFieldValida"));
        d->SetProviderName(QStringLiteral("DtsPTemporal"));
        return d;
    }();
    return *ds;
}

void MensajeError(const QString &text)
{
    Prompt::message(QString(), text, TMsgDlgType::Error, mbOK);
}

// These types are written as quoted literals in the validation condition; dates and times go in as
// the field's own text.
bool EsTextoOFecha(TFieldType t)
{
    switch (t) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
    case TFieldType::ftMemo:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
        return true;
    default:
        return false;
    }
}

bool EsReal(TFieldType t)
{
    return t == TFieldType::ftFloat || t == TFieldType::ftCurrency || t == TFieldType::ftBCD;
}

// A number as SQL reads it, whatever the decimal separator of the settings.
QString NumeroSql(double v)
{
    // Below 9.0e15 a double still holds whole numbers exactly and fits a qint64, so 12.0 gives
    // "12" with no exponent. Other values get 17 significant digits, enough to read back the same
    // double: 0.1 gives "0.10000000000000001".
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.0e15)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 17);
}

const QString kNoAliasPunto = QStringLiteral(" caracter [.] no valido en propiedad [AliasName] ");

} // namespace

TZPField::TZPField(QWidget *parent) : QToolButton(parent), FTitulo(QStringLiteral(" Lista de Valores "))
{
    QIcon icon = ZeltaIcon(QStringLiteral("ZPFIELD"));
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("edit-find"), style()->standardIcon(QStyle::SP_FileDialogContentsView));
    setIcon(icon);
    setIconSize(QSize(16, 16));
    setAutoRaise(true);
    resize(24, 21);
    setToolTip(tr("Lista de valores"));
    setAccessibleName(tr("Lista de valores"));
    connect(this, &QToolButton::clicked, this, [this] { Application().guard([this] { Click(); }, this); });
}

TZPField::~TZPField()
{
    // A QPointer empties itself only when the base destructors run. Clearing the slot here keeps
    // Registrado from returning a button whose own members are already destroyed.
    for (QPointer<TZPField> &slot : g_lupas)
        if (slot == this)
            slot = nullptr;
}

QString TZPField::Nombre() const
{
    return objectName();
}

// Empties only the statement and the lists; the dataset, the alias, the lookup field and the saved
// handlers stay as they are.
void TZPField::Inicializar()
{
    FSQL.clear();
    FValores.clear();
    FVariables.clear();
    FDestino.clear();
    FTitulos.clear();
}

void TZPField::Click()
{
    if (OnClick)
        OnClick(this);
}

bool TZPField::Capturar()
{
    ICaptureService *service = CaptureService::Current();
    if (!service)
        throw Exception(QStringLiteral(" Error no hay dialogo de captura disponible para [%1] ").arg(Nombre()));
    return service->CapturarZPField(*this);
}

// --- configuration check -------------------------------------------------------

bool TZPField::ValidarParametros()
{
    // Stops at the first problem, shows it and returns false. Conectar_Eventos relies on a true
    // result: it then takes the first target and dereferences its field without checking again.
    const QString nombre = Nombre();
    const QString enParam = QStringLiteral(" Error en parametrizaci\u00f3n de componente [") + nombre + QStringLiteral("] ");
    if (FDataBaseName.trimmed().isEmpty()) {
        MensajeError(QStringLiteral(" Error pendiente definir nombre de base de datos en [") + nombre
                     + QStringLiteral("]"));
        return false;
    }
    if (!FDataSet) {
        MensajeError(QStringLiteral(" Error pendiente definir query destino en [") + nombre + QStringLiteral("]"));
        return false;
    }
    if (FVariables.size() != FDestino.size()) {
        MensajeError(enParam + QStringLiteral("n\u00famero de campos en variables y destino deben ser iguales "));
        return false;
    }
    // The sizes are equal by now, so testing one list covers both.
    if (FVariables.isEmpty()) {
        MensajeError(enParam + QStringLiteral("campos en variables y destino no definidos "));
        return false;
    }
    for (const QString &item : FDestino) {
        const QString campo = item.trimmed();
        if (!FDataSet->FindField(campo)) {
            MensajeError(enParam + QLatin1Char('\r') + QStringLiteral(" el campo [") + campo
                         + QStringLiteral("] no fue encontrado en query [") + FDataSet->Name() + QStringLiteral("]"));
            return false;
        }
    }
    // CondicionValidacion adds the dot between alias and column itself, so the alias must come
    // without one.
    if (!FAliasField.trimmed().isEmpty() && FAliasField.contains(QLatin1Char('.'))) {
        MensajeError(enParam + QLatin1Char('\r') + kNoAliasPunto);
        return false;
    }
    return true;
}

// --- validation mode -------------------------------------------------------------

int TZPField::Registrados()
{
    return g_contador;
}

TZPField *TZPField::Registrado(int slot)
{
    if (slot < 1 || slot > kMaxLupas)
        return nullptr;
    return g_lupas[std::size_t(slot)];
}

void TZPField::Conectar_Eventos()
{
    Conectar_Eventos(QApplication::topLevelWidgets());
}

// Rebuilds the registry from nothing, so slot numbers may change from one call to the next; the
// tags are rewritten along with them.
void TZPField::Conectar_Eventos(const QList<QWidget *> &forms)
{
    g_contador = 0;
    for (QPointer<TZPField> &slot : g_lupas)
        slot = nullptr;
    // A window inside another one is reached from both: each button once.
    QSet<TZPField *> vistos;
    for (QWidget *form : forms) {
        if (!form)
            continue;
        for (TZPField *lupa : form->findChildren<TZPField *>()) {
            if (!lupa->Validate() || vistos.contains(lupa))
                continue;
            vistos.insert(lupa);
            // A badly configured button ends the application, but the loop goes on, so the
            // remaining buttons still report their own errors.
            if (!lupa->ValidarParametros()) {
                Application().Terminate();
                continue;
            }
            ++g_contador;
            if (g_contador > kMaxLupas) {
                MensajeError(QStringLiteral(" Error se ha superado el m\u00e1ximo n\u00famero \r de componentes lupa "
                                            "por aplicaci\u00f3n [")
                             + QString::number(kMaxLupas) + QStringLiteral("]"));
                Application().Terminate();
                continue;
            }
            TField &campo = *lupa->DataSet()->FindField(lupa->Destino().at(0).trimmed());
            // A button watched already keeps the handlers it saved the first
            // time: saving again would save its own check as the field's.
            if (!lupa->FConectado) {
                lupa->FOnValidate = campo.OnValidate;
                lupa->FOnChange = campo.OnChange;
                lupa->FConectado = true;
            }
            campo.SetTag(g_contador);
            // The saved OnChange is run by EjecutarEventosGuardados once the value has passed, so
            // it must not stay on the field as well.
            campo.OnChange = nullptr;
            campo.OnValidate = [](TField &f) { TZPField::ValidarValor(f); };
            g_lupas[std::size_t(g_contador)] = lupa;
        }
    }
}

// OnValidate goes first: if it throws, the value is refused and OnChange does not run.
void TZPField::EjecutarEventosGuardados(TField &field)
{
    // Copies: a handler may reconfigure the button.
    const TFieldNotifyEvent onValidate = FOnValidate;
    const TFieldNotifyEvent onChange = FOnChange;
    if (onValidate)
        onValidate(field);
    if (onChange)
        onChange(field);
}

// Compares only the first entry of FVariables. With column COD, alias c and the text O'Neil the
// result is " c.COD = 'O''Neil' "; without an alias the column stands alone.
QString TZPField::CondicionValidacion(const TField &field) const
{
    const QString columna = FVariables.value(0).trimmed();
    const QString alias = FAliasField.trimmed();
    const QString calificada = alias.isEmpty() ? columna : alias + QLatin1Char('.') + columna;
    QString valor;
    if (EsTextoOFecha(field.DataType())) {
        // A text literal with its quotes doubled: the typed text never
        // becomes part of the statement.
        QString texto = field.AsString();
        texto.replace(QLatin1Char('\''), QStringLiteral("''"));
        valor = QLatin1Char('\'') + texto + QLatin1Char('\'');
    } else if (EsReal(field.DataType())) {
        valor = NumeroSql(field.AsFloat());
    } else {
        valor = field.AsString();
    }
    return QLatin1Char(' ') + calificada + QStringLiteral(" = ") + valor + QLatin1Char(' ');
}

// Puts the condition right after the first WHERE found, in any case, so what followed stays joined
// by "and": "where a = 1" with " COD = 7 " becomes "where COD = 7  and  a = 1". Without a WHERE a
// new last line is added.
void TZPField::InsertarCondicion(QStringList &sql, const QString &condicion)
{
    static const QString where = QStringLiteral("WHERE");
    for (QString &linea : sql) {
        const int pos = linea.indexOf(where, 0, Qt::CaseInsensitive);
        if (pos >= 0) {
            linea.insert(pos + int(where.size()), condicion + QStringLiteral(" and "));
            return;
        }
    }
    sql.append(QStringLiteral("WHERE ") + condicion);
}

void TZPField::ValidarValor(TField &field)
{
    const int tag = field.Tag();
    // Tags from kTagCaptura up carry the slot as an offset: kTagCaptura + 3 means slot 3, and no
    // query is run.
    if (tag >= kTagCaptura) {
        // Written by a pick: already one of the query's rows.
        if (TZPField *lupa = Registrado(tag - kTagCaptura))
            lupa->EjecutarEventosGuardados(field);
        return;
    }
    TZPField *lupa = Registrado(tag);
    if (!lupa)
        return;
    // An empty value is accepted without a query, and the looked-up value goes with it.
    if (field.IsNull()) {
        lupa->FLookUpValue.clear();
        if (!g_limpiando)
            lupa->EjecutarEventosGuardados(field);
        return;
    }
    lupa->ValidarConsulta(field);
}

void TZPField::ValidarConsulta(TField &field)
{
    // Runs before the condition is inserted, so the condition lands in the statement this handler
    // leaves.
    if (AssignSQL)
        AssignSQL(this);
    InsertarCondicion(FSQL, CondicionValidacion(field));

    SClientDataSet &consulta = ConsultaValidacion();
    bool vacia = true;
    bool tieneColumna = false;
    QString valorLookUp;
    consulta.Close();
    consulta.SetRemoteServer(FServidor);
    try {
        consulta.SetCommandText(TStrings::TextOf(FSQL));
        consulta.Open();
        consulta.First();
        vacia = consulta.IsEmpty();
        if (!vacia && !FLookUpField.isEmpty()) {
            if (TField *columna = consulta.FindField(FLookUpField.trimmed())) {
                tieneColumna = true;
                valorLookUp = columna->IsNull() ? QString() : columna->AsString();
            }
        }
    } catch (...) {
        consulta.Close();
        throw;
    }
    // The lookup value was copied out above because the row is gone after this. Closing now also
    // lets a saved handler write to another watched field, whose check reuses this dataset.
    consulta.Close();

    if (vacia) {
        MensajeError(QStringLiteral(" Valor para campo [") + field.DisplayLabel() + QStringLiteral("] no valido "));
        if (!FAbortOnError) {
            // Clear comes back into ValidarValor with a null value, which would run the saved
            // handlers. The flag is shared by all buttons, so it must be reset on the exception
            // path too, or handlers would stay silent for every emptied field.
            g_limpiando = true;
            try {
                field.Clear();
            } catch (...) {
                g_limpiando = false;
                throw;
            }
            g_limpiando = false;
        }
        // Leaves before the saved handlers, so they are not run for a refused value. With
        // FAbortOnError the field has not been cleared here.
        Abort();
    }

    if (FLookUpField.isEmpty()) {
        FLookUpValue.clear();
    } else if (tieneColumna) {
        FLookUpValue = valorLookUp;
    } else {
        // The value itself was found, so a missing lookup column is only reported and the saved
        // handlers still run.
        MensajeError(QStringLiteral(" Error de parametrizaci\u00f3n de componente [") + Nombre()
                     + QStringLiteral("] campo LookUpField [") + FLookUpField
                     + QStringLiteral("] no encontrado en query de consulta "));
    }
    EjecutarEventosGuardados(field);
}

#pragma once
// TZPField: the magnifier button beside an edit field. It carries the whole
// description of one list of values: the query that lists the candidates,
// the titles of its columns, which columns of the chosen row are taken and
// which fields of which dataset receive them. The owner's click handler fills
// in the query and hands the button to the capture dialog (Capturar), which
// shows the list and writes the chosen row back.
//
// In validation mode (Validate, set up once by Conectar_Eventos) the button
// also checks what the user types into its first destination field: the
// same query restricted to the typed value must return a row, or the value
// is refused. Watched buttons sit in a registry of 30 slots; the slot number
// is kept in the Tag of the watched field, and a value written by a pick
// carries 1000 more, so that it is let through unchecked.

#include "data/DB.h"
#include "platform/Application.h"

#include <QList>
#include <QStringList>
#include <QToolButton>

class TCustomRemoteServer;

class TZPField : public QToolButton {
    Q_OBJECT
public:
    explicit TZPField(QWidget *parent = nullptr);
    ~TZPField() override;

    // Number of slots of the registry of watched buttons.
    static constexpr int kMaxLupas = 30;
    // What a pick adds to the watched field's Tag while it writes the value.
    static constexpr int kTagCaptura = 1000;

    // --- properties ------------------------------------------------------------
    // The lookup query, one line per item (rebuilt by the owner before each use).
    QStringList &SQL() { return FSQL; }
    const QStringList &SQL() const { return FSQL; }
    void SetSQL(const QStringList &lines) { FSQL = lines; }
    // Columns of the query taken from the chosen row, in order.
    QStringList &Variables() { return FVariables; }
    const QStringList &Variables() const { return FVariables; }
    void SetVariables(const QStringList &lines) { FVariables = lines; }
    // Fields of DataSet receiving them: item i receives column Variables[i].
    QStringList &Destino() { return FDestino; }
    const QStringList &Destino() const { return FDestino; }
    void SetDestino(const QStringList &lines) { FDestino = lines; }
    // Output of a pick: the chosen row's values of the Variables columns.
    QStringList &Valores() { return FValores; }
    const QStringList &Valores() const { return FValores; }
    void SetValores(const QStringList &lines) { FValores = lines; }
    // Caption of the list window.
    const QString &Titulo() const { return FTitulo; }
    void SetTitulo(const QString &titulo) { FTitulo = titulo; }
    // Titles of the query's columns, in column order; empty: the column names.
    QStringList &Titulos() { return FTitulos; }
    const QStringList &Titulos() const { return FTitulos; }
    void SetTitulos(const QStringList &lines) { FTitulos = lines; }
    // The dataset that receives the values (a reference only).
    TDataSet *DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet *dataSet) { FDataSet = dataSet; }
    // The application-server connection the query runs on (a reference only).
    TCustomRemoteServer *Servidor() const { return FServidor; }
    void SetServidor(TCustomRemoteServer *servidor) { FServidor = servidor; }
    const QString &DataBaseName() const { return FDataBaseName; }
    void SetDataBaseName(const QString &name) { FDataBaseName = name; }
    // Alias that qualifies the first Variables column in validation mode.
    const QString &AliasField() const { return FAliasField; }
    void SetAliasField(const QString &alias) { FAliasField = alias; }
    bool Validate() const { return FValidate; }
    void SetValidate(bool v) { FValidate = v; }
    // A refused typed value: only cancel the change (true) or also clear the field.
    bool AbortOnError() const { return FAbortOnError; }
    void SetAbortOnError(bool v) { FAbortOnError = v; }
    // Column copied into LookUpValue after a pick or an accepted value.
    const QString &LookUpField() const { return FLookUpField; }
    void SetLookUpField(const QString &field) { FLookUpField = field; }
    const QString &LookUpValue() const { return FLookUpValue; }
    void SetLookUpValue(const QString &value) { FLookUpValue = value; }

    // 0: the capture dialog fetches the list at once; any other value: it
    // opens the query by example first.
    int Tag = 0;

    // Validation mode: fired before each validation query is built, so that
    // the owner can reset SQL (sender: the button).
    TNotifyEvent AssignSQL;
    // The owner's click handler (sender: the button).
    TNotifyEvent OnClick;

    // --- operations ------------------------------------------------------------
    // Empties SQL, Valores, Variables, Destino and Titulos.
    void Inicializar();
    // What a press does: the owner's click handler. Raises what it raises.
    void Click();
    // Hands the button to the registered capture dialog; true when the user
    // accepted a row. Raises when no capture dialog is registered.
    bool Capturar();

    // Checks the configuration of a watched button; shows the first error
    // found and returns false.
    bool ValidarParametros();

    // Puts every button with Validate set, on every top-level window (or on
    // the given forms, in order), into validation mode. Call once, after the
    // forms exist; a button already watched keeps the handlers it saved.
    static void Conectar_Eventos();
    static void Conectar_Eventos(const QList<QWidget *> &forms);
    // The validation handler of a watched field.
    static void ValidarValor(TField &field);

    // The registry: buttons watched so far and the button in a slot (1..30).
    static int Registrados();
    static TZPField *Registrado(int slot);

    // The condition ValidarValor adds for a typed value, and how it goes into
    // the query (exposed for the owners' own checks).
    QString CondicionValidacion(const TField &field) const;
    static void InsertarCondicion(QStringList &sql, const QString &condicion);

    QSize sizeHint() const override { return QSize(24, 21); }

private:
    void EjecutarEventosGuardados(TField &field);
    void ValidarConsulta(TField &field);
    QString Nombre() const;

    QStringList FSQL;
    QStringList FVariables;
    QStringList FDestino;
    QStringList FValores;
    QStringList FTitulos;
    QString FTitulo;
    TDataSet *FDataSet = nullptr;
    TCustomRemoteServer *FServidor = nullptr;
    QString FDataBaseName;
    QString FAliasField;
    bool FValidate = false;
    bool FAbortOnError = false;
    QString FLookUpField;
    QString FLookUpValue;

    // The watched field's own handlers, saved by Conectar_Eventos.
    TFieldNotifyEvent FOnValidate;
    TFieldNotifyEvent FOnChange;
    bool FConectado = false;
};

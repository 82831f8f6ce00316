#pragma once
// TFrameWorkFlow: the strip a screen shows under its status panel when the
// current record takes part in a workflow case. It shows the case's flow and
// current process, offers the next steps ("Destino") and, on "Aplicar", opens
// a new case or moves the existing one through the workflow service, after
// checking the step's validations against the record's fields. It also shows
// the case's observations, attachments and document.
//
// The screen binds the record's data source, the application-server
// connection and a scratch dataset, and fills the case properties; the panel
// never reads the record's case by itself.

#include "data/AppServer.h"
#include "workflow/WfTextRules.h"

#include <QFrame>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class ServiceSoap;
class TClientDataSet;
class TCustomRemoteServer;
class TDataSet;
class TDataSource;

class TFrameWorkFlow : public QFrame {
    Q_OBJECT
public:
    explicit TFrameWorkFlow(QWidget *parent = nullptr);
    ~TFrameWorkFlow() override;

    // --- components -----------------------------------------------------------
    QFrame *PnlWorkFlow = nullptr;
    QFrame *PnlInterno = nullptr;
    QLabel *LblWorkFlow = nullptr;
    QLabel *LblProceso = nullptr;
    QLabel *LblDestino = nullptr;
    QLineEdit *WEdtCodFluj = nullptr;
    QLineEdit *WEdtNomFluj = nullptr;
    QLineEdit *WEdtCodProc = nullptr;
    QLineEdit *WEdtNomProc = nullptr;
    QComboBox *WCBProNext = nullptr;
    QPushButton *WBtnAplica = nullptr;
    QPushButton *WBtnVerObs = nullptr;
    QPushButton *WBtnAdjuntos = nullptr;
    QPushButton *WBtnVerDocu = nullptr;

    // --- properties set by the screen -----------------------------------------
    TDataSource *Datasource = nullptr;
    TCustomRemoteServer *Connection = nullptr;
    TClientDataSet *Temporal = nullptr;
    QString UrlWebService;
    QString Usuario;
    Variant CasCont;
    bool ExisteFlujo = false;
    QString Observaciones;
    Variant Empleado;
    Variant CodFluj;
    Variant CodProc;
    // The caption messages carry (the screen's title).
    QString Titulo;

    // --- state ----------------------------------------------------------------
    Variant FWFNewCasCont;
    QStringList FWFProcEsta;
    bool gBoEsDeta = false;

    // Reloads the destination list for the flow.
    void WFCargarProcesos(int pCodFluj);

    void WBtnAplicaClick(QObject *Sender);
    void WBtnVerObsClick(QObject *Sender);
    void WBtnAdjuntosClick(QObject *Sender);
    void WBtnVerDocuClick(QObject *Sender);

    // How the panel shows its dialogs modally (tests answer them instead).
    std::function<int(QDialog &)> EjecutarDialogo;

    // Whether "Aplicar" was switched off for good (a first task was created).
    bool AplicarBloqueado() const { return m_aplicarBloqueado; }

private:
    std::unique_ptr<ServiceSoap> Servicio();
    QString Endpoint();
    double EmpleadoUsuario();
    int Empresa() const;
    TDataSet *Registro() const;
    Variant Consultar(const QString &sql, const QString &column);
    void EjecutarSQL(const VariantArray &statements);
    std::pair<QString, QString> DestinoSeleccionado() const;
    void Validar(const QString &evento);
    void CrearPrimeraTarea(const QString &proc, const QString &esta);
    void MoverCaso(const QString &proc, const QString &esta);
    void AsegurarDocumento();
    std::optional<WfText::TCampo> Campo(const QString &name) const;
    QString TituloMensajes() const;

    bool m_aplicarBloqueado = false;
};

#pragma once
// TFrmNotas: the notes of one screen or of one record of a screen. The user
// reads, writes and deletes notes, marks a note as an alert (control date,
// priority, fulfilment, mail to the alternate user), attaches files to it and
// prints it. The notes button builds one for every use, calls one of the
// public operations and frees it; the existence check shows nothing.

#include "controls/UZNavegador.h"
#include "data/DataSource.h"
#include "data/USClientDataSet.h"
#include "notes/NotesSql.h"
#include "notes/NotesText.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QStackedWidget;
class QStatusBar;
class QTabWidget;
class QToolButton;
class TDBCheckBox;
class TDBCmbCodigoBox;
class TDBEdit;
class TDBLookupComboBox;
class TDBMemo;
class TDBOptionGroup;
class TZeltaDBgrid;
class TZsFecha;

class TFrmNotas : public QDialog {
    Q_OBJECT
public:
    explicit TFrmNotas(QWidget *parent = nullptr);
    ~TFrmNotas() override;

    // --- public operations ------------------------------------------------------
    // The visible notes of the screen (of one record when pNombreCampo is not
    // empty), shown modally.
    void PGenerarNotas(QObject *pOwner, TCustomRemoteServer *pDCServidor, const QString &pCodigoUsuario,
                       const QString &pNombreForma, const QString &pTituloForma, const QString &pNombreCampo,
                       const QString &pTituloCampo, const QString &pTemaCampo);
    // One note of the user by number, with a navigator that only deletes,
    // edits, posts and cancels.
    void PGenerarNotaUnica(QObject *pOwner, TCustomRemoteServer *pDCServidor, const QString &pCodigoUsuario,
                           const QString &pNombreForma, const QString &pTituloForma, const QString &pNombreCampo,
                           const QString &pTituloCampo, const QString &pTemaCampo, int pRmtNota);
    // Whether at least one note is visible for the screen or record.
    bool PExistenNotas(QObject *pOwner, TCustomRemoteServer *pDCServidor, const QString &pCodigoUsuario,
                       const QString &pNombreForma, const QString &pNombreCampo, const QString &pTemaCampo,
                       const QString &pAliasName);
    // One note by form name and number; "S" when a note was saved or deleted.
    QString PVerNota(QObject *pOwner, TCustomRemoteServer *pDCServidor, const QString &pCodUsua,
                     const QString &pStForNota, int pInRmtNota);

    // --- datasets -----------------------------------------------------------------
    SClientDataSet QryGnNotas;
    SClientDataSet QryExiste;
    SClientDataSet QryTemporal;
    SClientDataSet QryUsuarios;
    SClientDataSet QryGnConot;
    SClientDataSet QryValidar;
    SClientDataSet QryGnNfile;
    SClientDataSet QryBiEmple;
    TDataSource DtsGnNotas;
    TDataSource DtsUsuarios;
    TDataSource DtsGnConot;
    TDataSource DtsGnNfile;

    // --- controls -----------------------------------------------------------------
    QLabel *ImgNotas = nullptr;
    QLabel *LblNotas = nullptr;
    TZNavegador *ZNvgNotas = nullptr;
    QToolButton *SpdGrilla = nullptr;
    QToolButton *SpdImprimir = nullptr;
    TDBEdit *DBETEM_NOTA = nullptr;
    QStackedWidget *PnlVistas = nullptr;
    TZeltaDBgrid *DBGNotas = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *TSNotas = nullptr;
    QWidget *TSTexto = nullptr;
    QWidget *TSArchivos = nullptr;
    TDBOptionGroup *DBRGTIP_ALER = nullptr;
    TDBLookupComboBox *DBLCUSU_ALTE = nullptr;
    TDBEdit *DBEDES_NOT[5] = {};
    TDBCheckBox *DBCBALE_NOTA = nullptr;
    TDBEdit *DBEFEC_ALER = nullptr;
    TZsFecha *ZsFecha1 = nullptr;
    TDBCmbCodigoBox *DBCPRI_ALER = nullptr;
    TDBCheckBox *DBCBCUM_ALER = nullptr;
    TDBCheckBox *DBCBMOS_NOTA = nullptr;
    TDBCheckBox *DBCBCOR_ALER = nullptr;
    TDBMemo *DBMLIT_NOTA = nullptr;
    TZeltaDBgrid *DBGArchivos = nullptr;
    TZNavegador *ZNvgArchivos = nullptr;
    QPushButton *BtnAbrir = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanels[3] = {};
    // The hidden buttons on the notes (first .. cancel) and on the files
    // (insert, delete, edit, post, cancel).
    QToolButton *SpbNotas[9] = {};
    QToolButton *SpbArchivos[5] = {};

    // --- state --------------------------------------------------------------------
    QString FUsuario;
    QString FNombreForma;
    QString FNombreCampo;
    QString FTemaCampo;
    QString FAliasName;
    QString FTituloForma;
    Variant FRMT_NOTA;
    bool gBoModificado = false;

    // --- handlers -----------------------------------------------------------------
    void SpdGrillaClick();
    void SpdImprimirClick();
    // The statement that fills the notes, with the values of its parameters
    // written in: what printing hands to the note-printing library.
    QString SentenciaImpresa() const;
    // The hidden delete button: refuses while the note has contacts or files,
    // asks, then deletes (the dataset asks again).
    void SpbBorrarClick();
    void DBGArchivosEditButtonClick();
    void AbrirArchivo();
    // The enabled state of the hidden file buttons, from the files' dataset.
    void ActualizarBotonesArchivos();
    // The alert controls, from the note's ALE_NOTA.
    void ActualizarControlesAlerta();
    // The alert mail of the current note.
    void EnviarCorreo();
    // The server's time.
    QDateTime BuscarFechaServidor();
    // Draws one item of the priority combo.
    void DibujarPrioridad(int index, class QPainter &painter, const QRect &rect);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildLayout();
    void DeclararCampos();
    void ConectarEventos();
    // The server every query of the form goes to, and whose notes it shows:
    // the screen, the user, and the record's field and value (empty for the
    // whole screen's notes).
    void Preparar(TCustomRemoteServer *servidor, const NotesSql::TNotesScope &scope);
    void AbrirNotas(const QString &sql, const std::function<void(TParams &)> &params);
    void AbrirDetalles();
    void MostrarModal();
    bool NotaEditandose() const;

    TCustomRemoteServer *m_servidor = nullptr;
};

// The notes form of the moment (one at a time); null when there is none.
extern TFrmNotas *FrmNotas;

// The master form's help document, about box, calculator and grid colours.
#include "framework/Ugnnorma.h"

#include "dialogs/UGnAcerc.h"
#include "framework/CalculatorProgram.h"
#include "framework/GridColourSettings.h"
#include "framework/HelpDocument.h"
#include "framework/NotesButton.h"
#include "framework/SessionValues.h"
#include "platform/Application.h"
#include "platform/DataRoot.h"
#include "platform/IniFiles.h"
#include "platform/Prompt.h"
#include "platform/SessionParams.h"
#include "platform/gui/Shell.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScopeGuard>

#include <functional>

namespace {

// Runs a handler when the left button is released over the watched widget.
class TClickFilter : public QObject {
public:
    // The watched widget becomes the parent, so Qt deletes the filter together with it and nobody
    // has to keep the pointer.
    TClickFilter(QWidget *watched, std::function<void()> onClick) : QObject(watched), m_onClick(std::move(onClick))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            auto *w = static_cast<QWidget *>(watched);
            // Qt sends the release to the widget that took the press even if the pointer has since
            // left it, so the position is checked: dragging off the widget before letting go
            // cancels the click.
            if (mouse->button() == Qt::LeftButton && w->rect().contains(mouse->position().toPoint())) {
                m_onClick();
                // Consumes the release, so the widget does not handle it as well.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onClick;
};

// The value of a column of the current row, whatever the case the server gave its name in.
QString ValorColumna(const TDataSet &ds, const QString &columna)
{
    // An empty dataset has no current row to read. It gives the same empty text as a missing
    // column, and Ayuda1Click treats both as a screen without a document.
    if (ds.IsEmpty())
        return QString();
    for (int i = 0; i < ds.FieldCount(); ++i)
        if (ds.Field(i).FieldName().compare(columna, Qt::CaseInsensitive) == 0)
            return ds.Field(i).AsString();
    return QString();
}

// Opens a file or address with the desktop; one it cannot open is left unopened.
void AbrirSinAviso(const QString &destino)
{
    try {
        Shell::open(destino);
    } catch (const Exception &) {
    }
}

} // namespace

void TfrmFormaMaestro::EnlazarAyudaYColores()
{
    // The action itself is passed on as the sender because CustomColor compares it with the three
    // colour actions to know which colour to change.
    const auto enlazar = [this](QAction *action, void (TfrmFormaMaestro::*handler)(QObject *)) {
        connect(action, &QAction::triggered, this,
                [this, action, handler] { Application().guard([&] { (this->*handler)(action); }, action); });
    };
    enlazar(Ayuda1, &TfrmFormaMaestro::Ayuda1Click);
    enlazar(AcercadeZelta1, &TfrmFormaMaestro::AcercadeZelta1Click);
    enlazar(Calculadora1, &TfrmFormaMaestro::zzz1Click);
    enlazar(ColorFoco1, &TfrmFormaMaestro::ColorFoco1Click);
    enlazar(ColorFilaA1, &TfrmFormaMaestro::ColorFilaA1Click);
    enlazar(ColorFilaB1, &TfrmFormaMaestro::ColorFilaB1Click);
    enlazar(DesactivarColores1, &TfrmFormaMaestro::DesactivarColores1Click);
    enlazar(ColoresDefault1, &TfrmFormaMaestro::ColoresDefault1Click);
    // The tools menu gets its calculator entry at show time.
    connect(Herramientas1, &QMenu::triggered, this, [this](QAction *action) {
        // The menu's signal comes for any of its actions, so the entry is compared at click time,
        // when zzz1 already holds the calculator's action. The null test keeps a null action from
        // matching a zzz1 not yet set.
        if (action && action == zzz1)
            Application().guard([&] { zzz1Click(action); }, action);
    });
    ImgZelta->setCursor(Qt::PointingHandCursor);
    new TClickFilter(ImgZelta, [this] { Application().guard([this] { ImgZeltaClick(ImgZelta); }, ImgZelta); });
}

// ---------------------------------------------------------------------------
// Help.
// ---------------------------------------------------------------------------
void TfrmFormaMaestro::Ayuda1Click(QObject *)
{
    const TIniFile ayudas(MapWindowsPath(QLatin1String(HelpDocument::kArchivoAyudas)));
    const QString carpeta = HelpDocument::CarpetaAyudas(ayudas.ReadString(
        QLatin1String(HelpDocument::kSeccion), QLatin1String(HelpDocument::kClave),
        QLatin1String(HelpDocument::kSinServidor)));

    // CdsTemporal is shared with the group operations' log, so it is closed before its command is
    // replaced and again once the value has been copied out.
    CdsTemporal.Close();
    CdsTemporal.SetCommandText(
        QStringLiteral(" select * from gn_progr  where upper (cod_prog) = upper(:P_COD_PROG) "));
    // The module code goes in as a parameter, so quotes in it cannot alter the statement; upper()
    // on both sides makes the match ignore case.
    CdsTemporal.ParamByName(QStringLiteral("P_COD_PROG")).SetAsString(gStCodModulo);
    CdsTemporal.Open();
    const QString rtfHelp = ValorColumna(CdsTemporal, QStringLiteral("rtf_help"));
    CdsTemporal.Close();

    // A value of blanks alone counts as no document.
    if (!rtfHelp.trimmed().isEmpty()) {
        AbrirSinAviso(HelpDocument::Documento(carpeta, rtfHelp));
        return;
    }
    // No document for this screen: the page that says so.
    const QString pagina = MapWindowsPathForWrite(QLatin1String(HelpDocument::kPaginaError));
    QFile archivo(pagina);
    // The tests run in order and stop at the first failure. The flush matters because QFile
    // buffers its writes: without it a full disk could go unnoticed until close(), which returns
    // no result.
    if (!archivo.open(QIODevice::WriteOnly | QIODevice::Truncate) || archivo.write(HelpDocument::PaginaError()) < 0
        || !archivo.flush())
        throw EOutOfResources(QStringLiteral("No fue posible escribir la página de ayuda %1: %2. Verifique los "
                                             "permisos de la carpeta zdblocal de Zelta.")
                                  .arg(pagina, archivo.errorString()));
    // The page is closed before the desktop is asked to open it, so the other program finds it
    // complete and not held open here.
    archivo.close();
    AbrirSinAviso(pagina);
}

// ---------------------------------------------------------------------------
// About box.
// ---------------------------------------------------------------------------
void TfrmFormaMaestro::ImgZeltaClick(QObject *)
{
    // The guard restores the cursor on leaving, also when building or running the dialog throws.
    const auto back = qScopeGuard([this] { ReiniciarCursor(); });
    TFrmGnAcerc acerca(this);
    acerca.PGn_Acercade(NotasZelta->TituloForma, gStCodModulo, gStFechaCliente, gStVersionCliente, gStSvrDate,
                        gStSvrVersion);
    acerca.exec();
}

void TfrmFormaMaestro::AcercadeZelta1Click(QObject *)
{
    ImgZeltaClick(ImgZelta);
}

// ---------------------------------------------------------------------------
// Calculator.
// ---------------------------------------------------------------------------
void TfrmFormaMaestro::zzz1Click(QObject *)
{
    const QString comando = CalculatorProgram::Actual();
    // Two failures have separate messages: no calculator found, and one found that does not start.
    if (comando.isEmpty()) {
        Prompt::message(QStringLiteral("Calculadora"), CalculatorProgram::MensajeSinCalculadora(),
                        TMsgDlgType::Warning, mbOK);
        return;
    }
    try {
        Shell::startProgram(comando);
    } catch (const Exception &) {
        Prompt::message(QStringLiteral("Calculadora"), CalculatorProgram::MensajeNoInicia(comando),
                        TMsgDlgType::Warning, mbOK);
    }
}

// ---------------------------------------------------------------------------
// Grid colours.
// ---------------------------------------------------------------------------
void TfrmFormaMaestro::CustomColor(QObject *Sender)
{
    QChar letra;
    TColor actual = clWhite;
    // Each action selects the letter EstablecerColores expects and the colour the chooser starts
    // from: F for the focus, A and B for the two row colours. Another sender changes nothing.
    if (Sender == ColorFoco1) {
        letra = QLatin1Char('F');
        actual = DBGFrm->ColorFoco();
    } else if (Sender == ColorFilaA1) {
        letra = QLatin1Char('A');
        actual = DBGFrm->ColorFilaA();
    } else if (Sender == ColorFilaB1) {
        letra = QLatin1Char('B');
        actual = DBGFrm->ColorFilaB();
    } else {
        return;
    }
    // The cast holds because only the three colour actions get past the branches above.
    const QString titulo = static_cast<QAction *>(Sender)->text();
    const QColor elegido = Prompt::current().chooseColor(titulo, DBGFrm->QColorDe(actual));
    // An invalid colour means none was chosen, so the grid and the modified flag stay as they
    // were.
    if (!elegido.isValid())
        return;
    DBGFrm->EstablecerColores(false, letra, QVariant(elegido));
    // Set only after the grid has taken the colour, so an exception there leaves the flag
    // unchanged.
    gBoColoresModificados = true;
}

void TfrmFormaMaestro::ColorFoco1Click(QObject *Sender)
{
    CustomColor(Sender);
}

void TfrmFormaMaestro::ColorFilaA1Click(QObject *Sender)
{
    CustomColor(Sender);
}

void TfrmFormaMaestro::ColorFilaB1Click(QObject *Sender)
{
    CustomColor(Sender);
}

void TfrmFormaMaestro::DesactivarColores1Click(QObject *)
{
    // Letter G with an empty colour is used both here and in ColoresDefault1Click; the first
    // argument, true here and false there, tells turning the colours off from returning to the
    // defaults.
    DBGFrm->EstablecerColores(true, QLatin1Char('G'), QVariant());
    gBoColoresModificados = true;
}

void TfrmFormaMaestro::ColoresDefault1Click(QObject *)
{
    DBGFrm->EstablecerColores(false, QLatin1Char('G'), QVariant());
    gBoColoresModificados = true;
}

// Saves the colours the grid has at the time of the call. It neither checks nor clears
// gBoColoresModificados, so deciding whether to save is up to the caller. An exception from the
// write passes through to it.
void TfrmFormaMaestro::GuardarColoresGrilla()
{
    GridColourSettings::Guardar(DBGFrm->ColorFilaA(), DBGFrm->ColorFilaB(), DBGFrm->ColorFoco());
}

/*
 * Writes the chosen fields of a dataset to an .xlsx workbook through libxlsxwriter and opens the
 * result. ExportDataSet checks the input, asks for the file, writes titles, formats and widths,
 * then reads the records into blocks of rows that EscribirCelda writes out. The TColumna of each
 * field carries its format through the run and collects its widest value, from which AjustarAnchos
 * sets remaining widths at the end. TLibro owns the workbook and TSinEventos silences the dataset.
 * A failure while filling is held until the workbook is closed, so rows already written are saved
 * before it is thrown.
 */
#include "dialogs/xlExcelExport.h"

#include "dialogs/PendingEvents.h"
#include "dialogs/UGnEspera.h"
#include "data/DB.h"
#include "platform/DataRoot.h"
#include "platform/Prompt.h"
#include "platform/gui/Shell.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QWidget>

#include <xlsxwriter.h>

using namespace ExcelRules;

namespace {

QString TextoError(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

void Verificar(lxw_error error)
{
    if (error != LXW_NO_ERROR)
        throw Exception(TextoError(error));
}

// The day count of the workbook: days since 30 December 1899, the time of day
// as the fraction.
double NumeroFecha(const QDateTime &valor)
{
    // Midnight on 1 January 2000 gives 36526, and 18:00 that day 36526.75, from 64800000 /
    // 86400000 milliseconds.
    static const QDate kCero(1899, 12, 30);
    return double(kCero.daysTo(valor.date())) + double(valor.time().msecsSinceStartOfDay()) / 86400000.0;
}

bool EsTextoSimple(TFieldType tipo)
{
    return tipo == TFieldType::ftString || tipo == TFieldType::ftFixedChar || tipo == TFieldType::ftMemo;
}

// Campo belongs to the dataset and Formato to the workbook, so neither is freed here; a null
// Formato means the library's default format.
struct TColumna {
    TField *Campo = nullptr;
    lxw_format *Formato = nullptr;
    QString CodigoFormato;
    bool Fecha = false;
    bool Texto = false;
    bool Numero = false;
    // Whether the size rule set the width; if not, numbers and dates get one that fits.
    bool ConAncho = false;
    // The widest number written (largest magnitude), and whether a date was.
    double Mayor = 0;
    bool HayFecha = false;
};

// The workbook of one export; closing writes the file.
class TLibro {
public:
    explicit TLibro(const QString &archivo)
    {
        const QByteArray temporal = QDir::tempPath().toLocal8Bit();
        lxw_workbook_options opciones{};
        // In this mode the library keeps only the current row in memory, so rows must be written
        // from top to bottom; a cell for a row already passed is lost.
        opciones.constant_memory = LXW_TRUE;
        opciones.tmpdir = const_cast<char *>(temporal.constData());
        m_libro = workbook_new_opt(archivo.toLocal8Bit().constData(), &opciones);
        if (!m_libro)
            throw Exception(QStringLiteral("No se pudo crear el archivo \"%1\".").arg(archivo));
    }
    ~TLibro()
    {
        if (m_libro)
            workbook_close(m_libro);
    }
    lxw_workbook *Libro() const { return m_libro; }
    // Unlike the destructor, it raises the library's error. workbook_close frees the workbook even
    // when it fails, so m_libro is cleared first to keep the destructor from closing it again.
    // Call it once.
    void Cerrar()
    {
        lxw_workbook *libro = m_libro;
        m_libro = nullptr;
        Verificar(workbook_close(libro));
    }

private:
    lxw_workbook *m_libro = nullptr;
};

// The dataset's scroll handlers and controls switched off while the records
// are walked, and given back in every case.
class TSinEventos {
public:
    // The handlers are copied before the body clears them. Inside ExportDataSet the object dies
    // with the inner try, so the dataset has its handlers back before the workbook is opened or an
    // error is thrown.
    explicit TSinEventos(TDataSet &ds) : m_ds(ds), m_after(ds.AfterScroll), m_before(ds.BeforeScroll)
    {
        ds.AfterScroll = nullptr;
        ds.BeforeScroll = nullptr;
        ds.DisableControls();
    }
    ~TSinEventos()
    {
        m_ds.EnableControls();
        m_ds.AfterScroll = m_after;
        m_ds.BeforeScroll = m_before;
    }

private:
    TDataSet &m_ds;
    TDataSetNotifyEvent m_after;
    TDataSetNotifyEvent m_before;
};

// The type of the value, not that of the field, picks the kind of cell; null leaves the cell
// blank. HayFecha and Mayor are updated on the way for AjustarAnchos.
void EscribirCelda(lxw_worksheet *hoja, lxw_row_t fila, lxw_col_t col, TColumna &c, const Variant &valor)
{
    switch (valor.type()) {
    case Variant::Type::Null:
        return;
    case Variant::Type::DateTime:
        c.HayFecha = true;
        Verificar(worksheet_write_number(hoja, fila, col, NumeroFecha(valor.toDateTime()), c.Formato));
        return;
    case Variant::Type::Text: {
        // Plain string and memo fields lose the blanks at both ends; text from fields of other
        // types is kept as it is.
        const QString texto = c.Texto ? valor.toString().trimmed() : valor.toString();
        Verificar(worksheet_write_string(hoja, fila, col, texto.toUtf8().constData(), c.Formato));
        return;
    }
    case Variant::Type::Boolean:
        Verificar(worksheet_write_boolean(hoja, fila, col, valor.toBool(), c.Formato));
        return;
    case Variant::Type::Int16:
    case Variant::Type::Int32:
    case Variant::Type::Int64:
    case Variant::Type::Double: {
        const double numero = valor.toDouble();
        // On equal magnitude the negative number wins, since its sign takes one more character:
        // -500 replaces 500, but not the reverse.
        if (qAbs(numero) > qAbs(c.Mayor) || (qAbs(numero) == qAbs(c.Mayor) && numero < 0))
            c.Mayor = numero;
        Verificar(worksheet_write_number(hoja, fila, col, numero, c.Formato));
        return;
    }
    default:
        Verificar(worksheet_write_string(hoja, fila, col, valor.toString().toUtf8().constData(), c.Formato));
        return;
    }
}

// Number and date columns as wide as their widest value.
void AjustarAnchos(lxw_worksheet *hoja, const std::vector<TColumna> &columnas, const TFormatSettings &fs)
{
    for (std::size_t i = 0; i < columnas.size(); ++i) {
        const TColumna &c = columnas[i];
        int caracteres = 0;
        if (c.ConAncho)
            continue;
        // The value formatted with the column's own code gives the length: with #,##0.00 and comma
        // thousands, -1234.5 is -1,234.50, nine characters. A date takes the length of its code,
        // so dd/mm/yyyy gives ten.
        if (c.Numero && c.Mayor != 0)
            caracteres = int(FormatFloat(c.CodigoFormato.isEmpty() ? QStringLiteral("0") : c.CodigoFormato, c.Mayor, fs).size());
        else if (c.Fecha && c.HayFecha)
            caracteres = int(c.CodigoFormato.size());
        const int ancho = AnchoParaTexto(caracteres);
        // worksheet_set_column replaces the column's width and format together, so the format is
        // passed again.
        if (ancho > 0)
            Verificar(worksheet_set_column(hoja, lxw_col_t(i), lxw_col_t(i), double(ancho), c.Formato));
    }
}

} // namespace

TxlExcelExport::TxlExcelExport(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("xlExcelExport1"));
}

QWidget *TxlExcelExport::Dueno() const
{
    for (QObject *o = parent(); o; o = o->parent())
        if (auto *w = qobject_cast<QWidget *>(o))
            return w;
    return nullptr;
}

// Characters other than letters, digits, _ and - become _, so the name cannot add folders to the
// path: A/B at 14:30:05 on 5 March 2024 gives A_B_20240305_143005.xlsx.
QString TxlExcelExport::ArchivoPropuesto(const QString &nombreDataset, const QDateTime &cuando)
{
    QString nombre = nombreDataset.isEmpty() ? QStringLiteral("Exportacion") : nombreDataset;
    for (QChar &c : nombre)
        if (!c.isLetterOrNumber() && c != u'_' && c != u'-')
            c = u'_';
    return QDir(ZeltaRoot()).filePath(QStringLiteral("Exportaciones/%1_%2.xlsx")
                                          .arg(nombre, cuando.toString(QStringLiteral("yyyyMMdd_HHmmss"))));
}

// Runs before the file is asked for. The null test comes first because the later ones dereference
// Dataset. Names that match no field are passed over here; ExportDataSet looks them up again with
// FieldByName.
void TxlExcelExport::Comprobar() const
{
    if (!Dataset)
        throw Exception(SinDataset());
    if (Campos.isEmpty())
        throw Exception(SinCampos());
    if (!Dataset->Active() || Dataset->IsEmpty())
        throw Exception(SinRegistros());
    bool memo = false;
    bool binario = false;
    for (const QString &nombre : Campos)
        if (const TField *f = Dataset->FindField(nombre)) {
            memo = memo || EsMemo(f->DataType());
            binario = binario || EsBinario(f->DataType());
        }
    const QString rechazo = RechazoCamposGrandes(memo, binario);
    if (!rechazo.isEmpty())
        throw Exception(rechazo);
}

void TxlExcelExport::ExportDataSet()
{
    Comprobar();
    TDataSet &ds = *Dataset;

    const QString propuesto = ArchivoPropuesto(ds.Name(), QDateTime::currentDateTime());
    EnsureFolderOf(propuesto);
    const QString archivo = Prompt::current().saveFileName(
        QStringLiteral("Zelta - Exportar Excel"), QStringLiteral("Libro de Excel (*.xlsx)|*.xlsx"),
        QStringLiteral("xlsx"), propuesto);
    if (archivo.isEmpty())
        return;

    auto espera = TFrmEspera::Mostrar(TextoEspera(), Dueno());
    QCoreApplication::processEvents();

    // LimitesFijos, when set, wins, and the installed version is not looked up.
    const TLimitesExcel limites = LimitesFijos ? *LimitesFijos : LimitesDeVersion(VersionExcelInstalada());
    const TFormatSettings &fs = FormatSettings();

    QString error;
    bool escrito = false;
    try {
        // The inner try catches a failure while the workbook is being filled, so that Cerrar still
        // runs on it; the outer one catches failures in creating or closing the file.
        TLibro libro(archivo);
        try {
            lxw_worksheet *hoja = workbook_add_worksheet(libro.Libro(), NombreHoja(ds.Name()).toUtf8().constData());
            if (!hoja)
                throw Exception(QStringLiteral("No se pudo crear la hoja \"%1\".").arg(NombreHoja(ds.Name())));
            lxw_format *titulo = workbook_add_format(libro.Libro());

            // Titles, formats and widths.
            std::vector<TColumna> columnas;
            columnas.reserve(std::size_t(Campos.size()));
            for (int i = 0; i < Campos.size(); ++i) {
                QCoreApplication::processEvents();
                LetraColumna(i + 1, limites.MaxColumnas);
                TColumna c;
                c.Campo = &ds.FieldByName(Campos[i]);
                const TField &f = *c.Campo;
                Verificar(worksheet_write_string(hoja, kFilaTitulos - 1, lxw_col_t(i),
                                                 f.DisplayName().toUtf8().constData(), titulo));
                TCampoFormato campo{f.FieldName(), f.DataType(), f.DisplayFormat(), false};
                // Whether the format has a time depends on the record current at this point:
                // midnight leaves ConHora false, while 08:30 is 30600000 ms and sets it.
                if (f.DataType() == TFieldType::ftDateTime && !f.IsNull())
                    campo.ConHora = f.AsDateTime().time().msecsSinceStartOfDay() != 0;
                const QString formato = FormatoLibro(campo, fs);
                c.CodigoFormato = formato;
                if (!formato.isEmpty()) {
                    c.Formato = workbook_add_format(libro.Libro());
                    format_set_num_format(c.Formato, formato.toUtf8().constData());
                }
                const TClaseCampo clase = ClaseDe(f.DataType());
                c.Fecha = clase == TClaseCampo::Fecha || clase == TClaseCampo::Hora || clase == TClaseCampo::FechaHora;
                c.Texto = EsTextoSimple(f.DataType());
                c.Numero = clase == TClaseCampo::Decimal || clase == TClaseCampo::Entero;
                const int ancho = AnchoColumna(f.Size());
                c.ConAncho = ancho > 0;
                // Called even when the size rule gives no width, so that the column still gets its
                // format; AjustarAnchos can set the width later.
                Verificar(worksheet_set_column(hoja, lxw_col_t(i), lxw_col_t(i),
                                               ancho > 0 ? double(ancho) : LXW_DEF_COL_WIDTH, c.Formato));
                columnas.push_back(c);
            }

            // The records, a block of rows at a time.
            TSinEventos sinEventos(ds);
            TEventosPendientes eventos;
            std::vector<Row> bloque;
            bloque.reserve(kFilasPorBloque);
            int primeraDelBloque = kPrimeraFila;
            // Writes the pending rows and moves the start on: three rows starting at sheet row 2
            // go to library rows 1 to 3, counted from 0, and the next block starts at sheet row 5.
            // An empty block changes nothing.
            const auto volcar = [&] {
                for (std::size_t r = 0; r < bloque.size(); ++r)
                    for (std::size_t c = 0; c < columnas.size(); ++c)
                        EscribirCelda(hoja, lxw_row_t(primeraDelBloque - 1 + int(r)), lxw_col_t(c), columnas[c],
                                      bloque[r][c]);
                primeraDelBloque += int(bloque.size());
                bloque.clear();
            };
            ds.First();
            int contados = 0;
            while (!ds.Eof()) {
                eventos.Atender();
                // The title row takes one of the sheet's rows.
                if (++contados > limites.MaxFilas - kFilaTitulos) {
                    // The rows that fit are written before the failure is raised: if the sheet had
                    // 10 rows with the titles in row 1, the tenth record would stop the export
                    // after nine.
                    volcar();
                    throw Exception(FilasExcedidas());
                }
                Row fila;
                fila.reserve(columnas.size());
                for (const TColumna &c : columnas)
                    fila.push_back(c.Campo->Value());
                bloque.push_back(std::move(fila));
                if (int(bloque.size()) == kFilasPorBloque)
                    volcar();
                ds.Next();
            }
            // Writes the rows left over from the last full block. The widths must wait for this,
            // as Mayor and HayFecha are complete only afterwards.
            volcar();
            AjustarAnchos(hoja, columnas, fs);
        } catch (const Exception &e) {
            error = ErrorExportacion(e.message());
        }
        libro.Cerrar();
        escrito = true;
    } catch (const Exception &e) {
        // An error from the filling is kept in preference to one from the closing.
        if (error.isEmpty())
            error = ErrorExportacion(e.message());
    }
    espera.reset();

    if (escrito) {
        m_archivo = archivo;
        // A failure to open the workbook is only told to the user, since the file is already
        // saved.
        try {
            Shell::open(archivo);
        } catch (const Exception &) {
            Prompt::message(QStringLiteral("Zelta - Exportar Excel"),
                            QStringLiteral("No hay una aplicación para abrir el libro. El archivo quedó guardado en:\n%1\n"
                                           "Ábralo con su hoja de cálculo.")
                                .arg(QDir::toNativeSeparators(archivo)),
                            TMsgDlgType::Information);
        }
    }
    // Comes last, so a workbook holding part of the rows is still recorded in m_archivo and opened
    // before the failure is raised.
    if (!error.isEmpty())
        throw Exception(error);
}

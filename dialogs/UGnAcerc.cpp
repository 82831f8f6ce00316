/*
 * Builds a fixed-size modal box once, in the constructor, and fills its value labels whenever a
 * show event arrives. The caller's texts wait in the F members in between, so PGn_Acercade has to
 * run before the box opens; called later, it changes nothing on screen until the next show event.
 * Memory and disk figures are read from the system at that same moment. With an empty file name
 * the box gives the path of the running program instead.
 */
#include "dialogs/UGnAcerc.h"

#include "dialogs/AboutTexts.h"
#include "platform/Application.h"
#include "platform/OsInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kAncho = 357;
constexpr int kAlto = 424;

// The product's banner across the top of the box.
QPixmap Banner(int width, int height)
{
    // A new pixmap has undefined contents, so the gradient must cover the whole of it before
    // anything else is drawn.
    QPixmap pixmap(width, height);
    QPainter p(&pixmap);
    QLinearGradient fondo(0, 0, width, height);
    fondo.setColorAt(0, QColor(0, 0, 128));
    fondo.setColorAt(1, QColor(40, 110, 200));
    p.fillRect(pixmap.rect(), fondo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 90), 3));
    // The circle runs past the top and right edges on purpose of its coordinates: at a width of
    // 337 it spans x from 247 to 377, and the painter clips what falls outside.
    p.drawEllipse(QRect(width - 90, -30, 130, 130));
    p.setPen(Qt::white);
    QFont titulo = p.font();
    // Sizes are in pixels and follow the banner's height, so the text keeps its proportion to the
    // image. A height of 86 gives a title of 34 pixels in the upper 57, and a line of 12 pixels
    // below it.
    titulo.setPixelSize(height * 2 / 5);
    titulo.setBold(true);
    p.setFont(titulo);
    p.drawText(QRect(16, 0, width - 32, height * 2 / 3), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("ZELTA HCM"));
    QFont lema = p.font();
    lema.setPixelSize(height / 7);
    // The font was copied from the painter, which already carries the bold title font, so bold has
    // to be switched off again.
    lema.setBold(false);
    p.setFont(lema);
    p.drawText(QRect(18, height * 2 / 3, width - 36, height / 3), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("Gestión del talento humano"));
    return pixmap;
}

QLabel *Valor(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    // Lets the user select a value with the mouse and copy it.
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

TFrmGnAcerc::TFrmGnAcerc(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmGnAcerc"));
    setWindowTitle(QStringLiteral("Acerca de ZELTA HCM"));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    // The constants give the size of the whole client area; the banner's width below is derived
    // from the same width.
    setFixedSize(kAncho, kAlto);
    setModal(true);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(10, 10, 10, 10);
    root->setSpacing(8);

    ImgLogo = new QLabel(this);
    ImgLogo->setObjectName(QStringLiteral("ImgLogo"));
    // The width is that of the box less the two side margins of 10: 357 - 20 = 337. A change of
    // the margins has to be made here too.
    ImgLogo->setPixmap(Banner(kAncho - 20, 86));
    ImgLogo->setAccessibleName(QStringLiteral("ZELTA HCM"));
    root->addWidget(ImgLogo);

    auto *filas = new QGridLayout;
    filas->setHorizontalSpacing(10);
    filas->setVerticalSpacing(4);
    // The label pointer is taken by reference, so the call both creates the value label and stores
    // it in the member passed.
    const auto fila = [&](const QString &caption, QLabel *&valor, const char *name) {
        auto *c = new QLabel(caption, this);
        c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        valor = Valor(this, name);
        c->setBuddy(valor);
        // The row count is one past the last row, so the order of the calls below is the order on
        // screen.
        const int r = filas->rowCount();
        filas->addWidget(c, r, 0);
        filas->addWidget(valor, r, 1);
    };
    fila(QStringLiteral("Título:"), LblCaption, "LblCaption");
    fila(QStringLiteral("Nombre del Archivo:"), lblArchivo, "lblArchivo");
    fila(QStringLiteral("Fecha Archivo Cliente:"), LblFechaCliente, "LblFechaCliente");
    fila(QStringLiteral("Fecha Archivo Servidor:"), LblFechaServidor, "LblFechaServidor");
    fila(QStringLiteral("Versión Cliente:"), nVersionCliente, "nVersionCliente");
    fila(QStringLiteral("Versión Servidor:"), nVersionServidor, "nVersionServidor");
    fila(QStringLiteral("Memoria:"), lblLibre, "lblLibre");
    fila(QStringLiteral("Memoria Sistema"), LblMemoriaTotal, "LblMemoriaTotal");
    fila(QStringLiteral("Memoria Usada"), LblMemoriaUsada, "LblMemoriaUsada");
    filas->setColumnStretch(1, 1);
    // FormShow replaces this title only when it has a file name, so it has to be set here for the
    // other case.
    LblCaption->setText(TituloDiseno());
    // A full path can be wider than the fixed box, so it may break into further lines.
    lblArchivo->setWordWrap(true);
    root->addLayout(filas);

    LblLegal = new QLabel(this);
    LblLegal->setObjectName(QStringLiteral("LblLegal"));
    LblLegal->setWordWrap(true);
    LblLegal->setText(QStringLiteral(
        "Advertencia: este programa está protegido por las leyes de derechos de autor y por los tratados "
        "internacionales. Su reproducción o distribución no autorizada, total o parcial, puede dar lugar a "
        "sanciones civiles y penales."));
    QFont pequena = LblLegal->font();
    // The reduced size comes from the label's own font, so it follows the font in use; the credits
    // line shares it.
    pequena.setPointSizeF(pequena.pointSizeF() * 0.85);
    LblLegal->setFont(pequena);
    root->addWidget(LblLegal);

    LblCreditos = new QLabel(QStringLiteral("Zelta HCM: el equipo de desarrollo de Zelta."), this);
    LblCreditos->setObjectName(QStringLiteral("LblCreditos"));
    LblCreditos->setFont(pequena);
    LblCreditos->setAlignment(Qt::AlignCenter);
    root->addWidget(LblCreditos);
    // The spare height gathers here, which keeps the button at the bottom.
    root->addStretch(1);

    BtnCerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    BtnCerrar->setObjectName(QStringLiteral("BtnCerrar"));
    BtnCerrar->setDefault(true);
    connect(BtnCerrar, &QPushButton::clicked, this, &QDialog::accept);
    auto *botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(BtnCerrar);
    botones->addStretch(1);
    root->addLayout(botones);
}

QString TFrmGnAcerc::TituloDiseno()
{
    return QStringLiteral("ZELTA HCM");
}

void TFrmGnAcerc::PGn_Acercade(const QString &pApplicationName, const QString &pFileName,
                               const QString &pFechaCliente, const QString &pVersionCliente,
                               const QString &pFechaServidor, const QString &pVersionServidor)
{
    // The values are only stored; the labels change in FormShow.
    FApplicationName = pApplicationName;
    FFileName = pFileName;
    FFechaCliente = pFechaCliente;
    FVersionCliente = pVersionCliente;
    FFechaServidor = pFechaServidor;
    FVersionServidor = pVersionServidor;
}

void TFrmGnAcerc::FormShow()
{
    // 1. Physical memory.
    const OsInfo::MemoryStatus memoria = OsInfo::memoryStatus();
    LblMemoriaTotal->setText(AboutTexts::MemoriaSistema(memoria.totalPhysical));
    LblMemoriaUsada->setText(AboutTexts::MemoriaUsada(memoria.memoryLoad));
    // 2. The screen and its module; without a module, the running program.
    if (!FFileName.isEmpty()) {
        LblCaption->setText(AboutTexts::Titulo(FApplicationName));
        lblArchivo->setText(AboutTexts::NombreArchivo(FFileName));
    } else {
        // This branch leaves LblCaption alone, so on a first showing it keeps the design title.
        lblArchivo->setText(AboutTexts::NombreArchivo(QCoreApplication::applicationFilePath()));
    }
    // 3. Dates and versions as the session has them.
    LblFechaCliente->setText(FFechaCliente);
    LblFechaServidor->setText(FFechaServidor);
    nVersionCliente->setText(FVersionCliente);
    nVersionServidor->setText(FVersionServidor);
    // 4. Free space where the program works.
    lblLibre->setText(AboutTexts::EspacioLibre(OsInfo::diskFree(QDir::currentPath())));
}

void TFrmGnAcerc::showEvent(QShowEvent *event)
{
    // The labels are filled within the show event, before the box is first painted, so the user
    // does not see them empty.
    QDialog::showEvent(event);
    Application().guard([this] { FormShow(); }, this);
}

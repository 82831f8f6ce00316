/*
 * Gathers the facts of an error into a TErrorReport, turns them into one text and builds the
 * dialog that shows it. ErrorReportNow fills the report from its arguments and from the running
 * system, ErrorReportText formats it with the help of ErrorKindName, and CreateErrorDialog uses
 * that same text for both the details box and the clipboard. The dialog is only built here, not
 * shown.
 */
#include "companions/ErrorReport.h"

#include "platform/OsInfo.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QSysInfo>
#include <QVBoxLayout>

// The time, computer, user and program are read during this call, so it should be made when the
// error is handled and not when the report is displayed.
TErrorReport ErrorReportNow(const QString &titulo, QChar tipo, const QString &clase,
                            const QString &mensaje)
{
    TErrorReport r;
    r.titulo = titulo;
    r.tipo = tipo;
    r.clase = clase;
    r.mensaje = mensaje;
    r.fecha = QDateTime::currentDateTime();
    r.equipo = OsInfo::computerName();
    r.usuario = OsInfo::userName();
    // The program path needs an application object; without one the field stays empty.
    r.programa = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    r.sistema = QSysInfo::prettyProductName();
    return r;
}

QString ErrorKindName(QChar tipo)
{
    // The letters match those of CompanionErrorKind; a new kind has to be added in both places or
    // it shows as "Desconocido".
    switch (tipo.unicode()) {
    case u'R':
        return QStringLiteral("Recursos del sistema");
    case u'D':
        return QStringLiteral("Base de datos");
    case u'C':
        return QStringLiteral("Conversión de datos");
    case u'X':
        return QStringLiteral("Error de la aplicación");
    case u'G':
        return QStringLiteral("Error general");
    default:
        return QStringLiteral("Desconocido");
    }
}

QString ErrorReportText(const TErrorReport &r)
{
    QStringList lines;
    lines << QStringLiteral("Pantalla: %1").arg(r.titulo);
    // Letter "D" gives "Tipo: D (Base de datos)". A null letter leaves the first part blank and
    // falls to "Desconocido".
    lines << QStringLiteral("Tipo: %1 (%2)").arg(r.tipo.isNull() ? QString() : QString(r.tipo),
                                                 ErrorKindName(r.tipo));
    lines << QStringLiteral("Clase: %1").arg(r.clase.isEmpty() ? QStringLiteral("(ninguna)")
                                                               : r.clase);
    lines << QStringLiteral("Mensaje: %1").arg(r.mensaje);
    lines << QStringLiteral("Fecha: %1").arg(r.fecha.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    lines << QStringLiteral("Equipo: %1").arg(r.equipo);
    lines << QStringLiteral("Usuario: %1").arg(r.usuario);
    lines << QStringLiteral("Programa: %1").arg(r.programa);
    lines << QStringLiteral("Sistema: %1").arg(r.sistema);
    return lines.join(QLatin1Char('\n'));
}

QDialog *CreateErrorDialog(const TErrorReport &report, QWidget *parent)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("FrmGnMostrarError"));
    dialog->setWindowTitle(report.titulo.isEmpty() ? QStringLiteral("Zelta") : report.titulo);

    auto *icon = new QLabel(dialog);
    icon->setObjectName(QStringLiteral("ImgError"));
    icon->setPixmap(dialog->style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    auto *message = new QLabel(report.mensaje, dialog);
    message->setObjectName(QStringLiteral("LblMensaje"));
    message->setWordWrap(true);
    // Plain text keeps a message that contains "<" or "&" from being read as markup.
    message->setTextFormat(Qt::PlainText);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    message->setAccessibleName(QStringLiteral("Mensaje del error"));

    const QString text = ErrorReportText(report);
    auto *details = new QPlainTextEdit(text, dialog);
    details->setObjectName(QStringLiteral("MemDetalle"));
    details->setReadOnly(true);
    details->setAccessibleName(QStringLiteral("Detalle del error"));

    auto *buttons = new QDialogButtonBox(dialog);
    // ActionRole does not emit accepted, so copying leaves the dialog open.
    auto *copy = buttons->addButton(QStringLiteral("&Copiar"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("BtnCopiar"));
    auto *close = buttons->addButton(QStringLiteral("C&errar"), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("BtnCerrar"));
    close->setDefault(true);
    // The text is captured by value because report is the caller's reference and may be gone by
    // the time the button is clicked.
    QObject::connect(copy, &QPushButton::clicked, dialog, [text] {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    });
    // "Cerrar" has AcceptRole, so its click arrives here as accepted and closes the dialog.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);

    auto *top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(message, 1);
    // Giving the layout the dialog as parent installs it; the dialog then owns it and the nested
    // row.
    auto *layout = new QVBoxLayout(dialog);
    layout->addLayout(top);
    layout->addWidget(details, 1);
    layout->addWidget(buttons);
    dialog->resize(520, 320);
    return dialog;
}

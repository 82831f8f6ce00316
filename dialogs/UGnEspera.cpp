/*
 * Keeps a small window on screen while a long operation holds the same thread. Showing it records
 * the starting moment and starts a one-second timer; a tick works out the elapsed time from that
 * moment instead of counting, so late or lost ticks cause no drift. Cerrar and closeEvent work
 * together through m_cerrando: a close request is accepted only while that flag is set.
 */
#include "dialogs/UGnEspera.h"

#include "dialogs/ElapsedText.h"
#include "platform/Application.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kAncho = 267;
constexpr int kAlto = 75;
} // namespace

TFrmEspera::TFrmEspera(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint
                         | Qt::WindowMaximizeButtonHint),
      m_reloj([] { return QDateTime::currentDateTime(); })
{
    setObjectName(QStringLiteral("FrmEspera"));
    setWindowTitle(QStringLiteral("Procesando"));
    setFixedSize(kAncho, kAlto);

    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(6, 4, 6, 4);
    l->setSpacing(2);
    Label1 = new QLabel(QStringLiteral("Exportando a Excel, espere un momento por favor."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    // A caller's longer message takes a second line.
    Label1->setWordWrap(true);
    LblTimeEllapsed = new QLabel(this);
    LblTimeEllapsed->setObjectName(QStringLiteral("LblTimeEllapsed"));
    LblTimeEllapsed->setAlignment(Qt::AlignCenter);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // No end is known: the bar keeps moving.
    ProgressBar1->setRange(0, 0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setFixedHeight(14);
    l->addWidget(Label1);
    l->addWidget(LblTimeEllapsed);
    l->addWidget(ProgressBar1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Application().guard([this] { Timer1Timer(); }, this); });
}

TFrmEspera::~TFrmEspera()
{
    // Destroying the window does not reach this class's closeEvent, so the timer is stopped here
    // as well.
    Timer1->stop();
}

std::unique_ptr<TFrmEspera> TFrmEspera::Mostrar(const QString &mensaje, QWidget *owner)
{
    auto espera = std::make_unique<TFrmEspera>(owner);
    // The message has to be in place before show, because showEvent already lets events run and
    // the window may be painted there.
    espera->Label1->setText(mensaje);
    espera->show();
    return espera;
}

void TFrmEspera::Cerrar()
{
    Timer1->stop();
    // The flag is up only during close, which calls closeEvent before it returns. Lowering it
    // afterwards makes a window shown again refuse the user as before.
    m_cerrando = true;
    close();
    m_cerrando = false;
}

void TFrmEspera::SetReloj(TReloj reloj)
{
    // A clock set after the window is shown would be compared with a start taken from the earlier
    // one.
    m_reloj = std::move(reloj);
}

void TFrmEspera::Timer1Timer()
{
    LblTimeEllapsed->setText(TiempoTranscurrido(gDtHorInic.secsTo(m_reloj())));
    LblTimeEllapsed->repaint();
    // Other handlers may run inside this call, before the tick returns.
    QCoreApplication::processEvents();
}

void TFrmEspera::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Centred over the window it belongs to, or on the screen.
    const QWidget *sobre = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = sobre && sobre->isVisible() ? sobre->frameGeometry()
                                                   : (screen() ? screen()->availableGeometry() : QRect());
    if (area.isValid())
        move(area.center() - rect().center());
    QCoreApplication::processEvents();
    // The start is read after the first events have run, so the time spent on them is not counted.
    gDtHorInic = m_reloj();
    LblTimeEllapsed->setText(TiempoTranscurrido(0));
    Timer1->start();
    ProgressBar1->setValue(ProgressBar1->value() + 1);
    QCoreApplication::processEvents();
}

void TFrmEspera::closeEvent(QCloseEvent *event)
{
    // Only the operation that showed the window closes it.
    if (!m_cerrando) {
        // An ignored close event leaves the window open, whether it came from the keyboard or the
        // window system.
        event->ignore();
        return;
    }
    Timer1->stop();
    QWidget::closeEvent(event);
}

void TFrmEspera::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        return;
    QWidget::keyPressEvent(event);
}

#include "host/FrmAdmon.h"

#include "platform/Application.h"
#include "platform/Prompt.h"
#include "platform/gui/HostChannel.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>

TFrmAdmon::TFrmAdmon(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmAdmon"));
    setWindowTitle(QStringLiteral("Zelta - Administración"));

    QMenu *bienestar = menuBar()->addMenu(QStringLiteral("&Bienestar"));
    bienestar->setObjectName(QStringLiteral("MnuBienestar"));
    QAction *sindicatos = bienestar->addAction(QStringLiteral("&Sindicatos"));
    sindicatos->setObjectName(QStringLiteral("MnuSindicatos"));
    sindicatos->setStatusTip(QStringLiteral("Registro de sindicatos"));
    connect(sindicatos, &QAction::triggered, this,
            [this] { Application().guard([this] { SindicatosClick(); }, this); });
    bienestar->addSeparator();
    QAction *salir = bienestar->addAction(QStringLiteral("&Salir"));
    salir->setObjectName(QStringLiteral("MnuSalir"));
    salir->setShortcut(QKeySequence::Quit);
    connect(salir, &QAction::triggered, this, &QWidget::close);

    m_pnlModulo = new QWidget(this);
    m_pnlModulo->setObjectName(QStringLiteral("PnlModulo"));
    auto *layout = new QVBoxLayout(m_pnlModulo);
    layout->setContentsMargins(0, 0, 0, 0);
    m_lblBienvenida = new QLabel(QStringLiteral("Zelta HCM\nBienestar de Personal"), m_pnlModulo);
    m_lblBienvenida->setObjectName(QStringLiteral("LblBienvenida"));
    m_lblBienvenida->setAlignment(Qt::AlignCenter);
    QFont f = m_lblBienvenida->font();
    f.setPointSize(f.pointSize() * 2);
    f.setBold(true);
    m_lblBienvenida->setFont(f);
    layout->addWidget(m_lblBienvenida);
    setCentralWidget(m_pnlModulo);

    statusBar()->setObjectName(QStringLiteral("PnlStatus"));
    statusBar()->showMessage(QStringLiteral("Listo"));
}

void TFrmAdmon::SindicatosClick()
{
    // The unions screen is not part of this build yet: say so instead of failing.
    Prompt::message(QStringLiteral("Zelta"),
                    QStringLiteral("El módulo de Sindicatos no está instalado."),
                    TMsgDlgType::Information, mbOK);
}

bool TFrmAdmon::event(QEvent *e)
{
    const int message = THostMessageEvent::messageOf(e);
    if (message < 0)
        return QMainWindow::event(e);
    const auto *m = static_cast<const THostMessageEvent *>(e);
    m_lastMessage = message;
    m_lastWindow = m->windowId();
    if (message == HostMessage::Launched || message == HostMessage::Linked) {
        // A screen has started: bring the suite's window to the front.
        if (isMinimized())
            showNormal();
        raise();
        activateWindow();
        statusBar()->showMessage(message == HostMessage::Launched
                                     ? QStringLiteral("Pantalla iniciada desde el menú")
                                     : QStringLiteral("Pantalla abierta desde otra pantalla"));
    }
    emit hostMessageReceived(message, m_lastWindow);
    return true;
}

#include "host/FrmAdmon.h"

#include "host/FrmLogin.h"
#include "host/ModuleHost.h"
#include "host/ModuleLaunch.h"
#include "platform/Application.h"
#include "platform/Prompt.h"
#include "platform/gui/HostChannel.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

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
    QAction *salir = bienestar->addAction(QStringLiteral("Sa&lir"));
    salir->setObjectName(QStringLiteral("MnuSalir"));
    salir->setShortcut(QKeySequence::Quit);
    connect(salir, &QAction::triggered, this, &QWidget::close);

    m_pnlModulo = new QWidget(this);
    m_pnlModulo->setObjectName(QStringLiteral("PnlModulo"));
    m_pnlModulo->installEventFilter(this);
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

    m_exportsProvider = [] { return ModuleExports::Resolve(); };
    m_loginProvider = [this] { return askLogin(); };
    m_ultimoLogin = LoginData::Initial();
}

TFrmAdmon::~TFrmAdmon()
{
    CerrarModulo();
}

void TFrmAdmon::setExportsProvider(std::function<TModuleExports()> provider)
{
    m_exportsProvider = std::move(provider);
}

void TFrmAdmon::setLoginProvider(std::function<std::optional<TLoginData>()> provider)
{
    m_loginProvider = std::move(provider);
}

bool TFrmAdmon::ModuloCargado() const
{
    return m_modulo && m_modulo->Loaded();
}

std::optional<TLoginData> TFrmAdmon::askLogin()
{
    TFrmLogin dlg(this);
    TLoginData previo = m_ultimoLogin;
    previo.clave.clear();
    dlg.setLogin(previo);
    // A refused password is told in the dialog, which stays open for another try.
    dlg.setCheck([](const TLoginData &login) { return ModuleLaunch::LoginRefusal(login); });
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.login();
}

void TFrmAdmon::SindicatosClick()
{
    if (!PuedeCerrarModulo())
        return;
    CerrarModulo();
    const std::optional<TLoginData> login = m_loginProvider();
    if (!login)
        return;
    Lanzar(*login);
}

bool TFrmAdmon::LanzarDemo()
{
    return Lanzar(LoginData::Demo());
}

bool TFrmAdmon::Lanzar(const TLoginData &login)
{
    if (!PuedeCerrarModulo())
        return false;
    CerrarModulo();
    m_terminacionPedida = false;
    m_ultimoLogin = login;
    m_ultimoLogin.clave.clear();
    statusBar()->showMessage(QStringLiteral("Iniciando Sindicatos ..."));

    TLaunchResult r;
    m_cargando = true;
    try {
        if (!m_modulo)
            m_modulo = std::make_unique<TModuleHost>(m_exportsProvider());
        r = ModuleLaunch::Launch(*m_modulo, login, HostChannel::windowIdOf(this));
    } catch (const Exception &e) {
        r.error = e.message();
    } catch (const std::exception &e) {
        r.error = QString::fromLocal8Bit(e.what());
    }
    m_cargando = false;
    if (m_terminacionPedida) {
        // The screen refused to run and has told the user why: nothing is
        // embedded and nothing more is shown.
        TerminarModulo();
        return false;
    }
    if (r.ventana == 0) {
        statusBar()->showMessage(QStringLiteral("Sindicatos no se pudo iniciar"));
        Prompt::message(QStringLiteral("Zelta"), r.error, TMsgDlgType::Error, mbOK);
        return false;
    }
    embed(r.ventana);
    if (!m_pantalla) {
        statusBar()->showMessage(QStringLiteral("Sindicatos no se pudo iniciar"));
        Prompt::message(QStringLiteral("Zelta"),
                        QStringLiteral("No se encontró la ventana de la pantalla de Sindicatos."),
                        TMsgDlgType::Error, mbOK);
        CerrarModulo();
        return false;
    }
    statusBar()->showMessage(QStringLiteral("Sindicatos - %1").arg(login.usuario.trimmed()));
    return true;
}

void TFrmAdmon::embed(quintptr windowId)
{
    QWidget *pantalla = HostChannel::windowById(windowId);
    m_pantallaPropia = false;
    if (!pantalla) {
        // A window of another toolkit instance: wrap it in a container.
        if (QWindow *foreign = QWindow::fromWinId(WId(windowId))) {
            pantalla = QWidget::createWindowContainer(foreign, m_pnlModulo);
            m_pantallaPropia = true;
        }
    }
    if (!pantalla)
        return;
    const bool visible = pantalla->isVisible();
    pantalla->setParent(m_pnlModulo, Qt::Widget);
    m_pnlModulo->layout()->addWidget(pantalla);
    m_lblBienvenida->hide();
    // Moving the screen's window into the host is not a new showing of the
    // screen: its show-time start-up ran inside the load and must not run
    // again, so the screen's own show handling is passed by.
    if (visible || m_pantallaPropia)
        pantalla->QWidget::setVisible(true);
    else
        pantalla->show();
    m_pantalla = pantalla;
    forwardSize();
}

void TFrmAdmon::forwardSize()
{
    if (m_modulo && m_modulo->Loaded())
        m_modulo->Resize(m_pnlModulo->height(), m_pnlModulo->width());
}

void TFrmAdmon::CerrarModulo()
{
    QPointer<QWidget> pantalla = m_pantalla;
    m_pantalla = nullptr;
    if (pantalla)
        m_pnlModulo->layout()->removeWidget(pantalla);
    if (m_modulo)
        m_modulo->Unload();
    // The module frees its own form; a container of the host's is the host's.
    if (pantalla && m_pantallaPropia)
        delete pantalla.data();
    m_pantallaPropia = false;
    m_lblBienvenida->show();
}

bool TFrmAdmon::PuedeCerrarModulo()
{
    if (!m_pantalla)
        return true;
    const quintptr reply =
        HostChannel::query(m_pantalla, HostMessage::CloseQuery, HostChannel::windowIdOf(this));
    if (reply != HostMessage::CloseRefused)
        return true;
    statusBar()->showMessage(QStringLiteral("Sindicatos sigue abierto: hay un registro en edición"));
    return false;
}

void TFrmAdmon::TerminarModulo()
{
    m_terminacionPedida = false;
    CerrarModulo();
    statusBar()->showMessage(QStringLiteral("Sindicatos se cerró: la pantalla no pudo iniciar"));
}

bool TFrmAdmon::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_pnlModulo && e->type() == QEvent::Resize)
        forwardSize();
    return QMainWindow::eventFilter(watched, e);
}

void TFrmAdmon::closeEvent(QCloseEvent *e)
{
    // Salir, Ctrl+Q and the window's close button: the screen settles a
    // record being edited first, or the user goes back to it.
    if (!PuedeCerrarModulo()) {
        e->ignore();
        return;
    }
    CerrarModulo();
    QMainWindow::closeEvent(e);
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
    } else if (message == HostMessage::Terminate) {
        // The screen refused to run: it is unloaded once the call that sent
        // this is over (after the load, when it came during one). The host's
        // window stays, so the user can log in again.
        m_terminacionPedida = true;
        QTimer::singleShot(0, this, [this] {
            if (m_terminacionPedida && !m_cargando)
                TerminarModulo();
        });
    }
    emit hostMessageReceived(message, m_lastWindow);
    return true;
}

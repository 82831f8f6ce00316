#pragma once
// The suite's main window: the menu from which the screens are launched, the
// area the screen's form fills, and the receiver of the screens' messages.
// It logs the user in, loads the unions screen through the module's entries,
// embeds the screen's window, forwards its own size to it and unloads it
// when it closes.

#include "host/LoginData.h"
#include "host/ModuleExports.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class TModuleHost;

class TFrmAdmon : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmAdmon(QWidget *parent = nullptr);
    ~TFrmAdmon() override;

    // The area a launched screen's form fills.
    QWidget *PnlModulo() const { return m_pnlModulo; }

    // The last message a screen sent (0 when none), and the window it came from.
    int lastHostMessage() const { return m_lastMessage; }
    quintptr lastHostMessageWindow() const { return m_lastWindow; }

    // "Bienestar" / "Sindicatos": asks for the login and launches the unions
    // screen (a screen shown before is unloaded first, once it agrees to
    // close: PuedeCerrarModulo).
    void SindicatosClick();
    // Launches the unions screen for `login`. Errors are shown to the user.
    // True when the screen's window is embedded. A screen shown before is
    // unloaded first, once it agrees to close (false when it does not).
    bool Lanzar(const TLoginData &login);
    // The demo user on the embedded demo database.
    bool LanzarDemo();
    // Unloads the screen, if one is loaded (without asking it).
    void CerrarModulo();
    // Asks the embedded screen whether it may close (HostMessage::CloseQuery:
    // a record being edited is saved or discarded, as the user answers);
    // false when the user chose to go back. True when there is no screen.
    bool PuedeCerrarModulo();

    // The embedded screen's window (null when none).
    QWidget *Pantalla() const { return m_pantalla; }
    bool ModuloCargado() const;

    // How the module's entries are found (the module's library by default)
    // and how the login is asked for (the login dialog by default); tests put
    // their own in.
    void setExportsProvider(std::function<TModuleExports()> provider);
    void setLoginProvider(std::function<std::optional<TLoginData>()> provider);

signals:
    void hostMessageReceived(int message, quintptr windowId);

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void embed(quintptr windowId);
    // The screen refused to run: it is unloaded, the window stays.
    void TerminarModulo();
    void forwardSize();
    std::optional<TLoginData> askLogin();

    QWidget *m_pnlModulo = nullptr;
    QLabel *m_lblBienvenida = nullptr;
    QPointer<QWidget> m_pantalla;
    bool m_pantallaPropia = false;   // a container the host made, deleted by the host
    std::unique_ptr<TModuleHost> m_modulo;
    std::function<TModuleExports()> m_exportsProvider;
    std::function<std::optional<TLoginData>()> m_loginProvider;
    TLoginData m_ultimoLogin;
    bool m_cargando = false;            // inside the module's load
    bool m_terminacionPedida = false;   // the screen asked to end (HostMessage::Terminate)
    int m_lastMessage = 0;
    quintptr m_lastWindow = 0;
};

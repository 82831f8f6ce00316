#pragma once
// The suite's main window: the menu from which the screens are launched, the
// area the screen's form fills, and the receiver of the screens' messages.

#include <QMainWindow>

class QAction;
class QLabel;

class TFrmAdmon : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmAdmon(QWidget *parent = nullptr);

    // The area a launched screen's form fills.
    QWidget *PnlModulo() const { return m_pnlModulo; }

    // The last message a screen sent (0 when none), and the window it came from.
    int lastHostMessage() const { return m_lastMessage; }
    quintptr lastHostMessageWindow() const { return m_lastWindow; }

    // "Bienestar" / "Sindicatos": launches the unions screen.
    void SindicatosClick();

signals:
    void hostMessageReceived(int message, quintptr windowId);

protected:
    bool event(QEvent *e) override;

private:
    QWidget *m_pnlModulo = nullptr;
    QLabel *m_lblBienvenida = nullptr;
    int m_lastMessage = 0;
    quintptr m_lastWindow = 0;
};

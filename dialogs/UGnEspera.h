#pragma once
// TFrmEspera: the window shown while a long operation runs (exports, group
// operations, loads). It shows what is being done, a moving bar and the time
// gone by, and the user cannot close it: it goes when the operation frees it.
//
//     auto espera = TFrmEspera::Mostrar(QStringLiteral("Exportando, espere un momento por favor."), this);
//     ... the work, letting pending events run between its steps ...
//     espera.reset();   // or espera->Cerrar()
//
// The elapsed time is refreshed once a second by its timer, whose ticks arrive
// while the operation lets pending events run.

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QTimer;

class TFrmEspera : public QWidget {
    Q_OBJECT
public:
    explicit TFrmEspera(QWidget *owner = nullptr);
    ~TFrmEspera() override;

    // Creates the window with `mensaje` as its message line and shows it
    // without waiting; the window closes when the pointer frees it.
    static std::unique_ptr<TFrmEspera> Mostrar(const QString &mensaje, QWidget *owner = nullptr);

    // Closes the window (the only way it closes).
    void Cerrar();

    // The clock the elapsed time is measured by (the system's by default).
    using TReloj = std::function<QDateTime()>;
    void SetReloj(TReloj reloj);

    // Shows the time gone by since the window was shown; runs on every tick.
    void Timer1Timer();

    QLabel *Label1 = nullptr;
    QLabel *LblTimeEllapsed = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QTimer *Timer1 = nullptr;
    // When the window was shown.
    QDateTime gDtHorInic;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TReloj m_reloj;
    bool m_cerrando = false;
};

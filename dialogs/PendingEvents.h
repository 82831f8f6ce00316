#pragma once
// Lets pending events run during a long loop on the user-interface thread, at
// most every 40 ms: often enough for a wait window to stay painted, seldom
// enough that a loop over many records pays nothing for it.

#include <QCoreApplication>
#include <QElapsedTimer>

class TEventosPendientes {
public:
    static constexpr qint64 kIntervaloMs = 40;
    TEventosPendientes() { m_reloj.start(); }
    void Atender()
    {
        if (m_reloj.elapsed() >= kIntervaloMs) {
            QCoreApplication::processEvents();
            m_reloj.restart();
        }
    }

private:
    QElapsedTimer m_reloj;
};

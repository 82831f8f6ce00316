#pragma once
// TZsCmbCodigo: a combo box that carries, beside its visible items, a parallel
// list of codes. The owner fills both in the same order and reads the code of
// the selection; the control does not keep the two lists in step by itself.

#include <QComboBox>
#include <QStringList>

class TZsCmbCodigo : public QComboBox {
    Q_OBJECT
public:
    explicit TZsCmbCodigo(QWidget *parent = nullptr);

    // The codes, item i standing for code i. Assigning copies the lines.
    QStringList &Codigos() { return FCodigos; }
    const QStringList &Codigos() const { return FCodigos; }
    void SetCodigos(const QStringList &codigos) { FCodigos = codigos; }

    // The visible texts.
    QStringList Items() const;
    void SetItems(const QStringList &items);

    // The code of the selected item; empty when nothing is selected.
    QString CodigoSeleccionado() const;
    // Selects the item of a code; nothing is selected when the code is not listed.
    void SeleccionarCodigo(const QString &code);

private:
    QStringList FCodigos;
};

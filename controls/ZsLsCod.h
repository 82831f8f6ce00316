#pragma once
// TZsListCodigo: a list box that carries, beside its visible items, a parallel
// list of codes. The owner fills both in the same order; the code of a
// selected row is the code at the row's index.

#include <QListWidget>
#include <QStringList>

class TZsListCodigo : public QListWidget {
    Q_OBJECT
public:
    explicit TZsListCodigo(QWidget *parent = nullptr);

    // The codes, item i standing for code i. Assigning copies the lines.
    QStringList &Codigos() { return FCodigos; }
    const QStringList &Codigos() const { return FCodigos; }
    void SetCodigos(const QStringList &codigos) { FCodigos = codigos; }

    // The visible texts.
    QStringList Items() const;
    void SetItems(const QStringList &items);

    // Indexes of the selected rows, in list order.
    QList<int> SelectedIndexes() const;
    // The codes of the selected rows, in list order.
    QStringList CodigosSeleccionados() const;

private:
    QStringList FCodigos;
};

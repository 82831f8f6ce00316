#pragma once
// TZsFecha: the date button. A flat button beside a date field that opens the
// calendar and writes the chosen date into the field, or keeps it in Fecha
// when it has no data source.

#include "controls/FieldDataLink.h"
#include "platform/Application.h"

#include <QToolButton>

class TZsFecha : public QToolButton, public IDataLinkControl {
    Q_OBJECT
public:
    explicit TZsFecha(QWidget *parent = nullptr);
    ~TZsFecha() override;

    // The last date chosen, or "Unknown" after a cancelled choice.
    const QString &Fecha() const { return FFecha; }
    void SetFecha(const QString &fecha) { FFecha = fecha; }
    TDataSource *DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource *source) { FDataLink.SetDataSource(source); }
    // The field that receives the date.
    const QString &DatField() const { return FDatField; }
    void SetDatField(const QString &name);

    TFieldDataLink *ControlDataLink() override { return &FDataLink; }

    // What a press does: calendar, Fecha, the field, then OnClick. Raises.
    void Click();
    // Runs at the end of every press.
    TNotifyEvent OnClick;

    QSize sizeHint() const override { return QSize(28, 28); }

private:
    QString FFecha;
    QString FDatField;
    TFieldDataLink FDataLink;
};

/*
 * Opens a calendar on the bound field's date, or on the last result when no dataset is bound,
 * keeps the outcome in FFecha, writes it to the field when the dataset allows, and then calls the
 * owner's handler.
 */
#include "controls/ZsFecha.h"

#include "controls/DateText.h"
#include "controls/ResourceIcons.h"
#include "controls/UDateInfo.h"

#include <QApplication>
#include <memory>

TZsFecha::TZsFecha(QWidget *parent) : QToolButton(parent)
{
    setIcon(ZeltaIcon(QStringLiteral("Fecha")));
    setIconSize(QSize(20, 20));
    setAutoRaise(true);
    resize(28, 28);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(tr("Seleccionar fecha"));
    setAccessibleName(tr("Seleccionar fecha"));
    connect(this, &QToolButton::clicked, this, [this] { Application().guard([this] { Click(); }, this); });
}

TZsFecha::~TZsFecha()
{
    FDataLink.SetDataSource(nullptr);
}

void TZsFecha::SetDatField(const QString &name)
{
    FDatField = name;
    FDataLink.SetFieldName(name);
}

void TZsFecha::Click()
{
    TDataSource *source = DataSource();
    TDataSet *data = source ? source->DataSet() : nullptr;
    // A misnamed field is reported before the calendar opens.
    TField *field = data ? &data->FieldByName(FDatField) : nullptr;

    QString date = CalendarInitialText(field ? field->DisplayText() : FFecha);
    {
        const std::unique_ptr<TZeltaDate> calendar = std::make_unique<TZeltaDate>(parentWidget());
        // Beside the button; a hidden button (one a grid's ellipsis clicks)
        // opens it beside the control being edited.
        calendar->SetAnchor(isVisible() ? static_cast<QWidget *>(this) : QApplication::focusWidget());
        calendar->GetDate(date);
    }
    FFecha = date;

    // The unknown date stays in FFecha but is not written to the field. Edit comes before SetText
    // because a dataset must be in an editing state to take a value.
    if (field && date != FechaDesconocida() && DateButtonWritesField(source->AutoEdit(), source->State())) {
        data->Edit();
        field->SetText(date);
    }
    // Runs after the write, and also when nothing was written, so the handler cannot take the call
    // as proof of a change.
    if (OnClick)
        OnClick(this);
}

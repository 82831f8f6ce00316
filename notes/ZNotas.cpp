/*
 * Keeps a tool button's picture in step with the notes of a screen or of one record. After a
 * scroll or post, a temporary TFrmNotas is asked whether notes exist for the current value of
 * Campo, and the answer picks the icon. A click runs PGenerarNotas on such a form and then asks
 * the same question.
 */
#include "notes/ZNotas.h"

#include "controls/ResourceIcons.h"
#include "notes/NotesText.h"
#include "notes/UNotas.h"
#include "platform/Application.h"
#include "platform/Exceptions.h"

#include <memory>

TZNotas::TZNotas(QWidget *aowner) : QToolButton(aowner)
{
    setObjectName(QStringLiteral("NotasZelta"));
    setAutoRaise(true);
    setFixedSize(28, 28);
    setIconSize(QSize(22, 22));
    PonerGlifo(false);
    // Click() raises when Campo is set without a dataset; the guard keeps that exception out of
    // Qt's signal delivery and reports it with this button as sender.
    connect(this, &QToolButton::clicked, this, [this] { Application().guard([this] { Click(); }, this); });
}

// The handlers left in the dataset share this flag, so it outlives the button; once it is false
// they no longer touch `this`.
TZNotas::~TZNotas()
{
    *m_vivo = false;
}

void TZNotas::SetDataSet(TDataSet *dataSet)
{
    // Hooking the same dataset twice would save this button's own handler as the earlier one, and
    // DataSetAfterScroll would then call itself without end.
    if (dataSet == FDataSet)
        return;
    FDataSet = dataSet;
    if (!FDataSet)
        return;
    // A button that is gone leaves the dataset with the handlers it had.
    FDataSetAfterScroll = FDataSet->AfterScroll;
    // `previo` is a copy because FDataSetAfterScroll dies with the button while the lambda stays
    // in the dataset.
    FDataSet->AfterScroll = [this, vivo = m_vivo, previo = FDataSetAfterScroll](TDataSet &ds) {
        if (*vivo)
            DataSetAfterScroll(ds);
        else if (previo)
            previo(ds);
    };
    FDataSetAfterPost = FDataSet->AfterPost;
    FDataSet->AfterPost = [this, vivo = m_vivo, previo = FDataSetAfterPost](TDataSet &ds) {
        if (*vivo)
            DataSetAfterPost(ds);
        else if (previo)
            previo(ds);
    };
}

QString TZNotas::ValorDelRegistro() const
{
    if (!FDataSet)
        return QString();
    const TField &f = FDataSet->FieldByName(Campo);
    return NotesText::ValorComoTexto(f.Value(), f.DataType());
}

void TZNotas::DataSetAfterScroll(TDataSet &dataSet)
{
    if (FDataSetAfterScroll)
        FDataSetAfterScroll(dataSet);
    Refrescar(dataSet);
}

void TZNotas::DataSetAfterPost(TDataSet &dataSet)
{
    if (FDataSetAfterPost)
        FDataSetAfterPost(dataSet);
    Refrescar(dataSet);
}

void TZNotas::Refrescar(TDataSet &dataSet)
{
    if (dataSet.FieldByName(Campo).IsNull())
        return;
    const QString valor = ValorDelRegistro();
    auto form = std::make_unique<TFrmNotas>(parentWidget());
    PonerGlifo(form->PExistenNotas(parent(), Servidor, Usuario, Forma, Campo, valor, valor));
}

// PonerGlifo comes last, so an exception on the way leaves the picture as it was.
void TZNotas::Click()
{
    auto form = std::make_unique<TFrmNotas>(window());
    bool existen = false;
    if (!Campo.isEmpty()) {
        if (!FDataSet)
            throw Exception(QStringLiteral("La propiedad DataSet no ha sido asiganda."));
        const TField &f = FDataSet->FieldByName(Campo);
        const QString tituloCampo = f.DisplayLabel();
        const QString valor = f.IsNull() ? QString() : ValorDelRegistro();
        form->PGenerarNotas(parent(), Servidor, Usuario, Forma, TituloForma, Campo, tituloCampo, valor);
        existen = form->PExistenNotas(parent(), Servidor, Usuario, Forma, Campo, valor, valor);
    } else {
        form->PGenerarNotas(parent(), Servidor, Usuario, Forma, TituloForma, QString(), QString(), QString());
        existen = form->PExistenNotas(parent(), Servidor, Usuario, Forma, QString(), QString(), QString());
    }
    PonerGlifo(existen);
}

// Asks about the screen's notes even when Campo is set, since field and value are passed empty.
bool TZNotas::ExistenNotas()
{
    auto form = std::make_unique<TFrmNotas>();
    return form->PExistenNotas(nullptr, Servidor, Usuario, Forma, QString(), QString(), QString());
}

void TZNotas::PonerGlifo(bool conNotas)
{
    m_conNotas = conNotas;
    setIcon(ZeltaIcon(conNotas ? QStringLiteral("NOTASB") : QStringLiteral("NOTAS")));
}

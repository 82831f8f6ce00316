#pragma once
// TZNotas: the notes button a screen puts beside its data. Its picture says
// whether the user can see notes ("NOTASB") or not ("NOTAS"); a click opens
// the notes of the whole screen or, tied to a field of a dataset, of the
// current record. Tied to a dataset, it looks again whenever the dataset
// moves to another record or posts one (the handlers the dataset had run
// first).

#include "data/DB.h"

#include <QToolButton>

#include <memory>

class TCustomRemoteServer;

class TZNotas : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(bool MuestraNotas READ MuestraNotas)
public:
    explicit TZNotas(QWidget *aowner = nullptr);
    ~TZNotas() override;

    TDataSet *DataSet() const { return FDataSet; }
    // Takes over the dataset's after-scroll and after-post handlers, keeping
    // the ones it had to call them first.
    void SetDataSet(TDataSet *dataSet);
    QString TituloForma;
    // Form name of the screen (the notes' FOR_NOTA).
    QString Forma;
    // Field of DataSet that identifies a record; empty for the screen's notes.
    QString Campo;
    QString Usuario;
    TCustomRemoteServer *Servidor = nullptr;

    // Opens the notes, then shows whether any are left. Raises.
    void Click();
    // Whether the screen has notes the user can see (the picture is not changed).
    bool ExistenNotas();
    // Whether the picture says there are notes, and setting it.
    bool MuestraNotas() const { return m_conNotas; }
    void PonerGlifo(bool conNotas);

    // The text a value of the current record's field Campo is known by.
    QString ValorDelRegistro() const;

private:
    void DataSetAfterScroll(TDataSet &dataSet);
    void DataSetAfterPost(TDataSet &dataSet);
    void Refrescar(TDataSet &dataSet);

    TDataSet *FDataSet = nullptr;
    TDataSetNotifyEvent FDataSetAfterScroll;
    TDataSetNotifyEvent FDataSetAfterPost;
    bool m_conNotas = false;
    std::shared_ptr<bool> m_vivo = std::make_shared<bool>(true);
};

/*
 * Finds the datasets a screen uses, picks those with an unsaved record, and settles them with a
 * single question. The list from DataSetsOf suits Settle, which narrows it with Editing before
 * asking. A true result means the screen may close; false means it must stay open.
 */
#include "framework/PendingEdits.h"

#include "controls/UZNavegador.h"
#include "controls/UZeltaDBgrid.h"
#include "data/DB.h"
#include "platform/Application.h"
#include "platform/Prompt.h"

#include <algorithm>

namespace PendingEdits {

namespace {

// Null and closed datasets count as not editing, so lists may hold them.
bool editando(const TDataSet *ds)
{
    return ds && ds->Active() && (ds->State() == dsEdit || ds->State() == dsInsert);
}

// The first sighting fixes a dataset's place, and a grid and navigator sharing one add it once.
// Settle posts in this order.
void agregar(std::vector<TDataSet *> &list, TDataSet *ds)
{
    if (ds && std::find(list.begin(), list.end(), ds) == list.end())
        list.push_back(ds);
}

} // namespace

QString Pregunta()
{
    return QStringLiteral("¿Desea guardar los cambios del registro?");
}

std::vector<TDataSet *> DataSetsOf(QWidget &form, TDataSet *main)
{
    std::vector<TDataSet *> list;
    agregar(list, main);
    for (TZeltaDBgrid *grid : form.findChildren<TZeltaDBgrid *>())
        agregar(list, grid->DataSet());
    for (TZNavegador *navegador : form.findChildren<TZNavegador *>())
        if (TDataSource *source = navegador->DataSource())
            agregar(list, source->DataSet());
    return list;
}

std::vector<TDataSet *> Editing(const std::vector<TDataSet *> &datasets)
{
    std::vector<TDataSet *> editing;
    for (TDataSet *ds : datasets)
        if (editando(ds))
            editing.push_back(ds);
    return editing;
}

bool Settle(const std::vector<TDataSet *> &datasets, const QString &caption)
{
    const std::vector<TDataSet *> editing = Editing(datasets);
    if (editing.empty())
        return true;
    const TMsgDlgBtn answer =
        Prompt::message(caption, Pregunta(), TMsgDlgType::Confirmation, mbYes | mbNo | mbCancel);
    if (answer == mbYes) {
        // Posting one dataset may post or cancel another (a data module posts
        // a record's details with it): each is looked at in its turn.
        for (TDataSet *ds : editing) {
            if (!editando(ds))
                continue;
            // A failed post stops the loop; datasets posted before it stay posted.
            if (!Application().guard([ds] { ds->Post(); }))
                return false;
        }
        // A post can finish without an error and still leave a row in editing, so the states are
        // read again.
        return Editing(editing).empty();
    }
    if (answer == mbNo) {
        // Cancelling runs backwards, so a main dataset that heads the list is cancelled last. A
        // failed cancel also returns false, with the earlier cancels kept.
        for (auto it = editing.rbegin(); it != editing.rend(); ++it)
            if (editando(*it) && !Application().guard([ds = *it] { ds->Cancel(); }))
                return false;
        return true;
    }
    return false;
}

} // namespace PendingEdits

/*
 * Connects datasets to the objects that display them. A TDataSource registers with one dataset and
 * passes its events to its own handlers and then to the attached links; a TDataLink turns them
 * into virtual calls for its subclass. State is pulled, not sent: each link asks its source for
 * the state and compares it with its stored flags. Pointers run both ways between dataset, source
 * and link without ownership, so each attach or detach must update both sides.
 */
#include "data/DataSource.h"

#include <algorithm>

TDataSource::~TDataSource()
{
    // Detaching comes first, while the links are still attached, so they learn that they are
    // inactive. Clearing their pointers afterwards keeps their own destructors from reaching for a
    // destroyed source.
    SetDataSet(nullptr);
    for (TDataLink *link : m_links)
        link->m_source = nullptr;
}

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet) {
        auto &sources = m_dataSet->m_sources;
        sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
    }
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->m_sources.push_back(this);
    // The state goes first, so links are already active or inactive when the data change arrives.
    NotifyDataEvent(deUpdateState, nullptr);
    NotifyDataEvent(deDataSetChange, nullptr);
}

void TDataSource::SetEnabled(bool v)
{
    if (v == m_enabled)
        return;
    m_enabled = v;
    NotifyDataEvent(deUpdateState, nullptr);
}

TDataSetState TDataSource::State() const
{
    // A disabled source looks like a closed dataset, which is how SetEnabled(false) makes the
    // links inactive.
    return (m_dataSet && m_enabled) ? m_dataSet->State() : dsInactive;
}

void TDataSource::Edit()
{
    if (m_autoEdit && m_dataSet && State() == dsBrowse)
        m_dataSet->Edit();
}

void TDataSource::NotifyDataEvent(TDataEvent event, TField *field)
{
    // State updates pass even when disabled, since that is how links hear of the disabling. Of the
    // other events, only deUpdateRecord gets past a disabled source.
    if (event == deUpdateState) {
        const TDataSetState now = State();
        if (now != m_lastState) {
            // Stored before the handler runs, so a nested notification with the same state does
            // not call it again.
            m_lastState = now;
            if (OnStateChange)
                OnStateChange(*this);
        }
    } else if (!m_enabled && event != deUpdateRecord) {
        return;
    }
    if (event == deFieldChange || event == deRecordChange || event == deDataSetChange || event == deDataSetScroll) {
        if (OnDataChange)
            OnDataChange(*this, event == deFieldChange ? field : nullptr);
    }
    if (event == deUpdateRecord && OnUpdateData)
        OnUpdateData(*this);
    // Works on a copy because a link may attach or detach while being notified, which would change
    // m_links under the loop.
    const std::vector<TDataLink *> links = m_links;
    for (TDataLink *link : links)
        link->Notify(event, field);
}

TDataLink::~TDataLink()
{
    // Virtual calls made from here no longer reach a subclass's overrides, as that part of the
    // object is already gone.
    SetDataSource(nullptr);
}

void TDataLink::SetDataSource(TDataSource *source)
{
    if (source == m_source)
        return;
    if (m_source) {
        auto &links = m_source->m_links;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
    }
    m_source = source;
    if (m_source)
        m_source->m_links.push_back(this);
    UpdateState();
}

bool TDataLink::Edit()
{
    if (m_source)
        m_source->Edit();
    // Reads the state again after the request, so the result tells whether editing is really on,
    // also when the source declined to start it.
    UpdateState();
    return m_editing;
}

void TDataLink::UpdateState()
{
    const TDataSetState state = m_source ? m_source->State() : dsInactive;
    const bool active = state != dsInactive;
    const bool editing = state == dsEdit || state == dsInsert;
    if (active != m_active) {
        // Each flag is set before its call, so a nested update finds nothing left to report. Going
        // from dsInsert to dsEdit changes neither flag and calls nothing.
        m_active = active;
        ActiveChanged();
    }
    if (editing != m_editing) {
        m_editing = editing;
        EditingChanged();
    }
}

void TDataLink::Notify(TDataEvent event, TField *field)
{
    switch (event) {
    case deUpdateState:
        UpdateState();
        break;
    case deDataSetChange:
    case deLayoutChange:
        // Brings the flags up to date before the test: a dataset just opened gets ActiveChanged
        // and then DataSetChanged, a closed one only the first.
        UpdateState();
        if (m_active)
            DataSetChanged();
        break;
    case deDataSetScroll:
        if (m_active)
            DataSetScrolled();
        break;
    case deFieldChange:
    case deRecordChange:
        if (m_active)
            RecordChanged(event == deFieldChange ? field : nullptr);
        break;
    case deUpdateRecord:
        if (m_active)
            UpdateData();
        break;
    case deCheckBrowseMode:
        if (m_active)
            CheckBrowseMode();
        break;
    }
}

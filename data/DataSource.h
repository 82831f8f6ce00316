#pragma once
// Data sources and data links: how controls follow a dataset. A dataset
// notifies its data sources; each source fires its own events and passes the
// notification on to its links (one per control).

#include "data/DB.h"

#include <functional>
#include <vector>

class TDataLink;

class TDataSource {
public:
    TDataSource() = default;
    explicit TDataSource(TDataSet *dataSet) { SetDataSet(dataSet); }
    ~TDataSource();
    TDataSource(const TDataSource &) = delete;
    TDataSource &operator=(const TDataSource &) = delete;

    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }

    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *dataSet);
    // Controls put the dataset into editing when the user starts typing.
    bool AutoEdit() const { return m_autoEdit; }
    void SetAutoEdit(bool v) { m_autoEdit = v; }
    // A disabled source tells its links that the dataset is inactive.
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool v);
    // The dataset's state, inactive without a dataset or when disabled.
    TDataSetState State() const;
    // Puts the dataset into editing when AutoEdit allows it and it is browsing.
    void Edit();

    // Field is the changed field, or null when the whole record changed.
    std::function<void(TDataSource &, TField *field)> OnDataChange;
    std::function<void(TDataSource &)> OnStateChange;
    std::function<void(TDataSource &)> OnUpdateData;

private:
    friend class TDataSet;
    friend class TDataLink;
    void NotifyDataEvent(TDataEvent event, TField *field);

    QString m_name;
    TDataSet *m_dataSet = nullptr;
    bool m_autoEdit = true;
    bool m_enabled = true;
    TDataSetState m_lastState = dsInactive;
    std::vector<TDataLink *> m_links;
};

// Base of the links of data-aware controls: override the notifications a
// control needs. Active() follows the dataset being open and the source enabled.
class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink &) = delete;
    TDataLink &operator=(const TDataLink &) = delete;

    TDataSource *DataSource() const { return m_source; }
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const { return m_source ? m_source->DataSet() : nullptr; }
    bool Active() const { return m_active; }
    bool Editing() const { return m_editing; }
    // Puts the dataset into editing when the source allows it; true when it is editing.
    bool Edit();

protected:
    virtual void ActiveChanged() {}
    virtual void EditingChanged() {}
    // The whole dataset changed (open, refresh, post, delete, cancel).
    virtual void DataSetChanged() {}
    // The cursor moved.
    virtual void DataSetScrolled() { DataSetChanged(); }
    // A field of the current record changed (field null: the record).
    virtual void RecordChanged(TField *) {}
    // Before a post: write the control's pending text into the field.
    virtual void UpdateData() {}
    // Before scrolls and posts: the control may finish its editing.
    virtual void CheckBrowseMode() {}

private:
    friend class TDataSource;
    void Notify(TDataEvent event, TField *field);
    void UpdateState();

    TDataSource *m_source = nullptr;
    bool m_active = false;
    bool m_editing = false;
};

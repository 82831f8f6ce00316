#pragma once
// The rows of a dataset as a screen hands them to a companion library: its
// visible fields under their titles, every row as texts, and the current one.

#include "companions/kit/CompanionTable.h"

class TDataSet;

// The dataset's rows; the dataset is left on the record it was on. An empty
// table for a null or closed dataset.
TCompanionTable CompanionRows(TDataSet *dataSet);

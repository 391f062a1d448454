#pragma once
// A small data set of people for the list and grid tests.

#include "Data.MemTable.h"

// A data set of (name, city) records, and RECORD_GUID when asked.
inline void FillPeople(TFDMemTable &table, bool withGuid = false)
{
    table.FieldDefs().Add("name", TFieldType::ftWideString, 40);
    table.FieldDefs().Add("city", TFieldType::ftWideString, 40);
    if (withGuid)
        table.FieldDefs().Add("RECORD_GUID", TFieldType::ftWideString, 40);
    table.CreateDataSet();
    const char *const rows[][3] = {{"Ayşe Kaya", "İzmir", "g1"}, {"Mehmet Öz", "Ankara", "g2"}, {"Zeynep Ak", "Bursa", "g3"}};
    for (const auto &row : rows) {
        QVariantList values{QString::fromUtf8(row[0]), QString::fromUtf8(row[1])};
        if (withGuid)
            values << QString::fromUtf8(row[2]);
        table.AppendRecord(values);
    }
}

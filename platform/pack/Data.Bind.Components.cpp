#include "Data.Bind.Components.h"

TBindSourceDB::TBindSourceDB(TComponent *owner) : TComponent(owner), m_own(NewHeld<TDataSource>(nullptr)) {}

TBindSourceDB::~TBindSourceDB()
{
    TObject::Free(m_own);
}

TDataSet *TBindSourceDB::GetDataSet() const
{
    return GetDataSource()->DataSet();
}

void TBindSourceDB::SetDataSet(TDataSet *dataSet)
{
    m_own->SetDataSet(dataSet);
    m_external = nullptr;
}

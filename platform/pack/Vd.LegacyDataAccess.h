#pragma once
// The legacy business-form vocabulary that the global object hands to the host: the parameter
// object of a form opening, the register of the records last selected in legacy forms, and a
// data source with two free tags.
//
// The parameters and the register are plain storage for scripts; the host reads the form kind
// and the custom form name of an opening, and the global object's form-variable query reads the
// register. The parameters hold the custom data source and the owner form weakly: a freed one
// reads back as nil.

#include "Data.DB.h"
#include "FMX.Forms.h"
#include "System.Classes.h"
#include "Vd.JsonQuery.h"

#include <QPointer>

class TdiCustomScripter;

// The enumerations of an opening, in their fixed order (the ordinals travel as numbers).
enum class TFormTemplate : quint8 {
    ftNone, ftItems, ftProducts, ftCustomers, ftTasks, ftEmployees, ftThreads, ftTypes, ftMembers, ftGroups,
    ftMasters, ftActivities, ftThreadDetails, ftBaseCustoms, ftThreadsView, ftSurexams
};
enum class TFormDisplayType : quint8 {
    fdtNone, fdtSingle, fdtBasket, fdtGuide, fdtBasketPopup, fdtBasketCheckList, fdtBasketWithMaster
};
enum class TFormListObject : quint8 { loDefault, loProListView, loAlListView, loTmListView };
enum class TFormRecordOption : quint8 { froReadOnly, froAddNew, froAddNewDetail, froUpdate };
enum class TFormFilterOption : quint8 { ffoNoFilter, ffoDoFilter, ffoDoFilterWithEmpty };

// A data source with two tags that nothing in the system reads.
class TVDDataSource : public TDataSource {
    Q_OBJECT
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)

public:
    Q_INVOKABLE explicit TVDDataSource(TComponent *owner = nullptr) : TDataSource(owner) {}

    int VdTagInt = 0;
    QString VdTagStr;
};

class TOpenFormParams : public TPersistent {
    Q_OBJECT
    // The enumerations are one byte wide: only the low 8 bits of a number are kept.
    Q_PROPERTY(int OpenFormTemplate READ OpenFormTemplate WRITE SetOpenFormTemplate)
    Q_PROPERTY(int OpenDisplayType READ OpenDisplayType WRITE SetOpenDisplayType)
    Q_PROPERTY(int OpenListObject READ OpenListObject WRITE SetOpenListObject)
    Q_PROPERTY(int RecordOption READ RecordOption WRITE SetRecordOption)
    Q_PROPERTY(int FilterOption READ FilterOption WRITE SetFilterOption)
    Q_PROPERTY(QString QueryFilter MEMBER QueryFilter)
    Q_PROPERTY(TVdJsonQuery *CustomDataSource READ CustomDataSource WRITE SetCustomDataSource)
    Q_PROPERTY(bool CustomDataSourceDirectRefreshable MEMBER CustomDataSourceDirectRefreshable)
    Q_PROPERTY(QString CustomDataProcedureName MEMBER CustomDataProcedureName)
    Q_PROPERTY(QString CustomFormName MEMBER CustomFormName)
    Q_PROPERTY(QString CustomFormDisplayName MEMBER CustomFormDisplayName)
    Q_PROPERTY(QString CustomFormGUIDFieldName MEMBER CustomFormGUIDFieldName)
    Q_PROPERTY(QString CustomFormNameFieldName MEMBER CustomFormNameFieldName)
    Q_PROPERTY(QString CustomFormCodeFieldName MEMBER CustomFormCodeFieldName)
    Q_PROPERTY(QString CustomBackFormGUIDFiledValue MEMBER CustomBackFormGUIDFiledValue)
    Q_PROPERTY(QString CustomBackFormSelectedFilter MEMBER CustomBackFormSelectedFilter)
    Q_PROPERTY(QString CustomFormReferenceFieldName MEMBER CustomFormReferenceFieldName)
    Q_PROPERTY(QString CustomParamID MEMBER CustomParamID)
    Q_PROPERTY(bool CustomBackFormValuesOverWrite MEMBER CustomBackFormValuesOverWrite)
    Q_PROPERTY(TCommonCustomForm *OwnerForm READ OwnerForm WRITE SetOwnerForm)

public:
    Q_INVOKABLE explicit TOpenFormParams(QObject *owner = nullptr) { Q_UNUSED(owner); }

    int OpenFormTemplate() const { return FOpenFormTemplate; }
    void SetOpenFormTemplate(int v) { FOpenFormTemplate = quint8(v); }
    int OpenDisplayType() const { return FOpenDisplayType; }
    void SetOpenDisplayType(int v) { FOpenDisplayType = quint8(v); }
    int OpenListObject() const { return FOpenListObject; }
    void SetOpenListObject(int v) { FOpenListObject = quint8(v); }
    int RecordOption() const { return FRecordOption; }
    void SetRecordOption(int v) { FRecordOption = quint8(v); }
    int FilterOption() const { return FFilterOption; }
    void SetFilterOption(int v) { FFilterOption = quint8(v); }
    TVdJsonQuery *CustomDataSource() const;
    void SetCustomDataSource(TVdJsonQuery *v);
    TCommonCustomForm *OwnerForm() const;
    void SetOwnerForm(TCommonCustomForm *v);

    QString QueryFilter;
    bool CustomDataSourceDirectRefreshable = false;
    QString CustomDataProcedureName;
    QString CustomFormName;
    QString CustomFormDisplayName;
    QString CustomFormGUIDFieldName;
    QString CustomFormNameFieldName;
    QString CustomFormCodeFieldName;
    QString CustomBackFormGUIDFiledValue;
    QString CustomBackFormSelectedFilter;
    QString CustomFormReferenceFieldName;
    QString CustomParamID;
    bool CustomBackFormValuesOverWrite = false;

private:
    quint8 FOpenFormTemplate = 0;
    quint8 FOpenDisplayType = 0;
    quint8 FOpenListObject = 0;
    quint8 FRecordOption = 0;
    quint8 FFilterOption = 0;
    QPointer<QObject> FCustomDataSource;
    QPointer<QObject> FOwnerForm;
};

// The records last selected in legacy forms: GUID, code and name per record kind.
class TPSelectedInfo : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString Rec_Customer_GUID MEMBER Rec_Customer_GUID)
    Q_PROPERTY(QString Rec_Customer_Code MEMBER Rec_Customer_Code)
    Q_PROPERTY(QString Rec_Customer_Name MEMBER Rec_Customer_Name)
    Q_PROPERTY(QString Rec_Employee_GUID MEMBER Rec_Employee_GUID)
    Q_PROPERTY(QString Rec_Employee_Code MEMBER Rec_Employee_Code)
    Q_PROPERTY(QString Rec_Employee_Name MEMBER Rec_Employee_Name)
    Q_PROPERTY(QString Rec_Item_GUID MEMBER Rec_Item_GUID)
    Q_PROPERTY(QString Rec_Item_Code MEMBER Rec_Item_Code)
    Q_PROPERTY(QString Rec_Item_Name MEMBER Rec_Item_Name)
    Q_PROPERTY(QString Rec_Product_GUID MEMBER Rec_Product_GUID)
    Q_PROPERTY(QString Rec_Product_Code MEMBER Rec_Product_Code)
    Q_PROPERTY(QString Rec_Product_Name MEMBER Rec_Product_Name)
    Q_PROPERTY(QString Rec_Task_GUID MEMBER Rec_Task_GUID)
    Q_PROPERTY(QString Rec_Task_Code MEMBER Rec_Task_Code)
    Q_PROPERTY(QString Rec_Task_Name MEMBER Rec_Task_Name)
    Q_PROPERTY(QString Rec_Group_GUID MEMBER Rec_Group_GUID)
    Q_PROPERTY(QString Rec_Group_Code MEMBER Rec_Group_Code)
    Q_PROPERTY(QString Rec_Group_Name MEMBER Rec_Group_Name)
    Q_PROPERTY(QString Rec_Type_GUID MEMBER Rec_Type_GUID)
    Q_PROPERTY(QString Rec_Type_Code MEMBER Rec_Type_Code)
    Q_PROPERTY(QString Rec_Type_Name MEMBER Rec_Type_Name)
    Q_PROPERTY(QString Rec_Member_GUID MEMBER Rec_Member_GUID)
    Q_PROPERTY(QString Rec_Member_Code MEMBER Rec_Member_Code)
    Q_PROPERTY(QString Rec_Member_Name MEMBER Rec_Member_Name)
    Q_PROPERTY(QString Rec_Master_GUID MEMBER Rec_Master_GUID)
    Q_PROPERTY(QString Rec_Master_Code MEMBER Rec_Master_Code)
    Q_PROPERTY(QString Rec_Master_Name MEMBER Rec_Master_Name)
    Q_PROPERTY(QString Rec_BaseCustom_GUID MEMBER Rec_BaseCustom_GUID)
    Q_PROPERTY(QString Rec_BaseCustom_Code MEMBER Rec_BaseCustom_Code)
    Q_PROPERTY(QString Rec_BaseCustom_Name MEMBER Rec_BaseCustom_Name)
    Q_PROPERTY(QString Rec_Activity_GUID MEMBER Rec_Activity_GUID)
    Q_PROPERTY(QString Rec_Activity_Code MEMBER Rec_Activity_Code)
    Q_PROPERTY(QString Rec_Activity_Name MEMBER Rec_Activity_Name)
    Q_PROPERTY(QString Rec_Thread_GUID MEMBER Rec_Thread_GUID)
    Q_PROPERTY(QString Rec_Thread_Code MEMBER Rec_Thread_Code)
    Q_PROPERTY(QString Rec_Thread_Name MEMBER Rec_Thread_Name)
    Q_PROPERTY(QString Rec_Surexam_GUID MEMBER Rec_Surexam_GUID)
    Q_PROPERTY(QString Rec_Surexam_Code MEMBER Rec_Surexam_Code)
    Q_PROPERTY(QString Rec_Surexam_Name MEMBER Rec_Surexam_Name)

public:
    Q_INVOKABLE TPSelectedInfo() = default;

    QString Rec_Customer_GUID;
    QString Rec_Customer_Code;
    QString Rec_Customer_Name;
    QString Rec_Employee_GUID;
    QString Rec_Employee_Code;
    QString Rec_Employee_Name;
    QString Rec_Item_GUID;
    QString Rec_Item_Code;
    QString Rec_Item_Name;
    QString Rec_Product_GUID;
    QString Rec_Product_Code;
    QString Rec_Product_Name;
    QString Rec_Task_GUID;
    QString Rec_Task_Code;
    QString Rec_Task_Name;
    QString Rec_Group_GUID;
    QString Rec_Group_Code;
    QString Rec_Group_Name;
    QString Rec_Type_GUID;
    QString Rec_Type_Code;
    QString Rec_Type_Name;
    QString Rec_Member_GUID;
    QString Rec_Member_Code;
    QString Rec_Member_Name;
    QString Rec_Master_GUID;
    QString Rec_Master_Code;
    QString Rec_Master_Name;
    QString Rec_BaseCustom_GUID;
    QString Rec_BaseCustom_Code;
    QString Rec_BaseCustom_Name;
    QString Rec_Activity_GUID;
    QString Rec_Activity_Code;
    QString Rec_Activity_Name;
    QString Rec_Thread_GUID;
    QString Rec_Thread_Code;
    QString Rec_Thread_Name;
    QString Rec_Surexam_GUID;
    QString Rec_Surexam_Code;
    QString Rec_Surexam_Name;
};

class TVdLegacyDataAccessRegistry {
public:
    TVdLegacyDataAccessRegistry() = delete;

    // Makes the data-access classes, the form constants and "vdTemplateValues" visible to one
    // scripter. Defined by the component library (components/services), which fills the
    // script registry's LegacyDataAccess slot with it.
    static void RegisterTo(TdiCustomScripter *scripter);

    // The process's register (scripts fill it).
    static TPSelectedInfo &SelectedInfo();
    // The kind's GUID, Code or Name, chosen by how the trimmed name ends ("...GUID", "...CODE",
    // "...NAME", case ignored); empty for kinds without records and other names.
    static QString SelectedValue(int formTemplate, const QString &variableName);
};

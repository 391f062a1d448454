#pragma once
// The handlers of the standard function library, by concern. Each reads its arguments from the
// machine, calls the run-time library and returns its result; none keeps state. Private to
// uSystemLibrary*.cpp.

#include "diVirtualMachine.h"

namespace SystemLibrary {

using M = TdiVirtualMachine;

// Text (uSystemLibrary.Text.cpp)
void UpperCase(M &m); void LowerCase(M &m); void CompareStr(M &m); void CompareText(M &m);
void AnsiUpperCase(M &m); void AnsiLowerCase(M &m); void AnsiCompareStr(M &m); void AnsiCompareText(M &m);
void Trim(M &m); void TrimLeft(M &m); void TrimRight(M &m); void IsValidIdent(M &m);
void IntToStr(M &m); void IntToHex(M &m); void StrToInt(M &m); void StrToIntDef(M &m);
void Copy(M &m); void Delete(M &m); void Insert(M &m); void Pos(M &m); void Length(M &m);
void VarToStr(M &m); void Chr(M &m); void Ord(M &m);

// Numbers (uSystemLibrary.Numbers.cpp)
void FloatToStr(M &m); void StrToFloat(M &m); void FormatFloat(M &m); void Format(M &m);
void Round(M &m); void Trunc(M &m); void Random(M &m); void Dec(M &m); void Inc(M &m);
void Sin(M &m); void Cos(M &m); void Abs(M &m); void ArcTan(M &m); void Exp(M &m); void Frac(M &m);
void Int(M &m); void Ln(M &m); void Odd(M &m); void Sqr(M &m); void Sqrt(M &m);

// Variant arrays and values (uSystemLibrary.Arrays.cpp)
void VarIsNull(M &m); void High(M &m); void Low(M &m); void VarArrayHighBound(M &m);
void VarArrayLowBound(M &m); void VarArrayCreate(M &m); void SetOf(M &m); void Assigned(M &m);

// Dates (uSystemLibrary.Dates.cpp)
void EncodeDate(M &m); void EncodeTime(M &m); void DecodeDate(M &m); void DecodeTime(M &m);
void DayOfWeek(M &m); void Date(M &m); void Time(M &m); void Now(M &m); void IncMonth(M &m);
void IsLeapYear(M &m); void DateToStr(M &m); void TimeToStr(M &m); void DateTimeToStr(M &m);
void StrToDate(M &m); void StrToTime(M &m); void StrToDateTime(M &m); void FormatDateTime(M &m);

// Text files and the file system (uSystemLibrary.Files.cpp)
void AssignFile(M &m); void Reset(M &m); void Rewrite(M &m); void Append(M &m); void CloseFile(M &m);
void Write(M &m); void WriteLn(M &m); void ReadLn(M &m); void Eof(M &m); void FilePos(M &m);
void FileSize(M &m); void Chdir(M &m); void Beep(M &m);

// The machine: dialogs, errors, the last exception, objects (uSystemLibrary.Machine.cpp)
void ShowMessage(M &m); void InputQuery(M &m); void Raise(M &m); void CreateOleObject(M &m);
void GetActiveOleObject(M &m); void Machine(M &m); void Scripter(M &m); void Interpret(M &m);
void LastExceptionMessage(M &m); void LastExceptionHelpContext(M &m); void LastExceptionClassName(M &m);
void LastExceptionLine(M &m); void LastExceptionCol(M &m);
void ObjectCreate(M &m); void ObjectFree(M &m);

// The members every object has (TObject) and those of every component (TComponent)
// (uSystemLibrary.Machine.cpp)
void ObjectClassName(M &m); void ObjectClassNameIs(M &m); void ObjectInheritsFrom(M &m);
void ObjectClassParent(M &m); void ObjectEquals(M &m); void ObjectToString(M &m);
void ComponentFindComponent(M &m); void ComponentComponents(M &m); void ComponentInsertComponent(M &m);
void ComponentRemoveComponent(M &m); void ComponentDestroyComponents(M &m);

} // namespace SystemLibrary

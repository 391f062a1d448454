#pragma once
// TVdLegacyDataAccessRegistry::RegisterTo (the class lives with its data in the pack's
// Vd.LegacyDataAccess.h): makes the older data-access vocabulary visible to one scripter: the
// open-form parameters, the data source, the SQL Server and SQLite queries and connection, the
// JSON query's Post and Fields, the selected-record register, the 34 form constants and the
// global object "vdTemplateValues". It fills the LegacyDataAccess slot of the script registry's
// families.
//
// The member wrappers act only on an object of their class: on another they do nothing and
// answer False, empty text or nil.

#include "Vd.LegacyDataAccess.h"

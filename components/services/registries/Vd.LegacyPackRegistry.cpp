/*
 * Walks a fixed table of six component classes and defines each in the given scripter from its
 * type information, under the name in its row; a null scripter is ignored.
 */
#include "Vd.LegacyPackRegistry.h"

#include "Ux.Chart.h"
#include "Ux.Memo.h"
#include "Ux.PageControl.h"
#include "Ux.RadioGroup.h"

#include "diRegistryTable.h"
#include "diScripter.h"

void TVdLegacyPackRegistry::RegisterTo(TdiCustomScripter *scripter)
{
    if (!scripter)
        return;
    // One more class needs only one more row, since the loop below gives all rows the same
    // options.
    const struct {
        TClass Class;
        const char16_t *Name;
    } classes[] = {
        {&TUxPageControl::staticMetaObject, u"TUxPageControl"},
        {&TUxPageControlPages::staticMetaObject, u"TUxPageControlPages"},
        {&TUxMemo::staticMetaObject, u"TUxMemo"},
        {&TUxRadioGroupTitle::staticMetaObject, u"TUxRadioGroupTitle"},
        {&TUxChartSeries::staticMetaObject, u"TUxChartSeries"},
        {&TUxChartSerie::staticMetaObject, u"TUxChartSerie"},
    };
    for (const auto &c : classes)
        scripter->DefineClassByRTTI(c.Class, RowText(c.Name), kDefaultVisibilityFilter, false, roInclude);
}

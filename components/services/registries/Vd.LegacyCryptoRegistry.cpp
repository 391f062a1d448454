/*
 * Publishes five crypto classes to one scripter from their run-time type information, doing
 * nothing when the scripter is null. TVDAES alone needs a second step: its script members are
 * added to the class entry that its definition returns.
 */
#include "Vd.LegacyCryptoRegistry.h"

#include "Vd.LegacyCrypto.h"

#include "diRegistryTable.h"
#include "diScripter.h"

void TVdLegacyCryptoRegistry::RegisterTo(TdiCustomScripter *scripter)
{
    if (!scripter)
        return;
    const auto define = [scripter](TClass hostClass, const char16_t *name) {
        return scripter->DefineClassByRTTI(hostClass, RowText(name), kDefaultVisibilityFilter, false, roInclude);
    };
    define(&TVDCrypto::staticMetaObject, u"TVDCrypto");
    TVDAES::RegisterScriptMembers(*define(&TVDAES::staticMetaObject, u"TVDAES"));
    define(&TVDSHA2Hash::staticMetaObject, u"TVDSHA2Hash");
    define(&TVDSHA3Hash::staticMetaObject, u"TVDSHA3Hash");
    define(&TVDJWT::staticMetaObject, u"TVDJWT");
}

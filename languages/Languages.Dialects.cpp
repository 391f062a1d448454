#include "Languages.Dialects.h"

#include "Languages.Basic.h"
#include "Languages.MRV.h"
#include "Languages.MRVPascal.h"

#include <iterator>

namespace {

const TdiDialect kDialects[] = {
    {"mrv", &TdiMRVScript::ScriptClass},
    {"pas", &TdiMRVPascalScript::ScriptClass},
    {"bas", &TdiBasicScript::ScriptClass},
};

} // namespace

const TdiDialect *Dialects(int &count)
{
    count = int(std::size(kDialects));
    return kDialects;
}

TdiScriptClass ScriptClassOfExtension(QStringView extension)
{
    for (const TdiDialect &d : kDialects) {
        if (extension.compare(QLatin1String(d.Extension), Qt::CaseInsensitive) == 0)
            return d.ScriptClass();
    }
    return {};
}

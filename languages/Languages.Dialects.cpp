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

namespace {

// Whether the text is the extension (lower-case ASCII), ignoring ASCII case: a name a file
// system gives is compared as it stands, without Unicode's case folding.
bool IsExtension(QStringView text, const char *extension)
{
    qsizetype i = 0;
    for (; extension[i] != '\0'; ++i) {
        if (i == text.size())
            return false;
        const char16_t c = text[i].unicode();
        if ((c >= u'A' && c <= u'Z' ? c + 32 : c) != char16_t(extension[i]))
            return false;
    }
    return i == text.size();
}

} // namespace

TdiScriptClass ScriptClassOfExtension(QStringView extension)
{
    for (const TdiDialect &d : kDialects) {
        if (IsExtension(extension, d.Extension))
            return d.ScriptClass();
    }
    return {};
}

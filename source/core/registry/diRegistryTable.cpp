// Registrations as data: defining methods and constants from static rows.

#include "diRegistryTable.h"

#include <string>

QString RowText(const char16_t *text)
{
    // Rows without Hints arrive here as null, and measuring the length of a null pointer is
    // undefined.
    if (!text)
        return QString();
    return QString::fromRawData(reinterpret_cast<const QChar *>(text),
                                qsizetype(std::char_traits<char16_t>::length(text)));
}

void DefineMethodRows(TdiClass &c, std::span<const TdiMethodRow> rows, void *data)
{
    // Shared by the rows to reuse its storage, so it must be cleared before each use or one row's
    // arguments would leak into the next.
    std::vector<std::uint8_t> byRef;
    for (const TdiMethodRow &row : rows) {
        TdiMethod *m = c.DefineMethod(RowText(row.Name), row.ArgCount, row.Result, row.ResultClass,
                                      TGenericProc{row.Handler, data}, row.IsClassMethod, row.DefArgCount,
                                      RowText(row.Hints));
        if (!row.ByRef)
            continue;
        byRef.clear();
        for (std::uint8_t n = 0; n < 32; ++n) {
            // Collects argument numbers in ascending order: ByRef 5 (binary 101) gives 0 and 2.
            if (row.ByRef & (1u << n))
                byRef.push_back(n);
        }
        m->SetVarArgs(byRef);
    }
}

void AddConstantRows(TdiClass &c, std::span<const TdiConstantRow> rows)
{
    // std::int64_t is long on some platforms; the cast hands Variant the same type on all.
    for (const TdiConstantRow &row : rows)
        c.AddConstant(RowText(row.Name), Variant(static_cast<long long>(row.Value)));
}

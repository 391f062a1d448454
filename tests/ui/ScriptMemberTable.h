#pragma once
// A table of the members script classes offer (class, member, kind, argument count), checked
// against a prepared scripter's registry, and units run in each dialect: shared by the tests of
// the library's own members and of the framework's.

#include "UiScriptHost.h"

#include <gtest/gtest.h>

#include <cstddef>

enum class TReach { Property, Method, ClassMethod };

struct TMemberRow {
    const char16_t *Class;
    const char16_t *Member;
    TReach Kind;
    int Args; // a method's argument count as a script passes it (indexes for a property)
};

inline QString RowName(const TMemberRow &row)
{
    return QString::fromUtf16(row.Class) + u'.' + QString::fromUtf16(row.Member);
}

// Empty when the class offers the member as the row says, else what differs.
inline QString Mismatch(const TdiCustomScripter &scripter, const TMemberRow &row)
{
    const TdiClass *c = scripter.ClassByName(row.Class);
    if (!c)
        return QStringLiteral("class missing");
    if (row.Kind == TReach::Property) {
        const TdiProperty *p = c->PropertyByName(row.Member);
        if (!p)
            return QStringLiteral("property missing");
        return p->IndexCount == row.Args ? QString() : QStringLiteral("%1 index(es)").arg(p->IndexCount);
    }
    const TdiMethod *m = c->MethodByName(row.Member);
    if (!m)
        return QStringLiteral("method missing");
    if (m->IsClassMethod != (row.Kind == TReach::ClassMethod))
        return m->IsClassMethod ? QStringLiteral("a class method") : QStringLiteral("an instance method");
    // Every overload's count compiles: the longest, down to the longest less the optional ones.
    if (row.Args > m->ArgCount() || row.Args < m->ArgCount() - m->DefArgCount)
        return QStringLiteral("takes %1 to %2 argument(s)").arg(m->ArgCount() - m->DefArgCount).arg(m->ArgCount());
    return QString();
}

struct TDialectScript {
    TVdScriptLanguage Dialect;
    const char *Source;
};

// Runs each unit in a prepared scripter of its own; each shows the texts expected.
template <std::size_t N>
void ExpectEachShows(const TDialectScript (&scripts)[N], const QStringList &expected)
{
    for (const TDialectScript &script : scripts) {
        SCOPED_TRACE(int(script.Dialect));
        TUiScriptHost host;
        TdiDirova *unit = host.scripter.AddScriptOf(script.Dialect, QString::fromUtf8(script.Source));
        host.scripter.SetCurrentScript(unit);
        try {
            host.scripter.Compile();
            host.scripter.Execute();
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_EQ(host.shown, expected);
    }
}

// Every writable number property of every class a script can make, written a text that is no
// number, 2^32 and -2^31 - 1: the text raises naming the property, and so do the two numbers
// wherever the property's type cannot hold them (every integer, enumeration, set, character and
// colour type); a float or 64-bit property takes them. The members that read a text leniently by
// their own rule are listed below with that rule.

#include "UiScriptHost.h"

#include "FakeWebBrowserViews.h"
#include "System.EventRaising.h"
#include "System.UITypes.h"
#include "diRtti.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace {

// Members whose own rule reads a text leniently, with that rule.
struct TLenient {
    const char16_t *Member;
    const char *Rule;
};

const TLenient kLenient[] = {
    {u"__none__", "(no host property reads a text leniently)"},
};

// Classes a sweep does not make: what making one would do outside the test.
struct TNotMade {
    const char16_t *Class;
    const char *Why;
};

const TNotMade kNotMade[] = {
    {u"TApplication", "the application object is one per process"},
};

enum TWants { wText, wRange, wAny };

struct TProbe {
    QString Class;
    QString Name;
    bool Wide = false; // a float or 64-bit integer: takes 2^32 and -2^31 - 1
};

bool IsNumberKind(TdiTypeKind kind)
{
    switch (kind) {
    case tkInteger: case tkInt64: case tkFloat: case tkEnumeration: case tkSet: case tkChar: case tkWChar:
        return true;
    default:
        return false;
    }
}

// The writable number properties of a class, with whether their type takes the wide values.
std::vector<TProbe> NumberProperties(const TdiClass *c)
{
    std::vector<TProbe> probes;
    std::map<QString, bool> seen;
    for (const TdiClass *k = c; k; k = k->Ancestor) {
        for (int p = 0; p < k->Properties().Count(); ++p) {
            const TdiProperty *property = k->Properties().Items(p);
            if (property->IndexCount != 0 || !property->Writeable() || !IsNumberKind(property->DataType) ||
                seen.count(property->Name().toLower()))
                continue;
            seen[property->Name().toLower()] = true;
            const QMetaProperty info = property->PropInfo();
            const QMetaType type = info.isValid() ? info.metaType() : QMetaType();
            if (property->DataType == tkEnumeration && (!info.isValid() || IsBooleanType(type)))
                continue; // the Booleans
            const bool colour = type == QMetaType::fromType<TAlphaColor>();
            const bool wide = property->DataType == tkFloat || (property->DataType == tkInt64 && !colour);
            probes.push_back({c->Name(), property->Name(), wide});
        }
    }
    return probes;
}

QString ProbeUnit(const QString &className, bool component, const std::vector<TProbe> &probes)
{
    static const char *const kValues[] = {"'x7q'", "4294967296", "-2147483649"};
    QString body;
    for (const TProbe &p : probes) {
        for (const char *value : kValues)
            body += QStringLiteral("  try O.%1 := %2; ShowMessage('%1|accepted'); except ShowMessage('%1|' + "
                                   "LastExceptionClassName + '|' + LastExceptionMessage); end;\n")
                        .arg(p.Name, QLatin1String(value));
    }
    const QString make = component ? QStringLiteral("O := %1.Create(F);").arg(className)
                                   : QStringLiteral("O := %1.Create;").arg(className);
    return QStringLiteral("var F, O;\nbegin\n  F := TForm.Create(nil);\n  try\n    %1\n  except\n"
                          "    ShowMessage('not made|' + LastExceptionMessage);\n    F.Free;\n    Exit;\n  end;\n%2"
                          "  if not (O is TComponent) then O.Free;\n  F.Free;\nend.\n")
        .arg(make, body);
}

bool Lenient(const QString &member)
{
    return std::any_of(std::begin(kLenient), std::end(kLenient),
                       [&](const TLenient &l) { return member.compare(QString::fromUtf16(l.Member), Qt::CaseInsensitive) == 0; });
}

} // namespace

TEST(HostNumberWrites, EveryNumberPropertyRefusesTextAndValuesPastItsRangeNamingItself)
{
    TUiScriptHost host;
    TFakeWebBrowserViews views;
    const TdiClasses &classes = host.scripter.Classes();
    const TdiClass *component = classes.ClassByName(QStringLiteral("TComponent"));
    QStringList faults, notMade;
    int swept = 0, classesSwept = 0;
    for (int i = 0; i < classes.Count(); ++i) {
        const TdiClass *c = classes.Items(i);
        if (!c->ClassRef || c->Name() != QString::fromLatin1(c->ClassRef->className()))
            continue; // another name of a class met under its own, or a class of the engine's own
        if (std::any_of(std::begin(kNotMade), std::end(kNotMade),
                        [&](const TNotMade &n) { return c->Name() == QString::fromUtf16(n.Class); }))
            continue;
        const std::vector<TProbe> probes = NumberProperties(c);
        if (probes.empty())
            continue;
        bool isComponent = false;
        for (const TdiClass *a = c; a; a = a->Ancestor)
            isComponent = isComponent || a == component;
        const QString error = host.RunAlone(ProbeUnit(c->Name(), isComponent, probes));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FreeDeferredObjects();
        if (!error.isEmpty()) {
            faults << c->Name() + QStringLiteral(": ") + error;
            continue;
        }
        const QStringList &shown = host.shown;
        if (!shown.isEmpty() && shown.first().startsWith(QLatin1String("not made|"))) {
            notMade << c->Name();
            continue;
        }
        ++classesSwept;
        if (shown.size() != int(probes.size()) * 3) {
            faults << c->Name() + QStringLiteral(": ") + shown.join(QStringLiteral(" | "));
            continue;
        }
        for (std::size_t p = 0; p < probes.size(); ++p) {
            const TProbe &probe = probes[p];
            ++swept;
            for (int k = 0; k < 3; ++k) {
                const QString &line = shown.at(int(p) * 3 + k);
                const bool mustRaise = k == 0 ? !Lenient(probe.Name) : !probe.Wide;
                const QString named = probe.Name + QStringLiteral("|E");
                const bool raisedNamed = line.startsWith(named) &&
                                         line.section(u'|', 2).startsWith(probe.Name + QStringLiteral(": "), Qt::CaseInsensitive);
                if (mustRaise ? !raisedNamed : line != probe.Name + QStringLiteral("|accepted"))
                    faults << probe.Class + u'.' + line;
            }
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << qPrintable(faults.join(u'\n'));
    std::printf("%d number properties of %d classes swept; not made: %s\n", swept, classesSwept,
                qPrintable(notMade.join(QStringLiteral(", "))));
}

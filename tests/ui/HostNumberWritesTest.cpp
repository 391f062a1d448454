// Every writable number property of every class a script can make, written a text that is no
// number, 2^32 and -2^31 - 1: the text raises naming the property, and so do the two numbers
// wherever the property's type cannot hold them (every integer, enumeration, set, character and
// colour type); a float or 64-bit property takes them. No host property reads a text leniently;
// the members whose own rule answers otherwise are listed below with that rule.

#include "UiScriptHost.h"

#include "FakeWebBrowserViews.h"
#include "System.EventRaising.h"
#include "System.UITypes.h"
#include "diRtti.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace {

// Members whose own rule answers otherwise, with the rule and the answer each of the three
// writes gives (a pattern; "accepted" for a write that raised nothing).
struct TOwnRule {
    const char16_t *Class; // the class or an ancestor of it; with Exact, the class itself only
    const char16_t *Member;
    const char *Answers[3];
    const char *Rule;
    bool Exact = false;
};

const TOwnRule kOwnRules[] = {
    {u"TStream", u"Size",
     {"EConvertError\\|Size: 'x7q' is not a number", "EStreamError\\|Out of memory while expanding .*", "(?:accepted|EStreamError\\|.*)"},
     "a stream's size takes a 64-bit number, within the script's memory ceiling; a negative one empties it"},
    {u"TVdProDateEdit", u"(Date|DateTime|DateValue)",
     {"EConvertError\\|\\w+: 'x7q' is not a number", "EConvertError\\|Invalid argument to date encode", "EConvertError\\|Invalid argument to date encode"},
     "the pro date edit takes dates of the calendar only"},
    {u"TForm", u"FormOrientationSensorType", {"accepted", "accepted", "accepted"},
     "a member of the basis form defined on TForm: a plain TForm has no such property, the write does nothing",
     true},
};

// Classes a sweep does not make: what making one would do outside the test.
struct TNotMade {
    const char16_t *Class;
    const char *Why;
};

const TNotMade kNotMade[] = {
    {u"TApplication", "the application object is one per process"},
    {u"TdiInternalObject", "the engine's own object: scripts reach its one instance by name"},
    {u"TdiSystemLibrary", "a library: scripts reach its one instance by name"},
    {u"TdiMathLibrary", "a library: scripts reach its one instance by name"},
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
            // Colours defined by hand carry no type: their names say it.
            const bool colour = type == QMetaType::fromType<TAlphaColor>() ||
                                (!info.isValid() && property->Name().endsWith(QLatin1String("Color"), Qt::CaseInsensitive));
            const bool wide = property->DataType == tkFloat || (property->DataType == tkInt64 && !colour);
            probes.push_back({c->Name(), property->Name(), wide});
        }
    }
    return probes;
}

// How a script makes one: its Create with as many arguments as it takes, the form as the owner of
// a component, nil for the rest.
QString MakeStatement(const TdiClass *c, bool component)
{
    const TdiMethod *create = nullptr;
    for (const TdiClass *k = c; k && !create; k = k->Ancestor)
        create = k->MethodByName(QStringLiteral("Create"));
    const int count = create ? create->ArgCount() : 0;
    QStringList args;
    for (int i = 0; i < count; ++i)
        args << (i == 0 && component ? QStringLiteral("F") : QStringLiteral("nil"));
    return count ? QStringLiteral("O := %1.Create(%2);").arg(c->Name(), args.join(QStringLiteral(", ")))
                 : QStringLiteral("O := %1.Create;").arg(c->Name());
}

// One statement of a probe: what it shows, "Name|accepted" or "Name|EClass|message".
QString ProbeStatement(const QString &name, const QString &statement)
{
    return QStringLiteral("  try %2; ShowMessage('%1|accepted'); except ShowMessage('%1|' + "
                          "LastExceptionClassName + '|' + LastExceptionMessage); end;\n")
        .arg(name, statement);
}

// A unit that makes an object O of the class (the form F owns components) and runs the probes on
// it; "not made|..." alone when it cannot be made.
QString ProbeUnit(const QString &make, const QString &probes)
{
    return QStringLiteral("var F, O;\nbegin\n  F := TForm.Create(nil);\n  try\n    %1\n  except\n"
                          "    ShowMessage('not made|' + LastExceptionMessage);\n    F.Free;\n    Exit;\n  end;\n%2"
                          "  if not (O is TComponent) then O.Free;\n  F.Free;\nend.\n")
        .arg(make, probes);
}

// The classes a sweep makes (each under its own name), with the statement that makes one.
std::vector<std::pair<const TdiClass *, QString>> MadeClasses(const TdiClasses &classes)
{
    const TdiClass *component = classes.ClassByName(QStringLiteral("TComponent"));
    std::vector<std::pair<const TdiClass *, QString>> made;
    for (int i = 0; i < classes.Count(); ++i) {
        const TdiClass *c = classes.Items(i);
        if (!c->ClassRef || c->Name() != QString::fromLatin1(c->ClassRef->className()))
            continue; // another name of a class met under its own, or a class of the engine's own
        if (std::any_of(std::begin(kNotMade), std::end(kNotMade),
                        [&](const TNotMade &n) { return c->Name() == QString::fromUtf16(n.Class); }))
            continue;
        bool isComponent = false;
        for (const TdiClass *a = c; a; a = a->Ancestor)
            isComponent = isComponent || a == component;
        made.emplace_back(c, MakeStatement(c, isComponent));
    }
    return made;
}

// Runs a probe unit alone and answers what it showed; an error it ended with is a fault.
QStringList RunProbes(TUiScriptHost &host, const QString &unit, const QString &className, QStringList &faults)
{
    const QString error = host.RunAlone(unit);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FreeDeferredObjects();
    if (!error.isEmpty()) {
        faults << className + QStringLiteral(": ") + error;
        return {};
    }
    return host.shown;
}

const TOwnRule *OwnRule(const TdiClasses &classes, const TProbe &probe)
{
    for (const TOwnRule &rule : kOwnRules) {
        const QRegularExpression member(QRegularExpression::anchoredPattern(QString::fromUtf16(rule.Member)),
                                        QRegularExpression::CaseInsensitiveOption);
        if (!member.match(probe.Name).hasMatch())
            continue;
        for (const TdiClass *c = classes.ClassByName(probe.Class); c; c = rule.Exact ? nullptr : c->Ancestor)
            if (c->Name().compare(QString::fromUtf16(rule.Class), Qt::CaseInsensitive) == 0)
                return &rule;
    }
    return nullptr;
}

} // namespace

TEST(HostNumberWrites, EveryNumberPropertyRefusesTextAndValuesPastItsRangeNamingItself)
{
    TUiScriptHost host;
    TFakeWebBrowserViews views;
    const TdiClasses &classes = host.scripter.Classes();
    QStringList faults, notMade;
    int swept = 0, classesSwept = 0;
    for (const auto &[c, make] : MadeClasses(classes)) {
        const std::vector<TProbe> probes = NumberProperties(c);
        if (probes.empty())
            continue;
        QString body;
        for (const TProbe &p : probes)
            for (const char *value : {"'x7q'", "4294967296", "-2147483649"})
                body += ProbeStatement(p.Name, QStringLiteral("O.%1 := %2").arg(p.Name, QLatin1String(value)));
        const QStringList shown = RunProbes(host, ProbeUnit(make, body), c->Name(), faults);
        if (shown.isEmpty())
            continue;
        if (shown.first().startsWith(QLatin1String("not made|"))) {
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
            const TOwnRule *own = OwnRule(classes, probe);
            for (int k = 0; k < 3; ++k) {
                const QString &line = shown.at(int(p) * 3 + k);
                if (own) {
                    const QRegularExpression answer(QRegularExpression::anchoredPattern(
                        QRegularExpression::escape(probe.Name) + QStringLiteral("\\|") + QString::fromUtf8(own->Answers[k])));
                    if (!answer.match(line).hasMatch())
                        faults << probe.Class + u'.' + line;
                    continue;
                }
                const bool mustRaise = k == 0 || !probe.Wide;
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

namespace {

// A method's argument of a number type, with the values the others are given.
struct TArgProbe {
    QString Method;
    int Index = 0;
    bool Wide = false;
    QStringList Args; // the argument list with %1 where the probed value goes
};

// The kind of a parameter by its declared type: moc's C++ name, or the hint a method defined by
// hand gives; tkNone for one the sweep leaves alone.
TdiTypeKind ParamKind(const QString &typeName, bool &wide)
{
    wide = false;
    if (typeName.compare(QLatin1String("Integer"), Qt::CaseInsensitive) == 0)
        return tkInteger;
    if (typeName.compare(QLatin1String("Double"), Qt::CaseInsensitive) == 0 ||
        typeName.compare(QLatin1String("Single"), Qt::CaseInsensitive) == 0) {
        wide = true;
        return tkFloat;
    }
    const QMetaType type = QMetaType::fromName(typeName.toLatin1());
    if (!type.isValid())
        return typeName.compare(QLatin1String("String"), Qt::CaseInsensitive) == 0 ? tkUString : tkNone;
    if (type == QMetaType::fromType<TAlphaColor>())
        return tkInteger;
    const TdiTypeKind kind = RttiTypeKind(type);
    if (kind == tkEnumeration && IsBooleanType(type))
        return tkVariant; // a Boolean: True
    wide = kind == tkFloat || kind == tkInt64;
    return kind;
}

QString NeutralValue(TdiTypeKind kind)
{
    switch (kind) {
    case tkUString: case tkLString: case tkString: case tkWString: case tkWChar: case tkChar: return QStringLiteral("'w'");
    case tkClass: return QStringLiteral("nil");
    case tkVariant: return QStringLiteral("True");
    case tkSet: return QStringLiteral("[]");
    default: return QStringLiteral("0");
    }
}

// Methods not called by the sweep even with a refused argument: what they would do when a fault
// let the value through.
const char16_t *const kNotCalled[] = {u"Create", u"Free", u"Destroy", u"ShowModal", u"Release", u"DisposeOf"};

const char *const kProbedArguments[] = {"'x7q'", "4294967296", "-2147483649"};

// Methods that read none of their arguments: kept for old scripts, they do nothing.
const char16_t *const kReadsNoArguments[] = {u"StartProcessMessages"};

std::vector<TArgProbe> NumberArguments(const TdiClass *c)
{
    std::vector<TArgProbe> probes;
    std::map<QString, bool> seen;
    for (const TdiClass *k = c; k; k = k->Ancestor) {
        for (int i = 0; i < k->Methods().Count(); ++i) {
            const TdiMethod *m = k->Methods().Items(i);
            const auto named = [&](const char16_t *n) { return m->Name().compare(QString::fromUtf16(n), Qt::CaseInsensitive) == 0; };
            if (m->IsClassMethod || seen.count(m->Name().toLower()) ||
                std::any_of(std::begin(kNotCalled), std::end(kNotCalled), named) ||
                std::any_of(std::begin(kReadsNoArguments), std::end(kReadsNoArguments), named))
                continue;
            seen[m->Name().toLower()] = true;
            std::vector<TdiTypeKind> kinds;
            std::vector<bool> wides;
            bool known = m->ArgCount() > 0;
            for (int a = 0; a < m->ArgCount() && known; ++a) {
                bool wide = false;
                const TdiTypeKind kind = ParamKind(m->ArgDefs().Items(a).DataTypeName, wide);
                known = kind != tkNone && kind != tkRecord && kind != tkDynArray && !m->IsByRefArg(a);
                kinds.push_back(kind);
                wides.push_back(wide);
            }
            if (!known)
                continue;
            for (int a = 0; a < m->ArgCount(); ++a) {
                if (!IsNumberKind(kinds[std::size_t(a)]))
                    continue;
                TArgProbe probe{m->Name(), a, wides[std::size_t(a)], {}};
                for (int b = 0; b < m->ArgCount(); ++b)
                    probe.Args << (b == a ? QStringLiteral("%1") : NeutralValue(kinds[std::size_t(b)]));
                probes.push_back(probe);
            }
        }
    }
    return probes;
}

} // namespace

// Every number argument of every method of a class a script can make, given a text that is no
// number, 2^32 and -2^31 - 1: each raises naming the method (and the argument) before the method
// runs; a float or 64-bit argument takes the two numbers.
TEST(HostNumberWrites, EveryNumberArgumentRefusesTextAndValuesPastItsRangeNamingTheMethod)
{
    TUiScriptHost host;
    TFakeWebBrowserViews views;
    const TdiClasses &classes = host.scripter.Classes();
    QStringList faults;
    int swept = 0;
    for (const auto &[c, make] : MadeClasses(classes)) {
        const std::vector<TArgProbe> probes = NumberArguments(c);
        if (probes.empty())
            continue;
        QString body;
        for (const TArgProbe &p : probes)
            for (const char *value : kProbedArguments)
                body += ProbeStatement(p.Method, QStringLiteral("O.%1(%2)").arg(p.Method, p.Args.join(QStringLiteral(", ")).arg(QLatin1String(value))));
        const QStringList shown = RunProbes(host, ProbeUnit(make, body), c->Name(), faults);
        if (shown.isEmpty() || shown.first().startsWith(QLatin1String("not made|")))
            continue;
        if (shown.size() != int(probes.size()) * 3) {
            faults << c->Name() + QStringLiteral(": ") + shown.join(QStringLiteral(" | "));
            continue;
        }
        for (std::size_t p = 0; p < probes.size(); ++p) {
            const TArgProbe &probe = probes[p];
            ++swept;
            for (int k = 0; k < 3; ++k) {
                const QString &line = shown.at(int(p) * 3 + k);
                const QString message = line.section(u'|', 2);
                const QString value = QString::fromLatin1(kProbedArguments[k]);
                const bool named = line.startsWith(probe.Method + QStringLiteral("|E")) &&
                                   message.startsWith(probe.Method, Qt::CaseInsensitive) &&
                                   message.contains(value + QStringLiteral(" is"));
                if (k > 0 && probe.Wide ? line.contains(value + QStringLiteral(" is")) : !named)
                    faults << c->Name() + u'.' + line;
            }
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << qPrintable(faults.join(u'\n'));
    std::printf("%d number arguments swept\n", swept);
}

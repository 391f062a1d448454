#pragma once
// What the dialect tests share: a scripter of one dialect whose ShowMessage collects its texts,
// a dump of a unit's instructions, and the host objects the tests register.

#include "diDirova.ScriptBased.h"
#include "diErrors.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

#include "System.Object.h"

#include <QObject>
#include <QStringList>

#include <memory>

// A tally: the tests give it the property Value, the read-only property Twice and the method
// Add(n).
class TTally : public QObject, public TObject {
    Q_OBJECT
public:
    QString ClassName() const override { return QStringLiteral("TTally"); }
    int Value = 0;
};

// The tally a member handler runs on (the machine's current object).
inline TTally &TallyOf(TdiVirtualMachine *m)
{
    auto *tally = dynamic_cast<TTally *>(m->CurrentObject());
    if (!tally)
        throw Exception(QStringLiteral("not a tally"));
    return *tally;
}

// The texts of the host being built or run.
inline QStringList *&ShownTexts()
{
    static QStringList *shown = nullptr;
    return shown;
}

// The standard library's ShowMessage reaches the machine's hook.
class TShowingMachine : public TBaseScripterMachine {
public:
    using TBaseScripterMachine::TBaseScripterMachine;
    void ShowMessageHook(const QString &msg) override
    {
        if (QStringList *shown = ShownTexts())
            *shown << msg;
    }
};

// While it lives, no default form class is installed: another test of the same program may have
// started the user-interface side, which installs one for the whole process.
struct TNoDefaultFormClass {
    const TComponentClass *saved = DefaultScriptFormClass();
    TNoDefaultFormClass() { SetDefaultScriptFormClass(nullptr); }
    ~TNoDefaultFormClass() { SetDefaultScriptFormClass(saved); }
};

// While it lives, every compiled unit keeps its code as its image only, small ones too.
struct TEveryUnitAnImage {
    int was = TdiDirova::ImageOnlyFrom().exchange(0);
    ~TEveryUnitAnImage() { TdiDirova::ImageOnlyFrom() = was; }
};

// A scripter of units of the dialect TScript, its current unit named "Main", whose machines are
// TMachines.
template <typename TScript, typename TMachine = TShowingMachine>
class TDialectHost {
public:
    TDialectHost()
    {
        ShownTexts() = &Shown;
        TdiCustomScripter::SetDefaultMachineClass(MachineClassOf<TMachine>);
        Scripter = std::make_unique<TdiCustomScripter>(TScript::ScriptClass());
        TdiCustomScripter::SetDefaultMachineClass(MachineClassOf<TShowingMachine>);
        Scripter->CurrentScript()->SetUnitName(QStringLiteral("Main"));
    }
    ~TDialectHost()
    {
        if (ShownTexts() == &Shown)
            ShownTexts() = nullptr;
    }

    // Compiles and runs source; the texts it showed.
    QStringList Run(const QString &source)
    {
        Evaluate(source);
        return Shown;
    }

    // Compiles and runs source; the main block's result.
    Variant Evaluate(const QString &source)
    {
        ShownTexts() = &Shown;
        Shown.clear();
        Scripter->SetSourceCode(source);
        Scripter->Compile();
        return Scripter->Execute();
    }

    // The compile error's text, or empty when the source compiles.
    QString CompileErrorOf(const QString &source)
    {
        Scripter->SetSourceCode(source);
        try {
            Scripter->Compile();
        } catch (const Exception &e) {
            return e.Message;
        }
        return QString();
    }

    // The message of the error that running source raises, or empty.
    QString RunErrorOf(const QString &source)
    {
        try {
            Run(source);
        } catch (const Exception &e) {
            return e.Message;
        }
        return QString();
    }

    TScript &Unit() { return static_cast<TScript &>(*Scripter->CurrentScript()); }

    // Compiles source; one line per instruction: position, name, then the fields that matter
    // for the layout of loops, case statements and routines.
    QStringList Dump(const QString &source)
    {
        Scripter->SetSourceCode(source);
        Scripter->Compile();
        QStringList lines;
        int i = 0;
        for (const TSimplifiedCode *c = Unit().FirstInstruction(); c; c = c->Next, ++i) {
            lines << QString::number(i) + QLatin1Char(' ') + InstructionName(c->OpCode) + LayoutFields(*c);
            if (c == Unit().LastInstruction())
                break;
        }
        return lines;
    }

    std::unique_ptr<TdiCustomScripter> Scripter;
    QStringList Shown;

private:
    static QString LayoutFields(const TSimplifiedCode &c)
    {
        switch (c.OpCode) {
        case inJump: case inJumpIfFalse: case inTestIfFalse: case inTestIfTrue: case inCall:
            return QStringLiteral(" ->%1").arg(c.vInteger);
        case inVarTest:
            return QStringLiteral(" ->%1 kind %2 %3").arg(c.vInteger).arg(c.vByte).arg(c.vString);
        case inPushInteger:
            return QLatin1Char(' ') + QString::number(c.valueInt64);
        case inPushDouble:
            return QLatin1Char(' ') + QString::number(c.vDouble);
        case inTryFinally: case inTryExcept:
            return QStringLiteral(" %1 %2").arg(c.vInteger).arg(c.vInteger2);
        default:
            return c.vString.isEmpty() ? QString() : QLatin1Char(' ') + c.vString;
        }
    }
};

/*
 * Turns instruction text into a linked list of instruction records, and answers the machine's
 * questions about routines, parameters, classes and handlers from tables that a test fills in.
 * Assemble first creates the records and notes the labels, then fills in the operands that name a
 * label, so a label may be used before it appears. Instructions and handlers live in deques
 * because other records keep pointers to them, and adding at the end of a deque does not move its
 * elements. Handlers are looked up by name in BindMember, so a test must define them before the
 * machine binds the code.
 */
#include "TestAssembler.h"

#include "System.SysUtils.h"

#include <QStringList>
#include <stdexcept>

namespace {

[[noreturn]] void Fail(int line, const QString &what)
{
    throw std::invalid_argument(QStringLiteral("line %1: %2").arg(line).arg(what).toStdString());
}

// Splits a line into words; 'quoted text' stays one word (with its quotes).
QStringList Words(const QString &line)
{
    QStringList words;
    QString word;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // Inside quotes blanks and semicolons are ordinary characters, so this test has to come
        // before the others.
        if (quoted) {
            word += c;
            if (c == QLatin1Char('\'')) {
                if (i + 1 < line.size() && line[i + 1] == QLatin1Char('\''))
                    ++i;
                else
                    quoted = false;
            }
        } else if (c == QLatin1Char(';')) {
            break;
        } else if (c.isSpace()) {
            if (!word.isEmpty())
                words << word;
            word.clear();
        } else {
            // A quote may open in the middle of a word, which keeps s='a b' together as one field.
            if (c == QLatin1Char('\''))
                quoted = true;
            word += c;
        }
    }
    if (!word.isEmpty())
        words << word;
    return words;
}

QString Unquote(const QString &text)
{
    // The length check matters for a lone quote, which both starts and ends with one but encloses
    // nothing.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\'')))
        return AnsiDequotedStr(text, QLatin1Char('\''));
    return text;
}

} // namespace

void TTestUnit::Assemble(const QString &source)
{
    m_code.clear();
    m_procOf.clear();
    // Newly read code has no solved addresses yet, so the flag must not carry over from earlier
    // code. Handlers, parameters and classes are kept.
    m_solved = false;
    struct Pending { int Position; int Line; QString Key, Label; };
    std::vector<Pending> pending;
    QHash<QString, int> labels;

    const QStringList lines = source.split(QLatin1Char('\n'));
    for (int lineNo = 1; lineNo <= lines.size(); ++lineNo) {
        QStringList words = Words(lines[lineNo - 1]);
        // A label takes the position of the next instruction, even when it stands alone on its
        // line or shares it with other labels. In the header's example main becomes 3. A repeated
        // label keeps the later position.
        while (!words.isEmpty() && words.first().endsWith(QLatin1Char(':'))) {
            labels.insert(words.first().chopped(1).toLower(), int(m_code.size()));
            words.removeFirst();
        }
        if (words.isEmpty())
            continue;
        const int op = InstructionByName(words.first());
        if (op < 0)
            Fail(lineNo, QStringLiteral("unknown instruction ") + words.first());
        TSimplifiedCode &code = m_code.emplace_back();
        const int position = int(m_code.size()) - 1;
        // The previous record is linked to this one here, so the last instruction keeps its
        // initial Next.
        if (position > 0)
            m_code[std::size_t(position - 1)].Next = &code;
        code.OpCode = TInstruction(op);
        int line = lineNo, col = 1;
        for (int w = 1; w < words.size(); ++w) {
            QString key = QStringLiteral("i"), value = words[w];
            const qsizetype eq = value.indexOf(QLatin1Char('='));
            // A word that starts with a quote is never split, so an equals sign inside quoted text
            // is not taken for a field.
            if (eq > 0 && !value.startsWith(QLatin1Char('\''))) {
                key = value.left(eq).toLower();
                value = value.mid(eq + 1);
            } else if (w != 1) {
                Fail(lineNo, QStringLiteral("expected key=value: ") + value);
            }
            // Labels further down are not known yet, so the operand waits until all lines are
            // read. Text such as s='@x' starts with a quote and is not caught here.
            if (value.startsWith(QLatin1Char('@'))) {
                pending.push_back({position, lineNo, key, value.mid(1).toLower()});
                continue;
            }
            bool ok = true;
            if (key == QLatin1String("i")) code.vInteger = value.toInt(&ok);
            else if (key == QLatin1String("i1")) code.vInteger1 = value.toInt(&ok);
            else if (key == QLatin1String("i2")) code.vInteger2 = value.toInt(&ok);
            else if (key == QLatin1String("i3")) code.vInteger3 = value.toInt(&ok);
            else if (key == QLatin1String("b")) code.vByte = std::uint8_t(value.toUInt(&ok));
            else if (key == QLatin1String("sm")) code.vSmallInt = std::int16_t(value.toShort(&ok));
            else if (key == QLatin1String("d")) code.vDouble = value.toDouble(&ok);
            else if (key == QLatin1String("v")) code.valueInt64 = value.toLongLong(&ok);
            else if (key == QLatin1String("u")) { code.valueUInt64 = value.toULongLong(&ok); code.vByte = 1; }
            else if (key == QLatin1String("s")) code.vString = Unquote(value);
            else if (key == QLatin1String("s2")) code.vString2 = Unquote(value);
            else if (key == QLatin1String("line")) line = value.toInt(&ok);
            else if (key == QLatin1String("col")) col = value.toInt(&ok);
            else if (key == QLatin1String("proc")) m_procOf[position] = value;
            else Fail(lineNo, QStringLiteral("unknown field ") + key);
            if (!ok)
                Fail(lineNo, QStringLiteral("bad number ") + value);
        }
        // Packed after all fields are read, because line= and col= may stand anywhere among them.
        code.vDebugInfo = PackDebugInfo(line, col);
    }
    for (const Pending &p : pending) {
        const auto found = labels.constFind(p.Label);
        if (found == labels.constEnd())
            Fail(p.Line, QStringLiteral("unknown label ") + p.Label);
        TSimplifiedCode &code = m_code[std::size_t(p.Position)];
        if (p.Key == QLatin1String("i")) code.vInteger = *found;
        else if (p.Key == QLatin1String("i2")) code.vInteger2 = *found;
        else Fail(p.Line, QStringLiteral("a label goes into i or i2"));
    }
}

pSimplifiedCode TTestUnit::FirstInstruction() const
{
    return m_code.empty() ? nullptr : const_cast<pSimplifiedCode>(&m_code.front());
}

TGenericProc TTestUnit::ProcOf(THandler *handler)
{
    // The lambda captures nothing and gets the handler as its data pointer, so the handler must
    // outlive every procedure made from it.
    return TGenericProc{[](void *data, TdiVirtualMachine *machine) { (*static_cast<THandler *>(data))(machine); }, handler};
}

void TTestUnit::DefineProc(const QString &name, THandler handler)
{
    // Defining a name again adds a second handler and points the name to it. The first stays, as
    // bound instructions may still refer to it.
    m_handlers.push_back(std::move(handler));
    m_handlerByName.insert(name.toLower(), &m_handlers.back());
}

void TTestUnit::DefineParams(const QString &label, int count, std::vector<bool> isVar)
{
    m_params.insert(label.toLower(), {count, std::move(isVar)});
}

bool TTestUnit::HasRoutine(const QString &label) const
{
    for (const TSimplifiedCode &code : m_code) {
        // A routine is known by the text of its Prepare instruction, not by an assembler label.
        if (code.OpCode == inPrepare && SameText(code.vString, label))
            return true;
    }
    return false;
}

int TTestUnit::ParameterCount(const QString &label) const
{
    const auto found = m_params.constFind(label.toLower());
    // The -1 sets an unknown routine apart from one that takes no parameters.
    return found == m_params.constEnd() ? -1 : found->first;
}

bool TTestUnit::IsVarParameter(const QString &label, int index) const
{
    const auto found = m_params.constFind(label.toLower());
    // The flags may be fewer than the parameters, and those without one count as passed by value.
    return found != m_params.constEnd() && index < int(found->second.size()) && found->second[std::size_t(index)];
}

bool TTestUnit::DoDebugHook()
{
    return DebugHook ? DebugHook() : false;
}

std::int64_t TTestUnit::DefineClass(const QString &name, std::int64_t parent)
{
    m_classes.push_back({name, parent, {}, 0, nullptr});
    // The size after adding is the new index plus 1, which leaves 0 free to mean no class.
    return std::int64_t(m_classes.size());
}

void TTestUnit::SetObjectClass(const TObject *object, std::int64_t registryClass)
{
    m_objectClass.insert(object, registryClass);
}

void TTestUnit::SetDefaultProperty(std::int64_t registryClass, const QString &name, int indexCount, THandler setter)
{
    m_handlers.push_back(std::move(setter));
    // The reference must come from DefineClass, as it is used as an index without a check.
    ClassInfo &info = m_classes[std::size_t(registryClass - 1)];
    info.DefaultName = name;
    info.DefaultIndexCount = indexCount;
    info.DefaultSetter = &m_handlers.back();
}

std::int64_t TTestUnit::FindClass(const QString &name)
{
    for (std::size_t i = 0; i < m_classes.size(); ++i) {
        if (SameText(m_classes[i].Name, name))
            return std::int64_t(i + 1);
    }
    return 0;
}

std::int64_t TTestUnit::ClassByIndex(int index)
{
    return index >= 0 && std::size_t(index) < m_classes.size() ? index + 1 : 0;
}

bool TTestUnit::ObjectIsA(TObject *object, std::int64_t registryClass)
{
    // Climbs from the object's own class through its parents until it meets 0. An object without a
    // class starts at 0 and matches nothing.
    for (std::int64_t c = m_objectClass.value(object, 0); c; c = m_classes[std::size_t(c - 1)].Parent) {
        if (c == registryClass)
            return true;
    }
    return false;
}

bool TTestUnit::FindDefaultPropertySetter(TObject *object, DefaultProperty &property)
{
    const std::int64_t c = m_objectClass.value(object, 0);
    // Only the object's own class is asked, so a setter given to a parent class is not found.
    if (!c || !m_classes[std::size_t(c - 1)].DefaultSetter)
        return false;
    const ClassInfo &info = m_classes[std::size_t(c - 1)];
    property.Setter = ProcOf(info.DefaultSetter);
    property.IndexCount = info.DefaultIndexCount;
    property.Name = info.DefaultName;
    return true;
}

void TTestUnit::BindMember(TdiVirtualMachine &, TSimplifiedCode &code)
{
    // Here vInteger counts classes from 0 and the stored reference from 1, so index 0 becomes 1
    // and an index out of range becomes 0.
    if (code.OpCode == inCallClassProc || code.OpCode == inPushClass || code.OpCode == inCastClass)
        code.vPointer = ClassByIndex(code.vInteger);
    const int position = code.Dummy; // binding has just written the list position
    const auto name = m_procOf.find(position);
    if (name == m_procOf.end())
        return;
    THandler *handler = m_handlerByName.value(name->second.toLower(), nullptr);
    // With no handler of that name, vProc is left as it was.
    if (handler)
        code.vProc = ProcOf(handler);
}

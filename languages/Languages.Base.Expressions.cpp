// Expression generators: infix operators turned into postfix order through a stack of pending
// operators with precedence levels, short-circuit jumps for the logical operators, and the
// literals (integers, floats, hexadecimal numbers, strings with character codes, vectors).
//
// A pending operator is one integer: its operator number in bits 0-19 (the number of its "@Oper"
// label) and its instruction code in bits 20-27. Every <expression> node opens its own section
// of the stack with a Null mark, so parentheses and argument lists nest without interfering.

#include "Languages.Base.h"

#include "diScripter.h"

#include "System.SysUtils.h"

namespace {

constexpr int kCodeShift = 20;
constexpr int kNumberMask = 0xFFFFF;

} // namespace

TInstruction TdiDialectScript::OperatorCode(QStringView token) const
{
    // The table's tokens are upper case; the token's letters are folded as they are compared.
    auto same = [token](const char16_t *text) {
        qsizetype i = 0;
        for (; text[i]; ++i) {
            if (i == token.size() || FoldNameChar(token[i].unicode()) != FoldNameChar(text[i]))
                return false;
        }
        return i == token.size();
    };
    for (int i = 0; i < kOperatorTableSize; ++i) {
        const char16_t *text = (*FOperators)[i].Token;
        if (text && *text && same(text))
            return TInstruction(inOperNE + i);
    }
    return inPrepare; // no such operator: the grammars admit none
}

std::uint8_t TdiDialectScript::OperatorLevel(int code) const
{
    return (*FOperators)[code - inOperNE].Level;
}

void TdiDialectScript::EmitPendingOperator()
{
    const std::int32_t entry = PopStackInteger(stPendingOperators);
    const auto code = TInstruction(std::uint32_t(entry) >> kCodeShift);
    Emit(code);
    if (Scripter() && Scripter()->ShortBooleanEval && (code == inOperOr || code == inOperAnd))
        DefineLabel(Numbered(u"@Oper", entry & kNumberMask));
}

void TdiDialectScript::ExpressionBefore(TNoTerminalNode *)
{
    PushStackMark(stPendingOperators);
}

void TdiDialectScript::ExpressionAfter(TNoTerminalNode *)
{
    while (!PeekStackIsNull(stPendingOperators))
        EmitPendingOperator();
    PopStackValue(stPendingOperators);
}

void TdiDialectScript::OperatorAfter(TNoTerminalNode *node)
{
    auto trimEnd = [](QStringView text) {
        while (!text.isEmpty() && text.back().unicode() < 33)
            text.chop(1);
        return text;
    };
    // The node's text is nearly always the operator alone, found in place; one that is no
    // operator as it stands is cut before a remark in it first.
    TInstruction code = OperatorCode(trimEnd(node->InputTokenView()));
    if (code == inPrepare) {
        const QString token = node->StrToken();
        code = OperatorCode(trimEnd(token));
        if (code == inPrepare) {
            CompileError(QStringLiteral("Unknown operator '%1'").arg(trimEnd(token)), ScanningInputPos());
            return;
        }
    }
    if (FOperatorCount >= kNumberMask) {
        // The operator number must fit its 20 bits, or two "@Oper" labels would share a name.
        CompileError(QStringLiteral("Too many operators in one unit"), ScanningInputPos());
        return;
    }
    FCurrentOperator = ++FOperatorCount;
    const std::uint8_t level = OperatorLevel(code);
    while (!PeekStackIsNull(stPendingOperators)) {
        const int pending = int(std::uint32_t(PeekStackInteger(stPendingOperators)) >> kCodeShift);
        if (OperatorLevel(pending) > level)
            break;
        // "not X is Nothing" negates the test: a negated operand is a Boolean, never an object,
        // so "(not X) is C" could only ever be False.
        if (pending == inOperNot && code == inOperIs)
            break;
        EmitPendingOperator();
    }
    if (Scripter() && Scripter()->ShortBooleanEval) {
        if (code == inOperOr)
            EmitTo(inTestIfTrue, Numbered(u"@Oper", FCurrentOperator));
        else if (code == inOperAnd)
            EmitTo(inTestIfFalse, Numbered(u"@Oper", FCurrentOperator));
    }
    PushStackValue(stPendingOperators, Variant(FCurrentOperator + (int(code) << kCodeShift)));
}

void TdiDialectScript::UnaryAfter(TNoTerminalNode *node)
{
    FCurrentOperator = ++FOperatorCount;
    const QString token = node->InputToken();
    if (token == QLatin1String("+"))
        return;
    const TInstruction code = token == QLatin1String("-") ? inOperNeg : inOperNot;
    PushStackValue(stPendingOperators, Variant(FCurrentOperator + (int(code) << kCodeShift)));
}

// ---------------------------------------------------------------------------------------------
// Literals

void TdiDialectScript::RealAfter(TNoTerminalNode *node)
{
    const QString token = node->InputToken();
    if (node->Nodes.Count() == 0) {
        bool ok = false;
        const qint64 value = token.toLongLong(&ok, 10);
        if (!ok)
            LiteralError(QStringLiteral("'%1' is not a valid integer value").arg(token));
        Emit(inPushInteger)->valueInt64 = value;
        return;
    }
    // QString::toDouble reads "." and an exponent whatever the locale.
    bool ok = false;
    const double value = token.toDouble(&ok);
    if (!ok)
        LiteralError(QStringLiteral("Invalid number \"%1\"").arg(token));
    Emit(inPushDouble)->vDouble = value;
}

// A literal out of range ends the compile with a conversion error; a silent compile (code
// insight) goes on, as it does after any other error, with the literal's value as 0.
void TdiDialectScript::LiteralError(const QString &message) const
{
    if (!SilentCompiling())
        throw EConvertError(message);
}

// A hexadecimal literal of up to eight digits is a 32-bit word widened with its sign, as the
// colour constants are ($FFFFFFFF is -1, $FFFF0000 is clRed, -65536); nine to sixteen digits
// spell a 64-bit pattern ($100000000 is 4294967296, $FFFFFFFFFFFFFFFF is -1) rather than losing
// their top digits; a longer one is no integer. Leading zeros count for no digit.
void TdiDialectScript::HexAfter(TNoTerminalNode *node)
{
    const QString token = node->InputToken();
    std::uint64_t value = 0;
    int digits = 0;
    for (int i = 1; i < token.size(); ++i) {
        const int digit = HexDigitValue(token.at(i).unicode());
        if (digits == 0 && digit == 0)
            continue; // a leading zero (and Basic's "x") spells nothing
        value = (value << 4) | std::uint64_t(digit);
        ++digits;
    }
    if (digits > 16)
        LiteralError(QStringLiteral("'%1' is not a valid integer value").arg(token));
    std::int64_t literal = 0;
    if (digits <= 8)
        literal = std::int32_t(std::uint32_t(value));
    else if (digits <= 16)
        literal = std::int64_t(value);
    Emit(inPushInteger)->valueInt64 = literal;
}

int TdiDialectScript::HexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return 0;
}

std::int32_t TdiDialectScript::HexToInteger(const QString &token)
{
    std::uint32_t result = 0;
    for (int i = 1; i < token.size(); ++i)
        result = (result << 4) | std::uint32_t(HexDigitValue(token.at(i).unicode()));
    return std::int32_t(result);
}

QString TdiDialectScript::DecodeStringLiteral(const QString &token) const
{
    const QChar delimiter = Parser().StringDelimitter;
    QString result;
    QString code;
    bool inside = false;
    bool hex = false;
    auto flush = [&] {
        if (code.isEmpty())
            return;
        std::int32_t number = 0;
        if (hex) {
            number = HexToInteger(QLatin1Char('$') + code);
        } else {
            bool ok = false;
            number = code.toInt(&ok, 10);
            if (!ok)
                LiteralError(QStringLiteral("'%1' is not a valid integer value").arg(code));
        }
        result += QChar(char16_t(number & 0xFFFF));
        code.clear();
    };
    for (int i = 0; i < token.size(); ++i) {
        const QChar c = token.at(i);
        if (inside) {
            if (c != delimiter)
                result += c;
            else if (i + 1 < token.size() && token.at(i + 1) == delimiter)
                result += c, ++i;
            else
                inside = false;
        } else if (c == u'#' || c == u'$' || c == delimiter) {
            flush();
            if (c == u'#')
                hex = false;
            else if (c == u'$')
                hex = true;
            else
                inside = true;
        } else {
            code += c;
        }
    }
    flush();
    return result;
}

void TdiDialectScript::StringAfter(TNoTerminalNode *node)
{
    Emit(inPushString)->vString = DecodeStringLiteral(node->InputToken());
}

void TdiDialectScript::VectorAfter(TNoTerminalNode *node)
{
    Emit(inArrayOf)->vInteger = node->Nodes.Count();
}

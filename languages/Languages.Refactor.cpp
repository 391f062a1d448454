// What the dialects' refactor classes share: argument lists, the form directive, declaring a
// routine before the main block and adding units to the uses clause.

#include "Languages.Refactor.h"

#include "diClasses.h"
#include "diDirova.h"
#include "diScriptInfo.h"

#include "System.Classes.h"

namespace {

// The column a name in a uses clause may reach before FormatUnitList puts it on a new line.
constexpr int kUnitListWidth = 60;

bool IsBlank(QStringView s)
{
    return s.trimmed().isEmpty();
}

// The names of a comma text (commas or blanks separate, double quotes group).
QStringList CommaTextNames(const QString &commaText)
{
    TStringList list;
    list.SetCommaText(commaText);
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names << list.Get(i);
    return names;
}

// The inverse of CommaTextNames: the text FilterNewUnits returns is split into names again by
// FormatUnitList.
QString ToCommaText(const QStringList &names)
{
    TStringList list;
    for (const QString &name : names)
        list.Add(name);
    return list.GetCommaText();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Argument lists

QString TdiDialectRefactor::ArgList(int count, const std::function<TArgText(int)> &argAt) const
{
    QString r;
    for (int i = 0; i < count; ++i) {
        TArgText arg = argAt(i);
        // An argument without a name is named by its zero-based index, so the first one becomes
        // "Param0".
        if (arg.Name.isEmpty())
            arg.Name = QStringLiteral("Param%1").arg(i);
        if (i > 0)
            r += m_words.ArgSeparator;
        if (arg.ByRef)
            r += m_words.ByRefWord;
        r += arg.Name;
        if (!arg.Type.isEmpty())
            r += m_words.TypePrefix.toString() + arg.Type;
        if (!arg.Default.isEmpty())
            r += QStringLiteral(" = ") + arg.Default;
    }
    return r;
}

QString TdiDialectRefactor::GetMethodArgs(const TdiMethod &meth) const
{
    // ArgCount rules, not the number of definitions. With three arguments and one definition "A"
    // of type Integer, the Pascal text is "A: Integer; Param1; Param2".
    return ArgList(meth.ArgCount(), [&meth](int i) {
        TArgText arg;
        if (i < meth.ArgDefs().Count()) {
            const TdiDataDef &def = meth.ArgDefs().Items(i);
            arg = {def.Name, def.DataTypeName, def.DefaultValueText};
        }
        // Set after the assignment above, which replaces the whole structure and would reset the
        // flag.
        arg.ByRef = meth.IsByRefArg(i);
        return arg;
    });
}

QString TdiDialectRefactor::GetRoutineArgs(const TdiRoutineInfo &info) const
{
    // Argument i is taken from variable i, so the arguments must come first in the routine's
    // variable list. No default value is filled in here.
    return ArgList(info.ArgCount, [&info](int i) {
        TArgText arg;
        if (const TdiVariableInfo *v = info.Variables().GetItem(i))
            arg = {v->VarName(), v->TypeDecl, QString()};
        arg.ByRef = info.IsByRefArg(i);
        return arg;
    });
}

// ---------------------------------------------------------------------------------------------
// The form directive

void TdiDialectRefactor::UpdateFormHeader(const QString &formClass, const QString &fileName)
{
    if (!Script())
        return;
    Edit edit(*this);
    // The position is 1-based; zero means that the source has no form directive yet.
    const int p = PosInSource(m_words.FormMarker.toString(), 1);
    QString text = GetSourceCode()->GetText();
    if (p > 0) {
        // The old directive ends at its own closing brace (Basic: at its line end). A directive
        // without its brace ends at its line end too, so no code behind it is lost.
        const qsizetype start = p - 1;
        qsizetype lineEnd = text.indexOf(u'\n', start);
        if (lineEnd < 0)
            lineEnd = text.size();
        // The carriage return stays outside the replaced range, so a CRLF line keeps its ending.
        if (lineEnd > start && text[lineEnd - 1] == u'\r')
            --lineEnd;
        qsizetype end = lineEnd;
        if (!m_words.DirectiveEndsAtLineEnd) {
            // A brace on a later line belongs to other text and is ignored.
            const qsizetype brace = text.indexOf(u'}', start);
            if (brace >= 0 && brace < lineEnd)
                end = brace + 1;
        }
        // The range starts at the marker, so in "//{$FORM TOld, Old} rest" both the leading "//"
        // and " rest" survive. That is why this template has no "//", while the one for a new line
        // brings its own.
        text.replace(start, end - start, m_words.FormDirective.toString().arg(formClass, fileName));
    } else {
        text.prepend(m_words.NewFormLine.toString().arg(formClass, fileName) + QStringLiteral("\r\n"));
    }
    StoreSourceText(text);
}

// ---------------------------------------------------------------------------------------------
// Declaring a routine

int TdiDialectRefactor::DeclareRoutine(const TdiRoutineInfo &info)
{
    // The result is the zero-based row of the new routine's empty body line: the header's row plus
    // RowOffset, which is 2 for Mirovan and Pascal (header, opening line, body) and 1 for Basic
    // (header, body). Zero also stands for failure.
    TdiDirova *script = Script();
    if (!script)
        return 0;
    Edit edit(*this);
    // Must come before the symbol table is read, since the rows and columns used below come from
    // its instructions.
    EnsureCompiledForEdit();
    const TdiDirovaInfo &table = script->ScriptInfo();
    // A routine already declared is not inserted again; the caller gets the row inside the
    // existing one.
    if (const TdiRoutineInfo *existing = table.RoutineByName(info.Name()); existing && existing->DeclarationInstruction)
        return DebugInfoRow(existing->DeclarationInstruction->vDebugInfo) + m_words.RowOffset;
    const TdiRoutineInfo *main = table.MainRoutine;
    // A source that does not compile has no main block to put the routine before.
    if (!main || !main->DeclarationInstruction)
        return 0;
    // One debug value holds both the row and the column of the main block.
    const std::int32_t mainAt = main->DeclarationInstruction->vDebugInfo;
    return InsertRoutine(info, DebugInfoRow(mainAt), DebugInfoCol(mainAt)) + m_words.RowOffset;
}

int TdiDialectRefactor::InsertRoutine(const TdiRoutineInfo &info, int row, int col)
{
    QStringList lines = Script()->SourceCode().ToStringList();
    // Rows count from 0. A row equal to the number of lines is allowed and appends at the end.
    int r = std::clamp(row, 0, int(lines.size()));
    // The main block goes on a line of its own when other text comes before it on its line.
    if (r < lines.size() && col >= 2 && !IsBlank(QStringView(lines[r]).left(col))) {
        // For "var x; begin" with col 7, "var x; " stays and "begin" moves to the next line; r
        // then follows it.
        const QString rest = lines[r].mid(col);
        lines[r].truncate(col);
        lines.insert(r + 1, rest);
        ++r;
    }
    // Keeps one blank line between the routine and the text above. After the insertion r moves on,
    // so it still names the row of the main block.
    if (r > 0 && !IsBlank(lines[r - 1])) {
        lines.insert(r, QString());
        ++r;
    }
    // The extra empty line separates the routine from the main block, which is pushed down behind
    // it.
    const QStringList routine = RoutineLines(info) << QString();
    for (int i = 0; i < routine.size(); ++i)
        lines.insert(r + i, routine[i]);
    TStringList source;
    for (const QString &line : lines)
        source.Add(line);
    Script()->SetSourceCode(source);
    // The row of the routine's header; DeclareRoutine adds the offset to the body.
    return r;
}

// ---------------------------------------------------------------------------------------------
// The uses clause

QString TdiDialectRefactor::FilterNewUnits(const QString &unitNames) const
{
    QStringList kept;
    for (const QString &name : CommaTextNames(unitNames)) {
        if (Script() && Script()->UsedUnits().FindByName(name))
            continue;
        // Repeats within the request are dropped whatever their case, and the first spelling is
        // kept: "Alpha, ALPHA, Beta" leaves "Alpha" and "Beta" when neither is in use yet.
        if (kept.contains(name, Qt::CaseInsensitive))
            continue;
        kept << name;
    }
    return ToCommaText(kept);
}

QString TdiDialectRefactor::FormatUnitList(const QString &unitNames, int startCol)
{
    QString r;
    // The column the first name will start at, so a list that continues an existing line wraps in
    // the right place.
    int col = startCol;
    for (const QString &name : CommaTextNames(unitNames)) {
        QString piece;
        // At column 55 a six-letter name would reach 61, so it goes to a new line and the count
        // restarts at 8: its length plus the indent of two. Even the first name can wrap when
        // startCol is high.
        if (col + name.size() > kUnitListWidth) {
            piece = QStringLiteral("\r\n  ") + name;
            col = int(name.size()) + 2;
        } else {
            piece = name;
            col += int(name.size());
        }
        if (!r.isEmpty()) {
            r += QStringLiteral(", ");
            col += 1;
        }
        r += piece;
    }
    return r;
}

void TdiDialectRefactor::AddUsedUnit(const QString &unitNames)
{
    TdiDirova *script = Script();
    if (!script)
        return;
    Edit edit(*this);
    EnsureCompiledForEdit();
    // Needs the compile above, because it leaves out the units the script already uses. When
    // nothing new remains, the source is not touched.
    const QString names = FilterNewUnits(unitNames);
    if (names.isEmpty())
        return;
    QString text = GetSourceCode()->GetText();
    // Right after the last name of an existing clause.
    int after = 0;
    // Takes the name that lies furthest on in the text, whatever the order of the list. Units
    // without a source position are passed over.
    for (const auto &used : script->UsedUnits()) {
        if (used->DeclSourcePos > 0)
            after = std::max(after, used->DeclSourcePos + int(used->UnitName.size()));
    }
    if (after > 0) {
        int row = 0;
        int col = 0;
        TextPosToRowCol(text, after, row, col);
        // Turns the 1-based position into an index: a five-letter name at position 6 gives 11, and
        // index 10 is just behind its last letter. The bound matters because QString pads with
        // blanks when inserting past the end.
        text.insert(std::min<qsizetype>(after - 1, text.size()), QStringLiteral(", ") + FormatUnitList(names, col));
        StoreSourceText(text);
        return;
    }
    // The 4 is the starting column for the wrapping count. Basic's clause end is empty, so there
    // the clause ends with its line.
    const QString clause = QStringLiteral("uses\r\n  ") + FormatUnitList(names, 4) + m_words.UsesClauseEnd.toString() +
                           QStringLiteral("\r\n");
    // A new clause goes on the line after the form or class directive, else first.
    const int marker = std::max(PosInSource(m_words.FormMarker.toString(), 1), PosInSource(m_words.ClassMarker.toString(), 1));
    if (marker > 0) {
        // The marker is 1-based, hence the minus one. When the directive's line is the last one
        // and has no line break, the clause goes to the end of the text.
        const qsizetype lineEnd = text.indexOf(u'\n', marker - 1);
        const qsizetype at = lineEnd < 0 ? text.size() : lineEnd + 1;
        // The leading line break leaves a blank line after the directive, or ends the directive's
        // line when it had no break of its own.
        text.insert(at, QStringLiteral("\r\n") + clause);
    } else {
        text.prepend(clause);
    }
    StoreSourceText(text);
}

// ---------------------------------------------------------------------------------------------
// Mirovan and Pascal

QString TdiPascalLikeRefactor::BuildMethodHeader(const TdiMethod &meth) const
{
    QString args = GetMethodArgs(meth);
    if (!args.isEmpty())
        args = QStringLiteral("(%1)").arg(args);
    // Any result type other than tkNone makes it a function; the type itself is not written into
    // this header.
    const QStringView word = meth.ResultDataType != tkNone ? QStringView(u"function") : m_procedureWord;
    return word.toString() + u' ' + meth.Name() + args;
}

QString TdiPascalLikeRefactor::BuildPropertyDeclaration(const TdiProperty &prop) const
{
    // An indexed property comes out as "property Items[Index: Integer]"; without index arguments
    // the brackets are left out too.
    QString index = GetPropertyArgs(prop);
    if (!index.isEmpty())
        index = QStringLiteral("[%1]").arg(index);
    return QStringLiteral("property ") + prop.Name() + index;
}

QString TdiPascalLikeRefactor::RoutineHeader(const TdiRoutineInfo &info) const
{
    // Consecutive arguments of the same type and modifier share one group: "a, b: Integer".
    QStringList groups;
    // The first argument of the open group. Its type is written only when the group closes,
    // because it follows the last name.
    const TdiVariableInfo *groupStart = nullptr;
    QString group;
    auto closeGroup = [&] {
        if (!groupStart)
            return;
        if (!groupStart->TypeDecl.isEmpty())
            group += QStringLiteral(": ") + groupStart->TypeDecl;
        groups << group;
    };
    for (const auto &v : info.Variables()) {
        // A negative index marks a variable that is not an argument.
        if (v->ArgIndex < 0)
            continue;
        // By-reference a and b of type Integer followed by a plain c of type String give "var a,
        // b: Integer; c: String". The types match whatever their case, and the group shows the
        // first argument's spelling.
        if (groupStart && v->Modifier == groupStart->Modifier &&
            v->TypeDecl.compare(groupStart->TypeDecl, Qt::CaseInsensitive) == 0) {
            group += QStringLiteral(", ") + v->VarName();
            continue;
        }
        closeGroup();
        groupStart = v.get();
        group = (v->Modifier == moVar ? QStringLiteral("var ") : QString()) + v->VarName();
    }
    // The loop closes a group only when the next one starts, so the last group is added here;
    // without arguments this does nothing.
    closeGroup();
    QString args = groups.join(QStringLiteral("; "));
    if (!args.isEmpty())
        args = QStringLiteral("(%1)").arg(args);
    // A function whose result type is not declared gets no ": Type" part.
    if (info.IsFunction) {
        const QString result = info.ResultTypeDecl().isEmpty() ? QString() : QStringLiteral(": ") + info.ResultTypeDecl();
        return QStringLiteral("function ") + info.Name() + args + result + m_routineEnd.toString();
    }
    return m_procedureWord.toString() + u' ' + info.Name() + args + m_routineEnd.toString();
}

QStringList TdiPascalLikeRefactor::RoutineLines(const TdiRoutineInfo &info) const
{
    // The empty third line is the body row that RowOffset 2 leads to; adding or removing a line
    // before it means changing that offset.
    return {RoutineHeader(info), m_bodyOpen.toString(), QString(), m_bodyClose.toString()};
}

namespace {

// Mirovan and Pascal have no brace comment: a directive lives in a line comment.
constexpr TRefactorWords kPascalWords = {
    u"; ", u"var ", u": ", u"{$FORM", u"{$CLASS", u"{$FORM %1, %2}", u"//{$FORM %1, %2}", false, u";", 2,
};

// Basic's directive is a whole line with no brace to close it, so the replacement and new-line
// templates are the same and the old directive is replaced up to its line end.
constexpr TRefactorWords kBasicWords = {
    u", ", u"ByRef ", u" AS ", u"#FORM", u"#CLASS", u"#FORM %1, %2", u"#FORM %1, %2", true, u"", 1,
};

} // namespace

// No end mark follows a Mirovan header: "void Name" stands alone and the brace opens on the next
// line.
TriDiruzeRefactor::TriDiruzeRefactor(TdiDirova *script)
    : TdiPascalLikeRefactor(script, kPascalWords, u"void", u"", u"{", u"}")
{
}

// In Pascal the header itself ends with a semicolon, as in "procedure Name;".
TdiMRVPascalRefactor::TdiMRVPascalRefactor(TdiDirova *script)
    : TdiPascalLikeRefactor(script, kPascalWords, u"procedure", u";", u"begin", u"end;")
{
}

// ---------------------------------------------------------------------------------------------
// Basic

TdiBasicRefactor::TdiBasicRefactor(TdiDirova *script) : TdiDialectRefactor(script, kBasicWords) {}

QString TdiBasicRefactor::RoutineHeader(const TdiRoutineInfo &info) const
{
    QStringList args;
    for (const auto &v : info.Variables()) {
        if (v->ArgIndex < 0)
            continue;
        // Arguments are not grouped as in Pascal; each carries its own modifier and type, as in
        // "BYREF a AS Integer, BYREF b AS Integer".
        QString arg = (v->Modifier == moVar ? QStringLiteral("BYREF ") : QString()) + v->VarName();
        if (!v->TypeDecl.isEmpty())
            arg += QStringLiteral(" AS ") + v->TypeDecl;
        args << arg;
    }
    QString list = args.join(QStringLiteral(", "));
    if (!list.isEmpty())
        list = QStringLiteral("(%1)").arg(list);
    if (info.IsFunction) {
        const QString result = info.ResultTypeDecl().isEmpty() ? QString() : QStringLiteral(" AS ") + info.ResultTypeDecl();
        return QStringLiteral("FUNCTION ") + info.Name() + list + result;
    }
    return QStringLiteral("SUB ") + info.Name() + list;
}

QStringList TdiBasicRefactor::RoutineLines(const TdiRoutineInfo &info) const
{
    // The empty second line is the body row that RowOffset 1 leads to. The closing line must match
    // the keyword RoutineHeader chose from the same IsFunction flag.
    return {RoutineHeader(info), QString(), info.IsFunction ? QStringLiteral("END FUNCTION") : QStringLiteral("END SUB")};
}

// ---------------------------------------------------------------------------------------------
// The dialects' units make theirs

#include "Languages.Basic.h"
#include "Languages.MRV.h"
#include "Languages.MRVPascal.h"

// Each dialect's unit makes the refactor object with its own keywords, bound to that unit; the
// caller owns the result.
std::unique_ptr<TdiDirovaRefactor> TdiMRVScript::CreateRefactor()
{
    return std::make_unique<TriDiruzeRefactor>(this);
}

std::unique_ptr<TdiDirovaRefactor> TdiMRVPascalScript::CreateRefactor()
{
    return std::make_unique<TdiMRVPascalRefactor>(this);
}

std::unique_ptr<TdiDirovaRefactor> TdiBasicScript::CreateRefactor()
{
    return std::make_unique<TdiBasicRefactor>(this);
}

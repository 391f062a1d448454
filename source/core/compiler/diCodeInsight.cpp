// Code completion and parameter hints for an embedded editor.

#include "diCodeInsight.h"

#include "diClasses.h"
#include "diDirova.h"
#include "diDirovaRefactor.h"
#include "diRegistered.h"
#include "diScripter.h"
#include "diScriptInfo.h"

#include <algorithm>

namespace {

// Answers what an editor asks about a position in a script's text: which names fit there and which
// call's arguments it stands in. For completion the identifier path before the cursor is read, the
// unit is compiled silently from the typed text, the leading path parts are resolved to classes
// one after another and the last part filters the names. Hints scan forward for the open bracket,
// then look the called name up through the same completion list. The stepping methods share the
// pair table, so SetIgnorePairs has to run before them.
const QString kMainRoutineName = QStringLiteral("___MAIN___");

bool StartsWithNoCase(const QString &name, const QString &prefix)
{
    return prefix.isEmpty() || name.startsWith(prefix, Qt::CaseInsensitive);
}

// The parts of a dotted path, each trimmed; a trailing "." gives no part.
QStringList SplitPath(const QString &path)
{
    QStringList parts = path.split(u'.');
    if (!parts.isEmpty() && parts.last().trimmed().isEmpty())
        parts.removeLast();
    for (QString &part : parts)
        part = part.trimmed();
    return parts;
}

// The class a member leads to, for the next part of a path. Properties are asked first, so a
// property hides a method of the same name; null ends the resolving in BuildCompletionList.
TdiClass *MemberClass(TdiClass *c, const QString &name)
{
    if (TdiProperty *p = c->PropertyByName(name))
        return p->UpdateObjectInfo();
    if (TdiMethod *m = c->MethodByName(name))
        return m->UpdateObjectInfo();
    return nullptr;
}

} // namespace

TScripterCodeInsight::TScripterCodeInsight(TdiDirova *script, const QString &source)
    : FIntScript(script), FSource(source)
{
}

// ---------------------------------------------------------------------------------------------
// Bracket-aware stepping

void TScripterCodeInsight::SetIgnorePairs(std::vector<TPair> pairs)
{
    FIgnorePairs = std::move(pairs);
    FIgnoreLevel.assign(FIgnorePairs.size(), 0);
}

int TScripterCodeInsight::PairOpenedBy(QChar c, bool backwards) const
{
    for (std::size_t k = 0; k < FIgnorePairs.size(); ++k) {
        if (c == (backwards ? FIgnorePairs[k].second : FIgnorePairs[k].first))
            return int(k);
    }
    return -1;
}

// Forward over s (1-based p). A group runs from a pair's opening character to its matching
// closing one; while it is open the other pairs do not count. With skip set a whole group is
// passed over; otherwise a group reads as its closing character.
QChar TScripterCodeInsight::NextChar(const QString &s, int &p, bool skip)
{
    std::fill(FIgnoreLevel.begin(), FIgnoreLevel.end(), 0);
    int open = -1;
    for (;;) {
        ++p;
        if (p < 1 || p > s.size())
            return QChar(0);
        const QChar c = s[p - 1];
        if (open < 0) {
            open = PairOpenedBy(c, false);
            if (open < 0)
                return c;
            FIgnoreLevel[std::size_t(open)] = 1;
            continue;
        }
        int &level = FIgnoreLevel[std::size_t(open)];
        // The closing character is tested before the opening one because a quote pair uses the
        // same character for both: the second quote has to close the group, not raise its level to
        // 2.
        if (c == FIgnorePairs[std::size_t(open)].second) {
            if (--level == 0) {
                open = -1;
                // From p = 1 in "f{x}," a call without skip returns "}" with p = 4 and the next
                // one returns the comma; with skip the first call already returns the comma.
                if (!skip)
                    return c;
            }
        } else if (c == FIgnorePairs[std::size_t(open)].first) {
            ++level;
        }
    }
}

// Backward over s: a group is passed over and neither of its brackets is returned.
QChar TScripterCodeInsight::PrevChar(const QString &s, int &p)
{
    std::fill(FIgnoreLevel.begin(), FIgnoreLevel.end(), 0);
    int open = -1;
    for (;;) {
        // Steps before reading, so the character at the incoming p is not looked at. From p = 5
        // over "a[1]" the group is passed and "a" comes back with p = 1.
        --p;
        if (p <= 0 || p > s.size())
            return QChar(0);
        const QChar c = s[p - 1];
        if (open < 0) {
            open = PairOpenedBy(c, true);
            if (open < 0)
                return c;
            FIgnoreLevel[std::size_t(open)] = 1;
            continue;
        }
        int &level = FIgnoreLevel[std::size_t(open)];
        if (c == FIgnorePairs[std::size_t(open)].first) {
            if (--level == 0)
                open = -1;
        } else if (c == FIgnorePairs[std::size_t(open)].second) {
            ++level;
        }
    }
}

QString TScripterCodeInsight::GetIdentifierPath(const QString &s, int p)
{
    // Two passes: backwards from p to find where the path starts, then forwards from there to
    // collect it. In "a[1].b " with p = 7 the first pass ends at 1 and the second collects "a.b".
    QString path;
    if (p <= 0 || p > s.size())
        return path;
    TdiDirovaRefactor *refactor = FIntScript ? FIntScript->Refactor() : nullptr;
    auto isIdentifierChar = [refactor](QChar c) {
        if (refactor)
            return refactor->IsIdentifierChar(c);
        return c.isLetterOrNumber() || c == u'_' || c == u'.';
    };
    // This replaces the pairs of a caller, so GetParameterHintInfo calls here only after its own
    // scan is done.
    SetIgnorePairs({{u'[', u']'}, {u'(', u')'}, {u'{', u'}'}});
    int start = p;
    for (int q = p;;) {
        const QChar c = PrevChar(s, q);
        if (c.isNull() || !isIdentifierChar(c))
            break;
        start = q;
    }
    for (int q = start - 1;;) {
        const QChar c = NextChar(s, q, true);
        if (c.isNull() || !isIdentifierChar(c))
            break;
        path += c;
    }
    return path;
}

// ---------------------------------------------------------------------------------------------
// Where the position is

TdiRoutineInfo *TScripterCodeInsight::RoutineAtPosition(int inputPos) const
{
    if (!FIntScript)
        return nullptr;
    int row = 0;
    int col = 0;
    TextPosToRowCol(FSource, inputPos, row, col);
    TdiRoutineInfo *best = nullptr;
    int bestDistance = 0;
    for (const auto &entry : FIntScript->ScriptInfo().Routines()) {
        TdiRoutineInfo *routine = entry.get();
        if (!routine->DeclarationInstruction)
            continue;
        int entryRow = 0;
        int entryCol = 0;
        FIntScript->InstructionRowCol(routine->DeclarationInstruction, entryRow, entryCol);
        // Only rows strictly above the position count. With entries on rows 3 and 10 and the
        // position on row 12 the distances are 9 and 2, so the second routine wins; on equal
        // distance the earlier one in the list stays.
        if (entryRow >= row)
            continue;
        if (!best || row - entryRow < bestDistance) {
            best = routine;
            bestDistance = row - entryRow;
        }
    }
    return best;
}

// ---------------------------------------------------------------------------------------------
// Completion

std::vector<TCompletionEntry> TScripterCodeInsight::GetCodeCompletion(int inputPos, int &defaultIndex)
{
    // The path is what stands before the cursor; a blank behind it ends the word there.
    const QString before = FSource.left(std::max(inputPos - 1, 0)) + u' ';
    // p is the added blank, the last character, so the walk starts right at the cursor and text
    // behind the cursor cannot lengthen the path.
    return BuildCompletionList(GetIdentifierPath(before, int(before.size())), false, inputPos, defaultIndex);
}

std::vector<TCompletionEntry> TScripterCodeInsight::CreateCodeCompletionList(int inputPos, int &defaultIndex)
{
    std::vector<TCompletionEntry> list = GetCodeCompletion(inputPos, defaultIndex);
    for (TCompletionEntry &e : list) {
        switch (e.RecordKind) {
        case TCompletionEntry::Property: {
            const auto *p = static_cast<const TdiProperty *>(e.Record);
            // The default-instance flag is added, so a property of a default instance gets 0 + 16
            // = 16, the same number as ckScriptVariable, and a function 2 + 16 = 18, the same as
            // ckScriptFunction. Kind alone does not tell them apart; RecordKind does.
            e.Kind = (p->DataType == tkMethod ? ckEvent : ckProperty) +
                     (p->diClass() && p->diClass()->IsDefaultInstance() ? ckDefaultInstanceMember : 0);
            break;
        }
        case TCompletionEntry::Method: {
            const auto *m = static_cast<const TdiMethod *>(e.Record);
            e.Kind = (m->ResultDataType == tkNone ? ckProcedure : ckFunction) +
                     (m->diClass() && m->diClass()->IsDefaultInstance() ? ckDefaultInstanceMember : 0);
            break;
        }
        case TCompletionEntry::Routine:
            e.Kind = static_cast<const TdiRoutineInfo *>(e.Record)->IsFunction ? ckScriptFunction : ckScriptProcedure;
            break;
        case TCompletionEntry::Variable:
            e.Kind = ckScriptVariable;
            break;
        }
    }
    return list;
}

std::vector<TCompletionEntry> TScripterCodeInsight::BuildCompletionList(const QString &path, bool exact, int inputPos,
                                                                        int &defaultIndex)
{
    defaultIndex = -1;
    std::vector<TCompletionEntry> list;
    if (!FIntScript)
        return list;
    TdiDirova &script = *FIntScript;
    TdiSyntaxParser &parser = script.Parser();
    parser.TargetPos = inputPos - 1;
    const bool running = script.Scripter() && script.Scripter()->Running();
    // While the script runs, or when the host asked for no recompiling, the symbol tables are used
    // as they stand.
    if (!running && !FAvoidRecompilation) {
        // Compile what the user typed; the dot being typed would leave a member access open.
        QString text = FSource;
        // inputPos is 1-based, so the character before the cursor has index inputPos - 2: with
        // "Form." and the cursor at 6 the dot at index 4 is cut out of the copy.
        if (path.endsWith(u'.') && inputPos >= 2 && inputPos - 2 < text.size())
            text.remove(inputPos - 2, 1);
        parser.SetStringsText(text);
        try {
            script.SilentCompile();
        } catch (const Exception &) {
            // Completion is a suggestion: a unit that cannot compile here (a form unit in a
            // scripter without forms) lists what the compile got to.
        }
        parser.SetStrings(script.SourceCode());
        script.ForgetSilentCompile();
    }
    parser.TargetPos = 0;

    // Looked up after the compile, because the compile may have renewed the routines and their
    // positions.
    const TdiRoutineInfo *routine = RoutineAtPosition(inputPos);
    QStringList parts = SplitPath(path);
    // A path that is empty or ends in a dot has no last part to complete, so an empty prefix is
    // added: "Form." becomes Form and an empty part, which lists all members of Form's class.
    if (parts.isEmpty() || (path + u'*').contains(QStringLiteral(".*")))
        parts << QString();
    QString typePath;
    TdiClass *c = nullptr;
    for (int i = 0; i < parts.size(); ++i) {
        // A leading part that led to no class ends the search with an empty list, since
        // FillEntries with a null class would offer the global names instead.
        if (i >= 1 && !c)
            break;
        if (i < parts.size() - 1) {
            c = ResolvePathPart(c, parts[i], routine);
            // The first part is recorded by its class name, not as written, so picks are
            // remembered per class: "Button1.Font.Na" with a Button1 of class TButton gives
            // "TButton.Font".
            if (c)
                typePath += i == 0 ? c->Name() : u'.' + parts[i];
            continue;
        }
        FillEntries(list, c, parts[i], routine);
        if (exact) {
            std::erase_if(list, [&](const TCompletionEntry &e) { return e.Text.compare(parts[i], Qt::CaseInsensitive) != 0; });
        }
        std::stable_sort(list.begin(), list.end(), [](const TCompletionEntry &a, const TCompletionEntry &b) {
            return a.Text.compare(b.Text, Qt::CaseInsensitive) < 0;
        });
        // Has to run after the sort, as it returns a position in the list, and before
        // FormatEntries, as it compares the picked value with bare names.
        defaultIndex = DefaultEntryIndex(list, typePath, parts[i]);
        FormatEntries(list);
    }
    return list;
}

TdiClass *TScripterCodeInsight::ResolvePathPart(TdiClass *c, const QString &name, const TdiRoutineInfo *routine) const
{
    if (c)
        return MemberClass(c, name);
    TdiDirova &script = *FIntScript;
    if (routine) {
        // A variable of the routine comes before anything else of that name, but only if it has a
        // class; otherwise the search goes on.
        if (const TdiVariableInfo *v = routine->VariableByName(name); v && v->DeclaredClass)
            return v->DeclaredClass;
    }
    auto instanceMember = [&name](const TdiObjects &instances) -> TdiClass * {
        // From the last instance to the first, so among instances with the same member the later
        // one wins. A member that leads to no class does not stop the search.
        for (int i = instances.Count() - 1; i >= 0; --i) {
            if (TdiClass *ic = instances.Items(i)->diClass()) {
                if (TdiClass *found = MemberClass(ic, name))
                    return found;
            }
        }
        return nullptr;
    };
    if (TdiClass *found = instanceMember(script.DefInstances()))
        return found;
    if (script.Scripter()) {
        if (TdiClass *found = instanceMember(script.Scripter()->DefaultInstancesList()))
            return found;
    }
    if (const TdiVariableInfo *v = script.ScriptInfo().Globals().FindByName(name); v && v->DeclaredClass)
        return v->DeclaredClass;
    if (const TdiRoutineInfo *r = script.ScriptInfo().RoutineByName(name); r && r->IsFunction)
        return r->ResultClass();
    return nullptr;
}

void TScripterCodeInsight::FillEntries(std::vector<TCompletionEntry> &list, TdiClass *c, const QString &prefix,
                                       const TdiRoutineInfo *routine) const
{
    auto add = [&list, &prefix](const QString &name, const void *record, decltype(TCompletionEntry::RecordKind) kind) {
        if (!StartsWithNoCase(name, prefix))
            return;
        // Two default instances of one class bring the same records twice; the second is dropped.
        // Different records of the same name both stay, and GetParameterHint then gives no hint.
        for (const TCompletionEntry &e : list) {
            if (e.Record == record && e.Text.compare(name, Qt::CaseInsensitive) == 0)
                return;
        }
        list.push_back({name, record, kind});
    };
    auto addMembers = [&add](const TdiClass &cls) {
        for (const auto *p : cls.Properties())
            add(p->Name(), p, TCompletionEntry::Property);
        for (const auto *m : cls.Methods())
            add(m->Name(), m, TCompletionEntry::Method);
    };
    // Hidden variables the compiler made are no names a user writes.
    auto addVariables = [&add](const TdiVariablesInfo &variables) {
        for (const auto &v : variables) {
            if (!v->Internal())
                add(v->VarName(), v.get(), TCompletionEntry::Variable);
        }
    };
    if (c) {
        addMembers(*c);
        return;
    }
    TdiDirova &script = *FIntScript;
    auto addInstances = [&addMembers](const TdiObjects &instances) {
        for (int i = instances.Count() - 1; i >= 0; --i) {
            if (const TdiClass *ic = instances.Items(i)->diClass())
                addMembers(*ic);
        }
    };
    addInstances(script.DefInstances());
    if (script.Scripter())
        addInstances(script.Scripter()->DefaultInstancesList());
    for (const auto &r : script.ScriptInfo().Routines()) {
        if (r->Name().compare(kMainRoutineName, Qt::CaseInsensitive) != 0 && !r->Internal())
            add(r->Name(), r.get(), TCompletionEntry::Routine);
    }
    addVariables(script.ScriptInfo().Globals());
    if (routine)
        addVariables(routine->Variables());
}

// Turns the bare name into the shown text. For a property Items with the arguments "Index:
// Integer" and the type string the result is "Items[Index: Integer]: string".
void TScripterCodeInsight::FormatEntries(std::vector<TCompletionEntry> &list) const
{
    TdiDirovaRefactor *refactor = FIntScript->Refactor();
    for (TCompletionEntry &e : list) {
        QString args;
        QString type;
        bool indexed = false;
        switch (e.RecordKind) {
        case TCompletionEntry::Property: {
            const auto &p = *static_cast<const TdiProperty *>(e.Record);
            args = refactor ? refactor->GetPropertyArgs(p) : QString();
            type = p.PropTypeName();
            indexed = true;
            break;
        }
        case TCompletionEntry::Method: {
            const auto &m = *static_cast<const TdiMethod *>(e.Record);
            args = refactor ? refactor->GetMethodArgs(m) : QString();
            type = m.ResultTypeName();
            break;
        }
        case TCompletionEntry::Routine: {
            const auto &r = *static_cast<const TdiRoutineInfo *>(e.Record);
            args = refactor ? refactor->GetRoutineArgs(r) : QString();
            type = r.ResultTypeDecl();
            break;
        }
        case TCompletionEntry::Variable: {
            const auto &v = *static_cast<const TdiVariableInfo *>(e.Record);
            args = refactor ? refactor->GetVariableArgs(v) : QString();
            type = v.TypeDecl;
            indexed = true;
            break;
        }
        }
        if (!args.isEmpty())
            e.Text += (indexed ? u'[' : u'(') + args + (indexed ? u']' : u')');
        if (!type.isEmpty())
            e.Text += QStringLiteral(": ") + type;
    }
}

int TScripterCodeInsight::DefaultEntryIndex(const std::vector<TCompletionEntry> &list, const QString &typePath,
                                            const QString &prefix)
{
    if (!FContext)
        return -1;
    const QString token = typePath.toUpper();
    const QString upperPrefix = prefix.toUpper();
    int index = -1;
    // The most recent pick under this type path that fits the prefix.
    for (auto it = FContext->LastEntries.rbegin(); it != FContext->LastEntries.rend() && index < 0; ++it) {
        if (it->Token.toUpper() != token || !it->Value.toUpper().startsWith(upperPrefix))
            continue;
        for (std::size_t i = 0; i < list.size(); ++i) {
            // A remembered pick that is not in the list leaves index at -1, and the outer loop
            // goes on to an older one.
            if (list[i].Text.compare(it->Value, Qt::CaseInsensitive) == 0) {
                index = int(i);
                break;
            }
        }
    }
    FContext->LastUsedToken = typePath;
    return index;
}

// ---------------------------------------------------------------------------------------------
// Parameter hints

bool TScripterCodeInsight::GetParameterHintInfo(int inputPos, QString &token, int &parIndex)
{
    // SavedCount is the comma count of the surrounding list, put back when the bracket closes. In
    // "F(a, G(b, c), d" the bracket of G saves 1, its own comma is forgotten at the closing
    // bracket, and the next comma makes 2 for d.
    struct TOpenBracket {
        int Pos;
        QChar Bracket;
        int SavedCount;
    };
    std::vector<TOpenBracket> open;
    int count = 0;
    TdiDirovaRefactor *refactor = FIntScript ? FIntScript->Refactor() : nullptr;
    // Comments in braces and quoted strings are passed over.
    SetIgnorePairs({{u'{', u'}'}, {u'\'', u'\''}, {u'"', u'"'}});
    int p = 0;
    for (;;) {
        // Without skip a string or comment reads as its closing character alone, so commas and
        // brackets inside it are not counted.
        const QChar c = NextChar(FSource, p, false);
        if (c.isNull())
            break;
        if (c == u'(' || c == u'[') {
            open.push_back({p, c, count});
            count = 0;
        } else if (c == u')' || c == u']') {
            if (open.empty())
                return false;
            const TOpenBracket top = open.back();
            open.pop_back();
            count = top.SavedCount;
            if ((c == u')') != (top.Bracket == u'('))
                return false;
        } else if (c == u',') {
            ++count;
        } else if (refactor && refactor->IsStatementSeparator(c)) {
            open.clear();
        }
        // The character just before the cursor is the last one looked at; a group that spans the
        // cursor ends the scan at its closing character.
        if (p >= inputPos - 1)
            break;
    }
    parIndex = count;
    // From the innermost bracket outwards. One with no name before it only groups an expression:
    // in "F(a, (b" the inner bracket gives no path, parIndex becomes its saved 1 and F is the
    // token.
    while (!open.empty()) {
        const TOpenBracket top = open.back();
        open.pop_back();
        const QString path = GetIdentifierPath(FSource, top.Pos).trimmed();
        if (!path.isEmpty()) {
            token = path;
            return true;
        }
        parIndex = top.SavedCount;
    }
    return false;
}

QString TScripterCodeInsight::GetParameterHint(const QString &token, int inputPos)
{
    int defaultIndex = -1;
    const std::vector<TCompletionEntry> list = BuildCompletionList(token, true, inputPos, defaultIndex);
    if (list.size() != 1)
        return QString();
    const QString &entry = list.front().Text;
    QString hint;
    // Round brackets are tried before square ones and the first kind found decides. "Items[Index:
    // Integer]: string" has no round one, so the text between the square ones, "Index: Integer",
    // is returned.
    for (const auto &[opening, closing] : {TPair{u'(', u')'}, TPair{u'[', u']'}}) {
        const qsizetype from = entry.indexOf(opening);
        if (from < 0)
            continue;
        const qsizetype to = entry.indexOf(closing);
        hint = to > from ? entry.mid(from + 1, to - from - 1) : QString();
        break;
    }
    return hint.isEmpty() ? QStringLiteral("<no parameters expected>") : hint;
}

// The refactor base: bracketing of edits, the upper-cased source cache and its search.

#include "diDirovaRefactor.h"

#include "diClasses.h"
#include "diDirova.h"
#include "diErrors.h"
#include "diScriptInfo.h"

#include "System.Classes.h"

// Holds the steps that dialect editors share when they change a unit's own text. Searches run on a
// cached upper-case copy of the source, which stays as it is until SetDirtySource is called, while
// new text goes back to the unit through StoreSourceText. The nesting count is kept in the unit,
// so each BeginRefactor needs its EndRefactor. The unit's side creates the dialect's editor on
// first use and forwards routine declarations to it.
void TdiDirovaRefactor::BeginRefactor()
{
    if (FScript)
        FScript->SetRefactoring(FScript->Refactoring() + 1);
}

void TdiDirovaRefactor::EndRefactor()
{
    if (FScript)
        FScript->SetRefactoring(FScript->Refactoring() - 1);
}

int TdiDirovaRefactor::DeclareRoutine(const QString &procName)
{
    // This record lives only for the call, so an override must not keep a reference to it.
    TdiRoutineInfo info(nullptr);
    info.SetName(procName);
    return DeclareRoutine(info);
}

QString TdiDirovaRefactor::BuildMethodHeader(const TdiMethod &meth) const
{
    (void)meth;
    throw EAbstractError(QStringLiteral("Abstract Error"));
}

QString TdiDirovaRefactor::BuildPropertyDeclaration(const TdiProperty &prop) const
{
    (void)prop;
    throw EAbstractError(QStringLiteral("Abstract Error"));
}

// With an IndexCount of 0 the loop never runs and the text is empty; 3 gives
// "Index0;Index1;Index2".
QString TdiDirovaRefactor::GetPropertyArgs(const TdiProperty &prop) const
{
    if (prop.IndexCount == 1)
        return QStringLiteral("Index");
    QString r;
    for (int i = 0; i < prop.IndexCount; ++i) {
        if (i > 0)
            r += u';';
        r += QStringLiteral("Index%1").arg(i);
    }
    return r;
}

bool TdiDirovaRefactor::IsIdentifierChar(QChar c) const
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '.';
}

const TStrings *TdiDirovaRefactor::GetSourceCode() const
{
    return FScript ? &FScript->SourceCode() : nullptr;
}

const QString &TdiDirovaRefactor::GetUpcaseSource()
{
    if (FDirtySource) {
        const TStrings *lines = GetSourceCode();
        FUpcaseSource = lines ? lines->GetText() : QString();
        // Only a to z: the patterns callers search for are plain ASCII words.
        for (QChar &c : FUpcaseSource) {
            // Letters are replaced one for one, so a position in this copy is the same position in
            // the source text.
            if (c.unicode() >= 'a' && c.unicode() <= 'z')
                c = QChar(char16_t(c.unicode() - ('a' - 'A')));
        }
        FDirtySource = false;
    }
    return FUpcaseSource;
}

int TdiDirovaRefactor::PosInSource(const QString &subStr, int start)
{
    const QString &source = GetUpcaseSource();
    // Both texts end at their first NUL.
    const qsizetype sourceLen = source.indexOf(QChar(0)) < 0 ? source.size() : source.indexOf(QChar(0));
    const QStringView pattern = QStringView(subStr).left(subStr.indexOf(QChar(0)) < 0 ? subStr.size() : subStr.indexOf(QChar(0)));
    // With 10 characters of source and a pattern of 3, the last usable start is 8. A pattern
    // longer than the source leaves no valid start.
    if (start <= 0 || start > sourceLen - pattern.size() + 1)
        return 0;
    const qsizetype at = QStringView(source).left(sourceLen).indexOf(pattern, start - 1, Qt::CaseSensitive);
    return at < 0 ? 0 : int(at) + 1;
}

void TdiDirovaRefactor::EnsureCompiledForEdit()
{
    if (!FScript)
        return;
    // The compile comes first because the positions expanded below belong to the instructions it
    // emits.
    if (!FScript->SilentCompiled())
        FScript->SilentCompile();
    if (!FScript->ExpandedDebugInfo())
        FScript->ExpandDebugInfo(false);
}

void TdiDirovaRefactor::StoreSourceText(const QString &text)
{
    if (FScript)
        FScript->SetSourceText(text);
}

// For "ab\ncd" and pos 5, four characters are passed and the result is row 2, column 2. A pos past
// the end stops after the last character; 1 or less gives 1, 1.
void TextPosToRowCol(const QString &text, int pos, int &row, int &col)
{
    row = 1;
    col = 1;
    const int end = std::min<int>(pos - 1, int(text.size()));
    for (int i = 0; i < end; ++i) {
        if (text[i] == u'\n') {
            ++row;
            col = 1;
        } else {
            ++col;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The unit's side

TdiDirovaRefactor *TdiDirova::Refactor()
{
    // A separate flag is needed because CreateRefactor may answer nullptr, which would otherwise
    // be asked for again on every call.
    if (!FRefactorMade) {
        FRefactorMade = true;
        FRefactor = CreateRefactor();
    }
    return FRefactor.get();
}

std::unique_ptr<TdiDirovaRefactor> TdiDirova::CreateRefactor()
{
    return nullptr;
}

int TdiDirova::DeclareRoutine(const QString &name)
{
    TdiDirovaRefactor *refactor = Refactor();
    return refactor ? refactor->DeclareRoutine(name) : 0;
}

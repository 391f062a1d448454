#pragma once
// Unit loading: how a scripter resolves a name from a uses clause (or from a compiled image's
// list of used units) to a library, and where it looks for library files.
//
// The scripter's operations (LoadLibrary, AddLibrary, AddLibraryInstance, RemoveLibraryInstance,
// FindLibraryFile, FindInSearchPath, ...) are declared on TdiCustomScripter and implemented in
// diUnitLoader.cpp; the unit's side (SelfRegisterAsLibrary and friends) in diUnitLoader.Unit.cpp.
//
// Looking for files is off by default. When a host turns it on, only names that are plain
// identifiers are looked up, so a uses clause cannot reach outside the search path with a path
// of its own, and the "$(CURDIR)" entry (the process's current directory, which a script can
// change with Chdir) is skipped: the search path is the host's, not the script's.

#include <QString>
#include <QStringList>

class TScripterLibraryOptions {
public:
    TScripterLibraryOptions() = default;

    bool UseScriptFiles() const { return FUseScriptFiles; }
    void SetUseScriptFiles(bool value) { FUseScriptFiles = value; }
    const QString &CompiledFileExt() const { return FCompiledFileExt; }
    void SetCompiledFileExt(const QString &ext) { FCompiledFileExt = ext; }
    const QString &SourceFileExt() const { return FSourceFileExt; }
    void SetSourceFileExt(const QString &ext) { FSourceFileExt = ext; }
    const QString &FormFileExt() const { return FFormFileExt; }
    void SetFormFileExt(const QString &ext) { FFormFileExt = ext; }
    const QStringList &SearchPath() const { return FSearchPath; }
    void SetSearchPath(const QStringList &lines) { FSearchPath = lines; }

    void Assign(const TScripterLibraryOptions &source) { *this = source; }

private:
    bool FUseScriptFiles = false;
    QString FCompiledFileExt;
    QString FSourceFileExt;
    QString FFormFileExt;
    QStringList FSearchPath;
};

// "$(CURDIR)" and "$(APPDIR)" at the start of an entry (ASCII case ignored) become "." and the
// program's directory; any other entry is answered unchanged.
QString ExpandSearchPathMacros(const QString &path);
// True for an entry that names the process's current directory ("$(CURDIR)" or a relative
// path): such entries are not searched, since a script can move the current directory.
bool IsScriptMovableSearchEntry(const QString &path);
// fileName with the text from the last dot of its file part replaced by ext (appended when
// there is no dot; an empty ext removes the extension).
QString ChangeFileExt(const QString &fileName, const QString &ext);
// A library name that may be looked up as a file: a letter or "_" first, then letters, digits
// or "_".
bool IsLibraryFileName(const QString &name);

// The scripter's library instances and the search for a used unit: registered libraries,
// units of the same scripter, library files along the search path, the host's event.

#include "diUnitLoader.h"

#include "diConvert.h"
#include "diErrors.h"
#include "diLibrary.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

#include "System.SysUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <unordered_map>

// ---------------------------------------------------------------------------------------------
// Search path helpers

namespace {

// Both macros are recognised only at the very start of a search path entry; anywhere else the text
// stays as it is.
const QString kCurDir = QStringLiteral("$(CURDIR)");
const QString kAppDir = QStringLiteral("$(APPDIR)");

bool StartsWithMacro(const QString &path, const QString &macro)
{
    return path.size() >= macro.size() && SameText(path.left(macro.size()), macro);
}

// An empty line counts as blank too, since all_of over no characters is true; control characters
// up to 0x20 count as spaces.
bool IsBlank(const QString &line)
{
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c.unicode() <= 0x20; });
}

// The program's directory, also before the application object exists.
QString ProgramDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without an application object Qt cannot name the directory, so the link the Linux kernel
    // keeps to the running executable is followed instead.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

} // namespace

// Replaces one leading macro and keeps the rest: "$(CURDIR)/lib" becomes "./lib", and
// "$(APPDIR)/lib" becomes the program's directory followed by "/lib". Other paths come back
// unchanged.
QString ExpandSearchPathMacros(const QString &path)
{
    if (StartsWithMacro(path, kCurDir))
        return QStringLiteral(".") + path.mid(kCurDir.size());
    if (StartsWithMacro(path, kAppDir))
        return ProgramDir() + path.mid(kAppDir.size());
    return path;
}

// True for an entry whose meaning shifts with the current directory: "$(CURDIR)/x" and "units" are
// movable, "/opt/units" is not. FindInSearchPath passes over such entries.
bool IsScriptMovableSearchEntry(const QString &path)
{
    if (StartsWithMacro(path, kCurDir))
        return true;
    const QString expanded = ExpandSearchPathMacros(path).trimmed();
    return QDir::isRelativePath(expanded);
}

// The extension is given with its dot. "unit.txt" loses ".txt" before ext is added; a name without
// a dot just gets ext appended.
QString ChangeFileExt(const QString &fileName, const QString &ext)
{
    // A dot before the last separator belongs to a directory: in "a.b/unit" the dot is at 1 and
    // the slash at 3, so ext is appended and the directory name stays whole. Both kinds of slash
    // count.
    const qsizetype slash = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot > slash)
        return fileName.left(dot) + ext;
    return fileName + ext;
}

// Accepts an ASCII identifier only: "Unit1" and "_x" pass, while "1Unit", "a.b", "a/b" and the
// empty name fail. With no dots or separators let through, the name cannot lead out of a search
// directory.
bool IsLibraryFileName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        if (!letter && !(i > 0 && c >= u'0' && c <= u'9'))
            return false;
    }
    return true;
}

// Directories are tried in path order, and both names are tried in one directory before the next,
// so an earlier directory wins over a preferred name in a later one. The result is an absolute
// path, or empty when nothing matches.
QString TdiCustomScripter::FindInSearchPath(const QString &fileName1, const QString &fileName2) const
{
    QStringList pieces;
    for (const QString &entry : FLibOptions.SearchPath()) {
        // Of the two entries AddDefaultLibraries sets, this leaves only the program's directory to
        // be searched.
        if (IsBlank(entry) || IsScriptMovableSearchEntry(entry))
            continue;
        // One entry may hold several directories separated by semicolons; empty parts are dropped.
        pieces += ExpandSearchPathMacros(entry).split(u';', Qt::SkipEmptyParts);
    }
    for (QString dir : pieces) {
        if (!dir.endsWith(u'/') && !dir.endsWith(u'\\'))
            dir += u'/';
        for (const QString *name : {&fileName1, &fileName2}) {
            const QFileInfo info(dir + *name);
            // An empty name would leave just the directory itself, and a directory that happens to
            // bear the name is no match either.
            if (!name->isEmpty() && info.isFile())
                return info.absoluteFilePath();
        }
    }
    return QString();
}

// Within a directory the compiled file is preferred to the source, but a source in an earlier
// directory still beats a compiled file in a later one.
QString TdiCustomScripter::FindLibraryFile(const QString &libraryName) const
{
    return FindInSearchPath(ChangeFileExt(libraryName, FLibOptions.CompiledFileExt()),
                            ChangeFileExt(libraryName, FLibOptions.SourceFileExt()));
}

QString TdiCustomScripter::FindFormFile(const QString &fileName) const
{
    return FindInSearchPath(fileName, ChangeFileExt(fileName, FLibOptions.FormFileExt()));
}

// ---------------------------------------------------------------------------------------------
// Library instances

void TdiCustomScripter::AddDefaultLibraries()
{
    FLibOptions.SetSearchPath({kCurDir, kAppDir});
    const TdiLibraryList &list = GlobalLibraryList();
    for (int i = 0; i < list.Count(); ++i) {
        // Libraries marked ExplicitLoad are not instantiated here; LoadLibrary finds them in the
        // same global list when they are asked for by name.
        if (!list.Items(i).ExplicitLoad)
            AddLibrary(list.Items(i).LibraryClass, true);
    }
}

// Deletes whatever is still listed, newest first. Libraries of script units belong to their
// script's FLibraries, so they must have left through RemoveLibraryInstance before this runs, or
// they would be freed twice.
void TdiCustomScripter::FreeLibraries()
{
    while (!FLibInstances.empty()) {
        TdiDirovaerLibrary *library = FLibInstances.back();
        FLibInstances.pop_back();
        try {
            library->Finalize();
        } catch (...) {
            // Freeing the scripter never fails.
        }
        delete library;
    }
}

TdiDirovaerLibrary *TdiCustomScripter::FindLibraryByClass(const TdiDirovaerLibraryClass &libraryClass) const
{
    for (TdiDirovaerLibrary *library : FLibInstances) {
        if (libraryClass.IsClassOf(library))
            return library;
    }
    return nullptr;
}

TdiDirovaerLibrary *TdiCustomScripter::AddLibrary(const TdiDirovaerLibraryClass &libraryClass, bool isDefault)
{
    // A scripter keeps one instance per library class. When one exists it is returned as it is,
    // and isDefault has no effect.
    if (TdiDirovaerLibrary *existing = FindLibraryByClass(libraryClass))
        return existing;
    // The pointer is released only after registration succeeds. If Init throws, AddLibraryInstance
    // has already taken the library out of the list and it is freed here; afterwards FreeLibraries
    // is the one to delete it.
    std::unique_ptr<TdiDirovaerLibrary> library(libraryClass.Create(this));
    AddLibraryInstance(library.get(), libraryClass.LibraryName(), isDefault, true, QString());
    return library.release();
}

namespace {

// Runs when a script calls the method named after a library. The data pointer is the library
// itself, which is also how BoundTo later tells whose method it is.
void AnswerLibrary(void *data, TdiVirtualMachine *machine)
{
    machine->ReturnOutputArg(ObjectToVariant(static_cast<TdiDirovaerLibrary *>(data)));
}

bool BoundTo(const TGenericProc &proc, const void *owner)
{
    return proc.Code && proc.Data == owner;
}

// What the registry held before a library's Init, so that a failing Init can be undone: every
// class added since goes, and so does every member appended to an older class or bound to the
// library's handlers. The registry writes down the counts of a class when its first member comes
// during the Init: a project registers a library per unit, and counting every class each time
// made opening it quadratic.
class TRegistrySnapshot {
public:
    explicit TRegistrySnapshot(TdiClasses &classes) : m_classes(classes) { m_classes.BeginRecording(m_recording); }
    ~TRegistrySnapshot() { m_classes.EndRecording(m_recording); }
    TRegistrySnapshot(const TRegistrySnapshot &) = delete;
    TRegistrySnapshot &operator=(const TRegistrySnapshot &) = delete;

    // Recording stops first, so the removals below are not recorded. The destructor ends it once
    // more, so EndRecording must accept a second call.
    void RollBack(const void *library)
    {
        m_classes.EndRecording(m_recording);
        const int classCount = m_recording.ClassCount;
        // Classes are removed from the end, which keeps the lower indexes valid; those at or past
        // the recorded count came during the Init.
        for (int i = m_classes.Count() - 1; i >= classCount; --i)
            m_classes.Remove(m_classes.Items(i));
        std::unordered_map<const TdiClass *, std::pair<int, int>> before;
        for (const auto &counts : m_recording.Changed)
            before.emplace(counts.Class, std::pair(counts.Methods, counts.Properties));
        for (int i = 0; i < classCount && i < m_classes.Count(); ++i) {
            TdiClass *c = m_classes.Items(i);
            const auto it = before.find(c);
            // A class missing from the recording gained no members, so its present count is the
            // limit and only the BoundTo test can remove anything. With 5 methods recorded and 7
            // now, indexes 6 and 5 go, and 4 down to 0 go only if bound to the library.
            const int methodCount = it != before.end() ? it->second.first : c->Methods().Count();
            const int propertyCount = it != before.end() ? it->second.second : c->Properties().Count();
            for (int m = c->Methods().Count() - 1; m >= 0; --m) {
                TdiMethod *method = c->Methods().Items(m);
                if (m >= methodCount || BoundTo(method->Proc, library))
                    c->Methods().Remove(method);
            }
            for (int p = c->Properties().Count() - 1; p >= 0; --p) {
                TdiProperty *property = c->Properties().Items(p);
                if (p >= propertyCount || BoundTo(property->Getter, library) || BoundTo(property->Setter, library))
                    c->Properties().Remove(property);
            }
        }
    }

private:
    TdiClasses &m_classes;
    TdiClasses::TRecording m_recording;
};

} // namespace

void TdiCustomScripter::AddLibraryInstance(TdiDirovaerLibrary *library, const QString &name, bool isDefault,
                                           bool addMethod, const QString &libName)
{
    // Taken before DefineMethod, so that a failing Init also undoes the method named after the
    // library. The library stays the caller's to free in that case.
    TRegistrySnapshot snapshot(*FClasses);
    FLibInstances.push_back(library);
    try {
        if (addMethod) {
            TGenericProc answer{&AnswerLibrary, library};
            TdiMethod *method = InternalClass()->DefineMethod(name, 0, tkClass, library->HostClass(), answer);
            method->SetResultClassName(libName);
        }
        // The name is set only while Init runs and is cleared on both the normal and the failing
        // path.
        FLibraryNameUnderRegistration = name;
        library->Init();
        FLibraryNameUnderRegistration.clear();
    } catch (...) {
        FLibraryNameUnderRegistration.clear();
        snapshot.RollBack(library);
        FLibInstances.erase(std::find(FLibInstances.begin(), FLibInstances.end(), library));
        throw;
    }
    // RemoveLibraryInstance looks for the default instance under this name, or under LibraryName()
    // when it is empty, as it is for libraries that come through AddLibrary.
    library->SetDefaultInstanceName(libName);
    if (isDefault)
        UsesObject(library, libName, libName);
}

void TdiCustomScripter::RemoveLibraryInstance(TdiDirovaerLibrary *library, const QString &name)
{
    // The instance leaves the scripter even when its Finalize fails: its owner frees it next.
    std::exception_ptr failure;
    try {
        library->Finalize();
    } catch (...) {
        // Kept until the method and the default instance are gone too, then rethrown.
        failure = std::current_exception();
    }
    const auto it = std::find(FLibInstances.begin(), FLibInstances.end(), library);
    if (it != FLibInstances.end())
        FLibInstances.erase(it);
    // A project that closes frees its units from the last, so libraries mostly leave in the
    // reverse of the order they came in: the newest method and instance are then theirs, taken
    // without a lookup by name. (Each removal leaves the lists' name indexes to be rebuilt by the
    // next lookup, which made closing a project of n units cost n rebuilds.)
    if (TdiClass *internal = InternalClass()) {
        TdiMethods &methods = internal->Methods();
        const int newest = methods.Count() - 1;
        TdiMethod *method = newest >= 0 && SameName(methods.At(newest)->Name(), name) ? methods.At(newest)
                                                                                     : internal->MethodByName(name);
        // Another library may have a method of the same name, so the name alone is not enough: it
        // is removed only when its handler carries this library.
        if (method && BoundTo(method->Proc, library))
            methods.Remove(method);
    }
    const QString instanceName = library->DefaultInstanceName().isEmpty() ? library->LibraryName()
                                                                         : library->DefaultInstanceName();
    TdiObjects &instances = *FDefaultInstances;
    const int newestInstance = instances.Count() - 1;
    // The shortcut holds only if the newest entry matches in both instance and name; otherwise the
    // index comes from a lookup, and the owner is checked again before removal.
    const int index = newestInstance >= 0 && instances.At(newestInstance)->Instance == library &&
                              SameName(instances.At(newestInstance)->Name(), instanceName)
                          ? newestInstance
                          : instances.IndexOf(instanceName);
    if (index >= 0 && instances.Items(index)->Instance == library)
        instances.Remove(instances.Items(index));

    if (failure)
        std::rethrow_exception(failure);

    // Other units may be bound to the removed members: they must compile again.
    auto *based = dynamic_cast<TdiDirovaBasedLibrary *>(library);
    // Only unit libraries make other units compile again, and not while FDestroying is set. The
    // unit behind the library keeps its own code.
    if (!based || FDestroying)
        return;
    for (int i = 0; i < FScripts->Count(); ++i) {
        TdiDirova *script = FScripts->Items(i);
        if (script != based->FInternalScript && script->Compiled())
            script->Clear();
    }
}

// ---------------------------------------------------------------------------------------------
// LoadLibrary

TdiDirovaerLibrary *TdiCustomScripter::LoadLibraryFromUnits(const QString &libraryName)
{
    for (int i = 0; i < FScripts->Count(); ++i) {
        TdiDirova *script = FScripts->Items(i);
        // A unit that was registered before goes by the name SelfRegisterAsLibrary gave it,
        // otherwise by the one in its script info.
        const QString &unitName = script->UnitName().isEmpty() ? script->ScriptInfo().UnitName : script->UnitName();
        if (!SameText(unitName, libraryName))
            continue;
        // If A uses B and B uses A, compiling A loads B, whose compilation asks for A again while
        // A is still compiling. Raising here ends what would be an endless recursion.
        if (script->Compiling())
            RaiseInternalError(QStringLiteral("Circular reference for unit %1.").arg(libraryName));
        // An existing registration must be reused, because SelfRegisterAsLibrary would drop it and
        // create a new library, leaving earlier users with a freed one.
        if (TdiDirovaerLibrary *library = script->LibraryOfScripter(this))
            return library;
        return script->SelfRegisterAsLibrary(this, libraryName);
    }
    return nullptr;
}

TdiDirovaerLibrary *TdiCustomScripter::LoadLibraryFromFile(const QString &libraryName)
{
    // Only plain names: a uses clause must not be able to name a path of its own.
    if (!IsLibraryFileName(libraryName))
        return nullptr;
    const QString fileName = FindLibraryFile(libraryName);
    if (fileName.isEmpty())
        return nullptr;
    // A file already loaded is matched by its full path. If its script no longer has a library in
    // this scripter, the file is loaded again into a new script.
    for (TdiDirova *script : FLoadedScripts) {
        if (SameText(script->FileName(), fileName)) {
            if (TdiDirovaerLibrary *library = script->LibraryOfScripter(this))
                return library;
        }
    }
    TdiDirova *script = FScripts->Add();
    // suffix() comes without its dot, so one is put in front before comparing; a file without a
    // suffix is compiled code only when the compiled extension is itself empty. Everything else is
    // read as UTF-8 source.
    if (QFileInfo(fileName).suffix().isEmpty() ? FLibOptions.CompiledFileExt().isEmpty()
                                                : u'.' + QFileInfo(fileName).suffix() == FLibOptions.CompiledFileExt()) {
        script->LoadCodeFromFile(fileName);
    } else {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            RaiseInternalError(QStringLiteral("Cannot read library file '%1'").arg(fileName));
        script->SetSourceText(QString::fromUtf8(file.readAll()));
    }
    TdiDirovaerLibrary *library = script->SelfRegisterAsLibrary(this, libraryName);
    // Reached only when registration succeeded, so FLoadedScripts never holds a script whose
    // compilation failed here.
    script->SetFileName(fileName);
    FLoadedScripts.push_back(script);
    return library;
}

// The first source that knows the name wins: global library classes, units of this scripter, files
// if enabled, then the host's event. isDefault reaches only the first and the last; a unit's own
// behavior decides it for the others.
TdiDirovaerLibrary *TdiCustomScripter::LoadLibrary(const QString &libraryName, bool isDefault, bool silent)
{
    if (const TdiLibraryListItem *entry = GlobalLibraryList().FindByLibraryName(libraryName))
        return AddLibrary(entry->LibraryClass, isDefault);
    // An empty name would match a unit that has no name yet.
    if (!libraryName.isEmpty()) {
        if (TdiDirovaerLibrary *library = LoadLibraryFromUnits(libraryName))
            return library;
    }
    if (FLibOptions.UseScriptFiles()) {
        if (TdiDirovaerLibrary *library = LoadLibraryFromFile(libraryName))
            return library;
    }
    if (OnLoadLibrary) {
        TdiDirovaerLibrary *library = nullptr;
        bool handled = false;
        OnLoadLibrary(this, libraryName, isDefault, library, handled);
        // Once the host reports the request as handled its answer is final, even when it left the
        // library null.
        if (handled)
            return library;
    }
    // Silent turns only the "not found" case into a null result; errors raised while a unit is
    // loaded or compiled still reach the caller.
    if (!silent)
        RaiseInternalError(QStringLiteral("Library '%1' not found").arg(libraryName));
    return nullptr;
}

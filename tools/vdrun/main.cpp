// vdrun: the developer's script runner.
//
//   vdrun [--dialect mrv|pas|bas] [--time] FILE
//   vdrun --runtime FILE        (the project's way: see RuntimeMode.cpp)
//
// The runtime mode is the program vdrun-runtime beside this one, which vdrun execs: the plain
// runner links only the engine core and the dialects, so it starts without loading the GUI,
// the component packs or the network libraries.
//
// Compiles and runs one script unit. ShowMessage writes one line to standard output and
// InputQuery reads one line from standard input. A unit the script uses and no library
// answers is read from FILE's own folder (NAME plus the dialect's extension, in the same
// dialect); the folder is fixed before the script starts, so a script that changes the current
// directory cannot move it, and a uses clause names units, never paths. Exit code 0 on success, 1 with the engine's
// error text on standard error on a compile or run-time error, 2 on bad usage.

#include "Languages.Dialects.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

#include "System.SysUtils.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Options {
    const char *path = nullptr; // FILE as given
    QString file;
    QString dialect; // "mrv", "pas" or "bas"
    bool time = false;
};

// A command-line argument or a path from the system as text. Qt takes the local 8-bit encoding
// of a Unix system for UTF-8, so this is QString::fromLocal8Bit without its codec's detour.
QString FromArgument(const char *text)
{
    return QString::fromUtf8(text);
}

// The parts of a file name the runner needs, worked out on the text: the runner opens its one
// file with the system's calls, so that a start does not load Qt's file engine and buffers.

// The name after the last slash.
QStringView FileNameOf(const QString &path)
{
    return QStringView(path).mid(path.lastIndexOf(u'/') + 1);
}

// The extension after the name's last dot, without the dot ("" without one).
QString SuffixOf(const QString &path)
{
    const QStringView name = FileNameOf(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toString();
}

// The name without its last extension.
QString BaseNameOf(const QString &path)
{
    const QStringView name = FileNameOf(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot < 0 ? name : name.left(dot)).toString();
}

// The folder holding the file, made absolute against the current directory (not cleaned: the
// unit loader cleans what it finds there).
QString AbsoluteFolderOf(const QString &path)
{
    QString full = path;
    if (!path.startsWith(u'/')) {
        std::string cwd(256, '\0');
        while (!::getcwd(cwd.data(), cwd.size()) && errno == ERANGE)
            cwd.resize(cwd.size() * 2);
        if (cwd[0] == '/')
            full = FromArgument(cwd.c_str()) + u'/' + path;
    }
    const qsizetype slash = full.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : full.left(slash);
}

// The monotonic clock in milliseconds, straight from the C library (the C++ clocks would pull
// in more of libstdc++'s code at every start).
double MonotonicMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The heap a start fills (the registry, the dialect's grammar, the compile's records: some
// 100 KB above what the C++ and Qt libraries took while loading) is made present in one call
// instead of a page fault per page as it is first written. The block goes back to the heap's
// top at once, where those allocations then come from; its pages stay with the process as the
// top's own. Where the system cannot populate memory ahead, the pages come one by one as before.
void PrepareStartHeap()
{
#ifdef MADV_POPULATE_WRITE
    constexpr std::size_t kStartHeap = 112 * 1024; // under malloc's threshold for a mapping of its own
    constexpr std::uintptr_t kPage = 4096;
    void *block = std::malloc(kStartHeap);
    if (!block)
        return;
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(block) + kStartHeap) & ~(kPage - 1);
    if (to > from)
        (void)::madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE);
    std::free(block);
#endif
}

// Reads the whole file; on failure returns false with the system's reason in error. A regular
// file is read straight into a buffer of its size; what else comes (a file that grew, a pipe)
// is appended.
bool ReadWholeFile(const char *path, std::string &data, int &error)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        return false;
    }
    data.resize(S_ISREG(info.st_mode) && info.st_size > 0 ? std::size_t(info.st_size) + 1 : 4096);
    std::size_t used = 0;
    for (;;) {
        if (used == data.size())
            data.resize(data.size() * 2);
        const ssize_t n = ::read(fd, data.data() + used, data.size() - used);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            ::close(fd);
            return false;
        }
        used += std::size_t(n);
    }
    ::close(fd);
    data.resize(used);
    return true;
}

void printUsage(FILE *out)
{
    std::fputs("usage: vdrun [--dialect mrv|pas|bas] [--time] FILE\n"
               "       vdrun --runtime FILE\n"
               "  Compiles and runs one script unit; the dialect comes from the file's\n"
               "  extension (.mrv, .pas, .bas) unless --dialect names it.\n"
               "  --runtime runs FILE as the main unit of a project through the script\n"
               "  runtime (run log on standard error).\n",
               out);
}

bool parseArgs(int argc, char **argv, Options &opt)
{
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (std::strcmp(a, "--time") == 0) {
            opt.time = true;
        } else if (std::strcmp(a, "--dialect") == 0 && i + 1 < argc) {
            opt.dialect = LowerCase(FromArgument(argv[++i]));
        } else if (std::strncmp(a, "--dialect=", 10) == 0) {
            opt.dialect = LowerCase(FromArgument(a + 10));
        } else if (a[0] == '-' && a[1] != '\0') {
            return false;
        } else if (!opt.path) {
            opt.path = a;
            opt.file = FromArgument(a);
        } else {
            return false;
        }
    }
    if (!opt.path || !*opt.path)
        return false;
    if (opt.dialect.isEmpty())
        opt.dialect = LowerCase(SuffixOf(opt.file));
    return true;
}

// The dialogs of a console, through the machine's hooks (the standard library's ShowMessage and
// InputQuery call them): a message is one line on standard output, a query reads its answer
// from one line of standard input (false at the end of the input); a yes/no question shows its
// text and takes a line that begins with y or Y as yes (no at the end of the input).
class TConsoleMachine : public TBaseScripterMachine {
public:
    using TBaseScripterMachine::TBaseScripterMachine;

    void ShowMessageHook(const QString &msg) override
    {
        const QByteArray text = msg.toUtf8();
        std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
        std::fputc('\n', stdout);
    }

    bool InputQueryHook(const QString &, const QString &, QString &value) override
    {
        std::string line;
        if (!ReadLine(line))
            return false;
        value = QString::fromUtf8(line.data(), qsizetype(line.size()));
        return true;
    }

    bool ConfirmHook(const QString &question) override
    {
        ShowMessageHook(question);
        std::fflush(stdout);
        std::string line;
        return ReadLine(line) && !line.empty() && (line[0] == 'y' || line[0] == 'Y');
    }

private:
    // Read with stdio: the runner does not link the C++ streams, whose set-up would cost every
    // run its start-up.
    static bool ReadLine(std::string &line)
    {
        line.clear();
        int c = std::getchar();
        if (c == EOF)
            return false;
        for (; c != EOF && c != '\n'; c = std::getchar())
            line.push_back(char(c));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    }
};

// Script files are off in a scripter until its host turns them on: the runner does, for the
// folder of the file it runs.
void UseUnitsBeside(TdiCustomScripter &scripter, const Options &opt)
{
    TScripterLibraryOptions &libraries = scripter.LibOptions();
    libraries.SetUseScriptFiles(true);
    libraries.SetSourceFileExt(QLatin1Char('.') + opt.dialect);
    libraries.SetCompiledFileExt(QLatin1Char('.') + opt.dialect + QLatin1Char('c')); // an empty one would read "Utils" as an image
    libraries.SetSearchPath({AbsoluteFolderOf(opt.file)});
}

// Replaces this process by vdrun-runtime FILE from this program's own folder (the runner's
// folder, not the search path, so that the two always come from one build). Returns only when
// the program cannot be started.
int ExecRuntimeMode(const char *argv0, const char *file)
{
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        self = std::filesystem::absolute(argv0, error);
    const std::string program = (self.parent_path() / "vdrun-runtime").string();
    char *const args[] = {const_cast<char *>(program.c_str()), const_cast<char *>(file), nullptr};
    ::execv(program.c_str(), args);
    std::fprintf(stderr, "vdrun: cannot start '%s': %s\n", program.c_str(), std::strerror(errno));
    return 2;
}

// The runner's work: what main would do, returning the exit code. Everything the run made is
// freed when this returns (the scripter's teardown runs its units' finalizers and frees the
// objects and files the scripts left).
int Run(int argc, char **argv)
{
    Options opt;
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        printUsage(stdout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--runtime") == 0) {
        if (argc != 3) {
            printUsage(stderr);
            return 2;
        }
        std::fflush(nullptr);
        return ExecRuntimeMode(argv[0], argv[2]);
    }
    if (!parseArgs(argc, argv, opt)) {
        printUsage(stderr);
        return 2;
    }
    const TdiScriptClass scriptClass = ScriptClassOfExtension(opt.dialect);
    if (!scriptClass) {
        std::fprintf(stderr, "vdrun: unknown dialect '%s' (use mrv, pas or bas)\n", qPrintable(opt.dialect));
        return 2;
    }
    std::string bytes;
    int error = 0;
    if (!ReadWholeFile(opt.path, bytes, error)) {
        std::fprintf(stderr, "vdrun: cannot open '%s': %s\n", opt.path, std::strerror(error));
        return 2;
    }
    const QString source = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    std::string().swap(bytes);

    PrepareStartHeap();
    TdiCustomScripter::SetDefaultMachineClass(MachineClassOf<TConsoleMachine>);
    TdiCustomScripter scripter(scriptClass);
    scripter.CurrentScript()->SetUnitName(BaseNameOf(opt.file));
    scripter.CurrentScript()->SetRunsOnceCompiled(true);
    UseUnitsBeside(scripter, opt);

    double compileMs = 0;
    double runMs = 0;
    try {
        scripter.SetSourceCode(source);
        const double start = MonotonicMs();
        scripter.Compile();
        const double compiled = MonotonicMs();
        scripter.Execute();
        compileMs = compiled - start;
        runMs = MonotonicMs() - compiled;
    } catch (const Exception &e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.Message.toUtf8().constData());
        return 1;
    }
    std::fflush(stdout);
    if (opt.time)
        std::fprintf(stderr, "compile: %.3f ms\nrun: %.3f ms\n", compileMs, runMs);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const int status = Run(argc, argv);
    // The run has ended and freed what it made; what is left is the libraries' own exit work
    // (Qt's, ICU's and the C++ library's static objects, each library's finalizer), which
    // writes nothing and costs a start-up of this size a dozen page faults. The output is
    // flushed here and the process ends without it.
    std::fflush(nullptr);
    std::_Exit(status);
}

// vdrun: the developer's script runner.
//
//   vdrun [--dialect mrv|pas|bas] [--time] FILE
//
// Compiles and runs one script unit. ShowMessage writes one line to standard output and
// InputQuery reads one line from standard input. Exit code 0 on success, 1 with the engine's
// error text on standard error on a compile or run-time error, 2 on bad usage.

#include "System.SysUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace {

struct Options {
    QString file;
    QString dialect; // "mrv", "pas" or "bas"
    bool time = false;
};

void printUsage(FILE *out)
{
    std::fputs("usage: vdrun [--dialect mrv|pas|bas] [--time] FILE\n"
               "  Compiles and runs one script unit; the dialect comes from the file's\n"
               "  extension (.mrv, .pas, .bas) unless --dialect names it.\n",
               out);
}

bool parseArgs(int argc, char **argv, Options &opt)
{
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (std::strcmp(a, "--time") == 0) {
            opt.time = true;
        } else if (std::strcmp(a, "--dialect") == 0 && i + 1 < argc) {
            opt.dialect = LowerCase(QString::fromLocal8Bit(argv[++i]));
        } else if (std::strncmp(a, "--dialect=", 10) == 0) {
            opt.dialect = LowerCase(QString::fromLocal8Bit(a + 10));
        } else if (a[0] == '-' && a[1] != '\0') {
            return false;
        } else if (opt.file.isEmpty()) {
            opt.file = QString::fromLocal8Bit(a);
        } else {
            return false;
        }
    }
    if (opt.file.isEmpty())
        return false;
    if (opt.dialect.isEmpty())
        opt.dialect = LowerCase(QFileInfo(opt.file).suffix());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    Options opt;
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        printUsage(stdout);
        return 0;
    }
    if (!parseArgs(argc, argv, opt)) {
        printUsage(stderr);
        return 2;
    }
    if (opt.dialect != QLatin1String("mrv") && opt.dialect != QLatin1String("pas") &&
        opt.dialect != QLatin1String("bas")) {
        std::fprintf(stderr, "vdrun: unknown dialect '%s' (use mrv, pas or bas)\n", qPrintable(opt.dialect));
        return 2;
    }
    QFile f(opt.file);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "vdrun: cannot open '%s': %s\n", qPrintable(opt.file), qPrintable(f.errorString()));
        return 2;
    }
    std::fprintf(stderr, "vdrun: no dialect is available yet to compile '%s'\n", qPrintable(opt.file));
    return 1;
}

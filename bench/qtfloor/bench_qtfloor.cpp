// The floor under the console runner's start-up: a program that links Qt Core, as the runner
// does, and does nothing else. What it costs is the loader mapping and relocating Qt Core and
// the libraries it pulls in (ICU, glib, pcre2, zstd, ...), which no work of ours can take away;
// compare.sh shows it beside the runner so that the runner's own share can be read off.

#include <QString>

int main(int argc, char **)
{
    // One call into Qt Core, so that the link keeps it; prints nothing, like the empty program.
    return QString::number(argc).isEmpty() ? 1 : 0;
}

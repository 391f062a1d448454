// vdrun-runtime FILE: vdrun's runtime mode as a program of its own (see RuntimeMode.h). vdrun
// --runtime FILE hands its run to this program, so that the plain runner need not load the
// runtime, its GUI and its component packs.

#include "RuntimeMode.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: vdrun-runtime FILE   (the same as vdrun --runtime FILE)\n", stderr);
        return 2;
    }
    return RunThroughRuntime(argc, argv, argv[1]);
}

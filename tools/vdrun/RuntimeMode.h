#pragma once
// vdrun --runtime FILE: runs FILE as the main unit of a project through the script runtime.

// The process's exit code: 0 on success, 1 when the project fails to compile or run, 2 when
// FILE cannot be read.
int RunThroughRuntime(int argc, char **argv, const char *file);

#pragma once
// The memory figures of the project session's log lines. No measurement is made: both figures
// are 0.0, so the lines keep their shape on every platform.

#include <QString>

double ProcessMemoryMB();
double HeapMemoryMB();
// The caption of the second figure.
QString HeapMemoryLabel();
// "Bellek: 0.0 MB (Bellek: 0.0 MB)": the figures as the session's lines show them.
QString MemoryLine();

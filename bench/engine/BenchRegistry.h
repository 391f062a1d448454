#pragma once
// Registry benchmarks of bench_engine: the cost of registering a runtime-sized class library
// into a fresh scripter, and filler classes for the lookups that scale with the registry.

class TdiCustomScripter;

// count classes with a few members each, registered before the benchmark's own classes so
// that lookups which walk the registry walk all of them.
void RegisterFillerClasses(TdiCustomScripter &scripter, int count);

// Registers classes x members into fresh scripters (chains of ten classes, each inheriting its
// ancestor's members) and prints "time: <ms>" (median registration time) and "bytes: <n>"
// (heap the registration holds).
int RegisterScale(int classes, int members);

#pragma once
// TVdNativeFmxRegistry: the framework and run-time classes scripts handle without owning them
// (the form, framework controls, list-view items, bitmaps, canvases, string lists, streams, data
// sets and fields, bindings), made known to a scripter with the members their meta-objects
// describe, plus a few members by hand: Visible on every component (True and no effect for
// non-visual ones) and the string-list members.
//
// RegisterTo is the registry's NativeFmx family slot, called once for every new scripter before
// the legacy families and the component classes. Install is the UI library's one start-up call:
// it hands the library's classes and native procedures to the script class supply and adds the
// library's class lookup to the designer catalogue (before the first scripter is prepared).

class TdiCustomScripter;
struct TComponentClass;
class QString;

class TVdNativeFmxRegistry {
public:
    TVdNativeFmxRegistry() = delete;

    static void RegisterTo(TdiCustomScripter *scripter);

    // Once per process; later calls do nothing.
    static void Install();

    // The UI library's component classes by name (ASCII case ignored); nullptr for other names.
    static const TComponentClass *ComponentClassByName(const QString &className);
};

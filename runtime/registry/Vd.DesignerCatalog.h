#pragma once
// The designer catalogue: the component classes a form design may contain, each with whether
// it holds child controls, whether it is a layout guide, and the default size of a new one.
//
// Its one consumer here is the registry's streaming step: every persistent class of the
// catalogue is registered with the framework's class registry, so that the form-text reader
// can make components that designs name.
//
// Most of the catalogue's classes live in the component layers above the runtime. The runtime
// cannot name them, so it finds them by name through lookups those layers add at program start
// (AddComponentClassLookup, called from the program entry, vdrun and the tests; never from a
// static initialiser, which a static library drops). A row whose class no lookup knows has no
// class and is skipped, as a nil class is.

#include "System.Classes.h"

#include <QString>

#include <vector>

struct TVdDesignerComponentInfo {
    const TComponentClass *CompClass = nullptr; // nullptr when this build has no such class
    bool CanParent = false;                     // holds child controls
    bool DesignGuide = false;                   // a container for arranging children
    float DefaultWidth = 0;                     // logical units
    float DefaultHeight = 0;
    // The class the row stands for, also when CompClass is missing.
    QString ClassName;
};

TVdDesignerComponentInfo MakeDesignerComponentInfo(const TComponentClass *compClass, bool canParent, bool designGuide,
                                                   float defaultWidth, float defaultHeight);

// The 72 entries in their fixed order; a new list on every call.
std::vector<TVdDesignerComponentInfo> DesignerComponentCatalog();

// Registers the catalogue's persistent classes with the framework's class registry, once per
// process (a second call does nothing, not even build the catalogue). A class whose name the
// registry already knows is left as it is, whichever class holds the name.
void RegisterCatalogClasses();
bool CatalogClassesRegistered();

// Registers c with the framework's class registry when it is a persistent class with a factory
// and no class of its name is registered yet; true when it registered it.
bool RegisterStreamableClass(const TComponentClass *c);

// --- Classes by name ---------------------------------------------------------------------------

// Answers the class of that name (ASCII case ignored), or nullptr when the layer has none.
using TVdComponentClassLookup = const TComponentClass *(*)(const QString &className);

// Adds a component layer's lookup (adding the same one again does nothing). Add them before the
// first registration of a scripter: the streaming step runs once per process.
void AddComponentClassLookup(TVdComponentClassLookup lookup);
void RemoveComponentClassLookup(TVdComponentClassLookup lookup);
// The lookups in the order added, then the framework classes the catalogue names.
const TComponentClass *ComponentClassByName(const QString &className);

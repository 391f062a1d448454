#pragma once
// The base of every script library: a host object that registers a set of classes, methods and
// properties into one scripter. The registry treats classes derived from it as library
// classes (their members are not passed down to registered descendants) and names library
// default instances after LibraryName.

#include "diRegistryHost.h"

class TdiDirovaerLibrary : public QObject, public TObject {
    Q_OBJECT
public:
    TdiDirovaerLibrary() = default;

    QString ClassName() const override { return HostClassName(metaObject()); }

    // The name by which scripts load the library: the class name without a leading "T" (either
    // case), else the whole class name.
    virtual QString LibraryName() const
    {
        QString name = HostClassName(metaObject());
        if (!name.isEmpty() && (name.at(0) == u'T' || name.at(0) == u't'))
            name.remove(0, 1);
        return name;
    }

    // Registers the library's members; runs while the scripter stamps them with LibraryName.
    virtual void Init() {}
    // Runs before the instance is removed from its scripter and freed.
    virtual void Finalize() {}
};

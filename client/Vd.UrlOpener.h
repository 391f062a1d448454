#pragma once
// Opening an address with the system's handler for its scheme (the browser for https).
// A seam: tests install their own opener and see the addresses instead of a browser.

#include <QString>

class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    virtual bool Open(const QString &url) = 0;
};

class TUrlOpener {
public:
    // nullptr restores the system's opener.
    static void Set(IUrlOpener *opener);
    static bool OpenInBrowser(const QString &url);
};

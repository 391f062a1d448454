#pragma once
// TVdLegacyComponents: the older script helpers of the UI library made known to scripts: the
// paint box, the colour-name object and the component set-up object (with the two global
// objects "vdAlphaColor" and "vdComponent", one instance each for the process), and the game,
// style, drawing, syntax and Python forms.
//
// Supply hands the classes to the script class supply and the two objects to the system
// globals; the component families call it once at start. RegisterTo defines the classes that
// no registration table names (the paint box, the two global objects' classes) from their
// run-time type information; the native framework registry calls it for every new scripter.

class TdiCustomScripter;
class TvdAlphaColor;
class TvdComponentSetup;

class TVdLegacyComponents {
public:
    TVdLegacyComponents() = delete;

    // Once per process; later calls do nothing.
    static void Supply();
    static void RegisterTo(TdiCustomScripter *scripter);

    // The process's instances behind "vdAlphaColor" and "vdComponent".
    static TvdAlphaColor &AlphaColors();
    static TvdComponentSetup &ComponentSetup();
};

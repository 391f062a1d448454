#pragma once
// The Python engine objects of older scripts. They look for a python3 interpreter (the
// PythonExecutable property, else the environment variable "PYTHON", else /usr/bin/python3,
// each only when that file exists) but never start one: every execution reports that Python
// cannot run code on this platform, or that no interpreter was found.

#include "System.Classes.h"

#include <QPointer>

class TPythonEngine : public TComponent {
    Q_OBJECT
    Q_PROPERTY(TObject *IO READ IO WRITE SetIO)
    Q_PROPERTY(bool UseLastKnownVersion MEMBER FUseLastKnownVersion)
    Q_PROPERTY(QString PythonExecutable MEMBER FPythonExecutable)
    Q_PROPERTY(bool Loaded READ Loaded)
    Q_PROPERTY(QString LastOutput READ LastOutput)

public:
    Q_INVOKABLE explicit TPythonEngine(TComponent *owner = nullptr) : TComponent(owner) {}

    TObject *IO() const { return FIO.Get(); }
    void SetIO(TObject *io) { FIO = io; }
    bool Loaded() const { return FLoaded; }
    QString LastOutput() const { return FLastOutput; }
    QString PythonExecutable() const { return FPythonExecutable; }
    void SetPythonExecutable(const QString &path) { FPythonExecutable = path; }

    // Looks for the interpreter; PythonExecutable becomes what was found (empty: none).
    Q_INVOKABLE bool LoadDll();
    Q_INVOKABLE void UnloadDll() { FLoaded = false; }
    // The code is not run: LastOutput says why.
    Q_INVOKABLE void ExecString(const QString &ACode);
    Q_INVOKABLE void ExecStrings(TStrings *AStrings);
    Q_INVOKABLE QString ExecuteScript(const QString &ACode);

    static const QString kNotAvailable;
    static const QString kNotFound;

private:
    TObjectRef<TObject> FIO; // not owned: nil once it is freed
    QString FLastOutput;
    bool FLoaded = false;
    QString FPythonExecutable;
    bool FUseLastKnownVersion = true;
};

class TvdPythonEngine : public TComponent {
    Q_OBJECT
    Q_PROPERTY(TPythonEngine *PyEngine READ PyEngine WRITE SetPyEngine)
    Q_PROPERTY(TObject *PyInputOutput READ PyInputOutput WRITE SetPyInputOutput)

public:
    // Makes its own engine (owned), UseLastKnownVersion true, and looks for the interpreter.
    Q_INVOKABLE explicit TvdPythonEngine(TComponent *owner = nullptr);
    ~TvdPythonEngine() override;

    TPythonEngine *PyEngine() const { return FPyEngine.data(); }
    // Frees the engine held and takes the new one (nil leaves none); the new one is held from
    // then on, so the script cannot free it behind the object's back.
    void SetPyEngine(TPythonEngine *engine);
    TObject *PyInputOutput() const { return FPyInputOutput.Get(); }
    void SetPyInputOutput(TObject *io) { FPyInputOutput = io; }

    Q_INVOKABLE QString ExecScript(const QString &pyScript);

private:
    QPointer<TPythonEngine> FPyEngine; // owned, held (scripts cannot free it); nil once gone
    TObjectRef<TObject> FPyInputOutput; // not owned: nil once it is freed
};

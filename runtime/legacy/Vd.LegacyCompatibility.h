#pragma once
// What older scripts expect besides the legacy routines: small typed arrays of plain values
// ("TVdArrayInteger", "TVdArrayString", ...) and the object "Application".
//
// The arrays never raise for a bad index: reading out of range gives the element type's
// default value, writing out of range is ignored, removing out of range answers False.
//
// "Application" is a facade over the application object the shell runs: it offers scripts the
// members they use and nothing else, so a project script cannot reach the shell's own forms
// through it.

#include "System.Classes.h"

#include <QString>

#include <functional>

#include <cstdint>
#include <vector>

class TCommonCustomForm;
class TdiCustomScripter;

// The storage of every typed array: exactly Count elements, no spare capacity.
template <typename T>
class TVdArrayStore {
public:
    void Add(const T &item)
    {
        FItems.reserve(FItems.size() + 1);
        FItems.push_back(item);
        FItems.shrink_to_fit();
    }
    int Count() const { return int(FItems.size()); }
    T GetItem(int index) const { return InRange(index) ? FItems[std::size_t(index)] : T{}; }
    T SetItem(int index, const T &value)
    {
        if (InRange(index))
            FItems[std::size_t(index)] = value;
        return value;
    }
    bool RemoveAll()
    {
        std::vector<T>().swap(FItems);
        return true;
    }
    bool RemoveAt(int index)
    {
        if (!InRange(index))
            return false;
        FItems.erase(FItems.begin() + index);
        FItems.shrink_to_fit();
        return true;
    }

private:
    bool InRange(int index) const { return index >= 0 && std::size_t(index) < FItems.size(); }
    std::vector<T> FItems;
};

// moc needs each script class spelled out; they differ only in the element type.
class TVdArrayInteger : public TPersistent {
    Q_OBJECT
public:
    Q_INVOKABLE TVdArrayInteger() = default;
    QString ClassName() const override { return QStringLiteral("TVdArrayInteger"); }
    Q_INVOKABLE void Add(int item) { FStore.Add(item); }
    Q_INVOKABLE int Count() const { return FStore.Count(); }
    Q_INVOKABLE int GetItem(int index) const { return FStore.GetItem(index); }
    Q_INVOKABLE int SetItem(int index, int value) { return FStore.SetItem(index, value); }
    Q_INVOKABLE bool RemoveAll() { return FStore.RemoveAll(); }
    Q_INVOKABLE bool RemoveAt(int index) { return FStore.RemoveAt(index); }

private:
    TVdArrayStore<int> FStore;
};

class TVdArrayString : public TPersistent {
    Q_OBJECT
public:
    Q_INVOKABLE TVdArrayString() = default;
    QString ClassName() const override { return QStringLiteral("TVdArrayString"); }
    Q_INVOKABLE void Add(const QString &item) { FStore.Add(item); }
    Q_INVOKABLE int Count() const { return FStore.Count(); }
    Q_INVOKABLE QString GetItem(int index) const { return FStore.GetItem(index); }
    Q_INVOKABLE QString SetItem(int index, const QString &value) { return FStore.SetItem(index, value); }
    Q_INVOKABLE bool RemoveAll() { return FStore.RemoveAll(); }
    Q_INVOKABLE bool RemoveAt(int index) { return FStore.RemoveAt(index); }

private:
    TVdArrayStore<QString> FStore;
};

class TVdArrayDouble : public TPersistent {
    Q_OBJECT
public:
    Q_INVOKABLE TVdArrayDouble() = default;
    QString ClassName() const override { return QStringLiteral("TVdArrayDouble"); }
    Q_INVOKABLE void Add(double item) { FStore.Add(item); }
    Q_INVOKABLE int Count() const { return FStore.Count(); }
    Q_INVOKABLE double GetItem(int index) const { return FStore.GetItem(index); }
    Q_INVOKABLE double SetItem(int index, double value) { return FStore.SetItem(index, value); }
    Q_INVOKABLE bool RemoveAll() { return FStore.RemoveAll(); }
    Q_INVOKABLE bool RemoveAt(int index) { return FStore.RemoveAt(index); }

private:
    TVdArrayStore<double> FStore;
};

class TVdArrayBoolean : public TPersistent {
    Q_OBJECT
public:
    Q_INVOKABLE TVdArrayBoolean() = default;
    QString ClassName() const override { return QStringLiteral("TVdArrayBoolean"); }
    Q_INVOKABLE void Add(bool item) { FStore.Add(item); }
    Q_INVOKABLE int Count() const { return FStore.Count(); }
    Q_INVOKABLE bool GetItem(int index) const { return FStore.GetItem(index); }
    Q_INVOKABLE bool SetItem(int index, bool value) { return FStore.SetItem(index, value); }
    Q_INVOKABLE bool RemoveAll() { return FStore.RemoveAll(); }
    Q_INVOKABLE bool RemoveAt(int index) { return FStore.RemoveAt(index); }

private:
    TVdArrayStore<bool> FStore;
};

class TVdArraySingle : public TPersistent {
    Q_OBJECT
public:
    Q_INVOKABLE TVdArraySingle() = default;
    QString ClassName() const override { return QStringLiteral("TVdArraySingle"); }
    Q_INVOKABLE void Add(float item) { FStore.Add(item); }
    Q_INVOKABLE int Count() const { return FStore.Count(); }
    Q_INVOKABLE float GetItem(int index) const { return FStore.GetItem(index); }
    Q_INVOKABLE float SetItem(int index, float value) { return FStore.SetItem(index, value); }
    Q_INVOKABLE bool RemoveAll() { return FStore.RemoveAll(); }
    Q_INVOKABLE bool RemoveAt(int index) { return FStore.RemoveAt(index); }

private:
    TVdArrayStore<float> FStore;
};

class TVdArrayWord : public TPersistent {
    Q_OBJECT
public:
    Q_INVOKABLE TVdArrayWord() = default;
    QString ClassName() const override { return QStringLiteral("TVdArrayWord"); }
    Q_INVOKABLE void Add(quint16 item) { FStore.Add(item); }
    Q_INVOKABLE int Count() const { return FStore.Count(); }
    Q_INVOKABLE quint16 GetItem(int index) const { return FStore.GetItem(index); }
    Q_INVOKABLE quint16 SetItem(int index, quint16 value) { return FStore.SetItem(index, value); }
    Q_INVOKABLE bool RemoveAll() { return FStore.RemoveAll(); }
    Q_INVOKABLE bool RemoveAt(int index) { return FStore.RemoveAt(index); }

private:
    TVdArrayStore<quint16> FStore;
};

// Extended has the width of Double on this platform.
class TVdArrayExtended : public TPersistent {
    Q_OBJECT
public:
    Q_INVOKABLE TVdArrayExtended() = default;
    QString ClassName() const override { return QStringLiteral("TVdArrayExtended"); }
    Q_INVOKABLE void Add(double item) { FStore.Add(item); }
    Q_INVOKABLE int Count() const { return FStore.Count(); }
    Q_INVOKABLE double GetItem(int index) const { return FStore.GetItem(index); }
    Q_INVOKABLE double SetItem(int index, double value) { return FStore.SetItem(index, value); }
    Q_INVOKABLE bool RemoveAll() { return FStore.RemoveAll(); }
    Q_INVOKABLE bool RemoveAt(int index) { return FStore.RemoveAt(index); }

private:
    TVdArrayStore<double> FStore;
};

// The application as a project sees it. Its members have the project's meaning, never the
// program's: Terminate ends the running project (through TerminateHook, which the project host
// fills; without a host the modal forms of the run end and the run goes on to its end),
// MainForm is the project's first form on screen, Title the project's own title. The shell's
// forms, its window and the program's life stay out of reach.
class TVdApplicationFacade : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString Title READ GetTitle WRITE SetTitle)
    Q_PROPERTY(TCommonCustomForm *MainForm READ MainForm)
    Q_PROPERTY(bool Terminated READ Terminated)

public:
    QString ClassName() const override { return QStringLiteral("TVdApplicationFacade"); }
    // The title the project gave itself; until it gives one, the running project's name.
    QString GetTitle() const;
    void SetTitle(const QString &title);
    // The project's first script form that is still on screen (nil when it shows none).
    TCommonCustomForm *MainForm() const;
    bool Terminated() const { return FTerminated; }

    // Handles the pending events once.
    Q_INVOKABLE void ProcessMessages();
    // The same: a project never waits on the program's event queue.
    Q_INVOKABLE void HandleMessage();
    // Ends the running project once the script's current call returns; the modal forms of the
    // project end at once. The program and the member's session go on.
    Q_INVOKABLE void Terminate();
    // Brings the project's top form to the front.
    Q_INVOKABLE void BringToFront();
    // The program is initialised and running already: both do nothing.
    Q_INVOKABLE void Initialize() {}
    Q_INVOKABLE void Run() {}

    // A new project starts: not terminated, no title of its own.
    void ResetProjectState();

private:
    QString FTitle;
    bool FTitleSet = false;
    bool FTerminated = false;
};

class TVdLegacyCompatibility {
public:
    TVdLegacyCompatibility() = delete;

    // Defines the seven typed array classes and adds the object "Application" to scripter's
    // system library.
    static void RegisterTo(TdiCustomScripter *scripter);
    // The one facade of the process (made on first use).
    static TVdApplicationFacade *ApplicationFacade();
    // Ends the running project once the script's current call returns: filled by the project
    // host while a project is open. Application.Terminate calls it.
    static inline std::function<void()> TerminateHook;
};

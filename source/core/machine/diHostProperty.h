#pragma once
// The published properties of host objects as the execution loop reaches them itself: the note a
// property's member call keeps once its handler has run, and the handlers that keep such notes.
// The handlers (hostbinding/diRttiDefine.Handlers.cpp) make the notes and decide what they say;
// the loop (diVirtualMachine.Loop.cpp) reads and writes an integer property through a note
// without calling the handler, where the handler would have done just that.

#include "diCode.h"

#include <QtCore/qobjectdefs.h>

#include <cstddef>
#include <cstdint>
#include <typeinfo>

// What a published property's member call keeps in vPointer2 (unmarked) after its handler ran:
// the objects' C++ type, where their QObject lies and the handlers' plan of the property. Notes
// live as long as the process and never change once made.
struct TdiHostPropertyNote {
    const std::type_info *Type = nullptr;
    std::ptrdiff_t Delta = 0; // from the TObject to the QObject
    const void *Plan = nullptr;
    // What the handler does with an integer (a script Integer or Int64 within the property's
    // range) on an object of that type: a read or write of the property's own C++ integer
    // through the declaring class's static meta-call, nothing more. Direct says which of these
    // the loop may do in the handler's place (none: the handler runs).
    enum : std::uint8_t { kDirectRead = 1, kDirectWrite = 2, kDirect64 = 4 };
    std::uint8_t Direct = 0; // kDirect64: the property is a qint64, else an int
    QMetaObject::Data::StaticMetacallFunction Static = nullptr;
    int Relative = -1; // the property's index in the declaring class
};

// The handlers of published properties whose member calls keep notes, and what the setter does
// when the meta-call refuses a write (raises the script error). Set by the RTTI definitions
// before any such call is bound.
struct TdiHostPropertyHandlers {
    TGenericProcCode Getter = nullptr;
    TGenericProcCode Setter = nullptr;
    [[noreturn]] void (*WriteRefused)(TdiVirtualMachine *machine) = nullptr;
};

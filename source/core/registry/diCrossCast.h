#pragma once
// Casts between the bases of host objects (TObject, QObject, the script-based object
// interface, the unit classes) on the paths that run at every member access.
//
// A dynamic_cast walks the type's base list and compares type names as strings (types come
// from several shared objects). The step from one base to another is the same for every object
// of one dynamic type, so it is worked out once per type and kept in a small table of the
// thread; later casts of objects of that type are one comparison and an addition.

#include <cstddef>
#include <cstdint>
#include <typeinfo>

template <typename To, typename From>
To *CachedCast(From *object)
{
    if (!object)
        return nullptr;
    struct Step {
        const std::type_info *Type = nullptr;
        std::ptrdiff_t Delta = 0;
        bool Valid = false;
    };
    thread_local Step steps[16];
    const std::type_info *type = &typeid(*object);
    Step &step = steps[(reinterpret_cast<std::uintptr_t>(type) >> 4) & 15u];
    if (step.Type != type) {
        To *to = dynamic_cast<To *>(object);
        step = Step{type, to ? reinterpret_cast<const char *>(to) - reinterpret_cast<const char *>(object) : 0,
                    to != nullptr};
        return to;
    }
    if (!step.Valid)
        return nullptr;
    return reinterpret_cast<To *>(const_cast<char *>(reinterpret_cast<const char *>(object)) + step.Delta);
}

#pragma once
// TObject: the base of every host object that scripts can hold, and the live-object table.
//
// Scripts carry host objects as 64-bit integers. Every TObject enters the process-wide
// live-object table when it is made and leaves it when it dies, so turning an integer back
// into an object goes through the table: a stale or forged number gives nullptr, never a
// wild pointer. Callers then check the type with dynamic_cast.

#include <QString>
#include <cstdint>

class TObject {
public:
    TObject();
    virtual ~TObject();

    TObject(const TObject &) = delete;
    TObject &operator=(const TObject &) = delete;

    // The class's own name as scripts and error texts show it.
    virtual QString ClassName() const { return QStringLiteral("TObject"); }

    // Frees the object: marks it destroying, gives it a chance to tell others, then deletes it.
    // Free on nullptr does nothing.
    static void Free(TObject *object);

    // Set before the destructors run (by Free) or by the first destructor that runs.
    bool IsDestroying() const { return m_destroying; }

    // The integer form scripts carry.
    std::int64_t Handle() const { return std::int64_t(reinterpret_cast<std::intptr_t>(this)); }

protected:
    // Runs first when Free is called, while the whole object still stands.
    virtual void BeforeDestruction() {}
    void MarkDestroying() { m_destroying = true; }

private:
    bool m_destroying = false;
};

// Process-wide table of live TObjects.
class TLiveObjects {
public:
    static void Add(const TObject *object);
    static void Remove(const TObject *object);
    static bool Contains(const TObject *object);
    // nullptr when the number names no live object.
    static TObject *Find(std::int64_t handle);
    static std::size_t Count();
};

template <typename T>
T *ObjectFromHandle(std::int64_t handle)
{
    return dynamic_cast<T *>(TLiveObjects::Find(handle));
}

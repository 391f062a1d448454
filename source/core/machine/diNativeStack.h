#pragma once
// The bounds of the calling thread's native stack, for the machine's "Stack overflow" check
// before a run or a call nests deeper on it.

#include <cstdint>

struct TNativeStackBounds {
    std::uintptr_t Low = 0;  // lowest usable address (the stack grows down towards it)
    std::uintptr_t High = 0; // one past the highest address
    bool Known() const { return High > Low; }
};

// The calling thread's stack. For the process's main thread this is worked out from the start-up
// layout and the stack's size limit, without reading /proc/self/maps as pthread_getattr_np does
// (which costs a short program a noticeable share of its start-up); other threads, and a main
// thread whose limit is unlimited or whose layout looks unusual, ask pthread_getattr_np.
// Unknown bounds (Known() false) when neither answers.
TNativeStackBounds CurrentThreadStackBounds();

// The two ways on their own, for tests: the main thread's bounds from the start-up layout
// (unknown when called on another thread or when the layout gives no safe answer), and
// pthread_getattr_np's answer for the calling thread.
TNativeStackBounds MainThreadStackBoundsFromLayout();
TNativeStackBounds ThreadStackBoundsFromPthread();

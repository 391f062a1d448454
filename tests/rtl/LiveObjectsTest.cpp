#include "System.Object.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {
struct Probe : TObject {
    bool *destroyingSeen;
    explicit Probe(bool *seen) : destroyingSeen(seen) {}
    ~Probe() override { *destroyingSeen = IsDestroying(); }
};
} // namespace

TEST(LiveObjects, HandlesResolveOnlyWhileAlive)
{
    bool seen = false;
    auto *p = new Probe(&seen);
    const std::int64_t h = p->Handle();
    EXPECT_EQ(TLiveObjects::Find(h), p);
    EXPECT_EQ(ObjectFromHandle<Probe>(h), p);
    EXPECT_EQ(TLiveObjects::Find(std::int64_t(reinterpret_cast<std::intptr_t>(p))), nullptr); // its address is no handle
    EXPECT_EQ(TLiveObjects::Find(-h), nullptr);
    EXPECT_EQ(TLiveObjects::Find(0), nullptr);
    TObject::Free(p);
    EXPECT_TRUE(seen); // marked destroying before the derived destructor ran
    EXPECT_EQ(TLiveObjects::Find(h), nullptr);
    TObject::Free(nullptr);
}

// Serials count up, so the handle of any object can be worked out: a number names an object
// only once its handle was handed out, while the host's own reference checks see every object.
TEST(LiveObjects, AHandleNamesOnlyAnObjectHandedOut)
{
    bool seen = false;
    Probe handed(&seen);
    Probe kept(&seen); // made after: its serial is the next one
    const std::int64_t h = handed.Handle();
    const std::int64_t madeUp = h + std::int64_t(kept.Serial() - handed.Serial());
    EXPECT_FALSE(kept.IsHandedOut());
    EXPECT_EQ(TLiveObjects::Find(madeUp), nullptr);
    EXPECT_EQ(TLiveObjects::Find(madeUp), nullptr); // nor remembered as a hit
    EXPECT_TRUE(TLiveObjects::IsSame(&kept, kept.Serial()));
    TObjectRef<Probe> ref(&kept);
    EXPECT_EQ(ref.Get(), &kept);
    EXPECT_EQ(TLiveObjects::Find(h), &handed);
    EXPECT_EQ(kept.Handle(), madeUp);
    EXPECT_TRUE(kept.IsHandedOut());
    EXPECT_EQ(TLiveObjects::Find(madeUp), &kept);
}

// The allocator puts a new object where a freed one was: the freed one's handle must not name it,
// however often the address comes round, remembered or not.
TEST(LiveObjects, AHandleNeverNamesALaterObjectAtItsAddress)
{
    bool seen = false;
    auto *first = new Probe(&seen);
    const std::int64_t stale = first->Handle();
    ASSERT_EQ(TLiveObjects::Find(stale), first); // remembered
    const void *address = first;
    TObject::Free(first);
    int reused = 0;
    for (int i = 0; i < 200; ++i) {
        auto *next = new Probe(&seen);
        reused += static_cast<const void *>(next) == address;
        EXPECT_NE(next->Handle(), stale);
        ASSERT_EQ(TLiveObjects::Find(next->Handle()), next);
        EXPECT_EQ(TLiveObjects::Find(stale), nullptr);
        TObject::Free(next);
    }
#ifndef __SANITIZE_ADDRESS__ // the sanitizer's allocator keeps freed memory aside
    EXPECT_GT(reused, 0);     // the case is there at all
#endif
}

// A handle that resolved a moment ago must stop resolving once its object dies, wherever it dies.
TEST(LiveObjects, ObjectsDestroyedElsewhereStopResolving)
{
    bool seen = false;
    auto *here = new Probe(&seen);
    auto *there = new Probe(&seen);
    const std::int64_t hHere = here->Handle(), hThere = there->Handle();
    for (int i = 0; i < 3; ++i) { // resolve each a few times so repeated lookups are in play
        ASSERT_EQ(TLiveObjects::Find(hHere), here);
        ASSERT_EQ(TLiveObjects::Find(hThere), there);
    }

    std::thread([there] { TObject::Free(there); }).join();
    EXPECT_EQ(TLiveObjects::Find(hThere), nullptr);
    EXPECT_FALSE(TLiveObjects::Contains(there));
    EXPECT_EQ(TLiveObjects::Find(hHere), here); // the survivor still resolves

    // A thread that resolved a handle before must be refused it after the object dies here.
    auto *shared = new Probe(&seen);
    const std::int64_t hShared = shared->Handle();
    std::promise<void> resolved, freed;
    TObject *before = nullptr, *after = shared;
    std::thread worker([&] {
        before = TLiveObjects::Find(hShared);
        resolved.set_value();
        freed.get_future().wait();
        after = TLiveObjects::Find(hShared);
    });
    resolved.get_future().wait();
    TObject::Free(shared);
    freed.set_value();
    worker.join();
    EXPECT_EQ(before, shared);
    EXPECT_EQ(after, nullptr);
    TObject::Free(here);
}

// Two objects used in turn (a loop reading one and writing another) stay remembered, wherever
// the allocator put them; a hit that was remembered stops counting once any object dies.
TEST(LiveObjects, TwoObjectsUsedInTurnStayRemembered)
{
    bool seen = false;
    std::vector<std::unique_ptr<Probe>> probes;
    for (int i = 0; i < 48; ++i)
        probes.push_back(std::make_unique<Probe>(&seen));
    TObject *object = nullptr;
    for (std::size_t i = 0; i < probes.size(); ++i) {
        for (std::size_t j = 0; j < probes.size(); ++j) {
            if (i == j)
                continue;
            const std::int64_t a = probes[i]->Handle(), b = probes[j]->Handle();
            for (int round = 0; round < 2; ++round) {
                ASSERT_EQ(TLiveObjects::Find(a), probes[i].get());
                ASSERT_EQ(TLiveObjects::Find(b), probes[j].get());
            }
            ASSERT_TRUE(TLiveObjects::FindRemembered(a, object)) << i << ' ' << j;
            EXPECT_EQ(object, probes[i].get());
            ASSERT_TRUE(TLiveObjects::FindRemembered(b, object)) << i << ' ' << j;
            EXPECT_EQ(object, probes[j].get());
        }
    }
    const std::int64_t kept = probes[0]->Handle(), gone = probes[1]->Handle();
    probes.pop_back();
    EXPECT_FALSE(TLiveObjects::FindRemembered(kept, object));
    EXPECT_FALSE(TLiveObjects::FindRemembered(gone, object));
    EXPECT_EQ(TLiveObjects::Find(kept), probes[0].get());
    EXPECT_TRUE(TLiveObjects::FindRemembered(kept, object));
    EXPECT_TRUE(TLiveObjects::FindRemembered(0, object));
    EXPECT_EQ(object, nullptr);
}

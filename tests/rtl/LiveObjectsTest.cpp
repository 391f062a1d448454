#include "System.Object.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(TLiveObjects::Find(h + 8), nullptr);
    EXPECT_EQ(TLiveObjects::Find(0), nullptr);
    TObject::Free(p);
    EXPECT_TRUE(seen); // marked destroying before the derived destructor ran
    EXPECT_EQ(TLiveObjects::Find(h), nullptr);
    TObject::Free(nullptr);
}

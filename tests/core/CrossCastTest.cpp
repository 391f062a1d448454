// Cached casts between the bases of host objects: the step worked out for one dynamic type is
// reused for every object of that type, so objects of many types in turn (and types that share
// a slot of the table) must each still get exactly what a dynamic_cast gives.

#include "diCrossCast.h"

#include <System.Object.h>

#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct TPlainHost : TObject {};
struct THostObject : QObject, TObject {};
struct TObjectFirst : TObject, QObject {};
struct TPadding {
    virtual ~TPadding() = default;
    long long Filler[3] = {};
};
struct TFarBases : TPadding, TObject, QObject {};
struct TDerivedHost : THostObject {};

} // namespace

TEST(CrossCast, EveryTypeGetsWhatADynamicCastGives)
{
    std::vector<std::unique_ptr<TObject>> objects;
    for (int copy = 0; copy < 3; ++copy) {
        objects.push_back(std::make_unique<TPlainHost>());
        objects.push_back(std::make_unique<THostObject>());
        objects.push_back(std::make_unique<TObjectFirst>());
        objects.push_back(std::make_unique<TFarBases>());
        objects.push_back(std::make_unique<TDerivedHost>());
    }
    for (int round = 0; round < 3; ++round) {
        for (const auto &object : objects) {
            EXPECT_EQ(CachedCast<QObject>(object.get()), dynamic_cast<QObject *>(object.get()));
            const TObject *constant = object.get();
            EXPECT_EQ(CachedCast<const QObject>(constant), dynamic_cast<const QObject *>(constant));
            EXPECT_EQ(CachedCast<TPadding>(object.get()), dynamic_cast<TPadding *>(object.get()));
        }
    }
    EXPECT_EQ(CachedCast<QObject>(static_cast<TObject *>(nullptr)), nullptr);
}

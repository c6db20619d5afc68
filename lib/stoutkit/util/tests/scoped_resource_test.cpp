/*
 * Checks that scoped_resource runs its release callback once for each value it holds. An explicit
 * release followed by destruction calls it once, and a moved-from object adds no call. Move
 * assignment releases the target's old value before taking over the source's.
 */
#include "lib/stoutkit/util/scoped_resource.hpp"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

using stoutkit::util::scoped_resource;

static_assert(!std::is_copy_constructible<scoped_resource<int*>>::value, "copy would release twice");
static_assert(!std::is_copy_assignable<scoped_resource<int*>>::value, "copy would release twice");

TEST(ScopedResource, ReleasesExactlyOnce)
{
    int calls = 0;
    int seen = 0;
    {
        scoped_resource<int> resource(7, [&](int& value) { ++calls; seen = value; });
        resource.release();
        // The second release adds no call, and get() still returns the value after a release.
        resource.release();
        EXPECT_EQ(7, resource.get());
    }
    // Destruction after an explicit release adds no further call.
    EXPECT_EQ(1, calls);
    EXPECT_EQ(7, seen);

    {
        scoped_resource<int> resource(3, [&](int&) { ++calls; });
    }
    // Destruction alone also releases, giving one call more and two in total.
    EXPECT_EQ(2, calls);
}

TEST(ScopedResource, MoveHandsOverTheResource)
{
    int calls = 0;
    {
        scoped_resource<int> first(1, [&](int&) { ++calls; });
        scoped_resource<int> second(std::move(first));
        EXPECT_EQ(0, calls);
        scoped_resource<int> third(2, [&](int&) { ++calls; });
        third = std::move(second);   // releases 2 at once
        EXPECT_EQ(1, calls);
        EXPECT_EQ(1, third.get());
    }
    // At scope end only third releases (the value 1); first and second were moved from and add
    // nothing.
    EXPECT_EQ(2, calls);
}

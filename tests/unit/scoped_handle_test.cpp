// The one owner of every kind of handle: each handle it takes is given back exactly once,
// whichever way its owner goes.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/find_files.h"
#include "platform/scoped_handle.h"
#include "platform/sim/machine.h"

namespace {

std::vector<int> closed;

struct CountedTraits {
    using Handle = int;
    static Handle Invalid() { return 0; }
    static bool IsValid(Handle handle) { return handle != 0; }
    static void Close(Handle handle) { closed.push_back(handle); }
};
using Counted = platform::ScopedHandle<CountedTraits>;

class ScopedHandleTest : public ::testing::Test {
  protected:
    ScopedHandleTest() { closed.clear(); }
};

} // namespace

TEST_F(ScopedHandleTest, EachHandleIsClosedOnceWhateverItsOwnerDoes) {
    {
        Counted first(1);
        Counted second(std::move(first)); // moved, not closed
        EXPECT_FALSE(first);
        Counted third(3);
        third = std::move(second); // 3 goes, 1 moves on
        *third.out() = 4;          // 1 goes before the call hands out 4
        Counted kept(5);
        EXPECT_EQ(kept.Release(), 5); // given up, never closed here
        third.Reset(6);               // 4 goes
    }                                 // 6 goes with its owner
    EXPECT_EQ(closed, (std::vector<int>{3, 1, 4, 6}));
}

TEST_F(ScopedHandleTest, AMovedSearchIsClosedOnceByItsLastOwner) {
    sim::Machine machine;
    machine.AddFile("C:\\Data\\a.txt", "a");
    machine.AddFile("C:\\Data\\b.txt", "b");
    int closes = 0;
    machine.callObserver.entered = [&](const sim::Machine::PlatformCall& call) {
        closes += std::string(call.name) == "FileSearch::Close";
    };
    platform::FoundEntry entry;
    {
        platform::FileSearch search = platform::FileSearch::Start("C:\\Data\\*.txt", &entry);
        ASSERT_TRUE(search);
        platform::FileSearch moved = std::move(search);
        EXPECT_FALSE(search);
        EXPECT_TRUE(moved.Next(&entry));
    }
    EXPECT_EQ(closes, 1);
}

/*
 * Tests channels, which pass values between threads in order, and threads, which keep the message
 * of an exception that escaped their function.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/thread.h"

namespace {

TEST(Channel, PushPopPeekAndCountsInOrder) {
  platform::Channel<std::string> c;
  EXPECT_FALSE(c.pop());
  uint64_t id = c.push("a");
  c.push("b");
  EXPECT_EQ(c.get_count(), 2u);
  EXPECT_EQ(c.peek().value_or(""), "a");
  EXPECT_FALSE(c.has_read(id));
  EXPECT_EQ(c.pop().value_or(""), "a");
  EXPECT_TRUE(c.has_read(id));
  EXPECT_EQ(c.demand(0.01).value_or(""), "b");
  EXPECT_FALSE(c.demand(0.01));  // times out empty
}

TEST(Channel, WorkersTalkThroughChannelsAndSupplyWaitsUntilTaken) {
  auto in = platform::new_channel<int>();
  auto out = platform::new_channel<int>();
  platform::Thread worker("squares");
  ASSERT_TRUE(worker.start([in, out] {
    for (;;) {
      // demand() without a timeout blocks until a value comes, so the dereference has one; a
      // negative number tells the worker to stop.
      int v = *in->demand();
      if (v < 0) break;
      out->push(v * v);
    }
    out->push(-1);
  }));
  // supply() returns true once the worker has taken the value; the closing -1 is merely pushed,
  // without waiting.
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(in->supply(i, 5.0));
  in->push(-1);
  std::vector<int> got;
  for (;;) {
    int v = *out->demand(5.0);
    if (v < 0) break;
    got.push_back(v);
  }
  worker.wait();
  EXPECT_EQ(got, (std::vector<int>{1, 4, 9}));
  EXPECT_EQ(worker.get_error(), "");
  EXPECT_FALSE(in->supply(7, 0.01));  // nobody takes it
}

TEST(Thread, AnEscapingExceptionBecomesTheThreadsError) {
  platform::Thread t;
  ASSERT_TRUE(t.start([] { throw std::runtime_error("decoder failed"); }));
  t.wait();
  // Read after wait(), when the function has ended and its message is stored.
  EXPECT_EQ(t.get_error(), "decoder failed");
  EXPECT_FALSE(t.is_running());
}

}  // namespace

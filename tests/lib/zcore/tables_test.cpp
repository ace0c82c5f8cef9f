/*
 * Exercises the helpers that treat a Value table as a list or a map, then their counterparts for
 * standard containers. Tables are handled by reference, so the checks keep apart two questions:
 * deep_equal asks whether contents match, while == asks whether it is the same table. Several
 * helpers change their first argument in place unless make_new is true, and the tests check both
 * the result and what happened to the argument.
 */
#include "lib/zcore/tables.h"

#include <gtest/gtest.h>

#include <set>

#include "lib/zcore/log.h"

namespace {

using zcore::Value;

Value L(std::initializer_list<Value> items) {
  return Value::list(items);
}

TEST(Tables, LookupsFollowVisitOrder) {
  Value t = Value::map({{1, "a"}, {2, "b"}, {"x", "b"}, {"y", 3}});
  EXPECT_TRUE(zcore::deep_equal(zcore::table_keys(t), L({1, 2, "x", "y"})));
  EXPECT_EQ(zcore::table_keyforobject(t, "b"), Value(2));  // the list comes first
  EXPECT_TRUE(zcore::table_keyforobject(t, "zz").is_nil());
  EXPECT_TRUE(zcore::table_contains(t, 3));
  EXPECT_FALSE(zcore::table_contains(t, "3"));
  Value inner = Value::table();
  Value holder = L({inner});
  EXPECT_TRUE(zcore::table_contains(holder, inner));
  EXPECT_FALSE(zcore::table_contains(holder, Value::table()));  // tables by identity
  // The predicate receives the key first and then the value; "x" is the first key that is a
  // string.
  EXPECT_EQ(zcore::table_find(t, [](const Value& k, const Value&) { return k.is_string(); }),
            Value("x"));
  EXPECT_EQ(zcore::table_find(t, Value(3)), Value("y"));
  EXPECT_EQ(zcore::table_count(t), 4);
  EXPECT_EQ(zcore::table_count(t, [](const Value&, const Value& v) { return v == Value("b"); }), 2);
  // The kept values are numbered anew from 1: those at 1, 2 and "x" end up at 1, 2 and 3, and the
  // old keys are lost.
  EXPECT_TRUE(zcore::deep_equal(
      zcore::table_filter(t, [](const Value&, const Value& v) { return v.is_string(); }),
      L({"a", "b", "b"})));
  EXPECT_EQ(zcore::table_count(Value(5)), 0);  // not a table: empty
}

TEST(Tables, MapReduceMinMax) {
  Value t = L({3, 1, 4, 1, 5});
  // The callback returns the value first and the key second. A nil key adds the value to the end
  // of the list.
  Value listed = zcore::table_map(t, [](const Value&, const Value& v) {
    return std::make_pair(Value(v.as_number() * 2), Value());
  });
  EXPECT_TRUE(zcore::deep_equal(listed, L({6, 2, 8, 2, 10})));
  Value keyed = zcore::table_map(t, [](const Value& k, const Value& v) {
    return std::make_pair(Value("k" + std::to_string(k.int_or(0))), v);
  });
  EXPECT_EQ(keyed["k3"], Value(4));
  // All the new keys are strings, so there is no list part and the length is 0.
  EXPECT_EQ(keyed.length(), 0);
  EXPECT_EQ(zcore::table_reduce(t,
                                [](const Value& v, const Value& run) {
                                  // The callback gets the current item first and the running
                                  // result second; here 3 + 1 + 4 + 1 + 5 makes 14.
                                  return Value(v.as_number() + run.as_number());
                                }),
            Value(14));
  auto max = zcore::table_maxv(t);
  ASSERT_TRUE(max);
  EXPECT_EQ(max->first, Value(5));
  auto min = zcore::table_minv(t);
  ASSERT_TRUE(min);
  // The result's first member is the key, not the value: the smallest value 1 stands at 2 and 4,
  // and the earlier place is given.
  EXPECT_EQ(min->first, Value(2));  // the first of the equal ones
  EXPECT_FALSE(zcore::table_maxv(Value::table()));
}

// Both ends of a slice are inclusive and count from 1, with negative ends counted from the back: 2
// to -2 in five items means 2 to 4. An end past the list is cut to its length, while a start of 0
// or past the end gives an empty list.
TEST(Tables, SliceReverseAppendRemove) {
  Value five = L({1, 2, 3, 4, 5});
  struct Case {
    std::optional<int> from, to;
    Value want;
  };
  for (const Case& c : {
           Case{2, -2, L({2, 3, 4})},
           Case{0, std::nullopt, L({})},
           Case{6, std::nullopt, L({})},
           Case{4, 9, L({4, 5})},
           Case{std::nullopt, std::nullopt, L({1, 2, 3, 4, 5})},
           Case{3, 2, L({})},
           Case{1, -1, L({1, 2, 3, 4, 5})},
       }) {
    EXPECT_TRUE(zcore::deep_equal(zcore::table_slice(five, c.from, c.to), c.want))
        << c.from.value_or(-99) << ".." << c.to.value_or(-99);
  }
  EXPECT_EQ(zcore::slice(std::vector<int>{1, 2, 3, 4, 5}, 2, -2), (std::vector<int>{2, 3, 4}));

  Value nested = L({Value::table(), 2});
  // With true, the tables inside the list are copied too; without it the reversed list shares them
  // with the original.
  Value rev = zcore::table_reverse(nested, true);
  EXPECT_EQ(rev[1], Value(2));
  EXPECT_TRUE(rev[2].is_table());
  EXPECT_NE(rev[2], nested[1]);
  EXPECT_EQ(zcore::table_reverse(nested)[2], nested[1]);

  Value a = L({1, 2});
  Value gapped = L({3, Value(), 5});
  // Appending stops at the first nil, so only the 3 is taken and the 5 behind the gap is left out.
  Value fresh = zcore::table_append(a, gapped, true);
  EXPECT_TRUE(zcore::deep_equal(fresh, L({1, 2, 3})));
  EXPECT_EQ(a.length(), 2);
  EXPECT_EQ(zcore::table_append(a, L({9})), a);
  EXPECT_EQ(a.length(), 3);

  Value dup = L({"x", "y", "x", "z"});
  // Only the first match is removed, and the later items move down to close the gap.
  zcore::table_removeobject(dup, "x");
  EXPECT_TRUE(zcore::deep_equal(dup, L({"y", "x", "z"})));
  zcore::table_removeobject(dup, "nothing");
  EXPECT_EQ(dup.length(), 3);
}

TEST(Tables, MergeAndDeepMerge) {
  Value t1 = Value::map({{"a", 1}, {"b", 2}});
  Value merged = zcore::table_merge(t1, Value::map({{"b", 3}, {"c", 4}}), true);
  EXPECT_EQ(merged["b"], Value(3));
  EXPECT_EQ(t1["b"], Value(2));
  // Without make_new the result is t1 itself, and on a shared key the second table's value wins.
  EXPECT_EQ(zcore::table_merge(t1, Value::map({{"b", 5}})), t1);
  EXPECT_EQ(t1["b"], Value(5));

  // Without make_new, a table of t2 that lands where t1 had nothing is shared.
  Value shared = Value::map({{"deep", 1}});
  Value a = Value::map({{"keep", Value::map({{"x", 1}})}});
  Value b = Value::map({{"sub", shared}, {"keep", Value::map({{"y", 2}})}});
  // Both sides have a table under "keep", so those two are joined key by key instead of one
  // replacing the other.
  zcore::table_deepmerge(a, b);
  EXPECT_EQ(a["sub"], shared);
  EXPECT_EQ(a.at({"keep", "x"}), Value(1));
  EXPECT_EQ(a.at({"keep", "y"}), Value(2));

  Value c = Value::map({{"keep", Value::map({{"x", 1}})}});
  // With make_new neither the outer table nor the one under "keep" in c may change, and "sub"
  // arrives as a copy.
  Value out = zcore::table_deepmerge(c, b, true);
  EXPECT_NE(out, c);
  EXPECT_NE(out["sub"], shared);
  EXPECT_TRUE(zcore::deep_equal(out["sub"], shared));
  EXPECT_TRUE(c["sub"].is_nil());
  EXPECT_TRUE(c.at({"keep", "y"}).is_nil());

  // A value that is not a table replaces a table.
  zcore::table_deepmerge(a, Value::map({{"keep", 7}}));
  EXPECT_EQ(a["keep"], Value(7));
}

TEST(Tables, DeepCloneCopiesSharedTablesTwiceAndSurvivesCycles) {
  Value inner = Value::map({{"n", 1}});
  Value t = Value::map({{"a", inner}, {"b", inner}, {"s", "text"}});
  Value c = zcore::deepclone(t);
  EXPECT_TRUE(zcore::deep_equal(c, t));
  EXPECT_NE(c["a"], inner);
  // Both keys of the source lead to one table, but the clone holds two. Code that relies on such
  // sharing loses it by cloning.
  EXPECT_NE(c["a"], c["b"]);
  EXPECT_EQ(zcore::deepclone(Value(3)), Value(3));

  zcore::log::reset_for_tests();
  zcore::log::root().print_fn = [](const std::string&) {};
  Value loop = Value::map({{"name", "loop"}});
  loop.set("self", loop);
  Value lc = zcore::deepclone(loop);
  // The clone's cycle must lead back to the clone, not to the original table.
  EXPECT_EQ(lc["self"], lc);
  EXPECT_NE(lc, loop);
  Value merged = zcore::table_deepmerge(Value::table(), loop, true);
  EXPECT_EQ(merged.at({"self", "name"}), Value("loop"));
  zcore::table_deepmerge(loop, loop);  // into itself: nothing to do, and it ends
  // The three tables are separate, so each has its own cycle to cut.
  zcore::break_cycles(loop);
  zcore::break_cycles(lc);
  zcore::break_cycles(merged);
  zcore::log::reset_for_tests();
}

TEST(Tables, RandomPicksFromTheSharedGenerator) {
  EXPECT_FALSE(zcore::table_random(Value::table()));
  EXPECT_FALSE(zcore::table_random(Value()));
  auto one = zcore::table_random(L({"only"}));
  ASSERT_TRUE(one);
  EXPECT_EQ(one->first, Value("only"));
  EXPECT_EQ(one->second, 1);
  EXPECT_TRUE(zcore::table_random_order(Value::table()).is_nil());

  Value t = L({1, 2, 3, 4, 5, 6});
  std::set<int> seen_first;
  // Each order must hold all six items. With 200 fair shuffles, the chance that some item never
  // comes first is below one in 10^14, so the size check after the loop does not fail by luck.
  for (int i = 0; i < 200; ++i) {
    Value order = zcore::table_random_order(t);
    ASSERT_EQ(order.length(), 6);
    std::set<int> items;
    for (int k = 1; k <= 6; ++k) items.insert(order[k].int_or(0));
    EXPECT_EQ(items, (std::set<int>{1, 2, 3, 4, 5, 6}));
    seen_first.insert(order[1].int_or(0));
  }
  EXPECT_EQ(seen_first.size(), 6u);

  zcore::random_seed(99);
  Value a = zcore::table_random_order(t);
  // The same seed set right before each call must give the same order, which holds only if the
  // shuffle draws from the seeded generator.
  zcore::random_seed(99);
  EXPECT_TRUE(zcore::deep_equal(zcore::table_random_order(t), a));
}

// Removal takes out the first match only and keeps the order of the rest, so {1, 2, 3, 2} becomes
// {1, 3, 2}. Keys come in the sorted order of std::map, not in the order they were written.
TEST(Tables, TypedHelpers) {
  std::vector<int> v = {1, 2, 3, 2};
  EXPECT_TRUE(zcore::contains(v, 3));
  EXPECT_FALSE(zcore::contains(v, 7));
  EXPECT_TRUE(zcore::remove_object(v, 2));
  EXPECT_EQ(v, (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(zcore::filter(v, [](int x) { return x > 1; }), (std::vector<int>{3, 2}));
  std::map<std::string, int> m = {{"b", 1}, {"a", 2}};
  EXPECT_EQ(zcore::keys(m), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(zcore::random_element(std::vector<int>{}), nullptr);
  // The pointer leads into a temporary vector, so it has to be read within the same expression.
  // For an empty vector it is null and must not be read.
  EXPECT_EQ(*zcore::random_element(std::vector<int>{8}), 8);
  EXPECT_EQ(zcore::random_order(std::vector<int>{1, 2, 3}).size(), 3u);
}

}  // namespace

// The view tree built from template nodes, tree operations, hit tests, conversions,
// animations and the disabled state.
#include "lib/zframe/zui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "lib/zframe/zui_window.h"
#include "tests/all/log_capture.h"
#include "tests/support/data_node.h"

namespace {

using namespace zframe::zui;
using zcore::Value;

using test_data::node;

// The text's own class key picks the object that is built, so one helper serves for ZView and for
// classes derived from it, such as ZImageView; tests that need a derived type's fields call
// build_as with that type instead.
std::shared_ptr<ZView> view(const std::string& text) {
  return build_as<ZView>(node(text));
}

// Names the direct children in list order, which is also back to front: a later child lies over an
// earlier one. The ordering tests compare whole lists through it, so a child lost or listed twice
// shows up as well as a wrong place.
std::vector<std::string> ids(const ZObject& o) {
  std::vector<std::string> out;
  for (const auto& c : o.children) out.push_back(c->id);
  return out;
}

TEST(ZuiTree, IdsComeFromOneCounterThatANodeIdStillUsesUp) {
  // The counter is shared by the process, so it is set back first; otherwise the literal ids would
  // depend on which tests ran before. The second view draws 99002 and then takes its own name,
  // which is why the third gets 99003.
  reset_ids_for_tests();
  auto a = view("{class = 'ZView'}");
  auto b = view("{class = 'ZView', id = 'named'}");
  auto c = view("{class = 'ZView'}");
  EXPECT_EQ(a->id, "99001");
  EXPECT_EQ(b->id, "named");
  EXPECT_EQ(c->id, "99003");
}

// A class whose default position is set before the node is applied.
struct OffsetView : ZView {
  // Two different non-zero numbers tell merging from replacing: a node with only x = 5 must give
  // {5, 7}, where an overwritten point would lose the 7.
  OffsetView() { pos = {3, 7}; }
};

// A view's own tweens end with it: once it is destroyed, or freed, nothing is written into it
// and no after-function runs, while a tween of another subject goes on.
TEST(ZuiTree, AViewsTweensEndWhenItIsRemoved) {
  // Both ways a view can go are run: destroyed while the test still holds it, and destroyed with
  // its last reference dropped.
  for (bool freed : {false, true}) {
    SCOPED_TRACE(freed ? "freed" : "destroyed, still held");
    // A new timer for each pass keeps the count of tweens at the end down to the two started in
    // that pass.
    platform::Timer t;
    auto parent = std::make_shared<ZView>();
    auto v = std::make_shared<ZView>();
    parent->add_child(v);
    int writes = 0, afters = 0;
    // A property whose setter counts, so writes are seen even after the view is freed.
    v->tween_on(t, 1, {{"x", [] { return 0.0; }, [&](double) { ++writes; }, 1}},
                platform::Ease("linear"), [&] { ++afters; });
    // This tween writes to a plain double that belongs to no view, so ending the view's tweens
    // must leave it alone.
    double other = 0;
    t.tween(1, &other, 1);
    t.update(0.25);
    EXPECT_EQ(writes, 1);
    // A weak reference shows whether the view is really freed. In the freed pass it must expire
    // while the tween is still recent, which also proves that the timer does not keep the view
    // alive through an owning reference.
    std::weak_ptr<ZObject> gone = v;
    v->destroy();
    if (freed) v.reset();
    EXPECT_EQ(gone.expired(), freed);
    // Ten steps of 0.25 s are 2.5 s, well past the one second both tweens last. Had the view's
    // tween gone on, it would have written again and run its after-function by now.
    for (int i = 0; i < 10; ++i) t.update(0.25);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(afters, 0);
    EXPECT_EQ(other, 1) << "the other tween ran on";
    // Nothing is left over: the view's tween was dropped and the other one finished.
    EXPECT_EQ(t.size(), 0u);
  }
}

TEST(ZuiTree, NodeKeysMergeIntoFieldsAndFreeKeysAreKept) {
  // The entry is copied by value, so the changes below leave the registered ZView as it is. The
  // new class differs from it in name and allocator alone and takes over the rest, including how
  // node keys are applied.
  ClassInfo c = *find_class("ZView");
  c.name = "TestOffsetView";
  // The constructor runs here, before any node key is read, so {3, 7} is the value that the keys
  // are merged into.
  c.allocate = [] { return std::make_shared<OffsetView>(); };
  // The test does not take the entry out again, so the name must not clash with a real class or
  // with one that another test registers.
  register_class(c);
  auto v = view(
      "{class = 'TestOffsetView', pos = {x = 5}, scale = {}, item_name = 'bag', "
      "extra = {a = 1}}");
  EXPECT_EQ(v->pos, (Point{5, 7})) << "only x changes";
  EXPECT_EQ(v->scale, (Point{1, 1})) << "an empty table changes nothing";
  // A key that is no field of the view lands in props as a value, nested tables included, where
  // other code can look it up by name.
  EXPECT_EQ(v->props["item_name"], Value("bag"));
  EXPECT_EQ(v->props["extra"]["a"], Value(1));
  // With an empty table both coordinates keep what the constructor set, not the zero of a new
  // point.
  EXPECT_EQ(view("{class = 'TestOffsetView', pos = {}}")->pos, (Point{3, 7}));
}

TEST(ZuiTree, ChildrenAreBuiltInOrderAndUnknownClassesAreSkipped) {
  // The capture has to exist before the tree is built, because the errors are logged during the
  // build.
  LogCapture logs(logger(), zcore::log::ERROR_LEVEL);
  // Two of the four children are bad in different ways: one names a class that is not registered,
  // the other names none. Each is logged and left out, and the build goes on with the next, so 'b'
  // ends up at index 1 rather than 3.
  auto v = view(R"({class = 'ZView', children = {
      {class = 'ZView', id = 'a'}, {class = 'NoSuchView', id = 'x'}, {id = 'y'},
      {class = 'ZImageView', id = 'b'}}})");
  EXPECT_EQ(ids(*v), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(logs.has("class not found NoSuchView"));
  EXPECT_TRUE(logs.has("class param not found for"));
  EXPECT_EQ(v->children[1]->parent, v.get());
}

TEST(ZuiTree, OrderingOperations) {
  auto p = view(
      "{class = 'ZView', children = {{class = 'ZView', id = '1'}, "
      "{class = 'ZView', id = '2'}, {class = 'ZView', id = '3'}}}");
  auto other = view("{class = 'ZView', children = {{class = 'ZView', id = 'o'}}}");
  // The pointers name the objects, not their places: after the first move children[2] is another
  // view. The parent's list keeps them alive throughout.
  ZObject* first = p->children[0].get();
  ZObject* third = p->children[2].get();
  // The first child is already at the back, the start of the list, so nothing moves.
  first->order_to_back();
  EXPECT_EQ(ids(*p), (std::vector<std::string>{"1", "2", "3"}));
  third->order_to_back();
  EXPECT_EQ(ids(*p), (std::vector<std::string>{"3", "1", "2"}));
  // Both calls must leave the list alone: the first names a view that is no sibling, the second
  // names the view itself, which has no place relative to itself.
  third->order_above(other->children[0].get());
  third->order_below(third);
  EXPECT_EQ(ids(*p), (std::vector<std::string>{"3", "1", "2"})) << "other parent, or itself";
  third->order_to_front();
  EXPECT_EQ(ids(*p), (std::vector<std::string>{"1", "2", "3"}));
  // Below means directly before in the list: from 1, 2, 3 the third view is taken out and put in
  // front of 1, giving 3, 1, 2.
  third->order_below(first);
  EXPECT_EQ(ids(*p), (std::vector<std::string>{"3", "1", "2"}));
  // Index 2 holds view '2' at this point, so view '1' goes directly after it: 3, 1, 2 becomes 3,
  // 2, 1.
  first->order_above(p->children[2].get());
  EXPECT_EQ(ids(*p), (std::vector<std::string>{"3", "2", "1"}));
  // The order counts from 1, so the view at index 2 answers 3. The root has no parent and
  // therefore no order at all, which is an empty result and not a zero.
  EXPECT_EQ(first->get_order(), 3);
  EXPECT_FALSE(p->get_order());
  EXPECT_TRUE(first->is_child_of(p.get()));
  EXPECT_FALSE(p->is_child_of(p.get()));
}

TEST(ZuiTree, AddingAnAttachedChildMovesIt) {
  auto a = view("{class = 'ZView', children = {{class = 'ZView', id = 'c'}}}");
  auto b = view("{class = 'ZView'}");
  // A second owner held by the test, so the child can be compared after it has left the first
  // parent's list.
  ObjectPtr c = a->children[0];
  b->add_child(c);
  EXPECT_TRUE(a->children.empty()) << "one owner only";
  EXPECT_EQ(c->parent, b.get());
  // The position counts from 1 like get_order: 1 is the very first place, so the new view goes in
  // before c and pushes it to index 1.
  b->add_child(std::make_shared<ZView>(), 1);
  EXPECT_EQ(b->children[1], c);
  LogCapture logs(logger(), zcore::log::ERROR_LEVEL);
  // A null child is reported and otherwise ignored; the list stays as it was.
  b->remove_child(nullptr);
  EXPECT_TRUE(logs.has("Removing nil child from"));
}

TEST(ZuiTree, DestroyTakesTheViewOutOfItsParent) {
  auto p = view(
      "{class = 'ZView', size = {x = 10, y = 10}, children = {"
      "{class = 'ZView', id = 'c', size = {x = 10, y = 10}, children = {{class = 'ZView'}}}}}");
  // This reference keeps the object alive after its parent lets go of it, so its fields can still
  // be read below.
  auto c = std::static_pointer_cast<ZView>(p->children[0]);
  c->destroy();
  EXPECT_TRUE(p->children.empty());
  EXPECT_EQ(c->parent, nullptr);
  // Destroying goes down the tree as well: the view gives up its own children, not just its place
  // in the parent.
  EXPECT_TRUE(c->children.empty());
  // Parent and child covered the same square, so (5, 5) would find two views if the destroyed one
  // were still reachable.
  EXPECT_EQ(p->hit_all(5, 5).size(), 1u) << "only the parent is hit";
}

TEST(ZuiTree, FlattenWithFilterAndTrimFilter) {
  auto p = view(
      "{class = 'ZView', id = 'r', children = {{class = 'ZView', id = 'a', children = "
      "{{class = 'ZView', id = 'a1'}}}, {class = 'ZView', id = 'b'}}}");
  auto names = [](const std::vector<ZObject*>& l) {
    std::vector<std::string> out;
    for (auto* o : l) out.push_back(o->id);
    return out;
  };
  // The walk is depth-first with each object ahead of its children, and it starts with the object
  // it is called on.
  EXPECT_EQ(names(p->flatten()), (std::vector<std::string>{"r", "a", "a1", "b"}));
  // The first filter only decides what is listed: 'r' is left out, yet the walk still goes down
  // into its children.
  EXPECT_EQ(names(p->flatten([](ZObject* o) { return o->id != "r"; })),
            (std::vector<std::string>{"a", "a1", "b"}));
  // The trim filter cuts off the object together with everything under it. Refusing the root
  // leaves an empty list; refusing 'a' loses 'a1' too, although the filter would have let 'a1'
  // through.
  EXPECT_TRUE(p->flatten(nullptr, [](ZObject* o) { return o->id != "r"; }).empty());
  EXPECT_EQ(names(p->flatten(nullptr, [](ZObject* o) { return o->id != "a"; })),
            (std::vector<std::string>{"r", "b"}));
}

TEST(ZuiTree, SerializeWritesKeysAndLeavesOutEphemeralChildren) {
  auto leaf = view("{class = 'ZImageView', id = 'leaf', pos = {x = 3, y = 4}}");
  Value s = leaf->serialize();
  EXPECT_EQ(s["class"], Value("ZImageView"));
  EXPECT_EQ(s["id"], Value("leaf"));
  EXPECT_EQ(s["pos"]["x"], Value(3));
  // A view without children writes no children key at all, rather than an empty table.
  EXPECT_TRUE(s["children"].is_nil());
  auto p = view(
      "{class = 'ZView', children = {{class = 'ZView', id = 'kept'}, "
      "{class = 'ZView', id = 'temp', ephemeral = true}}}");
  Value ps = p->serialize();
  ASSERT_EQ(ps["children"].length(), 1);
  // Lists in a Value count from 1, so index 1 is the first and here the sole child.
  EXPECT_EQ(ps["children"][1]["id"], Value("kept"));
  // A view that has a template name puts its contents in a nested _template_table, and the
  // children key beside it stays away, so they are not written twice.
  auto inc = view("{class = 'ZView', template_name = 'panel', children = {{class = 'ZView'}}}");
  Value is = inc->serialize();
  EXPECT_EQ(is["_template_table"]["children"].length(), 1);
  EXPECT_TRUE(is["children"].is_nil());
}

TEST(ZuiTree, DefaultsBeforeTheBaseYieldToTheNodeValuesAfterItWin) {
  // Here the node has the last word: the label's own alignment is only a default, set before the
  // node's keys are applied.
  auto label = build_as<ZLabel>(node("{class = 'ZLabel', text_align = 'left'}"));
  EXPECT_EQ(label->text_align, "left");
  // A window goes the other way. Its origin and threshold are set after the node's keys, so the 9
  // and the 40 given here have no effect.
  auto w = build_as<ZWindow>(node("{class = 'ZWindow', origin = {x = 9}, drag_threshold = 40}"));
  EXPECT_EQ(w->origin, (Point{0, 0}));
  EXPECT_EQ(w->drag_threshold, 4);
  // For a button the value set afterwards wins, so the node cannot make presses pass through. An
  // image view only sets defaults beforehand: the node turns off clicks, and up and down keep
  // passing on.
  auto b = build_as<ZButton>(node("{class = 'ZButton', propagate_on_down = true}"));
  EXPECT_FALSE(b->propagate_on_down);
  EXPECT_TRUE(b->propagate_on_drop);
  auto iv = build_as<ZImageView>(node("{class = 'ZImageView', propagate_on_click = false}"));
  EXPECT_FALSE(iv->propagate_on_click);
  EXPECT_TRUE(iv->propagate_on_up);
  EXPECT_TRUE(iv->propagate_on_down);
  // The contrast to both: a plain view passes none of the three on unless told to.
  auto plain = view("{class = 'ZView'}");
  EXPECT_FALSE(plain->propagate_on_up || plain->propagate_on_down || plain->propagate_on_click);
}

// --- views -----------------------------------------------------------------------------------

TEST(ZuiView, AnimationFrames) {
  ZView v;
  Animation a;
  a.prefix = "fx";
  a.to = 30;
  // Gives the name alone, at 30 frames a second. It dereferences the result unchecked, so it suits
  // only animations that have frames.
  auto frame = [&](double ts, bool loop) { return v.animation_frame(a, ts, loop, 30)->first; };
  // Frame i shows from just after (i - 1) / 30 s up to and including i / 30 s. At exactly 1 / 30 s
  // frame 1 is still up, so the 1e-9 steps over the boundary to test the early end of each span.
  for (int i : {1, 2, 15, 30}) {
    EXPECT_EQ(frame((i - 1) / 30.0 + 1e-9, false), fmt::sprintf("fx_%04i", i));
    EXPECT_EQ(frame(i / 30.0, false), fmt::sprintf("fx_%04i", i));
  }
  // When looping, a time of 0 counts as the end of the run before it, hence frame 30; the smallest
  // step past a full second starts again at 1. Without looping, times outside the run are held at
  // its first or last frame.
  EXPECT_EQ(frame(0, true), "fx_0030");
  EXPECT_EQ(frame(1.0 + 1e-9, true), "fx_0001");
  EXPECT_EQ(frame(0, false), "fx_0001");
  EXPECT_EQ(frame(5, false), "fx_0030");
  // The second part of the result becomes 1 just past the first full run, 30 frames at 30 a
  // second.
  EXPECT_EQ(v.animation_frame(a, 1.0 + 1e-9, true, 30)->second, 1);
  // The test never set from. The call fills in the missing start on the animation it was given, so
  // it must be passed one that may be changed.
  EXPECT_EQ(a.from, 1) << "written back";

  Animation down;
  down.prefix = "d";
  // A start above the end counts downwards: the first thirtieth of a second shows 10 and the tenth
  // shows 1.
  down.from = 10;
  down.to = 1;
  EXPECT_EQ(v.animation_frame(down, 1 / 30.0, false, 30)->first, "d_0010");
  EXPECT_EQ(v.animation_frame(down, 10 / 30.0, false, 30)->first, "d_0001");
  Animation pre;
  pre.prefix = "p";
  // The list is the lead-in, then the range, then the tail: 7, then 1 and 2, then 9. At 0.01 s the
  // first frame, which lasts 0.033 s, is still showing, so the name ends in 0007.
  pre.pre = {7};
  pre.to = 2;
  pre.post = {9};
  EXPECT_EQ(v.animation_frame(pre, 0.01, false, 30)->first, "p_0007");
  EXPECT_EQ(*pre.frames, (std::vector<int>{7, 1, 2, 9})) << "built on first use";
}

TEST(ZuiView, AnAnimationWithoutFramesShowsNothingAndIsReportedOnce) {
  LogCapture logs(logger(), zcore::log::ERROR_LEVEL);
  ZView v;
  Animation a;
  a.prefix = "none";
  // A list that is present but empty, unlike one not yet built, so no range is worked out to fill
  // it. The result is then empty with or without looping, and callers have to check it before use.
  a.frames = std::vector<int>{};
  EXPECT_FALSE(v.animation_frame(a, 0.5, true, std::nullopt));
  EXPECT_FALSE(v.animation_frame(a, 0.7, false, std::nullopt));
  // Two calls leave one line in the log, so a broken animation does not write one for every frame
  // drawn.
  EXPECT_EQ(logs.count("has no frames"), 1u);
}

TEST(ZuiView, UpdateRunsTheClockUnlessPaused) {
  auto v = view(
      "{class = 'ZView', children = {{class = 'ZView', animation = {prefix = 'a', "
      "to = 3, paused = true}}}}");
  v->update(0.25);
  EXPECT_DOUBLE_EQ(v->ts, 0.25);
  // A paused animation holds the clock of its own view only; the parent has moved on by 0.25 s in
  // the same update.
  EXPECT_DOUBLE_EQ(static_cast<ZView&>(*v->children[0]).ts, 0);
}

// The walks of a tree ask each child whether it is a view: every class of views answers so,
// and so does its clone; an object of the tree that is no view answers no.
TEST(ZuiView, EveryViewClassAndItsCloneAreViewsAndAPlainObjectIsNot) {
  for (const char* name : {"ZView", "ZWindow", "ZImageView", "ZLabel", "ZButton",
                           "ZImageButton"}) {
    SCOPED_TRACE(name);
    auto v = view(std::string("{class = '") + name + "'}");
    ASSERT_TRUE(v);
    // The call is made through the base class, as a walk over a list of children would make it.
    EXPECT_EQ(static_cast<ZObject&>(*v).as_view(), v.get());
    ObjectPtr copy = v->clone();
    ASSERT_TRUE(copy);
    // The cast finds the answer independently of as_view. Both sides could be null and still be
    // equal, so the next check rules that out.
    EXPECT_EQ(copy->as_view(), dynamic_cast<ZView*>(copy.get()));
    EXPECT_NE(copy->as_view(), nullptr);
  }
  struct PlainObject : ZObject {};
  auto plain = std::make_shared<PlainObject>();
  EXPECT_EQ(plain->as_view(), nullptr);
  // Under a view, the plain object is passed over by the update and the hit tests.
  auto root = view("{class = 'ZView', size = v(10, 10)}");
  // The child is in the list but answers null to as_view, so the update and the hit test must skip
  // it and still treat the root as usual.
  root->add_child(plain);
  root->update(0.5);
  EXPECT_DOUBLE_EQ(root->ts, 0.5);
  EXPECT_EQ(root->hit_topmost(5, 5), root);
}

// A view without children runs its clock as any other: while shown, not while hidden (its
// clock stands), and on from where it stood once shown again; a paused animation stops it.
TEST(ZuiView, AViewWithoutChildrenRunsItsClockWhileShown) {
  // Each row gives the state, the step and the clock expected afterwards. While hidden, the 0.5 s
  // is lost and not made up later: 0.25, 0.25, 0.5, 0.5, 0.625. The steps are exact in binary, so
  // no rounding builds up.
  struct Step {
    bool hidden, paused;
    double dt, ts;  // the leaf's clock after the parent's update
  } steps[] = {{false, false, 0.25, 0.25}, {true, false, 0.5, 0.25}, {false, false, 0.25, 0.5},
               {false, true, 0.25, 0.5}, {false, false, 0.125, 0.625}};
  auto root = view("{class = 'ZView', children = {{class = 'ZView', "
                   "animation = {prefix = 'a', to = 3}}}}");
  auto& leaf = static_cast<ZView&>(*root->children[0]);
  // Adds up every step, since the parent's clock must run on whatever state the leaf is in.
  double root_ts = 0;
  for (const Step& st : steps) {
    leaf.hidden = st.hidden;
    leaf.animation->paused = st.paused;
    root->update(st.dt);
    root_ts += st.dt;
    EXPECT_DOUBLE_EQ(leaf.ts, st.ts) << "hidden " << st.hidden << " paused " << st.paused;
    EXPECT_DOUBLE_EQ(root->ts, root_ts);
  }
}

// A view whose update runs a handler, as a HUD view's update that closes itself or a page.
struct HandlerView : ZView {
  std::function<void()> on_update;
  int updates = 0;
  // The handler comes last, after the count and the base update. It may destroy this very view
  // while its own function is still running, so whoever calls update must hold a reference until
  // it returns.
  void update(double dt) override {
    ++updates;
    ZView::update(dt);
    if (on_update) on_update();
  }
};

// The parent's list holds the only reference to each child: an update that takes itself, a
// sibling before it and one after it out of the list (destroying them) leaves the walk on the
// list as it stood, every child of it updated once and alive until the walk is over.
TEST(ZuiView, AnUpdateThatTakesViewsOutOfTheListWalksTheListAsItStood) {
  struct Case {
    const char* what;
    std::vector<int> removed;  // children (0-based) the second child's update destroys
  };
  for (const Case& c : {Case{"itself", {1}}, Case{"itself and the next", {1, 2}},
                        Case{"the one before and itself", {0, 1}},
                        Case{"every child", {0, 1, 2, 3}}}) {
    auto root = view("{class = 'ZView'}");
    // Weak references only: a shared one here would keep a removed child alive and hide a walk
    // that uses it after it is freed.
    std::vector<std::weak_ptr<HandlerView>> kids;
    for (int i = 0; i < 4; ++i) {
      auto k = std::make_shared<HandlerView>();
      root->add_child(k);
      kids.push_back(k);
    }
    // The second of four children does the removing, so there is always one before it, already
    // updated, and two after it, still to come.
    kids[1].lock()->on_update = [&] {
      for (int i : c.removed) {
        if (auto k = kids[static_cast<size_t>(i)].lock()) k->destroy();
      }
    };
    root->update(0.1);
    for (size_t i = 0; i < kids.size(); ++i) {
      const bool gone = std::find(c.removed.begin(), c.removed.end(), int(i)) != c.removed.end();
      // Checked after the update has returned, when the walk has let go of its own references:
      // just the removed children are gone by then.
      EXPECT_EQ(kids[i].expired(), gone) << c.what << ": child " << i;
    }
    EXPECT_EQ(root->children.size(), 4 - c.removed.size()) << c.what;
    // The walk went on past the destroyed views to the children after them.
    if (auto last = kids[3].lock()) {
      EXPECT_EQ(last->updates, 1) << c.what;
    }
  }
}

// In root coordinates: panel covers 10 to 60 both ways, inner 15 to 25, and top 10 to 30, lying
// over both because it comes later in the list. The clip view covers 70 to 80, while its child
// runs from x = 50 to 90 and sticks out on both sides.
class HitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = view(R"({class = 'ZView', size = {x = 100, y = 100}, children = {
        {class = 'ZView', id = 'panel', pos = {x = 10, y = 10}, size = {x = 50, y = 50}, children = {
          {class = 'ZView', id = 'inner', pos = {x = 5, y = 5}, size = {x = 10, y = 10}}}},
        {class = 'ZView', id = 'top', pos = {x = 10, y = 10}, size = {x = 20, y = 20}},
        {class = 'ZView', id = 'clip', pos = {x = 70, y = 70}, size = {x = 10, y = 10}, clip = true,
         children = {{class = 'ZView', id = 'wide', pos = {x = -20, y = 0}, size = {x = 40, y = 10}}}},
        {class = 'ZView', id = 'rot', pos = {x = 0, y = 80}, size = {x = 20, y = 5}, r = 1.5708}}})");
  }
  std::vector<std::string> hits(double x, double y) {
    std::vector<std::string> out;
    for (auto& v : root->hit_all(x, y)) out.push_back(v->id);
    return out;
  }
  std::shared_ptr<ZView> root;
};

TEST_F(HitTest, ListRunsFromTheTopMostInnermostViewOutwards) {
  EXPECT_EQ(hits(16, 16), (std::vector<std::string>{"top", "inner", "panel", root->id}));
  // (15, 15) is exactly inner's upper left corner, panel's 10 plus its own 5.
  EXPECT_EQ(hits(15, 15), (std::vector<std::string>{"top", "inner", "panel", root->id}))
      << "bounds included";
  // With a filter the search goes on past views that are refused: 'top' and 'inner' lie over the
  // point, yet 'panel' is the answer.
  EXPECT_EQ(root->hit_topmost(16, 16, [](ZView* v) { return v->id == "panel"; })->id, "panel");
}

// The topmost view is found without listing every hit: the list's first, at every point, for
// every filter, with views disabled, hidden and clipped.
TEST_F(HitTest, TheTopmostIsTheFirstOfTheList) {
  // No filter, one that takes a single view, one that takes none, so that the result is null, and
  // one that takes only views without children.
  const std::vector<std::function<bool(ZView*)>> filters = {
      nullptr, [](ZView* v) { return v->id == "panel"; }, [](ZView*) { return false; },
      [](ZView* v) { return v->children.empty(); }};
  // The states build on each other: 0 is the tree as set up, 1 disables the panel, and 2 hides
  // 'top' with the panel still disabled.
  for (int state = 0; state < 3; ++state) {
    if (state == 1) root->get_child_by_id("panel")->disable(false);
    if (state == 2) root->get_child_by_id("top")->hidden = true;
    for (size_t f = 0; f < filters.size(); ++f) {
      // From -5 to 105 in steps of 2.5 is 45 points each way, some outside the root. The step is
      // exact in binary, so edges such as 10, 15 and 60 are met precisely.
      for (double x = -5; x <= 105; x += 2.5) {
        for (double y = -5; y <= 105; y += 2.5) {
          const auto all = root->hit_all(x, y, filters[f]);
          const ViewPtr top = root->hit_topmost(x, y, filters[f]);
          EXPECT_EQ(top, all.empty() ? nullptr : all.front())
              << "state " << state << " filter " << f << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST_F(HitTest, DisabledHiddenClipAndRotation) {
  root->get_child_by_id("panel")->disable(false);
  // Disabling the panel takes inner out too, although inner itself was not touched by name.
  EXPECT_EQ(hits(16, 16), (std::vector<std::string>{"top", root->id}));
  root->get_child_by_id("top")->hidden = true;
  root->get_child_by_id("panel")->enable();
  EXPECT_EQ(hits(16, 16), (std::vector<std::string>{"inner", "panel", root->id}));
  EXPECT_EQ(hits(75, 75), (std::vector<std::string>{"wide", "clip", root->id}));
  // The child does reach x = 60, but a view that clips hides whatever lies outside its own 70 to
  // 80 from the hit test.
  EXPECT_EQ(hits(60, 75), (std::vector<std::string>{root->id})) << "outside the clip view";
  // The point is inside the box as laid out, 0 to 20 by 80 to 85. Turned by about a quarter, the
  // box would no longer reach x = 18.
  EXPECT_EQ(hits(18, 82), (std::vector<std::string>{"rot", root->id})) << "rotation ignored";
}

TEST_F(HitTest, ConversionsAndLookUps) {
  ZView* inner = root->get_child_by_id("inner");
  // Positions add up along the parents: 0 + 5 + 10 = 15.
  EXPECT_EQ(inner->view_to_screen(0, 0), (std::pair{15, 15}));
  EXPECT_EQ(inner->screen_to_view(15, 15), (std::pair{0, 0}));
  ZView* panel = root->get_child_by_id("panel");
  panel->scale = {2, 2};
  // The offset from the panel is divided by its scale and then rounded, halves upwards: (11 - 10)
  // / 2 = 0.5 gives 1, and (9 - 10) / 2 = -0.5 gives 0.
  EXPECT_EQ(panel->screen_to_view(11, 11), (std::pair{1, 1})) << "0.5 rounds up";
  EXPECT_EQ(panel->screen_to_view(8, 8), (std::pair{-1, -1})) << "-1.0";
  EXPECT_EQ(panel->screen_to_view(9, 9), (std::pair{0, 0})) << "-0.5 rounds up to 0";
  // The way goes over the screen: inner's corner is at 10 + 5 * 2 = 20 under the doubled panel,
  // and 'top' starts at 10, which leaves 10.
  EXPECT_EQ(inner->view_to_view(0, 0, *root->get_child_by_id("top")), (std::pair{10, 10}));
  // Two views now share an id. The one inside the panel is found first, because the panel's whole
  // subtree is searched before its later sibling.
  root->get_child_by_id("top")->id = "inner";
  EXPECT_EQ(root->get_child_by_id("inner"), inner) << "depth-first, first match";
  EXPECT_EQ(root->get_window(), nullptr);
}

TEST(ZuiView, DisableAndEnableWithAndWithoutTint) {
  auto v =
      view("{class = 'ZView', children = {{class = 'ZView', disabled_tint_color = {1, 2, 3, 4}}}}");
  auto& child = static_cast<ZView&>(*v->children[0]);
  // The argument says whether the tint goes along with the change of state, so a tree can be made
  // inert without looking any different.
  v->disable(false);
  EXPECT_TRUE(v->is_disabled());
  EXPECT_FALSE(v->colors.tint) << "inert, same look";
  v->enable();
  v->disable();
  EXPECT_EQ(v->colors.tint, (platform::Color{150, 150, 150, 255}));
  EXPECT_EQ(child.colors.tint, (platform::Color{1, 2, 3, 4})) << "the child's own colour";
  // Enabling can leave the tint behind in the same way; it then stays until remove_disabled_tint
  // clears it from the view and its children.
  v->enable(false);
  EXPECT_FALSE(v->is_disabled());
  EXPECT_TRUE(v->colors.tint) << "the tint stays";
  v->remove_disabled_tint();
  EXPECT_FALSE(v->colors.tint);
  EXPECT_FALSE(child.colors.tint);
}

TEST(ZuiView, APlainViewIgnoresAnImageNameAndUnknownFramesAreLogged) {
  LogCapture logs(logger(), zcore::log::ERROR_LEVEL);
  auto v = view("{class = 'ZView', image_name = 'btn'}");
  // The key is no field of a plain view, so no image is set.
  EXPECT_FALSE(v->image_name);
  auto iv = view("{class = 'ZImageView', image_name = 'no_such_frame_here'}");
  EXPECT_TRUE(logs.has("Image no_such_frame_here not found in database"));
  // Without a frame there is nothing to take a size from, so it stays at zero.
  EXPECT_EQ(iv->size, (Point{0, 0}));
}

TEST(ZuiTree, CloneCopiesTheSubtreeDeeplyWithoutTheParent) {
  LogCapture logs(logger(), zcore::log::ERROR_LEVEL);  // the button's frames are not loaded
  auto holder = view(R"({class = 'ZView', children = {
      {class = 'ZView', id = 'root', pos = {x = 4, y = 5}, extra = {a = 1},
       shape = {name = 'rectangle', args = {'fill', 0, 0, 4, 4}}, children = {
        {class = 'ZLabel', id = 'label', text = 'hi', children = {{class = 'ZView', id = 'deep'}}},
        {class = 'ZImageButton', id = 'btn', default_image_name = 'n', click_image_name = 'c'}}},
      {class = 'ZView', id = 'outside'}}})");
  // These pointers reach into the tree that holder owns and must not be used once it is reset near
  // the end.
  ZView* root = holder->ci("root");
  ZView* label = root->ci("label");
  auto* btn = dynamic_cast<ZImageButton*>(root->ci("btn"));
  ASSERT_TRUE(btn);
  // Links into the subtree follow the copy, links out of it stay.
  label->clip_view = std::dynamic_pointer_cast<ZView>(root->shared_from_this());
  btn->clip_view = std::dynamic_pointer_cast<ZView>(holder->ci("outside")->shared_from_this());
  // A link kept inside a nested table has to be followed as well as a direct member.
  btn->focus_nav_override["up"].view = std::dynamic_pointer_cast<ZView>(label->shared_from_this());
  int original_clicks = 0;
  // The closure refers to the counter of this test, so a copy of the handler counts in the same
  // place.
  btn->on_click = [&](int, double, double, bool, bool) { return ++original_clicks > 0; };

  auto copy = std::dynamic_pointer_cast<ZView>(root->clone());
  ASSERT_TRUE(copy);
  // The original has a parent, but the copy starts loose and has to be added somewhere to be part
  // of a tree.
  EXPECT_EQ(copy->parent, nullptr);
  EXPECT_EQ(copy->klass, root->klass);
  EXPECT_EQ(copy->id, "root");
  EXPECT_EQ(copy->pos, (Point{4, 5}));
  EXPECT_EQ(ids(*copy), (std::vector<std::string>{"label", "btn"}));
  EXPECT_EQ(ids(*root), (std::vector<std::string>{"label", "btn"})) << "the original keeps its own";
  ZView* label2 = copy->ci("label");
  auto* btn2 = dynamic_cast<ZImageButton*>(copy->ci("btn"));
  ASSERT_TRUE(label2 && btn2);
  EXPECT_NE(label2, label);
  EXPECT_EQ(label2->parent, copy.get());
  EXPECT_EQ(dynamic_cast<ZLabel*>(label2)->text, "hi");
  ASSERT_TRUE(label2->ci("deep"));
  EXPECT_NE(label2->ci("deep"), label->ci("deep"));
  // The first link pointed at the root of the copied subtree and now points at the copy's root.
  // The second pointed at a view that was not copied, so it still names the original's.
  EXPECT_EQ(label2->clip_view.lock().get(), copy.get());
  EXPECT_EQ(btn2->clip_view.lock().get(), holder->ci("outside"));
  EXPECT_EQ(btn2->focus_nav_override["up"].view.lock().get(), label2);

  // Tables are copied, not shared.
  copy->props["extra"].set("a", 2);
  // Arguments count from 1, so index 2 is the first 0 after 'fill'. A table shared by both views
  // would show the 9 in the original too.
  copy->shape["args"].set(2, 9);
  EXPECT_EQ(root->props["extra"]["a"], Value(1));
  EXPECT_EQ(root->shape["args"][2], Value(0));

  // The button's own handlers act on the copy; handlers set by code are copied as they are.
  btn2->on_down(1, 0, 0, false);
  // Pressing the copy changes its own picture alone; a handler still tied to the original would
  // have switched that one to 'c'.
  EXPECT_EQ(btn2->image_name, std::optional<std::string>("c"));
  EXPECT_EQ(btn->image_name, std::optional<std::string>("n"));
  btn2->on_keypressed("return", false);
  EXPECT_EQ(original_clicks, 1) << "the copied click handler still counts for the original";

  // The copy is owned apart from the original.
  holder.reset();
  // The original tree is gone by now, so the copy's parent links can be followed only if they lead
  // to its own objects.
  EXPECT_EQ(copy->ci("label")->ci("deep")->parent, label2);
}

TEST(ZuiTree, CloneOfAWindowKeepsItsFocusInsideTheCopy) {
  auto w = build_as<ZWindow>(node(
      "{class = 'ZWindow', children = {{class = 'ZButton', id = 'ok', size = {x = 9, y = 9}}}}"));
  ASSERT_TRUE(w);
  // Focus is a weak link to a view in the window's own tree; if it were copied unchanged, the new
  // window would have its focus in the old one.
  w->focused = std::dynamic_pointer_cast<ZView>(w->ci("ok")->shared_from_this());
  auto copy = std::dynamic_pointer_cast<ZWindow>(w->clone());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->focused.lock().get(), copy->ci("ok"));
}

TEST(ZuiTree, AClassWithoutItsOwnCopyIsNotCloned) {
  // Registered from ZView's entry without a copy of its own: cloning would make a plain ZView.
  ClassInfo c = *find_class("ZView");
  c.name = "TestSlicedView";
  c.allocate = [] { return std::make_shared<OffsetView>(); };
  register_class(c);
  LogCapture logs(logger(), zcore::log::ERROR_LEVEL);
  EXPECT_EQ(view("{class = 'TestSlicedView'}")->clone(), nullptr);
  auto parent = view(
      "{class = 'ZView', children = {{class = 'TestSlicedView', id = 's'}, "
      "{class = 'ZView', id = 'kept'}}}");
  // A child that cannot be cloned is dropped from the copy while its siblings are still copied.
  // The two logged errors are this one and the direct call above.
  EXPECT_EQ(ids(*parent->clone()), (std::vector<std::string>{"kept"}));
  EXPECT_EQ(logs.count("cannot clone"), 2u);
}

}  // namespace

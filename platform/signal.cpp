/*
 * Keeps one process-wide bus that maps each signal name to its handlers, and each handle id to its
 * entry among them. Adding fills both maps and an emit walks the handlers. Removal takes the id
 * out at once, but while an emit runs the entry is only marked, and the outermost emit erases it
 * at its end. HandlerTable keeps its own copies of handlers, so a group can go on and off the bus
 * repeatedly.
 */
#include "platform/signal.h"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <unordered_map>

#include "lib/zcore/log.h"

namespace signals {

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("signal");
  return l;
}

}  // namespace

namespace detail {

struct Registered {
  uint64_t id;
  Handler fn;
  bool removed = false;
};

struct Slot {
  std::string name;
  // Boxed so that a handler keeps its place while others register during an emit.
  std::vector<std::unique_ptr<Registered>> handlers;
  // Handlers not marked removed; can be 0 while entries remain, until the running emit ends.
  size_t live = 0;
};

namespace {

struct Bus {
  std::map<std::string, Slot, std::less<>> slots;
  // The raw pointers hold because map nodes and boxed handlers do not move; an id leaves here
  // before its entry is destroyed.
  std::unordered_map<uint64_t, std::pair<Slot*, Registered*>> by_id;
  uint64_t next_id = 0;
  int emitting = 0;  // depth of nested emits; removals are only marked while > 0
  bool dirty = false;
};

// Never destroyed: tables held by static objects remove their handlers at exit.
Bus& bus() {
  static Bus* b = new Bus;
  return *b;
}

void compact_slot(Bus& b, Slot& s) {
  auto& h = s.handlers;
  h.erase(std::remove_if(h.begin(), h.end(), [](const auto& r) { return r->removed; }), h.end());
  if (h.empty()) b.slots.erase(s.name);  // `s` is gone after this
}

void compact_all(Bus& b) {
  b.dirty = false;
  for (auto it = b.slots.begin(); it != b.slots.end();) {
    Slot& s = it->second;
    // Step on first: compact_slot may erase this slot's node and with it the iterator's target.
    ++it;
    compact_slot(b, s);
  }
}

}  // namespace

Slot* live_slot(std::string_view name) {
  Bus& b = bus();
  auto it = b.slots.find(name);
  if (it == b.slots.end() || it->second.live == 0) return nullptr;
  return &it->second;
}

void dispatch(std::string_view name, Slot& slot, const Args& args) {
  Bus& b = bus();
  ++b.emitting;
  // Handlers registered from here on sit past `n` and wait for the next emit.
  const size_t n = slot.handlers.size();
  // By index, since a handler that registers another for this signal can reallocate the vector.
  // With two handlers at the start n is 2, and one added meanwhile at index 2 is not reached.
  for (size_t i = 0; i < n; ++i) {
    Registered* r = slot.handlers[i].get();
    if (r->removed) continue;
    try {
      r->fn(args);
    } catch (const std::exception& ex) {
      log().error("handler of signal %s failed: %s", std::string(name), ex.what());
    } catch (...) {
      log().error("handler of signal %s failed", std::string(name));
    }
  }
  // A nested emit brings the depth from 2 to 1 and erases nothing, because the outer loop still
  // uses its slot and the handler it is running.
  if (--b.emitting == 0 && b.dirty) compact_all(b);
}

Handle add(std::string_view name, Handler fn) {
  Bus& b = bus();
  if (!fn) {
    log().error("empty handler for signal %s not registered", std::string(name));
    return {};
  }
  auto it = b.slots.find(name);
  if (it == b.slots.end()) {
    it = b.slots.emplace(std::string(name), Slot{}).first;
    it->second.name = it->first;
  }
  Slot& s = it->second;
  auto r = std::make_unique<Registered>(Registered{++b.next_id, std::move(fn)});
  Handle h{r->id};
  b.by_id.emplace(r->id, std::make_pair(&s, r.get()));
  s.handlers.push_back(std::move(r));
  ++s.live;
  return h;
}

}  // namespace detail

const zcore::Value& Args::value(size_t i) const {
  static const zcore::Value nil;
  return i < values_.size() ? values_[i] : nil;
}

bool registered(Handle h) {
  return h && detail::bus().by_id.count(h.id) > 0;
}

bool remove(Handle h) {
  detail::Bus& b = detail::bus();
  auto it = b.by_id.find(h.id);
  if (it == b.by_id.end()) return false;
  auto [slot, r] = it->second;
  // With the id gone, a second remove of the same handle returns false, so live drops once per
  // handler.
  b.by_id.erase(it);
  r->removed = true;
  --slot->live;
  if (b.emitting > 0) {
    b.dirty = true;
  } else {
    detail::compact_slot(b, *slot);
  }
  return true;
}

void emit_args(std::string_view name, const Args& args) {
  if (detail::Slot* s = detail::live_slot(name)) detail::dispatch(name, *s, args);
}

bool has_handlers(std::string_view name) {
  return detail::live_slot(name) != nullptr;
}

size_t handler_count(std::string_view name) {
  detail::Slot* s = detail::live_slot(name);
  return s ? s->live : 0;
}

void clear() {
  detail::Bus& b = detail::bus();
  b.by_id.clear();
  // The caller may itself be a running handler, so its entry has to outlive this call.
  if (b.emitting > 0) {
    for (auto& [name, slot] : b.slots) {
      for (auto& r : slot.handlers) r->removed = true;
      slot.live = 0;
    }
    b.dirty = true;
  } else {
    b.slots.clear();
  }
}

HandlerTable::HandlerTable(std::initializer_list<Entry> entries) {
  *this = entries;
}

HandlerTable& HandlerTable::operator=(std::initializer_list<Entry> entries) {
  // Must come before the clear: the handles are the table's only way to take its handlers off the
  // bus.
  remove_all();
  items_.clear();
  for (const Entry& e : entries) set_handler(e.name, e.handler);
  return *this;
}

HandlerTable::HandlerTable(HandlerTable&& o) noexcept : items_(std::move(o.items_)) {
  // The handles moved along, so registrations stay on the bus under the new owner and the emptied
  // source removes nothing when destroyed.
  o.items_.clear();
}

HandlerTable& HandlerTable::operator=(HandlerTable&& o) noexcept {
  if (this != &o) {
    remove_all();
    items_ = std::move(o.items_);
    o.items_.clear();
  }
  return *this;
}

HandlerTable::~HandlerTable() {
  remove_all();
}

void HandlerTable::set_handler(std::string_view name, Handler fn) {
  for (Item& it : items_) {
    if (it.name != name) continue;
    bool was = signals::registered(it.handle);
    if (was) remove(it.handle);
    it.handle = {};
    it.handler = std::move(fn);
    // Added anew, so the replacement goes behind the signal's other handlers and, when set during
    // an emit, waits for a later one.
    if (was) it.handle = detail::add(it.name, it.handler);
    return;
  }
  items_.push_back(Item{std::string(name), std::move(fn), {}});
}

void HandlerTable::register_all() {
  for (Item& it : items_) {
    if (!signals::registered(it.handle)) it.handle = detail::add(it.name, it.handler);
  }
}

void HandlerTable::remove_all() {
  for (Item& it : items_) {
    if (it.handle) remove(std::exchange(it.handle, {}));
  }
}

bool HandlerTable::registered() const {
  // One entry still on the bus is enough for true.
  return std::any_of(items_.begin(), items_.end(),
                     [](const Item& it) { return signals::registered(it.handle); });
}

bool HandlerTable::contains(std::string_view name) const {
  return std::any_of(items_.begin(), items_.end(), [&](const Item& it) { return it.name == name; });
}

}  // namespace signals

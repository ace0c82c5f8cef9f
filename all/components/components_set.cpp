// The entity's set of components beyond its fixed slots.
#include <algorithm>

#include "all/components/component_set.h"
#include "all/components/kind.h"

// Stores records without their type, one slot per component kind, sorted by the kind's set_id.
// Copying a set clones each record through its kind and drops slots without a record, so two sets
// share none. put() replaces or inserts in order.
ComponentSet::ComponentSet(const ComponentSet& o) {
  entries_.reserve(o.entries_.size());
  for (const Slot& x : o.entries_) {
    if (x.e.record)
      entries_.push_back(Slot{x.kind_id, {x.e.kind, x.e.kind->copy(x.e.record.get())}});
  }
}

ComponentSet& ComponentSet::operator=(const ComponentSet& o) {
  if (this != &o) *this = ComponentSet(o);
  return *this;
}

ComponentSet::Entry* ComponentSet::entry(int set_id) {
  for (Slot& x : entries_) {
    // A slot whose record is null counts as absent.
    if (x.kind_id == set_id) return x.e.record ? &x.e : nullptr;
  }
  return nullptr;
}

void* ComponentSet::put(const ComponentKind* kind, std::shared_ptr<void> record) {
  // Taken before the move below empties record.
  void* raw = record.get();
  // With ids 2, 5 and 9, putting 5 replaces its record and putting 7 inserts before 9.
  auto at = std::lower_bound(entries_.begin(), entries_.end(), kind->set_id,
                             [](const Slot& x, int id) { return x.kind_id < id; });
  if (at != entries_.end() && at->kind_id == kind->set_id) {
    at->e = Entry{kind, std::move(record)};
  } else {
    entries_.insert(at, Slot{kind->set_id, Entry{kind, std::move(record)}});
  }
  return raw;
}

void ComponentSet::erase(int set_id) {
  std::erase_if(entries_, [set_id](const Slot& x) { return x.kind_id == set_id; });
}

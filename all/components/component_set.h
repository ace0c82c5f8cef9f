// ComponentSet: the components an entity carries beyond its fixed slots.
//
// One record per set component (ComponentKind::set_id), kept in the order of the component
// numbers. Copying a set copies every record (the entity database's deep copy), as copying a
// slot does. Works without the records' types: the kinds copy them.
#pragma once

#include <memory>
#include <vector>

struct ComponentKind;

class ComponentSet {
 public:
  struct Entry {
    const ComponentKind* kind = nullptr;
    std::shared_ptr<void> record;  // null once the component was removed by name
  };

  ComponentSet() = default;
  ComponentSet(const ComponentSet& o);
  ComponentSet(ComponentSet&&) noexcept = default;
  ComponentSet& operator=(const ComponentSet& o);
  ComponentSet& operator=(ComponentSet&&) noexcept = default;

  bool empty() const { return entries_.empty(); }
  // The record of the component of that number, or nullptr.
  void* find(int set_id) const {
    for (const Slot& x : entries_) {
      if (x.kind_id == set_id) return x.e.record.get();
    }
    return nullptr;
  }
  // The entry of the component, or nullptr when the set has none (or an emptied one).
  Entry* entry(int set_id);
  // Holds `record` as the component of that kind, replacing what was there.
  void* put(const ComponentKind* kind, std::shared_ptr<void> record);
  void erase(int set_id);
  // The entries that hold a record, in the order of their numbers.
  template <class Fn>
  void for_each(Fn&& fn) const {
    for (const Slot& x : entries_) {
      if (x.e.record) fn(x.e);
    }
  }

 private:
  struct Slot {
    int kind_id;
    Entry e;
  };
  std::vector<Slot> entries_;
};

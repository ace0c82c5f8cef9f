#include "lib/zframe/image_pages.h"

#include <set>
#include <vector>

#include "lib/zcore/log.h"
#include "platform/system.h"

namespace zframe {

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("image_db");
  return l;
}

// The keys of the group's deferred pages that are read now (a key once).
std::vector<std::string> read_pages(const ImageDb& db, const std::string& gk) {
  std::set<std::string> seen;
  std::vector<std::string> out;
  for (const auto& [n, f] : db.db_atlas) {
    if (f->group != gk || !f->defer || !seen.insert(f->atlas).second) continue;
    auto it = db.db_images.find(f->atlas);
    // A page read without its file named (a plain load) is not one to give back.
    if (it != db.db_images.end() && it->second.image && !it->second.file.empty())
      out.push_back(f->atlas);
  }
  return out;
}

}  // namespace

int give_back_pages(ImageDb& db, const std::string& name, double ref_scale) {
  const std::string gk = group_key(name, ref_scale);
  const std::vector<std::string> pages = read_pages(db, gk);
  for (const std::string& key : pages) {
    ImageDb::ImageEntry& e = db.db_images[key];
    ImageDb::ImageEntry waiting;
    waiting.deferred = true;
    waiting.file = e.file;
    waiting.folder = e.folder;
    e = std::move(waiting);
  }
  if (pages.empty()) return 0;
  log().info("%d deferred pages of %s given back", static_cast<int>(pages.size()), gk);
  // The pages' pixels go back to the system, not to the allocator's free lists.
  platform::system::release_free_memory();
  return static_cast<int>(pages.size());
}

int read_deferred_pages(const ImageDb& db, const std::string& name, double ref_scale) {
  return static_cast<int>(read_pages(db, group_key(name, ref_scale)).size());
}

}  // namespace zframe

/*
 * Keeps two maps that drawing code looks names up in: frame names to their place on a page, and
 * page keys to the page's texture. Catalogues fill the first through `preload_atlas`; pages fill
 * the second in one of three ways: at once, through worker threads polled by `queue_load_done`, or
 * on the first `i` that asks for a deferred page. Workers read and decode files, while textures
 * are made on the thread that polls. Groups are counted by name and scale, so each `preload_atlas`
 * that counts a use needs an `unload_atlas` before the group's frames and pages go.
 */
#include "lib/zframe/image_db.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "lib/zcore/data_reader.h"
#include "lib/zcore/log.h"
#include "lib/zframe/asset_files.h"
#include "lib/zframe/etc1.h"
#include "platform/clock.h"
#include "platform/system.h"

namespace zframe {

ImageDb image_db;

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("image_db");
  return l;
}

// Seconds on a steady clock, so differences between two calls are durations that a change of the
// system time cannot bend; the value itself is no time of day.
double now_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The length test comes first because `s.size() - n` would wrap round for a name shorter than the
// suffix.
bool ends_with(const std::string& s, const char* suffix) {
  size_t n = std::char_traits<char>::length(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

bool is_compressed_name(const std::string& f) {
  return ends_with(f, ".pkm") || ends_with(f, ".astc") || ends_with(f, ".dds");
}

// Up to 14 significant digits without trailing zeros: 0.5 gives "0.5" and 2.0 gives "2".
std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.14g", v);
  return buf;
}

// Reads the list elements 1 to N into `out` from index 0, dropping fractions. On false, `out` may
// already hold the elements before the bad one, so callers must discard it.
template <size_t N>
bool read_ints(const zcore::Value& v, std::array<int, N>& out) {
  if (!v.is_table()) return false;
  for (size_t k = 0; k < N; ++k) {
    const zcore::Value& e = v[static_cast<int>(k + 1)];
    if (!e.is_number()) return false;
    out[k] = static_cast<int>(e.as_number());
  }
  return true;
}

// A catalogue row; nothing (logged) when a field is missing or of the wrong kind.
AtlasFramePtr frame_from_row(const std::string& name, const zcore::Value& row,
                             const std::string& file) {
  auto f = std::make_shared<AtlasFrame>();
  // The checks stop at the first failure. The atlas size must be above zero on both axes, since
  // the quad is expressed against it; size, trim and quad are checked for kind but not for range.
  bool ok = read_ints(row["size"], f->size) && read_ints(row["trim"], f->trim) &&
            row["a_name"].is_string() && read_ints(row["a_size"], f->a_size) &&
            read_ints(row["f_quad"], f->f_quad) && f->a_size[0] > 0 && f->a_size[1] > 0;
  if (!ok) {
    log().error("atlas file %s: frame %s is malformed and skipped", file, name);
    return nullptr;
  }
  f->a_name = row["a_name"].as_string();
  const zcore::Value& al = row["alias"];
  // Aliases are optional and lenient: an element that is not a string is passed over without
  // rejecting the row.
  for (int k = 1; k <= al.length(); ++k) {
    if (al[k].is_string()) f->alias.push_back(al[k].as_string());
  }
  f->defer = row["defer"].truthy();
  return f;
}

// `f_quad` holds x, y, width and height in page pixels, and `a_size` is the page's full size. Call
// it again after changing either, as `inset` does, because the quad is a computed copy.
platform::Quad quad_of(const AtlasFrame& f) {
  return platform::Quad{static_cast<double>(f.f_quad[0]), static_cast<double>(f.f_quad[1]),
                        static_cast<double>(f.f_quad[2]), static_cast<double>(f.f_quad[3]),
                        static_cast<double>(f.a_size[0]), static_cast<double>(f.a_size[1])};
}

using Job = ImageDb::Job;
using Result = ImageDb::Result;

// The worker: reads and decodes page files; images are made on the main loop.
void worker_body(platform::ChannelPtr<Job> in, platform::ChannelPtr<Result> out) {
  for (;;) {
    std::optional<Job> job = in->demand();
    // An empty file name is the stop mark. It is queued behind the pages, so the pages pushed
    // before it are still worked through.
    if (!job || job->file.empty()) break;
    std::string file = job->folder + "/" + job->file;
    Result r;
    if (!asset_files::is_file(file)) {
      r.kind = Result::Kind::Error;
      r.reason = "Not a file";
      r.file = file;
    } else if (is_compressed_name(job->file)) {
      r.compressed = platform::load_compressed_image_data(file);
      if (r.compressed) {
        r.width = r.compressed->width;
        r.height = r.compressed->height;
      }
    } else {
      r.pixels = platform::ImageData::from_file(file);
      if (r.pixels) {
        r.width = r.pixels->get_width();
        r.height = r.pixels->get_height();
      }
    }
    // Both loaders report failure by an empty result, so one check here covers them. An error
    // names the full path for the log, a success carries the page key under which the image will
    // be stored.
    if (r.kind != Result::Kind::Error) {
      if (!r.pixels && !r.compressed) {
        r.kind = Result::Kind::Error;
        r.reason = "Image could not be loaded";
        r.file = file;
      } else {
        r.kind = Result::Kind::Ok;
        r.key = page_key(job->file);
      }
    }
    // Handed over, not queued: a worker holds at most one decoded page that the main loop has
    // not made an image of, so a main loop slower than its workers never holds every page of
    // the run decoded at once.
    out->supply(std::move(r));
  }
  // A default result is the Done message. Handing it over keeps the thread alive until the main
  // loop has taken it, which is why a thread found stopped before that counts as failed.
  out->supply(Result{});
}

}  // namespace

// Strips the listed endings in one pass and in this order, so "a.pkm.png" becomes "a" but
// "a.png.pkm" becomes "a.png". A name with none of them comes back unchanged. Frames and images
// must both use this key, or a frame would not find its page.
std::string page_key(const std::string& file_name) {
  std::string k = file_name;
  for (const char* ext : {".png", ".jpg", ".pkm", ".astc", ".dds"}) {
    if (ends_with(k, ext)) k.resize(k.size() - std::char_traits<char>::length(ext));
  }
  return k;
}

// The scale is written with six decimals: "ui" at 1.5 gives "ui-1.500000". Scales that agree to
// six decimals therefore share one group, which makes the key stable against tiny rounding
// differences.
std::string group_key(const std::string& name, double ref_scale) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "-%.6f", ref_scale);
  return name + buf;
}

// Cuts `px` pixels off each side of the drawn area and adds them to the trim, so the frame keeps
// its full size. With px 1, a quad of 10, 20, 30, 40 becomes 11, 21, 28, 38 and each trim grows by
// 1.
void AtlasFrame::inset(int px) {
  f_quad[0] += px;
  f_quad[1] += px;
  f_quad[2] -= 2 * px;
  f_quad[3] -= 2 * px;
  trim[0] += px;
  trim[1] += px;
  trim[2] += px;
  trim[3] += px;
  quad = quad_of(*this);
}

ImageDb::Worker::~Worker() {
  // A worker of an abandoned run is told to stop; its last message is taken so it can end.
  if (!thread) return;
  // The worker may be blocked handing over a page, and may have more pages queued before the stop
  // mark. Each turn empties its channel to let it go one step further, so this repeats until the
  // thread has ended.
  while (thread->is_running()) {
    in->push(Job{});
    out->clear();
    std::this_thread::yield();
  }
  thread->wait();
}

// Replacing the whole object also destroys its workers, and each of those waits for its thread, so
// a reset during a load lasts until the pages still queued are worked through.
void ImageDb::reset() {
  *this = ImageDb();
}

uint64_t ImageDb::next_frames_stamp() {
  // Shared by the whole process rather than kept per object, so a stamp is not handed out again
  // after a reset and a holder of an old stamp can tell that the frames differ.
  static uint64_t last = 0;
  return ++last;
}

// Call this after any change to `db_atlas`, so that whoever remembered the previous stamp knows
// its looked-up frames may be stale.
void ImageDb::frames_changed() {
  frames_stamp_ = next_frames_stamp();
}

bool ImageDb::graphics_active() const {
  // An override, when set, wins in both directions: it can report active graphics as inactive and
  // the reverse.
  if (graphics_active_override) return *graphics_active_override;
  return platform::graphics::is_active();
}

// --- registration ----------------------------------------------------------------------------

std::optional<std::vector<std::string>> ImageDb::preload_atlas(double ref_scale,
                                                               const std::string& path,
                                                               const std::string& name) {
  std::string gk = group_key(name, ref_scale);
  log().debug("load atlas: %s,%s", path, gk);
  auto use = atlas_uses.find(gk);
  if (use != atlas_uses.end()) {
    // A further ask for a group adds a use without reading the catalogue again. Two loads need two
    // unloads before anything is dropped.
    use->second += 1;
    log().debug("atlas %s already loaded", name);
    // Pages of its catalogue still held are wanted whole now.
    std::vector<std::string> held;
    // `held_pages` returns its own list, so the entries can be changed while walking it. They stay
    // deferred until their image is made; clearing `held` stops a first draw in the meantime from
    // being reported as unlisted.
    for (const auto& [key, file] : held_pages(gk)) {
      db_images[key].held = false;
      held.push_back(file);
    }
    if (held.empty()) return std::nullopt;
    return held;
  }
  // Counted before the file is read, so a group whose catalogue fails still has a use: a second
  // ask does not try the file again until `unload_atlas` has removed the count.
  atlas_uses[gk] = 1;
  std::string file = path + "/" + name + ".tbl";
  auto text = asset_files::read(file);
  if (!text) {
    log().error("atlas file %s not found for %s/%s", file, path, name);
    return std::nullopt;
  }
  auto table = zcore::read_data_text(*text, file);
  if (!table || !table->is_table()) {
    log().error("atlas file %s could not be read", file);
    return std::nullopt;
  }

  std::map<std::string, AtlasFramePtr> frames;
  std::vector<std::pair<std::string, AtlasFramePtr>> aliases;
  std::vector<std::string> load_set;
  std::set<std::string> load_seen, deferred;
  table->as_table()->for_each([&](const zcore::Value& k, const zcore::Value& row) {
    if (!k.is_string()) return;
    AtlasFramePtr f = frame_from_row(k.as_string(), row, file);
    if (!f) return;
    log().paranoid("loading atlas-frame: %s - %s", f->a_name, k.as_string());
    f->group = gk;
    f->quad = quad_of(*f);
    f->atlas = page_key(f->a_name);
    f->ref_scale = ref_scale;
    // Deferral is declared per frame but acts per page. A page named by both a deferring and a
    // plain row lands in both lists: it gets a deferred entry and is also returned for loading.
    if (f->defer) {
      deferred.insert(f->a_name);
    } else if (load_seen.insert(f->a_name).second) {
      load_set.push_back(f->a_name);
    }
    for (const auto& a : f->alias) aliases.emplace_back(a, f);
    frames[k.as_string()] = std::move(f);
  });
  // Aliases are applied after all rows are read, so the result does not depend on row order; an
  // alias equal to a frame name of this catalogue replaces that frame.
  for (auto& [a, f] : aliases) frames[a] = f;
  // A name already held by another group now answers with this group's record. The other group's
  // own record survives in `group_frames_`, from which `unload_atlas` can bring it back.
  for (const auto& [n, f] : frames) db_atlas[n] = f;
  frames_changed();
  group_frames_[gk] = frames;
  // Rising numbers from 1 record which group was registered last; `unload_atlas` uses them to
  // choose among groups that share a name.
  group_order_[gk] = ++registrations_;
  for (const auto& d : deferred) {
    ImageEntry e;
    e.deferred = true;
    e.file = d;
    e.folder = path;
    db_images[page_key(d)] = e;
  }
  // May be an empty list, when every page is deferred. That differs from nullopt, which means
  // nothing new was registered or the catalogue failed.
  return load_set;
}

// Nothing is read here: the group waits until `queue_load_done` is polled.
void ImageDb::queue_load_atlas(double ref_scale, const std::string& path, const std::string& name) {
  load_queue.push_back(QueuedGroup{ref_scale, path, name});
  log().debug("queued %s/%s-%.6f", path, name, ref_scale);
}

void ImageDb::start_workers() {
  // One worker per page up to the limit, so three pages start three workers and none is idle from
  // the start.
  int n = std::min<int>(static_cast<int>(image_name_queue.size()), _MAX_THREADS);
  if (n == 0) return;
  for (int k = 0; k < n; ++k) {
    auto w = std::make_unique<Worker>();
    w->in = platform::new_channel<Job>();
    w->out = platform::new_channel<Result>();
    w->thread = std::make_unique<platform::Thread>("image_db loader");
    // The thread gets its own references to the channels, so they outlive the Worker record if the
    // thread does.
    w->thread->start([in = w->in, out = w->out] { worker_body(in, out); });
    threads.push_back(std::move(w));
  }
  runs_started_workers.push_back(n);
  last_thread_used = 1;
  // Round robin: worker 1 gets pages 1, 9, 17 of a run of eight workers.
  for (const auto& [file, folder] : image_name_queue) {
    Worker& w = *threads[last_thread_used - 1];
    w.in->push(Job{file, folder});
    w.files.push_back(file);
    // `last_thread_used` counts from 1, hence the index minus 1 above. With three workers it runs
    // 1, 2, 3 and then 3 % 3 + 1 = 1 again.
    last_thread_used = last_thread_used % static_cast<int>(threads.size()) + 1;
  }
  image_name_queue.clear();
  // One stop mark per worker, pushed after all pages are dealt out; pushed earlier, it would end
  // the worker with pages unread.
  for (auto& w : threads) w->in->push(Job{});
}

// One step of the queued load, to be called repeatedly until it returns true. A call registers the
// queued catalogues, starts workers if none run, and turns finished pages into images. A page that
// fails is logged and does not keep the load from finishing.
bool ImageDb::queue_load_done() {
  if (load_queue.empty() && threads.empty() && image_name_queue.empty()) {
    if (queue_load_start_time) {
      log().info("Done loading atlas queue. | time: %s",
                 num(now_seconds() - *queue_load_start_time));
      queue_load_start_time.reset();
    }
    return true;
  }
  if (!queue_load_start_time) queue_load_start_time = now_seconds();
  while (!load_queue.empty()) {
    // Copied, not referenced, because the next line removes the element.
    QueuedGroup g = load_queue.front();
    load_queue.pop_front();
    if (auto pages = preload_atlas(g.ref_scale, g.path, g.name)) {
      for (const auto& p : *pages) {
        if (!g.catalogue_only) {
          image_name_queue.emplace_back(p, g.path);
          continue;
        }
        // A catalogue-only group reads no pages. Its pages become held entries, to be fetched by
        // `load_pages`, by a later full load of the group, or by the first draw with a warning.
        ImageEntry& e = db_images[page_key(p)];
        if (e.image) continue;  // another group's page, already read
        e = ImageEntry{};
        e.deferred = true;
        e.held = true;
        e.file = p;
        e.folder = g.path;
      }
    }
  }
  // Pages of groups queued while workers run wait for them and get workers of their own
  // afterwards: the running workers were already told to quit behind their pages.
  if (threads.empty()) start_workers();

  // Without active graphics no image can be made, so results are left with the workers. Each
  // worker then blocks on its first decoded page until a later call takes it.
  if (!graphics_active()) return false;

  // A frame of the game takes what its workers have decoded and draws on. On a fixed frame step
  // (a headless run) the frame waits for every page: a load then lasts the same frames on any
  // machine, however long its workers take.
  const bool wait = platform::clock::get_fixed_step().has_value();
  // Walks backwards because finished workers are erased on the way: erasing index k moves just the
  // entries already visited.
  for (int k = static_cast<int>(threads.size()) - 1; k >= 0; --k) {
    Worker& w = *threads[k];
    for (bool more = true; more;) {
      // Without a fixed step each worker is looked at once per call, so eight workers yield at
      // most eight pages in a frame. With one, the loop stays on a worker until it is done or has
      // died.
      more = wait;
      if (!w.thread->is_running()) {
        log().error("Thread %s error:%s", k + 1, w.thread->get_error());
        threads.erase(threads.begin() + k);
        break;
      }
      // A wait in short steps, so a worker that died between two looks is seen.
      std::optional<Result> msg = wait ? w.out->demand(0.05) : w.out->pop();
      if (!msg) continue;
      switch (msg->kind) {
        case Result::Kind::Done:
          // Erasing destroys the Worker, which waits for its thread to end. `w` refers to it and
          // must not be used afterwards, so the loop is left at once.
          threads.erase(threads.begin() + k);
          more = false;
          break;
        case Result::Kind::Error:
          log().error("Failed to load image file: %s. Error: %s", msg->file, msg->reason);
          break;
        case Result::Kind::Ok:
          make_page_image(*msg);
          break;
      }
    }
  }
  // Pages may remain although all workers are done, when a group was queued during the run. The
  // next call starts workers for them.
  if (!threads.empty() || !image_name_queue.empty()) return false;

  log().info("Done loading atlas queue. | time: %s", num(now_seconds() - *queue_load_start_time));
  queue_load_start_time.reset();
  image_name_queue.clear();
  // The pages' pixels were freed on this thread but taken from the workers' arenas.
  platform::system::release_free_memory();
  return true;
}

// Tries the driver first and falls back to the CPU for ETC1 data alone; another format the driver
// refuses gives nullptr. `what` serves the log message.
platform::TexturePtr ImageDb::image_from_compressed(const platform::CompressedImageData& data,
                                                    const std::string& what) {
  std::string err;
  platform::ImagePtr img = platform::graphics::new_image(data, &err);
  if (img) return img;
  // Drivers without ETC1 (or ETC2) get the page decoded here.
  if (data.format == platform::CompressedFormat::ETC1) {
    if (auto px = etc1::decode(data.bytes, data.width, data.height)) {
      log().debug("ETC1 page %s decoded on the CPU", what);
      return platform::graphics::new_image(*px, &err);
    }
  }
  return nullptr;
}

// Turns one decoded page into a texture and stores it under its key. `r` is changed: its pixels
// are freed on the way. On failure the existing entry, such as a deferred one, is left as it was.
void ImageDb::make_page_image(Result& r) {
  platform::TexturePtr img;
  bool compressed = static_cast<bool>(r.compressed);
  if (compressed) {
    img = image_from_compressed(*r.compressed, r.key);
  } else if (r.pixels) {
    img = platform::graphics::new_image(*r.pixels);
    // Uploaded: the decoded page goes before its canvas copy is made, so a page is held twice
    // at most (its texture and its canvas), not three times.
    r.pixels.reset();
  }
  if (!img) {
    log().error("Image could not be created: %s", r.key);
    return;
  }
  // A deferred page read on request keeps its file named, so that it may be given back.
  std::string file, folder;
  // Must run before the entry is overwritten below, since the old entry is the sole source of the
  // file and folder here.
  if (auto was = db_images.find(r.key); was != db_images.end() && was->second.deferred) {
    file = was->second.file;
    folder = was->second.folder;
  }
  // Compressed pages skip the canvas, because a copy drawn into one would lose the memory they
  // save.
  if (use_canvas && !compressed) {
    auto canvas = platform::graphics::new_canvas(r.width, r.height);
    if (canvas) {
      // This may run between frames of a game that has its own drawing state, so canvas, colour,
      // blend mode and shader are remembered and put back after the copy.
      auto prev_canvas = platform::graphics::get_canvas();
      auto prev_color = platform::graphics::get_color();
      auto prev_blend = platform::graphics::get_blend_mode();
      auto prev_shader = platform::graphics::get_shader();
      platform::graphics::push();
      platform::graphics::origin();
      platform::graphics::set_canvas(canvas);
      platform::graphics::set_shader(nullptr);
      platform::graphics::set_color(255, 255, 255, 255);
      // Replace writes the page's pixels, alpha included, over the canvas instead of mixing them
      // with what is there; white and no shader keep their values unchanged.
      platform::graphics::set_blend_mode(platform::BlendMode::replace,
                                         platform::BlendAlphaMode::premultiplied);
      platform::graphics::draw(*img, 0, 0);
      platform::graphics::set_blend_mode(prev_blend.first, prev_blend.second);
      platform::graphics::set_canvas(prev_canvas);
      platform::graphics::set_shader(prev_shader);
      platform::graphics::set_color(prev_color);
      platform::graphics::pop();
      log().paranoid(" +++ creating canvas %s", r.key);
      db_images[r.key] = ImageEntry{canvas, r.width, r.height, false, file, folder};
      return;
    }
  }
  log().paranoid(" +++ keeping image %s", r.key);
  db_images[r.key] = ImageEntry{img, r.width, r.height, false, file, folder};
}

// Reads one page on the calling thread and returns it without storing it, so that each caller
// decides what the entry remembers. Needs graphics able to make images.
std::optional<ImageDb::LoadedFile> ImageDb::load_image_file(const std::string& fn,
                                                            const std::string& path) {
  std::string file = path + "/" + fn;
  if (!asset_files::is_file(file)) {
    log().error("not a valid file: %s", file);
    return std::nullopt;
  }
  bool compressed = is_compressed_name(fn);
  // Any other ending is refused without a log line.
  if (!compressed && !ends_with(fn, ".png") && !ends_with(fn, ".jpg")) return std::nullopt;
  log().paranoid("  loading image file %s", file);
  platform::TexturePtr img;
  if (compressed) {
    using platform::CompressedFormat;
    struct Need {
      const char* ext;
      CompressedFormat format;
      const char* message;
    } needs[] = {{".astc", CompressedFormat::ASTC_4x4, "ASTC not supported. Could not load %s"},
                 {".dds", CompressedFormat::DXT3, "DXT3 not supported. Could not load %s"}};
    // ETC1 pages are decoded on the CPU where the driver lacks the format, so no test for it.
    for (const auto& n : needs) {
      if (ends_with(fn, n.ext) && !platform::graphics::is_compressed_format_supported(n.format)) {
        log().error(n.message, file);
        return std::nullopt;
      }
    }
    auto data = platform::load_compressed_image_data(file);
    if (!data) {
      log().error("Compressed image %s could not be loaded", file);
      return std::nullopt;
    }
    img = image_from_compressed(*data, fn);
  } else {
    img = platform::graphics::new_image(file);
  }
  if (!img) {
    log().error("Image %s could not be created", file);
    return std::nullopt;
  }
  return LoadedFile{page_key(fn), img, img->get_width(), img->get_height()};
}

// The blocking way: every page is read before this returns. A page that fails is logged and
// skipped, and the rest still load.
void ImageDb::load_atlas(double ref_scale, const std::string& path, const std::string& name) {
  double start = now_seconds();
  auto pages = preload_atlas(ref_scale, path, name);
  if (!pages) return;
  for (const auto& p : *pages) {
    if (auto f = load_image_file(p, path)) {
      db_images[f->key] = ImageEntry{f->image, f->width, f->height, false, "", ""};
    }
  }
  log().info("Finished loading atlas %s/%s at scale %s (time:%s)", path, name, num(ref_scale),
             num(now_seconds() - start));
}

void ImageDb::load_catalogue(double ref_scale, const std::string& path, const std::string& name) {
  auto pages = preload_atlas(ref_scale, path, name);
  if (!pages) return;
  for (const auto& p : *pages) {
    // Deferred but not held: a first draw reads the page as a matter of course, with a debug line
    // where a held page would give a warning.
    ImageEntry e;
    e.deferred = true;
    e.file = p;
    e.folder = path;
    db_images[page_key(p)] = e;
  }
  log().debug("catalogue of %s/%s at scale %s", path, name, num(ref_scale));
}

// --- unloading -------------------------------------------------------------------------------

void ImageDb::unload_atlas(const std::string& name, double ref_scale) {
  std::string gk = group_key(name, ref_scale);
  auto use = atlas_uses.find(gk);
  if (use == atlas_uses.end()) {
    log().info("atlas %s does not exist", gk);
    return;
  }
  // At a count of 2 this leaves 1 and returns; the next call reaches 0 and goes on to remove the
  // group.
  use->second -= 1;
  if (use->second > 0) {
    log().debug("atlas %s still in use", name);
    return;
  }
  log().debug("unloading atlas %s-%.6f", name, ref_scale);
  atlas_uses.erase(use);

  std::vector<std::string> names;
  std::set<std::string> pages;
  // Looks through `db_atlas`, so a name since taken over by another group is left alone, and
  // images added at run time under this group's key are included.
  for (const auto& [n, f] : db_atlas) {
    if (f->group == gk) {
      names.push_back(n);
      pages.insert(f->atlas);
    }
  }
  for (const auto& p : pages) db_images.erase(p);
  // Erased before the search below, so the group being unloaded cannot be picked as the one to
  // bring a name back.
  group_frames_.erase(gk);
  group_order_.erase(gk);
  frames_changed();
  for (const auto& n : names) {
    db_atlas.erase(n);
    // A name that another loaded group holds too answers again with that group's record
    // (the one registered last among them), instead of vanishing while its group is loaded.
    AtlasFramePtr best;
    // Orders start at 1, so 0 loses to any registered group. If groups 1 and 2 both hold the name
    // and group 3 is unloaded, group 2 answers next.
    uint64_t best_order = 0;
    for (const auto& [g, frames] : group_frames_) {
      auto it = frames.find(n);
      if (it != frames.end() && group_order_[g] > best_order) {
        best = it->second;
        best_order = group_order_[g];
      }
    }
    if (best) db_atlas[n] = best;
  }
  log().debug(" removed #frames:%s #images:%s ", names.size(), pages.size());
  purge_atlas();
}

void ImageDb::purge_atlas() {
  std::set<std::string> used;
  for (const auto& [n, f] : db_atlas) used.insert(f->atlas);
  size_t purged = 0;
  for (auto it = db_images.begin(); it != db_images.end();) {
    // An image that no frame points to goes, whoever stored it. An image meant to outlast the next
    // unload therefore needs a frame in `db_atlas`.
    if (!used.count(it->first)) {
      it = db_images.erase(it);
      ++purged;
    } else {
      ++it;
    }
  }
  log().debug("  purged #images:%s", purged);
}

std::vector<std::pair<std::string, std::string>> ImageDb::held_pages(const std::string& gk) {
  std::vector<std::pair<std::string, std::string>> out;
  auto frames = group_frames_.find(gk);
  if (frames == group_frames_.end()) return out;
  std::set<std::string> seen;
  for (const auto& [n, f] : frames->second) {
    // Many frames share a page, so each page is looked at once. The walk uses the group's own
    // records, which still count where another group has taken over the name.
    if (!seen.insert(f->atlas).second) continue;
    auto it = db_images.find(f->atlas);
    if (it != db_images.end() && it->second.held) out.emplace_back(f->atlas, it->second.file);
  }
  return out;
}

void ImageDb::queue_load_catalogue(double ref_scale, const std::string& path,
                                   const std::string& name) {
  load_queue.push_back(QueuedGroup{ref_scale, path, name, true});
  log().debug("queued the catalogue of %s/%s-%.6f", path, name, ref_scale);
}

// Fetches the waiting pages of a loaded group that hold at least one wanted frame, and blocks
// until they are read. Returns how many were queued, including any that then failed; 0 for an
// unknown group or when nothing waits.
int ImageDb::load_pages(const std::string& name, double ref_scale,
                        const std::function<bool(const std::string& frame)>& wanted) {
  const std::string gk = group_key(name, ref_scale);
  auto frames = group_frames_.find(gk);
  if (frames == group_frames_.end()) return 0;
  std::set<std::string> pages;
  for (const auto& [n, f] : frames->second) {
    // Once a page is chosen its other frames are not put to `wanted`, so the callback must not
    // count on seeing every name.
    if (!pages.count(f->atlas) && wanted(n)) pages.insert(f->atlas);
  }
  // The held pages, and the pages a catalogue marks deferred: both wait for a first draw.
  std::vector<std::string> waiting;
  for (const std::string& key : pages) {
    auto it = db_images.find(key);
    if (it != db_images.end() && it->second.deferred) waiting.push_back(key);
  }
  int queued = 0;
  for (const std::string& key : waiting) {
    ImageEntry& e = db_images[key];
    // The page has now been asked for, so even if it is left to its first draw it will not be
    // reported as unlisted.
    e.held = false;
    if (!graphics_active()) continue;  // left deferred: read when first drawn
    image_name_queue.emplace_back(e.file, e.folder);
    ++queued;
  }
  if (queued == 0) return 0;
  // Read now, on the workers, with the main loop waiting: the caller draws from them next.
  while (!queue_load_done() && graphics_active()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  log().debug("%d waiting pages of %s read", queued, gk);
  return queued;
}

// --- run-time images -------------------------------------------------------------------------

void ImageDb::add_image(const std::string& name, platform::TexturePtr image,
                        const std::string& group, double scale) {
  if (!image) return;
  // The size is taken now because `image` is moved into its entry further down.
  int w = image->get_width(), h = image->get_height();
  auto f = std::make_shared<AtlasFrame>();
  f->size = {w, h};
  f->trim = {0, 0, 0, 0};
  f->a_name = name;
  f->a_size = {w, h};
  f->group = group_key(group, scale);
  // The image is its own page: the quad covers all of it, nothing is trimmed, and frame and page
  // share the name.
  f->quad = platform::Quad{0,
                           0,
                           static_cast<double>(w),
                           static_cast<double>(h),
                           static_cast<double>(w),
                           static_cast<double>(h)};
  f->atlas = name;
  f->ref_scale = scale;
  db_atlas[name] = f;
  frames_changed();
  db_images[name] = ImageEntry{std::move(image), w, h, false, "", ""};
  // Adds a count when the group has none and otherwise leaves it, so ten images added to a fresh
  // group go with a single `unload_atlas`.
  atlas_uses.try_emplace(f->group, 1);
}

void ImageDb::remove_image(const std::string& name) {
  // The group's use count is not touched; it ends with `unload_atlas`.
  db_atlas.erase(name);
  frames_changed();
  db_images.erase(name);
}

// --- lookups ---------------------------------------------------------------------------------

std::optional<ImageRef> ImageDb::i(const std::optional<std::string>& name, bool optional) {
  // Finds a page's image, reading a deferred page on the spot, so a call can stall for one file.
  // Nothing is returned for an unknown name or a page that failed.
  if (name) {
    auto it = db_images.find(*name);
    if (it != db_images.end()) {
      ImageEntry& e = it->second;
      if (e.deferred) {
        // Copied because the entry they live in is overwritten after the load.
        std::string file = e.file, folder = e.folder;
        if (e.held) {
          // Drawn after all: read now (a stall of one page), and said so the list is mended.
          log().warning("page %s is drawn but was not listed: read on its first draw", *name);
        } else {
          log().debug("deferred page %s read on its first draw", *name);
        }
        // What the heap holds free goes back first: the page is read on top of what is in
        // use, not of the churn since the last load. The screen that drew it settles later
        // (its texts fitted): `pages_read_on_draw` tells the director, which trims again then.
        platform::system::release_free_memory();
        auto f = load_image_file(file, folder);
        ++pages_read_on_draw;
        ImageEntry& now = db_images[*name];  // the load may not touch the map, but be safe
        if (!f) {
          now = ImageEntry{};  // failed for good: nothing, silently, from now on
          return std::nullopt;
        }
        // The file stays named: a page read late may be given back (give_back_pages).
        now = ImageEntry{f->image, f->width, f->height, false, file, folder};
        return ImageRef{now.image, now.width, now.height};
      }
      // An entry without image that is not deferred marks a page that failed earlier; it is
      // neither tried again nor logged.
      if (!e.image) return std::nullopt;
      return ImageRef{e.image, e.width, e.height};
    }
  }
  std::string key = name ? *name : "nil";
  // Each unknown name is remembered and logged at most once, which keeps a draw repeated every
  // frame from flooding the log. An optional ask also remembers the name, so a later ask for it
  // stays quiet.
  if (missing_images.insert(key).second && !optional) {
    log().error("Image %s not found in the images db\n%s", key, get_short_stats());
  }
  return std::nullopt;
}

// The lookup without side effects: a deferred page is not read, and nothing is logged or
// remembered.
std::optional<ImageRef> ImageDb::i_if_read(const std::string& name) const {
  auto it = db_images.find(name);
  if (it == db_images.end() || !it->second.image) return std::nullopt;
  return ImageRef{it->second.image, it->second.width, it->second.height};
}

// The frame counterpart of `i`, with its own set of reported names. It touches no page, so a frame
// can be found while its image is still deferred.
AtlasFramePtr ImageDb::s(const std::optional<std::string>& name, bool optional) {
  if (name) {
    auto it = db_atlas.find(*name);
    if (it != db_atlas.end()) return it->second;
  }
  std::string key = name ? *name : "nil";
  if (missing_sprites.insert(key).second && !optional) {
    log().error("Sprite %s was not found in the atlas db.\n%s", key, get_short_stats());
  }
  return nullptr;
}

// --- statistics ------------------------------------------------------------------------------

std::string ImageDb::get_short_stats() const {
  std::string loaded;
  for (const auto& [k, e] : db_images) {
    if (!e.image) continue;
    if (!loaded.empty()) loaded += ", ";
    loaded += k;
  }
  double mb = static_cast<double>(platform::graphics::get_stats().texture_memory) / 1048576.0;
  return "Atlas frames count: " + std::to_string(db_atlas.size()) + "\nLoaded images: " + loaded +
         "\nTexture memory (MB): " + num(mb);
}

std::string ImageDb::get_stats() const {
  std::string s = "Loaded images ------------------\n";
  double mb = 0;
  int images = 0, deferred = 0;
  for (const auto& [k, e] : db_images) {
    if (e.image) {
      s += k + "    " + std::to_string(e.width) + "x" + std::to_string(e.height) + "\n";
      // An estimate at four bytes per pixel: 2048 by 1024 counts as 8 MB. Compressed pages are
      // counted the same way, so the driver's texture memory further down can differ.
      mb += e.width * static_cast<double>(e.height) * 4 / 1048576.0;
      ++images;
    } else if (e.deferred) {
      ++deferred;
    }
  }
  s += "\nAtlas usage---------------------\n";
  for (const auto& [k, n] : atlas_uses) s += k + ":" + std::to_string(n) + "\n";
  s += "\nCounts---------------------\n";
  s += "Total images: " + std::to_string(images) + " (" + num(mb) + " MB)\n";
  s += "Total deferred images: " + std::to_string(deferred) + "\n";
  s += "Total frames: " + std::to_string(db_atlas.size()) + "\n\n";
  auto st = platform::graphics::get_stats();
  s += "Graphics stats ------------------\n";
  s += "drawcalls: " + std::to_string(st.drawcalls) +
       "\ncanvasswitches: " + std::to_string(st.canvas_switches) +
       "\nshaderswitches: " + std::to_string(st.shader_switches) +
       "\nimages: " + std::to_string(st.images) + "\ncanvases: " + std::to_string(st.canvases) +
       "\nfonts: " + std::to_string(st.fonts) +
       "\ntexturememory: " + std::to_string(st.texture_memory) + "\n";
  return s;
}

// Loads whole folders at once, without groups or use counts. Its frames keep an empty group, which
// no group key equals, so `unload_atlas` does not remove them, and their pages stay while the
// frames name them.
void ImageDb::load(double ref_scale, std::vector<std::string> custom_paths) {
  for (const auto& folder : custom_paths) {
    for (const auto& n : asset_files::list(folder)) {
      if (!ends_with(n, ".png") && !ends_with(n, ".jpg")) continue;
      std::string file = folder + "/" + n;
      if (!asset_files::is_file(file)) continue;
      auto img = platform::graphics::new_image(file);
      if (!img) {
        log().error("Image %s could not be created", file);
        continue;
      }
      // Both accepted endings are four characters long, so "hero.png" is stored as "hero".
      db_images[n.substr(0, n.size() - 4)] =
          ImageEntry{img, img->get_width(), img->get_height(), false, "", ""};
    }
  }
  for (const auto& folder : custom_paths) {
    for (const auto& n : asset_files::list(folder)) {
      if (!ends_with(n, ".tbl")) continue;
      auto text = asset_files::read(folder + "/" + n);
      auto table = text ? zcore::read_data_text(*text, n) : std::nullopt;
      if (!table || !table->is_table()) continue;
      std::vector<std::pair<std::string, AtlasFramePtr>> aliases;
      table->as_table()->for_each([&](const zcore::Value& k, const zcore::Value& row) {
        if (!k.is_string()) return;
        AtlasFramePtr f = frame_from_row(k.as_string(), row, n);
        if (!f) return;
        f->quad = quad_of(*f);
        // Must give the same key as the image pass above, which cut the ending off, for the frame
        // to find its page.
        f->atlas =
            ends_with(f->a_name, ".png") ? f->a_name.substr(0, f->a_name.size() - 4) : f->a_name;
        f->ref_scale = ref_scale;
        for (const auto& a : f->alias) aliases.emplace_back(a, f);
        db_atlas[k.as_string()] = f;
      });
      // After the rows, as in `preload_atlas`, so an alias wins over an equal frame name; files
      // listed later win over earlier ones.
      for (auto& [a, f] : aliases) db_atlas[a] = f;
    }
  }
  frames_changed();
  log().debug("finished loading image_db");
}

}  // namespace zframe

/*
 * Turns data tables into playable sounds in three stages that share the maps of `SoundDb`. `init`
 * fills the definitions, groups and limits; `load_group`, a coroutine, deals file names to worker
 * threads over channels and stores the sources they make in `sources`, one pool of copies per
 * file. A request made by `queue` has its options merged at once, then waits until `update` finds
 * it due, after which `play` picks the files and `_play` takes a copy from each pool and lists it
 * in `active_sources`. The order is therefore init, load, queue, update: a sound whose files have
 * no pool is logged and not heard. Gains, stops and the group limits work on `active_sources`,
 * while delays are measured on `ts`, which `update` alone moves on.
 */
#include "all/sound_db.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "lib/zcore/data_reader.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random_generator.h"
#include "platform/clock.h"
#include "platform/thread.h"

sound::SoundDb sound_db;

namespace sound {

namespace {

// The logger is fetched on the first call, not during static initialisation, so it does not depend
// on the order in which global objects are built.
zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("sound_db");
  return l;
}

// The chances, picks and gains of the sounds played. Not the game's generator, which is the
// battle's: the game plays its sounds each frame, so their draws would make a battle depend on
// its frames, not on its seed alone.
zcore::RandomGenerator& chooser() {
  static zcore::RandomGenerator g;
  return g;
}

using platform::audio::Source;
using SourcePtr = std::shared_ptr<Source>;

// A steady clock, so a change of the system time cannot distort the load time it measures. Sound
// delays do not use it; they run on `ts`.
double now_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool is_file(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Table indices start at 1. Entries that are not strings are skipped, so the result can be shorter
// than the table, and a value that is no table gives an empty list.
std::vector<std::string> string_list(const zcore::Value& v) {
  std::vector<std::string> out;
  if (!v.is_table()) return out;
  for (int i = 1; i <= v.length(); ++i) {
    if (v[i].is_string()) out.push_back(v[i].as_string());
  }
  return out;
}

std::optional<double> opt_number(const zcore::Value& v) {
  if (v.is_number()) return v.as_number();
  return std::nullopt;
}

// Keeps "absent" apart from "false": a request with loop = false must switch off a looping
// definition, while one without the field must leave it alone.
std::optional<bool> opt_bool(const zcore::Value& v) {
  if (v.is_nil()) return std::nullopt;
  return v.truthy();
}

// A gain is a number or a {min, max} pair.
void read_gain(const zcore::Value& v, std::optional<double>& gain,
               std::optional<std::pair<double, double>>& range) {
  if (v.is_number()) {
    gain = v.as_number();
  } else if (v.is_table() && v[1].is_number() && v[2].is_number()) {
    // At most one of the two outputs is set. A malformed gain sets neither, and `_play` then uses
    // a volume of 1.
    range = std::make_pair(v[1].as_number(), v[2].as_number());
  }
}

std::optional<zcore::Value> read_table_file(const std::string& file) {
  if (!is_file(file)) {
    log().error("sound definition file %s not found", file);
    return std::nullopt;
  }
  auto v = zcore::read_data_file(file);
  if (!v || !v->is_table()) {
    log().error("sound definition file %s does not yield a table", file);
    return std::nullopt;
  }
  return v;
}

SoundGroup group_from_value(const zcore::Value& v) {
  SoundGroup g;
  g.files = string_list(v["files"]);
  g.sounds = string_list(v["sounds"]);
  g.stream = v["stream"].truthy();
  g.keep = v["keep"].truthy();
  return g;
}

// Messages of the loader workers. A default input message is "QUIT".
struct LoadJob {
  std::string path;
  std::string mode;
  std::string id;
  // An empty path can serve as the mark because `load_group` builds each real path as `files_path`
  // + "/" + name, which is never empty.
  bool quit() const { return path.empty(); }
};

struct LoadResult {
  // Done is the default, so a plain `LoadResult{}` is the end message of a worker.
  enum class Kind { Ok, Error, Done } kind = Kind::Done;
  SourcePtr source;
  std::string id;       // Ok: the file name
  std::string message;  // Error
  std::string path;     // Error
};

// A loader worker: its thread and its two channels.
struct Worker {
  platform::ChannelPtr<LoadJob> in = platform::new_channel<LoadJob>();
  platform::ChannelPtr<LoadResult> out = platform::new_channel<LoadResult>();
  platform::Thread thread{"sound_db loader"};
  ~Worker() {
    // A worker left behind (its group load was dropped) is told to stop and drained.
    while (thread.is_running()) {
      // The empty job ends a worker that waits for input, and clearing `out` takes the Done
      // message that a finishing worker waits to hand over. Both are repeated until the thread has
      // ended, as it may reach either wait at any moment. Jobs queued earlier are still worked off
      // first, so dropping a load can take a while.
      in->push(LoadJob{});
      out->clear();
      std::this_thread::yield();
    }
  }
};

// Answers each job with exactly one Ok or Error result, which `load_group` counts for its
// progress. A file that cannot be loaded is only reported; the worker goes on with the next job.
void loader_body(platform::ChannelPtr<LoadJob> in, platform::ChannelPtr<LoadResult> out) {
  for (;;) {
    std::optional<LoadJob> job = in->demand();
    if (!job || job->quit()) break;
    LoadResult r;
    if (!is_file(job->path)) {
      r.kind = LoadResult::Kind::Error;
      r.message = "Not a file";
      r.path = job->path;
    } else {
      std::string err;
      r.source = Source::create(job->path, platform::audio::source_type_from_name(job->mode), &err);
      if (r.source) {
        r.kind = LoadResult::Kind::Ok;
        r.id = job->id;
      } else {
        r.kind = LoadResult::Kind::Error;
        r.message = err;
        r.path = job->path;
      }
    }
    out->push(std::move(r));
  }
  // Unlike the push above, this waits until the message is taken. The thread thus stays running
  // while results are unread, and `load_group` can treat a stopped thread as a failed one.
  out->supply(LoadResult{});
}

}  // namespace

const std::vector<std::string>& fx_source_groups() {
  // "MUSIC" is left out on purpose of the split: `set_main_gain_music` sets that group by itself.
  static const std::vector<std::string> g = {"BULLETS",  "DEATH",  "EXPLOSIONS", "GUI",       "SFX",
                                             "SPECIALS", "SWORDS", "TAUNTS",     "REFCOUNTED"};
  return g;
}

SoundDefinition SoundDefinition::from_value(const zcore::Value& v) {
  SoundDefinition d;
  d.files = string_list(v["files"]);
  if (v["source_group"].is_string()) d.source_group = v["source_group"].as_string();
  d.mode = v["mode"].string_or("");
  read_gain(v["gain"], d.gain, d.gain_range);
  d.loop = v["loop"].truthy();
  d.delay = opt_number(v["delay"]);
  d.chance = opt_number(v["chance"]);
  if (v["every"].is_number()) d.every = static_cast<int>(v["every"].as_number());
  d.ignore = opt_number(v["ignore"]);
  d.ref_counted = v["ref_counted"].truthy();
  d.interruptible = v["interruptible"].truthy();
  d.stream = v["stream"].truthy();
  d.seek = opt_number(v["seek"]);
  return d;
}

SoundOptions SoundOptions::from_value(const zcore::Value& v) {
  SoundOptions o;
  if (v["files"].is_table()) o.files = string_list(v["files"]);
  if (v["source_group"].is_string()) o.source_group = v["source_group"].as_string();
  if (v["mode"].is_string()) o.mode = v["mode"].as_string();
  read_gain(v["gain"], o.gain, o.gain_range);
  o.loop = opt_bool(v["loop"]);
  o.delay = opt_number(v["delay"]);
  o.chance = opt_number(v["chance"]);
  if (v["every"].is_number()) o.every = static_cast<int>(v["every"].as_number());
  o.ignore = opt_number(v["ignore"]);
  o.ref_counted = opt_bool(v["ref_counted"]);
  o.interruptible = opt_bool(v["interruptible"]);
  o.seek = opt_number(v["seek"]);
  return o;
}

// Works on a copy, so the shared definition stays as loaded. `stream` has no override, since it is
// settled when the file is loaded, before any request exists.
SoundDefinition SoundOptions::apply_to(const SoundDefinition& def) const {
  SoundDefinition d = def;
  if (files) d.files = *files;
  if (source_group) d.source_group = source_group;
  if (mode) d.mode = *mode;
  // A fixed gain and a range exclude each other. `_play` looks at `gain` first, so a definition's
  // fixed gain left in place would hide the range of a request. If the options hold both, the
  // range wins.
  if (gain) {
    d.gain = gain;
    d.gain_range.reset();
  }
  if (gain_range) {
    d.gain_range = gain_range;
    d.gain.reset();
  }
  if (loop) d.loop = *loop;
  if (delay) d.delay = delay;
  if (chance) d.chance = chance;
  if (every) d.every = every;
  if (ignore) d.ignore = ignore;
  if (ref_counted) d.ref_counted = *ref_counted;
  if (interruptible) d.interruptible = *interruptible;
  if (seek) d.seek = seek;
  return d;
}

// --- initialisation --------------------------------------------------------------------------

void SoundDb::reset() {
  // The suspended load goes first: its frame owns the workers, whose destructors wait for their
  // threads to end, and it refers to this object's maps.
  loader_.reset();
  for (auto& [file, pool] : sources) {
    for (auto& s : pool) s->stop();
  }
  *this = SoundDb();
}

bool SoundDb::init(const std::string& folder) {
  // Everything goes back to its defaults here, including group gains and `global_source_mode`, so
  // values set before `init` are lost.
  reset();
  path = folder;
  files_path = folder + "/files";

  // All four files are read before the check, so one failed start logs every file that is missing
  // or bad.
  auto settings = read_table_file(folder + "/settings.tbl");
  auto sounds_v = read_table_file(folder + "/sounds.tbl");
  auto groups_v = read_table_file(folder + "/groups.tbl");
  auto extra_v = read_table_file(folder + "/extra.tbl");
  if (!settings || !sounds_v || !groups_v || !extra_v) {
    log().error("sound_db init failed for %s", folder);
    return false;
  }

  const zcore::Value& sg = (*settings)["source_groups"];
  if (sg.is_table()) {
    sg.as_table()->for_each([&](const zcore::Value& k, const zcore::Value& v) {
      if (!k.is_string()) return;
      SourceGroup g;
      // A group without a numeric limit plays one sound at a time.
      g.max_sources =
          v["max_sources"].is_number() ? static_cast<int>(v["max_sources"].as_number()) : 1;
      source_groups[k.as_string()] = g;
      active_sources[k.as_string()];
    });
  }

  auto read_sounds = [&](const zcore::Value& t) {
    if (!t.is_table()) return;
    t.as_table()->for_each([&](const zcore::Value& k, const zcore::Value& v) {
      if (k.is_string() && v.is_table()) sounds[k.as_string()] = SoundDefinition::from_value(v);
    });
  };
  read_sounds(*sounds_v);
  if (groups_v->is_table()) {
    groups_v->as_table()->for_each([&](const zcore::Value& k, const zcore::Value& v) {
      if (k.is_string() && v.is_table())
        groups[k.as_string()] = std::make_shared<SoundGroup>(group_from_value(v));
    });
  }
  // Read after the main sounds, so an extra sound with an existing id replaces the whole
  // definition; the fields are not merged.
  read_sounds((*extra_v)["sounds"]);
  for (auto& [id, def] : sounds) sound_extras[id] = SoundExtra{};

  const zcore::Value& eg = (*extra_v)["groups"];
  if (eg.is_table()) {
    eg.as_table()->for_each([&](const zcore::Value& k, const zcore::Value& v) {
      if (!k.is_string() || !v.is_table()) return;
      const std::string& name = k.as_string();
      if (v["append"].truthy()) {
        auto it = groups.find(name);
        if (it == groups.end()) {
          log().error("extra group %s appends to a group that does not exist", name);
          return;
        }
        // This changes the shared group object, so names already aliased to it see the added files
        // too.
        auto& files = it->second->files;
        auto add = [&](const std::string& f) {
          if (std::find(files.begin(), files.end(), f) == files.end()) files.push_back(f);
        };
        for (const auto& sid : string_list(v["sounds"])) {
          auto s = sounds.find(sid);
          if (s == sounds.end()) continue;
          // The files are copied into the group's own list, so from here the group's `stream` flag
          // applies to them, not the flag of the sound they came from.
          for (const auto& f : s->second.files) add(f);
        }
        for (const auto& f : string_list(v["files"])) add(f);
      } else if (v["alias"].is_string()) {
        auto it = groups.find(v["alias"].as_string());
        if (it == groups.end()) {
          log().error("extra group %s is an alias of the unknown group %s", name,
                      v["alias"].as_string());
          return;
        }
        // Both names point to one group object, but uses are counted by name: loading both counts
        // each loaded file twice, and each name needs its own unload.
        groups[name] = it->second;
      } else {
        groups[name] = std::make_shared<SoundGroup>(group_from_value(v));
      }
    });
  }
  initialized = true;
  return true;
}

// --- loading ---------------------------------------------------------------------------------

std::vector<SoundDb::FileEntry> SoundDb::group_file_list(const SoundGroup& g) const {
  // Each file counts once per group load, however often the group names it.
  std::vector<FileEntry> list;
  std::set<std::string> seen;
  auto add = [&](const std::string& f, bool stream) {
    // The first mention decides the stream flag. A file in the group's own list keeps the group's
    // flag even if one of its sounds, listed later, asks for another.
    if (seen.insert(f).second) list.push_back({f, stream});
  };
  for (const auto& f : g.files) add(f, g.stream);
  for (const auto& sid : g.sounds) {
    auto it = sounds.find(sid);
    if (it == sounds.end()) {
      log().error("sound %s of a group is not defined", sid);
      continue;
    }
    for (const auto& f : it->second.files) add(f, it->second.stream);
  }
  return list;
}

void SoundDb::queue_load_group(const std::string& name) {
  // Must be read before the push, which makes the queue non-empty. A group added during a load
  // only raises the total; one added when idle starts the counts anew.
  bool idle = load_queue.empty() && !load_queue_current;
  load_queue.push_back(name);
  log().info("queued %s", name);
  groups_total += 1;
  if (idle) {
    progress = 0;
    groups_done = 0;
  }
}

// Runs the current load until it suspends or ends. After an ended group the loop goes straight on
// to the next, so several groups that are already loaded can finish in one call. False is returned
// only when a load has suspended, so the caller has to call again, for instance on the next frame.
bool SoundDb::queue_load_done() {
  for (;;) {
    if (!load_queue_current) {
      if (load_queue.empty()) {
        if (groups_total > 0) log().debug("sound queue loaded");
        progress = 1;
        groups_total = 0;
        return true;
      }
      load_queue_current = load_queue.front();
      load_queue.erase(load_queue.begin());
      loader_ = load_group(*load_queue_current, true);
    }
    bool finished = false;
    try {
      loader_.resume();
      finished = loader_.done();
    } catch (const std::exception& e) {
      std::string trace;
      for (const auto& r : loader_.trace()) trace += "\n  " + r;
      log().error("Error in sound_db load coro: %s%s", e.what(), trace);
      // A load that throws counts as finished, so one bad group cannot hold up the rest of the
      // queue.
      finished = true;
    }
    if (!finished) {
      // The running group adds its own fraction: with 1 of 3 groups done and the second at 0.5,
      // progress is (1 + 0.5) / 3 = 0.5.
      progress = groups_total > 0 ? (groups_done + group_progress) / groups_total : 0.0;
      return false;
    }
    groups_done += 1;
    log().info("group %s done (%d/%d)", *load_queue_current, groups_done, groups_total);
    load_queue_current.reset();
    loader_.reset();
  }
}

// `name` is taken by value because a coroutine keeps its parameters in its frame; a reference
// could dangle after a suspension.
zcore::Co<void> SoundDb::load_group(std::string name, bool yielding) {
  auto git = groups.find(name);
  if (git == groups.end()) {
    log().error("sound group %s not found", name);
    co_return;
  }
  auto use = sounds_uses.find(name);
  if (use != sounds_uses.end()) {
    use->second += 1;
    log().debug("sounds %s already loaded", name);
    co_return;
  }
  // Entered before any file is loaded, so a second request for the group during a suspension only
  // adds a use and starts no second load.
  sounds_uses[name] = 1;
  group_progress = 0;
  double start = now_seconds();
  std::shared_ptr<SoundGroup> group = git->second;  // kept alive across suspensions
  std::vector<FileEntry> files = group_file_list(*group);

  std::vector<std::unique_ptr<Worker>> workers;
  for (int i = 0; i < _MAX_THREADS; ++i) {
    auto w = std::make_unique<Worker>();
    // The thread gets its own copies of the channel pointers and no reference to the `Worker`.
    w->thread.start([in = w->in, out = w->out] { loader_body(in, out); });
    workers.push_back(std::move(w));
  }
  int sent = 0;
  for (const auto& f : files) {
    // `global_source_mode`, when set, overrides the stream flag of every file.
    std::string mode = global_source_mode ? *global_source_mode : (f.stream ? "stream" : "static");
    auto pool = sources.find(f.name);
    // A file already loaded by another group only gains a use here. It is not sent and so does not
    // count towards `sent` or the progress.
    if (pool != sources.end()) {
      source_uses[f.name] += 1;
      continue;
    }
    // Files are dealt out in turn: with 8 workers and 10 files, workers 0 and 1 get two each and
    // the others one.
    Worker& w = *workers[sent % _MAX_THREADS];
    w.in->push(LoadJob{files_path + "/" + f.name, mode, f.name});
    ++sent;
  }
  // Queued behind the real jobs, so each worker answers all its files before it stops. A worker
  // that got no file needs it as well, or it would wait for ever.
  for (auto& w : workers) w->in->push(LoadJob{});

  // On a fixed frame step (a headless run) the frame that resumes the load waits for its files:
  // a group then takes the same frames on any machine, however long its workers take.
  const bool wait = platform::clock::get_fixed_step().has_value();
  int rounds = 0;
  int answered = 0;
  while (!workers.empty()) {
    // Only the first worker is looked at until it is done and removed. Results of the others wait
    // in their channels meanwhile, so progress may stand still and then jump.
    Worker& w = *workers.front();
    if (w.thread.is_running()) {
      // A wait in short steps, so a worker that died between two looks is seen.
      if (auto msg = wait ? w.out->demand(0.05) : w.out->pop()) {
        switch (msg->kind) {
          case LoadResult::Kind::Done:
            workers.erase(workers.begin());
            break;
          case LoadResult::Kind::Error:
            log().error("Failed to create audio source for file: %s. Error: %s", msg->path,
                        msg->message);
            ++answered;
            break;
          case LoadResult::Kind::Ok:
            // While this load was suspended another one may have made the pool. The existing pool
            // is kept, as its copies may be playing, and the new source is dropped.
            if (sources.count(msg->id)) {
              source_uses[msg->id] += 1;  // a file of this group loaded meanwhile
            } else {
              sources[msg->id] = {msg->source};
              source_uses[msg->id] = 1;
            }
            ++answered;
            break;
        }
        // Held at 0.99 until every worker has ended: 3 of 4 answers give 0.75, 4 of 4 give 0.99,
        // and the end of the function sets 1.
        if (sent > 0) group_progress = std::min(0.99, static_cast<double>(answered) / sent);
      }
    } else {
      // A worker ends only after its DONE was taken, so one that ended stopped on an error;
      // the files it had not answered get no pool.
      std::string err = w.thread.get_error();
      log().error("Thread error:%s", err.empty() ? std::string("stopped") : err);
      workers.erase(workers.begin());
    }
    ++rounds;
    // Gives way once in 1000 polls, to the caller's frame or to other threads. With `wait` set,
    // the loop never suspends and the group finishes in a single resume.
    if (!wait && rounds % 1000 == 0) {
      if (yielding) {
        co_await zcore::yield();
      } else {
        std::this_thread::yield();
      }
    }
  }
  log().info("Done loading sounds from group %s - time: %s", name,
             zcore::checked_sprintf("%.4f", now_seconds() - start).value_or("?"));
  group_progress = 1;
}

void SoundDb::load_group_now(const std::string& name) {
  zcore::Co<void> co = load_group(name, false);
  try {
    while (co.resume()) {
    }
  } catch (const std::exception& e) {
    log().error("Error in sound_db load coro: %s", e.what());
  }
}

// Takes one use off a file and drops its pool with the last one. A file that failed to load has no
// pool and is passed over. Entries in `active_sources` share ownership, so a stopped source may
// outlive its pool until the next `update` clears it.
void SoundDb::release_file(const std::string& file) {
  auto pool = sources.find(file);
  if (pool == sources.end()) return;
  for (auto& s : pool->second) s->stop();
  int& uses = source_uses[file];
  uses -= 1;
  if (uses < 1) {
    sources.erase(pool);
    source_uses.erase(file);
  }
}

void SoundDb::unload_group(const std::string& name) {
  auto use = sounds_uses.find(name);
  if (use == sounds_uses.end()) {
    log().error("sound group %s not loaded. cannot unload", name);
    return;
  }
  use->second -= 1;
  if (use->second > 0) {
    log().debug("sound group %s still in use", name);
    return;
  }
  auto git = groups.find(name);
  if (git != groups.end() && git->second->keep) {
    log().debug("sound group %s has keep flag. skipping unload", name);
    // The entry stays with a count of 0, so the next `load_group` finds it, raises it to 1 and
    // loads nothing.
    use->second = 0;
    return;
  }
  sounds_uses.erase(use);
  if (git == groups.end()) return;
  // The list is worked out again from the definitions, so it matches the one counted at load only
  // while `groups` and `sounds` are unchanged.
  for (const auto& f : group_file_list(*git->second)) release_file(f.name);
}

// --- requests --------------------------------------------------------------------------------

void SoundDb::queue(const std::string& id, const SoundOptions* options) {
  if (id.empty()) return;
  auto it = sounds.find(id);
  if (it == sounds.end()) {
    log().error("SOUND WITH ID %s NOT FOUND", id);
    return;
  }
  SoundRequest r;
  r.id = id;
  // Options are merged now, so the caller's `options` need not outlive the call.
  r.options = options ? options->apply_to(it->second) : it->second;
  r.qts = ts;
  request_queue.push_back(std::move(r));
}

void SoundDb::stop(const std::string& id) {
  auto it = sounds.find(id);
  // The definition decides, not the options of a request: a sound made to loop only by its request
  // cannot be stopped by id here.
  if (it == sounds.end() || !(it->second.loop || it->second.interruptible)) {
    log().paranoid("Sound %s not interruptible nor loopable. Ignoring stop request.", id);
    return;
  }
  stop_queue.push_back(StopRequest{id, std::nullopt});
}

void SoundDb::stop_group(const std::string& gid) {
  stop_queue.push_back(StopRequest{std::nullopt, gid});
}

// Takes effect at once, without the stop queue. The counters are cleared so that the next play of
// a counted sound is heard. Requests still queued are kept, and the next `update` removes the
// stopped entries.
void SoundDb::stop_all() {
  platform::audio::stop_all();
  ref_counters.clear();
}

void SoundDb::pause() {
  paused = true;
  for (auto& [gid, list] : active_sources) {
    for (auto& e : list) e.source->pause();
  }
}

void SoundDb::resume() {
  paused = false;
  for (auto& [gid, list] : active_sources) {
    for (auto& e : list) e.source->resume();
  }
}

// Looks only in the source group named by the definition, so a play sent to another group by its
// options is not found. A queued request does not count, and a finished sound still does until the
// next `update`.
bool SoundDb::sound_is_playing(const std::string& id) {
  auto it = sounds.find(id);
  if (it == sounds.end()) {
    log().error("No such sound id: %s", id);
    return false;
  }
  if (!it->second.source_group) return false;
  auto g = active_sources.find(*it->second.source_group);
  if (g == active_sources.end()) return false;
  return std::any_of(g->second.begin(), g->second.end(),
                     [&](const ActiveEntry& e) { return e.id == id; });
}

void SoundDb::set_groups_gains(const std::map<std::string, double>& gains) {
  for (const auto& [gid, gain] : gains) {
    group_gains[gid] = gain;
    auto g = active_sources.find(gid);
    if (g == active_sources.end()) continue;
    // Worked out from `ref_vol`, not from the current volume, so repeated changes do not add up:
    // with a `ref_vol` of 0.8, a gain of 0.5 gives 0.4 and a later gain of 1 gives 0.8 again.
    for (auto& e : g->second) e.source->set_volume(e.ref_vol * gain);
  }
}

void SoundDb::set_main_gain_fx(double gain) {
  std::map<std::string, double> g;
  for (const auto& gid : fx_source_groups()) g[gid] = gain;
  set_groups_gains(g);
}

void SoundDb::set_main_gain_music(double gain) {
  set_groups_gains({{"MUSIC", gain}});
}

// --- the frame step --------------------------------------------------------------------------

void SoundDb::_stop_sources(const StopRequest& req) {
  if (req.id) {
    auto def = sounds.find(*req.id);
    if (def != sounds.end() && def->second.ref_counted) {
      // A stop that was never matched by a play leaves the counter at 0, so the next play
      // is heard.
      int& c = ref_counters[*req.id];
      c = std::max(0, c - 1);
      // Other users still hold the sound: a counter going from 2 to 1 leaves it playing, and only
      // the step to 0 stops it.
      if (c > 0) return;
    }
  }
  for (auto& [gid, list] : active_sources) {
    for (auto& e : list) {
      if ((req.id && e.id == *req.id) || (req.gid && gid == *req.gid)) e.source->stop();
    }
  }
}

void SoundDb::update(double dt) {
  // While paused the clock stands still, so delayed requests do not come due. Requests without a
  // delay still start.
  double new_ts = paused ? ts : ts + dt;

  for (auto it = stop_queue.rbegin(); it != stop_queue.rend(); ++it) {
    const StopRequest& req = *it;
    if (req.id) {
      auto def = sounds.find(*req.id);
      bool counted = def != sounds.end() && def->second.ref_counted;
      if (counted) {
        // A stop queued after a play that has not started yet cancels that play, so a play
        // and its stop in one frame leave the counter as it was.
        auto pending = std::find_if(request_queue.rbegin(), request_queue.rend(),
                                    [&](const SoundRequest& r) { return r.id == *req.id; });
        if (pending != request_queue.rend()) {
          // `pending` is a reverse iterator, whose base lies one element further on; stepping once
          // before taking the base gives the element itself, the newest request of this id.
          request_queue.erase(std::next(pending).base());
          continue;
        }
      }
      _stop_sources(req);
      if (!counted) {
        // An uncounted stop also drops every waiting request of the id, or a delayed play would
        // start after its stop.
        std::erase_if(request_queue, [&](const SoundRequest& r) { return r.id == *req.id; });
      }
    } else {
      _stop_sources(req);
    }
  }
  stop_queue.clear();

  for (auto& [gid, list] : active_sources) {
    // Done before the plays, so finished sounds do not fill their group's limit and cause a
    // running one to be cut.
    std::erase_if(list, [](const ActiveEntry& e) { return e.source->is_stopped(); });
  }

  // Newest first. A play may queue nothing, but take a snapshot anyway: requests queued by
  // code run from here wait for the next update.
  std::vector<SoundRequest> pending;
  pending.swap(request_queue);
  std::vector<SoundRequest> keep;
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
    SoundRequest& r = *it;
    // Queued at `ts` 10 with a delay of 0.5 and frames of 0.25, a request waits at 10.25 and plays
    // at 10.5.
    bool due = !r.options.delay || new_ts - r.qts >= *r.options.delay;
    if (due) {
      play(r);
    } else {
      keep.push_back(std::move(r));
    }
  }
  // The walk above went backwards, so this puts the waiting requests back in the order they were
  // queued, ahead of newer ones.
  std::reverse(keep.begin(), keep.end());
  keep.insert(keep.end(), std::make_move_iterator(request_queue.begin()),
              std::make_move_iterator(request_queue.end()));
  request_queue = std::move(keep);

  ts = new_ts;
}

void SoundDb::play(SoundRequest& request) {
  const SoundDefinition& o = request.options;
  // Comes before all the counters, so a request dropped by chance leaves `every`, the sequence and
  // the reference count untouched.
  if (o.chance && chooser().real() >= *o.chance) return;
  SoundExtra& extra = sound_extras[request.id];
  bool due = true;
  if (o.every && *o.every > 0) {
    // With `every` = 3 the counter runs 0, 1, 2, 0, so the 1st, 4th and 7th requests are due. It
    // moves on even when a later check silences the request.
    due = extra.every_counter == 0;
    extra.every_counter = (extra.every_counter + 1) % *o.every;
  }
  if (o.ignore && ts - extra.last_play_ts < *o.ignore) due = false;
  if (o.ref_counted) {
    int& c = ref_counters[request.id];
    // Counted even when the sound is not due, so that each play is matched by one stop. Only the
    // step from 0 to 1 starts the sound.
    c += 1;
    if (c != 1) due = false;
  }

  std::vector<std::vector<SourcePtr>*> pools;
  auto pool_of = [&](const std::string& f) -> std::vector<SourcePtr>* {
    auto it = sources.find(f);
    return it == sources.end() ? nullptr : &it->second;
  };
  if (!o.files.empty()) {
    if (o.mode == "sequence") {
      int n = static_cast<int>(o.files.size());
      // The clamp is needed because a request may bring a shorter file list than the one the
      // position came from. After the last file the position wraps: with 3 files, 3 % 3 + 1 = 1.
      int pos = std::clamp(extra.sequence, 1, n);
      if (auto* p = pool_of(o.files[pos - 1])) pools.push_back(p);
      extra.sequence = pos % n + 1;
    } else if (o.mode == "random") {
      int pick = chooser().between(1, static_cast<int>(o.files.size()));
      if (auto* p = pool_of(o.files[pick - 1])) pools.push_back(p);
    } else if (o.mode == "concurrent") {
      for (const auto& f : o.files) {
        if (auto* p = pool_of(f)) pools.push_back(p);
      }
    } else {
      if (auto* p = pool_of(o.files.front())) pools.push_back(p);
    }
  }
  if (pools.empty()) {
    log().error("SOUND %s defined but sound sources missing. Missing file during load?",
                request.id);
    return;
  }
  // Checked only after the files are picked, so a silenced request still moves the sequence on and
  // still reports missing sources.
  if (!due) return;
  for (auto* p : pools) _play(request, *p);
  extra.last_play_ts = ts;
}

// Tries three ways in turn: a stopped copy, a new clone, and last a copy that is still playing.
// Clones stay in the pool for reuse, so it grows to the largest number of copies played at once.
SourcePtr SoundDb::get_or_create_source(std::vector<SourcePtr>& pool) {
  for (auto& s : pool) {
    if (s->is_stopped()) return s;
  }
  if (pool.empty()) return nullptr;
  if (SourcePtr c = pool.front()->clone()) {
    pool.push_back(c);
    return c;
  }
  // The device has no source left for another copy (a battle run much faster than its sounds
  // play, or a burst of one sound): the copy nearest its end gives way, as a mixer would.
  SourcePtr nearest;
  double least = 0;
  for (const SourcePtr& s : pool) {
    // A looping copy has no end to be near, so it is never taken. If all copies loop, the result
    // is null and the sound is not played.
    if (s->is_looping()) continue;
    const double left = s->duration() - s->tell();
    if (!nearest || left < least) {
      nearest = s;
      least = left;
    }
  }
  if (!nearest) return nullptr;
  log().debug("no source left for another copy of %s: its copy nearest its end is cut",
              nearest->path());
  // `_play` will list this source again for the new request. With the old entry left in, a stop of
  // the old sound would silence the new one.
  for (auto& [gid, list] : active_sources)
    std::erase_if(list, [&](const auto& a) { return a.source == nearest; });
  nearest->stop();
  return nearest;
}

void SoundDb::_play(const SoundRequest& request, std::vector<SourcePtr>& pool) {
  const SoundDefinition& o = request.options;
  std::string gid = o.source_group.value_or("");
  auto sg = source_groups.find(gid);
  if (sg == source_groups.end()) {
    log().error("SOUND %s group %s not found", request.id, gid);
    return;
  }
  // Besides muting the group, this ensures the list below has at least one entry whenever the
  // limit is reached, so index 0 is valid.
  if (sg->second.max_sources <= 0) {
    log().info("max_sources for %s is 0", gid);
    return;
  }
  auto& list = active_sources[gid];
  if (static_cast<int>(list.size()) >= sg->second.max_sources) {
    size_t victim = 0;
    double least = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      // The sound with the least time left gives way: one of 2.0 s at 0.5 has 1.5 left, one of 3.0
      // s at 2.8 has 0.2, so the second is cut.
      double left = list[i].source->duration() - list[i].source->tell();
      if (i == 0 || left < least) {
        least = left;
        victim = i;
      }
    }
    // Stopped before the entry goes, since the pool still holds the source and it would play on
    // unlisted. Once stopped, it can be reused just below if it belongs to the same pool.
    list[victim].source->stop();
    list.erase(list.begin() + static_cast<long>(victim));
  }
  SourcePtr src = get_or_create_source(pool);
  if (!src) {
    log().error("source:play() failed! source: %s sound_id: %s", "none", request.id);
    return;
  }
  double vol = 1.0;
  if (o.gain) {
    vol = *o.gain;
  } else if (o.gain_range) {
    // A range of {0.5, 1.0} and a draw of 0.4 give 0.5 + 0.5 * 0.4 = 0.7.
    vol = o.gain_range->first + (o.gain_range->second - o.gain_range->first) * chooser().real();
  }
  auto gg = group_gains.find(gid);
  src->set_volume(gg == group_gains.end() ? vol : vol * gg->second);
  // Volume and looping are set on every play, because a reused copy still carries the settings of
  // its previous request.
  src->set_looping(o.loop);
  if (!src->play()) {
    log().error("source:play() failed! source: %s sound_id: %s", src->path(), request.id);
    return;
  }
  if (o.seek) {
    src->seek(*o.seek);
    if (src->is_paused()) src->resume();
  }
  // `vol` is stored without the group gain, which `set_groups_gains` multiplies in again at each
  // change.
  list.push_back(ActiveEntry{request.id, src, vol});
}

}  // namespace sound

/*
 * Keeps two layers of configuration: defaults read from a data file, and remote values that v
 * looks up first. A sync only starts the fetch; when the finished signal reports success,
 * apply_remote_config turns each fetched text into a value, stores it through set and announces
 * the update. Texts pass through a reader that accepts a single literal and runs nothing. init
 * loads the defaults and connects the signal handler, and destroy disconnects it.
 */
#include "all/services/remote_config.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "all/services/platform_services.h"
#include "all/services/platform_services_firebase_rc.h"
#include "all/signals.h"
#include "features_files.h"
#include "features_settings.h"
#include "globals.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/file_read.h"
#include "lib/zcore/lexer.h"
#include "lib/zcore/log.h"
#include "lib/zcore/tables.h"
#include "version.h"

RemoteConfigModule rc;

namespace {

zcore::Logger& log() {
  return RemoteConfigModule::logger();
}

// ---- the literal reader: one value, no names but nil/true/false, no operators, no calls

constexpr int kMaxLiteralDepth = 100;

// A recursive reader with one token of lookahead. value and table start with tok_ on the first
// token of what they read and leave it on the first token after. A failure is nullopt, which
// differs from a nil that was read, a Value holding nil.
class LiteralReader {
 public:
  explicit LiteralReader(std::string_view text) : lex_(text) {}

  std::optional<zcore::Value> read() {
    if (!advance()) return std::nullopt;
    std::optional<zcore::Value> v = value(0);
    // The text must end after the value: "1 2" is refused whole, not read as 1.
    if (!v || tok_.kind != zcore::Tok::End) return std::nullopt;
    return v;
  }

 private:
  bool advance() { return lex_.next(tok_); }

  std::optional<zcore::Value> value(int depth) {
    using zcore::Tok;
    // Bounds the recursion, so deep nesting cannot use up the stack. The outermost value has depth
    // 0: an empty table may be the 101st level, but a value inside it is refused.
    if (depth > kMaxLiteralDepth) return std::nullopt;
    switch (tok_.kind) {
      case Tok::Nil:
        if (!advance()) return std::nullopt;
        return zcore::Value();
      case Tok::True:
      case Tok::False: {
        const bool b = tok_.kind == Tok::True;
        if (!advance()) return std::nullopt;
        return zcore::Value(b);
      }
      case Tok::Number: {
        const double n = tok_.number;
        if (!advance()) return std::nullopt;
        return zcore::Value(n);
      }
      case Tok::Minus: {
        // The minus belongs to a number directly after it: "-5" is read, while a minus before a
        // text, a table or another minus is refused.
        if (!advance() || tok_.kind != Tok::Number) return std::nullopt;
        const double n = -tok_.number;
        if (!advance()) return std::nullopt;
        return zcore::Value(n);
      }
      case Tok::String: {
        // Taken out before advance, which overwrites the token.
        std::string s = tok_.str;
        if (!advance()) return std::nullopt;
        return zcore::Value(std::move(s));
      }
      case Tok::LBrace:
        return table(depth);
      default:
        return std::nullopt;
    }
  }

  // Reads entries of three forms: a key in brackets, a plain name, or a bare value that takes the
  // next index. Only bare values count, so {10, a = 2, 20} gives 1 = 10, a = 2 and 2 = 20.
  std::optional<zcore::Value> table(int depth) {
    using zcore::Tok;
    zcore::Value t = zcore::Value::table();
    int next_index = 1;
    if (!advance()) return std::nullopt;
    while (tok_.kind != Tok::RBrace) {
      if (tok_.kind == Tok::LBracket) {
        if (!advance()) return std::nullopt;
        std::optional<zcore::Value> key = value(depth + 1);
        // The tests run in token order: the closing bracket, then the equals sign, then a step
        // onto the value. A nil key is refused because a table cannot hold one.
        if (!key || key->is_nil() || tok_.kind != Tok::RBracket || !advance() ||
            tok_.kind != Tok::Assign || !advance())
          return std::nullopt;
        std::optional<zcore::Value> v = value(depth + 1);
        if (!v) return std::nullopt;
        t.set(*key, std::move(*v));
      } else if (tok_.kind == Tok::Name) {
        // Copied before advance moves on to the equals sign. A name without one is refused, so
        // {foo} is no table.
        const std::string name(tok_.text);
        if (!advance() || tok_.kind != Tok::Assign || !advance()) return std::nullopt;
        std::optional<zcore::Value> v = value(depth + 1);
        if (!v) return std::nullopt;
        t.set(zcore::Value(name), std::move(*v));
      } else {
        std::optional<zcore::Value> v = value(depth + 1);
        if (!v) return std::nullopt;
        t.set(zcore::Value(next_index++), std::move(*v));
      }
      // One separator may follow the last entry, as in {1, 2,}, but two entries need one between
      // them: {1 2} is refused.
      if (tok_.kind == Tok::Comma || tok_.kind == Tok::Semicolon) {
        if (!advance()) return std::nullopt;
      } else if (tok_.kind != Tok::RBrace) {
        return std::nullopt;
      }
    }
    if (!advance()) return std::nullopt;
    return t;
  }

  zcore::Lexer lex_;
  zcore::Token tok_;
};

std::string replace_prefix(const std::string& sku, const std::string& prefix,
                           const std::string& with) {
  // An empty prefix would match every sku, so it changes nothing. With prefix "com.a" and
  // replacement "com.t", "com.a.gems" becomes "com.t.gems"; a sku that does not match comes back
  // as it was.
  if (prefix.empty() || sku.compare(0, prefix.size(), prefix) != 0) return sku;
  return with + sku.substr(prefix.size());
}

// A test build's store skus: the maker's prefixes become the test bundle id.
void apply_test_bundle(const zcore::Value& defaults, const std::string& test_bundle) {
  std::vector<std::string> prefixes = {build_settings::get("gpiab_sku_prefix"),
                                       build_settings::get("gpiab_sku_prefix_old")};
  // The longer prefix first, so one that holds the other is replaced whole.
  std::sort(prefixes.begin(), prefixes.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  defaults.as_table()->for_each([&](const zcore::Value&, const zcore::Value& v) {
    if (!v.is_table() || !v["skus"].is_table() || !v["skus"]["gpiab"].is_string()) return;
    const std::string sku = v["skus"]["gpiab"].as_string();
    for (const std::string& p : prefixes) {
      const std::string out = replace_prefix(sku, p, test_bundle);
      if (out != sku) {
        // The change goes into the table being walked. Stopping at the first replacement keeps the
        // second prefix from being applied to the new sku.
        v["skus"].set("gpiab", out);
        break;
      }
    }
  });
}

// Comparing addresses proves that the registered provider is the Firebase one, so its own type can
// be returned without a cast. Another provider under this kind counts as none.
platform_services::FirebaseRemoteConfig* remote_service() {
  platform_services::Provider* p = platform_services::registry().service("remoteconfig");
  if (p != &platform_services::firebase_remote_config() || !p->inited) return nullptr;
  return &platform_services::firebase_remote_config();
}

}  // namespace

zcore::Logger& RemoteConfigModule::logger() {
  static zcore::Logger& l = zcore::log::root().child("remote_config");
  return l;
}

std::optional<zcore::Value> read_remote_literal(std::string_view text) {
  return LiteralReader(text).read();
}

std::string RemoteConfigModule::defaults_file() const {
  if (!defaults_file_.empty()) return defaults_file_;
  return features_files::in_tree(VH_PATH_GAME_TARGET + "/data/remote_config_defaults.tbl");
}

std::string RemoteConfigModule::bundle_id() const {
  return bundle_id_.empty() ? std::string(version.bundle_id) : bundle_id_;
}

// Can be called again: both layers start afresh, but the handler is registered once, so a sync is
// not applied twice. The handler holds this, so destroy must run before the object goes away.
void RemoteConfigModule::init() {
  defaults_ = zcore::Value::table();
  remote_.clear();
  reload();
  if (!handler_set_) {
    handler_ = signals::register_handler(SGN_PS_REMOTE_CONFIG_SYNC_FINISHED,
                                         [this](const std::string&, bool success) {
                                           if (success) apply_remote_config();
                                         });
    handler_set_ = true;
  }
}

void RemoteConfigModule::destroy() {
  if (handler_set_) signals::remove(handler_);
  handler_set_ = false;
}

void RemoteConfigModule::clear() {
  destroy();
  defaults_ = zcore::Value::table();
  remote_.clear();
}

// The new table replaces defaults_ only after it has been read and adjusted, so each failure
// leaves the earlier defaults in place. Remote values are kept.
void RemoteConfigModule::reload() {
  const std::string path = defaults_file();
  if (std::error_code ec; !std::filesystem::exists(path, ec)) {
    log().info("error loading %s. File not found", path);
    return;
  }
  zcore::DataEnv env = zcore::DataEnv::with_helpers();
  env.record_origins = false;
  // The data file can name bundle_id and call setting(key), so its defaults can depend on the
  // build.
  env.constants["bundle_id"] = zcore::Value(bundle_id());
  env.functions["setting"] = [](const std::vector<zcore::Value>& args) -> zcore::Value {
    if (args.empty() || !args[0].is_string()) throw std::runtime_error("setting(key) wants a text");
    return zcore::Value(build_settings::get(args[0].as_string()));
  };
  std::string error;
  std::optional<zcore::Value> t = zcore::read_data_file(path, &env, &error);
  if (!t) {
    log().error("error loading %s. Error: %s", path, error);
    return;
  }
  if (!t->is_table()) {
    log().error("error calling %s. Error: %s", path, "the file gives no table");
    return;
  }
  const std::string test_bundle = build_settings::get("test_bundle_id");
  if (!test_bundle.empty() && bundle_id() == test_bundle) apply_test_bundle(*t, test_bundle);
  defaults_ = *t;
  // These values go into the remote layer, so they win over the defaults just loaded until a sync
  // replaces them.
  if (DEBUG) load_debug_file();
}

// A development file of remote texts (key = value, read by the literal reader) that stands for
// a sync's values; it is data, never code.
void RemoteConfigModule::load_debug_file() {
  const char* path = std::getenv("DEBUG_REMOTE_CONFIG_FILE");
  if (!path || !*path) return;
  zcore::FileRead file = zcore::read_file(path);
  std::optional<zcore::Value> t = file.ok() ? read_remote_literal(file.bytes) : std::nullopt;
  if (!t || !t->is_table()) {
    log().error("error loading %s. Error: %s", path, "not a table of literal values");
    return;
  }
  // Entries without a text key, such as list items, are skipped, since remote values are kept by
  // name.
  t->as_table()->for_each([&](const zcore::Value& k, const zcore::Value& v) {
    if (k.is_string()) set(k.as_string(), v);
  });
}

zcore::Value RemoteConfigModule::v(const std::string& key) const {
  // Presence decides, not truth: a remote false still hides the default.
  if (auto it = remote_.find(key); it != remote_.end()) return it->second;
  return defaults_[zcore::Value(key)];
}

// The value is a table from bundle id to address, with "default" for bundles it does not list. A
// value that is not a table gives nil.
zcore::Value RemoteConfigModule::url(const std::string& key) const {
  const zcore::Value map = v(key);
  if (!map.is_table()) return {};
  const zcore::Value& own = map[zcore::Value(bundle_id())];
  return own.is_nil() ? map["default"] : own;
}

// Nil removes the remote value, so the default shows through again; remote_ gets no nil entries
// from here.
void RemoteConfigModule::set(const std::string& key, zcore::Value value) {
  if (value.is_nil())
    remote_.erase(key);
  else
    remote_[key] = std::move(value);
}

void RemoteConfigModule::sync() {
  platform_services::FirebaseRemoteConfig* s = remote_service();
  if (!s) {
    log().debug("PS.services.remoteconfig not available");
    return;
  }
  s->sync();
}

void RemoteConfigModule::apply_remote_config() {
  platform_services::FirebaseRemoteConfig* s = remote_service();
  if (!s) {
    log().debug("PS.services.remoteconfig not available");
    return;
  }
  std::vector<std::string> keys;
  // The default keys come first, then the service's keys that have no default. The search through
  // keys also drops a key the service lists twice.
  for (const zcore::Value& k : defaults_.as_table()->keys())
    if (k.is_string()) keys.push_back(k.as_string());
  for (const std::string& k : s->get_keys())
    if (defaults_[zcore::Value(k)].is_nil() && std::find(keys.begin(), keys.end(), k) == keys.end())
      keys.push_back(k);
  for (const std::string& key : keys) {
    std::optional<std::string> text = s->get_string(key);
    // A key without a fetched text keeps the remote value it had.
    if (!text) continue;
    // A text must be written as a literal: "hello" with its quotes is read, the bare word is not.
    // The text nil reads as nil, and set then removes the remote value.
    std::optional<zcore::Value> value = read_remote_literal(*text);
    if (!value) {
      log().error("error loading remote config string for key:%s value:%s. reactivating default",
                  key, *text);
      // An unreadable text also drops the value of an earlier sync, so v falls back to the
      // default.
      remote_.erase(key);
      continue;
    }
    set(key, *value);
  }
  // Announced after the whole loop, so listeners do not see a half-applied update. It is sent even
  // if some texts were refused.
  log().info("remote config updated");
  signals::emit(SGN_REMOTE_CONFIG_UPDATED);
}

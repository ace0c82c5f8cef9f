// KeptString: an optional text that points at the process's kept copy of it.
//
// Equal texts share one kept copy, made on first use and never freed, so a field that changes
// among a known set of names (a sprite's frame at each animation step) is written as a pointer,
// not copied. Main loop only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace zcore {

// The kept copy of a text: the same reference for equal texts, for the whole process.
inline const std::string& keep_string(std::string_view s) {
  // Nodes of an unordered set never move, so the references stay good as it grows.
  static std::unordered_set<std::string> kept;
  return *kept.emplace(s).first;
}

class KeptString {
 public:
  // A text that is already kept (keep_string's result): taken without a look-up.
  struct Kept {
    const std::string& s;
  };

  KeptString() = default;
  KeptString(std::nullopt_t) {}                                        // NOLINT: implicit
  KeptString(Kept k) : p_(&k.s) {}                                     // NOLINT: implicit
  KeptString(std::string_view s) : p_(&keep_string(s)) {}              // NOLINT: implicit
  KeptString(const std::string& s) : p_(&keep_string(s)) {}            // NOLINT: implicit
  KeptString(const char* s) : p_(&keep_string(s)) {}                   // NOLINT: implicit
  KeptString(const std::optional<std::string>& s)                     // NOLINT: implicit
      : p_(s ? &keep_string(*s) : nullptr) {}

  bool has_value() const { return p_ != nullptr; }
  explicit operator bool() const { return p_ != nullptr; }
  const std::string& operator*() const { return *p_; }
  const std::string* operator->() const { return p_; }
  const std::string& value() const { return *p_; }
  std::string value_or(std::string_view def) const { return p_ ? *p_ : std::string(def); }
  void reset() { p_ = nullptr; }
  std::optional<std::string> optional() const {
    return p_ ? std::optional<std::string>(*p_) : std::nullopt;
  }

  // Unset equals unset; a text equals the same text.
  friend bool operator==(const KeptString& a, const KeptString& b) { return a.p_ == b.p_; }
  friend bool operator==(const KeptString& a, std::string_view b) { return a.p_ && *a.p_ == b; }
  friend bool operator==(const KeptString& a, const std::string& b) {
    return a.p_ && *a.p_ == b;
  }
  friend bool operator==(const KeptString& a, const char* b) {
    return a.p_ && *a.p_ == std::string_view(b);
  }
  friend bool operator==(const KeptString& a, const std::optional<std::string>& b) {
    return a.p_ ? b && *a.p_ == *b : !b;
  }

 private:
  const std::string* p_ = nullptr;
};

}  // namespace zcore

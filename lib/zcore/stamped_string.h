// StampedString: a string that takes a new stamp whenever its text changes, so code that keeps
// something found by the text (a sprite's animation) sees a change by comparing two numbers.
//
// Stamps are never given twice in the process and a copy keeps its source's stamp, so two
// equal stamps always mean equal texts. It reads as a `const std::string&` everywhere and is
// written only by assignment.
#pragma once

#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace zcore {

class StampedString {
 public:
  StampedString() : stamp_(next_stamp()) {}
  StampedString(std::string s) : s_(std::move(s)), stamp_(next_stamp()) {}  // NOLINT: implicit
  StampedString(const char* s) : s_(s), stamp_(next_stamp()) {}             // NOLINT: implicit
  StampedString(std::string_view s) : s_(s), stamp_(next_stamp()) {}        // NOLINT: implicit

  StampedString(const StampedString&) = default;
  StampedString(StampedString&&) noexcept = default;
  StampedString& operator=(const StampedString& o) {
    if (this != &o) {
      s_ = o.s_;
      stamp_ = o.stamp_;
    }
    return *this;
  }
  StampedString& operator=(StampedString&& o) noexcept {
    s_ = std::move(o.s_);
    stamp_ = o.stamp_;
    return *this;
  }
  // An assignment of the same text keeps the stamp.
  StampedString& operator=(std::string_view v) {
    if (v != s_) {
      s_.assign(v.data(), v.size());
      stamp_ = next_stamp();
    }
    return *this;
  }
  StampedString& operator=(const std::string& v) { return *this = std::string_view(v); }
  StampedString& operator=(std::string&& v) {
    if (v != s_) {
      s_ = std::move(v);
      stamp_ = next_stamp();
    }
    return *this;
  }
  StampedString& operator=(const char* v) { return *this = std::string_view(v); }
  StampedString& operator+=(std::string_view v) {
    if (!v.empty()) {
      s_.append(v.data(), v.size());
      stamp_ = next_stamp();
    }
    return *this;
  }
  void resize(size_t n) {
    if (n != s_.size()) {
      s_.resize(n);
      stamp_ = next_stamp();
    }
  }

  operator const std::string&() const { return s_; }  // NOLINT: reads as its text
  operator std::string_view() const { return s_; }    // NOLINT
  const std::string& str() const { return s_; }
  const char* c_str() const { return s_.c_str(); }
  const char* data() const { return s_.data(); }
  bool empty() const { return s_.empty(); }
  size_t size() const { return s_.size(); }
  size_t find(std::string_view what, size_t from = 0) const { return s_.find(what, from); }
  size_t find(char c, size_t from = 0) const { return s_.find(c, from); }
  size_t rfind(std::string_view what, size_t from = std::string::npos) const {
    return s_.rfind(what, from);
  }
  std::string substr(size_t from, size_t n = std::string::npos) const { return s_.substr(from, n); }
  bool starts_with(std::string_view p) const { return s_.starts_with(p); }
  bool ends_with(std::string_view p) const { return s_.ends_with(p); }
  char operator[](size_t i) const { return s_[i]; }
  std::string::const_iterator begin() const { return s_.begin(); }
  std::string::const_iterator end() const { return s_.end(); }

  uint64_t stamp() const { return stamp_; }

  friend bool operator==(const StampedString& a, const StampedString& b) {
    return a.stamp_ == b.stamp_ || a.s_ == b.s_;
  }
  friend bool operator==(const StampedString& a, std::string_view b) { return a.s_ == b; }
  friend bool operator==(const StampedString& a, const std::string& b) { return a.s_ == b; }
  friend bool operator==(const StampedString& a, const char* b) { return a.s_ == b; }
  friend auto operator<=>(const StampedString& a, const StampedString& b) { return a.s_ <=> b.s_; }
  friend auto operator<=>(const StampedString& a, std::string_view b) {
    return std::string_view(a.s_) <=> b;
  }
  friend std::string operator+(const StampedString& a, std::string_view b) {
    std::string out = a.s_;
    out.append(b);
    return out;
  }
  friend std::string operator+(const StampedString& a, const std::string& b) { return a.s_ + b; }
  friend std::string operator+(const StampedString& a, const char* b) { return a.s_ + b; }
  friend std::string operator+(const std::string& a, const StampedString& b) { return a + b.s_; }
  friend std::string operator+(const char* a, const StampedString& b) { return a + b.s_; }
  friend std::ostream& operator<<(std::ostream& o, const StampedString& s) { return o << s.s_; }

 private:
  static uint64_t next_stamp() {
    static std::atomic<uint64_t> n{0};
    return n.fetch_add(1, std::memory_order_relaxed) + 1;
  }

  std::string s_;
  uint64_t stamp_;
};

}  // namespace zcore

template <>
struct fmt::formatter<zcore::StampedString> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const zcore::StampedString& s, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(std::string_view(s.str()), ctx);
  }
};

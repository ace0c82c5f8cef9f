/*
 * Builds the records that pass control between screens and writes them out as log text.
 * ScreenSwitch::describe lets the Describe visitor word whichever arguments are held, and
 * BattleOutcome::to_switch turns a battle's result into such a switch.
 */
#include "all/screen_switch.h"

#include <fmt/printf.h>

ScreenSwitch ScreenSwitch::to(Screen s, ScreenArgs args) {
  ScreenSwitch sw;
  sw.next = s;
  sw.args = std::move(args);
  return sw;
}

namespace {

// std::visit needs an overload for each alternative of ScreenArgs, so a new kind of argument does
// not compile until it has one here. Each non-empty text starts with a comma, ready to be
// appended.
struct Describe {
  std::string operator()(std::monostate) const { return ""; }
  std::string operator()(const BattleRequest& r) const {
    std::string s = fmt::sprintf(", level_idx = %d, level_mode = %d, level_difficulty = %d",
                                 r.level_idx, r.level_mode, r.level_difficulty);
    if (r.level_challenge) s += ", level_challenge = " + r.level_challenge->id;
    return s;
  }
  std::string operator()(const MapArgs& a) const {
    std::string s;
    if (a.show) s += ", show = " + *a.show;
    if (a.level_idx) s += fmt::sprintf(", level_idx = %d", *a.level_idx);
    if (a.slot_idx) s += fmt::sprintf(", slot_idx = %d", *a.slot_idx);
    return s;
  }
  std::string operator()(const ComicArgs& a) const {
    std::string s;
    if (a.number) s += fmt::sprintf(", comic = %d", *a.number);
    if (a.level_idx) s += fmt::sprintf(", level_idx = %d", *a.level_idx);
    return s;
  }
  std::string operator()(const CreditsArgs& a) const { return a.ending ? ", ending" : ""; }
  // The birth month and year are kept out of the text.
  std::string operator()(const ConsentAnswer& a) const {
    return a.simple ? ", simple consent" : ", consent given";
  }
  std::string operator()(const SplashDone&) const { return ", splash done"; }
  std::string operator()(const EditorArgs& a) const {
    std::string s;
    if (a.custom) s += fmt::sprintf(", custom = %d", *a.custom);
    if (!a.texture_size.empty()) s += ", texture_size = " + a.texture_size;
    return s;
  }
};

}  // namespace

std::string ScreenSwitch::describe() const {
  // quit wins over a named screen, and "next" stands for the screen table's choice. A switch to
  // the map with show "shop" reads "{map, show = shop}".
  std::string s = "{" + (quit ? std::string("quit") : next ? screen_names::name(*next) : "next");
  s += std::visit(Describe{}, args);
  if (force_reload) s += ", force_reload";
  if (prevent_loading) s += ", prevent_loading";
  return s + "}";
}

ScreenSwitch BattleOutcome::to_switch() const {
  ScreenSwitch sw;
  sw.next = next;
  // Without show the arguments stay empty, so get<MapArgs>() gives nullptr.
  if (show) sw.args = MapArgs{show, {}, {}};
  return sw;
}

std::string BattleOutcome::describe() const {
  std::string s = next ? screen_names::name(*next) : "the table's next";
  if (show) s += " show " + *show;
  return s;
}

// Scripts, sounds, editor data and HUD interaction.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "all/components/core.h"
#include "lib/zcore/co.h"

// The running `update` coroutine of an entity. An entity owns its coroutine; a copy of the
// entity starts without one. A reset or restart asked for while the coroutine itself is
// running (a script stopping its own entity) takes effect as soon as that resume returns.
class ScriptCo {
 public:
  enum class Result { Suspended, Ended, Failed };

  ScriptCo() = default;
  ScriptCo(const ScriptCo&) {}
  ScriptCo& operator=(const ScriptCo&) {
    reset();
    return *this;
  }
  ~ScriptCo() = default;

  // True while there is a coroutine that has not ended and is not being dropped.
  bool active() const { return co_.valid() && !co_.done() && !drop_; }
  explicit operator bool() const { return active(); }
  bool running() const { return running_; }
  // True while the coroutine is suspended in a pure time wait that still goes on at its clock's
  // present time: a resume now would only suspend it again.
  bool asleep() const { return wake_.still_pending(); }

  // Replaces the coroutine (the old chain is destroyed first).
  void start(zcore::Co<void> co);
  // Destroys the coroutine and its whole chain.
  void reset();
  // Runs the chain until it yields or ends. On Failed, `error` holds the message and the
  // chain of routine names that were running; the coroutine is then finished.
  Result resume(std::string* error = nullptr);
  std::vector<std::string> trace() const { return co_.trace(); }

 private:
  zcore::Co<void> co_;
  zcore::Co<void> next_;  // a restart asked for while running
  zcore::Wake wake_;      // the timed wait the coroutine is in after its last resume
  bool running_ = false;
  bool drop_ = false;
};

// main_script, and editor_script (the same contract, run only in the level editor).
#define MAIN_SCRIPT_FIELDS(F) \
  F(ScriptInsertFn, insert)   \
  F(ScriptUpdateFn, update)   \
  F(ScriptInsertFn, remove)   \
  F(int, runs, 1)             \
  F(ScriptCo, co)             \
  F(ScriptQueueFn, queue)     \
  F(ScriptQueueFn, dequeue)
struct MainScript {
  MAIN_SCRIPT_FIELDS(VH_MEMBER)
  VH_REFLECTED(MainScript)
};

// One sound id or a list of them; data may write a single text.
struct SoundIds : std::vector<std::string> {
  using std::vector<std::string>::vector;
};
using SoundIdMap = std::map<std::string, SoundIds>;

#define SOUND_EVENTS_FIELDS(F)                                   \
  F(bool, mute_on_level_insert, false)                           \
  F(SoundIds, insert)                                            \
  F(SoundIds, remove)                                            \
  F(SoundIds, death)                                             \
  F(SoundIds, death_by_explosion)                                \
  F(SoundIds, new_node)                                          \
  F(SoundIds, change_rally_point)                                \
  F(DeepValue, insert_args)                                      \
  F(DeepValue, remove_args)                                      \
  F(DeepValue, death_args)                                       \
  F(DeepValue, new_node_args)                                    \
  F(SoundIds, remove_stop)                                       \
  /* further keys that templates set and scripts play by name */ \
  F(SoundIds, sell)                                              \
  F(DeepValue, sell_args)                                        \
  F(SoundIds, hit)                                               \
  F(SoundIds, hit_water)                                         \
  F(SoundIds, raise)                                             \
  F(DeepValue, raise_args)                                       \
  F(SoundIds, transform)                                         \
  F(SoundIds, summon)                                            \
  F(SoundIds, travel)                                            \
  F(SoundIds, death_water)                                       \
  F(DeepValue, death_water_args)                                 \
  F(SoundIds, water_splash)                                      \
  F(SoundIds, finish)                                            \
  /* the game's own keys */                                      \
  F(SoundIdMap, more)                                            \
  /* a hero coming back after its death */                       \
  F(SoundIds, respawn)
struct SoundEvents {
  SOUND_EVENTS_FIELDS(VH_MEMBER)
  VH_REFLECTED(SoundEvents)
};

// {property path, PT_* kind, step factor}: a property editable in the level editor.
#define EDITOR_PROP_FIELDS(F) \
  F(std::string, path)        \
  F(int, type, 0)             \
  F(std::optional<double>, factor)
struct EditorProp {
  EDITOR_PROP_FIELDS(VH_MEMBER)
  VH_REFLECTED(EditorProp)
};

#define EDITOR_FIELDS(F)                                                     \
  F(int, game_mode, 0)                                                       \
  F(bool, scaffold, false)                                                   \
  F(std::vector<EditorProp>, props)                                          \
  F(std::optional<int>, device_profile)                                      \
  F(std::vector<std::string>, components)                                    \
  /* property path -> value, applied in the editor */                        \
  F(DeepValue, overrides)                                                    \
  /* fields of single editor templates (defend points, wave flags, flags) */ \
  F(std::optional<int>, exit_id)                                             \
  F(std::optional<int>, path_id)                                             \
  F(std::optional<double>, r)                                                \
  F(std::optional<double>, len)                                              \
  F(std::optional<double>, tag)
struct Editor {
  EDITOR_FIELDS(VH_MEMBER)
  VH_REFLECTED(Editor)
};

#define UI_FIELDS(F)                                  \
  F(bool, can_click, true)                            \
  F(bool, can_select, true)                           \
  F(bool, can_hover, false)                           \
  F(bool, can_drag, false)                            \
  F(std::vector<int>, click_proxies)                  \
  F(Rect, click_rect, Point{-10, -10}, Point{20, 20}) \
  F(bool, hover_active, false)                        \
  F(bool, hover_controller_active, false)             \
  F(DeepValue, args)                                  \
  F(bool, clicked, false)                             \
  F(Attached<void>, alert_view)                       \
  F(double, z, 0)                                     \
  F(bool, has_nav_mesh, false)                        \
  F(zcore::Value, nav_mesh_id)                        \
  F(std::optional<std::string>, hover_sprite_name)    \
  F(std::optional<Point>, hover_sprite_anchor)
struct Ui {
  UI_FIELDS(VH_MEMBER)
  VH_REFLECTED(Ui)
};

// What an entity's info.fn returns: the HUD's info bar, the tower menu and the encyclopedia
// read it.
#define STATS_FIELDS(F)                      \
  F(int, type, 0)                            \
  F(std::optional<double>, hp)               \
  F(std::optional<double>, hp_max)           \
  F(std::optional<double>, damage_min)       \
  F(std::optional<double>, damage_max)       \
  F(std::optional<uint32_t>, damage_type)    \
  F(std::optional<std::string>, damage_icon) \
  F(std::optional<double>, armor)            \
  F(std::optional<double>, magic_armor)      \
  F(std::optional<double>, lives)            \
  F(bool, immune, false)                     \
  F(std::optional<double>, respawn)          \
  F(std::optional<double>, range)            \
  F(std::optional<double>, cooldown)         \
  F(std::optional<std::string>, desc)
struct Stats {
  STATS_FIELDS(VH_MEMBER)
  VH_REFLECTED(Stats)
};

#define INFO_FIELDS(F)                                               \
  F(InfoFn, fn)                                                      \
  F(std::optional<std::string>, portrait)                            \
  F(std::optional<std::string>, hero_portrait)                       \
  F(bool, hero_portrait_always_on, false)                            \
  F(std::optional<std::string>, i18n_key)                            \
  F(std::optional<int>, enc_icon)                                    \
  F(std::optional<std::string>, damage_icon)                         \
  F(std::optional<std::string>, ultimate_icon)                       \
  F(std::optional<std::string>, ultimate_pointer_style)              \
  /* soldiers named at random: key format and the number of names */ \
  F(std::optional<std::string>, random_name_format)                  \
  F(std::optional<int>, random_name_count)                           \
  /* a hero whose pictures change with his death: the HUD's and */    \
  /* the info bar's, alive and dead */                               \
  F(std::optional<std::string>, hero_portrait_alive)                 \
  F(std::optional<std::string>, hero_portrait_dead)                  \
  F(std::optional<std::string>, portrait_alive)                      \
  F(std::optional<std::string>, portrait_dead)
struct Info {
  INFO_FIELDS(VH_MEMBER)
  VH_REFLECTED(Info)
};

#define USER_SELECTION_FIELDS(F)                     \
  F(bool, allowed, false)                            \
  F(std::optional<std::string>, custom_pointer_name) \
  F(bool, ignore_point, false)                       \
  F(bool, in_progress, false)                        \
  F(bool, menu_shown, false)                         \
  F(CanSelectPointFn, can_select_point_fn)           \
  F(std::optional<Point>, new_pos)                   \
  F(DeepValue, arg)
struct UserSelection {
  USER_SELECTION_FIELDS(VH_MEMBER)
  VH_REFLECTED(UserSelection)
};

namespace refl {
template <>
struct Ops<ScriptCo> {
  static TypeOps make();
};
template <>
struct Ops<SoundIds> {
  static TypeOps make();
};
}  // namespace refl

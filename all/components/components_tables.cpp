// The reflection tables of every component and element record, made from their field lists.
#include "all/components/all.h"
#include "all/entity.h"

// Makes the reflection tables of the component records from their field lists, then defines by
// hand the operations of types whose data form differs from their C++ form, such as tween keys, id
// lists, coroutines and entity links. The last part runs an entity's coroutine. There start() and
// reset() may be called by the very script that is running, so they only note the change, and
// resume() carries it out once the script has given control back.
VH_REFLECT(Pos, POS_FIELDS)
VH_REFLECT(Heading, HEADING_FIELDS)
VH_REFLECT(Health, HEALTH_FIELDS)
VH_REFLECT(HealthBarColorSet, HEALTH_BAR_COLORS_FIELDS)
VH_REFLECT(HealthBar, HEALTH_BAR_FIELDS)
VH_REFLECT(Regen, REGEN_FIELDS)
VH_REFLECT(Motion, MOTION_FIELDS)
VH_REFLECT(ForceMotion, FORCE_MOTION_FIELDS)
VH_REFLECT(NavPath, NAV_PATH_FIELDS)
VH_REFLECT(NavRally, NAV_RALLY_FIELDS)
VH_REFLECT(NavGrid, NAV_GRID_FIELDS)
VH_REFLECT(Fade, FADE_FIELDS)
VH_REFLECT(Vis, VIS_FIELDS)
VH_REFLECT(Cloak, CLOAK_FIELDS)
VH_REFLECT(MarkFlags, MARK_FLAGS_FIELDS)

VH_REFLECT(Sprite, SPRITE_FIELDS)
VH_REFLECT(Render, RENDER_FIELDS)
VH_REFLECT(Text, TEXT_FIELDS)
VH_REFLECT(Texts, TEXTS_FIELDS)
VH_REFLECT(ParticleSystem, PARTICLE_SYSTEM_FIELDS)

VH_REFLECT(TweenProp, TWEEN_PROP_FIELDS)
VH_REFLECT(Tween, TWEEN_FIELDS)
VH_REFLECT(Timed, TIMED_FIELDS)
VH_REFLECT(DelayedPlay, DELAYED_PLAY_FIELDS)
VH_REFLECT(Sequence, SEQUENCE_FIELDS)
VH_REFLECT(DelayedSequence, DELAYED_SEQUENCE_FIELDS)
VH_REFLECT(ClickPlay, CLICK_PLAY_FIELDS)

VH_REFLECT(MainScript, MAIN_SCRIPT_FIELDS)
VH_REFLECT(SoundEvents, SOUND_EVENTS_FIELDS)
VH_REFLECT(EditorProp, EDITOR_PROP_FIELDS)
VH_REFLECT(Editor, EDITOR_FIELDS)
VH_REFLECT(Ui, UI_FIELDS)
VH_REFLECT(Stats, STATS_FIELDS)
VH_REFLECT(Info, INFO_FIELDS)
VH_REFLECT(UserSelection, USER_SELECTION_FIELDS)

VH_REFLECT(Attack, ATTACK_FIELDS)
VH_REFLECT(LastAttack, LAST_ATTACK_FIELDS)
VH_REFLECT(Melee, MELEE_FIELDS)
VH_REFLECT(Ranged, RANGED_FIELDS)
VH_REFLECT(AttackSet, ATTACK_SET_FIELDS)
VH_REFLECT(Attacks, ATTACKS_FIELDS)

VH_REFLECT(Damage, DAMAGE_FIELDS)
VH_REFLECT(Bullet, BULLET_FIELDS)
VH_REFLECT(Spell, SPELL_FIELDS)
VH_REFLECT(Aura, AURA_FIELDS)
VH_REFLECT(Modifier, MODIFIER_FIELDS)
VH_REFLECT(Dps, DPS_FIELDS)
VH_REFLECT(Hps, HPS_FIELDS)
VH_REFLECT(ArmorBuff, ARMOR_BUFF_FIELDS)
VH_REFLECT(HealOnKill, HEAL_ON_KILL_FIELDS)
VH_REFLECT(SpeedFactor, SPEED_FACTOR_FIELDS)
VH_REFLECT(Dodge, DODGE_FIELDS)
VH_REFLECT(Pickpocket, PICKPOCKET_FIELDS)
VH_REFLECT(Selfdestruct, SELFDESTRUCT_FIELDS)
VH_REFLECT(TrackKills, TRACK_KILLS_FIELDS)
VH_REFLECT(Damaged, DAMAGED_FIELDS)
VH_REFLECT(TrackDamage, TRACK_DAMAGE_FIELDS)
VH_REFLECT(Revive, REVIVE_FIELDS)
VH_REFLECT(DeathSpawns, DEATH_SPAWNS_FIELDS)

VH_REFLECT(Unit, UNIT_FIELDS)
VH_REFLECT(Tower, TOWER_FIELDS)
VH_REFLECT(TowerHolder, TOWER_HOLDER_FIELDS)
VH_REFLECT(Enemy, ENEMY_FIELDS)
VH_REFLECT(Soldier, SOLDIER_FIELDS)
VH_REFLECT(Reinforcement, REINFORCEMENT_FIELDS)
VH_REFLECT(Lifespan, LIFESPAN_FIELDS)
VH_REFLECT(Barrack, BARRACK_FIELDS)
VH_REFLECT(HeroSkill, HERO_SKILL_FIELDS)
VH_REFLECT(Hero, HERO_FIELDS)
VH_REFLECT(Power, POWER_FIELDS)
VH_REFLECT(UserPower, USER_POWER_FIELDS)
VH_REFLECT_EMPTY(UserItem)

VH_REFLECT(Spawner, SPAWNER_FIELDS)
VH_REFLECT(Graveyard, GRAVEYARD_FIELDS)
VH_REFLECT(IdleFlip, IDLE_FLIP_FIELDS)
VH_REFLECT(Water, WATER_FIELDS)
VH_REFLECT(Cliff, CLIFF_FIELDS)
VH_REFLECT(TunnelPick, TUNNEL_PICK_FIELDS)
VH_REFLECT(Tunnel, TUNNEL_FIELDS)
VH_REFLECT(CountGroup, COUNT_GROUP_FIELDS)
VH_REFLECT(Teleport, TELEPORT_FIELDS)
VH_REFLECT(Transfer, TRANSFER_FIELDS)
VH_REFLECT(Polymorph, POLYMORPH_FIELDS)
VH_REFLECT(TauntSet, TAUNT_SET_FIELDS)
VH_REFLECT(Taunts, TAUNTS_FIELDS)
VH_REFLECT(Moon, MOON_FIELDS)
VH_REFLECT(EndlessFactor, ENDLESS_FACTOR_FIELDS)
VH_REFLECT(Endless, ENDLESS_FIELDS)
VH_REFLECT(Plant, PLANT_FIELDS)
VH_REFLECT_EMPTY(Crystal)

namespace refl {

namespace {
zcore::Value tween_value_get(const TweenValue& t) {
  // The kind is tested before the point is taken out; a value that is neither point nor boolean is
  // read as a number.
  if (t.is_point()) return ops_of<Point>()->get(&std::get<1>(t.v));
  if (t.is_bool()) return zcore::Value(t.boolean());
  return zcore::Value(t.number());
}
// The type of the incoming value decides what the tween value becomes, whatever it held before.
// Nil and text are refused.
bool tween_value_set(TweenValue& t, const zcore::Value& v, std::string* e) {
  if (v.is_number()) {
    t = TweenValue(v.as_number());
  } else if (v.is_bool()) {
    t = TweenValue(v.as_bool());
  } else if (v.is_table()) {
    // Starts from a default Point, so a coordinate missing in the table takes the default and not
    // the one held before.
    Point p;
    if (!ops_of<Point>()->set(&p, v, e)) return false;
    t = TweenValue(p);
  } else {
    return set_error(e, "number, point or boolean", v);
  }
  return true;
}
}  // namespace

TypeOps Ops<TweenValue>::make() {
  return leaf_ops<TweenValue>(
      "tween value",
      [](const void* o) { return tween_value_get(*static_cast<const TweenValue*>(o)); },
      [](void* o, const zcore::Value& v, std::string* e) {
        return tween_value_set(*static_cast<TweenValue*>(o), v, e);
      });
}

// A key reads and writes as {time, value} or {time, value, interpolation}.
TypeOps Ops<TweenKey>::make() {
  return TypeOps{
      "tween key",
      [](const void* o) {
        auto* k = static_cast<const TweenKey*>(o);
        // Built as a list so that the positions match what set and the index operation expect:
        // time at 1, value at 2, interpolation at 3.
        zcore::Value t = zcore::Value::list({k->time, tween_value_get(k->value)});
        if (k->interp) t.push(*k->interp);
        return t;
      },
      [](void* o, const zcore::Value& v, std::string* e) {
        // Only the time is checked here. A missing value, as in {0.5}, is nil and fails in
        // tween_value_set below.
        if (!v.is_table() || !v[1].is_number()) return set_error(e, "{time, value}", v);
        // Filled aside and moved in at the end, so a refused table leaves the old key whole.
        TweenKey k;
        k.time = v[1].as_number();
        if (!tween_value_set(k.value, v[2], e)) return false;
        // The third entry is optional: anything but text there leaves the interpolation at its
        // default and raises no error.
        if (v[3].is_string()) k.interp = v[3].as_string();
        *static_cast<TweenKey*>(o) = std::move(k);
        return true;
      },
      nullptr,
      [](void* o, int i) {
        // Lets a path address one part of a key, so that [2] after a key reaches its value.
        auto* k = static_cast<TweenKey*>(o);
        if (i == 1) return cursor(&k->time);
        if (i == 2) return cursor(&k->value);
        if (i == 3) return cursor(&k->interp);
        return Cursor{};
      },
      nullptr,
  };
}

TypeOps Ops<SpriteIds>::make() {
  // Starts from the operations of a plain list and replaces the name and the setter. Reading is
  // left as it is, so a single index written as 3 reads back as the list {3}.
  TypeOps list = *ops_of<std::vector<int>>();
  list.name = "sprite index or list";
  list.set = [](void* o, const zcore::Value& v, std::string* e) {
    auto* ids = static_cast<SpriteIds*>(o);
    if (v.is_integer()) {
      *ids = SpriteIds{v.int_or(1)};
      return true;
    }
    // The list setter receives an untyped pointer and treats it as a vector, so the pointer is
    // converted to the base class first.
    return ops_of<std::vector<int>>()->set(static_cast<std::vector<int>*>(ids), v, e);
  };
  return list;
}

TypeOps Ops<SoundIds>::make() {
  TypeOps list = *ops_of<std::vector<std::string>>();
  list.name = "sound id or list";
  list.get = [](const void* o) {
    auto* ids = static_cast<const SoundIds*>(o);
    // Reads in the shortest form: nil when empty, plain text for one id, a list for more. The
    // setter below accepts all three, and a list of one comes back as text.
    if (ids->empty()) return zcore::Value();
    if (ids->size() == 1) return zcore::Value(ids->front());
    return ops_of<std::vector<std::string>>()->get(
        static_cast<const std::vector<std::string>*>(ids));
  };
  list.set = [](void* o, const zcore::Value& v, std::string* e) {
    auto* ids = static_cast<SoundIds*>(o);
    if (v.is_nil()) {
      ids->clear();
      return true;
    }
    if (v.is_string()) {
      *ids = SoundIds{v.as_string()};
      return true;
    }
    return ops_of<std::vector<std::string>>()->set(static_cast<std::vector<std::string>*>(ids), v,
                                                   e);
  };
  return list;
}

TypeOps Ops<ScriptCo>::make() {
  return leaf_ops<ScriptCo>(
      "coroutine",
      [](const void* o) {
        // A coroutine has no data form; reading only tells whether one is active, as true or nil.
        return static_cast<const ScriptCo*>(o)->active() ? zcore::Value(true) : zcore::Value();
      },
      [](void* o, const zcore::Value& v, std::string* e) {
        // Data can stop a coroutine by writing nil but cannot start one.
        if (!v.is_nil()) return set_error(e, "nil (a coroutine can only be cleared)", v);
        static_cast<ScriptCo*>(o)->reset();
        return true;
      });
}

TypeOps Ops<Powers>::make() {
  // Powers takes the operations of the map from name to Power, under its own type name for
  // messages.
  TypeOps m = *ops_of<std::map<std::string, Power>>();
  m.name = "powers";
  return m;
}

TypeOps Ops<EntityPtr>::make() {
  return leaf_ops<EntityPtr>(
      "entity",
      [](const void* o) {
        auto* e = static_cast<const EntityPtr*>(o);
        // An entity link reads as the id of the entity, or nil when it is empty.
        return *e ? zcore::Value((*e)->id) : zcore::Value();
      },
      [](void*, const zcore::Value& v, std::string* e) {
        // Each write fails, even one of nil, so links can be changed only from code.
        return set_error(e, "nothing (entities are not set by name)", v);
      });
}

}  // namespace refl

// ---- the entity's coroutine -----------------------------------------------------------------

void ScriptCo::start(zcore::Co<void> co) {
  // The old coroutine's wait must not delay the new one.
  wake_ = zcore::Wake();
  // The script is replacing itself. Assigning co_ now would destroy the frame that is still
  // executing, so the new coroutine waits in next_ and drop_ tells resume() to swap.
  if (running_) {
    next_ = std::move(co);
    drop_ = true;
    return;
  }
  co_ = std::move(co);
  drop_ = false;
}

void ScriptCo::reset() {
  wake_ = zcore::Wake();
  if (running_) {
    // Also cancels a restart asked for earlier in the same run; a start() after this reset puts a
    // new one in its place. The last call wins.
    next_.reset();
    drop_ = true;
    return;
  }
  co_.reset();
  next_.reset();
  drop_ = false;
}

// Runs the coroutine up to its next wait, its end or an exception. Exceptions do not leave this
// function: they become Failed, with the message in error.
ScriptCo::Result ScriptCo::resume(std::string* error) {
  // Also refuses a nested call from within the running script, since a coroutine that is not
  // suspended must not be resumed.
  if (!co_.valid() || co_.done() || running_) return Result::Ended;
  wake_ = zcore::Wake();
  running_ = true;
  Result r = Result::Suspended;
  try {
    r = co_.resume() ? Result::Suspended : Result::Ended;
  } catch (const std::exception& ex) {
    r = Result::Failed;
    if (error) *error = ex.what();
  } catch (...) {
    r = Result::Failed;
    if (error) *error = "unknown error";
  }
  running_ = false;
  // The trace is read before the swap below, which destroys the frames that it describes.
  if (r == Result::Failed && error) {
    std::string t;
    for (const std::string& name : co_.trace()) t += "\n\t" + name;
    if (!t.empty()) *error += "\nstack traceback:" + t;
  }
  // If script A calls start(B), next_ is B and drop_ is set: B moves into co_ and the result is
  // Suspended, even if A ran to its end. After a plain reset() next_ is empty, so co_ becomes
  // empty and the result is Ended.
  if (drop_) {
    // The script stopped or restarted itself: the frame that was running is gone now.
    co_ = std::move(next_);
    next_ = zcore::Co<void>();
    drop_ = false;
    // A failure is still reported when a restart was asked for, although co_ then holds the new
    // coroutine.
    if (r != Result::Failed) r = co_.valid() ? Result::Suspended : Result::Ended;
  }
  // A restarted coroutine has not run yet, so it waits for nothing.
  if (r == Result::Suspended) wake_ = co_.wake();
  return r;
}

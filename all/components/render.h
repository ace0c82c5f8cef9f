// Sprites and drawing: the sprite record, the render component, drawn texts and particle
// emitters.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "all/components/core.h"

// Keyed by animation group; looked up by string_view every tick, hence std::less<>.
using AngleSets = std::map<std::string, std::vector<std::string>, std::less<>>;
using GroupFlags = std::map<std::string, bool, std::less<>>;
using GroupBounds = std::map<std::string, std::vector<double>, std::less<>>;
using GroupDegrees = std::map<std::string, double, std::less<>>;
using IndexFlags = std::map<int, bool>;

// The element record of `render.sprites`. The fields are laid out by use, not by meaning:
// first those every tick's animation step reads for every sprite (one cache line, then the
// animation's names), then those the drawing reads, then those the facing choices read, then
// the rest.
#define SPRITE_FIELDS(F)                                                                \
  /* read by the render system every tick */                                            \
  F(bool, animated, true)                                                               \
  F(bool, loop, true)                                                                   \
  F(bool, hidden, false)                                                                \
  F(bool, sync_flag, false)                                                             \
  F(bool, flip_x, false)                                                                \
  F(bool, flip_y, false)                                                                \
  F(int, runs, 0)                                                                       \
  F(int, frame_idx, 1)                                                                  \
  F(double, ts, 0)                                                                      \
  F(double, time_offset, 0)                                                             \
  F(std::optional<double>, fps)                                                         \
  F(std::optional<int>, sync_idx)                                                       \
  F(std::optional<int>, hide_after_runs)                                                \
  F(zcore::StampedString, name, "idle")                                                 \
  F(std::optional<zcore::StampedString>, prefix)                                        \
  /* an inline animation record played instead of prefix and name */                    \
  F(DeepValue, animation)                                                               \
  /* read by the drawing */                                                             \
  F(double, r, 0)                                                                       \
  F(double, alpha, 255)                                                                 \
  F(double, z, Z_OBJECTS)                                                               \
  F(Point, anchor, 0.5, 0.5)                                                            \
  F(Point, offset)                                                                      \
  F(std::optional<Point>, pos)                                                          \
  F(std::optional<Point>, scale)                                                        \
  F(std::optional<double>, draw_order)                                                  \
  F(std::optional<double>, sort_y)                                                      \
  F(std::optional<double>, sort_y_offset)                                               \
  /* the frame shown, as the last tick left it (a kept name: an animation step stores a   \
     pointer) */                                                                        \
  F(zcore::KeptString, frame_name)                                                      \
  /* the facing choices: animations by direction, and the sector of the last choice */  \
  F(std::optional<AngleSets>, angles)                                                   \
  F(std::optional<int>, _last_quadrant)                                                 \
  F(std::optional<IndexFlags>, angles_flip_horizontal)                                  \
  F(std::optional<GroupFlags>, angles_flip_vertical)                                    \
  F(std::optional<GroupBounds>, angles_custom)                                          \
  F(std::optional<GroupDegrees>, angles_stickiness)                                     \
  F(std::optional<std::string>, group)                                                  \
  F(bool, loop_forced, false)                                                           \
  F(bool, keep_flip_x, false)                                                           \
  F(bool, ignore_start, false)                                                          \
  F(int, hidden_count, 0)                                                               \
  F(std::optional<std::vector<std::string>>, size_names)                                \
  F(std::optional<std::vector<Point>>, size_scales)                                     \
  F(std::optional<std::vector<Point>>, size_anchors)                                    \
  F(std::optional<double>, random_ts)                                                   \
  /* tint and shader */                                                                 \
  F(std::optional<Color>, color)                                                        \
  F(std::optional<std::string>, shader)                                                 \
  F(DeepValue, shader_args)                                                             \
  /* effects that take the target's blood colour into the name; a line's image width */ \
  F(std::optional<bool>, use_blood_color)                                               \
  F(std::optional<double>, _width)                                                      \
  /* the land flips, kept while in water */                                             \
  F(std::optional<GroupFlags>, _orig_angles_flip_vertical)
struct Sprite {
  // VH_MEMBER turns each row of the list into a member, so the row order above is the memory
  // layout of the struct. Moving a row between the groups, or putting a large field among the
  // first ones, changes what shares a cache line in the loop that runs over every sprite. A map
  // type has to go in through an alias such as GroupFlags: the preprocessor splits macro arguments
  // at a comma inside angle brackets, so std::map<std::string, bool> written in a row would arrive
  // as two arguments.
  SPRITE_FIELDS(VH_MEMBER)
  VH_REFLECTED(Sprite)
};

// The rows are joined by backslashes into one logical line, and the last row has none. A note
// between rows has to be a block comment, as in the sprite list, because a line comment would
// swallow the rows joined after it. A new field belongs here as a row: a member written straight
// into the struct would be missing from the list.
#define RENDER_FIELDS(F)          \
  F(std::vector<Sprite>, sprites) \
  F(SystemOwned<RenderFrame>, frames)
// The sprites are held by value in one contiguous vector, in the order they were added. Adding or
// erasing elements can move them, so a pointer or reference to a Sprite must not be kept across a
// change of the vector's size. A new Render has no sprites at all, so code that wants the first
// one has to check for an empty vector.
struct Render {
  // The sprites are declared before the frames, so they are constructed first and destroyed last.
  RENDER_FIELDS(VH_MEMBER)
  VH_REFLECTED(Render)
};

// The element record of `texts.list`.
#define TEXT_FIELDS(F)                              \
  F(std::string, text, "")                          \
  F(Point, size)                                    \
  F(std::string, font, "Comic Book Italic-13")      \
  F(Color, color, 94, 217, 229)                     \
  F(std::string, alignment, "center")               \
  F(std::optional<int>, sprite_id)                  \
  F(bool, debug_bg, false)                          \
  F(std::optional<std::string>, font_name)          \
  F(std::optional<double>, font_size)               \
  F(std::optional<double>, line_height)             \
  F(bool, fit_height, false)                        \
  F(std::optional<std::string>, image_name)         \
  F(std::optional<std::vector<double>>, font_sizes) \
  F(std::optional<std::vector<double>>, line_heights)
// An optional field that was never set is empty, which differs from zero: a line_height of 0 is a
// value, while an empty one means that none was given. Test such a field before reading it, since
// dereferencing an empty optional is undefined behaviour.
struct Text {
  // The values after a field's name are its initial value, and there may be several: color takes
  // 94, 217 and 229 from its row. A font is set from the start, whereas font_name and font_size
  // begin empty, so a reader can tell whether those two were given.
  TEXT_FIELDS(VH_MEMBER)
  VH_REFLECTED(Text)
};

// With a single row the list needs no line continuation; a second row would need a backslash after
// the first.
#define TEXTS_FIELDS(F) F(std::vector<Text>, list)
// The texts are separate elements with their own font, colour and alignment, so changing one
// leaves the others as they were. As with the sprites, growing the list can move its elements.
struct Texts {
  TEXTS_FIELDS(VH_MEMBER)
  VH_REFLECTED(Texts)
};

// The initial values of the vector rows are meant as elements: alphas starts as one element of
// 255, and particle_lifetime as two, 0.9 and 1. They have to reach the vector as a braced list,
// because in parentheses 255 would be a length and give 255 zeros. An optional vector has three
// states to handle: absent, present but empty, and filled.
#define PARTICLE_SYSTEM_FIELDS(F)                       \
  F(std::vector<double>, alphas, 255)                   \
  F(Point, anchor, 0.5, 0.5)                            \
  F(bool, animated, false)                              \
  F(std::optional<double>, animation_fps)               \
  F(bool, cycle_names, false)                           \
  F(std::optional<double>, draw_order)                  \
  F(double, emission_rate, 1)                           \
  F(bool, emit, true)                                   \
  F(std::optional<Point>, emit_area_spread)             \
  F(double, emit_direction, 0)                          \
  F(std::optional<double>, emit_duration)               \
  F(std::optional<Point>, emit_offset)                  \
  F(std::optional<double>, emit_rotation)               \
  F(double, emit_rotation_spread, 0)                    \
  F(std::optional<std::vector<double>>, emit_speed)     \
  F(double, emit_spread, 0)                             \
  F(bool, loop, true)                                   \
  F(std::optional<std::string>, name)                   \
  F(std::optional<std::vector<std::string>>, names)     \
  F(std::vector<double>, particle_lifetime, 0.9, 1)     \
  F(bool, scale_same_aspect, true)                      \
  F(std::optional<std::vector<double>>, scale_var)      \
  F(std::optional<std::vector<double>>, scales_x)       \
  F(std::optional<std::vector<double>>, scales_y)       \
  F(std::optional<double>, sort_y)                      \
  F(std::optional<double>, sort_y_offset)               \
  F(std::optional<std::vector<double>>, sort_y_offsets) \
  F(std::optional<double>, source_lifetime)             \
  F(std::optional<std::vector<double>>, spin)           \
  F(std::optional<int>, track_id)                       \
  F(std::optional<Point>, track_offset)                 \
  F(bool, track_rotation, false)                        \
  F(double, ts_offset, 0)                               \
  F(double, z, Z_BULLET_PARTICLES)                      \
  F(SystemOwned<RenderFrame>, frames)                   \
  F(SystemOwned<Particle>, particles)                   \
  /* written by the particle-system system */           \
  F(std::optional<double>, emit_ts)                     \
  F(std::optional<double>, ts)                          \
  F(std::optional<Point>, last_pos)                     \
  F(std::optional<double>, emit_duration_ts)            \
  F(std::optional<int>, _last_name_idx)
// Settings and running state share this record. The fields the system writes start empty, so an
// emitter that has not yet been stepped can be told from one whose stored time is 0 or whose last
// position is the origin. Giving them plain zero defaults would lose that difference.
struct ParticleSystem {
  // A fresh emitter has emit and loop on and an emission_rate of 1, but neither name nor names is
  // set, so code that picks a picture has to cope with both being absent. Its z starts at
  // Z_BULLET_PARTICLES, where a sprite starts at Z_OBJECTS.
  PARTICLE_SYSTEM_FIELDS(VH_MEMBER)
  VH_REFLECTED(ParticleSystem)
};

// The run's frame rate and the battle's fixed tick, set once at start-up from the start-up
// parameters (main_utils::apply_params) and read everywhere after.
#pragma once

// Frames per second of the run.
extern double DRAW_FPS;
// 1 / DRAW_FPS: the fixed step of the battle simulation, seconds.
extern double TICK_LENGTH;

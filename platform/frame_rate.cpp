/*
 * Defines the two shared rates, starting at 30 and its reciprocal.
 */
#include "platform/frame_rate.h"

double DRAW_FPS = 30;
double TICK_LENGTH = 1.0 / 30;

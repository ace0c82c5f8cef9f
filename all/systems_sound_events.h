// sound_events (seventeenth in the battle order): an entity's insertion and removal sounds.
// At insertion the ids of `sound_events.insert` are queued with `insert_args`; at removal those
// of `remove` with `remove_args`, and then the ids of `remove_stop` are stopped (the sound
// database stops only looping or interruptible sounds). Coming after every system that may
// refuse an insertion, it plays only for entities that were admitted.
#pragma once

#include "all/store.h"

System sound_events_system();

// The systems that decide how entity behaviour runs.
//
// main_script (fourth in the battle order) hands each entity's queue, insertion and removal
// events to the script functions of its `main_script` component and runs its `update` as a
// coroutine resumed once per tick. mod_lifecycle (third, before any script's insertion hook)
// admits or refuses each new modifier against the modifiers already on the same target.
// editor_script is main_script's contract on the `editor_script` component, for the level
// editor.
#pragma once

#include "all/store.h"

System main_script_system();
System mod_lifecycle_system();
System editor_script_system();

// editor_overrides (first of the level editor's systems): at insertion of an entity with
// `editor`, adds the components `editor.components` names (fresh defaults) and writes each
// property path of `editor.overrides` into it, so that, for example, decorations hidden in
// play are visible in the editor. (editor_script, the second, is main_script's contract on
// the `editor_script` component; see systems_script.h.)
#pragma once

#include "all/store.h"

System editor_overrides_system();

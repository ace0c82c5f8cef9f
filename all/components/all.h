// Every component header: for code that walks all components (the entity database, the
// reflection of the Entity). Other code includes only the headers of what it uses.
#pragma once

#include "all/components/attack.h"
#include "all/components/core.h"
#include "all/components/effect.h"
#include "all/components/render.h"
#include "all/components/script.h"
#include "all/components/abilities.h"
#include "all/components/tween.h"
#include "all/components/unit.h"

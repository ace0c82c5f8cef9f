// pops (tenth in the battle order): the comic texts ("POW", "BAM") over the units that hit or
// were hit, made from the damage records the health system has just applied.
//
// A record with a pop list shows one of its pop templates, at its chance and when its result
// has one of its condition bits: over the source when a melee fighter (an enemy or a soldier)
// dealt it, else over the target; a template with `pop_over_target` always goes over the
// target. The pop is tilted by a random whole number of degrees in -21..21 and its tween
// grows and removes it.
#pragma once

#include "all/store.h"

System pops_system();

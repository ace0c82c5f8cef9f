/*
 * Pairs stage names with the addresses of their factories, so what the list hands over is a way to
 * make a stage, not a stage.
 */
#include "vh2/stages/stages.h"

namespace vh2_stages {

void register_all() {
  stage_modules::add("level01", &make_level01);
  stage_modules::add("level02", &make_level02);
  stage_modules::add("level03", &make_level03);
  stage_modules::add("level04", &make_level04);
  stage_modules::add("level05", &make_level05);
  stage_modules::add("level06", &make_level06);
  stage_modules::add("level07", &make_level07);
  stage_modules::add("level08", &make_level08);
  stage_modules::add("level09", &make_level09);
  stage_modules::add("level10", &make_level10);
  stage_modules::add("level11", &make_level11);
  // From here the names leave numeric order: level19 precedes level12, and level15 and level16
  // precede level13, so search the whole list before adding a name.
  stage_modules::add("level19", &make_level19);
  stage_modules::add("level12", &make_level12);
  stage_modules::add("level15", &make_level15);
  stage_modules::add("level16", &make_level16);
  stage_modules::add("level13", &make_level13);
  stage_modules::add("level14", &make_level14);
  stage_modules::add("level22", &make_level22);
  stage_modules::add("level17", &make_level17);
  stage_modules::add("level18", &make_level18);
  stage_modules::add("level20", &make_level20);
  stage_modules::add("level21", &make_level21);
  // Two names share one factory, which takes no arguments, so the name isn't passed to it through
  // its parameters.
  stage_modules::add("level81", &make_endless_stage);
  stage_modules::add("level82", &make_endless_stage);
  stage_modules::add("level99", &make_level99);
}

}  // namespace vh2_stages

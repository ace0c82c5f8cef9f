// texts (fourteenth in the battle order, before render): speech bubbles, taunts and floating
// labels. At insertion every text of `texts.list` is drawn into an image, registered in the
// image database under "text_<id>_<sprite>_<tick>" in the group "temp_game_texts", and shown by
// the text's sprite (which becomes a still frame of that name), so the render frame made in the
// same insertion already shows it. The images are freed at removal; the director drops the
// whole group with the battle screen.
#pragma once

#include "all/store.h"

System texts_system();

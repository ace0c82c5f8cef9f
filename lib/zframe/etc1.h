// CPU decoding of ETC1 pages, for drivers that take neither ETC1 nor ETC2.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/graphics.h"

namespace zframe::etc1 {

// Decodes one 8-byte block into 16 RGBA pixels, row by row.
void decode_block(const uint8_t block[8], uint8_t rgba[64]);

// Decodes ETC1 blocks of a picture of width x height (blocks of 4x4, rows of blocks top to
// bottom) into opaque RGBA pixels; nullptr when the data is too short.
platform::ImageDataPtr decode(std::string_view blocks, int width, int height);

}  // namespace zframe::etc1

// zframe::image_pages: the deferred pages of a group given back after use.
//
// A group's catalogue may mark pages deferred: they are read at their first drawing or when
// `ImageDb::load_pages` wants them. The pictures of a room or a panel that shows now and then
// lie on such pages; once it has closed its pages are given back here and wait again, to be read
// as before the next time. Main loop only.
#pragma once

#include <string>

#include "lib/zframe/image_db.h"

namespace zframe {

// Gives back the read deferred pages of the group (name and scale); the number given back.
int give_back_pages(ImageDb& db, const std::string& name, double ref_scale);

// How many deferred pages of the group are read now.
int read_deferred_pages(const ImageDb& db, const std::string& name, double ref_scale);

}  // namespace zframe

// Content this build does not have yet: the names that the game's data lists as pending
// (vh2/data/pending.tbl, by kind: "template", "script", "screen"; the content checker reads the
// same list). A battle leaves them out with one warning at its start instead of an error at
// every use; a missing name that the list does not hold is still an error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pending_content {

// Whether the list holds the name under that kind. The list is read at the first question.
bool has(std::string_view kind, std::string_view name);

// The list's file: "<base>/<game>/data/pending.tbl" unless set (tests); setting it, or an
// empty text for the default, reads it again at the next question.
std::string file();
void set_file(std::string path);

// The one warning of a battle's start: "content this build does not have yet, left out of
// stage level98: template enemy_bouncer, template hero_alric" (empty for no names).
std::string warning_text(const std::string& stage_name, const std::vector<std::string>& names);

}  // namespace pending_content

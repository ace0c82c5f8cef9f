// The credits rows. The people and firms named here are invented for this game.
#include <fmt/format.h>

#include "all/i18n.h"
#include "all/screens/screen_credits.h"

namespace screen_credits {

namespace {

// Names of the first part's sections, one line each.
const char* const SECTION_NAMES[18] = {
    "Mara Quillfeather\nTobin Ashgrove",
    "Ilse Varrow\nPedro Lanthorn\nKes Dunmore",
    "Ottoline Brisk\nJuniper Hale",
    "Ansel Crowhurst\nRina Tolle\nVasco Merriweather\nLiesl Harrowgate",
    "Bram Oakhollow\nCedra Finch",
    "Hollis Wren\nMina Stroud\nEzio Calloway",
    "Thea Marchbank\nDorian Pell",
    "Wystan Greaves\nNoor Halloway\nFennick Drabble",
    "Perpetua Lark",
    "Caius Thornby\nElodie Sparrowgrass",
    "Gideon Moss\nFlora Ketteridge",
    "Ida Bramblewick\nJosias Fen\nMarguerite Ollery",
    "Tamsin Ruddle",
    "Osric Pennywhistle\nBeatrix Cole",
    "Lorcan Vale\nHester Quince",
    "Anselma Rook\nTeodor Gale\nWinifred Ash\nMilo Brackenridge",
    "Sable Horne\nAugustin Reed",
    "",
};

// A default-built row, with no text and no style, that puts empty space between blocks.
CreditsRow gap() {
  return {};
}
// A text row with no image flag. Several names joined by \n stay together in one row, and an empty
// style leaves the choice of look to whatever draws the rows.
CreditsRow row(std::string text, std::string style = "") {
  return {std::move(text), std::move(style), {}};
}

}  // namespace

// Builds the whole list anew on each call, in display order, so the translated rows carry what
// i18n::_ returns at that moment. A caller that keeps the result has to ask again after a change
// of language.
std::vector<CreditsRow> credits_data() {
  std::vector<CreditsRow> r;
  // An image row: its text is the picture's name, not something to print, and the third field is
  // set here alone.
  r.push_back({"credits_logo", "image", zcore::Value(true)});
  r.push_back(gap());
  // The keys count from 1 with two digits while SECTION_NAMES counts from 0, so i = 7 gives
  // CREDITS_TITLE_07, CREDITS_SUBTITLE_07 and SECTION_NAMES[6]. The bound must match the array's
  // 18 entries.
  for (int i = 1; i <= 18; ++i) {
    r.push_back(row(i18n::_(fmt::format("CREDITS_TITLE_{:02d}", i)), "h1"));
    // Just these three sections have a subtitle key, placed between title and names.
    if (i == 1 || i == 7 || i == 16)
      r.push_back(row(i18n::_(fmt::format("CREDITS_SUBTITLE_{:02d}", i)), "h3"));
    // The last section's body is a translated sentence, not a list of names, so it bypasses
    // SECTION_NAMES.
    if (i == 18)
      r.push_back(row(i18n::_("CREDITS_TEXT_18"), "h3"));
    else
      r.push_back(row(SECTION_NAMES[i - 1]));
    r.push_back(gap());
  }
  r.push_back(gap());
  r.push_back(row("-/-"));
  r.push_back(gap());
  // The phone version's part.
  r.push_back(row("Android/iOS Version", "h1"));
  r.push_back(gap());
  r.push_back(row(fmt::format(fmt::runtime(i18n::_("Produced by %s")), "Lanternfish Works"), "h1"));
  r.push_back(row("Corvin Ashby\nDelphine Marsh\nRuaridh Palk"));
  r.push_back(gap());
  // These headings reuse title keys of the first part, so one translation serves both places.
  const std::pair<const char*, const char*> phone[] = {
      {"CREDITS_TITLE_06", "Yara Pellinore\nSilas Brook"},
      {"CREDITS_TITLE_07", "Imogen Tarrant"},
      {"CREDITS_TITLE_08", "Lucan Ferris\nAda Wynstone"},
      {"CREDITS_TITLE_16", "Quentin Ember\nSoraya Dale"}};
  for (const auto& [key, names] : phone) {
    r.push_back(row(i18n::_(key), "h1"));
    r.push_back(row(names));
    r.push_back(gap());
  }
  r.push_back(row(i18n::_("CREDITS_TITLE_LOCALIZATION"), "h1"));
  for (const char* names :
       {"Tessellate Language Studio", "French: Aurele Bastide, Manon Clery",
        "German: Henrike Wolter, Jost Amsel", "Spanish: Ines Barral, Tomas Llano",
        "Italian: Livia Serra", "Portuguese: Joana Ribas, Caio Mendel",
        "Japanese: Haru Minase, Ren Takeda"})
    r.push_back(row(names));
  // The first field goes through i18n::_ whether it is a key or a plain English heading. The names
  // are separate strings here, so each becomes a row of its own.
  const std::pair<const char*, std::vector<const char*>> others[] = {
      {"Marketing", {"Rosalind Kemp", "Barnaby Swift"}},
      {"Community Manager", {"Petra Lindqvist"}},
      {"Typography", {"Ambrose Letterly", "Clio Serif"}},
      {"CREDITS_TITLE_17", {"Fenella Drum"}}};
  for (const auto& [key, names] : others) {
    r.push_back(row(i18n::_(key), "h1"));
    for (const char* n : names) r.push_back(row(n));
    r.push_back(gap());
  }
  r.push_back(row(i18n::_("CREDITS_TITLE_18"), "h1"));
  for (const char* names :
       {"The scripting runtime and its community", "The framework's chat channel",
        "The game framework", "Odile Farrant", "Ludo Marchetti"})
    r.push_back(row(names));
  r.push_back(gap());
  // The pictograms of the controls, stats and emblems: their set's licence asks for credit.
  r.push_back(row("Icons", "h1"));
  r.push_back(
      row("Game Icons (game-icons.net) by Lorc, Delapouite\nand contributors, "
          "under CC BY 3.0"));
  r.push_back(gap());
  return r;
}

}  // namespace screen_credits

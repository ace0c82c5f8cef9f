// The generated pictures: silhouettes a player tells apart at a glance (a figure by kind and
// size, a tower by its line and level), icons that show what they stand for, nine-slice panels
// with a border and a fill, stage backgrounds painted from the stage's data. Walking, attacking
// and dying frames visibly move. Names and numbers are stamped only when labels are asked for.
#include "tools/assets/draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "tools/assets/icons.h"

namespace assets {

namespace {

constexpr double kPi = 3.14159265358979323846;

uint32_t hash_of(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

Rgba hsv(double h, double s, double v, uint8_t a = 255) {
  h = std::fmod(std::fmod(h, 360.0) + 360.0, 360.0);
  double c = v * s, x = c * (1 - std::abs(std::fmod(h / 60.0, 2) - 1)), m = v - c;
  double r = 0, g = 0, b = 0;
  if (h < 60)
    r = c, g = x;
  else if (h < 120)
    r = x, g = c;
  else if (h < 180)
    g = c, b = x;
  else if (h < 240)
    g = x, b = c;
  else if (h < 300)
    r = x, b = c;
  else
    r = c, b = x;
  auto to8 = [&](double u) {
    return static_cast<uint8_t>(std::lround(std::clamp(u + m, 0.0, 1.0) * 255));
  };
  return Rgba{to8(r), to8(g), to8(b), a};
}

Rgba rgb(int r, int g, int b, int a = 255) {
  return Rgba{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
              static_cast<uint8_t>(a)};
}

Rgba darker(Rgba c, double f) {
  return Rgba{static_cast<uint8_t>(std::min(255.0, c.r * f)),
              static_cast<uint8_t>(std::min(255.0, c.g * f)),
              static_cast<uint8_t>(std::min(255.0, c.b * f)), c.a};
}

Rgba with_alpha(Rgba c, int a) {
  c.a = static_cast<uint8_t>(std::clamp(a, 0, 255));
  return c;
}

bool has(const std::string& s, const char* p) {
  return s.find(p) != std::string::npos;
}

const Rgba kInk = rgb(34, 22, 14);
const Rgba kGold = rgb(250, 196, 40);
const Rgba kGoldDark = rgb(170, 110, 20);
const Rgba kWhite = rgb(255, 255, 255);
const Rgba kRed = rgb(214, 36, 36);
const Rgba kSteel = rgb(170, 178, 190);
const Rgba kWood = rgb(140, 90, 48);
const Rgba kWoodDark = rgb(96, 60, 30);
const Rgba kStone = rgb(150, 146, 140);
const Rgba kStoneDark = rgb(104, 100, 96);

// The regions' colours of their enemies (the hue the family's name shifts a little).
double region_enemy_hue(const std::string& region) {
  if (region == "jungle") return 28;
  if (region == "underground") return 275;
  if (region == "beach") return 185;
  if (region == "halloween") return 295;
  return 4;  // desert and the commons: red
}

struct Motion {
  double bob = 0;    // vertical offset, fraction of height
  double swing = 0;  // limb swing angle
  double lean = 0;   // body rotation
  double reach = 0;  // attacking limb reach 0..1
  double sink = 0;   // death: 0 standing .. 1 lying
  double flap = 0;   // wing angle
  double shift = 0;  // horizontal step
  uint8_t alpha = 255;
};

Motion motion_of(const Pose& p) {
  Motion m;
  const std::string& a = p.action;
  double t = p.phase;
  if (has(a, "walk") || has(a, "run") || has(a, "flying") || has(a, "move") || a == "away") {
    double w = std::sin(t * 2 * kPi * 2);
    m.swing = 0.7 * w;
    m.bob = 0.05 * std::abs(w);
    m.shift = 0.03 * std::sin(t * 2 * kPi);
    m.flap = 0.9 * w;
  } else if (has(a, "attack") || has(a, "shoot") || has(a, "cast") || has(a, "special") ||
             has(a, "poison") || has(a, "throw") || has(a, "summon") || has(a, "heal")) {
    m.reach = std::sin(std::min(1.0, t * 1.4) * kPi);
    m.lean = 0.3 * m.reach;
    m.flap = 0.5 * std::sin(t * 2 * kPi);
  } else if (has(a, "death") || has(a, "die") || has(a, "drop")) {
    m.sink = std::min(1.0, t * 1.5);
    m.lean = -1.45 * m.sink;
    m.alpha = static_cast<uint8_t>(255 - 200 * std::clamp((t - 0.4) / 0.6, 0.0, 1.0));
  } else {  // idle and anything else: a slow breath
    m.bob = 0.02 * std::sin(t * 2 * kPi);
    m.flap = 0.3 * std::sin(t * 2 * kPi);
  }
  return m;
}

void stamp_label(Image& img, const std::string& text, int cx, int cy) {
  if (text.empty() || img.w < 8 || img.h < 7) return;
  int scale = std::clamp(img.h / 40, 1, 4);
  while (scale > 1 && text_width(text, scale) > img.w - 2) --scale;
  int tw = text_width(text, scale), th = 5 * scale;
  int x = std::clamp(cx - tw / 2, 1, std::max(1, img.w - tw - 1));
  int y = std::clamp(cy - th / 2, 1, std::max(1, img.h - th - 1));
  for (int yy = y - 1; yy < y + th + 1; ++yy)
    for (int xx = x - 1; xx < x + tw + 1; ++xx) img.blend(xx, yy, Rgba{0, 0, 0, 150});
  draw_text(img, x, y, text, scale, kWhite);
}

// ---- figures --------------------------------------------------------------------------------
// Drawn in a unit space: x -0.5..0.5, y 0 (top) .. 1 (feet).

struct Look {
  Rgba body, dark, accent, skin;
  int size = 0;      // 0 ordinary, 1 big, 2 boss
  std::string side;  // enemy, soldier, hero
  bool bow = false, staff = false, shield = false, helmet = false, cape = false, horns = false;
  std::string mark;  // a hero's own mark: "stone", "staff", "wings", "hat", "voodoo", "bull",
                     // "monkey" (none: "")
};

// The heroes the game has, by the number of their HUD button, of their info-bar portrait and of
// their hero-room portraits (the room's `icon_idx`; 0 for a hero the room never shows), so that a
// hero wears the same colour on the field, in the HUD, in the info bar and in the room. A hero
// that lies dead as a ghost shows other pictures meanwhile (its HUD button's and its info bar's
// numbers then), drawn in its colour and mark, pale as a ghost.
struct HeroArt {
  const char* family;
  int button, info, room = 0;
  int dead_button = 0, dead_info = 0;
};
constexpr HeroArt kHeroes[] = {
    {"hero_alric", 1, 1, 1},   {"hero_mirage", 2, 2, 2},       {"soldier_mirage_illusion", 2, 2},
    {"hero_dwarf", 10, 13},    {"hero_steam_frigate", 11, 14}, {"hero_vampiress", 17, 20},
    {"hero_crab", 12, 15, 10},     {"hero_crabman", 12, 15},  // the crab's first sheet
    // The beastmaster and his animals, the alien, the monk and Van Helsing.
    {"hero_beastmaster", 3, 3, 3}, {"beastmaster_", 3, 10}, {"decal_rhino", 3, 10},
    {"decal_falcon", 3, 11},       {"hero_alien", 7, 7, 7},  {"alien_", 7, 0},
    {"hero_monk", 13, 16, 11},     {"hero_vanhelsing", 14, 17, 12, 15, 18},
    // The giant, the priest, the wizard and the pirate.
    {"hero_giant", 8, 8, 8},       {"hero_priest", 5, 5, 5},  {"hero_wizard", 6, 6, 6},
    {"hero_pirate", 4, 4, 4},
    // The voodoo witch.
    {"hero_voodoo_witch", 19, 23, 15},
    // The dragon.
    {"hero_dragon", 9, 9, 9},
    // The minotaur and the monkey god (with his cloud's shadow and particles).
    {"hero_minotaur", 18, 22, 14}, {"hero_monkey_god", 20, 24, 16}, {"hero_monkeyGod_", 20, 0},
    // The dracolich and its golem.
    {"hero_dracolich", 16, 19, 13}, {"soldier_dracolich_golem", 16, 21}};

// The giant's stone bulk, the wizard's staff, the priest's wings, the pirate's hat, the voodoo
// witch's feathered skull, the minotaur's bull head, the monkey god's golden fur, the
// dracolich's bones, the beastmaster's wolf pelt, the alien's green head, the monk's shaven head
// and beads and Van Helsing's wide hat and coat, by their button numbers, so that each is told
// from Alric and the others by more than its colour.
std::string hero_mark(int button) {
  switch (button) {
    case 8:
      return "stone";
    case 6:
      return "staff";
    case 5:
      return "wings";
    case 4:
      return "hat";
    case 19:
      return "voodoo";
    case 18:
      return "bull";
    case 20:
      return "monkey";
    case 16:
      return "bones";
    case 3:
      return "pelt";
    case 7:
      return "alien";
    case 13:
      return "monk";
    case 14:
      return "hunter";
    case 17:
      return "vampire";
    default:
      return "";
  }
}

// Puts a hero's mark on its look.
void apply_hero_mark(Look& k, int button) {
  k.mark = hero_mark(button);
  if (k.mark == "stone") {
    k.skin = rgb(150, 146, 140);
    k.size = std::max(k.size, 1);
    k.helmet = false;
  }
  if (k.mark == "staff") k.staff = true;
  if (k.mark == "hat") k.helmet = k.horns = false;
  if (k.mark == "voodoo") {  // the voodoo witch: violet robes, a staff, a feathered skull
    k.body = rgb(112, 44, 140);
    k.accent = rgb(60, 200, 90);
    k.staff = true;
    k.helmet = k.horns = k.cape = false;
  }
  if (k.mark == "bull") {  // the minotaur: a big brown bull with great horns, no helmet
    k.skin = rgb(120, 78, 48);
    k.size = std::max(k.size, 1);
    k.helmet = k.cape = false;
    k.horns = true;
  }
  if (k.mark == "pelt" || k.mark == "monk" || k.mark == "hunter") k.helmet = k.horns = false;
  // Van Helsing in a long brown leather coat: blue, he passed for the beastmaster at a glance.
  if (k.mark == "hunter") k.body = rgb(104, 70, 46);
  if (k.mark == "monk") k.cape = false;
  if (k.mark == "alien") {  // the alien: pale green, no helmet, cape or horns
    k.skin = rgb(150, 210, 140);
    k.helmet = k.horns = k.cape = false;
  }
  if (k.mark == "vampire") {  // the vampiress: pale, in black with a crimson cape, bareheaded
    k.body = rgb(44, 22, 40);
    k.accent = rgb(196, 24, 48);
    k.skin = rgb(238, 228, 232);
    k.helmet = k.horns = false;
  }
  if (k.mark == "monkey") {  // the monkey god: golden fur, a red robe, his pole
    k.skin = rgb(214, 170, 72);
    k.body = rgb(190, 40, 36);
    k.staff = true;
    k.helmet = k.horns = k.cape = false;
  }
}

Rgba hero_colour(int button) {
  return hsv(button * 67.0, 0.7, 0.85);
}

// Whether the family is the table's: a name ending in "_" is the start of its companions'
// families ("beastmaster_"), any other the hero's own family or the start of one of its sets
// ("hero_vanhelsing" and "hero_vanhelsing_ghost", never "hero_monk" for "hero_monkey_god").
bool hero_family_of(const std::string& family, const std::string& entry) {
  if (family.rfind(entry, 0) != 0) return false;
  return entry.back() == '_' || family.size() == entry.size() || family[entry.size()] == '_';
}

// The hero's button number of a hero family or of an info-bar portrait number; 0 for none.
int hero_button(const std::string& family, int info) {
  for (const HeroArt& h : kHeroes) {
    if (!family.empty() && hero_family_of(family, h.family)) return h.button;
    if (info > 0 && info == h.info) return h.button;
  }
  return 0;
}

// The button number of the hero whose ghost shows the HUD button or info-bar portrait of that
// number (one of the two given); 0 for none.
int hero_button_of_dead(int button, int info) {
  for (const HeroArt& h : kHeroes) {
    if (button > 0 && h.dead_button == button) return h.button;
    if (info > 0 && h.dead_info == info) return h.button;
  }
  return 0;
}

// The button number of the hero the room shows under its `icon_idx`; 0 for none.
int hero_button_of_room(int room) {
  for (const HeroArt& h : kHeroes)
    if (room > 0 && h.room == room) return h.button;
  return 0;
}

// ---- the sea and halloween enemies ---------------------------------------------------------
// Each with its own colours and, where the figure shapes say nothing of it, its own shape. The
// info-bar portraits, the encyclopedia's pictures and thumbnails and the new-enemy icons are
// drawn from the same look, found by their numbers in this table.
struct OwnEnemy {
  const char* family;
  const char* shape;  // the figure's shape in busts
  Rgba body, skin;
  int portrait, enc, alert;  // 0: none
  bool staff = false;
};
const OwnEnemy kOwnEnemies[] = {
    {"enemy_greenfin", "fishman", rgb(64, 150, 80), rgb(150, 214, 150), 71, 44, 39},
    {"enemy_deviltide_shark", "shark", rgb(90, 110, 130), rgb(190, 200, 210), 0, 0, 35},
    {"enemy_deviltide", "fishman", rgb(150, 40, 110), rgb(206, 130, 190), 72, 47, 34},
    {"enemy_redspine", "fishman", rgb(200, 56, 36), rgb(240, 150, 110), 73, 46, 47},
    {"enemy_bloodshell", "shell", rgb(120, 20, 30), rgb(200, 90, 80), 76, 42, 29},
    {"enemy_bluegale", "fishman", rgb(40, 110, 220), rgb(140, 200, 250), 74, 43, 30, true},
    {"enemy_blacksurge", "fishman", rgb(44, 34, 64), rgb(120, 100, 150), 75, 45, 27, true},
    {"enemy_bat", "flyer", rgb(70, 50, 44), rgb(120, 90, 80), 88, 49, 26},
    {"enemy_ghost", "ghost", rgb(220, 236, 255), rgb(240, 248, 255), 80, 52, 37},
    {"enemy_ghoul", "beast", rgb(110, 130, 96), rgb(170, 190, 150), 82, 56, 38},
    {"enemy_phantom_warrior", "humanoid", rgb(130, 110, 210), rgb(200, 190, 250), 83, 51, 45},
    {"enemy_elvira", "humanoid", rgb(170, 20, 40), rgb(240, 226, 230), 91, 58, 54},
    {"elvira_bat", "flyer", rgb(90, 24, 40), rgb(140, 60, 80), 0, 0, 0},
    {"enemy_headless_horseman", "horseman", rgb(40, 36, 40), rgb(240, 130, 30), 89, 0, 0},
    {"enemy_gunboat", "gunboat", rgb(120, 74, 40), rgb(40, 36, 40), 78, 0, 0},
    // The final battle: the shadow lord in night purple with cyan eyes, its minions grey-black
    // with violet ones, its pieces in its own colours; the villain in crimson.
    {"eb_umbra", "shadow_lord", rgb(52, 30, 84), rgb(94, 217, 229), 70, 40, 0},
    {"enemy_umbra_minion", "shadow", rgb(40, 40, 52), rgb(186, 110, 255), 69, 41, 0},
    {"enemy_umbra_piece", "shadow", rgb(62, 36, 96), rgb(94, 217, 229), 0, 0, 0},
    {"umbra_guy", "humanoid", rgb(150, 20, 36), rgb(236, 214, 200), 0, 0, 0, true},
    {"eb_leviathan", "squid", rgb(150, 40, 90), rgb(230, 150, 170), 77, 48, 0},
    // Dracula in black, deathly pale; the vampire on the walls in violet; the doctor's creature
    // in a dark coat, green-skinned.
    {"eb_dracula", "humanoid", rgb(24, 18, 28), rgb(236, 232, 240), 90, 57, 57},
    {"decal_taunting_dracula", "humanoid", rgb(96, 30, 120), rgb(236, 232, 240), 0, 0, 0},
    {"soldier_frankie", "humanoid", rgb(48, 44, 56), rgb(120, 170, 100), 93, 0, 0},
    // The endless stages: the jackal-headed giant in black and gold, the reaper lord in acid
    // green, Xerxes robed in royal purple with his staff, the alien mother in dark olive.
    {"enemy_anoobis", "humanoid", rgb(34, 32, 44), rgb(214, 172, 60), 97, 0, 0},
    {"enemy_reaper_lord", "beast", rgb(66, 128, 36), rgb(186, 236, 110), 98, 0, 0},
    {"eb_xerxes", "humanoid", rgb(104, 36, 140), rgb(232, 196, 120), 0, 0, 0, true},
    {"eb_alien_l", "beast", rgb(62, 74, 40), rgb(150, 178, 80), 0, 0, 0},
};

const OwnEnemy* own_enemy(const std::string& family) {
  for (const OwnEnemy& e : kOwnEnemies)
    if (family.rfind(e.family, 0) == 0) return &e;
  return nullptr;
}

// The entry of an enemy table a portrait, an encyclopedia picture, a thumbnail or a new-enemy
// icon shows, by the picture's name and number.
template <class Enemy, size_t N>
const Enemy* pictured_in(const Enemy (&table)[N], const std::string& frame, int number) {
  for (const Enemy& e : table) {
    if (has(frame, "portraits_sc") && e.portrait && number == e.portrait) return &e;
    if (has(frame, "encyclopedia_creep") && e.enc && number == 200 + e.enc) return &e;
    if (frame.rfind("alert_creep", 0) == 0 && e.alert && number == e.alert) return &e;
  }
  return nullptr;
}

const OwnEnemy* own_enemy_pictured(const std::string& frame, int number) {
  return pictured_in(kOwnEnemies, frame, number);
}

// ---- the desert's, the jungle's and the moon's enemies ------------------------------------------
// Their info-bar portraits, encyclopedia pictures, thumbnails and new-enemy icons show the figure
// the battle draws: the sprite's own shape in its region's colours (what `look_of` gives its
// family), found by their numbers here. A number two enemies share shows the first.
struct FieldEnemy {
  const char* family;  // the battle's sprite
  const char* region;
  const char* shape;
  int portrait, enc, alert;  // 0: none
};
const FieldEnemy kFieldEnemies[] = {
    {"desertThug", "desert", "humanoid", 27, 1, 1},
    {"desertRaider", "desert", "humanoid", 28, 2, 2},
    {"desertImmortal", "desert", "humanoid", 29, 3, 3},
    {"desertArcher", "desert", "humanoid", 30, 4, 4},
    {"enemy_executioner", "desert", "humanoid", 31, 5, 5},
    {"enemy_fallen", "desert", "humanoid", 32, 7, 36},
    {"desertMunra", "desert", "humanoid", 32, 6, 6},
    {"wulf", "desert", "beast", 33, 8, 7},
    {"desertWolf", "desert", "beast", 34, 9, 8},
    {"enemy_tremor", "desert", "beast", 35, 10, 9},
    {"enemy_scorpion", "desert", "crab", 36, 11, 10},
    {"enemy_wasp", "desert", "flyer", 37, 12, 11},
    {"enemy_wasp_queen", "desert", "flyer", 38, 13, 12},
    {"enemy_efreeti_small", "desert", "humanoid", 39, 15, 0},
    {"enemy_jungle_spider_small", "jungle", "crab", 41, 16, 13},
    {"enemy_jungle_spider_big", "jungle", "crab", 42, 17, 14},
    {"enemy_jungle_spider_tiny", "jungle", "crab", 43, 0, 0},
    {"enemy_cannibal", "jungle", "humanoid", 44, 18, 15},
    {"enemy_hunter", "jungle", "humanoid", 45, 19, 41},
    {"enemy_shaman_priest", "jungle", "humanoid", 46, 20, 50},
    {"enemy_shaman_shield", "jungle", "humanoid", 47, 21, 51},
    {"enemy_shaman_magic", "jungle", "humanoid", 48, 22, 48},
    {"enemy_shaman_necro", "jungle", "humanoid", 49, 23, 49},
    {"enemy_gorilla", "jungle", "beast", 50, 25, 21},
    {"enemy_savage_bird_rider", "jungle", "flyer", 51, 26, 22},
    {"enemy_savage_bird", "jungle", "flyer", 52, 0, 0},
    {"enemy_alien_breeder", "jungle", "blob", 53, 27, 24},
    {"enemy_alien_reaper", "jungle", "beast", 54, 28, 25},
    {"enemy_cannibal_zombie", "jungle", "humanoid", 56, 24, 0},
    {"enemy_halloween_zombie", "halloween", "humanoid", 81, 53, 40},
    {"enemy_werewolf", "halloween", "beast", 84, 50, 53},
    {"enemy_lycan", "halloween", "humanoid", 85, 55, 42},
    {"enemy_lycan_werewolf", "halloween", "beast", 86, 0, 0},
    {"enemy_abomination", "halloween", "blob", 87, 54, 23},
};

const FieldEnemy* field_enemy_pictured(const std::string& frame, int number) {
  return pictured_in(kFieldEnemies, frame, number);
}

void own_look(const OwnEnemy& e, Look& k) {
  k.body = e.body;
  k.skin = e.skin;
  k.dark = darker(e.body, 0.55);
  k.accent = darker(e.body, 1.35);
  k.staff = e.staff;
  k.bow = false;
  k.helmet = false;
  k.horns = has(e.family, "blacksurge");
  k.cape = has(e.family, "elvira") || has(e.family, "dracula");
}

Look look_of(const Pose& p, int w, int h) {
  Look k;
  const std::string& n = p.family;
  uint32_t hh = hash_of(n);
  int vary = static_cast<int>(hh % 40) - 20;
  k.side = p.kind == "hero" ? "hero" : p.kind == "soldier" ? "soldier" : "enemy";
  if (p.kind == "decal" || p.kind == "fx") k.side = "decal";
  if (k.side == "enemy") {
    k.body = hsv(region_enemy_hue(p.region) + vary, 0.75, 0.72);
    k.accent = hsv(region_enemy_hue(p.region) + vary + 30, 0.55, 0.45);
    k.skin = p.region == "halloween" ? rgb(150, 190, 120) : rgb(226, 178, 130);
    k.horns = has(n, "eb_") || has(n, "boss") || has(n, "executioner") || has(n, "immortal");
    k.helmet = has(n, "immortal") || has(n, "raider") || has(n, "executioner");
  } else if (k.side == "soldier") {
    k.body = hsv(214 + vary / 2, 0.7, 0.8);
    k.accent = kSteel;
    k.skin = rgb(236, 190, 150);
    k.helmet = !has(n, "farmer") && !has(n, "lumberjack");
    k.shield = has(n, "footmen") || has(n, "knight") || has(n, "legion") || has(n, "warrior");
    // The necromancer's undead: bone-white skeletons, the rider in black.
    if (has(n, "skeleton")) k.body = k.skin = rgb(228, 222, 200);
    if (has(n, "death_rider")) k.body = rgb(40, 36, 52);
    // The stage towers' people: dwarves in brown with iron helmets, the pirate in a red coat.
    if (has(n, "dwarf")) {
      k.body = rgb(150, 92, 40);
      k.accent = rgb(196, 120, 40);
      k.skin = rgb(230, 170, 120);
      k.helmet = true;
      k.shield = false;
    }
    if (has(n, "pirate_watchtower")) {
      k.body = rgb(190, 36, 36);
      k.skin = rgb(226, 178, 130);
      k.helmet = false;
    }
  } else if (k.side == "hero") {
    int button = hero_button(n, 0);
    k.body = button ? hero_colour(button) : hsv(static_cast<double>(hh % 360), 0.65, 0.85);
    k.accent = kGold;
    k.skin = rgb(240, 196, 150);
    k.cape = true;
    k.helmet = button ? button % 2 == 0 : (hh >> 9) % 2 == 0;
    k.horns = button % 5 == 3;
    apply_hero_mark(k, button);
    // A hero's ghost is his figure's ghost, the pale blue of his ghost's portraits.
    if (has(n, "_ghost")) k.body = k.skin = rgb(150, 176, 214);
  } else {
    k.body = hsv(40 + vary, 0.5, 0.75);
    k.accent = darker(k.body, 0.6);
    k.skin = rgb(230, 190, 150);
  }
  k.dark = darker(k.body, 0.55);
  k.bow = has(n, "archer") || has(n, "hunter") || has(n, "ranged") || has(n, "shooter");
  k.staff = has(n, "shaman") || has(n, "munra") || has(n, "wizard") || has(n, "mage") ||
            has(n, "necro") || has(n, "djinn") || k.mark == "staff";
  if (const OwnEnemy* own = own_enemy(n)) own_look(*own, k);
  // The watchtower's parrots: green with a red head.
  if (has(n, "parrot")) {
    k.body = rgb(40, 170, 60);
    k.accent = rgb(220, 40, 30);
    k.dark = darker(k.body, 0.6);
  }
  if (has(n, "eb_") || w >= 150 || h >= 150) {
    k.size = 2;
  } else if (h >= 80 || w >= 90) {
    k.size = 1;
  }
  return k;
}

void humanoid(Image& img, const Xform& t, const Look& k, const Motion& m) {
  double legs = m.swing * 0.5;
  double bulk = k.size == 2 ? 1.25 : k.size == 1 ? 1.12 : 1.0;
  Rgba body = with_alpha(k.body, m.alpha), dark = with_alpha(k.dark, m.alpha);
  Rgba skin = with_alpha(k.skin, m.alpha), accent = with_alpha(k.accent, m.alpha);
  if (k.mark == "wings") {  // behind the figure, spread wide
    Rgba wing = with_alpha(rgb(250, 246, 220), m.alpha);
    fill_polygon(img, t, {-0.08, 0.34, -0.46, 0.14, -0.4, 0.42, -0.12, 0.5}, wing);
    fill_polygon(img, t, {0.08, 0.34, 0.46, 0.14, 0.4, 0.42, 0.12, 0.5}, wing);
  }
  if (k.cape)
    fill_polygon(img, t, {-0.14, 0.3, 0.14, 0.3, 0.26 - legs * 0.1, 0.86, -0.26 - legs * 0.1, 0.86},
                 with_alpha(hsv(220, 0.7, 0.55), m.alpha));
  // Legs with boots.
  stroke(img, t, -0.07, 0.62, -0.07 - legs * 0.28, 0.95, 0.11, dark);
  stroke(img, t, 0.07, 0.62, 0.07 + legs * 0.28, 0.95, 0.11, dark);
  fill_ellipse(img, t, -0.09 - legs * 0.28, 0.96, 0.08, 0.04, with_alpha(kInk, m.alpha));
  fill_ellipse(img, t, 0.09 + legs * 0.28, 0.96, 0.08, 0.04, with_alpha(kInk, m.alpha));
  // Back arm.
  stroke(img, t, -0.14 * bulk, 0.36, -0.24 * bulk + legs * 0.2, 0.6, 0.08, dark);
  // Torso and belt.
  fill_ellipse(img, t, 0, 0.47, 0.19 * bulk, 0.2, body);
  fill_rect(img, t, -0.17 * bulk, 0.54, 0.17 * bulk, 0.58, accent);
  if (k.mark == "stone") {  // boulders on his shoulders and chest
    Rgba rock = with_alpha(rgb(128, 124, 118), m.alpha);
    fill_ellipse(img, t, -0.17 * bulk, 0.33, 0.09, 0.07, rock);
    fill_ellipse(img, t, 0.17 * bulk, 0.33, 0.09, 0.07, rock);
    fill_ellipse(img, t, -0.05, 0.44, 0.06, 0.05, rock);
    fill_ellipse(img, t, 0.07, 0.48, 0.05, 0.04, rock);
  }
  // Head.
  fill_ellipse(img, t, 0, 0.17, 0.11 * bulk, 0.11, skin);
  fill_ellipse(img, t, 0.045, 0.16, 0.018, 0.02, with_alpha(kInk, m.alpha));
  if (k.side == "enemy") fill_ellipse(img, t, 0.045, 0.16, 0.012, 0.013, with_alpha(kRed, m.alpha));
  if (k.helmet) {
    fill_ellipse(img, t, 0, 0.12, 0.125 * bulk, 0.08, with_alpha(kSteel, m.alpha));
    fill_rect(img, t, -0.13 * bulk, 0.12, 0.13 * bulk, 0.15, with_alpha(kSteel, m.alpha));
  }
  if (k.mark == "hat") {  // a black tricorn with a skull's white spot, over the crown
    Rgba felt = with_alpha(rgb(30, 26, 30), m.alpha);
    fill_polygon(img, t, {-0.2, 0.1, 0.2, 0.1, 0.1, -0.04, 0, 0.02, -0.1, -0.04}, felt);
    fill_ellipse(img, t, 0, 0.06, 0.03, 0.025, with_alpha(kWhite, m.alpha));
  } else if (k.mark == "voodoo") {  // three green feathers over a white skull
    Rgba feather = with_alpha(rgb(60, 200, 90), m.alpha);
    fill_triangle(img, t, -0.1, 0.08, -0.04, 0.08, -0.14, -0.12, feather);
    fill_triangle(img, t, -0.03, 0.08, 0.03, 0.08, 0, -0.16, feather);
    fill_triangle(img, t, 0.04, 0.08, 0.1, 0.08, 0.14, -0.12, feather);
    fill_ellipse(img, t, 0, 0.07, 0.06, 0.04, with_alpha(kWhite, m.alpha));
  } else if (k.mark == "bull") {  // a ring in the snout and a dark muzzle
    fill_ellipse(img, t, 0.07, 0.2, 0.05, 0.035, with_alpha(rgb(70, 44, 28), m.alpha));
    fill_ellipse(img, t, 0.09, 0.23, 0.022, 0.018, with_alpha(kGold, m.alpha));
  } else if (k.mark == "monkey") {  // a golden circlet and a pale face
    fill_ellipse(img, t, 0.03, 0.19, 0.06, 0.05, with_alpha(rgb(240, 214, 170), m.alpha));
    fill_rect(img, t, -0.12, 0.08, 0.12, 0.11, with_alpha(kGold, m.alpha));
  } else if (k.mark == "pelt") {  // a grey wolf's head and pelt over his crown and shoulders
    Rgba fur = with_alpha(rgb(112, 104, 96), m.alpha);
    fill_ellipse(img, t, 0, 0.1, 0.13, 0.07, fur);
    fill_triangle(img, t, -0.12, 0.08, -0.04, 0.06, -0.1, -0.04, fur);
    fill_triangle(img, t, 0.12, 0.08, 0.04, 0.06, 0.1, -0.04, fur);
    fill_ellipse(img, t, -0.15, 0.32, 0.08, 0.06, fur);
    fill_ellipse(img, t, 0.15, 0.32, 0.08, 0.06, fur);
  } else if (k.mark == "alien") {  // two great black eyes and two feelers
    Rgba ink = with_alpha(kInk, m.alpha);
    fill_ellipse(img, t, -0.045, 0.16, 0.035, 0.025, ink);
    fill_ellipse(img, t, 0.055, 0.16, 0.035, 0.025, ink);
    stroke(img, t, -0.05, 0.08, -0.1, -0.04, 0.02, with_alpha(k.skin, m.alpha));
    stroke(img, t, 0.05, 0.08, 0.1, -0.04, 0.02, with_alpha(k.skin, m.alpha));
    fill_ellipse(img, t, -0.1, -0.05, 0.025, 0.025, with_alpha(kRed, m.alpha));
    fill_ellipse(img, t, 0.1, -0.05, 0.025, 0.025, with_alpha(kRed, m.alpha));
  } else if (k.mark == "monk") {  // a shaven head and a string of dark beads on his chest
    for (int i = 0; i < 5; ++i)
      fill_ellipse(img, t, -0.1 + i * 0.05, 0.34 + 0.025 * (2 - std::abs(i - 2)), 0.022, 0.022,
                   with_alpha(rgb(70, 40, 30), m.alpha));
  } else if (k.mark == "hunter") {  // a black hat with a wide brim and a band
    Rgba felt = with_alpha(rgb(34, 30, 34), m.alpha);
    fill_rect(img, t, -0.24, 0.07, 0.24, 0.1, felt);
    fill_rect(img, t, -0.1, -0.04, 0.1, 0.08, felt);
    fill_rect(img, t, -0.1, 0.04, 0.1, 0.07, with_alpha(rgb(150, 30, 36), m.alpha));
  } else if (k.side == "hero") {  // a crown of points
    fill_polygon(img, t,
                 {-0.1, 0.09, -0.1, 0.0, -0.05, 0.05, 0, -0.02, 0.05, 0.05, 0.1, 0.0, 0.1, 0.09},
                 with_alpha(kGold, m.alpha));
  }
  if (k.horns && k.mark == "bull") {  // long curved horns, wider than the head
    Rgba horn = with_alpha(rgb(236, 226, 200), m.alpha);
    fill_triangle(img, t, -0.08, 0.1, -0.02, 0.06, -0.3, -0.04, horn);
    fill_triangle(img, t, -0.3, -0.04, -0.24, 0.0, -0.32, -0.14, horn);
    fill_triangle(img, t, 0.08, 0.1, 0.02, 0.06, 0.3, -0.04, horn);
    fill_triangle(img, t, 0.3, -0.04, 0.24, 0.0, 0.32, -0.14, horn);
  } else if (k.horns) {
    Rgba horn = with_alpha(rgb(236, 226, 200), m.alpha);
    fill_triangle(img, t, -0.1, 0.1, -0.05, 0.07, -0.2, -0.06, horn);
    fill_triangle(img, t, 0.1, 0.1, 0.05, 0.07, 0.2, -0.06, horn);
  }
  // Front arm and what it holds.
  double rx = 0.2 + 0.22 * m.reach, ry = 0.5 - 0.2 * m.reach;
  stroke(img, t, 0.13 * bulk, 0.36, rx, ry, 0.08, dark);
  fill_ellipse(img, t, rx, ry, 0.04, 0.04, skin);
  if (k.bow) {
    Rgba wood = with_alpha(kWood, m.alpha);
    stroke(img, t, rx + 0.02, ry - 0.2, rx + 0.1, ry, 0.04, wood);
    stroke(img, t, rx + 0.1, ry, rx + 0.02, ry + 0.2, 0.04, wood);
    stroke(img, t, rx + 0.02, ry - 0.2, rx + 0.02, ry + 0.2, 0.015, with_alpha(kWhite, m.alpha));
  } else if (k.staff) {
    stroke(img, t, rx, ry + 0.3, rx + 0.05, ry - 0.32, 0.04, with_alpha(kWood, m.alpha));
    fill_ellipse(img, t, rx + 0.05, ry - 0.34, 0.06, 0.06,
                 with_alpha(hsv(280 + 60 * m.reach, 0.6, 1.0), m.alpha));
  } else {
    double ang = -0.9 + 1.6 * m.reach;
    double bx = rx + std::cos(ang) * 0.32, by = ry + std::sin(ang) * 0.32 - 0.12;
    stroke(img, t, rx, ry, bx, by, k.size ? 0.07 : 0.05, with_alpha(rgb(230, 232, 240), m.alpha));
    stroke(img, t, rx - 0.04, ry + 0.02, rx + 0.04, ry - 0.02, 0.04,
           with_alpha(kGoldDark, m.alpha));
  }
  if (k.shield) {
    fill_ellipse(img, t, -0.2, 0.48, 0.11, 0.13, with_alpha(kSteel, m.alpha));
    Rgba face = k.side == "enemy" ? darker(k.body, 0.7) : hsv(214, 0.7, 0.8);
    fill_ellipse(img, t, -0.2, 0.48, 0.07, 0.09, with_alpha(face, m.alpha));
  }
}

void beast(Image& img, const Xform& t, const Look& k, const Motion& m) {
  Rgba body = with_alpha(k.body, m.alpha), dark = with_alpha(k.dark, m.alpha);
  for (int i = 0; i < 4; ++i) {
    double x = -0.26 + i * 0.17;
    double s = (i % 2 ? 1 : -1) * m.swing * 0.14;
    stroke(img, t, x, 0.6, x + s, 0.96, 0.08, dark);
  }
  stroke(img, t, -0.32, 0.5, -0.48, 0.36 + 0.06 * m.swing, 0.06, dark);
  fill_ellipse(img, t, 0, 0.55, 0.36, 0.17, body);
  fill_ellipse(img, t, 0.02, 0.6, 0.26, 0.08, with_alpha(darker(k.body, 1.25), m.alpha));
  double hx = 0.34 + 0.1 * m.reach;
  fill_ellipse(img, t, hx, 0.42, 0.14, 0.12, body);
  fill_ellipse(img, t, hx + 0.12, 0.46, 0.07, 0.05, dark);
  fill_triangle(img, t, hx - 0.08, 0.33, hx - 0.02, 0.18, hx + 0.03, 0.33, dark);
  fill_ellipse(img, t, hx + 0.04, 0.39, 0.025, 0.025, with_alpha(kRed, m.alpha));
  if (m.reach > 0.1)
    fill_triangle(img, t, hx + 0.1, 0.5, hx + 0.2, 0.5, hx + 0.15, 0.58,
                  with_alpha(kWhite, m.alpha));
}

void flyer(Image& img, const Xform& t, const Look& k, const Motion& m) {
  Rgba body = with_alpha(k.body, m.alpha);
  Rgba wing = with_alpha(hsv(60, 0.15, 0.95), m.alpha * 200 / 255);
  if (k.side != "enemy") wing = with_alpha(darker(k.body, 1.3), m.alpha);
  double f = m.flap;
  fill_triangle(img, t, -0.04, 0.42, -0.5, 0.12 + 0.3 * f, -0.26, 0.6, wing);
  fill_triangle(img, t, 0.04, 0.42, 0.5, 0.12 + 0.3 * f, 0.26, 0.6, wing);
  fill_ellipse(img, t, 0, 0.5, 0.11, 0.22, body);
  for (int i = 0; i < 3; ++i)
    fill_rect(img, t, -0.1, 0.5 + i * 0.08, 0.1, 0.53 + i * 0.08, with_alpha(kInk, m.alpha));
  fill_ellipse(img, t, 0, 0.26, 0.09, 0.08, body);
  fill_ellipse(img, t, 0.035, 0.25, 0.025, 0.025, with_alpha(kRed, m.alpha));
  fill_triangle(img, t, -0.03, 0.72, 0.03, 0.72, 0, 0.82 + 0.05 * m.reach,
                with_alpha(kInk, m.alpha));
}

void blob(Image& img, const Xform& t, const Look& k, const Motion& m) {
  Rgba body = with_alpha(k.body, m.alpha);
  fill_ellipse(img, t, 0, 0.6, 0.32 + 0.04 * m.swing, 0.38 - 0.03 * m.swing, body);
  fill_ellipse(img, t, -0.1, 0.48, 0.12, 0.1, with_alpha(darker(k.body, 1.3), m.alpha));
  fill_ellipse(img, t, 0.08, 0.5, 0.05, 0.06, with_alpha(kWhite, m.alpha));
  fill_ellipse(img, t, 0.09, 0.51, 0.025, 0.03, with_alpha(kInk, m.alpha));
  fill_ellipse(img, t, 0, 0.78, 0.12, 0.04 + 0.05 * m.reach, with_alpha(kInk, m.alpha));
}

void crab(Image& img, const Xform& t, const Look& k, const Motion& m) {
  Rgba body = with_alpha(k.body, m.alpha), dark = with_alpha(k.dark, m.alpha);
  for (int i = 0; i < 3; ++i) {
    double x = -0.2 + i * 0.2;
    double s = (i % 2 ? 1 : -1) * m.swing * 0.09;
    stroke(img, t, x, 0.6, x - 0.12 + s, 0.96, 0.05, dark);
    stroke(img, t, x, 0.6, x + 0.12 - s, 0.96, 0.05, dark);
  }
  fill_ellipse(img, t, 0, 0.55, 0.3, 0.19, body);
  fill_ellipse(img, t, 0, 0.5, 0.2, 0.1, with_alpha(darker(k.body, 1.25), m.alpha));
  double up = 0.18 * m.reach;
  fill_ellipse(img, t, -0.38, 0.36 - up, 0.11, 0.12, dark);
  fill_ellipse(img, t, 0.38, 0.36 - up, 0.11, 0.12, dark);
  // A sting over the back (a scorpion's tail, or a crab's eye stalks).
  stroke(img, t, -0.1, 0.45, -0.05, 0.22 - up, 0.05, body);
  stroke(img, t, 0.1, 0.45, 0.05, 0.22 - up, 0.05, body);
  fill_ellipse(img, t, -0.05, 0.21 - up, 0.04, 0.04, with_alpha(kInk, m.alpha));
  fill_ellipse(img, t, 0.05, 0.21 - up, 0.04, 0.04, with_alpha(kInk, m.alpha));
}

void dragon(Image& img, const Xform& t, const Look& k, const Motion& m) {
  Rgba body = with_alpha(k.body, m.alpha);
  Rgba wing = with_alpha(darker(k.body, 0.7), m.alpha);
  fill_triangle(img, t, -0.05, 0.4, -0.5, 0.08 + 0.22 * m.flap, -0.18, 0.62, wing);
  fill_triangle(img, t, 0.05, 0.4, 0.5, 0.08 + 0.22 * m.flap, 0.18, 0.62, wing);
  fill_ellipse(img, t, 0, 0.6, 0.2, 0.25, body);
  stroke(img, t, 0, 0.45, 0.12 + 0.1 * m.reach, 0.2, 0.09, body);
  fill_ellipse(img, t, 0.14 + 0.1 * m.reach, 0.17, 0.09, 0.065, body);
  fill_ellipse(img, t, 0.17 + 0.1 * m.reach, 0.15, 0.02, 0.02, with_alpha(kGold, m.alpha));
  stroke(img, t, 0, 0.8, -0.32, 0.96, 0.06, wing);
  if (m.reach > 0.3)
    fill_triangle(img, t, 0.22 + 0.1 * m.reach, 0.17, 0.5, 0.08, 0.5, 0.3,
                  with_alpha(rgb(255, 140, 30), m.alpha));
  if (k.mark == "bones") {  // the dracolich: pale ribs across its body and a bare skull
    const Rgba bone = with_alpha(rgb(232, 226, 204), m.alpha);
    for (double y : {0.5, 0.6, 0.7}) stroke(img, t, -0.15, y, 0.15, y, 0.035, bone);
    stroke(img, t, 0, 0.42, 0, 0.78, 0.03, bone);
    fill_ellipse(img, t, 0.14 + 0.1 * m.reach, 0.17, 0.07, 0.05, bone);
    fill_ellipse(img, t, 0.16 + 0.1 * m.reach, 0.16, 0.022, 0.022,
                 with_alpha(rgb(40, 20, 50), m.alpha));
  }
}

// ---- the saurian enemies -------------------------------------------------------------------
// Each underground enemy has a look of its own, the same on the field (and in its "_cliff"
// frames), in its info-bar portrait, its encyclopedia picture and thumbnail and its new-enemy
// icon: its colour, its bulk and what it carries.

enum class SaurianBody { walker, flier, serpent };
struct SaurianArt {
  const char* family;
  int portrait, picture, alert;  // portraits_sc_00NN, encyclopedia_creep_02NN, alert_creep_00NN
  double hue, sat, val;
  SaurianBody body = SaurianBody::walker;
  double bulk = 1;   // 1 ordinary; the brute is far heavier, the darter slight
  double stoop = 0;  // forward lean of the body
  bool staff = false, gun = false, shield = false, fire = false, blades = false, hood = false;
};
constexpr SaurianArt kSaurians[] = {
    {"enemy_broodguard", 57, 29, 31, 112, 0.65, 0.62},
    {"enemy_blazefang", 60, 30, 28, 16, 0.85, 0.85, SaurianBody::walker, 1.08, 0.15, false, false,
     false, true},
    {"enemy_darter", 58, 31, 33, 62, 0.8, 0.85, SaurianBody::walker, 0.82, 0.35, false, false,
     false, false, true},
    {"enemy_brute", 63, 32, 32, 28, 0.45, 0.5, SaurianBody::walker, 1.45, 0.1},
    {"enemy_myrmidon", 62, 33, 43, 176, 0.6, 0.6, SaurianBody::walker, 1.1, 0, false, false, true},
    {"enemy_nightscale", 59, 34, 44, 245, 0.55, 0.4, SaurianBody::walker, 0.9, 0.2, false, false,
     false, false, false, true},
    {"enemy_quetzal", 65, 35, 55, 150, 0.75, 0.7, SaurianBody::serpent},
    {"enemy_razorwing", 64, 36, 46, 350, 0.75, 0.75, SaurianBody::flier, 0.9},
    {"enemy_savant", 61, 37, 56, 292, 0.55, 0.7, SaurianBody::walker, 1, 0, true},
    {"enemy_sniper", 95, 59, 52, 205, 0.35, 0.55, SaurianBody::walker, 1, 0.05, false, true},
    // The saurian king: the bulkiest of all, golden, his hammer on a long haft; no new-enemy icon.
    {"eb_saurian_king", 96, 60, 0, 45, 0.75, 0.8, SaurianBody::walker, 1.8, 0.05, true},
};

// The saurian of a family name ("enemy_darter_cliff" is the darter's) or null.
const SaurianArt* saurian_of_family(const std::string& family) {
  for (const SaurianArt& a : kSaurians) {
    const std::string f = a.family;
    if (family == f || family == f + "_cliff") return &a;
  }
  return nullptr;
}

// The saurian a portrait, picture, thumbnail or new-enemy icon shows, by its name and number.
const SaurianArt* saurian_of_picture(const std::string& name, int number) {
  for (const SaurianArt& a : kSaurians) {
    if (name.rfind("portraits_sc", 0) == 0 && number == a.portrait) return &a;
    if (name.rfind("encyclopedia_creep", 0) == 0 && number == 200 + a.picture) return &a;
    if (name.rfind("alert_creep", 0) == 0 && number == a.alert) return &a;
  }
  return nullptr;
}

Look saurian_look(const SaurianArt& a) {
  Look k;
  k.side = "enemy";
  k.body = hsv(a.hue, a.sat, a.val);
  k.dark = darker(k.body, 0.55);
  k.accent = hsv(a.hue + 40, a.sat * 0.7, std::min(1.0, a.val + 0.2));
  k.skin = hsv(a.hue + 15, a.sat * 0.4, std::min(1.0, a.val + 0.3));  // the belly
  k.staff = a.staff;
  k.shield = a.shield;
  k.size = a.bulk > 1.3 ? 1 : 0;
  return k;
}

// A winged saurian seen from the side: the razorwing's bat wings, the quetzal's long feathered
// serpent body with a crest.
void saurian_flier(Image& img, const Xform& t, const Look& k, const Motion& m,
                   const SaurianArt& a) {
  Rgba body = with_alpha(k.body, m.alpha), dark = with_alpha(k.dark, m.alpha);
  Rgba belly = with_alpha(k.skin, m.alpha), accent = with_alpha(k.accent, m.alpha);
  const double f = m.flap;
  if (a.body == SaurianBody::serpent) {
    // Back wing, a wavy body of five segments ending in a feather fan, the front wing.
    fill_triangle(img, t, -0.05, 0.42, -0.3, 0.05 + 0.25 * f, 0.15, 0.4, dark);
    const double wave = 0.04 * std::sin(m.swing * 3);
    for (int i = 0; i < 5; ++i) {
      double x = 0.22 - i * 0.15, y = 0.45 + (i % 2 ? wave : -wave) + i * 0.02;
      fill_ellipse(img, t, x, y, 0.1 - i * 0.012, 0.075 - i * 0.008, i % 2 ? body : dark);
    }
    fill_triangle(img, t, -0.45, 0.5, -0.6, 0.36, -0.58, 0.66, with_alpha(kGold, m.alpha));
    fill_triangle(img, t, -0.45, 0.52, -0.62, 0.52, -0.5, 0.7, accent);
    fill_triangle(img, t, 0.02, 0.4, 0.0, 0.02 + 0.3 * f, 0.3, 0.38, accent);
    fill_triangle(img, t, 0.06, 0.4, 0.12, 0.08 + 0.3 * f, 0.3, 0.4, with_alpha(kGold, m.alpha));
    // Head with a beak and a crest of gold feathers.
    fill_ellipse(img, t, 0.36, 0.36, 0.09, 0.07, body);
    fill_triangle(img, t, 0.42, 0.33, 0.56, 0.39, 0.42, 0.41, with_alpha(kGold, m.alpha));
    fill_triangle(img, t, 0.3, 0.3, 0.22, 0.12, 0.36, 0.29, with_alpha(kGold, m.alpha));
    fill_triangle(img, t, 0.34, 0.3, 0.32, 0.1, 0.4, 0.3, accent);
    fill_ellipse(img, t, 0.38, 0.34, 0.018, 0.018, with_alpha(kRed, m.alpha));
    return;
  }
  // The razorwing: a small lizard body between two spiked bat wings, a thin tail.
  fill_triangle(img, t, -0.05, 0.45, -0.45, 0.12 + 0.35 * f, -0.25, 0.62, dark);
  stroke(img, t, -0.1, 0.52, -0.42, 0.62 + 0.05 * f, 0.04, dark);
  fill_ellipse(img, t, 0, 0.5, 0.15, 0.09, body);
  fill_ellipse(img, t, 0.01, 0.54, 0.1, 0.04, belly);
  fill_triangle(img, t, 0.05, 0.45, 0.4, 0.1 + 0.35 * f, 0.22, 0.6, body);
  for (int i = 0; i < 3; ++i) {
    double x = 0.16 + i * 0.07;
    stroke(img, t, 0.06, 0.46, x, 0.22 + i * 0.09 + 0.3 * f * (1 - i * 0.3), 0.015, dark);
  }
  fill_ellipse(img, t, 0.2, 0.44, 0.08, 0.055, body);
  fill_triangle(img, t, 0.25, 0.42, 0.36, 0.46, 0.25, 0.48, dark);
  fill_ellipse(img, t, 0.22, 0.42, 0.016, 0.016, with_alpha(kGold, m.alpha));
}

// A saurian on two legs, facing right: a heavy tail, a snout, a row of back spikes, and what it
// carries. `climbing` draws its cliff frames: upright, both hands raised to the rock.
void saurian(Image& img, const Xform& t, const Look& k, const Motion& m, const SaurianArt& a,
             bool climbing) {
  if (a.body != SaurianBody::walker) {
    saurian_flier(img, t, k, m, a);
    return;
  }
  const double b = a.bulk;
  const double legs = m.swing * 0.45;
  const double st = climbing ? 0 : a.stoop;
  Rgba body = with_alpha(k.body, m.alpha), dark = with_alpha(k.dark, m.alpha);
  Rgba belly = with_alpha(k.skin, m.alpha), accent = with_alpha(k.accent, m.alpha);
  // Tail, from the hips down to the ground behind.
  stroke(img, t, -0.06, 0.62, -0.28, 0.78 + 0.03 * m.swing, 0.1 * b, dark);
  stroke(img, t, -0.26, 0.78 + 0.03 * m.swing, -0.47, 0.9, 0.05 * b, dark);
  // Legs, bent like a bird's.
  stroke(img, t, -0.05, 0.66, -0.1 - legs * 0.3, 0.82, 0.09 * b, dark);
  stroke(img, t, -0.1 - legs * 0.3, 0.82, -0.04 - legs * 0.3, 0.97, 0.07 * b, dark);
  stroke(img, t, 0.06, 0.66, 0.01 + legs * 0.3, 0.82, 0.09 * b, body);
  stroke(img, t, 0.01 + legs * 0.3, 0.82, 0.09 + legs * 0.3, 0.97, 0.07 * b, body);
  // Body, belly and back spikes (flames on the blazefang).
  const double bx = 0.03 + st * 0.15, by = 0.5 + st * 0.04;
  if (a.hood) {  // the nightscale's cloak
    fill_polygon(img, t, {bx - 0.05, 0.2, bx + 0.12, 0.26, 0.2, 0.8, -0.22, 0.8},
                 with_alpha(darker(k.body, 0.5), m.alpha));
  }
  fill_ellipse(img, t, bx, by, 0.16 * b, 0.2 * std::sqrt(b), body);
  fill_ellipse(img, t, bx + 0.05 * b, by + 0.04, 0.08 * b, 0.14, belly);
  for (int i = 0; i < 4; ++i) {
    const double sx = bx - 0.14 * b + i * 0.05, sy = by - 0.12 * std::sqrt(b) + i * 0.015;
    const Rgba spike =
        a.fire ? with_alpha(i % 2 ? rgb(255, 200, 40) : rgb(255, 110, 20), m.alpha) : accent;
    fill_triangle(img, t, sx - 0.04, sy + 0.04, sx - 0.05 - (a.fire ? 0.04 : 0.02),
                  sy - (a.fire ? 0.14 : 0.08), sx + 0.03, sy + 0.02, spike);
  }
  if (b > 1.3) {  // the brute's shoulder plates
    fill_ellipse(img, t, bx + 0.02, by - 0.2, 0.13, 0.07, with_alpha(kStone, m.alpha));
    fill_triangle(img, t, bx - 0.06, by - 0.24, bx - 0.02, by - 0.36, bx + 0.04, by - 0.24,
                  with_alpha(kWhite, m.alpha));
  }
  // Head on a short neck, jaws opening as it strikes.
  const double hx = bx + 0.14 * b + st * 0.1 + (climbing ? -0.04 : 0.05 * m.reach);
  const double hy = by - 0.27 * std::sqrt(b) + st * 0.05;
  stroke(img, t, bx + 0.06, by - 0.12, hx, hy, 0.09 * b, body);
  fill_ellipse(img, t, hx, hy, 0.1 * b, 0.075 * b, body);
  fill_polygon(img, t, {hx + 0.04, hy - 0.05, hx + 0.2 * b, hy + 0.0, hx + 0.04, hy + 0.03}, body);
  const double jaw = 0.05 * m.reach;
  fill_polygon(img, t, {hx + 0.02, hy + 0.03, hx + 0.17 * b, hy + 0.03 + jaw, hx + 0.02, hy + 0.07},
               dark);
  fill_ellipse(img, t, hx + 0.02, hy - 0.025, 0.025, 0.022, with_alpha(kGold, m.alpha));
  fill_rect(img, t, hx + 0.015, hy - 0.04, hx + 0.025, hy - 0.01, with_alpha(kInk, m.alpha));
  if (a.hood) {
    fill_polygon(img, t, {hx - 0.12, hy + 0.04, hx - 0.06, hy - 0.12, hx + 0.08, hy - 0.1},
                 with_alpha(darker(k.body, 0.5), m.alpha));
    fill_ellipse(img, t, hx + 0.02, hy - 0.025, 0.02, 0.018,
                 with_alpha(rgb(120, 255, 230), m.alpha));
  }
  if (a.shield) {  // the myrmidon's crested helmet
    fill_ellipse(img, t, hx - 0.01, hy - 0.05, 0.1, 0.05, with_alpha(kGoldDark, m.alpha));
    fill_triangle(img, t, hx - 0.1, hy - 0.07, hx - 0.05, hy - 0.2, hx + 0.04, hy - 0.08,
                  with_alpha(kRed, m.alpha));
  }
  if (a.fire && m.reach > 0.2) {
    fill_triangle(img, t, hx + 0.17, hy + 0.02, hx + 0.45, hy - 0.06 * m.reach, hx + 0.45,
                  hy + 0.12 * m.reach, with_alpha(rgb(255, 140, 30), m.alpha));
  }
  // The front arm and what it holds.
  const double sx = bx + 0.06 * b, sy = by - 0.1;
  double ax = sx + 0.14 * b + 0.1 * m.reach, ay = sy + 0.12 - 0.08 * m.reach;
  if (climbing) ax = sx + 0.12, ay = sy - 0.3;
  if (a.gun) {
    ax = sx + 0.14, ay = sy + 0.02;
    stroke(img, t, sx - 0.1, ay + 0.02, sx + 0.5, ay - 0.03, 0.045, with_alpha(kInk, m.alpha));
    fill_rect(img, t, sx + 0.02, ay - 0.06, sx + 0.16, ay - 0.03, with_alpha(kSteel, m.alpha));
    fill_rect(img, t, sx - 0.12, ay, sx - 0.02, ay + 0.08, with_alpha(kWood, m.alpha));
  }
  if (a.staff) {
    stroke(img, t, ax + 0.02, 0.14, ax + 0.02, 0.97, 0.035, with_alpha(kWood, m.alpha));
    fill_ellipse(img, t, ax + 0.02, 0.12, 0.06, 0.06, with_alpha(rgb(90, 240, 255), m.alpha));
    fill_ellipse(img, t, ax + 0.02, 0.12, 0.03, 0.03, with_alpha(kWhite, m.alpha));
    ay = 0.5;
  }
  stroke(img, t, sx, sy, ax, ay, 0.07 * b, body);
  if (a.blades) {
    fill_triangle(img, t, ax - 0.02, ay - 0.02, ax + 0.2, ay - 0.1 - 0.05 * m.reach, ax + 0.02,
                  ay + 0.03, with_alpha(kSteel, m.alpha));
  }
  if (a.shield && !climbing) {
    fill_ellipse(img, t, ax + 0.03, ay + 0.02, 0.09, 0.15, with_alpha(kGoldDark, m.alpha));
    fill_ellipse(img, t, ax + 0.03, ay + 0.02, 0.05, 0.09, with_alpha(kGold, m.alpha));
  }
  if (b > 1.3) fill_ellipse(img, t, ax, ay, 0.07, 0.07, dark);  // the brute's fist
  if (climbing) stroke(img, t, sx - 0.06, sy, sx + 0.02, sy - 0.32, 0.06 * b, dark);
}

// The saurian's bust for a portrait, picture or icon: a walker's head and shoulders, a flier
// whole.
void saurian_bust(Image& fig, const SaurianArt& a, double size) {
  const Look k = saurian_look(a);
  const int w = fig.w, h = fig.h;
  if (a.body != SaurianBody::walker) {
    saurian(fig, Xform::make(w * 0.5, h * 0.5 - size * 0.45, size, 0), k, Motion{}, a, false);
    return;
  }
  // The head sits ahead of the body: shift the figure left so the head is in the middle.
  const double s = size * 1.5 / std::sqrt(a.bulk);
  saurian(fig, Xform::make(w * 0.5 - s * 0.12 * a.bulk, h * 0.62 - s * 0.3, s, 0), k, Motion{}, a,
          false);
}

// A fish-man: a humanoid with a fin crest and gills; its "_water" frames show it swimming, the
// body cut at the waterline, with a wake.
void fishman(Image& img, const Xform& t, const Look& k, const Motion& m) {
  humanoid(img, t, k, m);
  Rgba fin = with_alpha(darker(k.body, 1.3), m.alpha);
  fill_triangle(img, t, -0.1, 0.1, 0.06, 0.05, -0.2, -0.08, fin);
  fill_triangle(img, t, -0.16, 0.3, -0.3, 0.22 + 0.05 * m.swing, -0.18, 0.44, fin);
  stroke(img, t, 0.06, 0.22, 0.1, 0.24, 0.02, with_alpha(k.dark, m.alpha));
}

// The water a swimmer is half under: everything below the line goes, a wake spreads behind.
void under_water(Image& img, const Motion& m) {
  const int line = static_cast<int>(img.h * 0.58);
  for (int y = line; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) img.at(x, y) = Rgba{0, 0, 0, 0};
  Xform px = Xform::make(0, 0, 1, 0);
  const double w = img.w, h = img.h;
  fill_ellipse(img, px, w / 2.0, line + 1, w * 0.36, h * 0.06, rgb(60, 130, 200, 200));
  for (int i = 0; i < 3; ++i) {
    double x0 = w * (0.12 + 0.05 * i) + m.shift * w * 2, y0 = line + 3 + i * 3;
    stroke(img, px, x0, y0, x0 + w * 0.2, y0 + 1, 1.6, rgb(235, 248, 255, 220));
  }
}

// The bloodshell: a crab-backed brute under a great ridged shell.
void shell(Image& img, const Xform& t, const Look& k, const Motion& m) {
  crab(img, t, k, m);
  Rgba dome = with_alpha(darker(k.body, 0.8), m.alpha);
  fill_ellipse(img, t, -0.02, 0.42, 0.36, 0.26, dome);
  for (int i = -2; i <= 2; ++i)
    stroke(img, t, i * 0.1, 0.2, i * 0.14, 0.6, 0.03, with_alpha(darker(k.body, 1.5), m.alpha));
  fill_triangle(img, t, -0.1, 0.2, 0.1, 0.2, 0, 0.06, with_alpha(kWhite, m.alpha));
}

// The bluegale's lightning: bolts that jump about its body, flickering frame by frame.
void lightning(Image& img, const Xform& t, const Pose& p) {
  const int n = std::max(1, p.number);
  Rgba bolt = rgb(250, 250, 160, 230), core = rgb(255, 255, 255, 255);
  for (int b = 0; b < 2; ++b) {
    double x = -0.3 + 0.6 * ((n * 7 + b * 5) % 11) / 10.0, y = 0.1;
    for (int seg = 0; seg < 4; ++seg) {
      double nx = x + (((n + seg + b) % 2) ? 0.12 : -0.12), ny = y + 0.16;
      stroke(img, t, x, y, nx, ny, 0.05, bolt);
      stroke(img, t, x, y, nx, ny, 0.02, core);
      x = nx;
      y = ny;
    }
  }
}

// The hidden blacksurge: a mound of sand creeping along, its eyes peeping out; "hide" grows it
// out of the figure, "show" the other way.
void mound(Image& img, const Xform& t, const Pose& p, const Motion& m) {
  double grow = has(p.action, "hide") ? p.phase : has(p.action, "show") ? 1 - p.phase : 1;
  Rgba sand = rgb(196, 160, 100), shade = rgb(150, 116, 70);
  fill_ellipse(img, t, m.shift, 0.86, 0.42 * (0.4 + 0.6 * grow), 0.16 * grow + 0.02, sand);
  fill_ellipse(img, t, m.shift - 0.08, 0.82, 0.2 * grow, 0.06 * grow, shade);
  fill_ellipse(img, t, 0.12 + m.shift, 0.8, 0.025, 0.02, kRed);
  fill_ellipse(img, t, 0.2 + m.shift, 0.8, 0.025, 0.02, kRed);
}

// The shark: its back and fin above the water, a wake behind; "deploy" throws its rider off and
// it dives.
void shark(Image& img, const Xform& t, const Look& k, const Pose& p, const Motion& m) {
  const bool deploy = has(p.action, "deploy");
  double dive = deploy ? std::clamp((p.phase - 0.6) / 0.4, 0.0, 1.0) : m.sink;
  Rgba water = rgb(60, 130, 200, 210), foam = rgb(235, 248, 255, 230);
  fill_ellipse(img, t, 0, 0.84, 0.48, 0.1, water);
  Rgba back = with_alpha(k.body, m.alpha), belly = with_alpha(k.skin, m.alpha);
  double y = 0.72 + 0.2 * dive;
  fill_ellipse(img, t, 0.02, y + 0.06, 0.34, 0.09 * (1 - dive), back);
  fill_ellipse(img, t, 0.1, y + 0.1, 0.2, 0.04 * (1 - dive), belly);
  fill_triangle(img, t, -0.08, y + 0.02, 0.12, y + 0.02, -0.02, y - 0.3 * (1 - dive), back);
  fill_triangle(img, t, -0.36, y + 0.06, -0.5, y - 0.08 * (1 - dive), -0.48, y + 0.14, back);
  for (int i = 0; i < 3; ++i) {
    double x0 = -0.5 + m.shift + i * 0.06, y0 = 0.84 + i * 0.03;
    stroke(img, t, x0, y0, x0 + 0.24, y0 + 0.01, 0.025, foam);
  }
  if (deploy && p.phase < 0.7) {  // the deviltide on its back, leaping off
    Look rider = k;
    if (const OwnEnemy* e = own_enemy("enemy_deviltide")) own_look(*e, rider);
    double leap = std::clamp(p.phase / 0.7, 0.0, 1.0);
    Xform rt = t;
    Xform sub = Xform::make(0, 0, 0.55, 0);
    rt.tx += (t.a * (0.1 + 0.5 * leap) + t.b * (0.2 - 0.35 * std::sin(leap * kPi)));
    rt.ty += (t.c * (0.1 + 0.5 * leap) + t.d * (0.2 - 0.35 * std::sin(leap * kPi)));
    rt.a *= sub.a, rt.b *= sub.a, rt.c *= sub.a, rt.d *= sub.a;
    fishman(img, rt, rider, Motion{});
  }
}

// The ghost: a pale sheet seen through, its hem waving.
void ghost(Image& img, const Xform& t, const Look& k, const Motion& m) {
  const int a = std::min<int>(m.alpha, 150);
  Rgba sheet = with_alpha(k.body, a);
  double wave = 0.04 * std::sin((m.swing + m.flap) * 3);
  fill_ellipse(img, t, 0, 0.3, 0.22, 0.2, sheet);
  fill_polygon(img, t,
               {-0.22, 0.3, 0.22, 0.3, 0.26, 0.8 + wave, 0.12, 0.72, 0, 0.84 - wave, -0.12, 0.72,
                -0.26, 0.8 + wave},
               sheet);
  fill_ellipse(img, t, -0.07, 0.26, 0.04, 0.055, with_alpha(kInk, a));
  fill_ellipse(img, t, 0.07, 0.26, 0.04, 0.055, with_alpha(kInk, a));
  fill_ellipse(img, t, 0, 0.4, 0.05, 0.03 + 0.03 * m.reach, with_alpha(kInk, a));
}

// ---- the final boss and its shadows ----------------------------------------------------------
// The shadow lord: a hooded cloak of night widening to the ground, no face in the hood but two
// eyes of its light colour, a crown of spikes and claws it raises to open its portals (its eye
// rays flash the eyes wide). "ball_idle" is the ball its returned pieces make; "explode" tears
// the cloak apart; the teleports fade it out and in.
void shadow_lord(Image& img, const Xform& t, const Look& k, const Pose& p, const Motion& m) {
  const std::string& a = p.action;
  const double ph = p.phase;
  double fade = has(a, "teleport_out") ? 1 - ph : has(a, "teleport_in") ? ph : 1;
  const int alpha = static_cast<int>(m.alpha * fade);
  const Rgba cloak = with_alpha(k.body, alpha), dark = with_alpha(k.dark, alpha);
  const Rgba glow = with_alpha(k.skin, alpha);
  if (has(a, "ball")) {
    const double r = 0.3 + 0.025 * std::sin(ph * 2 * kPi);
    fill_ellipse(img, t, 0, 0.66, r, r * 0.92, dark);
    fill_ellipse(img, t, -0.05, 0.6, r * 0.62, r * 0.5, cloak);
    for (int i = 0; i < 6; ++i) {
      const double an = ph * 2 * kPi + i * kPi / 3;
      fill_ellipse(img, t, std::cos(an) * r * 1.05, 0.66 + std::sin(an) * r * 0.95, 0.04, 0.04,
                   glow);
    }
    return;
  }
  const double torn = has(a, "explode") ? ph : 0;
  const double flare = has(a, "transform") ? 1 - ph : 0;
  const double wave = 0.04 * m.flap;
  // The cloak, its hem in tatters; torn apart it spreads and thins.
  const double spread = 0.36 + 0.3 * torn + 0.1 * flare;
  fill_polygon(img, t,
               {-0.13, 0.22, 0.13, 0.22, spread + wave, 0.98, spread * 0.5, 0.9, 0.0, 0.99,
                -spread * 0.5, 0.9, -spread - wave, 0.98},
               with_alpha(k.body, static_cast<int>(alpha * (1 - 0.6 * torn))));
  fill_polygon(img, t, {-0.05, 0.35, 0.05, 0.35, 0.12, 0.95, -0.12, 0.95}, dark);
  // The claws: raised to open portals, reaching in an attack.
  const double up = has(a, "portal") ? std::sin(std::min(1.0, ph * 1.5) * kPi) : 0.4 * m.reach;
  for (int side : {-1, 1}) {
    const double hx = side * (0.3 + 0.06 * up), hy = 0.55 - 0.42 * up;
    stroke(img, t, side * 0.1, 0.32, hx, hy, 0.07, cloak);
    for (int c = -1; c <= 1; ++c)
      stroke(img, t, hx, hy, hx + side * 0.06 + c * 0.03, hy - 0.07, 0.02, dark);
  }
  // The hood and its crown of spikes.
  fill_ellipse(img, t, 0, 0.2, 0.15, 0.15, cloak);
  for (int i = -2; i <= 2; ++i)
    fill_triangle(img, t, i * 0.06 - 0.03, 0.1, i * 0.06 + 0.03, 0.1, i * 0.07,
                  0.0 - 0.03 * (2 - std::abs(i)), dark);
  fill_ellipse(img, t, 0, 0.23, 0.095, 0.09, with_alpha(rgb(6, 4, 12), alpha));
  const bool rays = has(a, "eyes") || has(a, "attack");
  const double er = rays ? 0.035 + 0.02 * std::sin(ph * kPi) : 0.026;
  for (int side : {-1, 1}) fill_ellipse(img, t, side * 0.04, 0.22, er, er * 0.6, glow);
  if (flare > 0) fill_ring(img, t, 0, 0.5, 0.45 * (1 - flare) + 0.1, 0.4 * (1 - flare), glow);
}

// A shadow of the shadow lord: its minion, a hunched hooded shade on clawed feet with eyes of
// its light colour; its pieces, a smaller lump with one eye that falls flat, rises out of the
// ground and melts into the ball ("fuse").
void shadow_minion(Image& img, const Xform& t, const Look& k, const Pose& p, const Motion& m) {
  const std::string& a = p.action;
  const bool piece = has(p.family, "piece");
  double squash = has(a, "fall") ? p.phase : has(a, "raise") ? 1 - p.phase : 0;
  if (has(a, "fuse")) squash = p.phase;
  const int alpha = has(a, "fuse") ? static_cast<int>(m.alpha * (1 - p.phase)) : m.alpha;
  const Rgba body = with_alpha(k.body, alpha), dark = with_alpha(k.dark, alpha);
  const Rgba glow = with_alpha(k.skin, alpha);
  const double top = 0.3 + 0.45 * squash + (piece ? 0.15 : 0);
  const double wide = (piece ? 0.26 : 0.22) * (1 + 0.5 * squash);
  // Feet, then the hunched body leaning into its walk.
  if (squash < 0.8) {
    stroke(img, t, -0.08, 0.8, -0.12 - 0.08 * m.swing, 0.97, 0.05, dark);
    stroke(img, t, 0.08, 0.8, 0.12 + 0.08 * m.swing, 0.97, 0.05, dark);
  }
  fill_polygon(img, t,
               {-wide * 0.5, top, wide * 0.5, top, wide + 0.03 * m.flap, 0.92, 0.0, 0.86,
                -wide - 0.03 * m.flap, 0.92},
               body);
  fill_ellipse(img, t, 0.04 * m.reach, top + 0.02, wide * 0.62, 0.1, body);
  // An arm that swipes in its blow.
  if (!piece)
    stroke(img, t, 0.1, top + 0.15, 0.2 + 0.14 * m.reach, top + 0.3 - 0.1 * m.reach, 0.045, dark);
  if (piece) {
    fill_ellipse(img, t, 0.0, top + 0.05, 0.04, 0.03, glow);
  } else {
    for (int side : {-1, 1})
      fill_ellipse(img, t, 0.04 * m.reach + side * 0.04, top + 0.03, 0.025, 0.018, glow);
  }
}

// The crystals at the shadow lord's home: a cluster of pale blue prisms that glows and shakes
// through "spawn" and lies broken to stumps at its end (and in the still of the broken
// crystals); a shard of them ("_piece") spins alone as it flies.
void crystals(Image& img, const Xform& t, const Pose& p) {
  const Rgba face = rgb(130, 206, 240), side = rgb(64, 96, 176), shine = rgb(228, 246, 255);
  const bool shard = has(p.family, "piece");
  if (shard) {
    const double an = p.phase * 2 * kPi;
    const double c = std::cos(an) * 0.22, d = std::sin(an) * 0.22;
    fill_polygon(img, t, {c, 0.5 + d, -d * 0.6, 0.5 + c * 0.6, -c, 0.5 - d}, face);
    fill_polygon(img, t, {c, 0.5 + d, d * 0.6, 0.5 - c * 0.6, -c, 0.5 - d}, side);
    return;
  }
  const bool spawning = has(p.action, "spawn");
  const bool broken = has(p.family, "finalBoss_spawn") || (spawning && p.phase > 0.95);
  const double shake = spawning && !broken ? 0.02 * std::sin(p.phase * 40) * p.phase : 0;
  struct Prism {
    double x, h, w;
  };
  for (const Prism& q : {Prism{-0.3, 0.45, 0.12}, Prism{0.28, 0.5, 0.13}, Prism{-0.12, 0.75, 0.15},
                         Prism{0.12, 0.65, 0.14}, Prism{0.0, 0.9, 0.17}}) {
    const double h = broken ? q.h * 0.25 : q.h;
    const double x = q.x + shake, base = 0.95, top = base - h;
    fill_polygon(img, t, {x - q.w, base, x - q.w, top + q.w * 0.8, x, top, x, base}, face);
    fill_polygon(img, t, {x, base, x, top, x + q.w, top + q.w * 0.8, x + q.w, base}, side);
    if (!broken) stroke(img, t, x - q.w * 0.5, base - 0.05, x - q.w * 0.5, top + q.w, 0.02, shine);
  }
  if (spawning && !broken) {
    const int a = static_cast<int>(180 * p.phase);
    fill_ellipse(img, t, 0, 0.6, 0.5 * p.phase, 0.4 * p.phase, with_alpha(shine, a / 2));
  }
}

// The headless horseman: a black horse, the rider's empty collar, a pumpkin in his hand.
void horseman(Image& img, const Xform& t, const Look& k, const Pose& p, const Motion& m) {
  Look horse = k;
  horse.body = rgb(30, 28, 34);
  horse.dark = rgb(14, 12, 16);
  const bool rising = has(p.action, "rise");
  Motion hm = m;
  if (rising) hm.sink = 0;
  Image full(img.w, img.h);
  beast(full, t, horse, hm);
  Rgba coat = with_alpha(rgb(70, 40, 90), m.alpha);
  fill_ellipse(full, t, 0.02, 0.32, 0.12, 0.14, coat);
  fill_ellipse(full, t, 0.02, 0.18, 0.06, 0.025, with_alpha(kRed, m.alpha));
  double rx = 0.14 + 0.16 * m.reach, ry = 0.3 - 0.14 * m.reach;
  stroke(full, t, 0.08, 0.28, rx, ry, 0.05, coat);
  if (has(p.action, "shoot") || has(p.action, "idle") || has(p.action, "walk")) {
    fill_ellipse(full, t, rx + 0.03, ry - 0.04, 0.07, 0.06, with_alpha(k.skin, m.alpha));
    fill_triangle(full, t, rx + 0.01, ry - 0.08, rx + 0.05, ry - 0.08, rx + 0.03, ry - 0.05,
                  with_alpha(kInk, m.alpha));
  } else {
    stroke(full, t, rx, ry, rx + 0.2, ry - 0.16, 0.04, with_alpha(kSteel, m.alpha));
  }
  // Rising out of the ground (and sinking back): only what is above it shows yet.
  double above = rising ? p.phase : has(p.action, "death") ? 1 - p.phase : 1;
  const int cut = static_cast<int>(img.h * (1 - above));
  for (int y = cut; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) img.blend(x, y, full.at(x, y));
  if (above < 1) {
    Xform px = Xform::make(0, 0, 1, 0);
    fill_ellipse(img, px, img.w / 2.0, img.h * 0.94, img.w * 0.4, img.h * 0.05, rgb(70, 50, 40));
  }
}

// The pirate gunboat: layer 1 its brown hull on the water with the wake, layer 2 its deck
// house and mast with the black sail, layer 3 the iron cannon at the bow, which recoils and
// smokes in "fire_loop"; "death" sinks it. A bust (no layer in the name) draws all three.
void gunboat(Image& img, const Xform& t, const Look& k, const Pose& p, const Motion& m) {
  const std::string& f = p.family;
  const bool all = !has(f, "_l1") && !has(f, "_l2") && !has(f, "_l3");
  const double sink = has(p.action, "death") ? p.phase : 0;
  const double rock = has(p.action, "walk") ? 0.015 * std::sin(p.phase * 2 * kPi) : 0;
  const double y = 0.7 + 0.3 * sink + rock;
  const int a = static_cast<int>(m.alpha * (1 - 0.6 * sink));
  const Rgba hull = with_alpha(k.body, a), dark = with_alpha(darker(k.body, 0.6), a);
  const Rgba sail = with_alpha(k.skin, a), iron = with_alpha(rgb(60, 60, 70), a);
  if (all || has(f, "_l1")) {
    fill_ellipse(img, t, 0, 0.86, 0.5, 0.08, rgb(50, 120, 190, 200));
    fill_polygon(img, t, {-0.46, y, 0.46, y, 0.34, y + 0.16, -0.36, y + 0.16}, hull);
    fill_rect(img, t, -0.46, y, 0.46, y + 0.03, dark);
    for (int i = 0; i < 3; ++i) fill_ellipse(img, t, -0.24 + i * 0.2, y + 0.08, 0.03, 0.03, dark);
  }
  if (all || has(f, "_l2")) {
    fill_rect(img, t, -0.34, y - 0.12, -0.08, y, dark);
    fill_rect(img, t, -0.02, y - 0.62, 0.02, y, with_alpha(kWoodDark, a));
    fill_polygon(img, t, {0.02, y - 0.6, 0.3, y - 0.5, 0.28, y - 0.2, 0.02, y - 0.16}, sail);
    fill_ellipse(img, t, 0.15, y - 0.38, 0.05, 0.05, with_alpha(kWhite, a));  // the skull
  }
  if (all || has(f, "_l3")) {
    const bool firing = has(p.action, "fire_loop");
    const double back = firing ? 0.06 * std::sin(p.phase * kPi) : 0;
    fill_rect(img, t, 0.16 - back, y - 0.08, 0.44 - back, y - 0.01, iron);
    fill_ellipse(img, t, 0.2 - back, y - 0.04, 0.06, 0.06, iron);
    if (firing && p.phase < 0.5)
      fill_ellipse(img, t, 0.5, y - 0.05, 0.08 * (1 - p.phase), 0.06, rgb(250, 200, 80, 220));
  }
}

// The sea stages' whale, a sperm whale's dark blue-grey hump on the water: layer 1 its back
// with the ring of foam, layer 2 its blunt head, layer 3 its tail fluke; "show" rises out of the
// water, "hide" sinks back, "idle" rocks. The eye ("_eye") shuts while it blinks, the cover
// ("Cachalote") is the water line lapping over it, the warning ("incoming") its shadow under
// the surface with ripples.
void whale(Image& img, const Xform& t, const Pose& p, const Motion& m) {
  const Rgba skin = rgb(58, 70, 96, m.alpha), belly = rgb(120, 132, 150, m.alpha);
  const Rgba foam = rgb(235, 248, 255, 230), water = rgb(40, 110, 170, 200);
  const std::string& f = p.family;
  if (has(f, "incoming")) {
    fill_ellipse(img, t, 0, 0.72, 0.48, 0.16, rgb(20, 40, 70, 150));
    for (int i = 0; i < 3; ++i) {
      const double r = 0.2 + 0.12 * i + 0.1 * p.phase;
      stroke(img, t, -r, 0.72, r, 0.72, 0.02, foam);
    }
    return;
  }
  if (has(f, "Cachalote")) {
    fill_ellipse(img, t, 0, 0.86, 0.5, 0.07, water);
    for (int i = 0; i < 4; ++i) {
      const double x0 = -0.46 + i * 0.24;
      stroke(img, t, x0, 0.84 + 0.02 * (i % 2), x0 + 0.18, 0.84, 0.03, foam);
    }
    return;
  }
  if (has(f, "_eye")) {
    const bool shut = has(p.action, "blink") && p.phase > 0.2 && p.phase < 0.8;
    fill_ellipse(img, t, 0, 0.6, 0.3, 0.3, kWhite);
    if (shut)
      fill_rect(img, t, -0.3, 0.52, 0.3, 0.68, skin);
    else
      fill_ellipse(img, t, 0.06, 0.6, 0.14, 0.16, kInk);
    return;
  }
  double up = has(p.action, "show") ? p.phase : has(p.action, "hide") ? 1 - p.phase : 1;
  up = std::clamp(up, 0.0, 1.0);
  const double rock = has(p.action, "idle") ? 0.02 * std::sin(p.phase * 2 * kPi) : 0;
  const double y = 0.86 - 0.34 * up + rock;
  if (has(f, "_l1")) {
    fill_ellipse(img, t, 0, 0.88, 0.5, 0.08, water);
    fill_ellipse(img, t, 0, y + 0.12, 0.42, 0.16 * up + 0.01, skin);
    fill_ellipse(img, t, 0.05, y + 0.2, 0.3, 0.05 * up, belly);
    for (int i = 0; i < 3; ++i) {
      const double x0 = -0.48 + i * 0.34;
      stroke(img, t, x0, 0.9, x0 + 0.22, 0.9, 0.03, foam);
    }
  } else if (has(f, "_l2")) {
    fill_rect(img, t, 0.12, y + 0.02, 0.46, y + 0.02 + 0.24 * up, skin);
    fill_ellipse(img, t, 0.46, y + 0.02 + 0.12 * up, 0.04, 0.12 * up + 0.005, skin);
    if (up > 0.8) stroke(img, t, 0.36, y - 0.02, 0.34, y - 0.2, 0.04, foam);  // the spout
  } else {
    const double ty = y + 0.04 - 0.12 * up;
    fill_triangle(img, t, -0.34, y + 0.12, -0.5, ty - 0.1, -0.42, ty + 0.04, skin);
    fill_triangle(img, t, -0.34, y + 0.12, -0.26, ty - 0.1, -0.38, ty + 0.04, skin);
  }
}

// The black dragon of the underground: a coal-black dragon with red eyes and ember-red wing
// membranes, its flame orange ("firing"); asleep it lies curled ("idle", "zzz" frames show the
// snoring bubbles only). The shadow is a dark ellipse, the gold pile a heap of coins.
void black_dragon(Image& img, const Xform& t, const Pose& p, const Motion& m) {
  const std::string& f = p.family;
  if (has(f, "Shadow")) {
    fill_ellipse(img, t, 0, 0.5, 0.48, 0.4, rgb(10, 8, 12, 140));
    return;
  }
  if (has(f, "Gold")) {
    fill_polygon(img, t, {-0.48, 0.98, 0.48, 0.98, 0.3, 0.6, -0.3, 0.6}, rgb(220, 170, 30));
    for (int i = 0; i < 9; ++i) {
      const double x = -0.36 + (i % 5) * 0.18, y = 0.72 + (i / 5) * 0.14;
      fill_ellipse(img, t, x, y, 0.07, 0.04, kGold);
      fill_ellipse(img, t, x, y - 0.01, 0.03, 0.02, rgb(255, 240, 150));
    }
    return;
  }
  if (has(p.action, "zzz")) {
    for (int i = 0; i < 3; ++i) {
      const double ph = std::fmod(p.phase + i / 3.0, 1.0);
      const double x = 0.1 + 0.1 * i, y = 0.5 - 0.4 * ph, r = 0.03 + 0.04 * ph;
      Rgba c = rgb(235, 240, 255, static_cast<int>(230 * (1 - ph)));
      stroke(img, t, x - r, y - r, x + r, y - r, 0.015, c);
      stroke(img, t, x + r, y - r, x - r, y + r, 0.015, c);
      stroke(img, t, x - r, y + r, x + r, y + r, 0.015, c);
    }
    return;
  }
  const bool asleep = has(p.action, "idle");
  const Rgba coal = with_alpha(rgb(30, 26, 34), m.alpha);
  const Rgba membrane = with_alpha(rgb(150, 30, 30), m.alpha);
  const Rgba eye = with_alpha(rgb(255, 40, 30), m.alpha);
  if (asleep) {
    fill_ellipse(img, t, 0, 0.8, 0.42, 0.16, coal);
    fill_polygon(img, t, {-0.3, 0.72, 0.0, 0.5, 0.3, 0.72}, membrane);
    fill_ellipse(img, t, 0.36, 0.82, 0.1, 0.06, coal);
    stroke(img, t, -0.4, 0.86, -0.5, 0.96, 0.05, coal);
    return;
  }
  const double flap = std::sin(p.phase * 2 * kPi);
  fill_triangle(img, t, -0.05, 0.45, -0.5, 0.2 + 0.2 * flap, -0.2, 0.7, membrane);
  fill_triangle(img, t, 0.05, 0.45, 0.45, 0.2 + 0.2 * flap, 0.2, 0.7, membrane);
  fill_ellipse(img, t, 0, 0.6, 0.24, 0.14, coal);
  stroke(img, t, 0.18, 0.56, 0.36, 0.46, 0.08, coal);
  fill_ellipse(img, t, 0.4, 0.44, 0.08, 0.06, coal);
  fill_ellipse(img, t, 0.42, 0.42, 0.02, 0.02, eye);
  stroke(img, t, -0.2, 0.62, -0.48, 0.7, 0.05, coal);
  if (has(p.action, "firing"))
    fill_triangle(img, t, 0.46, 0.44, 0.5, 0.36, 0.5, 0.56, with_alpha(rgb(255, 150, 30), m.alpha));
}

// The leviathan: a huge crimson squid whose mantle rises from the water ("spawn"), crawls
// ("walk") and sinks ("death"); "_water" is the ring of foam around it, a tentacle ("tentacle")
// one curling arm out of the water that coils round a tower while it holds, the head a mantle
// with two great eyes, the bubbles rings on dark water.
void squid(Image& img, const Xform& t, const Look& k, const Pose& p, const Motion& m) {
  const std::string& f = p.family;
  const Rgba foam = rgb(235, 248, 255, 220), water = rgb(40, 110, 170, 200);
  if (has(f, "bubbles")) {
    fill_ellipse(img, t, 0, 0.7, 0.46, 0.2, rgb(20, 40, 70, 160));
    for (int i = 0; i < 5; ++i)
      fill_ellipse(img, t, -0.3 + i * 0.15, 0.7 - 0.1 * std::sin(p.phase * kPi + i), 0.04, 0.04,
                   foam);
    return;
  }
  if (has(f, "_water")) {
    const double fade = has(p.action, "death") ? 1 - p.phase : 1;
    fill_ellipse(img, t, 0, 0.7, 0.48, 0.22, with_alpha(water, static_cast<int>(200 * fade)));
    for (int i = 0; i < 4; ++i) {
      const double x0 = -0.44 + i * 0.24;
      stroke(img, t, x0, 0.7 + 0.04 * std::sin(p.phase * 2 * kPi + i), x0 + 0.16, 0.7, 0.03,
             with_alpha(foam, static_cast<int>(220 * fade)));
    }
    return;
  }
  const Rgba body = with_alpha(k.body, m.alpha), pale = with_alpha(k.skin, m.alpha);
  const Rgba eye = with_alpha(rgb(250, 220, 60), m.alpha);
  if (has(f, "tentacle")) {
    double up = has(p.action, "show") ? p.phase : has(p.action, "hide") ? 1 - p.phase : 1;
    up = std::clamp(up, 0.0, 1.0);
    const bool holds = has(p.action, "hold") || has(p.action, "attack");
    const double sway = 0.08 * std::sin(p.phase * 2 * kPi);
    const double top = 0.96 - 0.8 * up;
    fill_ellipse(img, t, 0, 0.94, 0.4, 0.05, water);
    stroke(img, t, 0, 0.94, sway, top + 0.3, 0.12, body);
    stroke(img, t, sway, top + 0.3, holds ? 0.4 : sway + 0.15, top, 0.08, body);
    for (int i = 0; i < 4; ++i)
      fill_ellipse(img, t, sway * i / 4.0 - 0.02, 0.9 - i * 0.16 * up, 0.03, 0.03, pale);
    if (holds) stroke(img, t, 0.28, top - 0.05, 0.46, top + 0.15, 0.06, body);
    return;
  }
  double up = has(p.action, "spawn") || has(p.action, "show") ? p.phase
              : has(p.action, "death") || has(p.action, "hide") ? 1 - p.phase
                                                                : 1;
  up = std::clamp(up, 0.0, 1.0);
  const double rock = has(p.action, "walk") ? 0.02 * std::sin(p.phase * 2 * kPi) : 0;
  const double base = 0.9;
  const double top = base - 0.75 * up + rock;
  fill_ellipse(img, t, 0, base, 0.48, 0.08, water);
  fill_polygon(img, t, {-0.3, base, 0.3, base, 0.22, top + 0.2, 0, top, -0.22, top + 0.2}, body);
  fill_ellipse(img, t, 0, top + 0.3, 0.24, 0.16 * up + 0.01, body);
  if (up > 0.4) {
    fill_ellipse(img, t, -0.1, top + 0.32, 0.06, 0.05, eye);
    fill_ellipse(img, t, 0.1, top + 0.32, 0.06, 0.05, eye);
    fill_ellipse(img, t, -0.1, top + 0.33, 0.02, 0.04, kInk);
    fill_ellipse(img, t, 0.1, top + 0.33, 0.02, 0.04, kInk);
  }
  for (int i = 0; i < 4; ++i) {
    const double x = -0.36 + i * 0.24;
    stroke(img, t, x, base, x + 0.08 * std::sin(p.phase * 2 * kPi + i), base - 0.18 * up, 0.05,
           body);
  }
}

// A figure of a shape; false for a shape that is none.
bool figure(Image& img, const std::string& shape, const Xform& t, const Look& look, const Pose& p,
            const Motion& m) {
  if (shape == "humanoid")
    humanoid(img, t, look, m);
  else if (shape == "beast")
    beast(img, t, look, m);
  else if (shape == "flyer")
    flyer(img, t, look, m);
  else if (shape == "blob")
    blob(img, t, look, m);
  else if (shape == "crab")
    crab(img, t, look, m);
  else if (shape == "dragon")
    dragon(img, t, look, m);
  else if (shape == "fishman")
    fishman(img, t, look, m);
  else if (shape == "shell")
    shell(img, t, look, m);
  else if (shape == "lightning")
    lightning(img, t, p);
  else if (shape == "mound")
    mound(img, t, p, m);
  else if (shape == "shark")
    shark(img, t, look, p, m);
  else if (shape == "ghost")
    ghost(img, t, look, m);
  else if (shape == "whale")
    whale(img, t, p, m);
  else if (shape == "gunboat")
    gunboat(img, t, look, p, m);
  else if (shape == "black_dragon")
    black_dragon(img, t, p, m);
  else if (shape == "squid")
    squid(img, t, look, p, m);
  else if (shape == "horseman")
    horseman(img, t, look, p, m);
  else if (shape == "shadow_lord")
    shadow_lord(img, t, look, p, m);
  else if (shape == "crystals")
    crystals(img, t, p);
  else if (shape == "shadow")
    shadow_minion(img, t, look, p, m);
  else if (const SaurianArt* a = shape == "saurian" ? saurian_of_family(p.family) : nullptr)
    saurian(img, t, saurian_look(*a), m, *a, has(p.family, "_cliff"));
  else
    return false;
  return true;
}

// The bust of one of the table's enemies for its portraits and icons: its own shape and look.
Image enemy_bust(const std::string& family, const std::string& region, const std::string& shape,
                 int w, int h) {
  Pose p;
  p.kind = "enemy";
  p.family = family;
  p.region = region;
  p.action = "idle";
  Look k = look_of(p, w, h);
  Image fig(w, h);
  // Upright figures show head and shoulders; the others are drawn whole.
  const bool upright = shape == "humanoid" || shape == "fishman";
  const double s = upright ? std::min(w, h) * 1.3 : std::min(w, h) * 0.95;
  const double y = upright ? h * 0.08 : h * 0.98 - s;
  figure(fig, shape, Xform::make(w / 2.0, y, s, 0), k, p, Motion{});
  if (shape != "ghost") outline(fig, kInk, std::max(1, w / 60));
  return fig;
}

Image own_bust(const OwnEnemy& e, int w, int h) { return enemy_bust(e.family, "", e.shape, w, h); }

Image field_bust(const FieldEnemy& e, int w, int h) {
  return enemy_bust(e.family, e.region, e.shape, w, h);
}

// The bust of an enemy of either table a picture shows, if it shows one.
std::optional<Image> pictured_bust(const std::string& frame, int number, int w, int h) {
  if (const OwnEnemy* own = own_enemy_pictured(frame, number)) return own_bust(*own, w, h);
  if (const FieldEnemy* field = field_enemy_pictured(frame, number)) return field_bust(*field, w, h);
  return std::nullopt;
}

// ---- towers ---------------------------------------------------------------------------------

enum class Line { archer, barracks, mage, artillery, other };

Line line_of(const std::string& n) {
  if (has(n, "archer")) return Line::archer;
  if (has(n, "barrack")) return Line::barracks;
  // The mage line's advanced towers are named in capitals ("ArchMageTower", "NecromancerTower").
  if (has(n, "mage") || has(n, "Mage") || has(n, "Necromancer")) return Line::mage;
  if (has(n, "artillery") || has(n, "engineer")) return Line::artillery;
  return Line::other;
}

int level_of(const std::string& n, int number) {
  size_t p = n.find("lvl");
  if (p != std::string::npos && p + 3 < n.size() &&
      std::isdigit(static_cast<unsigned char>(n[p + 3])))
    return n[p + 3] - '0';
  if (has(n, "archer_tower") && number >= 1 && number <= 3) return number;
  // Advanced towers wear the third level's ornaments.
  if (has(n, "ArchMage") || has(n, "NecromancerTower")) return 3;
  return 1;
}

// Colours that name a line wherever it shows: archer green, barracks red, mage violet,
// artillery orange.
Rgba line_colour(Line l) {
  switch (l) {
    case Line::archer:
      return rgb(70, 170, 60);
    case Line::barracks:
      return rgb(200, 50, 44);
    case Line::mage:
      return rgb(140, 70, 210);
    case Line::artillery:
      return rgb(236, 130, 30);
    default:
      return rgb(120, 140, 160);
  }
}

// A tower in a 0..1 box of the picture (feet at the bottom), `glow` 0..1 for a shot.
void tower_body(Image& img, const Xform& t, Line l, int level, double glow) {
  Rgba c = line_colour(l);
  double grow = 0.9 + 0.05 * level;
  auto px = [&](double v) { return 0.5 + (v - 0.5) * grow; };
  switch (l) {
    case Line::archer: {
      Rgba wood = level >= 2 ? kStone : kWood, wdark = level >= 2 ? kStoneDark : kWoodDark;
      fill_polygon(img, t, {px(0.2), 0.98, px(0.8), 0.98, px(0.72), 0.5, px(0.28), 0.5}, wood);
      for (int i = 0; i < 3; ++i)
        fill_rect(img, t, px(0.24), 0.62 + i * 0.12, px(0.76), 0.64 + i * 0.12, wdark);
      fill_rect(img, t, px(0.14), 0.42, px(0.86), 0.52, kWoodDark);
      // The shooters' platform with its posts; the roof peaks above it.
      fill_rect(img, t, px(0.18), 0.28, px(0.24), 0.44, kWoodDark);
      fill_rect(img, t, px(0.76), 0.28, px(0.82), 0.44, kWoodDark);
      fill_polygon(img, t, {px(0.1), 0.3, px(0.9), 0.3, px(0.5), 0.08 - 0.04 * level}, c);
      if (level >= 3) fill_rect(img, t, px(0.48), 0.0, px(0.52), 0.1, kGold);
      if (level >= 2) fill_polygon(img, t, {px(0.52), 0.02, px(0.7), 0.06, px(0.52), 0.1}, kGold);
      break;
    }
    case Line::barracks: {
      fill_rect(img, t, px(0.12), 0.45, px(0.88), 0.98, kStone);
      for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 3; ++i)
          fill_rect(img, t, px(0.14 + i * 0.25 + (r % 2) * 0.12), 0.5 + r * 0.12,
                    px(0.3 + i * 0.25 + (r % 2) * 0.12), 0.52 + r * 0.12, kStoneDark);
      fill_polygon(img, t, {px(0.04), 0.48, px(0.96), 0.48, px(0.5), 0.14}, c);
      fill_polygon(img, t, {px(0.04), 0.48, px(0.96), 0.48, px(0.96), 0.52, px(0.04), 0.52},
                   darker(c, 0.6));
      fill_rect(img, t, px(0.4), 0.7, px(0.6), 0.98, kWoodDark);
      if (level >= 2) {
        fill_rect(img, t, px(0.2), 0.58, px(0.32), 0.68, kInk);
        fill_rect(img, t, px(0.68), 0.58, px(0.8), 0.68, kInk);
      }
      if (level >= 3) {
        fill_rect(img, t, px(0.49), 0.0, px(0.52), 0.2, kWoodDark);
        fill_polygon(img, t, {px(0.52), 0.0, px(0.74), 0.05, px(0.52), 0.1}, kGold);
      }
      break;
    }
    case Line::mage: {
      fill_polygon(img, t, {px(0.18), 0.98, px(0.82), 0.98, px(0.66), 0.4, px(0.34), 0.4},
                   rgb(120, 104, 150));
      fill_polygon(img, t, {px(0.26), 0.98, px(0.4), 0.98, px(0.42), 0.42, px(0.36), 0.42},
                   rgb(150, 134, 180));
      fill_rect(img, t, px(0.28), 0.36, px(0.72), 0.44, darker(c, 0.7));
      fill_polygon(img, t, {px(0.32), 0.38, px(0.68), 0.38, px(0.5), 0.06}, c);
      Rgba crystal = hsv(190 + 40 * glow, 0.5 + 0.5 * glow, 1.0);
      fill_polygon(img, t, {px(0.5), 0.0, px(0.58), 0.12, px(0.5), 0.24, px(0.42), 0.12}, crystal);
      if (glow > 0.05)
        fill_ellipse(img, t, px(0.5), 0.12, 0.18 * glow + 0.05, 0.18 * glow + 0.05,
                     with_alpha(hsv(200, 0.4, 1.0), static_cast<int>(120 * glow)));
      if (level >= 2) {
        fill_rect(img, t, px(0.08), 0.6, px(0.18), 0.98, rgb(120, 104, 150));
        fill_rect(img, t, px(0.82), 0.6, px(0.92), 0.98, rgb(120, 104, 150));
        fill_ellipse(img, t, px(0.13), 0.58, 0.06, 0.06, c);
        fill_ellipse(img, t, px(0.87), 0.58, 0.06, 0.06, c);
      }
      if (level >= 3) {
        fill_rect(img, t, px(0.3), 0.62, px(0.7), 0.66, kGold);
        fill_rect(img, t, px(0.33), 0.8, px(0.67), 0.84, kGold);
      }
      break;
    }
    case Line::artillery: {
      fill_ellipse(img, t, 0.5, 0.8, 0.4 * grow, 0.2, kStoneDark);
      fill_rect(img, t, px(0.12), 0.55, px(0.88), 0.8, kStone);
      fill_ellipse(img, t, 0.5, 0.55, 0.38 * grow, 0.14, rgb(176, 170, 160));
      for (int i = 0; i < 5; ++i)
        fill_rect(img, t, px(0.14 + i * 0.16), 0.44, px(0.22 + i * 0.16), 0.52, kStoneDark);
      fill_rect(img, t, px(0.12), 0.66, px(0.88), 0.7, c);
      if (level >= 3) fill_rect(img, t, px(0.12), 0.74, px(0.88), 0.77, kGold);
      break;
    }
    default: {  // a city tower or a camp: stone with a banner of its colour
      fill_rect(img, t, 0.2, 0.3, 0.8, 0.98, kStone);
      for (int i = 0; i < 4; ++i)
        fill_rect(img, t, 0.2 + i * 0.17, 0.2, 0.29 + i * 0.17, 0.32, kStone);
      fill_rect(img, t, 0.44, 0.7, 0.56, 0.98, kWoodDark);
      fill_rect(img, t, 0.3, 0.4, 0.42, 0.6, c);
      break;
    }
  }
}

// The mortar of an artillery tower (its second layer): recoils while it shoots.
void mortar(Image& img, const Xform& t, int level, double reach) {
  double up = -0.05 * reach;
  double r = 0.13 + 0.02 * level;
  fill_ellipse(img, t, 0.5, 0.5, r + 0.04, 0.1, kInk);
  stroke(img, t, 0.5, 0.5, 0.6, 0.26 + up, r * 1.4, rgb(70, 70, 78));
  fill_ellipse(img, t, 0.6, 0.26 + up, r * 0.7, 0.05, kInk);
  if (reach > 0.3) fill_ellipse(img, t, 0.62, 0.16, 0.1 * reach, 0.08 * reach, rgb(255, 200, 80));
}

// A construction site: scaffolding, planks and the colour flag of the coming line.
void construction(Image& img, const Xform& t, Line l) {
  fill_polygon(img, t, {0.16, 0.98, 0.84, 0.98, 0.76, 0.72, 0.24, 0.72}, kStoneDark);
  for (double x : {0.22, 0.5, 0.78}) fill_rect(img, t, x - 0.025, 0.3, x + 0.025, 0.98, kWood);
  for (double y : {0.38, 0.6, 0.82}) fill_rect(img, t, 0.16, y, 0.84, y + 0.04, kWoodDark);
  stroke(img, t, 0.22, 0.4, 0.78, 0.82, 0.03, kWood);
  stroke(img, t, 0.78, 0.4, 0.22, 0.82, 0.03, kWood);
  fill_rect(img, t, 0.49, 0.06, 0.52, 0.32, kWoodDark);
  fill_polygon(img, t, {0.52, 0.06, 0.8, 0.12, 0.52, 0.2}, line_colour(l));
  fill_rect(img, t, 0.6, 0.86, 0.8, 0.98, rgb(180, 130, 70));
}

// The empty build spot: a cleared ring of stones with a sign, in the region's ground colour.
void holder(Image& img, int w, int h, int style, bool blocked) {
  Xform t = Xform::make(w / 2.0, h / 2.0, 1, 0);
  static const Rgba grounds[] = {rgb(196, 160, 104), rgb(120, 96, 60), rgb(110, 100, 110),
                                 rgb(206, 182, 130), rgb(90, 84, 70)};
  Rgba g = grounds[std::clamp(style - 4, 0, 4)];
  double rx = w * 0.46, ry = h * 0.4;
  fill_ellipse(img, t, 0, 0, rx, ry, darker(g, 0.7));
  fill_ellipse(img, t, 0, -1, rx - 4, ry - 4, g);
  for (int i = 0; i < 14; ++i) {
    double a = i * 2 * kPi / 14;
    fill_ellipse(img, t, std::cos(a) * (rx - 3), std::sin(a) * (ry - 3), 4, 3,
                 i % 2 ? kStone : kStoneDark);
  }
  if (blocked) {
    for (int i = 0; i < 5; ++i) {
      double x = -rx * 0.6 + i * rx * 0.3, y = (i % 2 ? -1 : 1) * ry * 0.2;
      fill_ellipse(img, t, x, y, rx * 0.22, ry * 0.3, i % 2 ? kStoneDark : rgb(80, 120, 50));
    }
  } else {
    // Four dashes in a cross: here something can be built.
    Rgba mark = with_alpha(kWhite, 170);
    fill_rect(img, t, -rx * 0.3, -1.5, -rx * 0.1, 1.5, mark);
    fill_rect(img, t, rx * 0.1, -1.5, rx * 0.3, 1.5, mark);
    fill_rect(img, t, -1.5, -ry * 0.4, 1.5, -ry * 0.12, mark);
    fill_rect(img, t, -1.5, ry * 0.12, 1.5, ry * 0.4, mark);
  }
}

// The paved foundation under a built tower of a line.
void foundation(Image& img, int w, int h, Line l) {
  Xform t = Xform::make(w / 2.0, h / 2.0, 1, 0);
  fill_ellipse(img, t, 0, 2, w * 0.46, h * 0.38, with_alpha(kInk, 90));
  fill_ellipse(img, t, 0, 0, w * 0.44, h * 0.34, kStoneDark);
  fill_ellipse(img, t, 0, -1, w * 0.4, h * 0.29, kStone);
  fill_ring(img, Xform::make(w / 2.0, h / 2.0 - 1, 1, 0), 0, 0, w * 0.4, w * 0.36,
            with_alpha(line_colour(l), 200));
}

// ---- icons ----------------------------------------------------------------------------------

void heart(Image& img, const Xform& t, Rgba c) {
  fill_ellipse(img, t, -0.22, -0.12, 0.26, 0.26, c);
  fill_ellipse(img, t, 0.22, -0.12, 0.26, 0.26, c);
  fill_polygon(img, t, {-0.46, -0.02, 0.46, -0.02, 0, 0.46}, c);
  fill_ellipse(img, t, -0.26, -0.18, 0.08, 0.07, with_alpha(kWhite, 160));
}

void coin(Image& img, const Xform& t, double squash = 1) {
  fill_ellipse(img, t, 0, 0, 0.44 * squash, 0.44, kGoldDark);
  fill_ellipse(img, t, 0, -0.02, 0.38 * squash, 0.38, kGold);
  fill_ellipse(img, t, 0, -0.02, 0.26 * squash, 0.26, rgb(255, 220, 90));
  if (squash > 0.5) fill_rect(img, t, -0.05 * squash, -0.18, 0.05 * squash, 0.14, kGoldDark);
}

void skull(Image& img, const Xform& t) {
  Rgba bone = rgb(240, 236, 220);
  fill_ellipse(img, t, 0, -0.08, 0.38, 0.34, bone);
  fill_rect(img, t, -0.2, 0.1, 0.2, 0.38, bone);
  fill_ellipse(img, t, -0.15, -0.04, 0.1, 0.11, kInk);
  fill_ellipse(img, t, 0.15, -0.04, 0.1, 0.11, kInk);
  fill_triangle(img, t, -0.04, 0.14, 0.04, 0.14, 0, 0.06, kInk);
  for (int i = 0; i < 3; ++i) fill_rect(img, t, -0.14 + i * 0.1, 0.28, -0.1 + i * 0.1, 0.38, kInk);
}

void gem(Image& img, const Xform& t, double hue = 150) {
  fill_polygon(img, t, {-0.4, -0.12, -0.2, -0.36, 0.2, -0.36, 0.4, -0.12, 0, 0.42},
               hsv(hue, 0.8, 0.55));
  fill_polygon(img, t, {-0.3, -0.12, -0.14, -0.3, 0.14, -0.3, 0.3, -0.12, 0, 0.32},
               hsv(hue, 0.6, 0.9));
  fill_polygon(img, t, {-0.14, -0.3, 0.0, -0.12, -0.3, -0.12}, with_alpha(kWhite, 180));
}

void star_shape(Image& img, const Xform& t, double x, double y, double r, bool won) {
  fill_star(img, t, x, y, r * 1.12, 0.45, 0, kInk);
  fill_star(img, t, x, y, r, 0.45, 0, won ? kGold : rgb(90, 80, 70));
  if (won) fill_star(img, t, x - r * 0.1, y - r * 0.12, r * 0.45, 0.45, 0, rgb(255, 236, 140));
}

// A thumbnail's frame, open in the middle so the picture beneath shows: the border (dark wood
// with a light rim) or the selection's highlight (a thick gold band).
void thumb_frame(Image& img, bool highlight) {
  const int band = highlight ? std::max(3, img.w / 12) : std::max(2, img.w / 24);
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      // Inside the widest trim of the thumbnails' cells.
      const int d = std::min(std::min(x, y), std::min(img.w - 1 - x, img.h - 1 - y)) - 8;
      if (d < 0 || d >= band) continue;
      img.at(x, y) = highlight ? (d == 0 ? kGoldDark : kGold) : (d == band - 1 ? kWood : kInk);
    }
}

void arrow_up(Image& img, const Xform& t, Rgba c) {
  fill_polygon(
      img, t, {0, -0.42, 0.36, 0.0, 0.14, 0.0, 0.14, 0.38, -0.14, 0.38, -0.14, 0.0, -0.36, 0.0}, c);
}

void flag_icon(Image& img, const Xform& t, Rgba c) {
  fill_rect(img, t, -0.26, -0.4, -0.18, 0.42, kWoodDark);
  fill_polygon(img, t, {-0.18, -0.4, 0.36, -0.24, -0.18, -0.06}, c);
  fill_ellipse(img, t, -0.22, 0.42, 0.22, 0.06, with_alpha(kInk, 140));
}

void sword_icon(Image& img, const Xform& t) {
  stroke(img, t, -0.3, 0.3, 0.3, -0.3, 0.12, kSteel);
  stroke(img, t, -0.32, 0.12, -0.12, 0.32, 0.08, kGoldDark);
  stroke(img, t, -0.36, 0.36, -0.24, 0.24, 0.1, kWoodDark);
}

void shield_icon(Image& img, const Xform& t, Rgba c) {
  fill_polygon(img, t, {-0.34, -0.36, 0.34, -0.36, 0.3, 0.08, 0, 0.42, -0.3, 0.08}, kSteel);
  fill_polygon(img, t, {-0.26, -0.28, 0.26, -0.28, 0.22, 0.06, 0, 0.32, -0.22, 0.06}, c);
}

void bomb_icon(Image& img, const Xform& t) {
  fill_ellipse(img, t, 0, 0.06, 0.34, 0.34, rgb(40, 40, 48));
  fill_ellipse(img, t, -0.12, -0.06, 0.1, 0.08, rgb(120, 120, 130));
  stroke(img, t, 0.16, -0.22, 0.3, -0.38, 0.08, kWood);
  fill_star(img, t, 0.32, -0.4, 0.12, 0.4, 0.3, rgb(255, 200, 60));
}

void fire_icon(Image& img, const Xform& t) {
  fill_ellipse(img, t, 0, 0.12, 0.3, 0.3, rgb(230, 70, 20));
  fill_triangle(img, t, -0.3, 0.1, 0.3, 0.1, 0.05, -0.44, rgb(230, 70, 20));
  fill_ellipse(img, t, 0, 0.16, 0.18, 0.18, rgb(255, 190, 40));
  fill_triangle(img, t, -0.18, 0.14, 0.18, 0.14, 0.02, -0.2, rgb(255, 190, 40));
}

void snowflake(Image& img, const Xform& t) {
  for (int i = 0; i < 3; ++i) {
    double a = i * kPi / 3;
    stroke(img, t, -std::cos(a) * 0.4, -std::sin(a) * 0.4, std::cos(a) * 0.4, std::sin(a) * 0.4,
           0.08, rgb(200, 240, 255));
  }
  fill_ellipse(img, t, 0, 0, 0.1, 0.1, kWhite);
}

void padlock(Image& img, const Xform& t) {
  fill_ring(img, t, 0, -0.12, 0.24, 0.14, kSteel);
  fill_rect(img, t, -0.32, -0.08, 0.32, 0.38, kGoldDark);
  fill_rect(img, t, -0.26, -0.02, 0.26, 0.32, kGold);
  fill_ellipse(img, t, 0, 0.1, 0.06, 0.06, kInk);
  fill_rect(img, t, -0.025, 0.1, 0.025, 0.24, kInk);
}

void check_mark(Image& img, const Xform& t) {
  stroke(img, t, -0.3, 0.0, -0.08, 0.24, 0.14, rgb(60, 200, 60));
  stroke(img, t, -0.1, 0.24, 0.34, -0.28, 0.14, rgb(60, 200, 60));
}

void tower_icon(Image& img, int w, int h, Line l, int variant) {
  Xform t = Xform::make(w * 0.18, h * 0.12, std::min(w, h) * 0.64, 0);
  tower_body(img, t, l, 1 + variant % 3, 0);
  if (l == Line::artillery) mortar(img, t, 1, 0);
}

// A round medallion with a symbol in it: the stat, item and tower-menu icons.
void medallion(Image& img, int w, int h, Rgba ring) {
  Xform t = Xform::make(w / 2.0, h / 2.0, std::min(w, h) / 2.0, 0);
  fill_ellipse(img, t, 0, 0, 0.96, 0.96, kInk);
  fill_ellipse(img, t, 0, 0, 0.9, 0.9, ring);
  fill_ellipse(img, t, 0, 0, 0.78, 0.78, rgb(58, 46, 40));
  fill_ellipse(img, t, -0.2, -0.3, 0.4, 0.24, with_alpha(kWhite, 30));
}

// The symbol of an icon by what its name tells; false when the name tells nothing.
// The world map's bar buttons, each its own picture: settings, achievements, shop, heroes,
// upgrades, encyclopedia, challenges, more gems.
void map_button_symbol(Image& img, const Xform& t, int number) {
  switch (number) {
    case 1:  // a cog
      for (int i = 0; i < 8; ++i) {
        const double a = i * kPi / 4;
        stroke(img, t, std::cos(a) * 0.2, std::sin(a) * 0.2, std::cos(a) * 0.42, std::sin(a) * 0.42,
               0.14, kSteel);
      }
      fill_ring(img, t, 0, 0, 0.32, 0.12, kSteel);
      break;
    case 2:  // a cup
      fill_polygon(img, t, {-0.3, -0.36, 0.3, -0.36, 0.2, 0.02, 0.06, 0.1, -0.06, 0.1, -0.2, 0.02},
                   kGold);
      fill_ring(img, t, -0.3, -0.18, 0.14, 0.07, kGoldDark);
      fill_ring(img, t, 0.3, -0.18, 0.14, 0.07, kGoldDark);
      fill_rect(img, t, -0.05, 0.1, 0.05, 0.26, kGoldDark);
      fill_rect(img, t, -0.22, 0.26, 0.22, 0.38, kGold);
      break;
    case 3:  // a bag
      fill_ring(img, t, 0, -0.2, 0.16, 0.08, kWoodDark);
      fill_ellipse(img, t, 0, 0.1, 0.36, 0.3, kWood);
      fill_rect(img, t, -0.3, 0.02, 0.3, 0.08, kWoodDark);
      break;
    case 4:  // a crossed sword over a shield
      shield_icon(img, t, rgb(70, 120, 210));
      sword_icon(img, t);
      break;
    case 5:  // a star with an arrow up
      fill_star(img, t, -0.06, 0.06, 0.34, 0.45, 0, kGold);
      fill_polygon(
          img, t,
          {0.28, -0.42, 0.44, -0.2, 0.34, -0.2, 0.34, 0.06, 0.22, 0.06, 0.22, -0.2, 0.12, -0.2},
          rgb(80, 210, 80));
      break;
    case 6:  // an open book
      fill_polygon(img, t, {-0.4, -0.26, -0.02, -0.2, -0.02, 0.32, -0.4, 0.26}, kWhite);
      fill_polygon(img, t, {0.4, -0.26, 0.02, -0.2, 0.02, 0.32, 0.4, 0.26}, rgb(236, 228, 206));
      fill_rect(img, t, -0.03, -0.22, 0.03, 0.34, kWoodDark);
      for (double y : {-0.1, 0.0, 0.1}) stroke(img, t, 0.1, y, 0.32, y + 0.02, 0.03, kInk);
      break;
    case 7:  // crossed swords
      sword_icon(img, t);
      stroke(img, t, 0.3, 0.3, -0.3, -0.3, 0.12, kSteel);
      stroke(img, t, 0.32, 0.12, 0.12, 0.32, 0.08, kGoldDark);
      break;
    default:  // a gem and a plus
      gem(img, t);
      fill_rect(img, t, 0.2, -0.42, 0.28, -0.18, rgb(80, 210, 80));
      fill_rect(img, t, 0.12, -0.34, 0.36, -0.26, rgb(80, 210, 80));
      break;
  }
}

bool symbol(Image& img, const Xform& t, const std::string& n, int number) {
  auto is = [&](const char* prefix) { return n.rfind(prefix, 0) == 0; };
  if (is("heart") || is("lives_particle")) {
    heart(img, t, kRed);
  } else if (is("nextwave_coin")) {
    coin(img, t, std::abs(std::cos(number * kPi / 14)) * 0.9 + 0.1);
  } else if (is("gemsReward") || is("inaps_gems") || is("challenge_rewards") || is("mapGem")) {
    gem(img, t);
  } else if (is("icon_")) {  // the info bar's stats
    switch (number) {
      case 1:
        heart(img, t, kRed);
        break;
      case 2:
        fill_rect(img, t, -0.12, -0.36, 0.12, 0.36, rgb(80, 210, 80));
        fill_rect(img, t, -0.36, -0.12, 0.36, 0.12, rgb(80, 210, 80));
        break;
      case 3:
        sword_icon(img, t);
        break;
      case 4:
        fill_star(img, t, 0, 0, 0.42, 0.45, 0, rgb(190, 110, 255));
        break;
      case 5:
        stroke(img, t, -0.36, 0.36, 0.3, -0.3, 0.06, kWood);
        fill_triangle(img, t, 0.38, -0.38, 0.14, -0.26, 0.26, -0.14, kSteel);
        break;
      case 6:
        bomb_icon(img, t);
        break;
      case 7:
        shield_icon(img, t, rgb(160, 110, 60));
        break;
      case 8:
        shield_icon(img, t, rgb(120, 90, 220));
        break;
      case 9:
        flag_icon(img, t, rgb(60, 130, 230));
        break;
      case 10:
        fill_triangle(img, t, -0.3, -0.38, 0.3, -0.38, 0, 0, kGold);
        fill_triangle(img, t, -0.3, 0.38, 0.3, 0.38, 0, 0, kGold);
        break;
      default:
        fill_ring(img, t, 0, 0, 0.4, 0.3, kWhite);
        fill_ellipse(img, t, 0, 0, 0.1, 0.1, kRed);
        break;
    }
  } else if (is("tooltip_icons")) {
    switch (number) {
      case 4:
        shield_icon(img, t, rgb(160, 110, 60));
        break;
      case 6:
        heart(img, t, kRed);
        break;
      case 7:
        sword_icon(img, t);
        break;
      case 9:
        fill_triangle(img, t, -0.3, -0.38, 0.3, -0.38, 0, 0, kGold);
        fill_triangle(img, t, -0.3, 0.38, 0.3, 0.38, 0, 0, kGold);
        break;
      default:
        fill_star(img, t, 0, 0, 0.42, 0.45, 0, rgb(190, 110, 255));
        break;
    }
  } else if (is("challenges_ggrocker_arrow")) {  // a picker's arrow, pointing right
    fill_polygon(
        img, t,
        {0.38, 0, -0.04, -0.36, -0.04, -0.14, -0.34, -0.14, -0.34, 0.14, -0.04, 0.14, -0.04, 0.36},
        number == 2 ? kGoldDark : kGold);
  } else if (is("backPack_icons") || is("inaps_backPackIcons") || is("defeat_items")) {
    switch (is("defeat_items") ? 0 : number) {
      case 1:
        bomb_icon(img, t);
        break;
      case 2:
        snowflake(img, t);
        break;
      case 3:
        fill_rect(img, t, -0.12, -0.3, 0.12, 0.36, kRed);
        stroke(img, t, 0, -0.3, 0.12, -0.44, 0.05, kWood);
        break;
      case 4:  // the freeze: a block of ice round a flake
        fill_rect(img, t, -0.3, -0.3, 0.3, 0.3, rgb(110, 180, 235));
        fill_rect(img, t, -0.24, -0.24, 0.24, 0.24, rgb(160, 215, 250));
        snowflake(img, t);
        break;
      case 5:
        heart(img, t, kRed);
        break;
      case 6:  // the bag of coins
        coin(img, t);
        break;
      case 7:
      case 8:
        fill_rect(img, t, -0.1, -0.36, 0.1, 0.36, number == 8 ? kGoldDark : kGold);
        fill_rect(img, t, -0.36, -0.1, 0.36, 0.1, number == 8 ? kGoldDark : kGold);
        break;
      default:
        fill_ellipse(img, t, 0, 0.08, 0.38, 0.32, kWood);
        fill_rect(img, t, -0.2, -0.34, 0.2, -0.1, kWoodDark);
        break;
    }
  } else if (is("sub_icons")) {
    if (number == 1) {
      flag_icon(img, t, rgb(60, 130, 230));
    } else {
      fill_ring(img, t, 0, 0, 0.4, 0.28, kRed);
      fill_ellipse(img, t, 0, 0, 0.12, 0.12, kRed);
    }
  } else if (is("mainmenu_saveslot_icons")) {  // a card's stars, heroic and iron victories
    if (number == 1)
      fill_star(img, t, 0, 0, 0.42, 0.45, 0, kGold);
    else if (number == 2)
      shield_icon(img, t, rgb(200, 60, 60));
    else
      sword_icon(img, t);
  } else if (is("mainmenu_saveslot_confirmdelete")) {  // yes: a tick, no: a cross
    if (number == 1) {
      stroke(img, t, -0.3, 0.02, -0.08, 0.26, 0.14, rgb(90, 220, 70));
      stroke(img, t, -0.08, 0.26, 0.32, -0.26, 0.14, rgb(90, 220, 70));
    } else {
      stroke(img, t, -0.28, -0.28, 0.28, 0.28, 0.14, kRed);
      stroke(img, t, -0.28, 0.28, 0.28, -0.28, 0.14, kRed);
    }
  } else if (is("mainmenu_saveslot_delete")) {
    // The delete tab: a cross on its right end, the part that sticks out from behind the card.
    fill_ellipse(img, t, 0.72, 0, 0.3, 0.3, kRed);
    stroke(img, t, 0.56, -0.16, 0.88, 0.16, 0.08, kWhite);
    stroke(img, t, 0.56, 0.16, 0.88, -0.16, 0.08, kWhite);
  } else if (is("encyclopedia_tow_creep_close") || is("news_closeBtn")) {  // a close cross
    stroke(img, t, -0.3, -0.3, 0.3, 0.3, 0.16, kWhite);
    stroke(img, t, -0.3, 0.3, 0.3, -0.3, 0.16, kWhite);
  } else if (is("privacy_but_main") || is("encyclopedia_tower_thumbs_0121")) {
    padlock(img, t);
  } else if (is("encyclopedia_arrows")) {  // frames 1-2 point back, 3-4 forward
    const double d = number <= 2 ? -1 : 1;
    fill_polygon(
        img, t,
        {0.42 * d, 0, 0, -0.36, 0, -0.14, -0.38 * d, -0.14, -0.38 * d, 0.14, 0, 0.14, 0, 0.36},
        number % 2 ? kGold : kGoldDark);
  } else if (is("ico_sell")) {
    coin(img, t);
  } else if (is("main_icons_0014")) {
    padlock(img, t);
  } else if (is("main_icons_0005") || is("main_icons_0015")) {
    arrow_up(img, t, rgb(90, 220, 70));
  } else if (is("options_tileTop_deco")) {  // a corner rivet
    fill_star(img, t, 0, 0, 0.42, 0.5, 0, kGold);
    fill_ellipse(img, t, 0, 0, 0.14, 0.14, kGoldDark);
  } else if (is("alert_tip")) {
    fill_rect(img, t, -0.08, -0.38, 0.08, 0.14, kGold);
    fill_ellipse(img, t, 0, 0.3, 0.09, 0.09, kGold);
  } else if (is("alert_power")) {
    if (number == 1)
      fire_icon(img, t);
    else
      shield_icon(img, t, rgb(60, 130, 230));
  } else if (is("power_rank")) {
    fill_ellipse(img, t, 0, 0, 0.4, 0.4, number == 1 ? rgb(255, 220, 80) : rgb(80, 70, 60));
  } else if (is("hud_buttons")) {  // pause
    fill_rect(img, t, -0.26, -0.3, -0.08, 0.3, kWhite);
    fill_rect(img, t, 0.08, -0.3, 0.26, 0.3, kWhite);
  } else if (is("options_close")) {
    stroke(img, t, -0.3, -0.3, 0.3, 0.3, 0.16, kWhite);
    stroke(img, t, -0.3, 0.3, 0.3, -0.3, 0.16, kWhite);
  } else if (is("options_sounds") || is("options_optButtons")) {
    int k = (number - 1) % 3;
    if (k == 0) {  // a note
      fill_ellipse(img, t, -0.12, 0.22, 0.16, 0.12, kWhite);
      fill_rect(img, t, 0.0, -0.36, 0.06, 0.22, kWhite);
      fill_polygon(img, t, {0.0, -0.36, 0.3, -0.24, 0.3, -0.12, 0.06, -0.22}, kWhite);
    } else if (k == 1) {  // a speaker
      fill_polygon(img, t,
                   {-0.34, -0.12, -0.14, -0.12, 0.1, -0.34, 0.1, 0.34, -0.14, 0.12, -0.34, 0.12},
                   kWhite);
      stroke(img, t, 0.2, -0.14, 0.26, 0, 0.06, kWhite);
      stroke(img, t, 0.26, 0, 0.2, 0.14, 0.06, kWhite);
      stroke(img, t, 0.3, -0.26, 0.4, 0, 0.06, kWhite);
      stroke(img, t, 0.4, 0, 0.3, 0.26, 0.06, kWhite);
    } else {  // vibration
      fill_rect(img, t, -0.14, -0.32, 0.14, 0.32, kWhite);
      stroke(img, t, -0.3, -0.2, -0.3, 0.2, 0.05, kWhite);
      stroke(img, t, 0.3, -0.2, 0.3, 0.2, 0.05, kWhite);
    }
  } else if (is("generic_done_button")) {  // a tick
    stroke(img, t, -0.3, 0.02, -0.08, 0.26, 0.14, rgb(90, 220, 70));
    stroke(img, t, -0.08, 0.26, 0.32, -0.26, 0.14, rgb(90, 220, 70));
  } else if (is("generic_restart_button")) {  // a turning arrow
    fill_ring(img, t, 0, 0, 0.34, 0.2, kWhite);
    fill_polygon(img, t, {0.16, -0.46, 0.5, -0.2, 0.12, -0.04}, kWhite);
  } else if (is("upgrades_star") || is("upgrade_fx_particle")) {
    fill_star(img, t, 0, 0, 0.42, 0.45, 0, kGold);
  } else if (is("upgrades_bg_icons")) {  // the classes: archers, barracks, mages, engineers,
                                         // the rain of fire and the reinforcements
    if (number == 1)
      arrow_up(img, t, rgb(90, 220, 70));
    else if (number == 2)
      shield_icon(img, t, rgb(200, 60, 60));
    else if (number == 3)
      fill_star(img, t, 0, 0, 0.42, 0.45, 0, rgb(170, 90, 230));
    else if (number == 4)
      fill_ellipse(img, t, 0, 0.06, 0.3, 0.3, rgb(60, 60, 70));
    else if (number == 5)
      fire_icon(img, t);
    else
      sword_icon(img, t);
  } else if (is("options_optButtons_off")) {
    stroke(img, t, -0.34, -0.34, 0.34, 0.34, 0.12, kRed);
  } else if (is("creepAlert")) {
    skull(img, t);
  } else if (is("waveFlag_0003")) {
    skull(img, t);
  } else if (is("buff_armor")) {
    shield_icon(img, t, rgb(160, 110, 60));
  } else if (is("shaman_magic_mod")) {
    shield_icon(img, t, rgb(120, 90, 220));
  } else if (is("achievement_icon")) {
    fill_star(img, t, 0, 0, 0.44, 0.5, number * 0.3, hsv(number * 47.0, 0.6, 0.95));
  } else if (is("mapButtons_000")) {
    map_button_symbol(img, t, number);
  } else {
    return false;
  }
  return true;
}

// ---- panels ---------------------------------------------------------------------------------

struct PanelLook {
  Rgba border, band, fill;
};

PanelLook panel_look(const std::string& name, const std::string& kind) {
  // Title ribbons and buttons in strong colours (the game writes on them in outlined cream).
  if (has(name, "_tit_")) {
    if (kind == "enemy") return {kInk, rgb(236, 180, 60), rgb(170, 36, 28)};
    return {kInk, rgb(236, 180, 60), rgb(60, 90, 150)};
  }
  if (has(name, "but_")) {
    if (has(name, "lightblue")) return {kInk, rgb(230, 240, 250), rgb(70, 150, 220)};
    if (kind == "tower") return {kInk, rgb(230, 240, 200), rgb(70, 160, 60)};
    return {kInk, rgb(236, 180, 60), rgb(150, 80, 40)};
  }
  // Light parchment where the game writes in ink, dark wood where it writes in cream.
  bool light = has(name, "balloon") || has(name, "tipBg") || has(name, "notification") ||
               has(name, "tutorial_slide") || has(name, "tips_slides") ||
               has(name, "credits_tile") || kind == "comic" || kind == "paper";
  if (light) return {rgb(70, 44, 24), rgb(180, 130, 70), rgb(250, 238, 206)};
  if (kind == "tower") return {kInk, rgb(70, 160, 60), rgb(46, 110, 40)};
  if (kind == "enemy") return {kInk, rgb(190, 60, 40), rgb(130, 36, 28)};
  return {kInk, rgb(176, 120, 60), rgb(74, 50, 36)};
}

// A framed panel: dark outline, a coloured band, the fill; `pressed` sinks it.
void panel(Image& img, const PanelLook& look, bool pressed, bool rounded, bool shaded = true) {
  int w = img.w, h = img.h;
  int b = std::clamp(std::min(w, h) / 14, 2, 10);
  int r = rounded ? std::min(std::min(w, h) / 4, 24) : 0;
  Rgba fill = pressed ? darker(look.fill, 0.75) : look.fill;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Distance inside the rounded rectangle.
      double dx = std::max({r - x - 0.5, x + 0.5 - (w - r), 0.0});
      double dy = std::max({r - y - 0.5, y + 0.5 - (h - r), 0.0});
      double edge = std::min({x + 0.5, w - x - 0.5, y + 0.5, h - y - 0.5});
      if (dx > 0 && dy > 0) edge = r - std::sqrt(dx * dx + dy * dy);
      if (edge < 0) continue;
      Rgba c;
      if (edge < 2)
        c = look.border;
      else if (edge < b + 2)
        c = edge < 4 ? darker(look.band, 1.2) : look.band;
      else if (edge < b + 4)
        c = look.border;
      else {
        double gy = static_cast<double>(y) / h;
        c = darker(fill, pressed || !shaded ? 1.0 : 1.08 - 0.16 * gy);
      }
      img.at(x, y) = c;
    }
}

// One cell of a nine-slice panel (the cell named by the suffix of `name`): its outer sides carry
// the border, its inner sides run on, so the nine cells (or four mirrored) make one frame.
void slice_cell(Image& img, const std::string& name, const PanelLook& look) {
  std::string s = name.substr(name.rfind('_') + 1);
  if (s.size() != 2) return;
  int w = img.w, h = img.h;
  bool left = s[0] == 'l', right = s[0] == 'r', top = s[1] == 't', bottom = s[1] == 'b';
  // A cap of a one-row panel (a frame at least twice as high as wide, the whole height of the
  // strip): its top and bottom are both edges.
  if (h >= 2 * w) top = bottom = true;
  // The credits' parchment tiles span its whole width: both sides are edges.
  if (has(name, "credits_tile")) {
    left = right = true;
    top = s[1] == 't';
    bottom = false;
  }
  // The cells of a one-column balloon (stacked top, middle, bottom, each the balloon's whole
  // width): both sides are edges too, with the band of its narrowest cell, so the sides run on
  // from cell to cell.
  const bool column = has(name, "inaps_bubble_info");
  if (column) left = right = true;
  int b = column ? 8 : std::clamp(std::min(w, h) / 3, 4, 12);
  int r = std::min(w, h) * 2 / 3;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double ex = 1e9, ey = 1e9;
      if (left) ex = x + 0.5;
      if (right) ex = std::min(ex, w - x - 0.5);
      if (top) ey = y + 0.5;
      if (bottom) ey = std::min(ey, h - y - 0.5);
      double edge = std::min(ex, ey);
      if (ex < r && ey < r) {
        double dx = r - ex, dy = r - ey;
        edge = r - std::sqrt(dx * dx + dy * dy);
      }
      if (edge < 0) continue;
      Rgba c;
      if (edge < 2)
        c = look.border;
      else if (edge < b)
        c = look.band;
      else if (edge < b + 2)
        c = darker(look.band, 0.6);
      else
        c = look.fill;
      img.at(x, y) = c;
    }
}

// The HUD's top bar: a dark plank with the heart, the coin and the skull beside the numbers
// the HUD writes on it.
void hud_bar(Image& img, bool endless) {
  panel(img, panel_look("hud", "gui"), false, true);
  double s = img.h * 0.34;
  heart(img, Xform::make(30, 22, s, 0), kRed);
  coin(img, Xform::make(158, 22, s, 0));
  skull(img, Xform::make(endless ? 32 : 86, 62, s * 0.8, 0));
  if (endless) fill_star(img, Xform::make(334, 22, s, 0), 0, 0, 0.45, 0.45, 0, kGold);
}

// The victory stars: three slots, filled one by one as the animation runs (one star won by
// frame 19, two by 38, three by 54); the newest pops in.
void victory_stars(Image& img, int number) {
  int won = number >= 39 ? 3 : number >= 20 ? 2 : 1;
  int start = won == 1 ? 1 : won == 2 ? 20 : 39;
  double pop = std::min(1.0, (number - start + 1) / 8.0);
  double r = img.h * 0.36;
  Xform t = Xform::make(0, 0, 1, 0);
  for (int i = 0; i < 3; ++i) {
    double x = img.w * (0.2 + 0.3 * i), y = img.h * (i == 1 ? 0.44 : 0.56);
    bool on = i < won;
    double rr = (i == won - 1) ? r * (0.5 + 0.6 * pop - 0.1 * std::max(0.0, pop - 0.8)) : r;
    star_shape(img, t, x, y, on ? rr : r * 0.9, on);
  }
}

// A digit of the reward sets: 0-9, 11 a "+", 12 an "s".
void digit(Image& img, int number) {
  std::string text = number == 11 ? "+" : number == 12 ? "S" : std::to_string(number % 10);
  int scale = std::max(1, std::min(img.w / 4, img.h / 6));
  int tw = text_width(text, scale);
  int x = (img.w - tw) / 2, y = (img.h - 5 * scale) / 2;
  draw_text(img, x, y, text, scale, kGold);
  outline(img, kInk, std::max(1, scale / 3));
}

// ---- effects and projectiles ----------------------------------------------------------------

Rgba fx_colour(const std::string& n) {
  // The endless stages' powers, each told apart by its colour: the stargate and teleport fields
  // cyan, the obelisk's glow gold, the invisibility clouds pale lilac, the alien mother's acid
  // green, her screech magenta, her clutch's eggs bone white.
  if (has(n, "stargate") || has(n, "xerxes_teleport")) return rgb(70, 215, 235);
  if (has(n, "xerxes_obelisk")) return rgb(240, 196, 70);
  if (has(n, "xerxes_invisibility")) return rgb(205, 190, 240);
  if (has(n, "alien_spit")) return rgb(150, 230, 40);
  if (has(n, "alien_screech")) return rgb(230, 80, 200);
  if (has(n, "alien_breeder")) return rgb(225, 215, 170);
  if (has(n, "poison") || has(n, "green") || has(n, "heal")) return rgb(110, 220, 70);
  if (has(n, "freeze") || has(n, "ice") || has(n, "water") || has(n, "splash") || has(n, "waves"))
    return rgb(150, 210, 255);
  if (has(n, "Pestilence") || has(n, "pestilence")) return rgb(130, 200, 80);  // poison green
  if (has(n, "smoke") || has(n, "dust") || has(n, "desintegrate")) return rgb(200, 190, 170);
  if (has(n, "twister")) return rgb(190, 205, 225);  // a pale grey whirl of wind
  if (has(n, "blood") || has(n, "bleeding")) {
    if (has(n, "gray")) return rgb(150, 150, 150);
    if (has(n, "violet")) return rgb(150, 70, 190);
    return rgb(190, 20, 20);
  }
  if (has(n, "bolt") || has(n, "magic") || has(n, "shield") || has(n, "aura") || has(n, "block") ||
      has(n, "curse"))
    return rgb(170, 110, 255);
  if (has(n, "stun")) return rgb(255, 240, 100);
  return rgb(255, 150, 40);  // fire, explosions
}

void effect(Image& img, const Pose& p, const std::string& n) {
  int w = img.w, h = img.h;
  Xform t = Xform::make(w / 2.0, h / 2.0, 1, 0);
  double ph = p.phase;
  Rgba c = fx_colour(n);
  if (has(n, "bolt") && !has(n, "hit")) {  // a magic bolt: a bright orb with a tail
    double r = std::min(w, h) * 0.22 * (0.9 + 0.1 * std::sin(ph * 2 * kPi));
    fill_ellipse(img, t, -r * 0.9, 0, r * 1.2, r * 0.5, with_alpha(c, 110));
    fill_ellipse(img, t, 0, 0, r, r, with_alpha(c, 230));
    fill_ellipse(img, t, r * 0.1, -r * 0.1, r * 0.5, r * 0.5, kWhite);
    return;
  }
  if (has(n, "stun")) {  // stars circling
    for (int i = 0; i < 3; ++i) {
      double a = ph * 2 * kPi + i * 2 * kPi / 3;
      fill_star(img, t, std::cos(a) * w * 0.34, std::sin(a) * h * 0.25, std::min(w, h) * 0.2, 0.45,
                0, c);
    }
    return;
  }
  if (has(n, "stormCloud")) {  // a thundercloud of slate billows; the bright one is lit by a fork
    const bool bright = has(n, "_0001");
    const Rgba body = bright ? rgb(150, 160, 190, 235) : rgb(66, 74, 98, 235);
    if (bright) {
      const Rgba bolt = rgb(255, 240, 120);
      stroke(img, t, -w * 0.02, h * 0.05, w * 0.08, h * 0.22, 3, bolt);
      stroke(img, t, w * 0.08, h * 0.22, -w * 0.04, h * 0.32, 3, bolt);
      stroke(img, t, -w * 0.04, h * 0.32, w * 0.06, h * 0.48, 3, bolt);
    }
    fill_ellipse(img, t, 0, h * 0.05, w * 0.44, h * 0.2, darker(body, 1.2));
    fill_ellipse(img, t, -w * 0.26, -h * 0.02, w * 0.2, h * 0.24, body);
    fill_ellipse(img, t, w * 0.26, 0, w * 0.19, h * 0.22, body);
    fill_ellipse(img, t, -w * 0.02, -h * 0.14, w * 0.26, h * 0.32, body);
    return;
  }
  if (has(n, "greenfin_net")) {  // a rope net cast over the soldier, knotted at its crossings
    const double k = has(p.action, "start") ? 0.4 + 0.6 * ph : has(p.action, "end") ? 1 - 0.6 * ph : 1;
    const Rgba rope = rgb(150, 118, 64, 240);
    const double rx = w * 0.44 * k, ry = h * 0.44 * k;
    for (int i = -2; i <= 2; ++i) {
      const double d = i / 2.5;
      const double half = std::sqrt(std::max(0.0, 1 - d * d));
      stroke(img, t, d * rx, -half * ry, d * rx, half * ry, 2.4, rope);
      stroke(img, t, -half * rx, d * ry, half * rx, d * ry, 2.4, rope);
    }
    return;
  }
  if (has(n, "savant_portal")) {  // a rift of dark violet, its rim swirling green
    // It opens from nothing and closes to nothing.
    const double k = has(p.action, "start") ? 0.2 + 0.8 * ph : has(p.action, "end") ? 1 - 0.8 * ph : 1;
    const double turn = ph * 2 * kPi;
    fill_ellipse(img, t, 0, 0, w * 0.46 * k, h * 0.42 * k, rgb(60, 20, 90, 230));
    fill_ellipse(img, t, 0, 0, w * 0.3 * k, h * 0.26 * k, rgb(25, 5, 40, 240));
    for (int i = 0; i < 6; ++i) {
      const double a = turn + i * kPi / 3;
      fill_ellipse(img, t, std::cos(a) * w * 0.38 * k, std::sin(a) * h * 0.34 * k, w * 0.07 * k,
                   h * 0.08 * k, rgb(120, 230, 110, 220));
    }
    return;
  }
  // A burst that grows and fades: explosions, hits, smoke, auras pulse instead.
  bool loop = has(n, "aura") || has(n, "healing") || has(n, "glow") || has(n, "loop") ||
              has(n, "fire") || has(n, "poison") || has(n, "curse") || has(n, "net");
  double grow = loop ? 0.85 + 0.15 * std::sin(ph * 2 * kPi) : 0.35 + 0.65 * std::sqrt(ph);
  int alpha = loop ? 150 : static_cast<int>(230 * (1 - ph * ph));
  double rx = (w / 2.0 - 1) * grow, ry = (h / 2.0 - 1) * grow;
  if (has(n, "aura") || has(n, "ring") || has(n, "selected") || has(n, "healing")) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double dx = (x + 0.5 - w / 2.0) / rx, dy = (y + 0.5 - h / 2.0) / ry;
        double d = std::sqrt(dx * dx + dy * dy);
        if (d <= 1 && d >= 0.72)
          img.blend(x, y, with_alpha(c, alpha));
        else if (d < 0.72)
          img.blend(x, y, with_alpha(c, alpha / 4));
      }
    return;
  }
  if (has(n, "fire") && !has(n, "ball")) {  // flames licking up
    for (int i = 0; i < 3; ++i) {
      double x = (i - 1) * w * 0.22, top = -h * (0.3 + 0.15 * std::sin(ph * 2 * kPi + i * 2));
      fill_triangle(img, t, x - w * 0.18, h * 0.4, x + w * 0.18, h * 0.4, x, top,
                    with_alpha(c, 220));
      fill_triangle(img, t, x - w * 0.09, h * 0.4, x + w * 0.09, h * 0.4, x, top * 0.5,
                    rgb(255, 230, 90, 230));
    }
    return;
  }
  fill_ellipse(img, t, 0, 0, rx, ry, with_alpha(c, alpha));
  fill_ellipse(img, t, 0, 0, rx * 0.6, ry * 0.6, with_alpha(darker(c, 1.3), alpha));
  if (!loop && ph < 0.6)
    fill_ellipse(img, t, 0, 0, rx * 0.3, ry * 0.3, with_alpha(rgb(255, 250, 210), alpha));
}

// Projectiles and small things on the ground, by what their names say.
bool small_thing(Image& img, const std::string& n) {
  int w = img.w, h = img.h;
  if (n == "arrow" || has(n, "decal_arrow") || n.rfind("arrow_", 0) == 0) {
    Xform t = Xform::make(0, h / 2.0, 1, 0);
    stroke(img, t, 2, 0, w - 6, 0, std::max(2.0, h * 0.22), kWood);
    fill_triangle(img, t, w - 8, -h * 0.4, w - 8, h * 0.4, w, 0, kSteel);
    fill_triangle(img, t, 0, -h * 0.45, 6, 0, 0, h * 0.45, kWhite);
    return true;
  }
  if (n == "bullet" || has(n, "proy_mirage")) {
    Xform t = Xform::make(w / 2.0, h / 2.0, 1, 0);
    fill_ellipse(img, t, 0, 0, w * 0.4, h * 0.4, rgb(60, 60, 64));
    fill_ellipse(img, t, -w * 0.1, -h * 0.1, w * 0.14, h * 0.14, rgb(200, 200, 210));
    return true;
  }
  if (has(n, "Dart") || has(n, "spear")) {
    Xform t = Xform::make(0, h / 2.0, 1, 0);
    stroke(img, t, 0, 0, w - 5, 0, std::max(1.5, h * 0.3), kWood);
    fill_triangle(img, t, w - 7, -h * 0.45, w - 7, h * 0.45, w, 0, kSteel);
    return true;
  }
  if (has(n, "ray_")) {
    Xform t = Xform::make(0, h / 2.0, 1, 0);
    std::vector<double> xy;
    for (int i = 0; i <= 8; ++i)
      xy.push_back(w * i / 8.0), xy.push_back((i % 2 ? -1 : 1) * h * 0.3);
    for (int i = 0; i + 1 < 9; ++i)
      stroke(img, t, xy[2 * i], xy[2 * i + 1], xy[2 * i + 2], xy[2 * i + 3], 3, rgb(200, 240, 255));
    return true;
  }
  if (has(n, "bomb") || has(n, "pirateHero_proy") || has(n, "barrelProyectile") ||
      has(n, "molotov") || has(n, "dynamite") || has(n, "lavaShot") || has(n, "CanibalBoos_Proy")) {
    if (has(n, "plane") || has(n, "shadow") || has(n, "decal") || has(n, "explosion") ||
        has(n, "particle"))
      return false;
    Xform t = Xform::make(w / 2.0, h / 2.0, std::min(w, h), 0);
    if (has(n, "freeze"))
      fill_ellipse(img, t, 0, 0, 0.4, 0.4, rgb(120, 200, 255));
    else if (has(n, "lava"))
      fill_ellipse(img, t, 0, 0, 0.4, 0.4, rgb(240, 90, 20));
    else
      bomb_icon(img, t);
    return true;
  }
  if (has(n, "shadow") || has(n, "BossShadow")) {
    Xform t = Xform::make(w / 2.0, h / 2.0, 1, 0);
    fill_ellipse(img, t, 0, 0, w * 0.48, h * 0.45, with_alpha(kInk, 110));
    return true;
  }
  if (has(n, "selected")) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double dx = (x + 0.5 - w / 2.0) / (w / 2.0), dy = (y + 0.5 - h / 2.0) / (h / 2.0);
        double d = std::sqrt(dx * dx + dy * dy);
        if (d <= 1 && d >= 0.78) img.at(x, y) = rgb(120, 255, 120, 220);
      }
    return true;
  }
  if (has(n, "crater") || has(n, "scorched")) {
    Xform t = Xform::make(w / 2.0, h / 2.0, 1, 0);
    fill_ellipse(img, t, 0, 0, w * 0.48, h * 0.45, with_alpha(rgb(60, 44, 30), 200));
    fill_ellipse(img, t, 0, 0, w * 0.3, h * 0.28, with_alpha(kInk, 200));
    return true;
  }
  if (has(n, "blood_pool")) {
    Xform t = Xform::make(w / 2.0, h / 2.0, 1, 0);
    fill_ellipse(img, t, 0, 0, w * 0.46, h * 0.4, with_alpha(fx_colour("blood"), 200));
    return true;
  }
  return false;
}

// A range or rally circle's quarter: its centre at the bottom-right corner (the anchor), so four
// mirrored copies make one circle: a faint fill and a bright rim.
void range_quarter(Image& img, bool rally) {
  int w = img.w, h = img.h;
  Rgba rim = rally ? rgb(120, 200, 255, 230) : rgb(255, 255, 255, 220);
  Rgba fill = rally ? rgb(80, 160, 255, 40) : rgb(255, 255, 255, 34);
  double r = std::min(w, h) - 1.0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double dx = w - (x + 0.5), dy = h - (y + 0.5);
      double d = std::sqrt(dx * dx + dy * dy);
      if (d > r) continue;
      img.at(x, y) = d > r - 3 ? rim : d > r - 5 ? darker(rim, 0.6) : fill;
    }
}

// A portrait: the figure on a coloured round in its frame.
void portrait(Image& img, const FrameSpec& f, const Look& look) {
  int w = img.w, h = img.h;
  panel(img, {kInk, rgb(176, 120, 60), hsv(hash_of(f.name) % 360, 0.35, 0.45)}, false, true);
  const std::string& n = f.name;
  if (has(n, "tower") || has(n, "alert_tower")) {
    Line l = line_of(n);
    int num = f.pose.number;
    if (l == Line::other) l = static_cast<Line>((num + 3) % 4);
    tower_icon(img, w, h, l, num / 4);
    return;
  }
  if (has(n, "fireball")) {
    fire_icon(img, Xform::make(w / 2.0, h / 2.0, std::min(w, h) * 0.7, 0));
    return;
  }
  if (has(n, "backpack")) {
    symbol(img, Xform::make(w / 2.0, h / 2.0, std::min(w, h) * 0.7, 0), "defeat_items", 0);
    return;
  }
  if (has(n, "victoryBadges") || has(n, "shield")) {
    shield_icon(img, Xform::make(w / 2.0, h / 2.0, std::min(w, h) * 0.8, 0),
                f.pose.number == 3   ? kRed
                : f.pose.number == 2 ? kGold
                                     : kSteel);
    return;
  }
  if (has(n, "reinforcement")) {
    Look s = look;
    s.side = "soldier";
    s.body = hsv(214, 0.7, 0.8);
    s.helmet = s.shield = true;
    double sz = std::min(w, h) * 0.62;
    humanoid(img, Xform::make(w * 0.36, h * 0.3, sz, 0), s, Motion{});
    humanoid(img, Xform::make(w * 0.62, h * 0.26, sz, 0), s, Motion{});
    return;
  }
  if (const SaurianArt* a = saurian_of_picture(n, f.pose.number)) {
    Image fig(w, h);
    saurian_bust(fig, *a, std::min(w, h) * 0.9);
    outline(fig, kInk, std::max(1, w / 60));
    int b = std::clamp(std::min(w, h) / 14, 2, 10) + 4;
    for (int y = b; y < h - b; ++y)
      for (int x = b; x < w - b; ++x) img.blend(x, y, fig.at(x, y));
    return;
  }
  // Heroes differ by their own colour and headgear: the number picks them.
  Look k = look;
  bool ghost = false;
  if (look.side == "hero" || has(n, "hero")) {
    k.side = "hero";
    // The room's pictures are numbered by `icon_idx`, the info bar's by their own numbers.
    const bool room = has(n, "heroroom_") || has(n, "mapButtons_portrait_hero");
    const bool info = has(n, "portraits_hero") && !room;
    const int dead = room ? 0
                     : info ? hero_button_of_dead(0, f.pose.number)
                            : hero_button_of_dead(f.pose.number, 0);
    int button = dead       ? dead
                 : info     ? hero_button("", f.pose.number)
                 : room     ? hero_button_of_room(f.pose.number)
                            : f.pose.number;
    if (!button) button = f.pose.number;
    ghost = dead > 0;
    k.body = hero_colour(button);
    k.cape = true;
    k.helmet = button % 2 == 0;
    k.horns = button % 5 == 3;
    k.staff = false;
    apply_hero_mark(k, button);
  } else if (std::optional<Image> fig = pictured_bust(n, f.pose.number, w, h)) {
    int b = std::clamp(std::min(w, h) / 14, 2, 10) + 4;
    for (int y = b; y < h - b; ++y)
      for (int x = b; x < w - b; ++x) img.blend(x, y, fig->at(x, y));
    return;
  } else if (has(n, "creep") || has(n, "portraits_sc")) {
    k.side = "enemy";
    k.body = hsv(f.pose.number * 41.0, 0.7, 0.75);
    k.horns = f.pose.number % 4 == 0;
    k.helmet = f.pose.number % 3 == 1;
    k.bow = f.pose.number % 5 == 2;
  }
  // A bust: the figure drawn large and kept inside the frame's border.
  double s = std::min(w, h) * 1.3;
  Image fig(w, h);
  humanoid(fig, Xform::make(w / 2.0, h * 0.08, s, 0), k, Motion{});
  outline(fig, kInk, std::max(1, w / 60));
  if (ghost) {  // a ghost's picture: the hero's own, washed pale blue and half seen through
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        Rgba& p = fig.at(x, y);
        if (!p.a) continue;
        const int lum = (p.r * 3 + p.g * 6 + p.b) / 10;
        p = Rgba{static_cast<uint8_t>(120 + lum / 3), static_cast<uint8_t>(150 + lum / 3),
                 static_cast<uint8_t>(200 + lum / 5), static_cast<uint8_t>(p.a * 3 / 4)};
      }
  }
  int b = std::clamp(std::min(w, h) / 14, 2, 10) + 4;
  for (int y = b; y < h - b; ++y)
    for (int x = b; x < w - b; ++x) img.blend(x, y, fig.at(x, y));
}

// Lays `src` centred on (cx, cy) of `dst`.
void stamp(Image& dst, const Image& src, int cx, int cy) {
  for (int y = 0; y < src.h; ++y)
    for (int x = 0; x < src.w; ++x) dst.blend(cx - src.w / 2 + x, cy - src.h / 2 + y, src.at(x, y));
}

// An outlined icon symbol of `size` pixels centred on (cx, cy).
void symbol_at(Image& img, const char* name, int number, int cx, int cy, int size) {
  Image ic(size, size);
  symbol(ic, Xform::make(size / 2.0, size / 2.0, size, 0), name, number);
  outline(ic, kInk, 2);
  stamp(img, ic, cx, cy);
}

// An outlined tower of a line and level, `size` pixels, centred on (cx, cy).
void tower_at(Image& img, Line l, int level, int cx, int cy, int size) {
  Image t(size, size);
  tower_body(t, Xform::make(0, 0, size, 0), l, level, 0);
  if (l == Line::artillery) mortar(t, Xform::make(0, 0, size, 0), level, 0);
  outline(t, kInk, 1);
  stamp(img, t, cx, cy);
}

// The tutorial slides' pictures, in the free places between the texts the pages write on them
// (page units are half the slide's pixels): the exit's heart, a tower and the gold; the five
// steps of a build; the four tower lines.
void tutorial_pictures(Image& img, const std::string& n) {
  auto holder_at = [&](int cx, int cy) {
    Image hd(96, 64);
    holder(hd, 96, 64, 4, false);
    stamp(img, hd, cx, cy);
  };
  if (has(n, "slide1")) {
    symbol_at(img, "heart", 0, 124, 180, 64);
    holder_at(356, 300);
    tower_at(img, Line::archer, 1, 356, 260, 80);
    symbol_at(img, "nextwave_coin", 1, 588, 180, 64);
  } else if (has(n, "slide2")) {
    holder_at(88, 290);
    Image menu(60, 60);
    medallion(menu, 60, 60, line_colour(Line::archer));
    tower_icon(menu, 60, 60, Line::archer, 0);
    stamp(img, menu, 224, 200);
    Image ring(64, 64);
    fill_ellipse(ring, Xform::make(32, 32, 1, 0), 0, 0, 28, 28, rgb(250, 240, 200));
    check_mark(ring, Xform::make(32, 32, 50, 0));
    outline(ring, kInk, 2);
    stamp(img, ring, 360, 290);
    tower_at(img, Line::archer, 1, 496, 196, 80);
    symbol_at(img, "main_icons_0005", 5, 632, 290, 60);
  } else if (has(n, "slide3")) {
    static const Line lines[] = {Line::archer, Line::barracks, Line::mage, Line::artillery};
    for (int i = 0; i < 4; ++i) tower_at(img, lines[i], 2, 128 + i * 216, 170, 120);
  }
}

// The tip slides' pictures, in the free place beside their texts: the armoured enemy and its
// shield (physical, magic), a barracks' rally circle and flag, towers by a road, the upgrade
// arrow, a hero, the lives' heart.
void tip_pictures(Image& img, int number) {
  auto figure_at = [&](const char* kind, const char* family, int cx, int cy, int size) {
    Pose fp;
    fp.kind = kind, fp.family = family;
    Look k = look_of(fp, size, size);
    if (std::string(kind) == "enemy") k.helmet = k.shield = true;
    Image f(size, size);
    humanoid(f, Xform::make(size / 2.0, 0, size, 0), k, Motion{});
    outline(f, kInk, 2);
    stamp(img, f, cx, cy);
  };
  switch (number) {
    case 1:
    case 2:
      figure_at("enemy", "tip_armoured", 150, 250, 150);
      symbol_at(img, number == 1 ? "buff_armor" : "shaman_magic_mod", 0, 250, 230, 70);
      break;
    case 3: {
      Image ring(180, 110);
      Xform t = Xform::make(90, 55, 1, 0);
      fill_ellipse(ring, t, 0, 0, 88, 52, rgb(80, 160, 255, 60));
      for (int y = 0; y < 110; ++y)
        for (int x = 0; x < 180; ++x) {
          double dx = (x - 90) / 88.0, dy = (y - 55) / 52.0, d = dx * dx + dy * dy;
          if (d <= 1 && d > 0.9) ring.at(x, y) = rgb(120, 200, 255, 230);
        }
      stamp(img, ring, 320, 250);
      symbol_at(img, "sub_icons", 1, 340, 230, 60);
      break;
    }
    case 4: {
      Image road(240, 60);
      fill_rect(road, Xform::make(0, 0, 1, 0), 0, 20, 240, 44, rgb(160, 112, 70));
      stamp(img, road, 150, 300);
      tower_at(img, Line::archer, 1, 90, 230, 90);
      tower_at(img, Line::mage, 1, 210, 230, 90);
      break;
    }
    case 5:
      symbol_at(img, "main_icons_0005", 5, 440, 190, 80);
      fill_star(img, Xform::make(0, 0, 1, 0), 540, 190, 34, 0.45, 0, kGold);
      break;
    case 6:
      figure_at("hero", "tip_hero", 330, 250, 110);
      break;
    default:
      symbol_at(img, "heart", 0, 520, 250, 90);
      break;
  }
}

// A comic, tip or tutorial picture: a little scene of sky, ground, a road and figures.
void scene(Image& img, const FrameSpec& f) {
  int w = img.w, h = img.h;
  uint32_t hh = hash_of(f.name);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.at(x, y) = y < h * 0.45 ? hsv(205, 0.45, 0.95 - 0.3 * y / h) : hsv(40, 0.4, 0.85);
  Xform t0 = Xform::make(0, 0, 1, 0);
  fill_polygon(img, t0, {0, h * 0.75, w * 1.0, h * 0.6, w * 1.0, h * 0.7, 0, h * 0.86},
               rgb(160, 112, 70));
  Pose hp, fp;
  hp.kind = "hero", hp.family = "hero_scene";
  fp.kind = "enemy", fp.family = "enemy_scene";
  Look hero = look_of(hp, 64, 64), foe = look_of(fp, 64, 64);
  double s = h * 0.45;
  humanoid(img, Xform::make(w * (0.2 + (hh % 20) / 100.0), h * 0.3, s, 0), hero, Motion{});
  humanoid(img, Xform::make(w * 0.7, h * 0.32, s, 0), foe, Motion{0, 0, 0, 0.8});
  tower_body(img, Xform::make(w * 0.4, h * 0.1, s * 1.1, 0), static_cast<Line>(hh % 4), 2, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (x < 4 || y < 4 || x >= w - 4 || y >= h - 4) img.at(x, y) = kInk;
}

// The halloween moon's pictures ("moon_*"): the body dark grey-blue with craters, lit a pale
// yellow, its halo a soft yellow ring; the darkening a flat night blue; the controller's band of
// night cloud (1), the bare branches before the moon (2), the red eyes in them (3) and the glow
// (4) hanging from the top edge.
Image moon_picture(const std::string& n, int w, int h) {
  Image img(w, h);
  Xform t = Xform::make(w / 2.0, h / 2.0, 1, 0);
  const double rx = w / 2.0 - 1, ry = h / 2.0 - 1;
  if (n == "moon_overlay") {
    for (auto& px : img.px) px = rgb(12, 16, 48);
    return img;
  }
  if (n == "moon_0001" || n == "moon_0002") {
    const bool lit = n == "moon_0002";
    fill_ellipse(img, t, 0, 0, rx, ry, lit ? rgb(250, 244, 190) : rgb(84, 92, 120));
    const Rgba crater = lit ? rgb(222, 212, 150) : rgb(62, 68, 94);
    fill_ellipse(img, t, -rx * 0.3, -ry * 0.25, rx * 0.2, ry * 0.2, crater);
    fill_ellipse(img, t, rx * 0.35, ry * 0.1, rx * 0.14, ry * 0.14, crater);
    fill_ellipse(img, t, -rx * 0.05, ry * 0.45, rx * 0.1, ry * 0.1, crater);
    outline(img, lit ? rgb(200, 170, 60) : rgb(30, 30, 50), 1);
    return img;
  }
  if (n == "moon_0003") {
    fill_ring(img, t, 0, 0, rx, rx * 0.72, rgb(255, 236, 120, 120));
    return img;
  }
  Xform top = Xform::make(0, 0, 1, 0);
  if (n == "moon_base_0001") {  // night cloud
    for (int i = 0; i < 6; ++i) {
      fill_ellipse(img, top, w * (0.1 + 0.16 * i), h * 0.35, w * 0.12, h * 0.32,
                   rgb(34, 30, 62));
    }
    return img;
  }
  if (n == "moon_base_0002") {  // bare branches
    const Rgba bark = rgb(24, 18, 20);
    stroke(img, top, 0, h * 0.2, w, h * 0.3, 5, bark);
    for (int i = 1; i < 6; ++i) {
      const double x = w * i / 6.0;
      stroke(img, top, x, h * 0.25, x + w * 0.05 * (i % 2 ? 1 : -1), h * 0.9, 2.5, bark);
    }
    return img;
  }
  if (n == "moon_base_0003") {  // eyes in the branches
    for (int i = 0; i < 3; ++i) {
      const double x = w * (0.2 + 0.3 * i);
      fill_ellipse(img, top, x - 5, h * 0.55, 2.5, 2, rgb(240, 30, 30));
      fill_ellipse(img, top, x + 5, h * 0.55, 2.5, 2, rgb(240, 30, 30));
    }
    return img;
  }
  fill_ellipse(img, t, 0, 0, rx, ry, rgb(255, 240, 150, 90));  // the glow
  return img;
}

// The mad doctor's tower and its pieces ("shape=halloween"), each told apart from the other
// towers: a laboratory of dark stone with green-lit windows; four copper coils topped with glass
// balls that flare blue-white when they shoot; the sparks over the roof; the doctor in his white
// coat with wild white hair, waving; the creature on its table; the helmet over the table that
// lifts away; the ray, green-white and jagged, and its burn; the pound's crater and cracks; and
// Dracula's speech box, a blood-red board with a black rim.
Image halloween_piece(const std::string& n, const Pose& p, int w, int h) {
  Image img(w, h);
  const double s = std::min(w, h);
  Xform t = Xform::make((w - s) / 2.0, h - s, s, 0);
  const Rgba stone = rgb(52, 50, 62), copper = rgb(196, 110, 50), glow = rgb(150, 255, 170);
  const Rgba skin = rgb(120, 170, 100);
  if (has(n, "stone_lights")) {  // the runes a stone shows under the moon, glowing green
    fill_ellipse(img, t, 0.5, 0.55, 0.3, 0.3, rgb(150, 255, 170, 110));
    for (int i = 0; i < 3; ++i) stroke(img, t, 0.38 + i * 0.12, 0.4, 0.38 + i * 0.12, 0.7, 0.05, glow);
    return img;
  }
  if (has(n, "_stones_")) {  // a standing stone, grey and leaning
    fill_polygon(img, t, {0.28, 0.98, 0.34, 0.2, 0.64, 0.14, 0.72, 0.98}, rgb(96, 94, 106));
    outline(img, kInk, 1);
    return img;
  }
  if (has(n, "_tree") || has(n, "_roots")) {  // a dead tree (or its roots): a black trunk, bare branches
    const Rgba bark = rgb(36, 30, 34);
    const double top = has(n, "_roots") ? 0.6 : 0.2;
    stroke(img, t, 0.5, 0.98, 0.5, top, 0.1, bark);
    stroke(img, t, 0.5, top + 0.2, 0.2, top, 0.05, bark);
    stroke(img, t, 0.5, top + 0.12, 0.82, top - 0.06 < 0 ? 0 : top - 0.06, 0.05, bark);
    outline(img, kInk, 1);
    return img;
  }
  if (has(n, "halloween_bubble")) {  // a bubble rising from the witch's pot, bursting
    Xform c = Xform::make(w / 2.0, h / 2.0, s, 0);
    const double r = 0.12 + 0.3 * (p.number % 10) / 10.0;
    fill_ellipse(img, c, 0, 0, r, r, rgb(140, 220, 120, 170));
    return img;
  }
  if (has(n, "castle_torch")) {  // a torch's flame, flickering
    fill_ellipse(img, t, 0.5, 0.6 - 0.04 * (p.number % 3), 0.2, 0.32, rgb(255, 150, 40, 220));
    fill_ellipse(img, t, 0.5, 0.64, 0.1, 0.16, rgb(255, 230, 120));
    return img;
  }
  if (has(n, "grating_door") || has(n, "castle_door")) {  // the gate: a door raised as it opens
    const bool grating = has(n, "grating");
    const double open = std::min(1.0, p.number / 16.0);
    const double low = 0.1 + 0.85 * open;
    fill_rect(img, t, 0.08, low, 0.92, 0.98, grating ? rgb(0, 0, 0, 0) : rgb(70, 44, 30));
    for (int i = 0; i < 5; ++i) {
      const double x = 0.14 + i * 0.18;
      stroke(img, t, x, low, x, 0.98, 0.04, grating ? rgb(60, 60, 66) : rgb(40, 26, 18));
    }
    outline(img, kInk, 1);
    return img;
  }
  if (has(n, "chateauTour")) {  // a castle tower over the gate, its roof pointed
    fill_rect(img, t, 0.2, 0.3, 0.8, 0.98, rgb(70, 66, 80));
    fill_polygon(img, t, {0.14, 0.32, 0.5, 0.02, 0.86, 0.32}, rgb(60, 30, 40));
    fill_rect(img, t, 0.44, 0.5, 0.56, 0.64, rgb(240, 200, 90));
    outline(img, kInk, 1);
    return img;
  }
  if (has(n, "_house")) {  // a crooked house of the stages: dark boards, a steep roof, lit windows
    fill_rect(img, t, 0.14, 0.45, 0.86, 0.98, rgb(58, 46, 52));
    fill_polygon(img, t, {0.06, 0.47, 0.46, 0.1, 0.94, 0.47}, rgb(40, 32, 44));
    for (int i = 0; i < 2; ++i) fill_rect(img, t, 0.24 + i * 0.36, 0.56, 0.4 + i * 0.36, 0.7, rgb(240, 200, 90));
    fill_rect(img, t, 0.44, 0.76, 0.58, 0.98, rgb(26, 20, 18));
    outline(img, kInk, 1);
    return img;
  }
  if (has(n, "_light")) {  // a lamp post with its flame
    stroke(img, t, 0.5, 0.98, 0.5, 0.22, 0.06, rgb(40, 38, 44));
    fill_ellipse(img, t, 0.5, 0.16, 0.12, 0.12, rgb(255, 200, 90, 230));
    outline(img, kInk, 1);
    return img;
  }
  if (has(n, "HalloweenTesla")) {
    fill_rect(img, t, 0.12, 0.35, 0.88, 0.98, stone);
    fill_polygon(img, t, {0.08, 0.37, 0.5, 0.12, 0.92, 0.37}, darker(stone, 0.7));
    for (int i = 0; i < 3; ++i) fill_rect(img, t, 0.2 + i * 0.22, 0.5, 0.32 + i * 0.22, 0.66, glow);
    fill_rect(img, t, 0.42, 0.76, 0.58, 0.98, rgb(30, 24, 20));
    outline(img, kInk, 1);
    return img;
  }
  if (has(n, "tower_frankenstein_l")) {  // one coil of four, set by its number
    const int coil = n[n.find("_l") + 2] - '2';
    const double x = 0.18 + coil * 0.21;
    const double flare = has(p.action, "shoot") ? std::sin(p.phase * kPi) : 0;
    stroke(img, t, x, 0.34, x, 0.1, 0.05, copper);
    for (int k = 0; k < 4; ++k)
      stroke(img, t, x - 0.04, 0.3 - k * 0.05, x + 0.04, 0.28 - k * 0.05, 0.015,
             darker(copper, 0.6));
    fill_ellipse(img, t, x, 0.08, 0.045 + 0.03 * flare, 0.045 + 0.03 * flare,
                 flare > 0.1 ? rgb(230, 240, 255) : rgb(120, 200, 230, 220));
    return img;
  }
  if (has(n, "charge")) {  // sparks over the roof, a few frames of bright zigzags
    const double a = std::sin(p.phase * kPi);
    if (a < 0.05) return img;
    const double x0 = has(n, "_l1") ? 0.3 : 0.6;
    stroke(img, t, x0, 0.05, x0 + 0.08, 0.12, 0.02,
           rgb(200, 255, 220, static_cast<uint8_t>(255 * a)));
    stroke(img, t, x0 + 0.08, 0.12, x0 + 0.02, 0.2, 0.02,
           rgb(200, 255, 220, static_cast<uint8_t>(255 * a)));
    return img;
  }
  if (has(n, "drcrazy")) {  // the doctor at the door: white coat, wild hair, arms up by turns
    const double wave = std::sin(p.phase * 2 * kPi);
    Xform d = Xform::make(w * 0.5, h * 0.55, s * 0.4, 0);
    fill_ellipse(img, d, 0, 0.55, 0.2, 0.3, rgb(240, 240, 236));
    fill_ellipse(img, d, 0, 0.15, 0.12, 0.12, rgb(236, 196, 160));
    for (int k = -2; k <= 2; ++k) stroke(img, d, k * 0.05, 0.06, k * 0.1, -0.08, 0.04, kWhite);
    stroke(img, d, -0.18, 0.45, -0.35, 0.25 - 0.15 * wave, 0.06, rgb(240, 240, 236));
    stroke(img, d, 0.18, 0.45, 0.35, 0.25 + 0.15 * wave, 0.06, rgb(240, 240, 236));
    outline(img, kInk, 1);
    return img;
  }
  if (has(n, "Halloween_Frankie")) {  // the creature lying on its table
    Xform d = Xform::make(0, 0, 1, 0);
    fill_rect(img, d, w * 0.05, h * 0.6, w * 0.95, h * 0.75, rgb(90, 70, 50));
    fill_rect(img, d, w * 0.2, h * 0.4, w * 0.85, h * 0.62, rgb(50, 44, 60));
    fill_ellipse(img, d, w * 0.14, h * 0.48, w * 0.1, h * 0.16, skin);
    outline(img, kInk, 1);
    return img;
  }
  if (has(n, "helmet")) {  // a brass helmet that lifts off to the side
    const double lift = has(p.action, "release") ? p.phase : 0;
    const double x = has(n, "_l1") ? 0.3 - 0.2 * lift : 0.7 + 0.2 * lift;
    fill_ellipse(img, t, x, 0.6 - 0.3 * lift, 0.08, 0.06, rgb(200, 170, 70));
    stroke(img, t, x, 0.54 - 0.3 * lift, x, 0.4 - 0.3 * lift, 0.015, copper);
    return img;
  }
  if (n.rfind("ray_frankenstein_fx", 0) == 0) {
    Xform c = Xform::make(w / 2.0, h / 2.0, s, 0);
    for (int k = 0; k < 3; ++k) {
      const double a = (p.number * 0.9 + k * 2.1);
      stroke(img, c, 0, 0, 0.4 * std::cos(a), 0.4 * std::sin(a), 0.05, glow);
    }
    return img;
  }
  if (n.rfind("ray_frankenstein", 0) == 0) {  // jagged along the length, a white core
    Xform r = Xform::make(0, 0, 1, 0);
    double x = 0, y = h / 2.0;
    for (int seg = 1; seg <= 6; ++seg) {
      const double nx = w * seg / 6.0;
      const double ny = seg == 6 ? h / 2.0 : h * (((seg + p.number) % 2) ? 0.2 : 0.8);
      stroke(img, r, x, y, nx, ny, h * 0.3, glow);
      stroke(img, r, x, y, nx, ny, h * 0.1, kWhite);
      x = nx;
      y = ny;
    }
    return img;
  }
  if (has(n, "punch_decal")) {
    Xform c = Xform::make(w / 2.0, h * 0.5, 1, 0);
    fill_ellipse(img, c, 0, 0, w * 0.42, h * 0.36, rgb(60, 46, 36, 200));
    fill_ellipse(img, c, 0, 0, w * 0.25, h * 0.2, rgb(36, 28, 22, 220));
    return img;
  }
  if (has(n, "punch_fx")) {
    Xform c = Xform::make(w / 2.0, h / 2.0, 1, 0);
    fill_ellipse(img, c, 0, 0, w * 0.4, h * 0.3, rgb(120, 96, 70));
    return img;
  }
  // Dracula's speech box.
  Xform b = Xform::make(0, 0, 1, 0);
  fill_rect(img, b, 0, 0, w, h, rgb(20, 10, 14));
  fill_rect(img, b, 3, 3, w - 3, h - 3, rgb(120, 16, 28));
  return img;
}

Image draw_plain(const FrameSpec& f, const DrawOptions& o);

}  // namespace

Image draw_frame(const FrameSpec& f, const DrawOptions& o) {
  // A disabled look is the enabled picture, greyed and dimmed; so is an upgrade's icon while it
  // cannot be bought ("upgrades_icons_off_0003" is "upgrades_icons_0003" greyed).
  const std::string suffix = "_disabled";
  const std::string off = "upgrades_icons_off_";
  const bool disabled = f.name.size() > suffix.size() &&
                        f.name.compare(f.name.size() - suffix.size(), suffix.size(), suffix) == 0;
  if (disabled || f.name.rfind(off, 0) == 0) {
    FrameSpec base = f;
    base.name = disabled ? f.name.substr(0, f.name.size() - suffix.size())
                         : "upgrades_icons_" + f.name.substr(off.size());
    base.pose.family = base.name;
    base.pose.kind = has(base.name, "main_icons") || has(base.name, "special") ? "tower" : "icon";
    size_t u = base.name.rfind('_');
    if (u != std::string::npos) std::sscanf(base.name.c_str() + u + 1, "%d", &base.pose.number);
    Image img = draw_frame(base, o);
    for (auto& p : img.px) {
      int g = (p.r * 30 + p.g * 59 + p.b * 11) / 100;
      p.r = p.g = p.b = static_cast<uint8_t>(g * 0.6);
    }
    return img;
  }
  // A picture naming an icon of the set: an icon or a portrait is that icon on its plate; a
  // panel or a button keeps its look with the icon laid over it.
  const bool plated = f.pose.shape == "icon" || f.pose.shape == "portrait";
  Image img = f.icon && o.icons && plated ? icon_picture(f, *o.icons) : draw_plain(f, o);
  if (f.icon && o.icons && !plated) lay_icon(img, *f.icon, *o.icons);
  if (o.labels) {
    std::string label = f.pose.shape == "panel" || f.pose.shape == "stage" ? f.name
                        : f.pose.number > 0 ? std::to_string(f.pose.number)
                                            : "";
    if (f.pose.shape == "slice") label = f.name.substr(f.name.rfind('_') + 1);
    stamp_label(img, label, img.w / 2, img.h / 2);
  }
  return img;
}

namespace {

Image draw_plain(const FrameSpec& f, const DrawOptions& o) {
  const Pose& p = f.pose;
  const std::string& n = f.name;
  const std::string& shape = p.shape;
  int w = f.w, h = f.h;

  if (shape == "stage") return paint_stage(o.stage, w, h, p.region, f.units_per_px);
  if (shape == "worldmap") return paint_world_map(w, h);
  if (shape == "slice") {
    Image img(w, h);
    slice_cell(img, n, panel_look(n, p.kind));
    return img;
  }
  if (shape == "callout") {  // a balloon's pointer, tip down, in the balloon's colours
    Image img(w, h);
    PanelLook look = panel_look(n, p.kind);
    Xform t = Xform::make(0, 0, 1, 0);
    fill_triangle(img, t, 0, 0, w, 0, w / 2.0, h, look.border);
    fill_triangle(img, t, 4, 0, w - 4, 0, w / 2.0, h - 6, look.fill);
    return img;
  }
  if (shape == "wall") {  // a stone wall over the trimmed area (a ship's planks: "Stage05")
    Image img(w, h);
    auto tr = f.trim.value_or(std::array<int, 4>{0, 0, 0, 0});
    const bool planks = has(n, "Stage05");
    const Rgba face = planks ? kWood : kStone, joints = planks ? kWoodDark : kStoneDark;
    int x1 = w - tr[2], y0 = tr[1], y1 = h - tr[3];
    for (int y = y0; y < y1; ++y)
      for (int x = tr[0]; x < x1; ++x) {
        bool joint = (y - y0) % 16 < 2 || (x + ((y - y0) / 16 % 2) * 12) % 24 < 2;
        img.at(x, y) = joint ? joints : ((x * 7 + y * 3) % 11 < 5 ? face : darker(face, 0.93));
      }
    return img;
  }
  if (shape == "grove") {  // the undergrowth of a grove: a leafy patch filling the trimmed area
    Image img(w, h);
    auto tr = f.trim.value_or(std::array<int, 4>{0, 0, 0, 0});
    const double rx = (w - tr[2] - tr[0]) / 2.0, ry = (h - tr[3] - tr[1]) / 2.0;
    const double cx = tr[0] + rx, cy = tr[1] + ry;
    for (int y = tr[1]; y < h - tr[3]; ++y)
      for (int x = tr[0]; x < w - tr[2]; ++x) {
        const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
        if (dx * dx + dy * dy > 1) continue;
        img.at(x, y) = (x * 7 + y * 13) % 17 < 6 ? rgb(46, 104, 38) : rgb(78, 138, 54);
      }
    return img;
  }
  if (shape == "moon") return moon_picture(n, w, h);
  if (shape == "halloween") return halloween_piece(n, p, w, h);
  if (shape == "range") {
    Image img(w, h);
    range_quarter(img, has(n, "rally"));
    return img;
  }
  if (shape == "digit") {
    Image img(w, h);
    digit(img, p.number);
    return img;
  }

  // Icons, panels and portraits: framed pictures (compressed pages lay them over their ground).
  if (shape == "icon" || shape == "panel" || shape == "portrait") {
    Image img(w, h);
    // A thumbnail's frame and a notification picture's ("marco"): open in the middle, over
    // the picture they frame.
    if (has(n, "thumbs_frame") || has(n, "_marco")) {
      thumb_frame(img, p.number == 2);
      return img;
    }
    // The hero room's mark of the chosen skill: a gold ring round the skill's plate, open in
    // the middle so the skill's picture shows through.
    if (n == "heroroom_upgradeIcons_0000") {
      const Xform t = Xform::make(w / 2.0, h / 2.0, 1, 0);
      fill_ring(img, t, 0, 0, w * 0.5, w * 0.43, kGoldDark);
      fill_ring(img, t, 0, 0, w * 0.48, w * 0.44, kGold);
      return img;
    }
    if (has(n, "hud_background")) {
      hud_bar(img, has(n, "endless"));
    } else if (has(n, "victoryStars") && !has(n, "star_0001")) {
      img = Image(w, h);
      victory_stars(img, p.number);
    } else if (has(n, "victoryStars_star")) {
      img = Image(w, h);
      star_shape(img, Xform::make(0, 0, 1, 0), w / 2.0, h / 2.0, w * 0.42, true);
    } else if (shape == "portrait") {
      portrait(img, f, look_of(p, w, h));
    } else if (shape == "panel") {
      // Comics are scenes; the tip and tutorial slides are parchment the page writes on.
      if (p.kind == "comic") {
        scene(img, f);
      } else {
        if (has(n, "portrait_doors")) {
          // A door of a locked button: its frames open it towards its hinge (the left edge;
          // the other door is its mirror).
          int dw = std::max(1, static_cast<int>(std::lround(w * (1 - (p.number - 1) / 9.0))));
          Image door(dw, h);
          panel(door, {kInk, kWoodDark, kWood}, false, false);
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < dw; ++x) img.at(x, y) = door.at(x, y);
          return img;
        }
        if (has(n, "shoutbox")) {
          // A speech bubble: the body over the top three quarters, its tail pointing down to
          // the speaker on the left.
          const PanelLook look = panel_look(n, p.kind);
          const int tail = h / 4, body_h = h - tail;
          const int band = std::clamp(std::min(w, body_h) / 14, 2, 10) + 4;
          const Xform t = Xform::make(0, 0, 1, 0);
          const double x0 = w * 0.16, x1 = w * 0.32, top = body_h - band - 2.0;
          fill_triangle(img, t, x0 - 3, top, x1 + 3, top, x0 - w * 0.07, h, look.border);
          Image body(w, body_h);
          panel(body, look, false, true);
          for (int y = 0; y < body_h; ++y)
            for (int x = 0; x < w; ++x)
              if (body.at(x, y).a > 0) img.at(x, y) = body.at(x, y);
          // The tail's fill opens the body's lower frame where they meet.
          fill_triangle(img, t, x0, top, x1, top, x0 - w * 0.06, h - 5.0, look.fill);
          return img;
        }
        bool pressed = p.number == 2 && (has(n, "button") || has(n, "but"));
        // A container that panels are sliced from has a flat middle, so that its repeated
        // strips show no bands.
        panel(img, panel_look(n, p.kind), pressed, !has(n, "transition"), !has(n, "Container"));
        if (has(n, "hero_portrait_bars"))
          panel(img, {kInk, p.number == 1 ? rgb(60, 200, 60) : rgb(80, 140, 255), rgb(30, 30, 30)},
                false, false);
        if (has(n, "tutorial_slide")) tutorial_pictures(img, n);
        if (has(n, "tips_slides")) tip_pictures(img, p.number);
      }
    } else {  // icon
      Line l = line_of(n);
      bool menu = has(n, "main_icons") || has(n, "special_icons") || has(n, "alert_tower");
      medallion(img, w, h, menu && l == Line::other ? rgb(90, 150, 200) : rgb(176, 120, 60));
      Xform t = Xform::make(w / 2.0, h / 2.0, std::min(w, h) * 0.78, 0);
      int num = p.number;
      if (const SaurianArt* a = saurian_of_picture(n, num)) {
        // A saurian's new-enemy icon: its own bust in the red ring.
        medallion(img, w, h, rgb(200, 50, 40));
        Image fig(w, h);
        saurian_bust(fig, *a, w * 0.8);
        outline(fig, kInk, 1);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
            if (dx * dx + dy * dy < w * w * 0.15) img.blend(x, y, fig.at(x, y));
          }
      } else if (n.rfind("alert_creep", 0) == 0) {
        // A new enemy's icon: its bust in a red ring, in a colour of its own.
        medallion(img, w, h, rgb(200, 50, 40));
        Pose ep;
        ep.kind = "enemy", ep.family = n;
        Look k = look_of(ep, w, h);
        k.body = hsv(num * 41.0, 0.7, 0.75);
        k.horns = num % 4 == 0;
        k.helmet = num % 3 == 1;
        Image fig(w, h);
        if (std::optional<Image> bust = pictured_bust(n, num, w, h)) {
          fig = std::move(*bust);
        } else {
          humanoid(fig, Xform::make(w / 2.0, h * 0.14, w * 1.2, 0), k, Motion{});
          outline(fig, kInk, 1);
        }
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
            if (dx * dx + dy * dy < w * w * 0.15) img.blend(x, y, fig.at(x, y));
          }
      } else if ((has(n, "main_icons") && num >= 1 && num <= 4) || has(n, "alert_tower")) {
        static const Line lines[] = {Line::archer, Line::barracks, Line::mage, Line::artillery};
        Line tl = lines[(num - 1 + 4) % 4];
        medallion(img, w, h, line_colour(tl));
        tower_icon(img, w, h, tl, has(n, "alert") ? (num - 1) / 4 : 0);
      } else if (!symbol(img, t, n, num)) {
        if (menu) {  // an advanced or stage tower: its own symbol and colour
          Line tl = static_cast<Line>(num % 4);
          medallion(img, w, h, hsv(num * 37.0, 0.6, 0.8));
          tower_icon(img, w, h, tl, 2);
          fill_star(img, t, 0.3, -0.3, 0.16, 0.45, 0, kGold);
        } else {
          fill_star(img, t, 0, 0, 0.36, 0.5, 0, hsv(hash_of(n) % 360, 0.6, 0.95));
        }
      }
    }
    return img;
  }

  Image img(w, h);
  if (shape == "line") {
    if (!small_thing(img, n)) {
      Rgba c = has(n, "red") ? Rgba{230, 40, 40, 255} : Rgba{245, 245, 245, 255};
      for (int x = 0; x < w; ++x)
        if (x / 8 % 2 == 0)
          for (int y = h / 2 - 3; y < h / 2 + 3; ++y) img.blend(x, y, c);
    }
    return img;
  }
  if (shape == "flag") {
    Xform t = Xform::make(w * 0.3, 0, h, 0);
    double wave = 0.04 * std::sin(p.phase * 2 * kPi);
    // Blue marks an exit ("defendFlag_*"); the defence-flag decorations some stages stand on
    // their walls and shores ("DefenseFlag", "decal_defense_flag_water") are no exit, so they
    // fly the gold of the other decorations and a player never counts them as one.
    Rgba c = p.kind == "enemy" ? kRed : has(n, "defendFlag") ? rgb(60, 120, 230) : kGold;
    stroke(img, t, 0, 0.04, 0, 1.0, 0.07, kWoodDark);
    fill_polygon(img, t, {0.03, 0.05, 0.52, 0.14 + wave, 0.5, 0.3 + wave, 0.03, 0.4}, c);
    outline(img, kInk, 1);
    return img;
  }
  if (shape == "shade") {
    Xform t = Xform::make(w / 2.0, h / 2.0, 1, 0);
    if (n == "upgrades_icons_0031") {  // the upgrades room's selection: a bright ring
      fill_ring(img, t, 0, 0, w / 2.0 - 0.5, w / 2.0 - 5.5, Rgba{255, 226, 90, 255});
      return img;
    }
    fill_ellipse(img, t, 0, 0, w / 2.0 - 0.5, h / 2.0 - 0.5, Rgba{10, 10, 25, 110});
    return img;
  }
  if (shape == "decal") {
    if (has(n, "build_terrain")) {
      holder(img, w, h, p.number, has(n, "blocked"));
      return img;
    }
    if (n.rfind("terrain_", 0) == 0) {
      foundation(img, w, h, line_of(n));
      return img;
    }
    if (has(n, "_door")) {  // a barracks door: opens then closes
      double open = has(p.action, "open") ? p.phase : has(p.action, "close") ? 1 - p.phase : 0;
      Xform t = Xform::make(0, 0, 1, 0);
      fill_rect(img, t, 2, 4, w - 2, h, kInk);
      fill_rect(img, t, 2, 4, 2 + (w - 4) * (1 - open), h, kWood);
      return img;
    }
    if (has(n, "buildbar")) {
      Rgba c = has(n, "bg") ? kInk : rgb(250, 210, 60);
      for (auto& px : img.px) px = c;
      return img;
    }
    if (has(n, "minotaur_decal")) {  // the Daedalus maze's mark: a labyrinth of stone rings
      const Xform c = Xform::make(w / 2.0, h / 2.0, 1, 0);
      const Rgba stone = rgb(176, 150, 96), gap = rgb(92, 70, 40);
      for (int ring = 0; ring < 4; ++ring) {
        const double f = 1 - ring * 0.24;
        fill_ellipse(img, c, 0, 0, w * 0.48 * f, h * 0.46 * f, ring % 2 ? gap : stone);
      }
      fill_rect(img, c, -w * 0.04, -h * 0.48, w * 0.04, 0, gap);  // the way in
      return img;
    }
    if (has(n, "price_tag")) {
      panel(img, {kInk, kGoldDark, rgb(60, 44, 30)}, false, true);
      return img;
    }
    if (has(n, "FrogStone")) {  // a boulder, lit from above
      Xform t = Xform::make(w / 2.0, h * 0.55, 1, 0);
      fill_ellipse(img, t, 0, 0, w * 0.46, h * 0.4, kStoneDark);
      fill_ellipse(img, t, -w * 0.05, -h * 0.08, w * 0.36, h * 0.27, kStone);
      outline(img, kInk, 1);
      return img;
    }
    if (small_thing(img, n)) return img;
    if (has(n, "freeze_gfx")) {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          double d = std::min(x, y) / static_cast<double>(std::min(w, h));
          if (d < 0.5) img.at(x, y) = rgb(200, 235, 255, static_cast<int>(200 * (1 - 2 * d)));
        }
      return img;
    }
    effect(img, p, n);
    return img;
  }
  if (shape == "aura") {
    // The tower menu's confirm marks: a green check on a bright ring.
    if (has(n, "main_icons_0019") || has(n, "special_icons_0020") || has(n, "sub_icons_0003") ||
        has(n, "ico_sell_0002")) {
      Xform t = Xform::make(w / 2.0, h / 2.0, std::min(w, h) * 0.8, 0);
      fill_ellipse(img, t, 0, 0, 0.6, 0.6, kInk);
      fill_ellipse(img, t, 0, 0, 0.54, 0.54, rgb(250, 240, 200));
      check_mark(img, t);
      return img;
    }
    if (small_thing(img, n)) return img;
    effect(img, p, n);
    return img;
  }
  if (shape == "blob" && small_thing(img, n)) return img;

  if (shape == "tower") {
    if (has(n, "palm_tree")) {  // a palm that sways, and falls when cut
      double fall = has(p.action, "cut") ? p.phase * 1.4 : 0.04 * std::sin(p.phase * 2 * kPi);
      Xform t = Xform::make(w / 2.0, h * 0.98, h, fall);
      stroke(img, t, 0, 0, 0.05, -0.75, 0.07, kWood);
      for (int i = 0; i < 6; ++i) {
        double a = -kPi / 2 + (i - 2.5) * 0.55;
        stroke(img, t, 0.05, -0.75, 0.05 + std::cos(a) * 0.35, -0.75 + std::sin(a) * 0.2 + 0.1,
               0.06, rgb(60, 150, 50));
      }
      outline(img, kInk, 1);
      return img;
    }
    Line l = line_of(n);
    int level = level_of(n, p.number);
    double glow = has(p.action, "shoot") ? std::sin(p.phase * kPi) : 0;
    double size = std::min(w, h);
    Xform t = Xform::make((w - size) / 2.0, h - size, size, 0);
    if (has(n, "constructing")) {
      construction(img, t, l);
    } else if (has(n, "layer") && l == Line::artillery) {
      // The stacked layers: the body, the mortar, the flag of a higher level.
      if (p.layer == 1) tower_body(img, t, l, level, 0);
      if (p.layer == 2) mortar(img, t, level, std::sin(p.phase * kPi) * (has(p.action, "shoot")));
      if (p.layer == 3 && level >= 2) {
        fill_rect(img, t, 0.8, 0.22, 0.83, 0.5, kWoodDark);
        fill_polygon(img, t, {0.83, 0.22, 0.98, 0.27, 0.83, 0.32}, line_colour(l));
      }
      if (p.layer == 4 && level >= 3) fill_star(img, t, 0.2, 0.46, 0.07, 0.45, 0, kGold);
      if (p.layer == 1) outline(img, kInk, 1);
      return img;
    } else if (has(n, "Dwarf") || has(n, "dwarf")) {
      // The dwarves' stone keep: squat grey blocks, a brown door, a gold rune; the parapet
      // ("Top") a band of battlements; the hall's door opens.
      const Rgba rock = rgb(120, 112, 104), rock_dark = rgb(80, 74, 70);
      if (has(n, "Top")) {
        fill_rect(img, t, 0.08, 0.5, 0.92, 0.8, rock);
        for (int i = 0; i < 5; ++i) fill_rect(img, t, 0.1 + i * 0.17, 0.3, 0.2 + i * 0.17, 0.5, rock);
      } else {
        const double open = has(p.action, "open") ? p.phase : has(p.action, "close") ? 1 - p.phase : 0;
        fill_polygon(img, t, {0.12, 0.98, 0.88, 0.98, 0.8, 0.36, 0.2, 0.36}, rock);
        for (int i = 0; i < 4; ++i)
          fill_rect(img, t, 0.16, 0.46 + i * 0.13, 0.84, 0.48 + i * 0.13, rock_dark);
        fill_rect(img, t, 0.38, 0.7, 0.62, 0.98, kWoodDark);
        fill_rect(img, t, 0.38, 0.7, 0.38 + 0.24 * (1 - open), 0.98, kWood);
        fill_star(img, t, 0.5, 0.52, 0.07, 0.45, 0, kGold);
      }
    } else if (has(n, "pirateTower")) {
      // The pirates' lookout: a crow's nest on four stilts with a black flag.
      fill_rect(img, t, 0.24, 0.4, 0.3, 0.98, kWoodDark);
      fill_rect(img, t, 0.7, 0.4, 0.76, 0.98, kWoodDark);
      stroke(img, t, 0.27, 0.6, 0.73, 0.9, 0.03, kWood);
      stroke(img, t, 0.73, 0.6, 0.27, 0.9, 0.03, kWood);
      fill_rect(img, t, 0.16, 0.28, 0.84, 0.42, kWood);
      fill_rect(img, t, 0.48, 0.02, 0.52, 0.28, kWoodDark);
      fill_polygon(img, t, {0.52, 0.04, 0.8, 0.1, 0.52, 0.18}, rgb(30, 28, 30));
      fill_ellipse(img, t, 0.62, 0.1, 0.03, 0.03, kWhite);
    } else if (has(n, "merc_camp")) {
      double open = has(p.action, "open") ? p.phase : has(p.action, "close") ? 1 - p.phase : 0;
      Rgba c = has(n, "pirates")    ? rgb(200, 40, 40)
               : has(n, "amazonas") ? rgb(60, 150, 60)
                                    : rgb(220, 180, 90);
      fill_polygon(img, t, {0.08, 0.95, 0.92, 0.95, 0.5, 0.2}, c);
      for (int i = 0; i < 4; ++i)
        fill_polygon(img, t, {0.5, 0.2, 0.2 + i * 0.2, 0.95, 0.26 + i * 0.2, 0.95}, darker(c, 0.8));
      fill_polygon(img, t, {0.4, 0.95, 0.6, 0.95, 0.5, 0.6}, kInk);
      fill_polygon(img, t, {0.4, 0.95, 0.4 + 0.2 * (1 - open), 0.95, 0.5, 0.6}, darker(c, 0.6));
    } else {
      tower_body(img, t, l, level, glow);
    }
    outline(img, kInk, 1);
    return img;
  }

  // Figures stand in the lower part of the box, their feet near its bottom edge.
  Motion m = motion_of(p);
  Look look = look_of(p, w, h);
  double s = std::min(h * 0.9, w * 1.1);
  double feet_y = h * 0.96 - s;
  double cx = w / 2.0 + m.shift * w;
  Xform t = Xform::make(cx, feet_y - m.bob * s, s, m.lean);
  // A figure sinking in death rotates about its feet, which slide right and the figure
  // shrinks a little so that it lies inside its box.
  if (m.sink > 0) {
    double lying = std::min(s, w * 0.9) / s;
    double fs = s * (1 - (1 - lying) * m.sink);
    t = Xform::make(cx + m.sink * (fs * 0.5 - w * 0.02), h * 0.96, fs, m.lean);
    t.tx -= t.b * 1.0;
    t.ty -= t.d * 1.0;
  }
  // Dracula in bat form is a bat, not a man.
  const std::string& drawn =
      has(n, "eb_dracula") && has(p.action, "bat_fly") ? std::string("flyer") : shape;
  if (!figure(img, drawn, t, look, p, m))
    fill_ellipse(img, Xform::make(w / 2.0, h / 2.0, 1, 0), 0, 0, w * 0.42, h * 0.42, look.body);
  if (has(n, "_water") && (shape == "fishman" || shape == "shell")) under_water(img, m);
  // The monkey god's cloud under his feet while he rides it.
  if (shape == "humanoid" && p.action.rfind("cloud", 0) == 0) {
    const Xform c = Xform::make(w / 2.0, h * 0.9, 1, 0);
    const Rgba puff = rgb(246, 248, 255);
    fill_ellipse(img, c, 0, 0, w * 0.34, h * 0.07, puff);
    fill_ellipse(img, c, -w * 0.17, -h * 0.04, w * 0.15, h * 0.08, puff);
    fill_ellipse(img, c, w * 0.15, -h * 0.05, w * 0.17, h * 0.09, puff);
  }
  // The see-through ones keep no hard outline.
  if (shape != "ghost" && shape != "lightning" && !has(n, "phantom"))
    outline(img, with_alpha(kInk, m.alpha), look.size == 2 ? 2 : 1);
  if (has(n, "phantom"))
    for (Rgba& px : img.px) px.a = static_cast<uint8_t>(px.a * 0.7);
  return img;
}

}  // namespace

}  // namespace assets

// The game family's signals, each declared once with its argument types (see platform/signal.h
// for what emitters and handlers may pass). The names are the texts that data files, tests and
// the console use; SIGNAL_NAMES lists the ones data files see as constants.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "all/components/fwd.h"
#include "lib/zcore/value.h"
#include "lib/zcore/vector.h"
#include "platform/signal.h"

namespace director {
class Item;
}
namespace platform_services {
struct FulladsWorkflow;
}
struct WaveGroup;

// ---- the director and the shell

// The director's item that just became the active one: its name and the item.
inline constexpr signals::Signal<std::string, std::shared_ptr<director::Item>>
    SGN_DIRECTOR_ITEM_SHOWN{"director-item-shown"};
inline constexpr signals::Signal<int /*joystick*/> SGN_JOYSTICK_ADDED{"joystick-added"};
inline constexpr signals::Signal<int /*joystick*/> SGN_JOYSTICK_REMOVED{"joystick-removed"};
inline constexpr signals::Signal<bool /*focused*/> SGN_FOCUS_CHANGED{"focus-changed"};

// The shop, adverts, offers and platform services; a sender that needs arguments declares them
// here.
// An advert pop-up shown or hidden: (the offer, its phase "preview" or "reward").
inline constexpr signals::Signal<std::shared_ptr<platform_services::FulladsWorkflow>, std::string>
    SGN_FULLADS_REWARDS_HIDDEN{"fullads-rewards-hidden"};
inline constexpr signals::Signal<std::shared_ptr<platform_services::FulladsWorkflow>, std::string>
    SGN_FULLADS_REWARDS_SHOWN{"fullads-rewards-shown"};
// An advert offer's icon tapped: the workflow id.
inline constexpr signals::Signal<std::string> SGN_FULLADS_WORKFLOW_ICON_TOUCHED{
    "fullads-workflow-icon-touched"};
inline constexpr signals::Signal<> SGN_GAME_GUI_PAUSE_HIDE{"game-gui-pause-hide"};
inline constexpr signals::Signal<> SGN_GAME_GUI_PAUSE_SHOW{"game-gui-pause-show"};
// An offer icon of the world map tapped: the offer id.
inline constexpr signals::Signal<std::string> SGN_MARKETING_OFFER_ICON_TOUCHED{
    "marketing-offer-icon-touched"};
// The world map's offer panel opened: the offer id.
inline constexpr signals::Signal<std::string> SGN_MARKETING_OFFER_SHOWN{"marketing-offer-shown"};
// An advert show ended: ("ads", success, the show data, the network's status).
inline constexpr signals::Signal<std::string, bool, zcore::Value, int>
    SGN_PS_AD_SHOW_VIDEO_FINISHED{"platform-service-ad-show-video-finished"};
// ("ads")
inline constexpr signals::Signal<std::string> SGN_PS_AD_SHOW_VIDEO_STARTED{
    "platform-service-ad-show-video-started"};
// A sign-in ended: ("auth", success, request status, the error text or the player's name; nil
// when there is none).
inline constexpr signals::Signal<std::string, bool, int, zcore::Value> SGN_PS_AUTH_FINISHED{
    "platform-service-auth-finished"};
// ("auth")
inline constexpr signals::Signal<std::string> SGN_PS_AUTH_STARTED{"platform-service-auth-started"};
// The publisher's channel asks the game to quit: ("channel", its quit text "code|title|text").
inline constexpr signals::Signal<std::string, std::string> SGN_PS_CHANNEL_QUIT_REQUESTED{
    "platform-service-channel-quit-requested"};
// ("joystick")
inline constexpr signals::Signal<std::string> SGN_PS_CONSOLE_JOYSTICK_PRESENT{
    "platform-service-console-joystick-present"};
// ("joystick")
inline constexpr signals::Signal<std::string> SGN_PS_CONSOLE_NO_JOYSTICK_PRESENT{
    "platform-service-console-no-joystick-present"};
// (entry name, link: nil when the phone holds none)
inline constexpr signals::Signal<std::string, zcore::Value> SGN_PS_DEEP_LINK_CHANGED{
    "platform-service-deep-link-changed"};
// (kind, success, request id, slot index)
inline constexpr signals::Signal<std::string, bool, int, int> SGN_PS_DELETE_SLOT_FINISHED{
    "platform-service-delete-slot-finished"};
// (kind, success, request id)
inline constexpr signals::Signal<std::string, bool, int> SGN_PS_HTTP_GET_FINISHED{
    "platform-service-http-get-finished"};
// ("news", success, request id, request status)
inline constexpr signals::Signal<std::string, bool, int, int> SGN_PS_NEWS_CACHED{
    "platform-service-news-cached"};
// ("image", success, request id, request status)
inline constexpr signals::Signal<std::string, bool, int, int> SGN_PS_NEWS_IMAGE_CACHED{
    "platform-service-news-image-cached"};
// (kind, the pass: "google_pass")
inline constexpr signals::Signal<std::string, std::string> SGN_PS_PREMIUM_UNLOCKED{
    "platform-service-premium-unlocked"};
// A purchase ended: (kind, success, the catalogue id, the currency paid in or "" for the store's
// money, restored: a product bought before and given back by a restore or a sync). Handlers
// that need no more take the leading three.
inline constexpr signals::Signal<std::string, bool, std::string, std::string, bool>
    SGN_PS_PURCHASE_PRODUCT_FINISHED{
    "platform-service-purchase-product-finished"};
// A purchase waits for its payment: (kind, false, the catalogue id).
inline constexpr signals::Signal<std::string, bool, std::string> SGN_PS_PURCHASE_PRODUCT_PENDING{
    "platform-service-purchase-product-pending"};
// ("push_noti", success, request id)
inline constexpr signals::Signal<std::string, bool, int> SGN_PS_PUSH_NOTI_PERMISSION_FINISHED{
    "platform-service-push-noti-permission-finished"};
// (entry name)
inline constexpr signals::Signal<std::string> SGN_PS_PUSH_NOTI_SHOULD_SHOW_RATIONALE{
    "platform-service-push-noti-should-show-rationale"};
// (kind, success, request id)
inline constexpr signals::Signal<std::string, bool, int> SGN_PS_PUSH_SETTINGS_FINISHED{
    "platform-service-push-settings-finished"};
// (kind, success, request id, slot index)
inline constexpr signals::Signal<std::string, bool, int, int> SGN_PS_PUSH_SLOT_FINISHED{
    "platform-service-push-slot-finished"};
// (kind, success)
inline constexpr signals::Signal<std::string, bool> SGN_PS_REMOTE_CONFIG_SYNC_FINISHED{
    "platform-service-remote-config-sync-finished"};
// A restore of purchases ended: (kind, success).
inline constexpr signals::Signal<std::string, bool> SGN_PS_RESTORE_PURCHASES_FINISHED{
    "platform-service-restore-purchases-finished"};
inline constexpr signals::Signal<std::string, bool> SGN_PS_SHOW_CONSENT_FORM_FINISHED{
    "platform-service-show-consent-form-finished"};
inline constexpr signals::Signal<std::string, bool> SGN_PS_SHOW_CONSENT_OPTIONS_FINISHED{
    "platform-service-show-consent-options-finished"};
// A platform service's status: the kind it stands under and its status (nil: none).
inline constexpr signals::Signal<std::string /*kind*/, zcore::Value /*status*/>
    SGN_PS_STATUS_CHANGED{"platform-service-status-changed"};
// (kind, success, request id)
inline constexpr signals::Signal<std::string, bool, int> SGN_PS_SYNC_ACHIEVEMENTS_FINISHED{
    "platform-service-sync-achievements-finished"};
inline constexpr signals::Signal<std::string, bool> SGN_PS_SYNC_CONSENT_STATUS_FINISHED{
    "platform-service-sync-consent-status-finished"};
// (kind, success)
inline constexpr signals::Signal<std::string, bool> SGN_PS_SYNC_PRODUCTS_FINISHED{
    "platform-service-sync-products-finished"};
// (kind, success)
inline constexpr signals::Signal<std::string, bool> SGN_PS_SYNC_PURCHASES_FINISHED{
    "platform-service-sync-purchases-finished"};
// (kind, success, the purchase records {sku, token, ackd, id})
inline constexpr signals::Signal<std::string, bool, zcore::Value>
    SGN_PS_SYNC_PURCHASE_HISTORY_FINISHED{"platform-service-sync-purchase-history-finished"};
// (kind, success, request id, request status)
inline constexpr signals::Signal<std::string, bool, int, int> SGN_PS_SYNC_SETTINGS_FINISHED{
    "platform-service-sync-settings-finished"};
// (kind, success, request id, request status)
inline constexpr signals::Signal<std::string, bool, int, int> SGN_PS_SYNC_SLOTS_FINISHED{
    "platform-service-sync-slots-finished"};
inline constexpr signals::Signal<> SGN_REMOTE_CONFIG_UPDATED{"remote-config-updated"};
inline constexpr signals::Signal<> SGN_SHOP_GEMS_CHANGED{"shop-gems-changed"};
inline constexpr signals::Signal<> SGN_SHOP_HIDDEN{"shop-hidden"};
inline constexpr signals::Signal<> SGN_SHOP_SHOWN{"shop-shown"};
inline constexpr signals::Signal<> SGN_SHOP_SHOW_IAP_PROGRESS{"shop-show-iap-progress"};
// (kind, arg): a message kind of the host's message box and its argument.
inline constexpr signals::Signal<std::string, zcore::Value> SGN_SHOP_SHOW_MESSAGE{
    "shop-show-message"};
// (no_title): the gem store opens without its title.
inline constexpr signals::Signal<bool> SGN_SHOW_GEMS_STORE{"show-gems-store"};

// ---- storage (slots numbered from 1)

inline constexpr signals::Signal<bool /*sync*/> SGN_SETTINGS_SAVED{"settings-saved"};
inline constexpr signals::Signal<int /*idx*/, bool /*sync*/> SGN_SLOT_SAVED{"slot-saved"};
inline constexpr signals::Signal<int /*idx*/> SGN_SLOT_DELETED{"slot-deleted"};
inline constexpr signals::Signal<int /*idx*/> SGN_SLOT_CHANGED{"slot-changed"};

// ---- a battle's course, each with the battle's store

inline constexpr signals::Signal<Store*> SGN_GAME_START{"game-start"};
inline constexpr signals::Signal<Store*> SGN_GAME_RESTART{"game-restart"};
inline constexpr signals::Signal<Store*> SGN_GAME_QUIT{"game-quit"};
inline constexpr signals::Signal<Store*> SGN_GAME_VICTORY{"game-victory"};
inline constexpr signals::Signal<Store*> SGN_GAME_VICTORY_AFTER{"game-victory-after"};
inline constexpr signals::Signal<Store*> SGN_GAME_DEFEAT{"game-defeat"};
inline constexpr signals::Signal<Store*> SGN_GAME_DEFEAT_AFTER{"game-defeat-after"};
// The moon phase beginning (true) or ending.
inline constexpr signals::Signal<bool /*active*/, Store*> SGN_MOON_CHANGED{"moon-changed"};

// ---- waves

inline constexpr signals::Signal<std::shared_ptr<WaveGroup>> SGN_NEXT_WAVE_READY{"next-wave-ready"};
inline constexpr signals::Signal<std::shared_ptr<WaveGroup>> SGN_NEXT_WAVE_SENT{"next-wave-sent"};
// The group called, the gold paid for it, the seconds that were left, and the score paid in the
// endless mode (nil in the others).
inline constexpr signals::Signal<std::shared_ptr<WaveGroup>, int /*reward*/, double /*remaining*/,
                                 zcore::Value /*score_reward*/>
    SGN_EARLY_WAVE_CALLED{"early-wave-called"};
// A notification to show: its kind ("view", "icon"), its id, and whether it shows even when
// already seen.
inline constexpr signals::Signal<std::string /*kind*/, std::string /*id*/, bool /*force*/>
    SGN_WAVE_NOTIFICATION{"wave-notification"};
// The notification page that was shown, as its record.
inline constexpr signals::Signal<zcore::Value> SGN_NOTIFICATION_SHOWN{"notification-shown"};

// ---- damage, deaths and rewards (a damage record is the damage entity)

inline constexpr signals::Signal<EntityPtr /*target*/, EntityPtr /*damage*/> SGN_ENTITY_DAMAGED{
    "entity-damaged"};
inline constexpr signals::Signal<EntityPtr /*target*/, EntityPtr /*damage*/> SGN_ENTITY_KILLED{
    "entity-killed"};
inline constexpr signals::Signal<EntityPtr /*boss*/> SGN_BOSS_KILLED{"boss-killed"};
inline constexpr signals::Signal<EntityPtr /*source*/, EntityPtr /*unit*/, double /*amount*/>
    SGN_ENTITY_HEALED{"entity-healed"};
inline constexpr signals::Signal<EntityPtr /*enemy*/, int /*gold*/> SGN_GOT_ENEMY_GOLD{
    "got-enemy-gold"};
inline constexpr signals::Signal<EntityPtr /*enemy*/, int /*gems*/> SGN_SHOW_GEMS_REWARD{
    "show-gems-reward"};
// An entity joining (+1) or leaving (-1) its count group, and the group's count after it.
inline constexpr signals::Signal<EntityPtr, int /*count*/, int /*change*/> SGN_COUNT_GROUP_CHANGED{
    "count-group-changed"};
inline constexpr signals::Signal<EntityPtr /*enemy*/> SGN_ENEMY_REACHED_GOAL{"enemy-reached-goal"};
inline constexpr signals::Signal<EntityPtr /*modifier*/, EntityPtr /*target*/> SGN_MOD_APPLIED{
    "mod-applied"};
// An aura that put modifiers on units has ended: how many it created over its life.
inline constexpr signals::Signal<EntityPtr /*aura*/, int /*count*/> SGN_AURA_APPLY_MOD_VICTIMS{
    "aura-apply-mod-victims"};

// ---- heroes and soldiers (soldier scripts name their soldier by plain pointer)

inline constexpr signals::Signal<EntityPtr /*hero*/> SGN_HERO_ADDED{"hero-added"};
inline constexpr signals::Signal<EntityPtr /*hero*/> SGN_HERO_LEVEL_INCREASED{
    "hero-level-increased"};
// A hero's skill (its key, "flurry") or special attack took effect.
inline constexpr signals::Signal<Entity* /*hero*/, std::string /*skill*/> SGN_HERO_SKILL_USED{
    "hero-skill-used"};
inline constexpr signals::Signal<EntityPtr /*soldier*/, int /*revive_count*/> SGN_ENTITY_REVIVED{
    "entity-revived"};
// The regeneration's nominal amount, even when the cap healed less.
inline constexpr signals::Signal<EntityPtr /*soldier*/, double /*amount*/> SGN_HEALTH_REGEN{
    "health-regen"};
// The attack's own `signal` value, as its data gives it.
inline constexpr signals::Signal<Entity* /*soldier*/, Attack*, zcore::Value /*signal*/>
    SGN_SOLDIER_ATTACK{"soldier-attack"};
inline constexpr signals::Signal<Entity* /*soldier*/, int /*gold*/> SGN_SOLDIER_PICKPOCKET{
    "soldier-pickpocket"};
inline constexpr signals::Signal<Entity* /*soldier*/> SGN_SOLDIER_DODGE{"soldier-dodge"};

// ---- towers

inline constexpr signals::Signal<EntityPtr /*new_tower*/, EntityPtr /*old_tower*/>
    SGN_TOWER_UPGRADED{"tower-upgraded"};
inline constexpr signals::Signal<EntityPtr /*tower*/, EntityPtr /*site*/> SGN_TOWER_REMOVED{
    "tower-removed"};
inline constexpr signals::Signal<EntityPtr /*tower*/, EntityPtr /*spawned*/> SGN_TOWER_SPAWN{
    "tower-spawn"};
inline constexpr signals::Signal<EntityPtr /*tower*/> SGN_RALLY_POINT_CHANGED{
    "rally-point-changed"};
// The tower menu: opened, closed (every time it is asked to close), a build, upgrade or repair
// confirmed (before the new tower exists), and a power level bought (the tower, its power).
inline constexpr signals::Signal<> SGN_TOWER_MENU_SHOWING{"tower-menu-showing"};
inline constexpr signals::Signal<> SGN_TOWER_MENU_HIDING{"tower-menu-hiding"};
inline constexpr signals::Signal<> SGN_TOWER_BUILT{"tower-built"};
inline constexpr signals::Signal<EntityPtr /*tower*/, Power* /*power*/> SGN_TOWER_POWER_UPGRADED{
    "tower-power-upgraded"};

// ---- the player's powers, items and awards

inline constexpr signals::Signal<int /*power*/> SGN_POWER_USED{"power-used"};
inline constexpr signals::Signal<std::string /*item*/> SGN_ITEM_USED{"item-used"};
// The atomic bomb's flash, and the atomic freeze's start and end: the HUD shows and hides its
// full-screen layers on them.
inline constexpr signals::Signal<> SGN_ATOMIC_BOMB_STARTS{"atomic-bomb-starts"};
inline constexpr signals::Signal<> SGN_ATOMIC_FREEZE_STARTS{"atomic-freeze-starts"};
inline constexpr signals::Signal<> SGN_ATOMIC_FREEZE_ENDS{"atomic-freeze-ends"};
inline constexpr signals::Signal<std::string /*achievement*/> SGN_GOT_ACHIEVEMENT{
    "got-achievement"};

// ---- the HUD and the debug tools

inline constexpr signals::Signal<> SGN_SHOW_GUI{"show-gui"};
// True also drops the achievement toasts until "show-gui".
inline constexpr signals::Signal<bool /*no_achievements*/> SGN_HIDE_GUI{"hide-gui"};
// Stage scripts: black bars slide over the top and the bottom of the screen, and away.
inline constexpr signals::Signal<> SGN_SHOW_CURTAINS{"show-curtains"};
inline constexpr signals::Signal<> SGN_HIDE_CURTAINS{"hide-curtains"};
// Stage scripts: the camera moves to a world point and zoom over the duration (seconds).
inline constexpr signals::Signal<double /*duration*/, zcore::Point /*world*/, double /*zoom*/>
    SGN_PAN_ZOOM_CAMERA{"pan-zoom-camera"};
// The other bought items' screen effects (the HUD's overlays, beside the atomic ones above):
// the time warp, the wrath and the hand of gold come from the family's other games.
inline constexpr signals::Signal<> SGN_GEM_TIMEWARP_STARTS{"gem-timewarp-starts"};
inline constexpr signals::Signal<> SGN_WRATH_OF_ELYNIA_STARTS{"wrath-of-elynia-starts"};
inline constexpr signals::Signal<> SGN_WRATH_OF_ELYNIA_ENDS{"wrath-of-elynia-ends"};
inline constexpr signals::Signal<> SGN_HAND_MIDAS_STARTS{"hand-midas-starts"};
inline constexpr signals::Signal<> SGN_HAND_MIDAS_ENDS{"hand-midas-ends"};
// What a stage asks of the HUD: a tutorial balloon by id.
inline constexpr signals::Signal<std::string /*balloon*/> SGN_SHOW_BALLOON{"show-balloon"};
inline constexpr signals::Signal<> SGN_DEBUG_READY_USER_POWERS{"debug-ready-user-powers"};
inline constexpr signals::Signal<> SGN_DEBUG_READY_PLANTS_CRYSTALS{"debug-ready-plants-crystals"};

// The SGN_* constants that data files see, with their names.
extern const std::array<std::pair<std::string_view, std::string_view>, 46> SIGNAL_NAMES;

// The constants as data files see them (see constants_table) with the signal names added.
zcore::Value with_signal_names(zcore::Value constants);

#include "version.h"

#include "globals.h"

// The store identifier is a build setting; this default names the maker and the title.
#ifndef VH_BUNDLE_ID
#define VH_BUNDLE_ID "com.vexholdgames.farmarch"
#endif

const VersionRecord version = {
    .identity = "vexhold_farmarch",
    .title = "Vexhold Farmarch",
    .string = "vh2-phone-6.3.02",
    .string_short = "6.3.02",
    .bundle_id = VH_BUNDLE_ID,
    .vc = "vh2-phone-6.3.02",
    .build = DEBUG ? "DEVELOPMENT" : "RELEASE",
    .bundle_keywords = "-",
};

static_assert(is_development_build(DEBUG ? "DEVELOPMENT" : "RELEASE") == DEBUG,
              "DEBUG and the version record's build must agree");

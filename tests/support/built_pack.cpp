/*
 * Loads the generated content pack on first use and hands the same read-only object to every
 * caller.
 */
#include "support/built_pack.h"

#include <gtest/gtest.h>

#include <string>

#include "host/pack_folder.h"

const ContentPack& built_pack() {
    static const ContentPack pack = [] {
        ContentPack loaded;
        std::string error;
        EXPECT_TRUE(load_content_pack(STEPWALKER_BUILD_DIR, loaded, error)) << error;
        return loaded;
    }();
    return pack;
}

// What stepwalker-peer reports of a walker whose bytes it doesn't control: the outcome line
// stays one printable line, and --json stays valid JSON.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "device/eeprom_routines.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/ui/connect_screen.h"
#include "host/pack_folder.h"
#include "support/golden_frames.h"
#include "support/ir_wiring.h"
#include "support/test_machine.h"
#include "tools/peer/peer_commands.h"

namespace {

constexpr u16 OWNER_NAME_AT = 4;

// Writes `name` over the owner's name in both copies of the owner record, the primary's
// checksum kept sound, so that the walker's own reader takes it.
void set_owner_name_bytes(Machine& walker, const std::string& name) {
    for (u16 copy : {IDENTITY_IMAGE_RECORD.primary, IDENTITY_IMAGE_RECORD.secondary})
        std::copy(name.begin(), name.end(), walker.eeprom + copy + OWNER_NAME_AT);
    u8 sum = 1;
    for (u16 i = 0; i < IDENTITY_IMAGE_RECORD.length; ++i) sum = static_cast<u8>(sum + walker.eeprom[IDENTITY_IMAGE_RECORD.primary + i]);
    walker.eeprom[IDENTITY_IMAGE_RECORD.primary + IDENTITY_IMAGE_RECORD.length] = sum;
}

TEST(PeerReport, AnOwnerNameThatIsNotTextStaysOutOfTheLineAndTheJson) {
    ContentPack pack;
    std::string error;
    ASSERT_TRUE(load_content_pack(STEPWALKER_BUILD_DIR, pack, error)) << error;
    auto machine = make_test_machine();
    load_demo_walker(*machine);
    set_owner_name_bytes(*machine, "RO\nB\xE9N\x1B[2J");
    cold_boot(*machine);
    PipedWalker walker(std::move(machine));
    walker.run_ms(300);
    start_connect(*walker.machine);
    ASSERT_TRUE(walker.peer.connect(2000).get());

    PeerCommand command;
    command.kind = PeerCommandKind::read;
    PeerOutcome outcome = run_peer_command(walker.peer, command, pack).get();
    ASSERT_TRUE(outcome.ok) << outcome.line;
    EXPECT_TRUE(std::all_of(outcome.line.begin(), outcome.line.end(), [](char c) { return c >= 0x20 && c <= 0x7E; }))
        << outcome.line;
    EXPECT_EQ(outcome.line.rfind("registered walker of nobody: ", 0), 0u) << outcome.line;

    CommandReport report = report_command(command, outcome, ContentLibrary{}, "");
    std::string json;
    EXPECT_NO_THROW(json = report.json.dump());
    EXPECT_NE(json.find("\"outcome\":\"registered walker of nobody: "), std::string::npos) << json;
}

}  // namespace

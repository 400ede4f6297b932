/*
 * Runs the routines that move bytes between a machine's RAM and its EEPROM, then inspects both
 * memories directly. Plain copies and page writes come first, then records kept in two copies,
 * each followed by a checksum, where reading also repairs the EEPROM. The last test moves the
 * staged areas into place. The tests count on a fresh machine's EEPROM holding 0xFF, so an
 * untouched byte can be told from a written one.
 */
#include <gtest/gtest.h>

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/ram_map.h"
#include "support/test_machine.h"

namespace {

struct EepromRoutines : ::testing::Test {
    std::unique_ptr<Machine> machine = make_test_machine();

    void fill_eeprom(u16 address, std::initializer_list<u8> bytes) {
        for (u8 byte : bytes) machine->eeprom[address++] = byte;
    }
    // Writes a record and its checksum at one copy, as a good write would leave it.
    void store_copy(u16 address, const std::vector<u8>& record, int checksum_delta = 0) {
        // The sum starts at 1 and wraps at eight bits: {1, 2, 3, 4} gives 11.
        u8 sum = 1;
        for (size_t i = 0; i < record.size(); ++i) {
            machine->eeprom[static_cast<u16>(address + i)] = record[i];
            sum = static_cast<u8>(sum + record[i]);
        }
        // A delta of 1 leaves a checksum that does not match its record, which is how the repair
        // cases make a damaged copy.
        machine->eeprom[static_cast<u16>(address + record.size())] = static_cast<u8>(sum + checksum_delta);
    }
    // Takes a plain slice of the array, so address + count must not pass the end of the EEPROM;
    // nothing wraps here.
    std::vector<u8> eeprom_bytes(u16 address, int count) const {
        return {machine->eeprom + address, machine->eeprom + address + count};
    }
    // Goes through ram_read, so a byte outside RAM comes back as 0xFF instead of being read past
    // the array.
    std::vector<u8> ram_bytes(u16 address, int count) const {
        std::vector<u8> bytes;
        for (int i = 0; i < count; ++i) bytes.push_back(ram_read(*machine, static_cast<u16>(address + i)));
        return bytes;
    }
};

TEST_F(EepromRoutines, EveryRoutineClearsTheTransferBit) {
    // The unary plus turns each lambda into a plain function pointer, giving them the one common
    // type that the list needs.
    auto routines = {
        +[](Machine& m) { eeprom_to_ram(m, 0, 0xF900, 4); },
        +[](Machine& m) { ram_to_eeprom(m, 0, 0xF900, 4); },
        +[](Machine& m) { ram_to_eeprom_page(m, 0, 0xF900); },
        +[](Machine& m) { read_redundant_record(m, 0x100, 0x200, 0xF900, 4); },
        +[](Machine& m) { write_redundant_record(m, 0x100, 0x200, 0xF900, 4); },
    };
    for (auto routine : routines) {
        // With all bits set beforehand, 0xBF afterwards shows that bit 6 (0x40) was cleared and
        // the other seven were kept.
        device_write(*machine, ram::system_flags, 0xFF);
        routine(*machine);
        EXPECT_EQ(ram_read(*machine, ram::system_flags), 0xBF);
    }
}

TEST_F(EepromRoutines, CopiesWrapTheEepromAddressAndLoseBytesOutsideRam) {
    machine->eeprom[0xFFFF] = 1;
    machine->eeprom[0x0000] = 2;
    // EEPROM 0xFFFF goes to 0xFF7E and 0x0000 to 0xFF7F; the third byte would land at 0xFF80,
    // outside RAM, and is dropped.
    eeprom_to_ram(*machine, 0xFFFF, 0xFF7E, 3);
    EXPECT_EQ(ram_read(*machine, 0xFF7E), 1);
    EXPECT_EQ(ram_read(*machine, 0xFF7F), 2);

    device_write(*machine, 0xFF7F, 0x42);
    ram_to_eeprom(*machine, 0xFFFF, 0xFF7F, 2);
    EXPECT_EQ(machine->eeprom[0xFFFF], 0x42);
    EXPECT_EQ(machine->eeprom[0x0000], 0xFF);  // read outside RAM
}

TEST_F(EepromRoutines, CountZeroClearsTheDestinationByte) {
    device_write(*machine, 0xF900, 0x55);
    eeprom_to_ram(*machine, 0x1234, 0xF900, 0);
    EXPECT_EQ(ram_read(*machine, 0xF900), 0);
    // The RAM byte is 0 by now, so 0xFF in the EEPROM shows that a count of zero writes nothing in
    // this direction, unlike the read above.
    ram_to_eeprom(*machine, 0x1234, 0xF900, 0);
    EXPECT_EQ(machine->eeprom[0x1234], 0xFF);
}

// The page around 0x1234 is 0x1200–0x127F. From 0x1234 to its end there is room for 76 bytes, so
// bytes 76–127 continue at 0x1200, and the neighbours 0x11FF and 0x1280 stay erased.
TEST_F(EepromRoutines, PageWriteWrapsInsideItsPage) {
    for (int i = 0; i < 128; ++i) device_write(*machine, static_cast<u16>(0xF900 + i), static_cast<u8>(i));
    ram_to_eeprom_page(*machine, 0x1234, 0xF900);
    for (int i = 0; i < 76; ++i) ASSERT_EQ(machine->eeprom[0x1234 + i], i);
    for (int i = 76; i < 128; ++i) ASSERT_EQ(machine->eeprom[0x1200 + i - 76], i);
    EXPECT_EQ(machine->eeprom[0x1280], 0xFF);
    EXPECT_EQ(machine->eeprom[0x11FF], 0xFF);
}

// A copy is valid when its checksum matches. One valid copy replaces the damaged one, and the
// primary wins when both are valid but differ. With neither valid, the record and its checksum all
// become 0xFF; four such bytes would sum to 0xFD, so that record still counts as damaged.
TEST_F(EepromRoutines, RedundantRecordRepairs) {
    const std::vector<u8> good = {1, 2, 3, 4};
    const std::vector<u8> other = {9, 9, 9, 9};
    struct Case {
        const char* name;
        std::vector<u8> primary;
        int primary_delta;
        std::vector<u8> secondary;
        int secondary_delta;
        std::vector<u8> expected;  // both copies and RAM afterwards
        u8 expected_checksum;
    } cases[] = {
        {"both valid and equal", good, 0, good, 0, good, 11},
        {"primary damaged", other, 1, good, 0, good, 11},
        {"secondary damaged", good, 0, other, 1, good, 11},
        {"both valid, different", good, 0, other, 0, good, 11},
        {"neither valid", good, 1, other, 1, {0xFF, 0xFF, 0xFF, 0xFF}, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reading repairs the EEPROM, so each case needs a new machine to keep the previous one's
        // bytes out.
        machine = make_test_machine();
        store_copy(0x0300, c.primary, c.primary_delta);
        store_copy(0x0400, c.secondary, c.secondary_delta);
        read_redundant_record(*machine, 0x0300, 0x0400, 0xF900, 4);
        EXPECT_EQ(ram_bytes(0xF900, 4), c.expected);
        EXPECT_EQ(eeprom_bytes(0x0300, 4), c.expected);
        EXPECT_EQ(eeprom_bytes(0x0400, 4), c.expected);
        EXPECT_EQ(machine->eeprom[0x0304], c.expected_checksum);
        EXPECT_EQ(machine->eeprom[0x0404], c.expected_checksum);
    }
}

// Both records sum to 4. Only the checksums are compared, so the copies are not seen as different:
// RAM gets the primary and the secondary keeps its own order.
TEST_F(EepromRoutines, ValidCopiesWithEqualChecksumsAreLeftAlone) {
    store_copy(0x0300, {1, 2});
    store_copy(0x0400, {2, 1});
    read_redundant_record(*machine, 0x0300, 0x0400, 0xF900, 2);
    EXPECT_EQ(ram_bytes(0xF900, 2), (std::vector<u8>{1, 2}));
    EXPECT_EQ(eeprom_bytes(0x0400, 2), (std::vector<u8>{2, 1}));
}

TEST_F(EepromRoutines, ErasedRecordIsBlankedAndATwoByteOneThenCountsAsValid) {
    read_redundant_record(*machine, STATUS_RECORD, ram::status_block);
    EXPECT_EQ(ram_bytes(ram::status_block, 24), std::vector<u8>(24, 0xFF));
    EXPECT_EQ(machine->eeprom[0x0156 + 24], 0xFF);
    EXPECT_EQ(machine->eeprom[0x0256 + 24], 0xFF);

    // 1 + 2 × 0xFF = 0xFF: an erased two-byte record is valid the next time.
    read_redundant_record(*machine, HOURLY_RECORD, 0xF7D4);
    // Zeroing the byte first means the 0xFF below can only have come from the second read.
    device_write(*machine, 0xF7D4, 0);
    read_redundant_record(*machine, HOURLY_RECORD, 0xF7D4);
    EXPECT_EQ(ram_read(*machine, 0xF7D4), 0xFF);
}

TEST_F(EepromRoutines, WriteThenReadRoundTripsWithoutChangingTheEeprom) {
    for (int i = 0; i < 104; ++i) device_write(*machine, static_cast<u16>(0xF8F0 + i), static_cast<u8>(i * 7));
    write_redundant_record(*machine, IDENTITY_RECORD, 0xF8F0);
    std::vector<u8> before = eeprom_bytes(0, 0x300);
    // RAM is wiped so that the pattern has to come back from the EEPROM; the snapshot shows that
    // reading two good copies writes nothing new in the range compared.
    for (int i = 0; i < 104; ++i) device_write(*machine, static_cast<u16>(0xF8F0 + i), 0);
    read_redundant_record(*machine, IDENTITY_RECORD, 0xF8F0);
    EXPECT_EQ(eeprom_bytes(0, 0x300), before);
    for (int i = 0; i < 104; ++i) ASSERT_EQ(ram_read(*machine, static_cast<u16>(0xF8F0 + i)), static_cast<u8>(i * 7));
}

TEST_F(EepromRoutines, RecordRunningPastRamCountsMissingBytesAsFF) {
    device_write(*machine, 0xFF7F, 0x10);
    write_redundant_record(*machine, 0x0300, 0x0400, 0xFF7F, 2);
    // The second byte lies at 0xFF80, outside RAM, so it is stored and summed as 0xFF: 1 + 0x10 +
    // 0xFF = 0x110, kept as 0x10.
    EXPECT_EQ(eeprom_bytes(0x0300, 3), (std::vector<u8>{0x10, 0xFF, static_cast<u8>(1 + 0x10 + 0xFF)}));
}

TEST_F(EepromRoutines, CommitMovesBothStagingAreas) {
    // Neither 251 nor 13 divides the page size of 128, so a page copied to the wrong place shows
    // up as a mismatch.
    for (u32 i = 0; i < 82 * 128; ++i) machine->eeprom[0xD700 + i] = static_cast<u8>(i % 251);
    for (u32 i = 0; i < 5 * 128; ++i) machine->eeprom[0xD480 + i] = static_cast<u8>(i % 13 + 1);
    commit_staged_data(*machine);
    for (u32 i = 0; i < 82 * 128; ++i) ASSERT_EQ(machine->eeprom[0x8F00 + i], static_cast<u8>(i % 251)) << i;
    for (u32 i = 0; i < 5 * 128; ++i) ASSERT_EQ(machine->eeprom[0xCC00 + i], static_cast<u8>(i % 13 + 1)) << i;
    // 82 pages are 0x2900 bytes, so the first area ends just below 0xB800, and this byte must stay
    // erased.
    EXPECT_EQ(machine->eeprom[0xB800], 0xFF);
    EXPECT_EQ(read_be16(*machine, ram::transfer_end), 0xF970);
    EXPECT_EQ(ram_read(*machine, 0xF8F0), static_cast<u8>(512 % 13 + 1));  // last page moved: 0xD680
}

}  // namespace

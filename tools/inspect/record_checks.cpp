/*
 * Tests both copies of each redundant record in the image and works out which copy counts.
 * check_redundant_records runs check_record over the fixed table and returns the results in table
 * order; check_record relies on copy_is_valid for the checksums. The chosen bytes are stored in
 * the result, so a caller need not pick a copy again.
 */
#include "tools/inspect/record_checks.h"

#include "device/eeprom_routines.h"

namespace {

struct NamedRecord {
    const char* name;
    RedundantRecord record;
};

constexpr NamedRecord RECORDS[] = {
    {"hourly check", HOURLY_RECORD},
    {"owner", IDENTITY_IMAGE_RECORD},
    {"display start-up", DISPLAY_SCRIPT_RECORD},
    {"identity", IDENTITY_RECORD},
    {"status block", STATUS_RECORD},
    {"commit marker", COMMIT_MARKER_RECORD},
};

// 1 + the sum of the record's bytes, mod 256, stored right after the record.
bool copy_is_valid(const ImageView& image, u16 start, u16 length) {
    // The u8 cast drops the carry: bytes 0x10 and 0xF0 give 1 + 16 + 240 = 257, kept as 1.
    u8 sum = 1;
    for (u16 i = 0; i < length; ++i) sum = static_cast<u8>(sum + image.at(u32{start} + i));
    return image.at(u32{start} + length) == sum;
}

RecordCheck check_record(const ImageView& image, const NamedRecord& named) {
    const RedundantRecord& r = named.record;
    RecordCheck check;
    check.name = named.name;
    check.primary = r.primary;
    check.secondary = r.secondary;
    check.length = r.length;
    check.primary_valid = copy_is_valid(image, r.primary, r.length);
    check.secondary_valid = copy_is_valid(image, r.secondary, r.length);
    // The primary wins whenever it is valid, even if a valid secondary holds other bytes;
    // copies_differ reports that case.
    if (check.primary_valid) check.used = CopyUsed::primary;
    else if (check.secondary_valid) check.used = CopyUsed::secondary;
    switch (check.used) {
    case CopyUsed::primary: check.bytes = image.bytes(r.primary, r.length); break;
    case CopyUsed::secondary: check.bytes = image.bytes(r.secondary, r.length); break;
    // Filled with erased bytes, so that bytes has the record's full length in this case too.
    case CopyUsed::neither: check.bytes.assign(r.length, 0xFF); break;
    }
    check.copies_differ = check.primary_valid && check.secondary_valid &&
                          image.bytes(r.primary, r.length) != image.bytes(r.secondary, r.length);
    // Erased with its checksum: what the walker itself leaves when it reads a record it never
    // wrote (it stores 0xFF bytes with a 0xFF checksum in both copies).
    check.never_written = image.all_equal(r.primary, u32{r.length} + 1, 0xFF) &&
                          image.all_equal(r.secondary, u32{r.length} + 1, 0xFF);
    return check;
}

}  // namespace

std::vector<RecordCheck> check_redundant_records(const ImageView& image) {
    std::vector<RecordCheck> checks;
    for (const NamedRecord& named : RECORDS) checks.push_back(check_record(image, named));
    return checks;
}

const RecordCheck* find_record(const std::vector<RecordCheck>& records, u16 primary) {
    // The result points into records and is valid as long as that vector is unchanged; null means
    // no record has this address.
    for (const RecordCheck& record : records)
        if (record.primary == primary) return &record;
    return nullptr;
}

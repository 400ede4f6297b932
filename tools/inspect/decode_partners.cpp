#include "tools/inspect/decode_partners.h"

#include "tools/inspect/decode_walker.h"

namespace {

constexpr u32 PARTNER_HISTORY = 0xDE24;
constexpr u32 VISIT_RECORD_LENGTH = 548;
constexpr int PARTNER_RECORDS = 10;
constexpr u32 PARTNER_OWNER = 8;  // bytes 8–47: the partner's owner record
constexpr u32 PARTNER_OWNER_LENGTH = 40;

constexpr u32 PEER_SUMMARY = 0xF6C0;  // 56 bytes
constexpr u32 SUMMARY_ZERO = 6;         // two bytes the sender always writes as 0
constexpr u32 SUMMARY_ROUTE_LABEL = 16;
constexpr u32 SUMMARY_ROUTE_LABEL_LENGTH = 22;
constexpr u32 SUMMARY_FLAGS = 55;       // bit 0: the visitor's pictures already face right

// The day change writes 0xFF over bytes 8–47 of all ten records, in use or not: a record holds a
// visit when its owner bytes are a partner's (met today) or when any byte outside them is set.
bool holds_a_visit(const ImageView& image, u32 base, bool met_today) {
    if (met_today && !image.all_equal(base + PARTNER_OWNER, PARTNER_OWNER_LENGTH, 0x00)) return true;
    return !image.all_equal(base, PARTNER_OWNER, 0x00) ||
           !image.all_equal(base + PARTNER_OWNER + PARTNER_OWNER_LENGTH, VISIT_RECORD_LENGTH - PARTNER_OWNER - PARTNER_OWNER_LENGTH, 0x00);
}

// The partner walker's summary as its walker builds it: bytes 6–7 are zero, byte 55 holds one
// flag bit, and its route label is text. Bytes a walk's staging left there are none of these.
bool is_a_summary(const ImageView& image) {
    return image.be16(PEER_SUMMARY + SUMMARY_ZERO) == 0 && image.at(PEER_SUMMARY + SUMMARY_FLAGS) <= 1 &&
           !image.text(PEER_SUMMARY + SUMMARY_ROUTE_LABEL, SUMMARY_ROUTE_LABEL_LENGTH).empty();
}

}  // namespace

std::vector<PartnerRecord> decode_partners(const ImageView& image) {
    std::vector<PartnerRecord> partners;
    for (int k = 0; k < PARTNER_RECORDS; ++k) {
        u32 base = PARTNER_HISTORY + VISIT_RECORD_LENGTH * k;
        PartnerRecord partner;
        partner.index = k;
        // Cleared by the day change, so that the same walker may visit again.
        partner.met_today = !image.all_equal(base + PARTNER_OWNER, PARTNER_OWNER_LENGTH, 0xFF);
        if (!holds_a_visit(image, base, partner.met_today)) continue;
        if (partner.met_today) partner.owner = decode_owner(image.bytes(base + PARTNER_OWNER, PARTNER_OWNER_LENGTH));
        partners.push_back(partner);
    }
    return partners;
}

std::optional<LastVisit> decode_last_visit(const ImageView& image) {
    if (!is_a_summary(image)) return std::nullopt;
    LastVisit visit;
    visit.today_steps = image.be32(PEER_SUMMARY);
    visit.event_steps = image.be16(PEER_SUMMARY + 4);
    visit.companion_id = image.be16(PEER_SUMMARY + 14);
    visit.route_label = image.text(PEER_SUMMARY + SUMMARY_ROUTE_LABEL, SUMMARY_ROUTE_LABEL_LENGTH);
    return visit;
}

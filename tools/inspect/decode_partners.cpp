#include "tools/inspect/decode_partners.h"

#include "tools/inspect/decode_walker.h"

namespace {

constexpr u32 PARTNER_HISTORY = 0xDE24;
constexpr u32 VISIT_RECORD_LENGTH = 548;
constexpr int PARTNER_RECORDS = 10;
constexpr u32 PARTNER_OWNER = 8;  // bytes 8–47: the partner's owner record
constexpr u32 PARTNER_OWNER_LENGTH = 40;

constexpr u32 PEER_SUMMARY = 0xF6C0;  // 56 bytes
constexpr u32 PEER_SUMMARY_LENGTH = 56;

}  // namespace

std::vector<PartnerRecord> decode_partners(const ImageView& image) {
    std::vector<PartnerRecord> partners;
    for (int k = 0; k < PARTNER_RECORDS; ++k) {
        u32 base = PARTNER_HISTORY + VISIT_RECORD_LENGTH * k;
        if (image.all_equal(base, VISIT_RECORD_LENGTH, 0x00)) continue;
        PartnerRecord partner;
        partner.index = k;
        // The day change sets the owner bytes to 0xFF, so that the same walker may visit again.
        partner.met_today = !image.all_equal(base + PARTNER_OWNER, PARTNER_OWNER_LENGTH, 0xFF);
        if (partner.met_today) partner.owner = decode_owner(image.bytes(base + PARTNER_OWNER, PARTNER_OWNER_LENGTH));
        partners.push_back(partner);
    }
    return partners;
}

std::optional<LastVisit> decode_last_visit(const ImageView& image) {
    if (image.all_equal(PEER_SUMMARY, PEER_SUMMARY_LENGTH, 0x00) || image.all_equal(PEER_SUMMARY, PEER_SUMMARY_LENGTH, 0xFF))
        return std::nullopt;
    LastVisit visit;
    visit.today_steps = image.be32(PEER_SUMMARY);
    visit.event_steps = image.be16(PEER_SUMMARY + 4);
    visit.companion_id = image.be16(PEER_SUMMARY + 14);
    visit.route_label = image.text(PEER_SUMMARY + 16, 22);
    return visit;
}

/*
 * Shortens bytes by replacing repeats with references to earlier input. compress_page goes through
 * the input once, asks longest_match for a copy at each position and writes either that or a
 * literal under the current flag byte. The limits follow from the copy item: four bits of length
 * and eight of distance.
 */
#include "peer/page_compression.h"

#include "firmware/infrared/packet_format.h"

namespace {

// A copy costs two bytes, so three is the shortest that saves one.
constexpr std::size_t MIN_COPY = 3;
constexpr std::size_t MAX_COPY = 18;       // (15 >> 0) + 3
constexpr std::size_t MAX_DISTANCE = 256;  // b1 + 1

struct Match {
    std::size_t length = 0;
    std::size_t distance = 0;
};

Match longest_match(const std::uint8_t* bytes, std::size_t count, std::size_t at) {
    Match best;
    std::size_t limit = count - at < MAX_COPY ? count - at : MAX_COPY;
    for (std::size_t distance = 1; distance <= MAX_DISTANCE && distance <= at; ++distance) {
        std::size_t length = 0;
        // An overlapping copy repeats its own output, which equals the input it reproduces.
        while (length < limit && bytes[at - distance + length] == bytes[at + length]) ++length;
        // Only a longer match replaces the best, so the nearest of equals is kept.
        if (length > best.length) best = {length, distance};
    }
    return best;
}

}  // namespace

std::vector<std::uint8_t> compress_page(const std::uint8_t* bytes, std::size_t count) {
    std::vector<std::uint8_t> out(ir::COMPRESSED_STREAM_OFFSET, 0);
    out[ir::COMPRESSED_COUNT_OFFSET] = static_cast<std::uint8_t>(count);
    std::size_t flag_at = 0;
    // Starting full makes the first item open a flag byte.
    int items_in_group = 8;
    for (std::size_t at = 0; at < count;) {
        if (items_in_group == 8) {
            // An index, because push_back may move the bytes.
            flag_at = out.size();
            out.push_back(0);
            items_in_group = 0;
        }
        Match match = longest_match(bytes, count, at);
        if (match.length >= MIN_COPY) {
            out[flag_at] |= static_cast<std::uint8_t>(0x80 >> items_in_group);
            // Length 18 at distance 256 becomes 0xF0, 0xFF.
            out.push_back(static_cast<std::uint8_t>((match.length - MIN_COPY) << 4));
            out.push_back(static_cast<std::uint8_t>(match.distance - 1));
            at += match.length;
        } else {
            out.push_back(bytes[at]);
            ++at;
        }
        ++items_in_group;
    }
    return out;
}

/*
 * Copies, compares and reads text from the image through at(), so ranges wrap at 64 KB; the free
 * functions read copied records and stop at the vector's end instead.
 */
#include "tools/inspect/image_view.h"

std::vector<u8> ImageView::bytes(u32 address, u32 count) const {
    std::vector<u8> copy(count);
    for (u32 i = 0; i < count; ++i) copy[i] = at(address + i);
    return copy;
}

bool ImageView::all_equal(u32 address, u32 count, u8 value) const {
    for (u32 i = 0; i < count; ++i)
        if (at(address + i) != value) return false;
    return true;
}

std::string ImageView::text(u32 address, u32 count) const { return text_at(bytes(address, count), 0, count); }

// A value that doesn't fit completely reads as 0.
u16 be16_at(const std::vector<u8>& bytes, std::size_t offset) {
    if (offset + 2 > bytes.size()) return 0;
    return static_cast<u16>(bytes[offset] << 8 | bytes[offset + 1]);
}

// Each half is checked separately: if only the bytes 12 34 are left, the result is 0x12340000.
u32 be32_at(const std::vector<u8>& bytes, std::size_t offset) {
    return static_cast<u32>(be16_at(bytes, offset)) << 16 | be16_at(bytes, offset + 2);
}

std::string text_at(const std::vector<u8>& bytes, std::size_t offset, std::size_t count) {
    std::string text;
    for (std::size_t i = offset; i < offset + count && i < bytes.size(); ++i) {
        u8 c = bytes[i];
        if (c == 0) break;
        // One unprintable byte rejects the whole text, including what was collected before it.
        if (c < 0x20 || c > 0x7E) return "";
        text += static_cast<char>(c);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first);
}

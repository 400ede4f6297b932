/*
 * Hashes a byte range into 20 bytes with five 32-bit words as the running state. Whole blocks are
 * compressed straight from the caller's memory; the remainder is copied into a local buffer,
 * padded and compressed last. Block order matters, since each compression starts from the words
 * the previous one left.
 */
#include "frontend/sha1.h"

#include <cstring>

namespace {

constexpr std::size_t BLOCK_SIZE = 64;

// `bits` must stay within 1 to 31: at 0 or 32 one of the shifts would be by the full width, which
// is undefined.
u32 rotate_left(u32 value, int bits) { return (value << bits) | (value >> (32 - bits)); }

// The casts come before the shifts because a plain byte promotes to int, where a shift by 24 can
// reach the sign bit.
u32 load_big_endian_word(const u8* bytes) {
    return static_cast<u32>(bytes[0]) << 24 | static_cast<u32>(bytes[1]) << 16 | static_cast<u32>(bytes[2]) << 8 |
           bytes[3];
}

// One 64-byte block into the five running words (the textbook 80-round compression).
void compress_block(u32 (&state)[5], const u8* block) {
    u32 schedule[80];
    for (int i = 0; i < 16; ++i) schedule[i] = load_big_endian_word(block + 4 * i);
    for (int i = 16; i < 80; ++i)
        schedule[i] = rotate_left(schedule[i - 3] ^ schedule[i - 8] ^ schedule[i - 14] ^ schedule[i - 16], 1);
    u32 a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; ++i) {
        u32 mix, constant;
        if (i < 20) {
            mix = (b & c) | (~b & d);
            constant = 0x5A827999;
        } else if (i < 40) {
            mix = b ^ c ^ d;
            constant = 0x6ED9EBA1;
        } else if (i < 60) {
            mix = (b & c) | (b & d) | (c & d);
            constant = 0x8F1BBCDC;
        } else {
            mix = b ^ c ^ d;
            constant = 0xCA62C1D6;
        }
        // Computed before the words move down, as it needs the old `a` and `e`; the sums wrap
        // modulo 2^32, as SHA-1 requires.
        u32 next = rotate_left(a, 5) + mix + e + constant + schedule[i];
        e = d;
        d = c;
        c = rotate_left(b, 30);
        b = a;
        a = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

}  // namespace

Sha1Digest sha1_of(const u8* bytes, std::size_t count) {
    u32 state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::size_t whole_blocks = count / BLOCK_SIZE;
    for (std::size_t i = 0; i < whole_blocks; ++i) compress_block(state, bytes + i * BLOCK_SIZE);

    // The tail, the 0x80 marker and the message length in bits, big-endian, in one or two blocks.
    u8 tail[2 * BLOCK_SIZE] = {};
    std::size_t left = count - whole_blocks * BLOCK_SIZE;
    // With nothing left over the copy is skipped, so an empty message may come with a null
    // pointer.
    if (left > 0) std::memcpy(tail, bytes + whole_blocks * BLOCK_SIZE, left);
    tail[left] = 0x80;
    // The marker and length take 9 bytes: 55 left over still fit one block, 56 need two.
    std::size_t tail_length = left + 1 + 8 <= BLOCK_SIZE ? BLOCK_SIZE : 2 * BLOCK_SIZE;
    // Widened before multiplying, so a 32-bit size_t can't overflow.
    unsigned long long bits = static_cast<unsigned long long>(count) * 8;
    for (int i = 0; i < 8; ++i) tail[tail_length - 1 - i] = static_cast<u8>(bits >> (8 * i));
    for (std::size_t offset = 0; offset < tail_length; offset += BLOCK_SIZE) compress_block(state, tail + offset);

    Sha1Digest digest{};
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<u8>(state[i] >> (24 - 8 * j));
    return digest;
}

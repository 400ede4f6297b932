/*
 * Parses one record block into a byte array of fixed size. Every field, whatever its type, is
 * reduced to single bytes that pass through one writer, which enforces the two rules of a record:
 * no byte lies past the end and none is set twice. Fields may therefore come in any offset order,
 * and gaps stay 0. The lookup passed in by the caller supplies the bytes of included records.
 */
#include "tools/packgen/record_text.h"

namespace {

// Lives for one source line: it starts at the line's offset and moves on with each byte, so
// several values on a line land one after the other. It holds references, so bytes and marks go
// straight into the caller's record.
struct FieldWriter {
    Record& record;
    std::vector<bool>& used;
    const SourceLine& line;
    long cursor;

    void put(std::uint8_t byte) {
        if (cursor >= static_cast<long>(record.bytes.size())) {
            fail_at(line, "this field runs past the end of the " + std::to_string(record.bytes.size()) + "-byte record");
        }
        // A separate mark is needed because a byte explicitly set to 0 looks the same as one never
        // set.
        if (used[cursor]) fail_at(line, "byte " + std::to_string(cursor) + " of the record is already set");
        used[cursor] = true;
        record.bytes[cursor++] = byte;
    }
};

}  // namespace

std::size_t parse_record(const std::vector<SourceLine>& lines, std::size_t at, const RecordLookup& lookup,
                         Record& record) {
    const SourceLine& header = lines[at];
    std::vector<std::string> words = split_words(header);
    if (words.size() != 3) fail_at(header, "expected 'record NAME SIZE'");
    record.name = words[1];
    record.file = header.file;
    record.line = header.number;
    record.bytes.assign(parse_number(header, words[2], 1, 4096), 0);
    std::vector<bool> used(record.bytes.size(), false);

    std::size_t i = at + 1;
    for (; i < lines.size(); ++i) {
        const SourceLine& line = lines[i];
        std::vector<std::string> fields = split_words(line);
        if (fields.empty()) continue;
        // Tested before the field count, since "end" is a single word.
        if (fields[0] == "end") return i + 1;
        if (fields.size() < 3) fail_at(line, "expected 'OFFSET TYPE VALUE…'");
        // Only the first byte's offset is checked here; a u16 placed on the last byte passes and
        // is then stopped by put on its second byte.
        FieldWriter writer{record, used, line,
                           parse_number(line, fields[0], 0, static_cast<long>(record.bytes.size()) - 1)};
        const std::string& type = fields[1];
        if (type == "include") {
            // A wrong word count and an unknown name both give null, so one message serves both.
            const std::vector<std::uint8_t>* earlier = fields.size() == 3 ? lookup(fields[2]) : nullptr;
            if (!earlier) fail_at(line, "include names one record defined before this one");
            for (std::uint8_t byte : *earlier) writer.put(byte);
            continue;
        }
        if (type == "ascii") {
            if (fields.size() != 3) fail_at(line, "ascii takes one quoted text");
            for (char c : unquote(line, fields[2])) writer.put(static_cast<std::uint8_t>(c));
            continue;
        }
        for (std::size_t v = 2; v < fields.size(); ++v) {
            const std::string& word = fields[v];
            if (type == "u8") {
                writer.put(static_cast<std::uint8_t>(parse_number(line, word, 0, 0xFF)));
            } else if (type == "bytes") {
                // The prefix makes the word hexadecimal: "10" is stored as 16.
                writer.put(static_cast<std::uint8_t>(parse_number(line, "0x" + word, 0, 0xFF)));
            } else if (type == "u16le" || type == "u16be") {
                long value = parse_number(line, word, 0, 0xFFFF);
                // 3000 is 0x0BB8, so low is 0xB8 and high 0x0B; u16le writes B8 0B, u16be 0B B8.
                std::uint8_t low = static_cast<std::uint8_t>(value & 0xFF), high = static_cast<std::uint8_t>(value >> 8);
                writer.put(type == "u16le" ? low : high);
                writer.put(type == "u16le" ? high : low);
            } else if (type == "u32be") {
                long value = parse_number(line, word, 0, 0xFFFFFFFFL);
                // Highest byte first: 0x01020304 is written as 01 02 03 04.
                for (int shift = 24; shift >= 0; shift -= 8) writer.put(static_cast<std::uint8_t>(value >> shift));
            } else {
                fail_at(line, "unknown field type '" + type + "' (u8, u16le, u16be, u32be, bytes, ascii, include)");
            }
        }
    }
    fail_at(header, "record " + record.name + " has no 'end'");
}

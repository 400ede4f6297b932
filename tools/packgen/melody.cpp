/*
 * Turns melodies written as note names and lengths into two-byte records, then packs them into one
 * data block with a table that points into it. parse_scale sets which note is code 0 and has to
 * run before the first note is parsed. parse_sound fills one slot of sounds_ per call, checking
 * each note against the player's timing limits. build comes last, when all the slots are filled,
 * because it needs the offsets of the sounds that others share.
 */
#include "tools/packgen/melody.h"

#include <cctype>

// Note name → semitone number (C4 = 60), or -1.
static int semitone_number(const std::string& note) {
    // A letter's position in this string is its semitone within the octave, the blanks standing
    // for the black keys: C is 0, E 4, F 5, B 11. F#5 gives 5 + 1 = 6, then 12 × (5 + 1) + 6 = 78.
    static const char* const names = "C D EF G A B";
    if (note.size() < 2) return -1;
    const char* found = nullptr;
    for (const char* p = names; *p; ++p) {
        if (*p != ' ' && *p == std::toupper(static_cast<unsigned char>(note[0]))) found = p;
    }
    if (!found) return -1;
    int semitone = static_cast<int>(found - names);
    std::size_t i = 1;
    if (note[i] == '#') {
        ++semitone;
        ++i;
    } else if (note[i] == 'b') {
        --semitone;
        ++i;
    }
    // Exactly one digit must remain, so octaves run from 0 to 9 and "C10" is refused. The length
    // test comes first, which keeps "C#" from being read past its end.
    if (i + 1 != note.size() || !std::isdigit(static_cast<unsigned char>(note[i]))) return -1;
    return 12 * (note[i] - '0' + 1) + semitone;
}

std::size_t MelodyBook::parse_scale(const std::vector<SourceLine>& lines, std::size_t at) {
    const SourceLine& line = lines[at];
    std::vector<std::string> words = split_words(line);
    if (words.size() != 3) fail_at(line, "expected 'scale NOTE COUNT'");
    scale_base_ = semitone_number(words[1]);
    if (scale_base_ < 0) fail_at(line, "'" + words[1] + "' is not a note name like C4 or F#5");
    // At most 0x7B notes keeps the highest note code at 0x7A, below the codes for tempo, rest and
    // end.
    scale_count_ = static_cast<int>(parse_number(line, words[2], 1, CODE_TEMPO));
    return at + 1;
}

std::uint8_t MelodyBook::note_code(const SourceLine& line, const std::string& note) const {
    if (scale_base_ < 0) fail_at(line, "a note before the 'scale' line");
    int number = semitone_number(note);
    if (number < 0) fail_at(line, "'" + note + "' is not a note name like C4 or F#5");
    // Counted from the scale's first note: with a scale from C4 (60), E5 (76) becomes code 16.
    int code = number - scale_base_;
    if (code < 0 || code >= scale_count_) fail_at(line, note + " is outside the ROM's note table");
    return static_cast<std::uint8_t>(code);
}

// "/8", "/8." or ":N" → duration units (a whole note is 96).
static int parse_length(const SourceLine& line, const std::string& token, const std::string& length) {
    if (length.empty()) fail_at(line, "'" + token + "' has no length (like /8 or :12)");
    if (length[0] == ':') return static_cast<int>(parse_number(line, length.substr(1), 1, 255));
    if (length[0] != '/') fail_at(line, "'" + token + "': a length is /N or :UNITS");
    bool dotted = length.back() == '.';
    long divisor = parse_number(line, length.substr(1, length.size() - 1 - (dotted ? 1 : 0)), 1, 96);
    // Counts in half units so that a dotted length stays exact: /8. gives 12 × 3 = 36, or 18
    // units, while /32. gives 3 × 3 = 9, which is odd and refused.
    int units = static_cast<int>(96 / divisor) * (dotted ? 3 : 2);
    if (96 % divisor != 0 || units % 2 != 0) fail_at(line, "'" + token + "' is not a whole number of units");
    return units / 2;
}

std::size_t MelodyBook::parse_sound(const std::vector<SourceLine>& lines, std::size_t at) {
    const SourceLine& header = lines[at];
    std::vector<std::string> words = split_words(header);
    if (words.size() < 3) fail_at(header, "expected 'sound N NAME' or 'sound N = M'");
    int number = static_cast<int>(parse_number(header, words[1], 0, SOUND_COUNT - 1));
    Sound& sound = sounds_[number];
    if (sound.number >= 0) fail_at(header, "sound " + words[1] + " is defined twice");
    sound.number = number;
    sound.file = header.file;
    sound.line = header.number;
    if (words[2] == "=") {
        if (words.size() != 4) fail_at(header, "expected 'sound N = M'");
        // The named sound may come later in the sources, so whether it has notes of its own is
        // left to build. This form has no "end" line.
        sound.same_as = static_cast<int>(parse_number(header, words[3], 0, SOUND_COUNT - 1));
        sound.name = "same as " + words[3];
        return at + 1;
    }
    sound.name = words[2];
    // The tempo the length checks assume until the tune sets one; it adds no record by itself.
    int tempo = 120;
    std::size_t i = at + 1;
    for (; i < lines.size(); ++i) {
        const SourceLine& line = lines[i];
        std::vector<std::string> tokens = split_words(line);
        if (tokens.empty()) continue;
        if (tokens[0] == "end") break;
        for (std::size_t t = 0; t < tokens.size(); ++t) {
            const std::string& token = tokens[t];
            if (token == "tempo") {
                if (t + 1 >= tokens.size()) fail_at(line, "'tempo' needs a number");
                tempo = static_cast<int>(parse_number(line, tokens[++t], 20, 255));
                sound.records.push_back(static_cast<std::uint8_t>(tempo));
                sound.records.push_back(CODE_TEMPO);
                continue;
            }
            std::string body = token;
            // The tie mark comes off first, so that a dot is the last character parse_length sees:
            // "C6/4~" splits into pitch C6 and length /4, tied.
            bool tied = !body.empty() && body.back() == '~';
            if (tied) body.pop_back();
            std::size_t split = body.find_first_of("/:");
            std::string pitch = body.substr(0, split);
            int units = parse_length(line, token, split == std::string::npos ? "" : body.substr(split));
            // The player divides units × 81920 by the tempo and keeps 16 bits; an untied note
            // also loses 320 ticks to the gap that follows it.
            long ticks = static_cast<long>(units) * 81920 / tempo;
            // A whole note at tempo 120 comes to 96 × 81920 / 120 = 65536 ticks, one more than 16
            // bits hold, so it is refused.
            if (ticks > 0xFFFF) fail_at(line, "'" + token + "' is too long for the player at tempo " + std::to_string(tempo));
            bool rest = pitch == "rest" || pitch == "r";
            // With 320 ticks lost to the gap, 640 leaves at least as much sound as silence. Tied
            // notes and rests are exempt because they lose no gap.
            if (!rest && !tied && ticks < 640) fail_at(line, "'" + token + "' is too short to be heard before its gap");
            if (rest && tied) fail_at(line, "a rest can't be tied");
            std::uint8_t code = rest ? CODE_REST : note_code(line, pitch);
            sound.records.push_back(static_cast<std::uint8_t>(units));
            // Codes stay below 0x80, which leaves the top bit free to mark a tie: code 0x18
            // becomes 0x98.
            sound.records.push_back(static_cast<std::uint8_t>(code | (tied ? 0x80 : 0)));
        }
    }
    if (i >= lines.size()) fail_at(header, "sound " + words[1] + " has no 'end'");
    sound.records.push_back(0);
    sound.records.push_back(CODE_END);
    // The limit counts the tempo and end records too, so 95 records fit before the end.
    if (sound.records.size() > SOUND_MAX_LENGTH) {
        fail_at(header, "sound " + words[1] + " is " + std::to_string(sound.records.size()) + " bytes, at most 192 play");
    }
    return i + 1;
}

void MelodyBook::build(const std::string& where, int data_capacity, std::vector<std::uint8_t>& table,
                       std::vector<std::uint8_t>& data) const {
    table.assign(SOUND_COUNT * 4, 0);
    data.clear();
    std::array<int, SOUND_COUNT> offsets{};
    // Checked before anything else because the loops below use sound.number as an index, and an
    // empty slot holds -1.
    for (const Sound& sound : sounds_) {
        if (sound.number < 0) fail_at(where, 1, "a sound is missing: all 16 (0–15) are needed");
    }
    // Offsets are settled in a pass of their own, since a shared sound may name one with a higher
    // number. Shared sounds add no bytes.
    for (const Sound& sound : sounds_) {
        if (sound.same_as >= 0) continue;
        offsets[sound.number] = static_cast<int>(data.size());
        data.insert(data.end(), sound.records.begin(), sound.records.end());
    }
    for (const Sound& sound : sounds_) {
        const Sound& source = sound.same_as >= 0 ? sounds_[sound.same_as] : sound;
        // Sharing goes one step deep: a sound that names itself or another shared sound ends up
        // here.
        if (source.same_as >= 0) fail_at(sound.file, sound.line, "a shared sound must name one with notes");
        int offset = offsets[source.number];
        std::uint8_t sum = 0;
        // The checksum is the sum of the record bytes modulo 256; a shared sound gets the same
        // length and sum as its source.
        for (std::uint8_t byte : source.records) sum = static_cast<std::uint8_t>(sum + byte);
        std::uint8_t* entry = &table[sound.number * 4];
        entry[0] = static_cast<std::uint8_t>(offset & 0xFF);
        entry[1] = static_cast<std::uint8_t>(offset >> 8);
        entry[2] = static_cast<std::uint8_t>(source.records.size());
        entry[3] = sum;
    }
    if (static_cast<int>(data.size()) > data_capacity) {
        fail_at(where, 1, "the sounds take " + std::to_string(data.size()) + " bytes, the sound area holds " +
                              std::to_string(data_capacity));
    }
    // Zeros fill the rest so that the data covers its whole area.
    data.resize(data_capacity, 0);
}

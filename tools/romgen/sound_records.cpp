/*
 * Reads the note table and translates sounds into pairs of duration and code. The table comes
 * first, because load_sound turns a note name into its index there, and that index is the code
 * stored in the record. Reordering the lines of the table therefore changes the bytes of the
 * sounds that use it.
 */
#include "tools/romgen/sound_records.h"

NoteTable load_note_table(const AssetSection& section) {
    NoteTable table;
    for (const AssetLine& line : section.lines) {
        std::vector<AssetToken> words = split_words(line);
        if (words.size() != 2) fail_at(section.file, line.number, "a note is written \"NAME PERIOD\"");
        for (std::size_t i = 0; i < table.names.size(); ++i) {
            if (table.names[i] == words[0].text) {
                fail_at(section.file, line.number, "note " + words[0].text + " is already code " + hex_byte(i));
            }
        }
        long period = parse_integer(section.file, words[1], 1, 255, "note period");
        // Equal periods are refused too, so the table falls strictly.
        if (!table.periods.empty() && period >= table.periods.back()) {
            fail_at(section.file, line.number,
                    "period " + words[1].text + " of " + words[0].text +
                        " must be shorter than the previous note's (periods fall as the notes rise)");
        }
        table.names.push_back(words[0].text);
        table.periods.push_back(static_cast<std::uint8_t>(period));
    }
    if (table.names.empty()) fail_at(section.file, section.line, "the note table is empty");
    // Allows 123 notes at most. The highest code is then 0x7A, below the rest and end codes and
    // clear of the tie bit.
    if (table.names.size() > SOUND_REST - 2) fail_at(section.file, section.line, "too many notes for the record codes");
    return table;
}

std::vector<std::uint8_t> load_sound(const AssetSection& section, const NoteTable& notes) {
    std::vector<std::uint8_t> records;
    bool ended = false;
    for (const AssetLine& line : section.lines) {
        std::vector<AssetToken> words = split_words(line);
        // Tested before the line is interpreted, so a second "end" is an error as well.
        if (ended) fail_at(section.file, line.number, "nothing may follow the end record");
        const std::string& kind = words[0].text;
        if (kind == "end" && words.size() == 1) {
            // Durations of notes and rests start at 1, so a zero duration occurs in the end record
            // alone.
            records.push_back(0);
            records.push_back(SOUND_END);
            ended = true;
        } else if (kind == "rest" && words.size() == 2) {
            records.push_back(static_cast<std::uint8_t>(parse_integer(section.file, words[1], 1, 255, "duration")));
            records.push_back(SOUND_REST);
        } else if (kind == "note" && (words.size() == 3 || (words.size() == 4 && words[3].text == "tie"))) {
            std::size_t code = 0;
            while (code < notes.names.size() && notes.names[code] != words[1].text) ++code;
            if (code == notes.names.size()) fail_at(section.file, line.number, "no note " + words[1].text + " in the note table");
            records.push_back(static_cast<std::uint8_t>(parse_integer(section.file, words[2], 1, 255, "duration")));
            // With a note at index 3, "note NAME 12 tie" becomes 0x0C, 0x83; without tie the
            // second byte is 0x03.
            records.push_back(static_cast<std::uint8_t>(code | (words.size() == 4 ? SOUND_TIE : 0)));
        } else {
            fail_at(section.file, line.number,
                    "a sound record is \"note NAME DURATION [tie]\", \"rest DURATION\" or \"end\"");
        }
    }
    if (!ended) {
        // An empty section has no last line, so the error points at its header.
        fail_at(section.file, section.lines.empty() ? section.line : section.lines.back().number,
                "[" + section.name + "] must finish with an end record");
    }
    return records;
}

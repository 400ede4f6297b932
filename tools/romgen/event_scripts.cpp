/*
 * Compiles the text of the event scripts into the byte records that go into the ROM. For each
 * event kind load_event_scripts fetches the section and passes it line by line to read_record,
 * which lets read_fields sort the words into values and flags and then packs four bytes. The
 * records of a script are joined into one run of bytes. That run carries no record count, so the
 * last flag is checked against the position of the line.
 */
#include "tools/romgen/event_scripts.h"

#include <string>

namespace {

// The flags share the record's first byte with the icon, which takes bits 5 to 7, so a flag must
// stay below 0x20.
constexpr std::uint8_t LAST_RECORD = 0x01;
constexpr std::uint8_t SHOW_COMPANION = 0x02;
constexpr std::uint8_t SHOW_ITEM_ICON = 0x04;
constexpr std::uint8_t OFFSET_SECOND_LINE = 0x10;
// 7 and 16 lie just past the valid icons 0 to 6 and sounds 0 to 15, so "none" can't be mistaken
// for a number.
constexpr std::uint8_t NO_ICON = 7;
constexpr std::uint8_t NO_SOUND = 16;
constexpr std::uint8_t FIRST_COMPANION_NAME = 252;
constexpr std::uint8_t FIRST_ITEM_NAME = 253;
constexpr std::uint8_t FIRST_WATTS = 254;
constexpr std::uint8_t FIRST_NOTHING = 255;
// The event's random offset added to the second line is 0, 1 or 2.
constexpr long LARGEST_OFFSET = 2;

// Points at words in the caller's vector, which must outlive this struct; a null pointer means
// that the field has not been given.
struct RecordFields {
    const AssetToken* icon = nullptr;
    const AssetToken* sound = nullptr;
    const AssetToken* first = nullptr;
    const AssetToken* second = nullptr;
    std::uint8_t flags = 0;
};

RecordFields read_fields(const AssetSection& section, const AssetLine& line, const std::vector<AssetToken>& words) {
    RecordFields fields;
    for (const AssetToken& word : words) {
        const std::string& text = word.text;
        // Without '=' the key is the whole word, so a plain "icon" finds a slot but fails the test
        // for '=' and is reported as an unknown word.
        std::size_t equals = text.find('=');
        std::string key = text.substr(0, equals);
        const AssetToken** slot = key == "icon" ? &fields.icon
                                  : key == "sound" ? &fields.sound
                                  : key == "first" ? &fields.first
                                  : key == "second" ? &fields.second
                                                    : nullptr;
        if (equals != std::string::npos && slot != nullptr) {
            if (*slot != nullptr) fail_at(section.file, line.number, key + "= is given twice");
            *slot = &word;
            continue;
        }
        // Repeating a flag word changes nothing, unlike a repeated key.
        if (text == "last") fields.flags |= LAST_RECORD;
        else if (text == "companion") fields.flags |= SHOW_COMPANION;
        else if (text == "item_icon") fields.flags |= SHOW_ITEM_ICON;
        else if (text == "offset") fields.flags |= OFFSET_SECOND_LINE;
        else fail_at(section.file, line.number, "unknown word '" + text + "' in a script record");
    }
    const char* missing = !fields.icon ? "icon=" : !fields.sound ? "sound=" : !fields.first ? "first=" : !fields.second ? "second=" : nullptr;
    if (missing) fail_at(section.file, line.number, std::string("a script record needs ") + missing);
    return fields;
}

// "icon=" yields an empty text, which parse_integer then refuses.
AssetToken value_of(const AssetToken& word) {
    return AssetToken{word.text.substr(word.text.find('=') + 1), word.line};
}

std::vector<std::uint8_t> read_record(const AssetSection& section, const AssetLine& line) {
    const std::vector<AssetToken> words = split_words(line);  // the fields point into it
    RecordFields fields = read_fields(section, line, words);
    const std::string& file = section.file;

    AssetToken icon = value_of(*fields.icon);
    long icon_number = icon.text == "none" ? NO_ICON : parse_integer(file, icon, 0, 6, "event icon");

    AssetToken sound = value_of(*fields.sound);
    long sound_number = sound.text == "none" ? NO_SOUND : parse_integer(file, sound, 0, 15, "sound number");

    AssetToken first = value_of(*fields.first);
    long first_line = first.text == "companion_name" ? FIRST_COMPANION_NAME
                      : first.text == "item_name"    ? FIRST_ITEM_NAME
                      : first.text == "watts"        ? FIRST_WATTS
                      : first.text == "none"         ? FIRST_NOTHING
                                                     : parse_integer(file, first, EVENT_MESSAGE_FIRST, EVENT_MESSAGE_LAST,
                                                                     "first message line");

    // With offset the written line must leave room for the largest addition, so the limit drops
    // from 65 to 63.
    long last_second = EVENT_MESSAGE_LAST - ((fields.flags & OFFSET_SECOND_LINE) ? LARGEST_OFFSET : 0);
    long second_line = parse_integer(file, value_of(*fields.second), EVENT_MESSAGE_FIRST, last_second,
                                     (fields.flags & OFFSET_SECOND_LINE) ? "second message line (plus up to 2)"
                                                                         : "second message line");

    // icon=2 with companion and last gives 2 << 5 = 0x40, plus 0x02 and 0x01, so the first byte is
    // 0x43. icon=none without flags gives 0xE0.
    return {static_cast<std::uint8_t>((icon_number << 5) | fields.flags), static_cast<std::uint8_t>(sound_number),
            static_cast<std::uint8_t>(first_line), static_cast<std::uint8_t>(second_line)};
}

}  // namespace

std::vector<std::vector<std::uint8_t>> load_event_scripts(AssetFile& file) {
    std::vector<std::vector<std::uint8_t>> scripts;
    for (int kind = 1; kind <= EVENT_KINDS; ++kind) {
        // The lookup marks the section as taken; an [event 8] would stay unmarked and be reported
        // by check_all_used.
        const AssetSection& section = file.section("event " + std::to_string(kind));
        if (section.lines.empty()) fail_at(section.file, section.line, "a script needs at least one record");
        std::vector<std::uint8_t> records;
        for (std::size_t i = 0; i < section.lines.size(); ++i) {
            std::vector<std::uint8_t> record = read_record(section, section.lines[i]);
            bool is_last_line = i + 1 == section.lines.size();
            bool marked_last = (record[0] & LAST_RECORD) != 0;
            // Comparing the two booleans catches a final line without last as well as a last
            // further up.
            if (marked_last != is_last_line) {
                fail_at(section.file, section.lines[i].number,
                        is_last_line ? "the script's final record must say last" : "only the final record may say last");
            }
            records.insert(records.end(), record.begin(), record.end());
        }
        scripts.push_back(std::move(records));
    }
    return scripts;
}

/*
 * Reads the pack's text sources and turns each asset into named bytes in one map, keeping pictures
 * in a list as well. The lines are gone through twice: load_font gathers the glyphs, then
 * load_assets handles the other directives, since texts are measured and drawn with the finished
 * font. When all files are read, the message lines are joined into one block, the sounds are built
 * and the library's creatures and routes are loaded. Each piece of content carries its file and
 * line, so later errors can point to the source.
 */
#include "tools/packgen/pack_assets.h"

#include <algorithm>

#include "tools/packgen/picture_source.h"
#include "tools/packgen/record_text.h"

namespace {

// Message lines keep their last eight columns free for the blinking "more" arrow.
constexpr int MESSAGE_TEXT_RIGHT = 87;

// Holds the assets while they grow. The parsers for blocks of several lines return the index of
// the first line they did not use, and load_assets goes on from there.
class PackLoader {
public:
    PackAssets assets;

    // Steps over lines that don't start a glyph without judging them; an unknown directive is
    // reported by load_assets.
    void load_font(const std::vector<SourceLine>& lines) {
        for (std::size_t i = 0; i < lines.size();) {
            std::vector<std::string> words = split_words(lines[i]);
            i = (!words.empty() && words[0] == "glyph") ? assets.font.parse_glyph(lines, i) : i + 1;
        }
    }

    // Each branch must move i past what it used, or the loop would meet the same line again and
    // not end.
    void load_assets(const std::vector<SourceLine>& lines) {
        std::size_t i = 0;
        while (i < lines.size()) {
            std::vector<std::string> words = split_words(lines[i]);
            if (words.empty()) {
                ++i;
                continue;
            }
            const std::string& directive = words[0];
            if (directive == "glyph") {
                // The glyph is already in the font; its rows are passed over here because they
                // would otherwise be taken for unknown directives.
                i = skip_rows(lines, i + 1);
            } else if (directive == "picture") {
                i = parse_picture(lines, i);
            } else if (directive == "mask") {
                i = parse_mask(lines, i);
            } else if (directive == "text") {
                parse_text(lines[i], words);
                ++i;
            } else if (directive == "message") {
                parse_message(lines[i], words);
                ++i;
            } else if (directive == "record") {
                Record record;
                // A record can use the bytes of content added before it, so the order of the
                // sources matters; an unknown name gives null. The pointer stays good while the
                // map grows, because std::map doesn't move its elements.
                auto lookup = [this](const std::string& name) -> const std::vector<std::uint8_t>* {
                    auto found = assets.contents.find(name);
                    return found == assets.contents.end() ? nullptr : &found->second.bytes;
                };
                // parse_record moves i to the next line, so the header's index is kept for the
                // error about a duplicate name.
                std::size_t header = i;
                i = parse_record(lines, i, lookup, record);
                add_content(lines[header], record.name, record.bytes, record.file, record.line);
            } else if (directive == "scale") {
                i = assets.melodies.parse_scale(lines, i);
            } else if (directive == "sound") {
                i = assets.melodies.parse_sound(lines, i);
            } else if (directive == "item") {
                parse_item_line(lines[i], assets.font, assets.library);
                ++i;
            } else {
                fail_at(lines[i], "unknown directive '" + directive +
                                      "' (glyph, picture, mask, text, message, record, scale, sound, item)");
            }
        }
    }

    void finish_messages(const std::string& messages_file) {
        Content all;
        all.file = messages_file;
        all.line = 1;
        for (int n = 0; n < MESSAGE_LINE_COUNT; ++n) {
            // Looked up by number because the map sorts names as text, with "message.10" before
            // "message.2". Joined this way, the 68 lines of 384 bytes make the 26112 bytes of the
            // messages area.
            auto found = assets.contents.find("message." + std::to_string(n));
            if (found == assets.contents.end()) {
                fail_at(messages_file, 1, "message line " + std::to_string(n) + " is missing (lines 0–67 are needed)");
            }
            all.bytes.insert(all.bytes.end(), found->second.bytes.begin(), found->second.bytes.end());
            // The single lines leave the map once they are part of the block; their pictures stay
            // in assets.pictures.
            assets.contents.erase(found);
        }
        assets.contents["messages"] = all;
    }

    // The sound table (0x8CB0) and the sound records from 0x8CF0 up to the route block.
    void finish_sounds(const std::string& sounds_file) {
        // This comes to 0x210, or 528 bytes, the size of the sound_data area in the pack map.
        constexpr int SOUND_DATA_CAPACITY = 0x8F00 - 0x8CF0;
        Content table{{}, sounds_file, 1};
        Content data{{}, sounds_file, 1};
        assets.melodies.build(sounds_file, SOUND_DATA_CAPACITY, table.bytes, data.bytes);
        assets.contents["sound_table"] = table;
        assets.contents["sound_data"] = data;
    }

private:
    // An empty line ends the rows, as does any line with a character other than '.' or '#'.
    static std::size_t skip_rows(const std::vector<SourceLine>& lines, std::size_t i) {
        while (i < lines.size() && !lines[i].text.empty() && lines[i].text.find_first_not_of(".#") == std::string::npos) {
            ++i;
        }
        return i;
    }

    void add_content(const SourceLine& where, const std::string& name, std::vector<std::uint8_t> bytes,
                     const std::string& file, int line) {
        // Names are shared by pictures, masks, texts, messages and records, so a mask can't reuse
        // a picture's name. The check keeps a later definition from silently replacing an earlier
        // one.
        if (assets.contents.count(name)) fail_at(where, "'" + name + "' is defined twice");
        assets.contents[name] = Content{std::move(bytes), file, line};
    }

    void add_picture(const SourceLine& where, Picture picture) {
        // The bytes are made before the picture is moved into the list, and a duplicate name stops
        // the load before the list grows.
        add_content(where, picture.name, encode_picture(picture), where.file, where.number);
        assets.pictures.push_back(std::move(picture));
    }

    std::size_t parse_picture(const std::vector<SourceLine>& lines, std::size_t at) {
        Picture picture;
        std::size_t next = parse_picture_source(lines, at, assets.font, picture);
        add_picture(lines[at], std::move(picture));
        return next;
    }

    // A mask is one byte per column of an 8-row picture: bit n set where row n keeps what is
    // behind ('.'), clear where the shape covers it ('#').
    std::size_t parse_mask(const std::vector<SourceLine>& lines, std::size_t at) {
        const SourceLine& header = lines[at];
        std::vector<std::string> words = split_words(header);
        if (words.size() != 3) fail_at(header, "expected 'mask NAME Wx8'");
        int width = 0, height = 0;
        parse_size(header, words[2], width, height);
        if (height != 8) fail_at(header, "a mask is 8 rows high");
        Picture shape = blank_picture(words[1], width, 8);
        std::size_t i = read_picture_rows(lines, at + 1, shape, 1);
        std::vector<std::uint8_t> bytes(width, 0);
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < 8; ++y) {
                // Bit 0 is the top row. A column covered only in rows 2 and 3 gives 0xF3.
                if (shape.level(0, x, y) == 0) bytes[x] |= static_cast<std::uint8_t>(1u << y);
            }
        }
        // Masks don't go through add_picture, which would store the picture encoding instead of
        // these column bytes.
        add_content(header, words[1], bytes, header.file, header.number);
        // The contact sheet shows the covered shape darkest.
        for (std::uint8_t& level : shape.levels) level = level ? 3 : 0;
        shape.file = header.file;
        shape.line = header.number;
        assets.pictures.push_back(std::move(shape));
        return i;
    }

    // "text NAME WxH left [X] "text"", "text NAME WxH centre "text"" or "… right …".
    void parse_text(const SourceLine& line, const std::vector<std::string>& words) {
        if (words.size() < 5) fail_at(line, "expected 'text NAME WxH left|centre|right [X] \"text\"'");
        int width = 0, height = 0;
        parse_size(line, words[2], width, height);
        if (height != 16) fail_at(line, "text pictures are 16 rows high");
        std::string text = unquote(line, words.back());
        int text_width = assets.font.measure(line, text);
        int x = TEXT_LEFT;
        const std::string& align = words[3];
        if (align == "left") {
            // Only the left form takes an X, recognised by the sixth word; without it the text
            // starts at TEXT_LEFT.
            if (words.size() == 6) x = static_cast<int>(parse_number(line, words[4], 0, width - 1));
        } else if (align == "centre") {
            // An odd pixel goes to the right: a text 33 wide in a picture of 80 starts at 23 and
            // leaves 24 after it.
            x = (width - text_width) / 2;
        } else if (align == "right") {
            // Keeps the same margin on the right that a left-aligned text has on the left.
            x = width - TEXT_LEFT - text_width;
        } else {
            fail_at(line, "unknown alignment '" + align + "' (left, centre, right)");
        }
        add_picture(line, text_picture(assets.font, line, words[1], width, x, text));
    }

    void parse_message(const SourceLine& line, const std::vector<std::string>& words) {
        if (words.size() != 3) fail_at(line, "expected 'message N \"text\"'");
        int n = static_cast<int>(parse_number(line, words[1], 0, MESSAGE_LINE_COUNT - 1));
        std::string text = unquote(line, words[2]);
        int text_width = assets.font.measure(line, text);
        if (TEXT_LEFT + text_width > MESSAGE_TEXT_RIGHT) {
            fail_at(line, "message " + words[1] + " is " + std::to_string(text_width) + " pixels wide; a line holds " +
                              std::to_string(MESSAGE_TEXT_RIGHT - TEXT_LEFT) + " before the more arrow");
        }
        // The name is built from the parsed number, not from the word in the source, so that it
        // matches what finish_messages looks up. A number used twice is caught by add_content.
        add_picture(line, text_picture(assets.font, line, "message." + std::to_string(n), 96, TEXT_LEFT, text));
    }
};

}  // namespace

PackAssets load_pack_assets(const std::string& folder) {
    PackLoader loader;
    std::vector<std::vector<SourceLine>> sources;
    std::string messages_file = folder + "/messages.txt";
    for (const std::string& file : source_files(folder)) sources.push_back(read_source_lines(file));
    // All files give up their glyphs before any text is drawn, so the font's file may come
    // anywhere in name order.
    for (const auto& lines : sources) loader.load_font(lines);
    if (loader.assets.font.empty()) throw AssetError(folder + ": no glyphs found: the texts need a font");
    for (const auto& lines : sources) loader.load_assets(lines);
    // Message lines and sounds may stand in any of the files; the two names passed here only say
    // where a missing one is reported.
    loader.finish_messages(messages_file);
    loader.finish_sounds(folder + "/sounds.txt");
    // Comes after the item lines, because the routes refer to items that must already be in the
    // library.
    load_library(folder, loader.assets.font, loader.assets.library);
    // A member of a local object isn't moved on return by itself; without std::move all the assets
    // would be copied.
    return std::move(loader.assets);
}

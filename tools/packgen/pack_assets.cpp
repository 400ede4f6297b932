#include "tools/packgen/pack_assets.h"

#include <algorithm>
#include <filesystem>

#include "tools/packgen/record_text.h"

namespace {

// Where texts sit in a 16-row picture: the cap top, so that capitals fill rows 4–10 and
// descenders rows 11–12, clear of the border lines the screens add at rows 0 and 15.
constexpr int TEXT_TOP = 4;
constexpr int TEXT_LEFT = 4;
// Message lines keep their last eight columns free for the blinking "more" arrow.
constexpr int MESSAGE_TEXT_RIGHT = 87;

bool is_picture_row(const std::string& text) {
    if (text.empty()) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return level_of_char(c) >= 0; });
}

class PackLoader {
public:
    PackAssets assets;

    void load_font(const std::vector<SourceLine>& lines) {
        for (std::size_t i = 0; i < lines.size();) {
            std::vector<std::string> words = split_words(lines[i]);
            i = (!words.empty() && words[0] == "glyph") ? assets.font.parse_glyph(lines, i) : i + 1;
        }
    }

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
                auto lookup = [this](const std::string& name) -> const std::vector<std::uint8_t>* {
                    auto found = assets.contents.find(name);
                    return found == assets.contents.end() ? nullptr : &found->second.bytes;
                };
                std::size_t header = i;
                i = parse_record(lines, i, lookup, record);
                add_content(lines[header], record.name, record.bytes, record.file, record.line);
            } else if (directive == "scale") {
                i = assets.melodies.parse_scale(lines, i);
            } else if (directive == "sound") {
                i = assets.melodies.parse_sound(lines, i);
            } else {
                fail_at(lines[i], "unknown directive '" + directive +
                                      "' (glyph, picture, mask, text, message, record, scale, sound)");
            }
        }
    }

    void finish_messages(const std::string& messages_file) {
        Content all;
        all.file = messages_file;
        all.line = 1;
        for (int n = 0; n < MESSAGE_LINE_COUNT; ++n) {
            auto found = assets.contents.find("message." + std::to_string(n));
            if (found == assets.contents.end()) {
                fail_at(messages_file, 1, "message line " + std::to_string(n) + " is missing (lines 0–67 are needed)");
            }
            all.bytes.insert(all.bytes.end(), found->second.bytes.begin(), found->second.bytes.end());
            assets.contents.erase(found);
        }
        assets.contents["messages"] = all;
    }

    // The sound table (0x8CB0) and the sound records from 0x8CF0 up to the route block.
    void finish_sounds(const std::string& sounds_file) {
        constexpr int SOUND_DATA_CAPACITY = 0x8F00 - 0x8CF0;
        Content table{{}, sounds_file, 1};
        Content data{{}, sounds_file, 1};
        assets.melodies.build(sounds_file, SOUND_DATA_CAPACITY, table.bytes, data.bytes);
        assets.contents["sound_table"] = table;
        assets.contents["sound_data"] = data;
    }

private:
    static std::size_t skip_rows(const std::vector<SourceLine>& lines, std::size_t i) {
        while (i < lines.size() && !lines[i].text.empty() && lines[i].text.find_first_not_of(".#") == std::string::npos) {
            ++i;
        }
        return i;
    }

    void add_content(const SourceLine& where, const std::string& name, std::vector<std::uint8_t> bytes,
                     const std::string& file, int line) {
        if (assets.contents.count(name)) fail_at(where, "'" + name + "' is defined twice");
        assets.contents[name] = Content{std::move(bytes), file, line};
    }

    void add_picture(const SourceLine& where, Picture picture) {
        add_content(where, picture.name, encode_picture(picture), where.file, where.number);
        assets.pictures.push_back(std::move(picture));
    }

    // Rows of level characters for `frames` frames of width × height, each pixel `scale` times.
    static std::size_t read_rows(const std::vector<SourceLine>& lines, std::size_t i, Picture& picture, int scale) {
        const SourceLine& header = lines[i - 1];
        int row_width = picture.width / scale;
        int rows_needed = picture.frames * picture.height / scale;
        int rows = 0;
        for (; i < lines.size() && rows < rows_needed; ++i) {
            const SourceLine& line = lines[i];
            if (is_blank(line)) continue;
            if (!is_picture_row(line.text)) {
                fail_at(line, picture.name + ": expected a row of . + o # (row " + std::to_string(rows + 1) + " of " +
                                  std::to_string(rows_needed) + ")");
            }
            if (static_cast<int>(line.text.size()) != row_width) {
                fail_at(line, picture.name + ": this row is " + std::to_string(line.text.size()) +
                                  " characters wide, the picture needs " + std::to_string(row_width));
            }
            int frame = rows / (picture.height / scale);
            int y = rows % (picture.height / scale);
            for (int x = 0; x < row_width; ++x) {
                auto level = static_cast<std::uint8_t>(level_of_char(line.text[x]));
                for (int dy = 0; dy < scale; ++dy) {
                    for (int dx = 0; dx < scale; ++dx) picture.set_level(frame, x * scale + dx, y * scale + dy, level);
                }
            }
            ++rows;
        }
        if (rows < rows_needed) {
            fail_at(header, picture.name + " has " + std::to_string(rows) + " rows, it needs " + std::to_string(rows_needed));
        }
        return i;
    }

    std::size_t parse_picture(const std::vector<SourceLine>& lines, std::size_t at) {
        const SourceLine& header = lines[at];
        std::vector<std::string> words = split_words(header);
        if (words.size() < 3) fail_at(header, "expected 'picture NAME WxH [frames N] [scale S]'");
        int width = 0, height = 0, frames = 1, scale = 1;
        parse_size(header, words[2], width, height);
        if (height % 8 != 0) fail_at(header, "a picture's height must be a multiple of 8");
        for (std::size_t w = 3; w < words.size(); w += 2) {
            if (w + 1 >= words.size()) fail_at(header, "'" + words[w] + "' needs a number");
            if (words[w] == "frames") {
                frames = static_cast<int>(parse_number(header, words[w + 1], 1, 16));
            } else if (words[w] == "scale") {
                scale = static_cast<int>(parse_number(header, words[w + 1], 1, 8));
            } else {
                fail_at(header, "unknown picture option '" + words[w] + "' (frames, scale)");
            }
        }
        if (width % scale != 0 || height % scale != 0) fail_at(header, "the size must be a multiple of the scale");
        Picture picture = blank_picture(words[1], width, height, frames);
        picture.file = header.file;
        picture.line = header.number;
        std::size_t i = read_rows(lines, at + 1, picture, scale);
        // Texts written over the picture: "write X Y "text"", on every frame.
        for (; i < lines.size(); ++i) {
            std::vector<std::string> write = split_words(lines[i]);
            if (write.empty()) continue;
            if (write[0] != "write") break;
            if (write.size() != 4) fail_at(lines[i], "expected 'write X Y \"text\"'");
            int x = static_cast<int>(parse_number(lines[i], write[1], 0, width - 1));
            int y = static_cast<int>(parse_number(lines[i], write[2], 0, height - 1));
            for (int frame = 0; frame < frames; ++frame) {
                assets.font.draw(lines[i], picture, frame, x, y, unquote(lines[i], write[3]), 3);
            }
        }
        add_picture(header, std::move(picture));
        return i;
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
        std::size_t i = read_rows(lines, at + 1, shape, 1);
        std::vector<std::uint8_t> bytes(width, 0);
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < 8; ++y) {
                if (shape.level(0, x, y) == 0) bytes[x] |= static_cast<std::uint8_t>(1u << y);
            }
        }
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
            if (words.size() == 6) x = static_cast<int>(parse_number(line, words[4], 0, width - 1));
        } else if (align == "centre") {
            x = (width - text_width) / 2;
        } else if (align == "right") {
            x = width - TEXT_LEFT - text_width;
        } else {
            fail_at(line, "unknown alignment '" + align + "' (left, centre, right)");
        }
        Picture picture = blank_picture(words[1], width, height);
        picture.file = line.file;
        picture.line = line.number;
        assets.font.draw(line, picture, 0, x, TEXT_TOP, text, 3);
        add_picture(line, std::move(picture));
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
        Picture picture = blank_picture("message." + std::to_string(n), 96, 16);
        picture.file = line.file;
        picture.line = line.number;
        assets.font.draw(line, picture, 0, TEXT_LEFT, TEXT_TOP, text, 3);
        add_picture(line, std::move(picture));
    }
};

std::vector<std::string> source_files(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".txt") files.push_back(entry.path().string());
    }
    if (error) throw AssetError(folder + ": can't read the folder");
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

PackAssets load_pack_assets(const std::string& folder) {
    PackLoader loader;
    std::vector<std::vector<SourceLine>> sources;
    std::string messages_file = folder + "/messages.txt";
    for (const std::string& file : source_files(folder)) sources.push_back(read_source_lines(file));
    for (const auto& lines : sources) loader.load_font(lines);
    if (loader.assets.font.empty()) throw AssetError(folder + ": no glyphs found: the texts need a font");
    for (const auto& lines : sources) loader.load_assets(lines);
    loader.finish_messages(messages_file);
    loader.finish_sounds(folder + "/sounds.txt");
    return std::move(loader.assets);
}

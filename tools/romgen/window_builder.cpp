/*
 * Assembles the asset window area by area from the text files and copies it into a zeroed ROM
 * image. WINDOW_MAP drives the work: fill_area picks a converter by the area's content, and the
 * resulting bytes go through place, which records an owner for each byte and refuses contradictory
 * overlaps. Files and the note table are loaded on first use and kept for the whole build. The
 * check for unused sections comes after the last area, because lookups made while filling are what
 * mark a section as used.
 */
#include "tools/romgen/window_builder.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numbers>

#include "tools/romgen/asset_text.h"
#include "tools/romgen/event_scripts.h"
#include "tools/romgen/pixel_art.h"
#include "tools/romgen/sound_records.h"
#include "tools/romgen/window_map.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int SINE_ENTRIES = 48;
constexpr int PEAK_CANDIDATES = 10;
constexpr std::uint8_t SCRIPT_SKIP = 0xFD;
constexpr std::uint8_t SCRIPT_END = 0xFE;

// Which area put each window byte there, so that a clash can name both sides.
struct ByteOwner {
    // Null until an area writes the byte; a byte that is still zero because nothing wrote it has
    // no owner and can't clash.
    const WindowArea* area = nullptr;
    std::string file;
    int line = 0;
};

// Builds one image per object: window_, owners_ and the loaded files keep their contents after
// build, so each image should start from a new assembler.
class WindowAssembler {
public:
    explicit WindowAssembler(std::string asset_dir) : asset_dir_(std::move(asset_dir)) {}

    Bytes build() {
        check_map_covers_window();
        for (std::size_t i = 0; i < WINDOW_MAP_SIZE; ++i) fill_area(WINDOW_MAP[i]);
        // Covers files that some area opened; a file that no area names is never loaded and so
        // goes unnoticed.
        for (auto& [name, file] : files_) file.check_all_used();
        // Everything outside the window keeps this zero.
        Bytes rom(ROM_SIZE, 0);
        std::memcpy(rom.data() + WINDOW_START, window_, WINDOW_SIZE);
        return rom;
    }

private:
    std::string asset_dir_;
    std::map<std::string, AssetFile> files_;
    std::uint8_t window_[WINDOW_SIZE] = {};
    ByteOwner owners_[WINDOW_SIZE];
    NoteTable notes_;
    bool notes_loaded_ = false;
    std::vector<Bytes> scripts_;

    // Loads a file once and returns the same object from then on, since a fresh copy would lose
    // the marks of the sections already used. References into a std::map stay valid when entries
    // are added, so a caller may hold a section while another file is loaded.
    AssetFile& file(const char* name) {
        auto found = files_.find(name);
        if (found == files_.end()) found = files_.emplace(name, AssetFile::load(asset_dir_ + "/" + name)).first;
        return found->second;
    }

    // Loading on demand frees the map from any order between the note table and the sounds that
    // need it.
    const NoteTable& notes() {
        if (!notes_loaded_) {
            notes_ = load_note_table(file("notes.txt").section("periods"));
            notes_loaded_ = true;
        }
        return notes_;
    }

    // The map is code, not an asset: a gap or an unplanned overlap in it is a programming error.
    static void check_map_covers_window() {
        // The first address not covered so far. Areas must therefore be listed by rising address,
        // or a later one that fills a hole comes too late.
        unsigned next = WINDOW_START;
        for (std::size_t i = 0; i < WINDOW_MAP_SIZE; ++i) {
            const WindowArea& area = WINDOW_MAP[i];
            if (area.address > next) {
                std::fprintf(stderr, "romgen: the window map leaves %s uncovered\n", hex_address(next).c_str());
                std::exit(2);
            }
            // An area may start below next and may even end there: with next at 0xBB10, 4 bytes at
            // 0xBB08 leave it unchanged. Whether overlapping areas agree is decided byte by byte
            // in place.
            if (area.address + area.size > next) next = area.address + area.size;
        }
        if (next != WINDOW_START + WINDOW_SIZE) {
            std::fprintf(stderr, "romgen: the window map does not end at 0xBFFF\n");
            std::exit(2);
        }
    }

    // Writes one byte at an offset within the area. The offset is not checked here, so callers
    // must keep it inside the area. The section serves to name the source in error messages.
    void place(const WindowArea& area, const AssetSection& section, std::size_t offset, std::uint8_t value) {
        std::size_t index = area.address - WINDOW_START + offset;
        ByteOwner& owner = owners_[index];
        // Two areas may share an address as long as they want the same value there; the later one
        // then becomes the owner.
        if (owner.area != nullptr && window_[index] != value) {
            std::string other = owner.area->section != nullptr ? owner.area->section : owner.area->meaning;
            fail_at(section.file, section.line,
                    "[" + section.name + "] puts " + hex_byte(value) + " at " + hex_address(WINDOW_START + index) +
                        ", where [" + other + "] (" + owner.file + ":" + std::to_string(owner.line) +
                        ") has " + hex_byte(window_[index]) + "; both are read there");
        }
        window_[index] = value;
        owner = ByteOwner{&area, section.file, section.line};
    }

    // Fewer bytes than the area holds are accepted, and the rest stays zero and without an owner.
    // The size is checked before the first byte is placed, so an oversized section can't spill
    // into the next area.
    void place_all(const WindowArea& area, const AssetSection& section, const Bytes& bytes) {
        if (bytes.size() > area.size) {
            fail_at(section.file, section.line,
                    "[" + section.name + "] takes " + std::to_string(bytes.size()) + " bytes, but only " +
                        std::to_string(area.size) + " fit at " + hex_address(area.address));
        }
        for (std::size_t i = 0; i < bytes.size(); ++i) place(area, section, i, bytes[i]);
    }

    // Layout is free: the words of all lines are counted together. The range min to max has to fit
    // in one byte, because the cast keeps the low 8 bits; a negative number is stored in two's
    // complement, -1 as 0xFF.
    Bytes numbers(const AssetSection& section, long min, long max, std::size_t count, const std::string& what) {
        std::vector<AssetToken> words = section_words(section);
        if (words.size() != count) {
            int line = section.lines.empty() ? section.line : section.lines.back().number;
            fail_at(section.file, line,
                    "[" + section.name + "] needs " + std::to_string(count) + " numbers, found " +
                        std::to_string(words.size()));
        }
        Bytes bytes;
        for (const AssetToken& word : words) {
            bytes.push_back(static_cast<std::uint8_t>(parse_integer(section.file, word, min, max, what)));
        }
        return bytes;
    }

    void fill_area(const WindowArea& area) {
        // This first switch settles the contents that don't come from a single section. They must
        // return before the lookup below, which fails if the section is missing.
        switch (area.content) {
            case AreaContent::unused:
            case AreaContent::kept_zero:
                return;
            case AreaContent::event_script_addresses:
                return;  // written together with the records
            case AreaContent::event_script_records:
                fill_event_scripts(area);
                return;
            default:
                break;
        }
        const AssetSection& section = file(area.file).section(area.section);
        switch (area.content) {
            case AreaContent::bytes:
                place_all(area, section, numbers(section, area.min, area.max, area.size, "value"));
                break;
            case AreaContent::byte_rows:
                fill_rows(area, section);
                break;
            case AreaContent::note_periods:
                // The bytes come from the cached table, while the section tells place which source
                // to name in a clash.
                place_all(area, section, notes().periods);
                break;
            case AreaContent::picture:
                place_all(area, section, load_picture(section, area.width, area.height));
                break;
            case AreaContent::font:
                place_all(area, section, load_font(section));
                break;
            case AreaContent::sine_table:
                place_all(area, section, sine_table(section));
                break;
            case AreaContent::display_script:
                place_all(area, section, display_script(section));
                break;
            case AreaContent::peak_candidates:
                place_all(area, section, peak_candidates(section));
                break;
            case AreaContent::zero_text:
                place_all(area, section, zero_text(section));
                break;
            case AreaContent::signature:
                place_all(area, section, signature(section, area.size));
                break;
            case AreaContent::sound:
                // notes() may load notes.txt here, while section still refers into another loaded
                // file.
                place_all(area, section, load_sound(section, notes()));
                break;
            default:
                break;
        }
    }

    void fill_rows(const WindowArea& area, const AssetSection& section) {
        // The last row needs no padding after it: 22 bytes with stride 8 and width 6 give (22 + 8
        // - 6) / 8 = 3 rows, at offsets 0, 8 and 16. The bytes between rows are not placed, so
        // other areas can fill them.
        std::size_t rows = (area.size + area.stride - area.width) / area.stride;
        Bytes values = numbers(section, area.min, area.max, rows * area.width, "value");
        for (std::size_t row = 0; row < rows; ++row) {
            for (int k = 0; k < area.width; ++k) place(area, section, row * area.stride + k, values[row * area.width + k]);
        }
        if (area.section == std::string("mood_chances")) check_move_chances(section, values);
    }

    // The creature picks move 2 below the second chance and move 1 below their sum.
    static void check_move_chances(const AssetSection& section, const Bytes& values) {
        for (std::size_t row = 0; row + 1 < values.size(); row += 2) {
            // The bytes are added as int, so the sum can't wrap at 256: chances of 60 and 50 give
            // 110 and are refused, while exactly 100 passes.
            if (values[row] + values[row + 1] > 100) {
                // Points at the right line when each mood has its own; the minimum keeps the index
                // valid if the numbers are written on fewer lines.
                fail_at(section.file, section.lines[std::min(row / 2, section.lines.size() - 1)].number,
                        "mood " + std::to_string(row / 2) + ": the two move chances add up to more than 100");
            }
        }
    }

    // The file spells the values out and each one is compared with the formula, so a typing slip
    // can't reach the ROM. The 48 entries cover three quarters of a turn of 64 steps.
    static Bytes sine_table(const AssetSection& section) {
        std::vector<AssetToken> words = section_words(section);
        if (words.size() != SINE_ENTRIES) {
            fail_at(section.file, section.line, "the sine table has 48 entries, found " + std::to_string(words.size()));
        }
        Bytes bytes;
        for (int f = 0; f < SINE_ENTRIES; ++f) {
            long value = parse_integer(section.file, words[f], -2048, 2048, "sine entry");
            long rule = std::lround(2048.0 * std::sin(2.0 * std::numbers::pi * f / 64.0));
            if (value != rule) {
                fail_at(section.file, words[f].line,
                        "sine entry " + std::to_string(f) + " is " + words[f].text + ", but round(2048 sin(2 pi " +
                            std::to_string(f) + " / 64)) is " + std::to_string(rule));
            }
            // Stored high byte first, negatives in two's complement. Entry 8 is 1448 = 0x05A8 and
            // gives 05 A8; entry 40 is -1448 and gives FA 58.
            std::uint16_t word = static_cast<std::uint16_t>(value);
            bytes.push_back(static_cast<std::uint8_t>(word >> 8));
            bytes.push_back(static_cast<std::uint8_t>(word));
        }
        return bytes;
    }

    // The first byte is the contrast base, then come the commands and the end marker:
    // "contrast_base 20 0x12 end" becomes 14 12 FE.
    static Bytes display_script(const AssetSection& section) {
        std::vector<AssetToken> words = section_words(section);
        if (words.size() < 3 || words[0].text != "contrast_base" || words.back().text != "end") {
            fail_at(section.file, section.line,
                    "a display script is \"contrast_base N\", then the command bytes, then \"end\"");
        }
        Bytes bytes{static_cast<std::uint8_t>(parse_integer(section.file, words[1], 0, 63, "contrast base"))};
        for (std::size_t i = 2; i + 1 < words.size(); ++i) {
            long value = parse_integer(section.file, words[i], 0, 255, "command byte");
            // A command equal to the end marker would look like the end of the script, so both
            // marker values are refused.
            if (value == SCRIPT_SKIP || value == SCRIPT_END) {
                fail_at(section.file, words[i].line, "0xFD and 0xFE are script markers, not command bytes");
            }
            bytes.push_back(static_cast<std::uint8_t>(value));
        }
        bytes.push_back(SCRIPT_END);
        return bytes;
    }

    static Bytes peak_candidates(const AssetSection& section) {
        std::vector<AssetToken> words = section_words(section);
        if (words.size() != PEAK_CANDIDATES) {
            fail_at(section.file, section.line, "there are ten peak candidates, found " + std::to_string(words.size()));
        }
        Bytes bytes;
        for (const AssetToken& word : words) {
            std::uint8_t value = static_cast<std::uint8_t>(parse_integer(section.file, word, 0, 9, "peak candidate"));
            // Ten different values from 0 to 9 mean that each digit occurs exactly once, in
            // whatever order the file gives.
            for (std::uint8_t earlier : bytes) {
                if (earlier == value) fail_at(section.file, word.line, "peak candidate " + word.text + " appears twice");
            }
            bytes.push_back(value);
        }
        return bytes;
    }

    static Bytes zero_text(const AssetSection& section) {
        // A section with no line or several lines becomes an empty text here and fails the quote
        // test below. The raw line is used instead of split words, because blanks within the
        // quotes count.
        const std::string& text = section.lines.size() == 1 ? section.lines[0].text : std::string();
        if (text.size() < 2 || text.front() != '"' || text.back() != '"') {
            fail_at(section.file, section.line, "[" + section.name + "] holds one quoted text, like \"OK\"");
        }
        Bytes bytes;
        for (char c : text.substr(1, text.size() - 2)) {
            if (c != ' ' && std::strchr(FONT_CHARACTERS, c) == nullptr) {
                fail_at(section.file, section.lines[0].number,
                        std::string("'") + c + "' is not in the font (0-9, A-Z and space)");
            }
            bytes.push_back(static_cast<std::uint8_t>(c));
        }
        // The terminator takes a byte of the area too: "GO 1" is stored as 47 4F 20 31 00.
        bytes.push_back(0);
        return bytes;
    }

    static Bytes signature(const AssetSection& section, std::size_t size) {
        std::vector<AssetToken> words = section_words(section);
        if (words.size() != size) {
            fail_at(section.file, section.line, "the signature has 8 bytes, found " + std::to_string(words.size()));
        }
        Bytes bytes;
        for (const AssetToken& word : words) {
            bytes.push_back(static_cast<std::uint8_t>(parse_integer(section.file, word, 0, 255, "signature byte")));
        }
        // A single byte other than 0x00 clears the first flag, and one other than 0xFF clears the
        // second.
        bool all_zero = true, all_erased = true;
        for (std::uint8_t b : bytes) {
            all_zero = all_zero && b == 0x00;
            all_erased = all_erased && b == 0xFF;
        }
        // A blank EEPROM reads 0xFF and a cleared one 0x00: neither may pass for a formatted walker.
        if (all_zero || all_erased) fail_at(section.file, section.line, "the signature may be neither all 0x00 nor all 0xFF");
        return bytes;
    }

    // Packs the scripts one after another and writes the address of each into the separate address
    // area. Both are done here because a script's address depends on the lengths of the scripts
    // before it.
    void fill_event_scripts(const WindowArea& records_area) {
        AssetFile& scripts_file = file(records_area.file);
        scripts_ = load_event_scripts(scripts_file);
        const WindowArea* addresses_area = nullptr;
        for (std::size_t i = 0; i < WINDOW_MAP_SIZE; ++i) {
            if (WINDOW_MAP[i].content == AreaContent::event_script_addresses) addresses_area = &WINDOW_MAP[i];
        }
        std::size_t offset = 0;
        for (std::size_t k = 0; k < scripts_.size(); ++k) {
            // Looked up again so that errors and clashes name the script's own section;
            // scripts_[0] belongs to "event 1".
            const AssetSection& section = scripts_file.section("event " + std::to_string(k + 1));
            // Tested for the whole script before any of its bytes or its address is placed.
            if (offset + scripts_[k].size() > records_area.size) {
                fail_at(section.file, section.line,
                        "the scripts take more than the " + std::to_string(records_area.size) + " bytes at " +
                            hex_address(records_area.address));
            }
            // If the first script has 3 records, it takes 12 bytes and the second starts 12 bytes
            // after the start of the area. For an area at 0xBF00 that would be 0xBF0C, stored high
            // byte first as BF 0C.
            std::uint16_t address = static_cast<std::uint16_t>(records_area.address + offset);
            place(*addresses_area, section, 2 * k, static_cast<std::uint8_t>(address >> 8));
            place(*addresses_area, section, 2 * k + 1, static_cast<std::uint8_t>(address));
            for (std::uint8_t b : scripts_[k]) place(records_area, section, offset++, b);
        }
    }
};

}  // namespace

// A mistake in the assets leaves as an AssetError and no image is returned; a faulty window map
// ends the program with status 2 instead.
std::vector<std::uint8_t> build_rom_image(const std::string& asset_dir) {
    return WindowAssembler(asset_dir).build();
}

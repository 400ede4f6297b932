/*
 * Turns an asset file into sections of trimmed, numbered lines, then into words and checked
 * integers for the loaders. load strips comments and splits the text in one pass, section hands
 * out a section and marks it as taken, and check_all_used reports a section that was not asked
 * for, so it has to run after the last lookup. Mistakes leave through fail_at as an AssetError
 * with file and line.
 */
#include "tools/romgen/asset_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

void fail_at(const std::string& file, int line, const std::string& message) {
    throw AssetError{file, line, message};
}

namespace {

std::string trim(const std::string& text) {
    const char* blanks = " \t\r";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Cuts at the first "//" even inside quotes, so no asset value can contain that pair.
std::string strip_comment(const std::string& text) {
    std::size_t comment = text.find("//");
    return comment == std::string::npos ? text : text.substr(0, comment);
}

}  // namespace

AssetFile AssetFile::load(const std::string& path) {
    std::ifstream in(path);
    if (!in) fail_at(path, 0, "can't open this asset file");
    AssetFile file;
    file.path_ = path;
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Counting before blank lines are skipped keeps the numbers equal to those an editor
        // shows.
        ++number;
        std::string text = trim(strip_comment(raw));
        if (text.empty()) continue;
        if (text.front() == '[') {
            if (text.back() != ']' || text.size() < 3) fail_at(path, number, "a section header is written [name]");
            std::string name = trim(text.substr(1, text.size() - 2));
            for (const AssetSection& earlier : file.sections_) {
                if (earlier.name == name) {
                    fail_at(path, number,
                            "section [" + name + "] appears twice (first at line " + std::to_string(earlier.line) + ")");
                }
            }
            file.sections_.push_back(AssetSection{path, name, number, {}});
            continue;
        }
        if (file.sections_.empty()) fail_at(path, number, "text before the first [section] header");
        file.sections_.back().lines.push_back(AssetLine{number, text});
    }
    file.line_count_ = number;
    // used_ runs parallel to sections_, so sections_ must not grow or be reordered after this.
    file.used_.assign(file.sections_.size(), false);
    return file;
}

const AssetSection& AssetFile::section(const std::string& name) {
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        if (sections_[i].name == name) {
            used_[i] = true;
            return sections_[i];
        }
    }
    fail_at(path_, line_count_ > 0 ? line_count_ : 1, "section [" + name + "] is missing");
}

void AssetFile::check_all_used() const {
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        if (!used_[i]) fail_at(path_, sections_[i].line, "unknown section [" + sections_[i].name + "]");
    }
}

std::vector<AssetToken> split_words(const AssetLine& line) {
    std::vector<AssetToken> words;
    std::string current;
    // The added blank flushes the final word. Empty pieces are dropped, so "3, 4" gives two words
    // although a comma and a space stand between them.
    for (char c : line.text + " ") {
        if (c == ' ' || c == '\t' || c == ',') {
            if (!current.empty()) words.push_back(AssetToken{current, line.number});
            current.clear();
        } else {
            current += c;
        }
    }
    return words;
}

std::vector<AssetToken> section_words(const AssetSection& section) {
    std::vector<AssetToken> words;
    for (const AssetLine& line : section.lines) {
        for (AssetToken& word : split_words(line)) words.push_back(std::move(word));
    }
    return words;
}

long parse_integer(const std::string& file, const AssetToken& token, long min, long max, const std::string& what) {
    const std::string& text = token.text;
    bool negative = !text.empty() && text[0] == '-';
    std::string digits = negative ? text.substr(1) : text;
    int base = 10;
    // A bare "0x" is too short for this test, stays in base 10 and is refused because of its x.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits = digits.substr(2);
    }
    bool well_formed = !digits.empty() && digits.size() <= 9;
    for (char c : digits) {
        bool digit = (c >= '0' && c <= '9') ||
                     (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        well_formed = well_formed && digit;
    }
    if (!well_formed) fail_at(file, token.line, "'" + text + "' is not a number (" + what + ")");
    // The explicit base makes "010" ten rather than octal eight. "-0x1F" arrives here as "1F" in
    // base 16, becomes 31 and is then negated to -31.
    long value = std::strtol(digits.c_str(), nullptr, base);
    if (negative) value = -value;
    if (value < min || value > max) {
        fail_at(file, token.line,
                what + " " + text + " is out of range " + std::to_string(min) + ".." + std::to_string(max));
    }
    return value;
}

std::string hex_byte(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFF);
    return text;
}

std::string hex_address(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFF);
    return text;
}

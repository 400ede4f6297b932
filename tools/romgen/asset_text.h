// Reading our asset text files: named sections of lines, "//" comments, numbers and
// error reports that point at the file and line of the mistake.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A mistake in an asset file. romgen prints it as "FILE:LINE: message" and stops.
struct AssetError {
    std::string file;
    int line;
    std::string message;
};

[[noreturn]] void fail_at(const std::string& file, int line, const std::string& message);

struct AssetLine {
    int number;        // 1-based line number in the file
    std::string text;  // comment removed, surrounding blanks trimmed, never empty
};

// "[name]" starts a section; its content lines follow until the next header.
struct AssetSection {
    std::string file;
    std::string name;
    int line;  // line of the header
    std::vector<AssetLine> lines;
};

// One whitespace- or comma-separated word of a section, with its line.
struct AssetToken {
    std::string text;
    int line;
};

class AssetFile {
public:
    // Reads and splits the file; a missing file or text outside a section is an error.
    static AssetFile load(const std::string& path);

    const std::string& path() const { return path_; }
    // The section of that name; an error when the file has none.
    const AssetSection& section(const std::string& name);
    // An error at the first section that no area of the window took: a misspelt name.
    void check_all_used() const;

private:
    std::string path_;
    int line_count_ = 0;
    std::vector<AssetSection> sections_;
    std::vector<bool> used_;
};

std::vector<AssetToken> split_words(const AssetLine& line);
std::vector<AssetToken> section_words(const AssetSection& section);

// An integer written as decimal (optionally signed) or as 0x-prefixed hexadecimal,
// checked against [min, max]; "what" names the value in the error message.
long parse_integer(const std::string& file, const AssetToken& token, long min, long max, const std::string& what);

std::string hex_byte(unsigned value);
std::string hex_address(unsigned value);

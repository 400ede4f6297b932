// Reading the pack's text sources: lines with their file and line number, comments, quoted
// strings and numbers. Every problem is reported as "FILE:LINE: what is wrong".
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A fault in an asset; its message already starts with "FILE:LINE: ".
class AssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SourceLine {
    std::string file;  // path as given, for messages
    int number = 0;    // 1-based
    std::string text;  // the line without its comment and trailing blanks
};

[[noreturn]] void fail_at(const SourceLine& line, const std::string& what);
[[noreturn]] void fail_at(const std::string& file, int number, const std::string& what);

// All lines of a file, comments removed (from ';' outside double quotes to the end of the line),
// trailing blanks removed. Blank lines are kept so that numbering stays simple for callers.
std::vector<SourceLine> read_source_lines(const std::string& path);
// The same for a text held in memory (a font built into a program); `name` stands in for the path.
std::vector<SourceLine> source_lines_from_text(const std::string& name, const std::string& text);

// The *.txt files of a folder, in name order (not its subfolders).
std::vector<std::string> source_files(const std::string& folder);

// Splits a line into words at blanks; a double-quoted string is one word, kept with its quotes.
std::vector<std::string> split_words(const SourceLine& line);

bool is_quoted(const std::string& word);
std::string unquote(const SourceLine& line, const std::string& word);

// Decimal or 0x-prefixed hexadecimal number within [low, high].
long parse_number(const SourceLine& line, const std::string& word, long low, long high);

// "WxH" → width and height.
void parse_size(const SourceLine& line, const std::string& word, int& width, int& height);

bool is_blank(const SourceLine& line);

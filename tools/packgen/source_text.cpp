/*
 * Supplies the shared reading layer for the text sources. Files and in-memory texts go through the
 * same stream reader, which strips comments and numbers the lines; the other helpers then cut a
 * line into words and convert them. Each line carries its own file and number, so a helper that
 * finds a fault can throw a located AssetError without help from its caller.
 */
#include "tools/packgen/source_text.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

void fail_at(const std::string& file, int number, const std::string& what) {
    throw AssetError(file + ":" + std::to_string(number) + ": " + what);
}

void fail_at(const SourceLine& line, const std::string& what) { fail_at(line.file, line.number, what); }

// The quote state starts afresh on each line, so a text can't span lines. In `"a;b" ; note` the
// first semicolon is kept and the second ends the line. Dropping '\r' lets files with Windows line
// endings read the same.
static std::string strip_comment(const std::string& raw) {
    bool quoted = false;
    std::string kept;
    for (char c : raw) {
        if (c == '"') quoted = !quoted;
        if (c == ';' && !quoted) break;
        if (c != '\r') kept += c;
    }
    while (!kept.empty() && std::isspace(static_cast<unsigned char>(kept.back()))) kept.pop_back();
    return kept;
}

static std::vector<SourceLine> source_lines_from_stream(const std::string& name, std::istream& in) {
    std::vector<SourceLine> lines;
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Counted for blank lines too, so the number matches what an editor shows.
        ++number;
        lines.push_back(SourceLine{name, number, strip_comment(raw)});
    }
    return lines;
}

std::vector<SourceLine> read_source_lines(const std::string& path) {
    std::ifstream in(path);
    // Number 0 marks a fault of the file as a whole, as real lines start at 1.
    if (!in) fail_at(path, 0, "can't open the file");
    return source_lines_from_stream(path, in);
}

std::vector<SourceLine> source_lines_from_text(const std::string& name, const std::string& text) {
    std::istringstream in(text);
    return source_lines_from_stream(name, in);
}

std::vector<std::string> split_words(const SourceLine& line) {
    std::vector<std::string> words;
    const std::string& s = line.text;
    std::size_t i = 0;
    while (i < s.size()) {
        if (std::isspace(static_cast<unsigned char>(s[i]))) {
            ++i;
            continue;
        }
        std::size_t start = i;
        // A quote opens a text only at the start of a word. The text ends at the next quote, with
        // no escapes, and whatever follows directly begins a new word: `"a"b` gives two.
        if (s[i] == '"') {
            std::size_t end = s.find('"', i + 1);
            if (end == std::string::npos) fail_at(line, "a quoted text has no closing quote");
            i = end + 1;
        } else {
            while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        }
        words.push_back(s.substr(start, i - start));
    }
    return words;
}

// The length test keeps a lone quote from counting as both the opening and the closing one.
bool is_quoted(const std::string& word) { return word.size() >= 2 && word.front() == '"' && word.back() == '"'; }

std::string unquote(const SourceLine& line, const std::string& word) {
    if (!is_quoted(word)) fail_at(line, "expected a quoted text, found '" + word + "'");
    return word.substr(1, word.size() - 2);
}

long parse_number(const SourceLine& line, const std::string& word, long low, long high) {
    std::size_t used = 0;
    long value = 0;
    try {
        // Base 0 lets stol recognise the 0x prefix. It throws both when there are no digits and
        // when the value doesn't fit a long, and both are reported as not a number.
        value = std::stol(word, &used, 0);
    } catch (const std::exception&) {
        fail_at(line, "expected a number, found '" + word + "'");
    }
    // stol stops quietly at the first character it can't use: "12x" yields 12 with used at 2,
    // which this rejects.
    if (used != word.size()) fail_at(line, "expected a number, found '" + word + "'");
    if (value < low || value > high) {
        fail_at(line, word + " is out of range (" + std::to_string(low) + " to " + std::to_string(high) + ")");
    }
    return value;
}

void parse_size(const SourceLine& line, const std::string& word, int& width, int& height) {
    // Splits at the first 'x', so the width can't be hexadecimal: "0x10x16" gives a width of "0",
    // which is out of range.
    std::size_t x = word.find('x');
    if (x == std::string::npos) fail_at(line, "expected a size WxH, found '" + word + "'");
    width = static_cast<int>(parse_number(line, word.substr(0, x), 1, 255));
    height = static_cast<int>(parse_number(line, word.substr(x + 1), 1, 255));
}

bool is_blank(const SourceLine& line) {
    for (char c : line.text) {
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

std::vector<std::string> source_files(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    // With the error code, a folder that can't be opened gives an empty loop instead of an
    // exception, hence the check after it.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".txt") files.push_back(entry.path().string());
    }
    if (error) throw AssetError(folder + ": can't read the folder");
    // Directory order is unspecified; sorting makes the result repeatable. The comparison is by
    // character, so "10.txt" comes before "2.txt".
    std::sort(files.begin(), files.end());
    return files;
}

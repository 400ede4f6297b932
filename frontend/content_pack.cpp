/*
 * Builds a ContentLibrary from text and answers lookups in it. Each line is split into words, and
 * LibraryReader checks the words and appends the fact they describe; a fact may refer only to
 * facts on earlier lines, so the order of the file matters. Problems travel back as strings, empty
 * for success, and the parser adds the line number to the first one and stops. The lookups scan
 * the vectors and return pointers into them, which last only until those vectors change.
 * Separately, a pack joins the EEPROM writes of a route and a pal into one list.
 */
#include "frontend/content_pack.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace {


// Accepts exactly `digits` hex digits in either case, without a prefix. Each digit shifts the
// earlier ones up by four bits: "1F" gives 1, then 1 * 16 + 15 = 31. After a bad digit, value
// holds the part read so far, so callers use it only on success.
bool hex_digits(const std::string& word, std::size_t digits, unsigned long& value) {
    if (word.size() != digits) return false;
    value = 0;
    for (char c : word) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        value = value * 16 + static_cast<unsigned long>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                                                   : std::toupper(c) - 'A' + 10);
    }
    return true;
}

bool hex_bytes(const std::string& word, std::size_t count, std::vector<u8>& bytes) {
    // The exact length keeps every two-digit substr below inside the word; 384 bytes take 768
    // digits.
    if (word.size() != 2 * count) return false;
    bytes.clear();
    for (std::size_t i = 0; i < count; ++i) {
        unsigned long value = 0;
        if (!hex_digits(word.substr(2 * i, 2), 2, value)) return false;
        bytes.push_back(static_cast<u8>(value));
    }
    return true;
}

std::string lower(std::string text) {
    // The cast to unsigned char matters: tolower is undefined for negative values, which bytes
    // above 0x7F become where char is signed.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The words of a line: blanks separate them; a double-quoted text is one word (without its
// quotes). False when a quote is not closed.
bool split_line(const std::string& line, std::vector<std::string>& words) {
    words.clear();
    for (std::size_t i = 0; i < line.size();) {
        // A carriage return counts as a blank too, so lines ending in CR LF split the same way as
        // lines ending in LF.
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
        } else if (line[i] == '"') {
            // There is no escape, so a quoted text can't contain a quote. An empty pair of quotes
            // still yields a word, an empty one. A quote opens a text only where a word starts; in
            // the middle of an unquoted word it is an ordinary character.
            std::size_t end = line.find('"', i + 1);
            if (end == std::string::npos) return false;
            words.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            std::size_t end = i;
            while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
            words.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

// Reads the facts of library.txt one line at a time; the first problem stops it.
class LibraryReader {
public:
    explicit LibraryReader(ContentLibrary& library) : library_(library) {}

    // An empty result: the line was read.
    std::string read(const std::vector<std::string>& words) {
        // Needs at least one word; parse_content_library skips blank lines before calling.
        const std::string& kind = words[0];
        if (kind == "library") return words.size() == 2 && words[1] == "1" ? "" : "this reader knows library format 1";
        if (kind == "item") return read_item(words);
        if (kind == "creature") return read_creature(words);
        if (kind == "pal") return read_pal(words);
        if (kind == "route") return read_route(words);
        if (kind == "route-creature") return read_route_creature(words);
        if (kind == "route-item") return read_route_item(words);
        return "unknown fact '" + kind + "'";
    }

private:
    static bool id(const std::string& word, u16& value) {
        unsigned long number = 0;
        // The length is checked first, so substr(2) is always the four digits after "0x", and four
        // hex digits can't exceed a u16.
        if (word.size() != 6 || word.compare(0, 2, "0x") != 0 || !hex_digits(word.substr(2), 4, number)) return false;
        value = static_cast<u16>(number);
        return true;
    }

    static bool number(const std::string& word, int low, int high, int& value) {
        // Six digits at most keeps std::stoi from throwing on a huge number; a sign is refused
        // because it is no digit. The value is stored even when it then fails the range check.
        if (word.empty() || word.size() > 6 || !std::all_of(word.begin(), word.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            return false;
        value = std::stoi(word);
        return value >= low && value <= high;
    }

    std::string read_item(const std::vector<std::string>& words) {
        PackItem item;
        if (words.size() != 3 || !id(words[1], item.id)) return "expected: item ID \"NAME\"";
        item.name = words[2];
        // Appended only after the checks, so a malformed line adds no entry. A repeated id is
        // accepted, and lookups then find the first entry.
        library_.items.push_back(item);
        return "";
    }

    std::string read_creature(const std::vector<std::string>& words) {
        PackCreature creature;
        if (words.size() != 4 || !id(words[1], creature.id) || !hex_bytes(words[3], PACK_WALK_PICTURE_BYTES, creature.walk))
            return "expected: creature ID \"NAME\" and 384 bytes of its walking frames";
        creature.name = words[2];
        library_.creatures.push_back(creature);
        return "";
    }

    std::string read_pal(const std::vector<std::string>& words) {
        PackPal pal;
        if (words.size() != 5 || !number(words[1], 1, 255, pal.number) || !id(words[2], pal.creature) ||
            !number(words[3], 1, 127, pal.level) || !number(words[4], 0, 255, pal.cheer))
            return "expected: pal M ID LEVEL CHEER";
        // The creature's line must come before the pal's, because only facts already read can be
        // found.
        if (!library_.creature(pal.creature)) return "pal " + words[1] + " walks as creature " + words[2] + ", which is not listed";
        // With two pals stored the next must be number 3, which rules out gaps and duplicates and
        // keeps each pal at index number - 1.
        if (pal.number != static_cast<int>(library_.pals.size()) + 1) return "pals are numbered 1, 2, … in order";
        library_.pals.push_back(pal);
        return "";
    }

    std::string read_route(const std::vector<std::string>& words) {
        PackRoute route;
        if (words.size() != 6 || !number(words[1], 1, 255, route.number) ||
            !hex_bytes(words[5], PACK_ROUTE_PICTURE_BYTES, route.picture))
            return "expected: route N \"NAME\" \"LABEL\" \"VARIANT\" and 192 bytes of its picture";
        if (route.number != static_cast<int>(library_.routes.size()) + 1) return "routes are numbered 1, 2, … in order";
        route.name = words[2];
        route.label = words[3];
        route.variant = words[4];
        library_.routes.push_back(route);
        return "";
    }

    // "route-creature N SLOT …" and "route-item N SLOT …" name the route and slot they fill.
    std::string route_slot(const std::vector<std::string>& words, int slots, PackRoute*& route, int& slot) {
        int number_read = 0;
        // The slot becomes an array index in the callers, hence the upper bound slots - 1: 0 to 2
        // for creatures, 0 to 9 for items. Callers check the word count first, since words[1] and
        // words[2] are read here.
        if (!number(words[1], 1, 255, number_read) || !number(words[2], 0, slots - 1, slot)) return "bad route or slot";
        route = nullptr;
        // The pointer leads into the routes vector and would dangle once another route is
        // appended; callers finish with it within the same line.
        for (PackRoute& known : library_.routes)
            if (known.number == number_read) route = &known;
        return route ? "" : "route " + words[1] + " is not listed before its " + words[0];
    }

    std::string read_route_creature(const std::vector<std::string>& words) {
        if (words.size() != 7) return "expected: route-creature N SLOT ID LEVEL STEPS CHANCE";
        PackRoute* route = nullptr;
        int slot = 0;
        std::string problem = route_slot(words, 3, route, slot);
        if (!problem.empty()) return problem;
        // The values are parsed straight into the route's slot: naming a slot twice overwrites it,
        // a slot never named keeps its zeros, and a bad line can leave it half filled, though
        // parsing then ends.
        PackRouteCreature& met = route->creatures[static_cast<std::size_t>(slot)];
        if (!id(words[3], met.id) || !number(words[4], 1, 127, met.level) || !number(words[5], 0, 65535, met.steps) ||
            !number(words[6], 0, 100, met.chance))
            return "expected: route-creature N SLOT ID LEVEL STEPS CHANCE";
        return library_.creature(met.id) ? "" : "creature " + words[3] + " is not listed";
    }

    std::string read_route_item(const std::vector<std::string>& words) {
        if (words.size() != 6) return "expected: route-item N SLOT ID STEPS CHANCE";
        PackRoute* route = nullptr;
        int slot = 0;
        std::string problem = route_slot(words, 10, route, slot);
        if (!problem.empty()) return problem;
        PackRouteItem& found = route->items[static_cast<std::size_t>(slot)];
        if (!id(words[3], found.id) || !number(words[4], 0, 65535, found.steps) || !number(words[5], 0, 100, found.chance))
            return "expected: route-item N SLOT ID STEPS CHANCE";
        // Looked up after the slot is filled, so the item stays in the route even when this
        // reports a problem.
        return library_.item(found.id) ? "" : "item " + words[3] + " is not listed";
    }

    ContentLibrary& library_;
};

// A number as a user types it to choose a route or pal: one to three digits.
bool is_small_number(const std::string& word) {
    // Three digits at most, so the std::stoi calls below can't overflow. "007" means 7, while
    // "1000" is looked up as a name.
    return !word.empty() && word.size() <= 3 &&
           std::all_of(word.begin(), word.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The entry of `list` whose `key` field holds `value`, or null.
template <typename Entry, typename Key>
const Entry* entry_with(const std::vector<Entry>& list, Key Entry::*key, Key value) {
    for (const Entry& known : list)
        if (known.*key == value) return &known;
    return nullptr;
}

}  // namespace

const PackRoute* ContentLibrary::route(int number) const { return entry_with(routes, &PackRoute::number, number); }
const PackPal* ContentLibrary::pal(int number) const { return entry_with(pals, &PackPal::number, number); }
const PackCreature* ContentLibrary::creature(u16 id) const { return entry_with(creatures, &PackCreature::id, id); }
const PackItem* ContentLibrary::item(u16 id) const { return entry_with(items, &PackItem::id, id); }

const PackRoute* ContentLibrary::find_route(const std::string& number_or_name) const {
    // A small number is never tried as a name: if no route has it, the result is null.
    if (is_small_number(number_or_name)) return route(std::stoi(number_or_name));
    for (const PackRoute& known : routes)
        if (lower(known.name) == lower(number_or_name)) return &known;
    return nullptr;
}

const PackPal* ContentLibrary::find_pal(const std::string& number_or_name) const {
    if (is_small_number(number_or_name)) return pal(std::stoi(number_or_name));
    // Pals have no name of their own, so the name of the creature that walks is compared. When
    // several pals walk as the same creature, the first in the list wins.
    for (const PackPal& known : pals) {
        const PackCreature* walker = creature(known.creature);
        if (walker && lower(walker->name) == lower(number_or_name)) return &known;
    }
    return nullptr;
}

std::vector<EepromRun> ContentPack::walk_writes(int route, int pal) const {
    auto route_runs = route_writes.find(route);
    auto pal_runs = pal_writes.find(pal);
    if (route_runs == route_writes.end() || pal_runs == pal_writes.end()) return {};
    std::vector<EepromRun> runs = route_runs->second;
    runs.insert(runs.end(), pal_runs->second.begin(), pal_runs->second.end());
    // Stability matters for runs at the same address: the route's were put in first and stay ahead
    // of the pal's, so a caller applying the list in order writes the pal's bytes last.
    std::stable_sort(runs.begin(), runs.end(), [](const EepromRun& a, const EepromRun& b) { return a.address < b.address; });
    return runs;
}

bool parse_content_library(const std::string& text, ContentLibrary& library, std::string& error) {
    // Old contents go first, even if the text then fails; after a failure the library holds the
    // facts read up to that point.
    library = ContentLibrary{};
    LibraryReader reader(library);
    std::istringstream lines(text);
    std::string line;
    std::vector<std::string> words;
    // Blank and comment lines are counted too, so the number in an error matches the line in the
    // text.
    for (int number = 1; std::getline(lines, line); ++number) {
        std::string problem;
        if (!split_line(line, words)) problem = "a quoted text has no closing quote";
        else if (!words.empty() && words[0][0] != ';') problem = reader.read(words);
        if (!problem.empty()) {
            error = "line " + std::to_string(number) + ": " + problem;
            return false;
        }
    }
    return true;
}

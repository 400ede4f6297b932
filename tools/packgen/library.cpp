/*
 * Reads the creatures, items and routes of the library from source text, checks them and answers
 * lookups by number. load_library reads each creature file with a CreatureFile, sorts the
 * creatures by id, and only then reads the routes with RouteFile, because a route refers to
 * creatures and items by their index in the library. Items come in through parse_item_line and
 * must be there before the routes are read. Complaints go through fail_at with the source line, so
 * the parsed things keep the line they came from for checks made later.
 */
#include "tools/packgen/library.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

#include "tools/packgen/picture_source.h"

namespace {

// Where names are drawn in their pictures: creature and item names from the usual left
// margin, route names two columns from the edge as the owner card shows them.
constexpr int CREATURE_NAME_WIDTH = 80;
constexpr int ITEM_NAME_WIDTH = 96;
constexpr int ROUTE_NAME_WIDTH = 80;
constexpr int ROUTE_NAME_LEFT = 2;
constexpr std::size_t LABEL_LENGTH = 22;  // route block bytes 16–37
constexpr long MAX_LEVEL = 100;           // levels live in 7 bits

// Values given as "keyword number" pairs after a line's leading words, each keyword once.
std::map<std::string, long> keyword_values(const SourceLine& line, const std::vector<std::string>& words,
                                           std::size_t from, const std::map<std::string, std::pair<long, long>>& wanted) {
    // The pairs may come in any order. With from 2, the words creature "NAME" level 5 steps 500
    // chance 20 give level 5, steps 500 and chance 20, each checked against its own limits.
    std::map<std::string, long> values;
    for (std::size_t w = from; w < words.size(); w += 2) {
        auto range = wanted.find(words[w]);
        // Catches both an unknown word and a last word without its number; the test on w + 1 must
        // come before words[w + 1] is read below.
        if (range == wanted.end() || w + 1 >= words.size()) {
            std::string names;
            for (const auto& [name, limits] : wanted) names += (names.empty() ? "" : ", ") + name;
            fail_at(line, "expected pairs of a word and a number (" + names + "), found '" + words[w] + "'");
        }
        if (values.count(words[w])) fail_at(line, "'" + words[w] + "' is given twice");
        values[words[w]] = parse_number(line, words[w + 1], range->second.first, range->second.second);
    }
    // Every wanted word must have been given, so callers can read the values by name without
    // checking.
    for (const auto& [name, limits] : wanted) {
        if (!values.count(name)) fail_at(line, "'" + name + "' is missing");
    }
    return values;
}

// A picture of the expected size and frame count, or a complaint at its header.
void check_picture(const SourceLine& header, const Picture& picture, int width, int height, int frames) {
    if (picture.width != width || picture.height != height || picture.frames != frames) {
        fail_at(header, picture.name + " must be " + std::to_string(width) + "x" + std::to_string(height) + " with " +
                            std::to_string(frames) + (frames == 1 ? " frame" : " frames"));
    }
}

// Calls handle(i, words) for every line that is not blank; it returns the index of the next
// line to look at (pictures take several).
template <typename Handle>
void each_directive(const std::vector<SourceLine>& lines, Handle handle) {
    for (std::size_t i = 0; i < lines.size();) {
        std::vector<std::string> words = split_words(lines[i]);
        // The handler always gets at least one word, so it may read words[0]. It must return an
        // index beyond i, or the loop would not end.
        i = words.empty() ? i + 1 : handle(i, words);
    }
}

// Reads one creature file, for a single call of read(), which moves the result out. The lines and
// the font are held by reference and must outlive the reader.
class CreatureFile {
public:
    CreatureFile(const std::vector<SourceLine>& lines, const BitmapFont& font) : lines_(lines), font_(font) {}

    LibraryCreature read() {
        each_directive(lines_, [this](std::size_t i, const std::vector<std::string>& words) -> std::size_t {
            const SourceLine& line = lines_[i];
            if (words[0] == "creature") {
                read_header(line, words);
            } else if (words[0] == "pal") {
                read_pal(line, words);
            } else if (words[0] == "picture") {
                return read_picture(i);
            } else {
                fail_at(line, "unknown directive '" + words[0] + "' in a creature file (creature, pal, picture)");
            }
            return i + 1;
        });
        // What is missing can only be told after the last line, since the directives may come in
        // any order. The header is checked first because the complaints after it point at its line
        // and use the creature's name.
        if (!header_) fail_at(lines_.empty() ? "?" : lines_[0].file, 1, "no 'creature ID \"NAME\"' line");
        // A picture that was never read still has no levels.
        if (creature_.walk.levels.empty()) fail_at(*header_, creature_.name + " has no 'picture walk 32x24 frames 2'");
        if (creature_.large.levels.empty()) fail_at(*header_, creature_.name + " has no 'picture large 64x48 frames 2'");
        // creature_ is a member, so it would be copied without the explicit move.
        return std::move(creature_);
    }

private:
    void read_header(const SourceLine& line, const std::vector<std::string>& words) {
        // header_ both shows that the line was seen and keeps it for later complaints.
        if (header_) fail_at(line, "a creature file describes one creature");
        if (words.size() != 3) fail_at(line, "expected 'creature ID \"NAME\"'");
        creature_.id = static_cast<unsigned>(parse_number(line, words[1], 1, 0xFFFF));
        creature_.name = unquote(line, words[2]);
        creature_.name_picture = text_picture(font_, line, "name", CREATURE_NAME_WIDTH, TEXT_LEFT, creature_.name);
        // Kept for load_library, which finds ids and names used twice only after this file has
        // been read.
        creature_.where = line;
        header_ = line;
    }

    void read_pal(const SourceLine& line, const std::vector<std::string>& words) {
        // The directive, the number and two pairs of words make six.
        if (words.size() != 6) fail_at(line, "expected 'pal N level L cheer C'");
        // Numbers start at 1, which leaves 0 to mean that the creature is no pal.
        creature_.pal = static_cast<int>(parse_number(line, words[1], 1, 255));
        auto values = keyword_values(line, words, 2, {{"level", {1, MAX_LEVEL}}, {"cheer", {0, 255}}});
        creature_.pal_level = static_cast<int>(values["level"]);
        creature_.pal_cheer = static_cast<int>(values["cheer"]);
        // The numbering of the pals is checked across all files, so a complaint there needs this
        // line rather than the header.
        creature_.pal_where = line;
    }

    std::size_t read_picture(std::size_t at) {
        Picture picture;
        // The parser takes the header and the rows below it, and returns the line where reading
        // goes on.
        std::size_t next = parse_picture_source(lines_, at, font_, picture);
        // The name decides which size is expected, so it is looked at before the size is checked.
        if (picture.name == "walk") {
            check_picture(lines_[at], picture, 32, 24, 2);
            creature_.walk = std::move(picture);
        } else if (picture.name == "large") {
            check_picture(lines_[at], picture, 64, 48, 2);
            creature_.large = std::move(picture);
        } else {
            fail_at(lines_[at], "a creature's pictures are 'walk' and 'large', not '" + picture.name + "'");
        }
        return next;
    }

    const std::vector<SourceLine>& lines_;
    const BitmapFont& font_;
    LibraryCreature creature_;
    std::optional<SourceLine> header_;
};

// Reads one route file, for a single call of read(). The library must already hold all items and
// the creatures in their final order, since the route stores indexes into both lists.
class RouteFile {
public:
    RouteFile(const std::vector<SourceLine>& lines, const BitmapFont& font, const Library& library)
        : lines_(lines), font_(font), library_(library) {}

    LibraryRoute read() {
        each_directive(lines_, [this](std::size_t i, const std::vector<std::string>& words) -> std::size_t {
            const SourceLine& line = lines_[i];
            const std::string& directive = words[0];
            if (directive == "route") {
                read_header(line, words);
            } else if (directive == "variant") {
                if (words.size() != 2) fail_at(line, "expected 'variant \"NAME\"'");
                route_.variant_name = unquote(line, words[1]);
                // Names are drawn as soon as they are read, so the route carries both the text and
                // its picture.
                route_.variant_name_picture =
                    text_picture(font_, line, "variant_name", ROUTE_NAME_WIDTH, ROUTE_NAME_LEFT, route_.variant_name);
            } else if (directive == "creature") {
                read_creature(line, words);
            } else if (directive == "item") {
                read_item(line, words);
            } else if (directive == "picture") {
                return read_picture(i);
            } else {
                fail_at(line, "unknown directive '" + directive + "' in a route file (route, variant, creature, item, picture)");
            }
            return i + 1;
        });
        // Checked before the rest, because the complaints below point at the header line and begin
        // with the route's name.
        if (!header_) fail_at(lines_.empty() ? "?" : lines_[0].file, 1, "no 'route N \"NAME\"' line");
        const std::string& name = route_.name;
        // An empty name counts as missing too.
        if (route_.variant_name.empty()) fail_at(*header_, name + " has no 'variant \"NAME\"'");
        // Only too few can get this far; one too many is refused in read_creature, and likewise
        // for items in read_item.
        if (creatures_ != ROUTE_CREATURES) fail_at(*header_, name + " has " + std::to_string(creatures_) + " creatures, it needs 3");
        if (items_ != ROUTE_ITEMS) fail_at(*header_, name + " has " + std::to_string(items_) + " items, it needs 10");
        if (route_.picture.levels.empty()) fail_at(*header_, name + " has no 'picture route 32x24'");
        if (route_.variant.levels.empty()) fail_at(*header_, name + " has no 'picture variant 32x24'");
        return std::move(route_);
    }

private:
    void read_header(const SourceLine& line, const std::vector<std::string>& words) {
        if (header_) fail_at(line, "a route file describes one route");
        if (words.size() != 3) fail_at(line, "expected 'route N \"NAME\"'");
        route_.number = static_cast<int>(parse_number(line, words[1], 1, 255));
        route_.name = unquote(line, words[2]);
        route_.name_picture = text_picture(font_, line, "name", ROUTE_NAME_WIDTH, ROUTE_NAME_LEFT, route_.name);
        // route_label changes letters byte by byte and keeps the length, so a name of 22 bytes
        // passes and one of 23 is refused. It reads route_.name, which must be set by now.
        if (route_label(route_).size() > LABEL_LENGTH) {
            fail_at(line, "a route's name holds at most " + std::to_string(LABEL_LENGTH) + " characters");
        }
        route_.where = line;
        header_ = line;
    }

    void read_creature(const SourceLine& line, const std::vector<std::string>& words) {
        // Tested before the slot is taken, so creatures_ never goes past the end of
        // route_.creatures.
        if (creatures_ == ROUTE_CREATURES) fail_at(line, "a route has three creatures");
        if (words.size() != 8) fail_at(line, "expected 'creature \"NAME\" level L steps S chance C'");
        // Slots fill in the order of the file, and that order matters: the contact sheet shows the
        // last creature as the one met when the others are not.
        RouteCreature& met = route_.creatures[creatures_++];
        // The name is replaced by the creature's index, so an unknown name is reported at the line
        // that uses it.
        met.creature = creature_named(line, unquote(line, words[1]));
        auto values =
            keyword_values(line, words, 2, {{"level", {1, MAX_LEVEL}}, {"steps", {0, 0xFFFF}}, {"chance", {0, 100}}});
        met.level = static_cast<int>(values["level"]);
        met.steps = static_cast<int>(values["steps"]);
        met.chance = static_cast<int>(values["chance"]);
    }

    void read_item(const SourceLine& line, const std::vector<std::string>& words) {
        if (items_ == ROUTE_ITEMS) fail_at(line, "a route has ten items");
        if (words.size() != 6) fail_at(line, "expected 'item \"NAME\" steps S chance C'");
        RouteItem& found = route_.items[items_++];
        found.item = item_named(line, unquote(line, words[1]));
        // items_ already counts the new item, so the loop stops one short of it: for the third
        // item items_ is 3 and slots 0 and 1 are compared. Without the + 1 the item would be found
        // equal to itself.
        for (int earlier = 0; earlier + 1 < items_; ++earlier) {
            if (route_.items[earlier].item == found.item) fail_at(line, "the route already has this item");
        }
        auto values = keyword_values(line, words, 2, {{"steps", {0, 0xFFFF}}, {"chance", {0, 100}}});
        found.steps = static_cast<int>(values["steps"]);
        found.chance = static_cast<int>(values["chance"]);
    }

    std::size_t read_picture(std::size_t at) {
        Picture picture;
        std::size_t next = parse_picture_source(lines_, at, font_, picture);
        // Both pictures of a route have the same size, so it can be checked before the name is
        // known to be right.
        check_picture(lines_[at], picture, 32, 24, 1);
        if (picture.name == "route") {
            route_.picture = std::move(picture);
        } else if (picture.name == "variant") {
            route_.variant = std::move(picture);
        } else {
            fail_at(lines_[at], "a route's pictures are 'route' and 'variant', not '" + picture.name + "'");
        }
        return next;
    }

    // Gives an index rather than a pointer; it holds as long as the creatures are not reordered.
    // Names are unique by the time routes are read, so the first match is the only one. There is
    // no return after fail_at, which must not come back.
    std::size_t creature_named(const SourceLine& line, const std::string& name) const {
        for (std::size_t c = 0; c < library_.creatures.size(); ++c) {
            if (library_.creatures[c].name == name) return c;
        }
        fail_at(line, "no creature is named \"" + name + "\" (assets/pack/creatures)");
    }

    // Compares the names exactly, case included; parse_item_line has made sure that no two items
    // share one.
    std::size_t item_named(const SourceLine& line, const std::string& name) const {
        for (std::size_t i = 0; i < library_.items.size(); ++i) {
            if (library_.items[i].name == name) return i;
        }
        fail_at(line, "no item is named \"" + name + "\" (items.txt)");
    }

    const std::vector<SourceLine>& lines_;
    const BitmapFont& font_;
    const Library& library_;
    LibraryRoute route_;
    std::optional<SourceLine> header_;
    int creatures_ = 0;
    int items_ = 0;
};

// Numbers 1, 2, … without a gap, so that a peer can offer "route N" and "pal N". A gap is
// reported at the highest number, the one out of place.
template <typename Thing, typename NumberOf, typename WhereOf>
void check_numbering(const std::vector<const Thing*>& things, NumberOf number_of, WhereOf where_of,
                     const std::string& what) {
    // Needs the things sorted by number, so that equal numbers are neighbours. This goes before
    // the search for gaps, which would misreport a duplicate: 1, 2, 2 would be called a missing 3.
    for (std::size_t i = 1; i < things.size(); ++i) {
        if (number_of(*things[i]) == number_of(*things[i - 1])) {
            fail_at(where_of(*things[i]), what + " " + std::to_string(number_of(*things[i])) + " is given twice");
        }
    }
    // Sorted and without duplicates, the thing at index i must have number i + 1. With 1, 2, 4 the
    // test fails at index 2, and 3 is reported missing at the line of 4. An empty list passes.
    for (std::size_t i = 0; i < things.size(); ++i) {
        if (number_of(*things[i]) != static_cast<int>(i) + 1) {
            fail_at(where_of(*things.back()), what + "s are numbered 1, 2, … without gaps; " + what + " " +
                                                  std::to_string(i + 1) + " is missing");
        }
    }
}

}  // namespace

// Null if no route has this number. The pointer leads into the routes vector and is good until
// that changes.
const LibraryRoute* Library::route(int number) const {
    for (const LibraryRoute& route : routes) {
        if (route.number == number) return &route;
    }
    return nullptr;
}

// Ask with numbers from 1 up: 0 would match the first creature that is no pal.
const LibraryCreature* Library::pal(int number) const {
    for (const LibraryCreature& creature : creatures) {
        if (creature.pal == number) return &creature;
    }
    return nullptr;
}

std::vector<const LibraryCreature*> Library::pals() const {
    std::vector<const LibraryCreature*> offered;
    for (const LibraryCreature& creature : creatures) {
        if (creature.pal) offered.push_back(&creature);
    }
    // Creatures are kept in id order, so the pals need sorting by their own number;
    // check_numbering relies on it.
    std::sort(offered.begin(), offered.end(), [](auto* a, auto* b) { return a->pal < b->pal; });
    return offered;
}

std::string route_label(const LibraryRoute& route) {
    std::string label = route.name;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char may hold.
    for (char& c : label) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return label;
}

// Adds one item at the end of library.items. The first word is not looked at here, so the caller
// must have recognised the line as an item.
void parse_item_line(const SourceLine& line, const BitmapFont& font, Library& library) {
    std::vector<std::string> words = split_words(line);
    if (words.size() != 3) fail_at(line, "expected 'item ID \"NAME\"'");
    LibraryItem item;
    item.id = static_cast<unsigned>(parse_number(line, words[1], 1, 0xFFFF));
    item.name = unquote(line, words[2]);
    item.where = line;
    // Ids must differ, and so must names, since routes find their items by name.
    for (const LibraryItem& earlier : library.items) {
        if (earlier.id == item.id) fail_at(line, "item id " + words[1] + " is given twice");
        if (earlier.name == item.name) fail_at(line, "the item name \"" + item.name + "\" is given twice");
    }
    item.name_picture = text_picture(font, line, "name", ITEM_NAME_WIDTH, TEXT_LEFT, item.name);
    library.items.push_back(std::move(item));
}

// Fills in the creatures and routes; the items must already be in the library. The order of the
// steps matters: creatures, sorting them, routes, sorting those, and then the checks that span
// several files. Any complaint ends the loading with an exception, and the library is then left
// partly filled.
void load_library(const std::string& pack_folder, const BitmapFont& font, Library& library) {
    for (const std::string& file : source_files(pack_folder + "/creatures")) {
        std::vector<SourceLine> lines = read_source_lines(file);
        LibraryCreature creature = CreatureFile(lines, font).read();
        // Each new creature is compared with those already read, so the complaint falls on the
        // later file.
        for (const LibraryCreature& earlier : library.creatures) {
            if (earlier.id == creature.id) fail_at(creature.where, "creature id " + std::to_string(creature.id) + " is also " + earlier.name + "'s");
            if (earlier.name == creature.name) fail_at(creature.where, "another creature is named " + creature.name);
        }
        library.creatures.push_back(std::move(creature));
    }
    // Must come before the routes are read. If ids 7 and 3 were read in that order, a route naming
    // the first would store index 0, and sorting afterwards would make that index mean creature 3.
    std::sort(library.creatures.begin(), library.creatures.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    for (const std::string& file : source_files(pack_folder + "/routes")) {
        std::vector<SourceLine> lines = read_source_lines(file);
        library.routes.push_back(RouteFile(lines, font, library).read());
    }
    // Nothing refers to a route by index here, so these can be sorted after reading;
    // check_numbering needs them in order.
    std::sort(library.routes.begin(), library.routes.end(), [](const auto& a, const auto& b) { return a.number < b.number; });

    // Taken after the sort, which moves the routes about within the vector and would leave earlier
    // pointers at the wrong ones.
    std::vector<const LibraryRoute*> routes;
    for (const LibraryRoute& route : library.routes) routes.push_back(&route);
    check_numbering(
        routes, [](const LibraryRoute& route) { return route.number; },
        [](const LibraryRoute& route) { return route.where; }, "route");
    // The list made by pals() lives until the call returns, and its pointers lead into the library
    // itself.
    check_numbering(
        library.pals(), [](const LibraryCreature& pal) { return pal.pal; },
        [](const LibraryCreature& pal) { return pal.pal_where; }, "pal");
    // The numbering check accepts empty lists, so having at least one route is asked for
    // separately; with one or more, route 1 is certain to exist.
    if (routes.empty()) throw AssetError(pack_folder + "/routes: no route found: the demo walker walks route 1");
    // After the numbering check this can only fail when no creature is a pal at all.
    if (!library.pal(1)) throw AssetError(pack_folder + "/creatures: no pal 1: the demo walker's pal is pal 1");
}

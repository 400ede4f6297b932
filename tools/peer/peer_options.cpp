/*
 * Parses the command line in one pass from left to right through a shared cursor, Words.
 * parse_peer_options takes a word and hands it to parse_global when it starts with a dash, or else
 * to parse_command, which consumes the command's own options and arguments and leaves the cursor
 * at the next word. Each finished command becomes a PeerRequest, kept in the order typed. The
 * small checkers at the top only return false on bad text; their callers word the message, and a
 * failed parse leaves it in error. Route and pal stay as typed, to be looked up in the pack later.
 */
#include "tools/peer/peer_options.h"

#include <cctype>
#include <cstddef>
#include <map>

namespace {

constexpr std::size_t OWNER_NAME_LENGTH = 16;  // bytes 4–19 of the owner record

// Built once, on first use. gift maps to gift_item only as a start; parse_command sets the final
// kind once it has seen the next word.
const std::map<std::string, PeerCommandKind>& command_names() {
    static const std::map<std::string, PeerCommandKind> names = {
        {"register", PeerCommandKind::register_walker}, {"send-walk", PeerCommandKind::send_walk},
        {"read", PeerCommandKind::read},                {"return-walk", PeerCommandKind::return_walk},
        {"gift", PeerCommandKind::gift_item},           {"event", PeerCommandKind::event},
        {"sync-clock", PeerCommandKind::sync_clock},    {"factory-test", PeerCommandKind::factory_test},
        {"motion-test", PeerCommandKind::motion_test}};
    return names;
}

// Digits only, so a sign or a space is refused. Six characters at most keep std::stoi within int:
// 999999 is the largest it sees, and "000080" is still 80. value is overwritten even when the
// number is out of range.
bool whole_number(const std::string& text, int low, int high, int& value) {
    if (text.empty() || text.size() > 6) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = std::stoi(text);
    return value >= low && value <= high;
}

// Counts bytes, not letters. A byte of 0x80 or more fails on either kind of char: signed it is
// negative and so below 0x20, unsigned it is above 0x7E.
bool printable_name(const std::string& name) {
    if (name.empty() || name.size() > OWNER_NAME_LENGTH) return false;
    for (char c : name)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

// count is in bytes, two digits each: for 8 the text must have 16. Both digits are checked before
// std::stoi, which would throw on some bad pairs and accept half of others; "0A" gives 10. On
// false, bytes may hold the pairs read so far.
bool hex_bytes(const std::string& text, std::size_t count, std::vector<std::uint8_t>& bytes) {
    if (text.size() != 2 * count) return false;
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])) || !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
            return false;
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return true;
}

// Reads the walker's address "HOST:PORT".
bool host_and_port(const std::string& text, PeerOptions& options) {
    // The last colon splits, so a host that has colons itself stays whole: "::1:9000" gives "::1"
    // and 9000. The host is stored before the port is checked.
    std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    options.walker_host = text.substr(0, colon);
    return whole_number(text.substr(colon + 1), 1, 65535, options.walker_port);
}

// A cursor over the arguments. It holds a reference, so the vector has to outlive it, and peek and
// take must not be called once done() is true.
class Words {
public:
    explicit Words(const std::vector<std::string>& words) : words_(words) {}
    bool done() const { return at_ >= words_.size(); }
    const std::string& peek() const { return words_[at_]; }
    std::string take() { return words_[at_++]; }
    // The value after an option, or false when it is missing.
    bool value(const std::string& option, std::string& value, std::string& error) {
        if (done()) {
            error = option + " needs a value";
            return false;
        }
        value = take();
        return true;
    }

private:
    const std::vector<std::string>& words_;
    std::size_t at_ = 0;
};

// error must be empty on entry, as an empty error is what counts as success at the end.
bool parse_global(const std::string& option, Words& words, PeerOptions& options, std::string& error) {
    std::string value;
    if (option == "--json") options.json = true;
    else if (option == "--help" || option == "-h") options.help = true;
    else if (option == "--listen") {
        if (!words.value(option, value, error)) return false;
        // Port 0 passes here but not for --walker: it can't be sent to, while a UDP socket bound
        // to 0 gets a free port from the system.
        if (!whole_number(value, 0, 65535, options.listen_port)) error = "--listen wants a UDP port 0–65535, not '" + value + "'";
    } else if (option == "--walker") {
        if (!words.value(option, value, error)) return false;
        if (!host_and_port(value, options)) error = "--walker wants HOST:PORT, not '" + value + "'";
    } else if (option == "--timeout") {
        if (!words.value(option, value, error)) return false;
        if (!whole_number(value, 1, 86400, options.timeout_seconds)) error = "--timeout wants whole seconds 1–86400, not '" + value + "'";
    } else {
        error = "unknown option " + option + " (see --help)";
    }
    return error.empty();
}

// The command's own options and arguments, up to the next command name.
bool parse_command(const std::string& name, Words& words, PeerRequest& request, std::string& error) {
    PeerCommand& command = request.command;
    command.kind = command_names().at(name);
    // Two dashes mark the command's own option. A single dash, as in -h, ends its options and goes
    // back to parse_global, while a --json typed right after send-walk is read as send-walk's own
    // and refused.
    auto next_is_option = [&] { return !words.done() && words.peek().rfind("--", 0) == 0; };
    std::string value;
    switch (command.kind) {
        case PeerCommandKind::register_walker:
            while (next_is_option()) {
                std::string option = words.take();
                if (option != "--owner") return error = "register: unknown option " + option, false;
                if (!words.value("--owner", value, error)) return false;
                if (!printable_name(value)) return error = "--owner wants a name of 1–16 printable characters", false;
                command.owner = value;
            }
            return true;
        case PeerCommandKind::send_walk:
            while (next_is_option()) {
                std::string option = words.take();
                // Both spellings of the pal option fill the same field; when an option is
                // repeated, the last value wins.
                std::string* target = option == "--route"                          ? &request.route
                                      : option == "--pal" || option == "--companion" ? &request.pal
                                                                                     : nullptr;
                if (target == nullptr) return error = "send-walk: unknown option " + option, false;
                if (!words.value(option, value, error)) return false;
                *target = value;
            }
            return true;
        case PeerCommandKind::gift_item: {
            if (words.done()) return error = "gift wants 'item N' or 'special N'", false;
            std::string what = words.take();
            if (what != "item" && what != "special") return error = "gift wants 'item N' or 'special N', not '" + what + "'", false;
            command.kind = what == "item" ? PeerCommandKind::gift_item : PeerCommandKind::gift_special;
            // "gift special 5" passes and "gift item 5" is refused.
            int high = what == "item" ? 3 : 7;
            // done() is tested first, since take() reads the next word without a check.
            if (words.done() || !whole_number(words.take(), 0, high, command.number))
                return error = "gift " + what + " wants a number 0–" + std::to_string(high), false;
            return true;
        }
        case PeerCommandKind::event:
            if (words.done() || !whole_number(words.take(), 0, 127, command.number)) return error = "event wants a number 0–127", false;
            return true;
        case PeerCommandKind::factory_test: {
            command.number = 2;  // a mode that leaves the settings record alone
            // --yes and --mode may come in either order. Without --yes the parse fails with the
            // warning as its message, so the test can't start by a bare command name.
            bool confirmed = false;
            while (next_is_option()) {
                std::string option = words.take();
                if (option == "--yes") {
                    confirmed = true;
                    continue;
                }
                if (option != "--mode") return error = "factory-test: unknown option " + option, false;
                if (!words.value(option, value, error)) return false;
                if (!whole_number(value, 0, 255, command.number)) return error = "--mode wants a number 0–255", false;
            }
            if (!confirmed) error = factory_test_warning() + " Add --yes to run it.";
            return confirmed;
        }
        case PeerCommandKind::motion_test:
            if (words.done() || !hex_bytes(words.take(), 8, command.limits))
                return error = "motion-test wants LIMITS as 16 hexadecimal digits (eight bytes)", false;
            return true;
        // read, return-walk and sync-clock take nothing, so the next word goes back to
        // parse_peer_options: in "read --json" the option is a global one.
        default:
            return true;
    }
}

}  // namespace

bool parse_peer_options(const std::vector<std::string>& arguments, PeerOptions& options, std::string& error) {
    Words words(arguments);
    while (!words.done()) {
        std::string word = words.take();
        if (word.rfind("-", 0) == 0) {
            if (!parse_global(word, words, options, error)) return false;
            continue;
        }
        // A flag, not a request: main lists the routes before it runs the commands, wherever the
        // word stands.
        if (word == "routes") {
            options.list_routes = true;
            continue;
        }
        // This check is also what guarantees that at() in parse_command finds the name.
        if (command_names().count(word) == 0) {
            error = "unknown command '" + word + "' (see --help)";
            return false;
        }
        PeerRequest request;
        if (!parse_command(word, words, request, error)) return false;
        options.commands.push_back(request);
    }
    // --help and routes are enough on their own; global options such as --json are not.
    if (options.commands.empty() && !options.help && !options.list_routes) {
        error = "no command given (see --help)";
        return false;
    }
    return true;
}

// The ranges are typed here by hand, so a change to the checks in parse_command has to be repeated
// in this text. It is a raw string, printed as it stands with its line breaks, and ends at the
// first closing parenthesis followed by a double quote.
std::string peer_usage() {
    return R"(usage: stepwalker-peer [--listen PORT] [--walker HOST:PORT] [--timeout SECONDS] [--json] COMMAND [ARGS] [COMMAND [ARGS]]...

The other side of a walker's infrared link, over UDP: run the walker with
`stepwalker --ir 9000:127.0.0.1:9001` and choose Connect on it for each command.

Options:
  --listen PORT       UDP port this peer listens on (default 9001)
  --walker HOST:PORT  where the walker listens (default 127.0.0.1:9000)
  --timeout SECONDS   how long each command waits for the walker's Connect (default 60)
  --json              one JSON object per command on standard output
  --help              this text

Commands (each waits for one connection; several run one after another):
  register [--owner NAME]   make the walker ours: the content pack's pages, the owner
                            (1-16 characters; default the pack's) and identity, a full reset
  routes                    list the pack's routes and pals (no walker needed)
  send-walk [--route N] [--pal M]
                            stage route N and pal M of the pack (numbers or names, as
                            `routes` lists them; default 1 and 1) and start a walk,
                            setting the walker's clock to this computer's local time
                            (--companion is --pal)
  read                      identity, lifetime steps, watts, the seven-day history,
                            holdings and journal
  return-walk               read as above, then end the walk; prints what it brought back
  gift item N               gift flag N (0-3)
  gift special N            special gift N (0-3; 4-7 also set the four stamps)
  event N                   offer special event N (0-127)
  sync-clock                set the walker's clock to this computer's
  factory-test --yes [--mode M]
                            the factory set-up and self test; the owner, settings and
                            limits are sent back as read (mode 2, the default, writes
                            nothing else; 0 and 3 rewrite the display settings, 3 also
                            resets the walker). The self test erases the walk, the
                            holdings, the journal and the partner history, and leaves
                            the walker on the motion test: `stepwalker --reset` ends it
  motion-test LIMITS        store test limits (16 hex digits) and run the motion test

Messages go to standard error; outcomes to standard output, one line each (or JSON).
Exit status: 0 when every command succeeded, 1 otherwise (the first failure stops the run).
)";
}

/*
 * Runs programs as child processes for the host tests and collects what they leave behind.
 * start_program builds arguments and environment, forks and redirects the output to files;
 * wait_for_program turns the end of the process into one number; run_program joins the two around
 * a temporary folder. The window sessions go the same way, with xvfb-run as the executable and a
 * script as its argument. The rest are small file and text helpers that these steps and the tests
 * share.
 */
#include "program_run.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/test_machine.h"

extern char** environ;

TemporaryFolder::TemporaryFolder() {
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and the
    // real name is known only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "stepwalker-host-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    // An unwritable folder made by a test has to become writable again before it can go.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
        if (entry.is_directory(ignored)) chmod(entry.path().c_str(), 0700);
    // The loop has made each folder accessible before stepping into it, so nested locked folders
    // were opened from the outside in. Removal has to come after that pass.
    std::filesystem::remove_all(path_, ignored);
}

std::string program_path() { return build_path("stepwalker"); }

namespace {

// Starts from a copy of the test's own environment, removes or replaces variables, and returns
// NAME=VALUE strings. The caller must keep them alive while envp points into them.
std::vector<std::string> child_environment(const ProgramRun& run) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        std::size_t equals = text.find('=');
        // Splits at the first equals sign only, so A=b=c keeps the value b=c.
        if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    // No display, and no way for SDL to find a user data folder other than the one given.
    variables.erase("DISPLAY");
    variables.erase("WAYLAND_DISPLAY");
    variables.erase("XDG_DATA_HOME");
    if (run.data_home) variables["XDG_DATA_HOME"] = *run.data_home;
    else variables.erase("HOME");
    // Applied last, so a run can replace anything set above or bring back a variable that was
    // erased; run_session relies on this for HOME.
    for (const auto& [name, value] : run.extra_environment) variables[name] = value;
    std::vector<std::string> result;
    for (const auto& [name, value] : variables) result.push_back(name + "=" + value);
    return result;
}

}  // namespace

int start_program(const ProgramRun& run, const std::string& out_path, const std::string& err_path) {
    std::vector<std::string> arguments = {run.executable.empty() ? program_path() : run.executable};
    arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
    std::vector<std::string> environment = child_environment(run);
    // These hold pointers into the strings of arguments and environment, so neither vector may
    // change from here until exec. Both arrays need the closing null pointer.
    std::vector<char*> argv, envp;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (auto& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
        // Opened before chdir, so relative output paths refer to the caller's folder and not to
        // the run's working directory.
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit skips the exit handlers and stream buffers copied from the test process. Status
        // 126 means the setup failed, 127 below that exec did.
        if (out < 0 || err < 0 || chdir(run.working_directory.c_str()) != 0) _exit(126);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        int input = open("/dev/null", O_RDONLY);
        if (input >= 0) dup2(input, STDIN_FILENO);
        alarm(static_cast<unsigned>(run.time_limit_seconds));  // survives exec: a hung program dies
        // execvpe searches the PATH of the calling process, not the one in envp.
        if (argv[0][0] == '/') execve(argv[0], argv.data(), envp.data());
        else execvpe(argv[0], argv.data(), envp.data());  // a tool found on the PATH
        _exit(127);
    }
    return child;
}

int wait_for_program(int process) {
    int status = 0;
    // A wait interrupted by a signal is resumed. Any other error, such as a process that was
    // already collected, ends the loop with -1.
    while (waitpid(process, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ProgramResult run_program(const ProgramRun& run) {
    // Must outlive both reads below, because its destructor deletes the output files. Using files
    // instead of pipes also means that a program with much output can't block while nobody reads.
    TemporaryFolder output_folder;
    ProgramResult result;
    int process = start_program(run, output_folder / "out", output_folder / "err");
    result.status = wait_for_program(process);
    result.out = read_text_file(output_folder / "out");
    result.err = read_text_file(output_folder / "err");
    return result;
}

// A file that can't be opened gives an empty vector, the same as an empty file; callers that care
// check the size or file_exists.
std::vector<u8> read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string read_text_file(const std::string& path) {
    std::vector<u8> bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

void write_file(const std::string& path, const std::vector<u8>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool file_exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

void copy_open_rom(const std::string& path) { write_file(path, open_rom_image()); }

// Process 41234 gives 100 + 1234 = 1334; the result stays between 100 and 20099.
std::string virtual_display_number() { return std::to_string(100 + getpid() % 20000); }

std::map<std::string, std::string> name_value_lines(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Lines without an equals sign are skipped, and a repeated name keeps its last value.
        std::size_t equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

ProgramResult run_session(const char* script, std::vector<std::string> arguments, const TemporaryFolder& work,
                          const TemporaryFolder& data, const char* screen, int time_limit_seconds) {
    ProgramRun session;
    session.executable = "xvfb-run";
    session.arguments = {"-a", "-n", virtual_display_number(), "-s", screen,
                         std::string(STEPWALKER_SOURCE_DIR) + "/tests/host/" + script};
    for (std::string& argument : arguments) session.arguments.push_back(std::move(argument));
    session.working_directory = work.path();
    session.data_home = data.path();
    session.extra_environment["HOME"] = work / "home";
    session.extra_environment["XDG_CONFIG_HOME"] = work / "home/.config";
    session.time_limit_seconds = time_limit_seconds;
    // The display and audio libraries under SDL keep some allocations to the end of the process
    // (D-Bus, GL drivers unloaded at exit): in sanitizer builds, don't count those as our leaks.
    const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
    // Appends to the caller's options, since this entry replaces the inherited variable:
    // abort_on_error=1 becomes abort_on_error=1:detect_leaks=0, and an unset variable gives just
    // detect_leaks=0.
    session.extra_environment["ASAN_OPTIONS"] =
        std::string(sanitizer_options ? sanitizer_options : "") + (sanitizer_options ? ":" : "") + "detect_leaks=0";
    return run_program(session);
}

ProgramResult run_under_virtual_display(const char* script, const TemporaryFolder& work, const TemporaryFolder& data,
                                        std::vector<std::string> more_arguments, const char* screen,
                                        int time_limit_seconds) {
    std::vector<std::string> arguments = {program_path(), work.path()};
    for (std::string& argument : more_arguments) arguments.push_back(std::move(argument));
    return run_session(script, std::move(arguments), work, data, screen, time_limit_seconds);
}

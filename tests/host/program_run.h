// Running the real program in the host tests: each run gets its own working directory and its
// own user data folder (through XDG_DATA_HOME), no display unless asked, and a time limit.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "device/machine.h"

// A fresh folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

struct ProgramResult {
    int status = -1;  // exit status, or -1 when the program didn't exit normally
    std::string out;
    std::string err;
};

struct ProgramRun {
    std::string executable;                         // empty: the program of this build
    std::vector<std::string> arguments;             // after the executable's name
    std::string working_directory;                  // required
    std::optional<std::string> data_home;           // XDG_DATA_HOME; unset (and HOME unset) when none
    std::map<std::string, std::string> extra_environment;
    int time_limit_seconds = 120;
};

// The program build/stepwalker of this build.
std::string program_path();
// The first X display number xvfb-run should try, different for every test process: two
// window tests that ctest runs side by side would otherwise both pick the same free number
// and one of them would lose its display.
std::string virtual_display_number();

// Starts the program, waits for it and collects its output.
ProgramResult run_program(const ProgramRun& run);

// Starts the program without waiting; standard output and error go to the two files.
int start_program(const ProgramRun& run, const std::string& out_path, const std::string& err_path);
// Waits for a started program and returns its exit status (-1 when it didn't exit normally).
int wait_for_program(int process);

std::vector<u8> read_file(const std::string& path);
std::string read_text_file(const std::string& path);
void write_file(const std::string& path, const std::vector<u8>& bytes);
bool file_exists(const std::string& path);

// ---- window sessions: shell scripts that drive the real window under xvfb-run ----

// NAME=VALUE lines of a session's output.
std::map<std::string, std::string> name_value_lines(const std::string& text);

// Runs tests/host/SCRIPT under xvfb-run with the given arguments, in the work folder, with the
// run's own user data, home, config and pictures folders.
ProgramResult run_session(const char* script, std::vector<std::string> arguments, const TemporaryFolder& work,
                          const TemporaryFolder& data, const char* screen, int time_limit_seconds);

// The script gets the program and the work folder, then `more_arguments`.
ProgramResult run_under_virtual_display(const char* script, const TemporaryFolder& work, const TemporaryFolder& data,
                                        std::vector<std::string> more_arguments = {},
                                        const char* screen = "-screen 0 640x480x24", int time_limit_seconds = 90);

// The generated open ROM, copied to `path`.
void copy_open_rom(const std::string& path);

// The file dialog on Linux desktops: zenity or kdialog, whichever is on the PATH first, started
// with a fixed argument list (never through a shell, so no path or title is ever interpreted).
// Without either program, or without a display, the dialog counts as cancelled.
#include "host/file_dialog.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// A variable that is set but empty counts as no display.
bool display_present() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

std::optional<std::string> find_on_path(const char* program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::string folders = path;
    std::size_t start = 0;
    // For "a:b" (size 3) start goes 0, 2, 4 and the loop ends; stepping past each end guarantees
    // progress even over empty entries.
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(start, end - start);
        // An empty PATH entry conventionally means the current folder; skipping it keeps a program
        // lying there from being started.
        if (!folder.empty()) {
            std::string candidate = folder + "/" + program;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::string space_separated(const std::string& patterns) {
    std::string result = patterns;
    for (char& c : result)
        if (c == ';') c = ' ';
    // "*.*" means every file here, as "*" does on the desktop.
    return result == "*.*" ? "*" : result;
}

std::vector<std::string> zenity_arguments(const std::string& program, const std::string& title,
                                          const std::vector<FileFilter>& filters, FileChoice choice) {
    std::vector<std::string> arguments = {program, "--file-selection", "--title=" + title};
    if (choice == FileChoice::existing_or_new) arguments.push_back("--save");
    for (const FileFilter& filter : filters)
        arguments.push_back("--file-filter=" + filter.label + " | " + space_separated(filter.patterns));
    return arguments;
}

std::vector<std::string> kdialog_arguments(const std::string& program, const std::string& title,
                                           const std::vector<FileFilter>& filters, FileChoice choice) {
    std::string filter_text;
    for (const FileFilter& filter : filters) {
        if (!filter_text.empty()) filter_text += "\n";
        filter_text += space_separated(filter.patterns) + "|" + filter.label;
    }
    const char* mode = choice == FileChoice::existing_or_new ? "--getsavefilename" : "--getopenfilename";
    return {program, "--title", title, mode, ".", filter_text};
}

// Runs the program with its arguments and returns what it printed, when it ended with status 0.
std::optional<std::string> run_and_read_output(const std::vector<std::string>& arguments) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return std::nullopt;
    std::vector<char*> argv;
    // The pointers borrow from arguments, which must stay unchanged until execv. The array is
    // built before fork because the child of a process with several threads should not allocate
    // memory.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child < 0) {
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        return std::nullopt;
    }
    if (child == 0) {
        dup2(pipe_ends[1], STDOUT_FILENO);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit leaves out the parent's exit handlers and buffered
        // output, and the nonzero status makes the parent return nothing.
        _exit(127);
    }
    // The parent's copy of the write end has to go, or read would never report end of file after
    // the child exits.
    close(pipe_ends[1]);
    std::string output;
    char chunk[512];
    for (;;) {
        // The output is drained before waitpid: a child blocked on a full pipe would never exit.
        // The caller is held here until the dialog closes.
        ssize_t count = read(pipe_ends[0], chunk, sizeof chunk);
        if (count > 0) output.append(chunk, static_cast<std::size_t>(count));
        else if (count == 0 || errno != EINTR) break;
    }
    close(pipe_ends[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A cancelled dialog ends with a nonzero status, so it gives nothing, just like a program that
    // failed or was killed by a signal.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    if (output.empty()) return std::nullopt;
    return output;
}

}  // namespace

std::optional<std::string> ask_for_file(const std::string& title, const std::vector<FileFilter>& filters,
                                        FileChoice choice) {
    if (!display_present()) return std::nullopt;
    // zenity is preferred wherever it stands on the PATH. Once it is found its answer is final: a
    // cancelled or failed run doesn't go on to kdialog.
    if (auto zenity = find_on_path("zenity")) return run_and_read_output(zenity_arguments(*zenity, title, filters, choice));
    if (auto kdialog = find_on_path("kdialog"))
        return run_and_read_output(kdialog_arguments(*kdialog, title, filters, choice));
    return std::nullopt;
}

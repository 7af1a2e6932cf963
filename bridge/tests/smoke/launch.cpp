/*
 * Runs a program as a child process for the smoke tests and looks at it from outside: its files,
 * its wait status and its X windows. The constructor builds arguments and environment and spawns;
 * await() and stop() poll and keep the wait status in status_, which marks the child as reaped, so
 * its pid is not signalled again. reap_the_rest() then clears what the program left behind, and
 * the destructor does both for a test that stopped early. The window functions need just a pid and
 * open a display connection of their own for each call.
 */
#include "bridge/tests/smoke/launch.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace bridge_smoke
{
namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto poll_interval = std::chrono::milliseconds(50);

std::string read_file(const fs::path& path)
{
    // A missing file gives an empty string, which lets callers poll for a file the program has not
    // made yet.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The process environment with the user's folders and logging replaced.
std::vector<std::string> child_environment(const fs::path& home)
{
    const std::vector<std::pair<std::string, std::string>> replaced = {
        {"HOME", home.string()},
        {"XDG_CONFIG_HOME", (home / "config").string()},
        {"XDG_STATE_HOME", (home / "state").string()},
        {"XDG_DATA_HOME", (home / "data").string()},
        {"XDG_CACHE_HOME", (home / "cache").string()},
        // The pages' requests are logged at debug level by the window layer.
        {"VESSIK_LOG", "info,bridge::platform=debug"},
        {"NO_COLOR", "1"},
    };
    std::vector<std::string> environment;
    // Inherited entries are dropped before the replacements are added: with two HOME entries, a
    // lookup could find the user's own first. "HOME=/x" is compared by the name before its first
    // '='.
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool kept = true;
        for (const auto& [key, value] : replaced)
            kept = kept && name != key;
        if (kept)
            environment.push_back(text);
    }
    for (const auto& [key, value] : replaced)
        environment.push_back(key + "=" + value);
    return environment;
}

} // namespace

fs::path program_from(const char* variable)
{
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0')
    {
        ADD_FAILURE() << variable << " names no program; CTest sets it";
        return {};
    }
    return value;
}

Launch::Launch(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& home,
               Output output)
    : home_(home)
{
    // Helpers of the program whose parent ends come to this process, which reaps them.
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
        ADD_FAILURE() << "cannot become a subreaper";
    // argv and envp point into the strings' own buffers, so both string vectors must stay
    // unchanged and alive until posix_spawn returns. Each pointer list ends with a null.
    std::vector<std::string> argument_texts{program.string()};
    argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : argument_texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = child_environment(home);
    std::vector<char*> envp;
    for (std::string& text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipe_ends[2] = {-1, -1};
    if (output == Output::closed_pipe)
    {
        // Close-on-exec keeps the child from inheriting the reading end, which would hold the pipe
        // open; dup2 makes a standard output without that flag.
        if (::pipe2(pipe_ends, O_CLOEXEC) != 0)
            ADD_FAILURE() << "cannot make a pipe: " << std::strerror(errno);
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    }
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (home / "stdout.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn gives the error number as its result, so errno is not read here. argv[0] is
    // taken as a path, with no search in PATH.
    const int failed = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Nobody reads: the program's first write to its standard output meets a closed pipe.
    for (int end : pipe_ends)
        if (end >= 0)
            ::close(end);
    if (failed != 0)
    {
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(failed);
        pid_ = -1;
    }
}

Launch::~Launch()
{
    // A recorded status means that the pid is already reaped and may belong to another process by
    // now, so it is left alone.
    if (pid_ > 0 && !status_)
    {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    reap_the_rest(std::chrono::seconds(5));
}

std::optional<fs::path> Launch::log_file() const
{
    std::error_code error;
    const fs::path state = home_ / "state";
    // Before the program makes the folder, the iterator sets `error` and the loop does not run.
    // Incrementing with an error code keeps a folder that vanishes in mid-walk from throwing.
    for (fs::recursive_directory_iterator it(state, error), end; !error && it != end; it.increment(error))
        if (it->path().filename().string().starts_with("vessik-") && it->path().extension() == ".log")
            return it->path();
    return std::nullopt;
}

std::string Launch::log_text() const
{
    const std::optional<fs::path> file = log_file();
    return file ? read_file(*file) : std::string();
}

std::string Launch::standard_output() const
{
    return read_file(home_ / "stdout.txt");
}

bool Launch::await(const std::function<bool()>& done, std::chrono::seconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline)
    {
        if (done())
            return true;
        int status = 0;
        if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_)
            status_ = status;
        // The program may have met the condition between the check above and its end, so the
        // answer comes from a fresh check.
        if (status_)
            return done();
        std::this_thread::sleep_for(poll_interval);
    }
    return false;
}

// Signal 0 sends nothing, so stop(0) just waits for a program that ends by itself. After the limit
// the child is left running for a later call or the destructor. Once the status is known, further
// calls return it at once.
std::optional<int> Launch::stop(int signal, std::chrono::seconds limit)
{
    if (!status_)
        ::kill(pid_, signal);
    const auto deadline = Clock::now() + limit;
    while (!status_ && Clock::now() < deadline)
    {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_)
            status_ = status;
        else
            std::this_thread::sleep_for(poll_interval);
    }
    return status_;
}

// Waits for any child of the test process, the program itself included, and drops the statuses:
// call stop() first when the status matters, and have no other Launch running. An empty result
// from the first loop means that everything ended within the limit.
std::vector<pid_t> Launch::reap_the_rest(std::chrono::seconds limit)
{
    const auto deadline = Clock::now() + limit;
    for (;;)
    {
        int status = 0;
        const pid_t reaped = ::waitpid(-1, &status, WNOHANG);
        if (reaped > 0)
            continue;
        // Zero from waitpid means that children exist but still run; ECHILD means that none are
        // left.
        if (reaped < 0 && errno == ECHILD)
            return {};
        if (Clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(poll_interval);
    }
    // Children still running: named, then ended.
    std::vector<pid_t> left;
    std::error_code error;
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = read_file(it->path() / "stat");
        // The line reads "pid (name) state parent ...", and the name may hold spaces and brackets,
        // so the last ')' ends it. From "412 (a) b) S 77" the text after it gives state S and
        // parent 77. A process that has just gone gives an empty text and is skipped.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        fields >> state >> parent;
        if (parent == ::getpid())
            left.push_back(static_cast<pid_t>(std::stol(name)));
    }
    for (pid_t pid : left)
    {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    return left;
}

namespace
{

// The process that made `window`, as its toolkit recorded it; -1 when it recorded none.
pid_t window_pid(Display* display, Window window, Atom net_pid)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* value = nullptr;
    pid_t pid = -1;
    if (XGetWindowProperty(display, window, net_pid, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &value) == Success &&
        value != nullptr)
    {
        // Xlib hands 32-bit items over as unsigned longs, eight bytes each on 64-bit Linux, hence
        // the cast.
        if (format == 32 && items == 1)
            pid = static_cast<pid_t>(*reinterpret_cast<const unsigned long*>(value));
        XFree(value);
    }
    return pid;
}

// A window listed by the scan may be destroyed before it is asked about (the window tests share the display):
// the call then fails and the window is skipped. Xlib's own handler would end the test process at once, while
// the launched program went on holding CTest's output pipe until the test's time-out.
int ignore_x_error(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

namespace
{

// The first mapped top-level window of process `pid`; 0 when it has none.
Window window_of(Display* display, pid_t pid)
{
    const Atom net_pid = XInternAtom(display, "_NET_WM_PID", False);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    // With no window manager to put frames around them, the program's windows are direct children
    // of the root. They come from bottom to top, so the lowest match wins.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count && found == 0; ++i)
        {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable && window_pid(display, children[i], net_pid) == pid)
                found = children[i];
        }
        if (children != nullptr)
            XFree(children);
    }
    return found;
}

} // namespace

bool press_control_key(pid_t pid, const char* key)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    // The handler is one for the whole process, so the earlier one is put back at the end.
    const auto previous_handler = XSetErrorHandler(ignore_x_error);
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    const Window window = window_of(display, pid);
    const bool pressed =
        window != 0 && XTestQueryExtension(display, &event_base, &error_base, &major, &minor);
    if (pressed)
    {
        // No window manager runs on the tests' display: the test gives the focus itself.
        XRaiseWindow(display, window);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        // Makes the server handle the focus request, and report an error for a window gone
        // meanwhile, before keys are faked.
        XSync(display, False);
        const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
        const KeyCode pressed_key = XKeysymToKeycode(display, XStringToKeysym(key));
        XTestFakeKeyEvent(display, control, True, CurrentTime);
        XTestFakeKeyEvent(display, pressed_key, True, CurrentTime);
        XTestFakeKeyEvent(display, pressed_key, False, CurrentTime);
        XTestFakeKeyEvent(display, control, False, CurrentTime);
        XSync(display, False);
    }
    // Closing syncs with the server once more, and late errors still have to meet the ignoring
    // handler, so the earlier one is restored only afterwards.
    XCloseDisplay(display);
    XSetErrorHandler(previous_handler);
    return pressed;
}

std::vector<std::string> window_titles(pid_t pid)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {};
    const auto previous_handler = XSetErrorHandler(ignore_x_error);
    const Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom net_pid = XInternAtom(display, "_NET_WM_PID", False);
    std::vector<std::string> titles;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
                attributes.map_state != IsViewable || window_pid(display, children[i], net_pid) != pid)
                continue;
            Atom type = 0;
            int format = 0;
            unsigned long items = 0;
            unsigned long after = 0;
            unsigned char* value = nullptr;
            // The length is in 32-bit units: 1024 of them let 4096 bytes of title through. `items`
            // counts bytes here, since UTF-8 text has format 8. A window without the property adds
            // no title.
            if (XGetWindowProperty(display, children[i], net_name, 0, 1024, False, utf8, &type, &format,
                                   &items, &after, &value) == Success &&
                value != nullptr)
            {
                titles.emplace_back(reinterpret_cast<const char*>(value), items);
                XFree(value);
            }
        }
        if (children != nullptr)
            XFree(children);
    }
    XCloseDisplay(display);
    XSetErrorHandler(previous_handler);
    return titles;
}

// Keeps the order and repeats of the text, which lets the tests count how often a line was logged.
// An empty `part` matches each line.
std::vector<std::string> lines_with(const std::string& text, const std::string& part)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos)
            lines.push_back(line);
    return lines;
}

} // namespace bridge_smoke

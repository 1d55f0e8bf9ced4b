// Measures a windowed program on an X display the way a player meets it: the time from
// its start to the first frame that is not blank on the screen, its share of one core
// while it sits still, and its peak resident memory. A measurement, never a test.
//
// usage: window_probe [--settle S] [--seconds S] [--click X,Y] -- COMMAND ARGS...
// The display is $DISPLAY. With --click, a second CPU figure follows after a click at
// X,Y (given with xdotool) and a settle.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), {});
    auto close = s.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(s.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

long peakKiB(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(f, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Blank: nearly every sampled pixel of the root window has the colour of the first one.
bool blank(Display* d) {
    Window root = DefaultRootWindow(d);
    XWindowAttributes a;
    XGetWindowAttributes(d, root, &a);
    XImage* img = XGetImage(d, root, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!img) return true;
    unsigned long first = XGetPixel(img, 0, 0);
    long differ = 0, samples = 0;
    for (int y = 0; y < a.height; y += 8)
        for (int x = 0; x < a.width; x += 8, ++samples) differ += XGetPixel(img, x, y) != first;
    XDestroyImage(img);
    return differ < samples / 4;
}

double cpuShare(pid_t pid, double seconds) {
    double c0 = cpuSeconds(pid);
    auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    return 100.0 * (cpuSeconds(pid) - c0) / wall;
}

}  // namespace

int main(int argc, char** argv) {
    double settle = 3, seconds = 10;
    std::string click;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        std::string a = argv[i];
        if (a == "--settle" && i + 1 < argc) settle = std::atof(argv[++i]);
        else if (a == "--seconds" && i + 1 < argc) seconds = std::atof(argv[++i]);
        else if (a == "--click" && i + 1 < argc) click = argv[++i];
        else {
            std::fprintf(stderr, "window_probe: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    if (i + 1 >= argc) {
        std::fprintf(stderr, "usage: window_probe [--settle S] [--seconds S] [--click X,Y] -- COMMAND...\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "window_probe: cannot open the display\n");
        return 2;
    }
    if (!blank(d)) {
        std::fprintf(stderr, "window_probe: the screen is not blank before the start\n");
        return 2;
    }
    auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[i + 1], argv + i + 1);
        _exit(127);
    }
    double first = -1;
    while (std::chrono::duration<double>(Clock::now() - start).count() < 20) {
        if (!blank(d)) {
            first = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::printf("first_frame_s %.3f\n", first);
    std::fflush(stdout);
    if (first >= 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(settle));
        std::printf("cpu_idle_percent %.2f\n", cpuShare(pid, seconds));
        std::fflush(stdout);
        if (!click.empty()) {
            auto comma = click.find(',');
            std::string cmd = "xdotool mousemove " + click.substr(0, comma) + " " + click.substr(comma + 1) + " click 1";
            if (std::system(cmd.c_str()) == 0) {
                std::this_thread::sleep_for(std::chrono::duration<double>(settle));
                std::printf("cpu_after_click_percent %.2f\n", cpuShare(pid, seconds));
            }
        }
    }
    std::printf("peak_rss_mib %.1f\n", double(peakKiB(pid)) / 1024);
    kill(pid, SIGTERM);
    for (int n = 0; n < 50 && waitpid(pid, nullptr, WNOHANG) == 0; ++n)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(d);
    return first >= 0 ? 0 : 1;
}

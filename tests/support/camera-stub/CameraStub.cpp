// A stand-in for the virtual camera program, for the registration check's tests.
//   --register      appends its arguments (one a line) to $MIREL_STUB_ARGUMENTS, then writes the
//                   registration record and the autostart entry naming itself
//   --hold-lock     holds the running instance's lock, prints "locked" and waits to be stopped
//   anything else   appends its arguments and ends
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <limits.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string env (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? value : "";
}

bool writeFile (const std::string& path, const std::string& text)
{
    FILE* file = std::fopen (path.c_str(), "w");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite (text.data(), 1, text.size(), file) == text.size();
    return std::fclose (file) == 0 && written;
}
} // namespace

int main (int argc, char** argv)
{
    if (const auto record = env ("MIREL_STUB_ARGUMENTS"); ! record.empty())
    {
        if (FILE* file = std::fopen (record.c_str(), "a"))
        {
            for (int i = 1; i < argc; ++i)
                std::fprintf (file, "%s\n", argv[i]);
            std::fclose (file);
        }
    }
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--hold-lock")
    {
        const auto path = env ("XDG_RUNTIME_DIR") + "/mirel-camera.lock";
        const int fd = ::open (path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 || ::flock (fd, LOCK_EX) != 0)
            return 1;
        const auto pid = std::to_string (::getpid()) + "\n";
        if (::ftruncate (fd, 0) != 0 || ::write (fd, pid.data(), pid.size()) < 0)
            return 1;
        std::printf ("locked\n");
        std::fflush (stdout);
        for (;;)
            ::pause();
    }
    if (mode == "--register")
    {
        char self[PATH_MAX] = {};
        if (::readlink ("/proc/self/exe", self, sizeof (self) - 1) <= 0)
            return 1;
        const auto config = env ("XDG_CONFIG_HOME");
        const auto entry = config + "/autostart/mirel-camera.desktop";
        ::mkdir ((config + "/autostart").c_str(), 0700);
        ::mkdir ((config + "/Mirel Studio").c_str(), 0700);
        const bool ok = writeFile (config + "/Mirel Studio/mirel-camera.json",
                                   "{\"version\": 1, \"program\": \"" + std::string (self) + "\", \"autostart\": \"" + entry + "\"}\n")
                        && writeFile (entry, "[Desktop Entry]\nType=Application\nName=Mirel Camera\nExec=\"" + std::string (self)
                                                 + "\"\nNoDisplay=true\n");
        return ok ? 0 : 1;
    }
    return 0;
}

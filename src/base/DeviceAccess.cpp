/*
 * Finds the serial and parallel devices present by globbing fixed patterns under a root, and
 * builds the texts for --list-ports and for a failed open. traitsOf gives each kind its patterns,
 * fallback group, spec prefix and plural. presentDevices feeds both portListText and the hint for
 * a missing device, while the other hints of openFailureText depend only on the error number.
 */
#include "base/DeviceAccess.h"

#include <cstring>
#include <filesystem>

#include <glob.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct KindTraits {
    std::vector<const char *> patterns; // under the root
    const char *group;                  // Debian's group for such devices
    const char *spec;                   // the --port prefix that opens one
    const char *plural;
};

const KindTraits &traitsOf(DeviceKind kind)
{
    // Patterns are globbed in this order, so by-id names are listed before the plain device nodes.
    static const KindTraits serial{{"/serial/by-id/*", "/ttyUSB*", "/ttyACM*"}, "dialout", "serial:", "serial lines"};
    static const KindTraits parallel{{"/parport*"}, "lp", "ppdev:", "parallel ports"};
    return kind == DeviceKind::Serial ? serial : parallel;
}

std::vector<std::string> matches(const std::string &pattern)
{
    glob_t found{};
    std::vector<std::string> paths;
    // Any nonzero result, no match included, leaves the list empty; globfree runs either way on
    // the zeroed structure.
    if (::glob(pattern.c_str(), 0, nullptr, &found) == 0)
        paths.assign(found.gl_pathv, found.gl_pathv + found.gl_pathc);
    ::globfree(&found);
    return paths;
}

std::string withTarget(const std::string &path)
{
    std::error_code error;
    // A plain path comes back unchanged, as does a link whose target cannot be resolved; a
    // resolved link reads, for instance, "/dev/serial/by-id/usb-X (/dev/ttyUSB0)".
    if (!std::filesystem::is_symlink(path, error))
        return path;
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    return error ? path : path + " (" + target.string() + ")";
}

std::string groupOf(const std::string &device, DeviceKind kind)
{
    struct stat status {};
    // The group comes from the device's own owner, falling back to the kind's usual group when
    // stat or the group lookup fails, as for a missing device.
    if (::stat(device.c_str(), &status) == 0)
        if (const group *owner = ::getgrgid(status.st_gid))
            return owner->gr_name;
    return traitsOf(kind).group;
}

std::string userName()
{
    if (const passwd *user = ::getpwuid(::getuid()))
        return user->pw_name;
    // An unknown user leaves the literal "$USER" in the suggested command, for the shell to
    // expand.
    return "$USER";
}

std::string joined(const std::vector<std::string> &items)
{
    std::string text;
    for (const std::string &item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

std::string hintFor(const std::string &device, int error, DeviceKind kind)
{
    // Only a refusal, a busy device and a missing device get a hint; any other error number gets
    // none.
    if (error == EACCES) {
        const std::string group = groupOf(device, kind);
        return "; it belongs to group " + group + ": run sudo usermod -aG " + group + " " + userName()
               + ", then log in again";
    }
    if (error == EBUSY)
        return "; another program holds it for itself";
    if (error != ENOENT)
        return {};
    const std::vector<std::string> present = presentDevices(kind);
    const std::string plural = traitsOf(kind).plural;
    return present.empty() ? "; no " + plural + " are present" : "; " + plural + " present: " + joined(present);
}

} // namespace

std::vector<std::string> presentDevices(DeviceKind kind, const std::string &root)
{
    std::vector<std::string> devices;
    for (const char *pattern : traitsOf(kind).patterns)
        for (const std::string &path : matches(root + pattern))
            devices.push_back(withTarget(path));
    return devices;
}

std::string openFailureText(const std::string &device, int error, DeviceKind kind)
{
    return "cannot open " + device + ": " + std::strerror(error) + hintFor(device, error, kind);
}

std::string portListText(const std::string &root)
{
    std::string text;
    for (const DeviceKind kind : {DeviceKind::Parallel, DeviceKind::Serial})
        for (const std::string &device : presentDevices(kind, root))
            text += traitsOf(kind).spec + device + '\n';
    // Parallel ports are listed before serial lines, each prefixed with the spec that opens it.
    return text.empty() ? "no parallel port or serial line is present\n" : text;
}

// What the desktop queries ask of the system: the kernel release, the network interfaces
// and the scheduling niceness.
#include "os/Process.h"

#include <cerrno>
#include <cstdio>

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/resource.h>
#include <sys/utsname.h>

bool Process_KernelVersion(int& major, int& minor)
{
    utsname name{};
    if (uname(&name) != 0) return false;
    int a = 0, b = 0;
    if (std::sscanf(name.release, "%d.%d", &a, &b) != 2) return false;
    major = a;
    minor = b;
    return true;
}

bool Process_NetworkInterfaceUp()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    for (ifaddrs* at = list; at && !up; at = at->ifa_next)
        up = at->ifa_addr && (at->ifa_flags & IFF_UP) && (at->ifa_flags & IFF_RUNNING) &&
             !(at->ifa_flags & IFF_LOOPBACK);
    freeifaddrs(list);
    return up;
}

int Process_GetNiceness()
{
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, 0);
    return errno == 0 ? now : 0;
}

int Process_SetNiceness(int niceness)
{
    if (niceness > 19) niceness = 19;
    if (niceness < -20) niceness = -20;
    // The limit says how far below 20 the niceness may go without privileges.
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const int floor = 20 - static_cast<int>(limit.rlim_cur);
        if (niceness < floor && floor <= 19) niceness = floor;
    }
    const int now = Process_GetNiceness();
    for (int ask = niceness; ask <= 19; ++ask) {
        if (setpriority(PRIO_PROCESS, 0, ask) == 0) break;
        // Lowering the niceness further than allowed is refused: try the next one up, but
        // never end less favoured than before.
        if (ask >= now) break;
    }
    return Process_GetNiceness();
}

// Preloaded into a program under measurement (LD_PRELOAD): the first time the program puts a
// painted frame on screen, the probe writes the monotonic clock (nanoseconds, 8 bytes) to the
// descriptor named by VORPA_FIRST_PAINT_FD. Qt Widgets hands every frame to
// QBackingStore::flush, a call into Qt GUI that goes through the dynamic linker and so can be
// taken over here; the real function runs first. With VORPA_FIRST_PAINT_EXIT set the program
// ends right there (for counting its instructions up to that point under callgrind).

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace {

using Flush = void (*)(void*, const void*, void*, const void*);

std::atomic<bool> reported{false};

void reportFirstPaint() {
    if (reported.exchange(true)) {
        return;
    }
    const char* fdText = std::getenv("VORPA_FIRST_PAINT_FD");
    if (fdText == nullptr) {
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::int64_t ns = std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
    const int fd = std::atoi(fdText);
    [[maybe_unused]] const ssize_t written = ::write(fd, &ns, sizeof ns);
    ::close(fd);
}

}  // namespace

// QBackingStore::flush(const QRegion&, QWindow*, const QPoint&): `this` comes first.
extern "C" void vorpaProbeFlush(
    void* self, const void* region, void* window,
    const void* offset) __asm__("_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint");

extern "C" void vorpaProbeFlush(void* self, const void* region, void* window, const void* offset) {
    static const auto real = reinterpret_cast<Flush>(
        dlsym(RTLD_NEXT, "_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint"));
    if (real != nullptr) {
        real(self, region, window, offset);
    }
    reportFirstPaint();
    if (std::getenv("VORPA_FIRST_PAINT_EXIT") != nullptr) {
        ::_exit(0);
    }
}

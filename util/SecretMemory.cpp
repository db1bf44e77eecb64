#include "util/SecretMemory.h"

#include <string.h>
#include <sys/prctl.h>

namespace vorpa {

void wipe(std::string& text) {
    // Growing to the capacity never reallocates; the bytes past the old size become zeros too.
    text.resize(text.capacity());
    explicit_bzero(text.data(), text.size());
    text.clear();
}

void keepOutOfCoreDumps() {
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace vorpa

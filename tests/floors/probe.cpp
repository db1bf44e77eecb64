// Compiled with one floor's include root alone; the header comes from the build
// (FLOOR_PROBE_HEADER).
#include FLOOR_PROBE_HEADER

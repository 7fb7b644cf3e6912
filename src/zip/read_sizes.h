// How much of a file the readers hold at once. The fuzzing build makes them small, so that small
// inputs reach the seams between chunks.
#pragma once

#include <cstddef>

namespace zizo {

#ifdef ZIZO_SMALL_LIMITS
inline constexpr size_t kSalvageChunk = 4u << 10;
inline constexpr size_t kScanBufferSize = 8u << 10;
#else
// How much of an entry's data is read or inflated at once.
inline constexpr size_t kSalvageChunk = 256u << 10;
// How much of the file a scan holds at once.
inline constexpr size_t kScanBufferSize = 512u << 10;
#endif

}  // namespace zizo

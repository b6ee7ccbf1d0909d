// zlib streams made and unmade with zlib itself, independent of the readers
// and writers under test.
#pragma once

#include <cstddef>

#include "tests/support/bytes.h"

namespace oc_test {

// plain as one zlib stream at level (0-9) with a window of 2^windowBits
// bytes (9-15); the defaults give what compress2 gives. Throws
// std::runtime_error when zlib refuses.
Bytes Deflate(const Bytes& plain, int level = 6, int windowBits = 15);

// The zlib stream packed inflated into at most size bytes; empty when it
// does not inflate whole.
Bytes Inflate(const Bytes& packed, std::size_t size);

}  // namespace oc_test

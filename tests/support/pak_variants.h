// Every pak version with every packing it has: version 0 stores only,
// versions 1 to 4 store or pack their entries.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace oc_test {

struct PakVariant {
  std::uint32_t version;
  bool packed;
};

inline constexpr PakVariant kPakVariants[] = {{0, false}, {1, false}, {1, true},  {2, false}, {2, true},
                                              {3, false}, {3, true},  {4, false}, {4, true}};

// "version 3 packed", for traces and messages.
std::string Describe(const PakVariant& variant);

// "Version3Packed" ("Version0" for the version that only stores), for the
// names of parameterised tests.
std::string TestName(const PakVariant& variant);

// How a parameterised test names its case in messages.
void PrintTo(const PakVariant& variant, std::ostream* out);

}  // namespace oc_test

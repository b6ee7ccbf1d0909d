// Names of the pak version × packing cases.
#include "tests/support/pak_variants.h"

#include <ostream>

namespace oc_test {

std::string Describe(const PakVariant& variant) {
  // {3, true} gives "version 3 packed".
  return "version " + std::to_string(variant.version) + (variant.packed ? " packed" : " stored");
}

std::string TestName(const PakVariant& variant) {
  const std::string name = "Version" + std::to_string(variant.version);
  // Version 0 only stores, so it gets no packing suffix; {2, false} gives "Version2Stored".
  if (variant.version == 0) return name;
  return name + (variant.packed ? "Packed" : "Stored");
}
void PrintTo(const PakVariant& variant, std::ostream* out) { *out << Describe(variant); }

}  // namespace oc_test

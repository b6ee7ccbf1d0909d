# Turns files into one C++ source of byte arrays, so an executable carries
# them (the pages of pak serve). Run as a script:
#   cmake -DOUTPUT=out.cpp -DBASE=dir -DFILES=a.html,b.js -P embed_files.cmake
# Bytes, not string literals: narrow literals are compiled to code page 932.
string(REPLACE "," ";" FILES "${FILES}")
set(body "")
set(table "")
set(count 0)
foreach(name IN LISTS FILES)
  file(READ ${BASE}/${name} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
  string(APPEND body "const unsigned char kFile${count}[] = {\n${bytes}0};\n")
  string(APPEND table "    {\"/${name}\", kFile${count}, ${size}},\n")
  math(EXPR count "${count} + 1")
endforeach()
file(WRITE ${OUTPUT}.tmp "// Generated from the files of the page by cmake/embed_files.cmake.
#include \"tools/page_assets.h\"

namespace paktool {
namespace {
${body}}  // namespace

const std::vector<PageAsset>& PageAssets() {
  static const std::vector<PageAsset> assets = {
${table}  };
  return assets;
}

}  // namespace paktool
")
# Unchanged output keeps its time stamp, so nothing rebuilds.
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)

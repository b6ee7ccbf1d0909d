# oc_fuzz_instrument(TARGET): in a fuzz build, the code under test carries the
# coverage counters that guide libFuzzer (the project's own code only, see
# fuzz/coverage_ignorelist.txt) and the sanitizers' checks. Each folder calls
# it for the libraries it defines.
set(OC_FUZZ_COVERAGE_IGNORELIST -fsanitize-coverage-ignorelist=${CMAKE_CURRENT_LIST_DIR}/../fuzz/coverage_ignorelist.txt)
function(oc_fuzz_instrument target)
  if(OC_BUILD_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined ${OC_FUZZ_COVERAGE_IGNORELIST})
  endif()
endfunction()

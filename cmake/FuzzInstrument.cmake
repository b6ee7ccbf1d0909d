# oc_fuzz_instrument(TARGET): in a fuzz build, the code under test carries the
# coverage counters that guide libFuzzer and the sanitizers' checks. Each
# folder calls it for the libraries it defines.
function(oc_fuzz_instrument target)
  if(OC_BUILD_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
  endif()
endfunction()

# Sanitizer and fuzzing builds. Included before any target is defined, so the flags reach all of
# our libraries, programs and tests.
option(PLATTERO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(PLATTERO_FUZZ "Build the libFuzzer binaries in fuzz/ (needs clang++; implies the sanitizers)" OFF)

set(PLATTERO_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)

if(PLATTERO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PLATTERO_FUZZ needs clang++: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # Coverage feedback from all code; only the fuzzer binaries link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link ${PLATTERO_SANITIZER_FLAGS})
  add_link_options(${PLATTERO_SANITIZER_FLAGS})
elseif(PLATTERO_SANITIZE)
  add_compile_options(${PLATTERO_SANITIZER_FLAGS})
  add_link_options(${PLATTERO_SANITIZER_FLAGS})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC's flow analysis loses track under ASan and warns about libstdc++'s <regex> and
    # <functional>; the normal build keeps this warning.
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()

# Instrumented builds.
#
# MERO3K_SANITIZE: every target, the tests included, is built with
# AddressSanitizer and UndefinedBehaviorSanitizer, with the check of
# floating-point to integer conversions that GCC leaves out of "undefined";
# the first report ends the process, so a finding fails its test.
#
# MERO3K_FUZZ: clang with libFuzzer; the project's code is instrumented for
# coverage and both sanitizers, and the fuzz targets under fuzz/ are built.

if(MERO3K_SANITIZE OR MERO3K_FUZZ)
  set(mero3k_sanitizer_flags -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
  add_compile_options(${mero3k_sanitizer_flags} -g)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

if(MERO3K_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "MERO3K_FUZZ needs clang (libFuzzer): configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Compiler settings for every target of the project, in one place.
# No fast-math anywhere: the engine relies on NaN and infinity checks.
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# GCC marks some template statics STB_GNU_UNIQUE, which keeps a shared
# library mapped after dlclose: a host that rescans or reloads plug-ins would
# keep the old copy resident. Plain weak symbols let the library unload.
# (An ELF feature: the Windows build has no such symbols.)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT WIN32)
  add_compile_options(-fno-gnu-unique)
endif()

# The sanitizer build (its own build folder, clang 19): every target, JUCE
# included, compiled with AddressSanitizer and UndefinedBehaviorSanitizer and
# with libFuzzer's coverage hooks, so that the test programs and the fuzz
# targets in tests/fuzz share one sanitized copy of the shared code and of the
# host library. -O1 keeps its JUCE build short; any report stops the program.
option(VELVET_SANITIZERS "Build with AddressSanitizer, UBSan and fuzzing hooks (clang)" OFF)
if(VELVET_SANITIZERS)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VELVET_SANITIZERS needs clang (configure with CXX=clang++-19 CC=clang-19)")
  endif()
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -gline-tables-only -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -gline-tables-only -DNDEBUG")
  # UBSan's reports stay recoverable in the code so that its suppression file
  # can hold an understood report from the framework; the test environment's
  # halt_on_error makes every other report fatal.
  add_compile_options(-fsanitize=address,undefined
                      -fsanitize=fuzzer-no-link -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # ThreadSanitizer cannot share a program with AddressSanitizer.
  set(VELVET_TSAN_TESTS OFF CACHE BOOL "" FORCE)
endif()

# Windows: every program and the plug-in DLL carry their own C and C++
# runtime, so they need nothing but Windows' own DLLs. -static also makes
# Debian's JUCE's plain -lz pick the static zlib; with the import library
# beside it, the linker would find zlib twice.
if(MINGW)
  add_link_options(-static)
  set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
endif()

# Bit-exact DSP: no fused multiply-add contraction in the plain DSP units.
set(VELVET_EXACT_FP_FLAGS -ffp-contract=off)

# Where the test programs find the built VST3 bundle.
set(VELVET_PLUGIN_NAME "Velmor Astrane Zarel Master")

# Debian's hardening flags for the Linux release (not the sanitizer build).
include(${CMAKE_CURRENT_LIST_DIR}/Hardening.cmake)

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
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fno-gnu-unique)
endif()

# Bit-exact DSP: no fused multiply-add contraction in the plain DSP units.
set(VELVET_EXACT_FP_FLAGS -ffp-contract=off)

# Where the test programs find the built VST3 bundle.
set(VELVET_PLUGIN_NAME "Velmor Astrane Zarel Master")

# The Linux release is hardened the way Debian builds its own packages: the
# flags `DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags` gives on
# Debian 12, less its -g/-O2 (the build types choose those):
#   stack protector (strong)             -fstack-protector-strong
#   fortified libc calls                 -D_FORTIFY_SOURCE=2 (needs optimisation)
#   format-string checks                 -Wformat -Werror=format-security
#   read-only relocations, bound at load -Wl,-z,relro -Wl,-z,now
#   position-independent executables     GCC's default on Debian (-fPIE, -pie)
# `hardening-check` and lintian read the result from the binaries (the
# packaging and LV2 tests check it).
#
# Not in the sanitizer build: its instrumentation does its own checking, and
# not for Windows: MinGW's linker already marks the DLL and the programs for
# ASLR, high-entropy addresses and NX (DEP) by default, which the Windows
# tests read from the PE headers.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT VELVET_SANITIZERS)
  add_compile_options(
    -fstack-protector-strong
    -Wformat -Werror=format-security
    $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
  set(VELVET_HARDENED ON)
else()
  set(VELVET_HARDENED OFF)
endif()

# Compiler settings shared by every target of the project.
add_library(sorvinex_flags INTERFACE)
target_compile_features(sorvinex_flags INTERFACE cxx_std_20)
if(MSVC)
  target_compile_options(sorvinex_flags INTERFACE /W4 /utf-8)
else()
  target_compile_options(sorvinex_flags INTERFACE -Wall -Wextra)
endif()
if(WIN32)
  target_compile_definitions(sorvinex_flags INTERFACE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
endif()

# Sanitizer build of core and platform: -DSORVINEX_SANITIZE=address,undefined
set(SORVINEX_SANITIZE "" CACHE STRING "Sanitizers for all targets (e.g. address,undefined or thread)")
if(SORVINEX_SANITIZE)
  target_compile_options(sorvinex_flags INTERFACE -fsanitize=${SORVINEX_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(sorvinex_flags INTERFACE -fsanitize=${SORVINEX_SANITIZE})
endif()

# Debian's hardening flags in every plain build, so that test.sh packages the build it tested
# (sanitizer and fuzz builds leave them out: the sanitizers replace what they guard).
if(NOT MSVC AND NOT WIN32 AND NOT SORVINEX_SANITIZE AND NOT SORVINEX_BUILD_FUZZ)
  target_compile_options(sorvinex_flags INTERFACE -fstack-protector-strong -Wformat
    -Werror=format-security $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  target_link_options(sorvinex_flags INTERFACE -Wl,-z,relro)
endif()

# Rebuilds of a fresh tree (worktrees, CI on a kept machine) reuse earlier objects.
find_program(SORVINEX_CCACHE ccache)
if(SORVINEX_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${SORVINEX_CCACHE})
endif()

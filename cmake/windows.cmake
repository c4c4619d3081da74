# The Windows build's libraries: GoogleTest and PCRE2 cross-built once into the cache by
# scripts/windows-deps.sh, and Scintilla's Win32 port from the sources fetched for Linux.
set(QUILLORY_WINDEPS "" CACHE PATH "Install prefix of the cross-built GoogleTest and PCRE2 (scripts/windows-deps.sh)")
if(NOT QUILLORY_WINDEPS OR NOT EXISTS "${QUILLORY_WINDEPS}/done")
    message(STATUS "Cross-building GoogleTest and PCRE2 into the cache (once; a few minutes)")
    execute_process(
        COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/scripts/windows-deps.sh"
        OUTPUT_VARIABLE deps OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE depsresult)
    if(NOT depsresult EQUAL 0 OR NOT EXISTS "${deps}/done")
        message(FATAL_ERROR "Cross-building the Windows libraries failed (scripts/windows-deps.sh)")
    endif()
    set(QUILLORY_WINDEPS "${deps}" CACHE PATH "Install prefix of the cross-built GoogleTest and PCRE2 (scripts/windows-deps.sh)" FORCE)
endif()

# Only the cross-built libraries are found: never the Linux .pc files or CMake packages.
list(APPEND CMAKE_FIND_ROOT_PATH "${QUILLORY_WINDEPS}")
set(ENV{PKG_CONFIG_LIBDIR} "${QUILLORY_WINDEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
find_package(PkgConfig REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8 libpcre2-16)
find_package(GTest REQUIRED CONFIG)

# quillory.exe's resources (manifest, icon, version) and the window tests' manifest.
enable_language(RC)

# Scintilla's Win32 port for the window, and its public headers for the core.
include(cmake/scintilla.cmake)

# A Release build keeps its optimisation and gains debug information, which app/ moves out of the
# shipped quillory.exe into quillory.exe.debug.
string(APPEND CMAKE_C_FLAGS_RELEASE " -g")
string(APPEND CMAKE_CXX_FLAGS_RELEASE " -g")

# Scintilla 5 with its Qt widget (Linux) or its Win32 port (Windows), from the sources that
# scripts/fetch-scintilla.sh unpacked into the cache folder. The library is built once (by
# cmake/scintilla/CMakeLists.txt) beside those sources and imported here, so a second build folder,
# or a clean clone, reuses it.
include(cmake/scintilla-sources.cmake)

get_filename_component(scintilla_cache "${SCINTILLA_DIR}" DIRECTORY)
if(WIN32)
    # The same cross compiler builds the port: the toolchain file goes along.
    set(scintilla_build "${scintilla_cache}/build-win32-mingw${CMAKE_CXX_COMPILER_VERSION}")
    set(scintilla_flags -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE})
else()
    set(scintilla_build "${scintilla_cache}/build-qt${Qt6_VERSION}-gcc${CMAKE_CXX_COMPILER_VERSION}")
    set(scintilla_flags -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})
endif()
set(scintilla_lib "${scintilla_build}/libscintilla.a")
file(LOCK "${scintilla_cache}/build.lock" GUARD FILE TIMEOUT 1200)
if(NOT EXISTS "${scintilla_lib}")
    message(STATUS "Building Scintilla into ${scintilla_build} (once; about a minute or two)")
    cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_SOURCE_DIR}/cmake/scintilla" -B "${scintilla_build}"
                -DSCINTILLA_DIR=${SCINTILLA_DIR} -DCMAKE_BUILD_TYPE=Release ${scintilla_flags}
        RESULT_VARIABLE result OUTPUT_QUIET)
    if(result EQUAL 0)
        execute_process(COMMAND "${CMAKE_COMMAND}" --build "${scintilla_build}" -j${cores}
                        RESULT_VARIABLE result OUTPUT_QUIET)
    endif()
    if(NOT result EQUAL 0 OR NOT EXISTS "${scintilla_lib}")
        message(FATAL_ERROR "Building Scintilla failed; see ${scintilla_build}")
    endif()
endif()
file(LOCK "${scintilla_cache}/build.lock" RELEASE)

add_library(scintilla STATIC IMPORTED GLOBAL)
if(WIN32)
    # Direct2D and DirectWrite are loaded at run time; these are what the port links against.
    set_target_properties(scintilla PROPERTIES
        IMPORTED_LOCATION "${scintilla_lib}"
        INTERFACE_INCLUDE_DIRECTORIES "${SCINTILLA_DIR}/include"
        INTERFACE_LINK_LIBRARIES "gdi32;user32;imm32;ole32;oleaut32;uuid;msimg32")
else()
    set_target_properties(scintilla PROPERTIES
        IMPORTED_LOCATION "${scintilla_lib}"
        INTERFACE_COMPILE_DEFINITIONS "SCINTILLA_QT=1"
        INTERFACE_SYSTEM_INCLUDE_DIRECTORIES
            "${SCINTILLA_DIR}/include;${SCINTILLA_DIR}/src;${SCINTILLA_DIR}/qt/ScintillaEditBase"
        INTERFACE_INCLUDE_DIRECTORIES
            "${SCINTILLA_DIR}/include;${SCINTILLA_DIR}/src;${SCINTILLA_DIR}/qt/ScintillaEditBase"
        INTERFACE_LINK_LIBRARIES "Qt6::Widgets;Qt6::Core5Compat")
endif()

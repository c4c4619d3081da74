# Builds Scintilla 5 and its Qt widget (ScintillaEditBase) as a static library from the
# sources that scripts/fetch-scintilla.sh unpacked into the cache folder.
set(SCINTILLA_DIR "" CACHE PATH "Folder of the unpacked Scintilla 5.3.3 sources (scintilla/)")
if(NOT SCINTILLA_DIR OR NOT EXISTS "${SCINTILLA_DIR}/include/Scintilla.h")
    execute_process(
        COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/scripts/fetch-scintilla.sh"
        OUTPUT_VARIABLE fetched OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE fetchresult)
    if(NOT fetchresult EQUAL 0 OR NOT EXISTS "${fetched}/include/Scintilla.h")
        message(FATAL_ERROR "Scintilla sources are missing: run scripts/setup.sh first")
    endif()
    set(SCINTILLA_DIR "${fetched}" CACHE PATH "Folder of the unpacked Scintilla 5.3.3 sources (scintilla/)" FORCE)
endif()

file(GLOB scintilla_core "${SCINTILLA_DIR}/src/*.cxx")
set(scintilla_qt
    "${SCINTILLA_DIR}/qt/ScintillaEditBase/PlatQt.cpp"
    "${SCINTILLA_DIR}/qt/ScintillaEditBase/ScintillaQt.cpp"
    "${SCINTILLA_DIR}/qt/ScintillaEditBase/ScintillaEditBase.cpp"
    "${SCINTILLA_DIR}/qt/ScintillaEditBase/ScintillaEditBase.h"
    "${SCINTILLA_DIR}/qt/ScintillaEditBase/ScintillaQt.h")
add_library(scintilla STATIC ${scintilla_core} ${scintilla_qt})
set_target_properties(scintilla PROPERTIES AUTOMOC ON POSITION_INDEPENDENT_CODE ON)
target_compile_definitions(scintilla PUBLIC SCINTILLA_QT=1 PRIVATE MAKING_LIBRARY=1)
target_include_directories(scintilla SYSTEM PUBLIC
    "${SCINTILLA_DIR}/include"
    "${SCINTILLA_DIR}/src"
    "${SCINTILLA_DIR}/qt/ScintillaEditBase")
target_compile_options(scintilla PRIVATE -w)
target_link_libraries(scintilla PUBLIC Qt6::Widgets Qt6::Core5Compat)

# The core needs only the message numbers of Scintilla's public C header.
add_library(scintillaheaders INTERFACE)
target_include_directories(scintillaheaders SYSTEM INTERFACE "${SCINTILLA_DIR}/include")

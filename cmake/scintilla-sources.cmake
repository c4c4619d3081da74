# Scintilla 5.3.3's sources, fetched into the cache by scripts/fetch-scintilla.sh (SCINTILLA_DIR),
# and the target for its public headers: the core needs only the message numbers of Scintilla.h.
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

add_library(scintillaheaders INTERFACE)
target_include_directories(scintillaheaders SYSTEM INTERFACE "${SCINTILLA_DIR}/include")

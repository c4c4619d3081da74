# What goes out to Windows users: quillory.exe with README.txt and the licence texts of what is
# linked into it, installed at the top of a folder; the "release" target stages that tree and makes
# from it the portable zip quillory-VERSION-win64.zip and the per-user installer
# quillory-VERSION-win64-setup.exe (app/windows/quillory.nsi, makensis). Meant for a Release build:
# scripts/release-windows.sh.

set(quilloryversion "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
set(windowsfiles "${CMAKE_BINARY_DIR}/windows-files")
file(MAKE_DIRECTORY "${windowsfiles}/licences")

# Text for Notepad and every other Windows reader: CR LF line ends.
function(windowstext out text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE "${windowsfiles}/${out}.new" "${text}")
    file(COPY_FILE "${windowsfiles}/${out}.new" "${windowsfiles}/${out}" ONLY_IF_DIFFERENT)
    file(REMOVE "${windowsfiles}/${out}.new")
endfunction()

function(windowscopy out from)
    if(NOT EXISTS "${from}")
        message(FATAL_ERROR "${from} is missing: the Windows release ships it as ${out}")
    endif()
    file(READ "${from}" text)
    windowstext("${out}" "${text}")
endfunction()

file(READ "${CMAKE_SOURCE_DIR}/app/windows/README.txt.in" readme)
string(CONFIGURE "${readme}" readme @ONLY)
windowstext(README.txt "${readme}")

# The licences of what the static link puts inside quillory.exe: Scintilla, PCRE2, the GCC runtime
# (libstdc++ and libgcc, under the GPL with its runtime library exception) and mingw-w64's runtime
# (its C runtime start-up and winpthreads).
windowscopy(licences/scintilla.txt "${SCINTILLA_DIR}/License.txt")
windowscopy(licences/pcre2.txt "${QUILLORY_WINDEPS}/licences/pcre2.txt")
set(gcccopyright /usr/share/doc/gcc-mingw-w64-base/copyright)
if(NOT EXISTS "${gcccopyright}")
    message(FATAL_ERROR "${gcccopyright} is missing (gcc-mingw-w64-base): it holds the GCC runtime library exception")
endif()
file(READ "${gcccopyright}" text)
string(REGEX MATCH "GCC RUNTIME LIBRARY EXCEPTION.*requirements of the license of GCC\\." exception "${text}")
if(NOT exception)
    message(FATAL_ERROR "The GCC runtime library exception was not found in ${gcccopyright}")
endif()
windowstext(licences/gcc-runtime-exception.txt
"quillory.exe is built with GCC and links in GCC's runtime libraries (libstdc++, libgcc). They are
licensed under the GNU General Public License, version 3, with the GCC Runtime Library Exception,
version 3.1, which allows the program to be distributed under terms of its own choice. The
exception follows.

${exception}
")
windowscopy(licences/mingw-w64.txt /usr/share/doc/mingw-w64-common/copyright)

install(FILES "${windowsfiles}/README.txt" DESTINATION .)
install(DIRECTORY "${windowsfiles}/licences" DESTINATION . FILES_MATCHING PATTERN "*.txt")

set(releasename "quillory-${quilloryversion}-win64")
set(stage "${CMAKE_BINARY_DIR}/stage")
find_program(MAKENSIS makensis)
if(NOT MAKENSIS)
    set(MAKENSIS makensis-is-missing)  # the release target says so when it runs
endif()
# The installer and its uninstaller show the program's own icon.
set(iconflag "")
if(EXISTS "${CMAKE_SOURCE_DIR}/app/quillory.ico")
    set(iconflag "-DICON=${CMAKE_SOURCE_DIR}/app/quillory.ico")
endif()
add_custom_target(release
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${stage}" "${releasename}.zip" "${releasename}-setup.exe"
    COMMAND "${CMAKE_COMMAND}" --install "${CMAKE_BINARY_DIR}" --prefix "${stage}"
    COMMAND "${CMAKE_COMMAND}" -E chdir "${stage}"
            "${CMAKE_COMMAND}" -E tar cf "${CMAKE_BINARY_DIR}/${releasename}.zip" --format=zip
            quillory.exe README.txt licences
    COMMAND "${MAKENSIS}" -V2 -INPUTCHARSET UTF8 "-DVERSION=${quilloryversion}" "-DSTAGE=${stage}"
            "-DOUTFILE=${CMAKE_BINARY_DIR}/${releasename}-setup.exe" ${iconflag}
            "${CMAKE_SOURCE_DIR}/app/windows/quillory.nsi"
    DEPENDS quillory quillory-sendto
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
    COMMENT "Making ${releasename}.zip and ${releasename}-setup.exe"
    VERBATIM)

# cmake -P script: installs BUILD_DIR into SCRATCH/prefix and checks what landed there and that it runs.
# Inputs: BUILD_DIR, BINDIR (where under the prefix the program goes: bin, or games for the Debian package),
# ASSETS_DIR (the build's assets tree), SCREENSHOTS_DIR (empty in a build without the window, which draws none),
# SCRATCH, SCRIPT, DESKTOP_FILE_VALIDATE and APPSTREAMCLI (empty or NOTFOUND: the desktop entry or the AppStream
# file is then not validated).
cmake_minimum_required(VERSION 3.25)

set(prefix "${SCRATCH}/prefix")
set(work "${SCRATCH}/work")
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${work}")

execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}${err}")
endif()

set(metainfo share/metainfo/com.quillmark.tunelet.metainfo.xml)
foreach(file ${BINDIR}/tunelet share/applications/tunelet.desktop share/icons/hicolor/scalable/apps/tunelet.svg
             ${metainfo} share/man/man6/tunelet.6)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "not installed: ${prefix}/${file}")
  endif()
endforeach()

# share/tunelet holds exactly the tree the build assembled, fonts list included, and the screenshots it drew.
file(GLOB_RECURSE built RELATIVE "${ASSETS_DIR}" "${ASSETS_DIR}/*")
if(SCREENSHOTS_DIR)
  foreach(shot freestyle.png learn-a-tune.png)
    if(NOT EXISTS "${SCREENSHOTS_DIR}/${shot}")
      message(FATAL_ERROR "the build drew no ${SCREENSHOTS_DIR}/${shot}")
    endif()
  endforeach()
  file(GLOB_RECURSE shots RELATIVE "${SCREENSHOTS_DIR}" "${SCREENSHOTS_DIR}/*")
  list(TRANSFORM shots PREPEND screenshots/)
  list(APPEND built ${shots})
endif()
file(GLOB_RECURSE installed RELATIVE "${prefix}/share/tunelet" "${prefix}/share/tunelet/*")
list(SORT built)
list(SORT installed)
if(NOT built STREQUAL installed)
  message(FATAL_ERROR "${prefix}/share/tunelet differs from ${ASSETS_DIR}")
endif()
foreach(file fonts.list sprites/spBackdrop.svg Audio/Instruments/pianoc.wav)
  if(NOT file IN_LIST installed)
    message(FATAL_ERROR "missing from ${prefix}/share/tunelet: ${file}")
  endif()
endforeach()

if(DESKTOP_FILE_VALIDATE)
  execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${prefix}/share/applications/tunelet.desktop"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # Its hints too: one that says the toy shows up twice in a menu is a fault a child's grown-up would see.
  if(NOT rc EQUAL 0 OR "${out}${err}" MATCHES "(error|warning|hint):")
    message(FATAL_ERROR "desktop-file-validate (${rc}):\n${out}${err}")
  endif()
endif()
if(APPSTREAMCLI)
  # Offline: nothing in the file is fetched. Any warning fails it as much as an error.
  execute_process(COMMAND "${APPSTREAMCLI}" validate --no-net "${prefix}/${metainfo}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate (${rc}):\n${out}${err}")
  endif()
endif()

# Run from a folder that is neither the prefix nor the build tree, with no --assets.
execute_process(COMMAND "${prefix}/${BINDIR}/tunelet" --headless --script "${SCRIPT}" --audio-out out.wav
                WORKING_DIRECTORY "${work}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "installed tunelet failed (${rc}):\n${out}${err}")
endif()
if(NOT EXISTS "${work}/out.wav")
  message(FATAL_ERROR "installed tunelet wrote no ${work}/out.wav")
endif()
# A sounding note proves the samples were found: some byte after the 44-byte header is not zero.
file(READ "${work}/out.wav" samples OFFSET 44 HEX)
if(NOT samples MATCHES "[1-9a-f]")
  message(FATAL_ERROR "${work}/out.wav is silent")
endif()

# With the installed assets moved away the program must still look in its prefix, not fall back to the
# build tree it was made in.
file(RENAME "${prefix}/share/tunelet" "${prefix}/share/tunelet-moved")
execute_process(COMMAND "${prefix}/${BINDIR}/tunelet" --headless --script "${SCRIPT}"
                WORKING_DIRECTORY "${work}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REAL_PATH "${prefix}" real_prefix)
set(expected "tunelet: --assets: no such directory '${real_prefix}/share/tunelet'\n")
if(NOT rc EQUAL 2 OR NOT err STREQUAL expected)
  message(FATAL_ERROR "without share/tunelet: exit ${rc}, stderr:\n${err}expected:\n${expected}")
endif()

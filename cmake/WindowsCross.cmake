# The Windows build made on Linux (cmake/mingw-w64.cmake): what the sources
# need of MinGW-w64, and wine as the emulator that runs the built programs,
# the tests among them (ctest's CMAKE_CROSSCOMPILING_EMULATOR).

# No min and max macros from <windows.h>; localtime_r and gmtime_r from
# MinGW-w64's <time.h>, which it gives on request.
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN _POSIX_THREAD_SAFE_FUNCTIONS)

if(NOT CMAKE_CROSSCOMPILING)
  return()
endif()

# The DLLs a built program needs beside it: the compiler's run-time
# libraries and the Windows Qt.
set(_vardolin_runtime_dirs "")
set(_vardolin_runtime_dlls "")
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
    # libwinpthread lives with the target's libraries, not the compiler's.
    find_file(found_${dll} ${dll} PATHS /usr/${triple}/lib /usr/x86_64-w64-mingw32/lib
              NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    set(found ${found_${dll}})
  endif()
  if(NOT EXISTS "${found}")
    message(FATAL_ERROR "The run-time library ${dll} of the MinGW-w64 tool chain is missing")
  endif()
  get_filename_component(dir ${found} DIRECTORY)
  list(APPEND _vardolin_runtime_dirs ${dir})
  list(APPEND _vardolin_runtime_dlls ${found})
endforeach()
get_filename_component(VARDOLIN_QT_PREFIX "${Qt6_DIR}/../../.." ABSOLUTE)
list(APPEND _vardolin_runtime_dirs ${VARDOLIN_QT_PREFIX}/bin)
list(REMOVE_DUPLICATES _vardolin_runtime_dirs)
set(VARDOLIN_RUNTIME_DLLS ${_vardolin_runtime_dlls} CACHE INTERNAL "")

find_program(VARDOLIN_WINE wine)
if(VARDOLIN_WINE)
  # wine finds the DLLs through WINEPATH (Windows paths: Z: is /).
  set(_winepath "")
  foreach(dir IN LISTS _vardolin_runtime_dirs)
    string(REPLACE "/" "\\\\" dir "Z:${dir}")
    list(APPEND _winepath "${dir}")
  endforeach()
  string(JOIN ";" VARDOLIN_WINEPATH ${_winepath})
  set(VARDOLIN_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  configure_file(${PROJECT_SOURCE_DIR}/tests/windows/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
                 @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                 GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
else()
  message(STATUS "wine not found: the Windows programs build, their tests do not run")
endif()

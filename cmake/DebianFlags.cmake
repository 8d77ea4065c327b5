# VARDOLIN_DEBIAN_FLAGS: compile and link with the flags that Debian builds
# its packages with, as dpkg-buildflags gives them with every hardening
# feature on (fortified functions, the strong stack protector, a read-only
# relocation table bound at start). The package is built this way; the
# development and test builds keep their own flags.
option(VARDOLIN_DEBIAN_FLAGS "Build with Debian's hardening flags from dpkg-buildflags (for the package)" OFF)
if(NOT VARDOLIN_DEBIAN_FLAGS)
  return()
endif()
find_program(VARDOLIN_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${VARDOLIN_DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
  endif()
  set(debian_${kind} "${flags}")
endforeach()
# Debian's -O2 and -g stand in for those of the build type.
set(CMAKE_CXX_FLAGS "${CMAKE_CXX_FLAGS} ${debian_CPPFLAGS} ${debian_CXXFLAGS}")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-DNDEBUG")
set(CMAKE_EXE_LINKER_FLAGS "${CMAKE_EXE_LINKER_FLAGS} ${debian_LDFLAGS}")
message(STATUS "Debian's build flags: ${debian_CPPFLAGS} ${debian_CXXFLAGS}; linker: ${debian_LDFLAGS}")

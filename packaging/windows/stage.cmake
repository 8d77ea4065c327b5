# Lays out the Windows program's folder (cmake -P, from the windows-folder
# target) and writes the installer's list of its files, so that the
# uninstaller removes exactly what was installed.
foreach(var STAGE VARDOLIN PROVISION QT_PREFIX RUNTIME_DLLS SOURCE FILE_LIST)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "stage.cmake needs ${var}")
  endif()
endforeach()

file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})

# What goes where (relative to the folder): the programs and every DLL they
# load, found beside them as Windows looks for DLLs.
set(files
  ".|${VARDOLIN}"
  ".|${PROVISION}"
  ".|${QT_PREFIX}/bin/Qt6Core.dll"
  ".|${QT_PREFIX}/bin/Qt6Gui.dll"
  ".|${QT_PREFIX}/bin/Qt6Widgets.dll"
  "platforms|${QT_PREFIX}/plugins/platforms/qwindows.dll"
  "styles|${QT_PREFIX}/plugins/styles/qwindowsvistastyle.dll"
)
foreach(dll IN LISTS RUNTIME_DLLS)
  list(APPEND files ".|${dll}")
endforeach()
file(GLOB translations ${SOURCE}/translations/*.ini)
# The program's own texts (built .qm files) and Qt's, where that Qt has them.
if(DEFINED QM_DIR AND NOT QM_DIR STREQUAL "")
  file(GLOB built ${QM_DIR}/vardolin_*.qm)
  list(APPEND translations ${built})
endif()
foreach(lang cs de pl)
  if(EXISTS ${QT_PREFIX}/translations/qtbase_${lang}.qm)
    list(APPEND translations ${QT_PREFIX}/translations/qtbase_${lang}.qm)
  endif()
endforeach()
foreach(translation IN LISTS translations)
  list(APPEND files "translations|${translation}")
endforeach()

set(installed "")
foreach(entry IN LISTS files)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 folder)
  list(GET parts 1 source)
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "Missing for the Windows folder: ${source}")
  endif()
  file(COPY ${source} DESTINATION ${STAGE}/${folder})
  get_filename_component(name ${source} NAME)
  # Without their debugging sections (libstdc++ alone carries 20 MB).
  if(STRIP AND name MATCHES "\\.(exe|dll)$")
    execute_process(COMMAND ${STRIP} --strip-debug ${STAGE}/${folder}/${name}
                    RESULT_VARIABLE stripped)
    if(NOT stripped EQUAL 0)
      message(FATAL_ERROR "${STRIP} failed on ${name}")
    endif()
  endif()
  if(folder STREQUAL ".")
    list(APPEND installed "${name}")
  else()
    list(APPEND installed "${folder}/${name}")
  endif()
endforeach()

# The licence, with Windows line ends so that Notepad shows its lines.
file(READ ${SOURCE}/LICENSE licence)
string(REPLACE "\r\n" "\n" licence "${licence}")
string(REPLACE "\n" "\r\n" licence "${licence}")
file(WRITE ${STAGE}/LICENSE.txt "${licence}")
list(APPEND installed LICENSE.txt)

# For the installer: one File and one Delete line per file, folders after.
set(nsh "; Written by packaging/windows/stage.cmake: the files of the folder.\n")
set(folders "")
string(APPEND nsh "!macro VARDOLIN_INSTALL_FILES\n")
foreach(path IN LISTS installed)
  get_filename_component(folder ${path} DIRECTORY)
  string(REPLACE "/" "\\" windows_path "${path}")
  string(REPLACE "/" "\\" windows_folder "${folder}")
  if(folder STREQUAL "")
    string(APPEND nsh "  SetOutPath \"$INSTDIR\"\n")
  else()
    string(APPEND nsh "  SetOutPath \"$INSTDIR\\${windows_folder}\"\n")
    list(APPEND folders ${windows_folder})
  endif()
  string(APPEND nsh "  File \"\${STAGE}\\${windows_path}\"\n")
endforeach()
string(APPEND nsh "  SetOutPath \"$INSTDIR\"\n!macroend\n!macro VARDOLIN_DELETE_FILES\n")
foreach(path IN LISTS installed)
  string(REPLACE "/" "\\" windows_path "${path}")
  string(APPEND nsh "  Delete \"$INSTDIR\\${windows_path}\"\n")
endforeach()
list(REMOVE_DUPLICATES folders)
foreach(folder IN LISTS folders)
  string(APPEND nsh "  RMDir \"$INSTDIR\\${folder}\"\n")
endforeach()
string(APPEND nsh "!macroend\n")
file(WRITE ${FILE_LIST} "${nsh}")
list(LENGTH installed count)
message(STATUS "Windows folder: ${count} files in ${STAGE}")

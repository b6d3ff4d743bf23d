# kstr_dos_program(<target> <DOS name>): the target's executable lands in the DOS folder
# under its DOS name (upper case, with its .EXE or .COM extension), and is installed there.
function(kstr_dos_program target dosname)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${dosname}
    SUFFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${KSTR_DOS_DIR})
  install(TARGETS ${target} RUNTIME DESTINATION ${KSTR_INSTALL_DOS_DIR})
  set_property(GLOBAL APPEND PROPERTY KSTR_DOS_TARGETS ${target})
endfunction()

# kstr_subdirectories(): adds every direct subfolder that has a CMakeLists.txt.
macro(kstr_subdirectories)
  file(GLOB _kstr_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _kstr_children)
  foreach(_kstr_child IN LISTS _kstr_children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_kstr_child}/CMakeLists.txt)
      add_subdirectory(${_kstr_child})
    endif()
  endforeach()
endmacro()

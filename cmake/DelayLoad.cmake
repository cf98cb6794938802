# Delay-loaded system DLLs. The program runs elevated from a user's Downloads folder, and
# a DLL that is not a KnownDLL would be looked for beside the exe first; so every such
# DLL is bound at its first call, after wWinMain has restricted the DLL search to the
# system folder (see app/DllSearch.h). The shipped exe's import table then names only
# KnownDLLs.
#
# mirel_delay_load(<target> <dll-base-name>...): links <target> to each DLL delay-loaded.

function(mirel_delay_load target)
  foreach(dll IN LISTS ARGN)
    if(MSVC)
      target_link_libraries(${target} PUBLIC ${dll} delayimp)
      target_link_options(${target} PUBLIC /DELAYLOAD:${dll}.dll)
      continue()
    endif()
    target_link_libraries(${target} PUBLIC ${CMAKE_BINARY_DIR}/delayload/lib${dll}_delay.a delayimp)
    mirel_make_delay_library(${dll})
  endforeach()
endfunction()

# mingw-w64: a delay-import library made from the toolchain's ordinary import library
# (its __imp_ symbols name every export) by dlltool, once per configure.
function(mirel_make_delay_library dll)
  set(out ${CMAKE_BINARY_DIR}/delayload/lib${dll}_delay.a)
  if(EXISTS ${out})
    return()
  endif()
  find_library(import_lib_${dll} NAMES lib${dll}.a REQUIRED NO_DEFAULT_PATH PATHS ${CMAKE_FIND_ROOT_PATH}/lib)
  execute_process(COMMAND ${CMAKE_NM} -g --defined-only ${import_lib_${dll}}
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE nm_result)
  if(NOT nm_result EQUAL 0)
    message(FATAL_ERROR "${CMAKE_NM} could not read ${import_lib_${dll}}")
  endif()
  # i686 decorates C names with a leading underscore (__imp__Name@8); x86_64 does not.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(imp_prefix "__imp__")
  else()
    set(imp_prefix "__imp_")
  endif()
  string(REGEX MATCHALL " I ${imp_prefix}[^\n]+" imports "${symbols}")
  set(def "LIBRARY ${dll}.dll\nEXPORTS\n")
  foreach(line IN LISTS imports)
    string(REPLACE " I ${imp_prefix}" "" name "${line}")
    string(APPEND def "  ${name}\n")
  endforeach()
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/delayload)
  file(WRITE ${CMAKE_BINARY_DIR}/delayload/${dll}.def "${def}")
  # -k: the DLL exports undecorated names; the program's references keep their @N.
  execute_process(COMMAND ${CMAKE_DLLTOOL} -k -d ${CMAKE_BINARY_DIR}/delayload/${dll}.def -y ${out}
                  RESULT_VARIABLE dlltool_result ERROR_VARIABLE dlltool_error)
  if(NOT dlltool_result EQUAL 0)
    message(FATAL_ERROR "${CMAKE_DLLTOOL} could not make ${out}: ${dlltool_error}")
  endif()
endfunction()

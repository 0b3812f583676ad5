# One static library per folder of src/. A folder's ui/ and widgets/ subfolders form its GUI
# library (flag GUI); everything else in the folder is core logic on Qt Core only.

option(KESTRAVA_USE_PCH "Precompiled headers for Qt and the JSON library (off: prove that every file includes what it uses)" ON)

option(KESTRAVA_WARNINGS_AS_ERRORS "Fail the build of our own targets on any compiler warning (CI and make test build with it)" ON)

# Warnings for our own targets (libraries, the program, tests, their support and benches); the
# build keeps them at zero, and with KESTRAVA_WARNINGS_AS_ERRORS a warning stops it. Designated
# initializers leave fields at their defaults on purpose, so missing initializers are not reported.
function(kestrava_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor
                                           -Woverloaded-virtual -Wcast-qual
                                           -Wno-missing-field-initializers)
  if(KESTRAVA_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Automatic moc does not notice a header that a re-glob adds: when a target's source list
# changes, its moc time stamp is dropped so that moc runs again.
function(kestrava_track_autogen_sources target)
  get_target_property(_srcs ${target} SOURCES)
  get_target_property(_bindir ${target} BINARY_DIR)
  string(MD5 _hash "${_srcs}")
  set(_stamp ${CMAKE_BINARY_DIR}/autogen_sources/${target}.txt)
  set(_old "")
  if(EXISTS ${_stamp})
    file(READ ${_stamp} _old)
  endif()
  if(NOT _old STREQUAL "${_hash}")
    file(WRITE ${_stamp} "${_hash}")
    file(REMOVE ${_bindir}/${target}_autogen/timestamp)
  endif()
endfunction()

# kestrava_layer(<library> <folder under src/> [GUI] LINKS <libraries it may use>...)
# A folder that has no sources yet still gives a library (an interface one), so that the
# graph can name every planned layer.
function(kestrava_layer name dir)
  cmake_parse_arguments(L "GUI" "" "LINKS" ${ARGN})
  set(_root ${CMAKE_SOURCE_DIR}/src/${dir})
  file(GLOB_RECURSE _all CONFIGURE_DEPENDS ${_root}/*.cpp ${_root}/*.h)
  set(_srcs "")
  foreach(_f ${_all})
    file(RELATIVE_PATH _rel ${_root} ${_f})
    if(_rel MATCHES "(^|/)(ui|widgets)/")
      set(_gui TRUE)
    else()
      set(_gui FALSE)
    endif()
    if((L_GUI AND _gui) OR (NOT L_GUI AND NOT _gui))
      list(APPEND _srcs ${_f})
    endif()
  endforeach()
  set(_cpp ${_srcs})
  list(FILTER _cpp INCLUDE REGEX "\\.cpp$")
  if(NOT _cpp)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${L_LINKS})
    return()
  endif()
  add_library(${name} STATIC ${_srcs})
  target_link_libraries(${name} PUBLIC ${L_LINKS})
  kestrava_warnings(${name})
  kestrava_track_autogen_sources(${name})
  if(KESTRAVA_USE_PCH)
    # One precompiled header per kind of layer, made by the first layer of that kind: each is
    # 150-350 MB, and a copy per layer filled small CI disks.
    if(L_GUI)
      set(_owner_property KESTRAVA_GUI_PCH_TARGET)
    else()
      set(_owner_property KESTRAVA_CORE_PCH_TARGET)
    endif()
    get_property(_owner GLOBAL PROPERTY ${_owner_property})
    if(_owner)
      target_precompile_headers(${name} REUSE_FROM ${_owner})
    elseif(L_GUI)
      target_precompile_headers(${name} PRIVATE
        <QtWidgets> <nlohmann/json.hpp> <optional> <string> <vector> <functional> <memory>)
      set_property(GLOBAL PROPERTY ${_owner_property} ${name})
    else()
      target_precompile_headers(${name} PRIVATE
        <QString> <QStringList> <QDateTime> <QTimeZone> <QDir> <QFile> <QFileInfo>
        <nlohmann/json.hpp> <fmt/format.h> <optional> <string> <vector> <map> <functional> <memory>)
      set_property(GLOBAL PROPERTY ${_owner_property} ${name})
    endif()
  endif()
endfunction()

# Writes what the layer check reads of the build into one file: every target
# of the project with its kind, folder, source files, include folders, direct
# link libraries and Qt-free mark, and the links of the imported targets it can
# see. Called once at the end of the top-level CMakeLists.txt, when every
# target has its final sources and links.
#
# One record a line, fields separated by tabs:
#   root <source tree>            build <build tree>
#   target <name> <TYPE> <folder> no-qt <name>
#   source <name> <path>          link <name> <item as CMake holds it>
#   include <name> <folder>       interface-include <name> <folder>
#   imported <name> <TYPE>        alias <name> <aliased target>
# Paths are relative to the source tree; files of the build tree are left out.
# Link items keep their generator expressions; the check unwraps them.

# A target's folders (or files) as paths relative to the source tree, without
# generator expressions and without anything outside it or inside the build.
function(_tessaro_layer_paths out base)
  set(result "")
  foreach(item IN LISTS ARGN)
    if(item MATCHES "^\\$<BUILD_INTERFACE:([^$<>]*)>$")
      set(item "${CMAKE_MATCH_1}")
    endif()
    if(item STREQUAL "" OR item MATCHES "\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH item BASE_DIRECTORY "${base}" NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${path}" NORMALIZE in_build)
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${path}" NORMALIZE in_source)
    if(in_build OR NOT in_source)
      continue()
    endif()
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${CMAKE_SOURCE_DIR}" OUTPUT_VARIABLE relative)
    if(relative STREQUAL "" OR relative STREQUAL ".")
      set(relative ".")
    endif()
    string(REGEX REPLACE "/$" "" relative "${relative}")
    list(APPEND result "${relative}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The value of a target property as a list (empty when unset).
function(_tessaro_layer_property out target property)
  get_target_property(value ${target} ${property})
  if(value MATCHES "-NOTFOUND$")
    set(value "")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(tessaro_write_layer_targets file)
  set(targets "")
  set(imported "")
  set(dirs "${CMAKE_SOURCE_DIR}")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(dir_targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(dir_imported DIRECTORY "${dir}" PROPERTY IMPORTED_TARGETS)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND targets ${dir_targets})
    list(APPEND imported ${dir_imported})
    list(APPEND dirs ${subdirs})
  endwhile()

  set(text "root\t${CMAKE_SOURCE_DIR}\nbuild\t${CMAKE_BINARY_DIR}\n")
  set(link_items "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    # Custom targets compile nothing and link nothing.
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    _tessaro_layer_paths(folder "${source_dir}" "${source_dir}")
    string(APPEND text "target\t${target}\t${type}\t${folder}\n")
    get_target_property(no_qt ${target} TESSARO_NO_QT)
    if(no_qt)
      string(APPEND text "no-qt\t${target}\n")
    endif()
    _tessaro_layer_property(sources ${target} SOURCES)
    _tessaro_layer_property(interface_sources ${target} INTERFACE_SOURCES)
    _tessaro_layer_paths(sources "${source_dir}" ${sources} ${interface_sources})
    foreach(source IN LISTS sources)
      string(APPEND text "source\t${target}\t${source}\n")
    endforeach()
    foreach(kind include interface-include)
      if(kind STREQUAL "include")
        _tessaro_layer_property(folders ${target} INCLUDE_DIRECTORIES)
      else()
        _tessaro_layer_property(folders ${target} INTERFACE_INCLUDE_DIRECTORIES)
      endif()
      _tessaro_layer_paths(folders "${source_dir}" ${folders})
      foreach(folder IN LISTS folders)
        string(APPEND text "${kind}\t${target}\t${folder}\n")
      endforeach()
    endforeach()
    _tessaro_layer_property(links ${target} LINK_LIBRARIES)
    _tessaro_layer_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
    foreach(item IN LISTS links interface_links)
      string(APPEND text "link\t${target}\t${item}\n")
      list(APPEND link_items "${item}")
    endforeach()
  endforeach()

  # Imported targets seen from here (those found in this folder or made
  # global), so a library reached through one counts in the closure.
  foreach(target IN LISTS imported)
    if(NOT TARGET ${target})
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    string(APPEND text "imported\t${target}\t${type}\n")
    _tessaro_layer_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
    foreach(item IN LISTS interface_links)
      string(APPEND text "link\t${target}\t${item}\n")
      list(APPEND link_items "${item}")
    endforeach()
  endforeach()

  # Names that are aliases of other targets.
  string(REGEX MATCHALL "[A-Za-z0-9_.+-]+(::[A-Za-z0-9_.+-]+)*" names "${link_items}")
  list(REMOVE_DUPLICATES names)
  foreach(name IN LISTS names)
    if(TARGET ${name})
      get_target_property(aliased ${name} ALIASED_TARGET)
      if(aliased)
        string(APPEND text "alias\t${name}\t${aliased}\n")
      endif()
    endif()
  endforeach()

  file(WRITE "${file}.new" "${text}")
  file(COPY_FILE "${file}.new" "${file}" ONLY_IF_DIFFERENT)
  file(REMOVE "${file}.new")
endfunction()

# Reads every quoted include of the app and fails when one points up or
# sideways between its areas.
#   cmake -DAPP_DIR=<dir holding src/ and main/> -DLAYERS=<layers> -P check_app_layers.cmake
# LAYERS lists the layers lowest first, separated by "|"; the areas of one
# layer by ","; the area "main" is APP_DIR/main, every other one a folder of
# APP_DIR/src. A file may include its own area and the areas of lower layers.
# Includes of anything else (the packages, Qt, the standard library) are not
# the app's areas and pass.
if(NOT APP_DIR OR NOT LAYERS)
  message(FATAL_ERROR "usage: cmake -DAPP_DIR=<dir> -DLAYERS=<a,b|c|...> -P check_app_layers.cmake")
endif()

string(REPLACE "|" ";" layer_list "${LAYERS}")
set(rank 0)
foreach(layer IN LISTS layer_list)
  string(REPLACE "," ";" areas "${layer}")
  foreach(area IN LISTS areas)
    set(rank_${area} ${rank})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${APP_DIR}
     ${APP_DIR}/src/*.h ${APP_DIR}/src/*.cpp ${APP_DIR}/main/*.h ${APP_DIR}/main/*.cpp)
list(SORT files)
set(faults 0)
foreach(file IN LISTS files)
  if(file MATCHES "^main/")
    set(area main)
  elseif(file MATCHES "^src/([^/]+)/")
    set(area ${CMAKE_MATCH_1})
  else()
    message(NOTICE "app/${file}: sources belong in an area folder")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  if(NOT DEFINED rank_${area})
    message(NOTICE "app/${file}: the area ${area} is in no layer")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  file(STRINGS ${APP_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "\"(([^\"/]+)/[^\"]*)\"" _ "${line}")
    set(path ${CMAKE_MATCH_1})
    set(target ${CMAKE_MATCH_2})
    if(NOT DEFINED rank_${target} OR target STREQUAL area)
      continue()
    endif()
    if(NOT rank_${target} LESS rank_${area})
      message(NOTICE "app/${file} includes \"${path}\": ${target} is not below ${area}")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()

list(LENGTH files count)
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) of the app point up or sideways (layers: app/CMakeLists.txt)")
endif()
message(STATUS "${count} files of the app include only lower layers")

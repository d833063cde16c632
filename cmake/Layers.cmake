# One static library per src/ folder: a layer that reaches above itself fails to link.

set(KESTROVA_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
                      -Wcast-qual -Wformat=2 -Wimplicit-fallthrough)
if(KESTROVA_WERROR AND NOT KESTROVA_SANITIZE)
  list(APPEND KESTROVA_WARNINGS -Werror)
endif()

if(KESTROVA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Applies our warnings to a target of our own (never to third-party code).
function(kestrova_warnings target)
  target_compile_options(${target} PRIVATE ${KESTROVA_WARNINGS})
endfunction()

# kestrova_layer(<name> [DEPS layer...] [LIBS target...])
# Sources are every .cpp/.h in the calling folder except main.cpp.
function(kestrova_layer name)
  cmake_parse_arguments(L "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  set(target kestrova_${name})
  set(deps)
  foreach(d IN LISTS L_DEPS)
    list(APPEND deps kestrova_${d})
  endforeach()
  if(cpp)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${deps} ${L_LIBS})
    # A section per function, so that the program's link can order them (src/app/CMakeLists.txt).
    target_compile_options(${target} PRIVATE -ffunction-sections)
    kestrova_warnings(${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${deps} ${L_LIBS})
  endif()
endfunction()

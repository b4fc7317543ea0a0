# lumivor_core: everything of the console program but main(), so tests link
# the real console. Its sources are the files of the console's folders; a new
# file joins by being placed in its folder.
set(LUMIVOR_CORE_DIRS console output surface playback editor platform)

function(lumivor_add_core)
  set(sources "")
  foreach(dir ${LUMIVOR_CORE_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h
         ${CMAKE_SOURCE_DIR}/${dir}/*.qrc)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_library(lumivor_core STATIC ${sources})
  target_include_directories(lumivor_core PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(lumivor_core PUBLIC tavrel Qt6::Widgets Threads::Threads ${CMAKE_DL_LIBS})
  # Extra system libraries of the platform layers (libftdi, libusb, ...).
  if(EXISTS ${CMAKE_SOURCE_DIR}/platform/libraries.cmake)
    include(${CMAKE_SOURCE_DIR}/platform/libraries.cmake)
  endif()
endfunction()

# Helpers that keep each area's CMake short.

# t1_glob_sources(<out-var> <dir>...): every .cpp/.h below the given folders.
function(t1_glob_sources out)
  set(all)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
    list(APPEND all ${found})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# t1_test(NAME <name> SOURCES <files...> LIBS <targets...> [GUI])
# One GoogleTest binary; each test case becomes its own CTest test.
# GUI tests get a QApplication, the others a QCoreApplication; both run
# headless and with a deadline per test. The test mains set T1_SOURCE_DIR
# and T1_SHARED_DIR (the shared test data beside the checkout) unless the
# environment already has them.
function(t1_test)
  cmake_parse_arguments(T "GUI" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_SOURCES)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${T_NAME} PRIVATE t1_test_main_gui)
  else()
    target_link_libraries(${T_NAME} PRIVATE t1_test_main_core)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} t1_test_support GTest::gtest GTest::gmock)
  # The compiled helpers (FakeClock, ...) build on the app: only for app tests.
  if("app_logic" IN_LIST T_LIBS OR "app" IN_LIST T_LIBS)
    target_link_libraries(${T_NAME} PRIVATE t1_test_app_support)
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# t1_add_subdirectories(<dir>): adds every direct subfolder that has a CMakeLists.txt.
function(t1_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true ${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Adds <dir> itself when it has a CMakeLists.txt.
function(qz_add_subdirs_if dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# Adds every immediate child folder of <dir> (relative to the current source folder, "."
# for itself) that has a CMakeLists.txt, in sorted order.
function(qz_add_child_dirs dir)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# Adds <dir> when it has a CMakeLists.txt of its own, else each of its child folders.
function(qz_add_subdirs dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  else()
    qz_add_child_dirs(${dir})
  endif()
endfunction()

# Android libutils / liblog from Debian live in <libdir>/android.
macro(qz_find_android_libs)
  set(_qz_android_dirs /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/android)
  find_library(ANDROID_UTILS_LIB utils PATHS ${_qz_android_dirs} NO_DEFAULT_PATH)
  find_library(ANDROID_LOG_LIB log PATHS ${_qz_android_dirs} NO_DEFAULT_PATH)
  find_library(ANDROID_CUTILS_LIB cutils PATHS ${_qz_android_dirs} NO_DEFAULT_PATH)
  if(ANDROID_UTILS_LIB AND NOT TARGET android::utils)
    add_library(android::utils UNKNOWN IMPORTED)
    set_target_properties(android::utils PROPERTIES IMPORTED_LOCATION ${ANDROID_UTILS_LIB}
      INTERFACE_INCLUDE_DIRECTORIES /usr/include/android)
  endif()
  if(ANDROID_LOG_LIB AND NOT TARGET android::log)
    add_library(android::log UNKNOWN IMPORTED)
    set_target_properties(android::log PROPERTIES IMPORTED_LOCATION ${ANDROID_LOG_LIB}
      INTERFACE_INCLUDE_DIRECTORIES /usr/include/android)
  endif()
  if(ANDROID_CUTILS_LIB AND NOT TARGET android::cutils)
    add_library(android::cutils UNKNOWN IMPORTED)
    set_target_properties(android::cutils PROPERTIES IMPORTED_LOCATION ${ANDROID_CUTILS_LIB}
      INTERFACE_INCLUDE_DIRECTORIES /usr/include/android)
  endif()
endmacro()

# qz_add_gtest(<name> SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s] [ENVIRONMENT var=value ...])
# Every test gets the label "unit" unless it says "e2e" (end-to-end tests run the real
# programs and are skipped on the cross build, where only unit tests run under qemu).
# ENVIRONMENT: extra variables for the program, when its tests run and when they are listed.
function(qz_add_gtest name)
  cmake_parse_arguments(T "SERIAL" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_ENVIRONMENT)
    # The listing at build time runs the program without CTest's environment, so the
    # variables are also set on the command line that runs it (under the emulator, if any).
    set(launcher ${CMAKE_COMMAND} -E env ${T_ENVIRONMENT})
    get_target_property(emulator ${name} CROSSCOMPILING_EMULATOR)
    if(emulator)
      list(APPEND launcher ${emulator})
    endif()
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} qz_testmain qz_testsupport GTest::gtest Threads::Threads)
  set(labels ${T_LABELS})
  if(NOT "e2e" IN_LIST labels)
    list(APPEND labels unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${T_TIMEOUT})
  # gtest_discover_tests flattens list-valued properties (labels, environment), so they are
  # set by a script of our own that CTest runs after the discovered list is read.
  set(props ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  # SERIAL: the test judges the picture against wall-clock pacing, so it runs with nothing beside it.
  if(T_SERIAL)
    set(serial TRUE)
  else()
    set(serial FALSE)
  endif()
  set(extra_env "")
  foreach(e IN LISTS T_ENVIRONMENT)
    string(APPEND extra_env ";${e}")
  endforeach()
  file(WRITE ${props}
    "foreach(t IN LISTS ${name}_TESTS)\n"
    "  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${labels}\" RUN_SERIAL ${serial}\n"
    "    ENVIRONMENT \"QZ_SIM_DEFAULT=${QZ_SIM_DEFAULT_BUILD_DIR};QZ_BUILD_DIR=${CMAKE_BINARY_DIR};QZ_SOURCE_DIR=${CMAKE_SOURCE_DIR}${extra_env}\")\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props})
endfunction()

# qz_sim_default_file(SOURCE <file> DEST <path-under-root> [DEPENDS <target>...])
# Places <file> at root/<path-under-root> of the default simulated device (build and install).
# All such files are collected by the target qz_sim_default, which is part of ALL.
function(qz_sim_default_file)
  cmake_parse_arguments(F "" "SOURCE;DEST" "DEPENDS" ${ARGN})
  if(NOT F_SOURCE OR NOT F_DEST)
    message(FATAL_ERROR "qz_sim_default_file: SOURCE and DEST are required")
  endif()
  get_filename_component(src ${F_SOURCE} ABSOLUTE)
  string(REGEX REPLACE "^/+" "" dest "${F_DEST}")
  set(out ${QZ_SIM_DEFAULT_BUILD_DIR}/root/${dest})
  get_filename_component(outdir ${out} DIRECTORY)
  set(deps ${src})
  if(F_DEPENDS)
    list(APPEND deps ${F_DEPENDS})
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src} ${out}
    DEPENDS ${deps}
    COMMENT "Default device: root/${dest}"
    VERBATIM)
  string(MAKE_C_IDENTIFIER "${dest}" id)
  set(tgt qz_sim_default_${id})
  add_custom_target(${tgt} DEPENDS ${out})
  if(NOT TARGET qz_sim_default)
    add_custom_target(qz_sim_default ALL)
  endif()
  add_dependencies(qz_sim_default ${tgt})
  get_filename_component(destdir ${dest} DIRECTORY)
  get_filename_component(destname ${dest} NAME)
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_DATADIR}/qz/sim-default/root/${destdir}
    RENAME ${destname})
endfunction()

# Every library target defined in <dir> and below, into <out>.
function(qz_collect_libraries dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  set(libs "")
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      list(APPEND libs ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(s IN LISTS subdirs)
    qz_collect_libraries(${s} sub)
    list(APPEND libs ${sub})
  endforeach()
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

# Coverage instrumentation for libFuzzer in every project library, so that a harness counts
# the edges of the parsers it reaches through them; only the harnesses link the fuzzer itself.
# Optimised like the harnesses (qz_add_fuzzer): at -O0 the instrumented per-sample and
# per-packet loops of the models cost milliseconds per input.
function(qz_instrument_libraries_for_fuzzing)
  qz_collect_libraries(${CMAKE_SOURCE_DIR} libs)
  foreach(t IN LISTS libs)
    target_compile_options(${t} PRIVATE -fsanitize=fuzzer-no-link -O1)
  endforeach()
endfunction()

# A program's C++ runtime linked into it: loading libstdc++ and libgcc_s is about a millisecond
# of every start. Only for programs whose other shared libraries are C: the media module brings
# the shared runtime along, and the few library types it shares at its entry are laid out alike
# by both and allocate with the same malloc. The sanitizers bring their own operator new and
# keep the shared runtime.
function(qz_program_runtime target)
  if(NOT QZ_SANITIZE AND NOT QZ_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()

# qz_library_soname(VAR LIBRARY): VAR is the name a program loads LIBRARY by (its soname), for
# the libraries the models load by their first use rather than link.
function(qz_library_soname var library)
  execute_process(COMMAND ${CMAKE_READELF} -d "${library}" OUTPUT_VARIABLE dynamic)
  string(REGEX MATCH "Library soname: \\[([^]]+)\\]" found "${dynamic}")
  if(NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "cannot read the library name of ${library}")
  endif()
  set(${var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# Shared target setup: warnings, sanitizers, one precompiled header, one dependency set.

option(KESTROVA_WERROR "Treat compiler warnings as errors" OFF)

function(kestrova_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(KESTROVA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Test drivers are compiled without optimisation: they exercise the optimised App library, and
# optimising their coroutine-heavy fixtures roughly doubles their compile time for nothing.
function(kestrova_test_code_defaults target)
  kestrova_target_defaults(${target})
  target_compile_options(${target} PRIVATE -O0)
endfunction()

# Record only the libraries a binary really uses: every library loaded at start is mapped and
# relocated before main() runs, and many that the app links have no user yet.
add_link_options(LINKER:--as-needed)

# LLVM's linker links a test bundle or App in about a third of the CPU time of the default one;
# without it the default linker is used.
find_program(KESTROVA_LLD NAMES ld.lld)
if(KESTROVA_LLD AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_link_options(-fuse-ld=lld)
endif()

if(KESTROVA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # clang 14's function-type check cannot compile coroutine frames.
    add_compile_options(-fno-sanitize=function)
  endif()
endif()

# Every library the application uses, linked once through this interface target so that all
# object libraries see the same definitions and can share one precompiled header.
add_library(kestrova_deps INTERFACE)
target_link_libraries(kestrova_deps INTERFACE
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Sql Qt6::Svg Qt6::Concurrent
  Qt6::PrintSupport Qt6::Pdf Qt6::PdfWidgets Qt6::Charts Qt6::Multimedia Qt6::MultimediaWidgets
  Qt6::TextToSpeech Qt6::Positioning Qt6::NetworkAuth Qt6::WebEngineWidgets Qt6::DBus
  QCoro6::Core QCoro6::Network qt6keychain ZXing::ZXing ZLIB::ZLIB
  PkgConfig::POPPLER_QT6 PkgConfig::TESSERACT PkgConfig::QRENCODE)
target_include_directories(kestrova_deps INTERFACE ${PROJECT_SOURCE_DIR}/app)

# A shared precompiled header is optional: it defeats the compiler cache between two checkouts
# (the header embeds its folder), and unity batches already parse the common headers once per batch.
if(KESTROVA_PCH)
  add_library(kestrova_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch_anchor.cpp)
  target_link_libraries(kestrova_pch PUBLIC kestrova_deps)
  kestrova_target_defaults(kestrova_pch)
  target_precompile_headers(kestrova_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/kestrova_pch.h)
endif()

function(kestrova_use_pch target)
  if(KESTROVA_PCH)
    target_precompile_headers(${target} REUSE_FROM kestrova_pch)
  endif()
endfunction()

# One object library per folder of app/; App combines them (kestrova_app_objects). With unity
# batches the folders' sources are gathered into one object library instead, so that a batch spans
# neighbouring folders: most folders hold fewer files than a batch, and every batch parses the Qt
# and coroutine headers and emits the shared template code once.
function(kestrova_add_module name)
  if(KESTROVA_UNITY)
    set(sources "")
    foreach(source IN LISTS ARGN)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE path)
      list(APPEND sources ${path})
    endforeach()
    set_property(GLOBAL APPEND PROPERTY KESTROVA_APP_SOURCES ${sources})
    return()
  endif()
  add_library(${name} OBJECT ${ARGN})
  target_link_libraries(${name} PUBLIC kestrova_deps)
  kestrova_target_defaults(${name})
  kestrova_use_pch(${name})
  set_property(GLOBAL APPEND PROPERTY KESTROVA_APP_MODULES ${name})
endfunction()

# Adds the object files of every module to `target`.
function(kestrova_app_objects target)
  get_property(sources GLOBAL PROPERTY KESTROVA_APP_SOURCES)
  if(sources)
    add_library(app_objects OBJECT ${sources})
    target_link_libraries(app_objects PUBLIC kestrova_deps)
    kestrova_target_defaults(app_objects)
    kestrova_use_pch(app_objects)
    set_property(GLOBAL APPEND PROPERTY KESTROVA_APP_MODULES app_objects)
  endif()
  get_property(modules GLOBAL PROPERTY KESTROVA_APP_MODULES)
  foreach(module IN LISTS modules)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${module}>)
  endforeach()
endfunction()

# kestrova_add_lazy_library(<name> SOURCES ... LIBS ...)
# A library of App's own that App loads from its folder on first use (platform/libraries/app_library.h),
# built beside App as lib<name>.so. It links App and the libraries only it needs; App must not
# name them. Everything that runs App depends on kestrova_lazy_libraries, which builds them all.
function(kestrova_add_lazy_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE App ${ARG_LIBS})
  # Named even where the library calls nothing of the C library itself (its code is all Qt calls),
  # as a distribution's checks expect of every shared object.
  target_link_options(${name} PRIVATE LINKER:--push-state,--no-as-needed,-lc,--pop-state)
  # The libraries declare no Qt meta-objects of their own: no moc pass to run.
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:App> AUTOMOC OFF)
  kestrova_target_defaults(${name})
  if(NOT TARGET kestrova_lazy_libraries)
    add_custom_target(kestrova_lazy_libraries)
  endif()
  add_dependencies(kestrova_lazy_libraries ${name})
  set_property(GLOBAL APPEND PROPERTY KESTROVA_LAZY_LIBRARIES ${name})
endfunction()

# moc follows every #include it can find, so each moc run read the whole of Qt and the C and C++
# standard library behind the header it was given: about 1.5 CPU s for each of the project's
# hundreds of moc runs, more than a tenth of a clean build. Every target runs moc through a
# wrapper that gives it only the project's own include folders (source and build trees): what moc
# generates for the project's classes names Qt's types but needs nothing it would learn from
# Qt's headers. The one exception is a property whose type is an enum of a Qt class, for which
# moc records that class's meta-object only if it has read it; a file that declares properties is
# therefore given Qt's folders as well. (Compared over every file the project runs moc on, the
# output is the same but for the includes that Qt's headers ask moc to add with Q_MOC_INCLUDE,
# which the project's sources do not need.)
function(kestrova_lean_moc)
  get_target_property(moc Qt6::moc LOCATION)
  if(NOT moc OR CMAKE_HOST_WIN32)
    return()
  endif()
  # Left out even where Qt's folders are kept: the compiler's own (the standard library).
  set(compiler_dirs "")
  foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    string(APPEND compiler_dirs "'-I${dir}'|")
  endforeach()
  string(APPEND compiler_dirs "'-I/nonexistent'")
  set(wrapper ${PROJECT_BINARY_DIR}/kestrova-moc)
  kestrova_write_script(${wrapper} [==[#!/bin/sh
# Runs moc with only the project's include folders, unless its input declares properties
# (generated by CMake).
properties=0
for arg do
  case "$arg" in
    *.h|*.hpp|*.cpp|*.cxx) [ -f "$arg" ] && grep -q Q_PROPERTY "$arg" && properties=1 ;;
  esac
done
for arg do
  shift
  case "$arg" in
    '-I@PROJECT_SOURCE_DIR@'|'-I@PROJECT_SOURCE_DIR@'/*|'-I@PROJECT_BINARY_DIR@'|'-I@PROJECT_BINARY_DIR@'/*) set -- "$@" "$arg" ;;
    @compiler_dirs@) ;;
    -I*) [ $properties = 1 ] && set -- "$@" "$arg" ;;
    *) set -- "$@" "$arg" ;;
  esac
done
exec '@moc@' "$@"
]==])
  kestrova_wrap_autogen_tool(AUTOMOC AUTOMOC_EXECUTABLE ${wrapper})
endfunction()

# rcc stamps every file's modification time into the generated source, so two checkouts of one
# commit generate different sources and the compiler cache never reuses them between folders. Every
# target runs rcc through a wrapper that stamps one fixed time (resources' times are never read).
function(kestrova_stable_rcc)
  get_target_property(rcc Qt6::rcc LOCATION)
  if(NOT rcc OR CMAKE_HOST_WIN32)
    return()
  endif()
  set(wrapper ${PROJECT_BINARY_DIR}/kestrova-rcc)
  kestrova_write_script(${wrapper} [==[#!/bin/sh
# Runs rcc with one fixed file time (generated by CMake).
QT_RCC_SOURCE_DATE_OVERRIDE=1 exec '@rcc@' "$@"
]==])
  kestrova_wrap_autogen_tool(AUTORCC AUTORCC_EXECUTABLE ${wrapper})
endfunction()

# Writes the executable script `path` from `content`, with the caller's @VARIABLES@ filled in; the
# file is rewritten only when its text changes, so what runs it is not rebuilt for nothing.
function(kestrova_write_script path content)
  file(CONFIGURE OUTPUT ${path}.in CONTENT "${content}" @ONLY)
  file(COPY_FILE ${path}.in ${path} ONLY_IF_DIFFERENT)
  file(CHMOD ${path} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
endfunction()

# Runs `wrapper` as the `tool_property` executable (AUTOMOC_EXECUTABLE, AUTORCC_EXECUTABLE) of every
# target of the project that has `switch` (AUTOMOC, AUTORCC) on.
function(kestrova_wrap_autogen_tool switch tool_property wrapper)
  kestrova_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(on ${target} ${switch})
    if(on)
      set_property(TARGET ${target} PROPERTY ${tool_property} ${wrapper})
    endif()
  endforeach()
endfunction()

function(kestrova_collect_targets dir out_var)
  get_directory_property(found DIRECTORY ${dir} BUILDSYSTEM_TARGETS)
  get_directory_property(subdirs DIRECTORY ${dir} SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    kestrova_collect_targets(${sub} sub_targets)
    list(APPEND found ${sub_targets})
  endforeach()
  set(${out_var} ${found} PARENT_SCOPE)
endfunction()

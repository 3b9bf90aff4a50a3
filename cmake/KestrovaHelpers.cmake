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

# Every outside library the application uses: what uses App (the host, the tests, the benchmarks)
# gets them all through kestrova_deps, with every layer's headers; App's layers link only their own.
add_library(kestrova_qt INTERFACE)
target_link_libraries(kestrova_qt INTERFACE
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Sql Qt6::Svg Qt6::Concurrent
  Qt6::PrintSupport Qt6::Pdf Qt6::PdfWidgets Qt6::Charts Qt6::Multimedia Qt6::MultimediaWidgets
  Qt6::TextToSpeech Qt6::Positioning Qt6::NetworkAuth Qt6::WebEngineWidgets Qt6::DBus
  QCoro6::Core QCoro6::Network qt6keychain ZXing::ZXing ZLIB::ZLIB
  PkgConfig::POPPLER_QT6 PkgConfig::TESSERACT PkgConfig::QRENCODE)
add_library(kestrova_deps INTERFACE)
target_link_libraries(kestrova_deps INTERFACE kestrova_qt)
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

# kestrova_add_layer(<name> FOLDER <folder of app/> [BELOW <library>] [LINKS ...] SOURCES ...)
# One layer of app/, or one row of the features layer: an object library of the sources (relative
# to the calling CMakeLists.txt) that links the library of the layer or row below it (PUBLIC, so
# with it everything below) and LINKS (target_link_libraries' own words: PUBLIC for what the
# layer's headers need, PRIVATE for what only its sources use). It includes from a folder of its own
# in the build tree holding links to its folder and to the folders below, never to app/ itself: a
# file that includes a layer above its own is not found and does not compile.
function(kestrova_add_layer name)
  cmake_parse_arguments(ARG "" "FOLDER;BELOW" "LINKS;SOURCES" ${ARGN})
  add_library(${name} OBJECT ${ARG_SOURCES})
  # moc needs nothing the layers below generate: without this every layer's moc pass, and with it
  # its compiles, would wait until the layer below had compiled.
  set_target_properties(${name} PROPERTIES AUTOGEN_ORIGIN_DEPENDS OFF)
  set(folders "")
  if(ARG_BELOW)
    get_target_property(folders ${ARG_BELOW} KESTROVA_LAYER_FOLDERS)
    target_link_libraries(${name} PUBLIC ${ARG_BELOW})
  endif()
  string(REGEX REPLACE "/$" "" own ${ARG_FOLDER})
  list(APPEND folders ${own})
  set_target_properties(${name} PROPERTIES KESTROVA_LAYER_FOLDERS "${folders}")
  set(root ${PROJECT_BINARY_DIR}/app/layers/${name})
  foreach(folder IN LISTS folders)
    cmake_path(GET folder PARENT_PATH parent)
    file(MAKE_DIRECTORY ${root}/${parent})
    if(NOT IS_SYMLINK ${root}/${folder})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/app/${folder} ${root}/${folder} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${name} PRIVATE ${root})
  if(ARG_LINKS)
    target_link_libraries(${name} ${ARG_LINKS})
  endif()
  # One precompiled header needs one set of definitions: with it every layer sees every module.
  if(KESTROVA_PCH)
    target_link_libraries(${name} PRIVATE kestrova_qt)
  endif()
  kestrova_target_defaults(${name})
  kestrova_use_pch(${name})
  set_property(GLOBAL APPEND PROPERTY KESTROVA_APP_LAYERS ${name})
  set_property(GLOBAL APPEND PROPERTY KESTROVA_APP_LAYER_FOLDERS "${own}/=${name}")
endfunction()

# kestrova_headers_only(<Qt module> ...): kestrova_headers_<module>, the module's headers without
# its library, for code that names its types but leaves every call to a library App loads on demand.
function(kestrova_headers_only)
  foreach(module IN LISTS ARGN)
    add_library(kestrova_headers_${module} INTERFACE)
    target_include_directories(kestrova_headers_${module} SYSTEM INTERFACE
      $<TARGET_PROPERTY:Qt6::${module},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
endfunction()

# Links the object files of every layer, and of the other object libraries named, into `target`,
# with what they link. The features layer's rows come last: the start-up path to the sign-in form
# lies in the other layers, and with its code packed together a start maps fewer pages of App
# (measured: 3.6 MB less resident at the form than with the rows in the layers' order).
function(kestrova_app_objects target)
  get_property(layers GLOBAL PROPERTY KESTROVA_APP_LAYERS)
  set(rows "")
  foreach(library IN LISTS layers)
    get_target_property(folders ${library} KESTROVA_LAYER_FOLDERS)
    list(GET folders -1 own)
    if(own MATCHES "^features/")
      list(APPEND rows ${library})
    else()
      target_link_libraries(${target} PRIVATE ${library})
    endif()
  endforeach()
  foreach(library IN LISTS ARGN rows)
    target_link_libraries(${target} PRIVATE ${library})
  endforeach()
endfunction()

# Writes <build>/app/layers.txt, "<folder or file of app/>=<library>" a line: which library compiles
# each file of app/, for the checks that compile files on their own with that library's flags.
function(kestrova_write_layer_map)
  get_property(pairs GLOBAL PROPERTY KESTROVA_APP_LAYER_FOLDERS)
  list(JOIN pairs "\n" lines)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/app/layers.txt CONTENT "${lines}\n")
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
  foreach(source IN LISTS ARG_SOURCES)
    cmake_path(ABSOLUTE_PATH source OUTPUT_VARIABLE path)
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${PROJECT_SOURCE_DIR}/app)
    set_property(GLOBAL APPEND PROPERTY KESTROVA_APP_LAYER_FOLDERS "${path}=${name}")
  endforeach()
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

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
  QCoro6::Core QCoro6::Network qt6keychain ZXing::ZXing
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

# One object library per folder of app/; App combines them.
function(kestrova_add_module name)
  add_library(${name} OBJECT ${ARGN})
  target_link_libraries(${name} PUBLIC kestrova_deps)
  kestrova_target_defaults(${name})
  kestrova_use_pch(${name})
  set_property(GLOBAL APPEND PROPERTY KESTROVA_APP_MODULES ${name})
endfunction()

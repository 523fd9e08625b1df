# The browser build (emcmake, scripts/build web): the game and what it needs, nothing else.
#
# ARBOLADA_WEB_PREFIX  the folder scripts/install-web-deps built the C libraries into (SDL2,
#                      Box2D, FreeType, SDL2_ttf, SDL2_image), with pkg-config files and links
#                      to the header-only libraries of the desktop packages (host-include/).
#
# The modules keep their find_package calls: the packages that the browser build gets another
# way are answered from the redirect folder, which find_package reads before anything else.
set(ARBOLADA_WEB_PREFIX "" CACHE PATH "Libraries built for the browser by scripts/install-web-deps")
if(NOT EXISTS "${ARBOLADA_WEB_PREFIX}/done")
    message(FATAL_ERROR "ARBOLADA_WEB_PREFIX must name the folder scripts/install-web-deps printed")
endif()
list(PREPEND CMAKE_PREFIX_PATH ${ARBOLADA_WEB_PREFIX})
list(PREPEND CMAKE_FIND_ROOT_PATH ${ARBOLADA_WEB_PREFIX})
set(ENV{PKG_CONFIG_LIBDIR} ${ARBOLADA_WEB_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(ARBOLADA_BENCH OFF CACHE BOOL "" FORCE)
set(BUILD_TESTING OFF CACHE BOOL "" FORCE)

# One source of C++ exceptions for both builds: the code catches a library's at its edge.
# WebAssembly's own exceptions (Chrome 95, Firefox 100, Safari 15.2; the tail calls below ask
# for more): no JavaScript frame between a throw and its catch, which also lets a suspended
# call (the browser's test program waiting for a transfer, tests/web/unit) unwind nothing.
add_compile_options(-fwasm-exceptions)
# Coroutines come from <experimental/coroutine> here (engine/core/coroutine.h); clang 14 warns
# that this form goes away in clang 15, whose libc++ has <coroutine>.
add_compile_options(-Wno-deprecated-experimental-coroutine)
# A coroutine that hands over to another (symmetric transfer: a task resuming its awaiter) is a
# tail call, which WebAssembly has as a feature of its own (Chrome 112, Firefox 121, Safari 18.2).
add_compile_options(-mtail-call)
add_link_options(-mtail-call)
add_link_options(-fwasm-exceptions)

function(arbolada_web_redirect name body)
    file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/${name}-config.cmake "${body}")
endfunction()

# Header-only: spdlog on fmt (as Debian builds it, fmt outside spdlog), nlohmann-json.
arbolada_web_redirect(spdlog "
if(NOT TARGET spdlog::spdlog)
    add_library(spdlog::spdlog INTERFACE IMPORTED)
    set_target_properties(spdlog::spdlog PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES ${ARBOLADA_WEB_PREFIX}/host-include
        INTERFACE_COMPILE_DEFINITIONS \"SPDLOG_HEADER_ONLY;FMT_HEADER_ONLY\")
endif()
set(spdlog_FOUND TRUE)
")
arbolada_web_redirect(nlohmann_json "
if(NOT TARGET nlohmann_json::nlohmann_json)
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES ${ARBOLADA_WEB_PREFIX}/host-include)
endif()
set(nlohmann_json_FOUND TRUE)
")
# The page has no OpenSSL: the social login, its only user, makes its secrets with the
# browser's random source and its own SHA-256 there (engine/base/sha256.cpp).
arbolada_web_redirect(openssl "
if(NOT TARGET OpenSSL::Crypto)
    add_library(OpenSSL::Crypto INTERFACE IMPORTED)
endif()
set(OpenSSL_FOUND TRUE)
")

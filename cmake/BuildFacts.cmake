# Build facts that a release sets at configure time. They end up in a generated header that the
# identity module reads. Trust in update packages (hosts and signing keys) is fixed here and
# cannot be changed at run time.

set(KESTRAVA_SITE_URL "" CACHE STRING
    "Root address of the maker's web site: https://host, no path, no trailing slash")
set(KESTRAVA_UPDATES_BASE_URL "" CACHE STRING
    "HTTPS address of the update folder, ending in /updates/ (empty: <site>/updates/)")
set(KESTRAVA_ALLOWED_UPDATE_HOSTS "" CACHE STRING
    "Semicolon-separated host names allowed to serve updates (empty: the site's host and www.<host>)")
set(KESTRAVA_TRUSTED_UPDATE_KEYS "" CACHE STRING
    "Semicolon-separated key_id=base64 raw Ed25519 public keys that may sign update packages")
option(KESTRAVA_PACKAGED_BUILD
       "Build the packaged program (off: a development build that runs against its source tree)" ON)

set(_kestrava_site "${KESTRAVA_SITE_URL}")
if(_kestrava_site)
  if(NOT _kestrava_site MATCHES "^https://[A-Za-z0-9.-]+$")
    message(FATAL_ERROR "KESTRAVA_SITE_URL must be https://<host> without path or trailing slash: ${_kestrava_site}")
  endif()
  string(REGEX REPLACE "^https://" "" _kestrava_site_host "${_kestrava_site}")
  string(TOLOWER "${_kestrava_site_host}" _kestrava_site_host)
  string(REGEX REPLACE "^www\\." "" _kestrava_site_host "${_kestrava_site_host}")
endif()

set(_kestrava_updates_url "${KESTRAVA_UPDATES_BASE_URL}")
if(NOT _kestrava_updates_url AND _kestrava_site)
  set(_kestrava_updates_url "${_kestrava_site}/updates/")
endif()

set(_kestrava_hosts "${KESTRAVA_ALLOWED_UPDATE_HOSTS}")
if(NOT _kestrava_hosts AND _kestrava_site)
  set(_kestrava_hosts "${_kestrava_site_host};www.${_kestrava_site_host}")
endif()
string(TOLOWER "${_kestrava_hosts}" _kestrava_hosts)

include(${CMAKE_CURRENT_LIST_DIR}/UpdateSettings.cmake)
kestrava_update_settings_problem(_kestrava_update_problem
  "${_kestrava_updates_url}" "${_kestrava_hosts}" "${KESTRAVA_TRUSTED_UPDATE_KEYS}")
if(_kestrava_update_problem)
  message(FATAL_ERROR "${_kestrava_update_problem}")
endif()

# Values reach C++ as string literals; reject anything that would need escaping.
foreach(_v IN ITEMS "${_kestrava_site}" "${_kestrava_updates_url}" "${_kestrava_hosts}" "${KESTRAVA_TRUSTED_UPDATE_KEYS}")
  if(_v MATCHES "[\"\\\\]")
    message(FATAL_ERROR "Build fact contains a quote or backslash: ${_v}")
  endif()
endforeach()

set(KESTRAVA_BF_SITE_URL "${_kestrava_site}")
set(KESTRAVA_BF_UPDATES_BASE_URL "${_kestrava_updates_url}")
set(KESTRAVA_BF_ALLOWED_UPDATE_HOSTS "${_kestrava_hosts}")
set(KESTRAVA_BF_TRUSTED_UPDATE_KEYS "${KESTRAVA_TRUSTED_UPDATE_KEYS}")
if(KESTRAVA_PACKAGED_BUILD)
  set(KESTRAVA_BF_PACKAGED_BUILD 1)
else()
  set(KESTRAVA_BF_PACKAGED_BUILD 0)
endif()

set(KESTRAVA_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(KESTRAVA_BUILD_FACTS_HEADER ${KESTRAVA_GENERATED_DIR}/kestrava_build_facts.h)
configure_file(${CMAKE_SOURCE_DIR}/cmake/kestrava_build_facts.h.in ${KESTRAVA_BUILD_FACTS_HEADER} @ONLY)

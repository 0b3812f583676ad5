# Checks of the update settings that a release sets at configure time. Settings that can never
# work (every update would be refused at run time) stop the configure with the reason instead of
# building a program that silently never updates. Used by BuildFacts.cmake and by a script test
# (tests/upd/update_settings_check.cmake, run with cmake -P).

# kestrava_update_settings_problem(<out-var> <folder-url> <hosts> <keys>)
#   <folder-url>: the update folder address, empty when the build has none
#   <hosts>: the allowed update hosts, a ;-list
#   <keys>: the trusted signing keys, a ;-list of key_id=base64
# Sets <out-var> to the first reason the settings cannot work, or to "" when they can.
function(kestrava_update_settings_problem out url hosts keys)
  set(allowed "")
  foreach(host IN LISTS hosts)
    string(STRIP "${host}" host)
    string(TOLOWER "${host}" host)
    if(NOT host STREQUAL "")
      list(APPEND allowed "${host}")
    endif()
  endforeach()

  if(NOT url STREQUAL "")
    if(NOT url MATCHES "^https://([^/?#]+)/updates/$")
      set(${out} "The update folder address must be https://<host>/updates/: ${url}" PARENT_SCOPE)
      return()
    endif()
    set(authority "${CMAKE_MATCH_1}")
    if(authority MATCHES "@")
      set(${out} "The update folder address must not carry user information: ${url}" PARENT_SCOPE)
      return()
    endif()
    set(host "${authority}")
    if(authority MATCHES "^([^:]+):([0-9]*)$")
      set(host "${CMAKE_MATCH_1}")
      if(NOT CMAKE_MATCH_2 STREQUAL "443")
        set(${out} "The update folder address must use port 443 (the updater refuses any other port): ${url}"
            PARENT_SCOPE)
        return()
      endif()
    elseif(authority MATCHES ":")
      set(${out} "The update folder address must name a host name: ${url}" PARENT_SCOPE)
      return()
    endif()
    string(TOLOWER "${host}" host)
    if(NOT host IN_LIST allowed)
      set(${out} "The update folder host ${host} is not in KESTRAVA_ALLOWED_UPDATE_HOSTS (${hosts}): the updater would refuse every update from it"
          PARENT_SCOPE)
      return()
    endif()
  endif()

  foreach(entry IN LISTS keys)
    string(STRIP "${entry}" entry)
    if(entry STREQUAL "")
      continue()
    endif()
    if(NOT entry MATCHES "^([^=]+)=(.*)$")
      set(${out} "A KESTRAVA_TRUSTED_UPDATE_KEYS entry must be key_id=base64: ${entry}" PARENT_SCOPE)
      return()
    endif()
    string(STRIP "${CMAKE_MATCH_1}" key_id)
    string(STRIP "${CMAKE_MATCH_2}" key)
    # 32 bytes in strict base64: 43 characters, the last carrying two zero bits, then one "=".
    string(LENGTH "${key}" key_length)
    if(key_id STREQUAL "" OR NOT key_length EQUAL 44 OR NOT key MATCHES "^[A-Za-z0-9+/]*[AEIMQUYcgkosw048]=$")
      set(${out} "The update signing key '${key_id}' is not the base64 of a 32-byte Ed25519 public key: ${key}"
          PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

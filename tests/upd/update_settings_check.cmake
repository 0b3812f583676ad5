# Run with cmake -P: update settings that can never work are refused with their reason; working
# ones pass. ctest runs it as update_settings.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/UpdateSettings.cmake)

set(key "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=")  # RFC 8032 test 1 public key
set(hosts "example.com;www.example.com")

# expect(<what> <url> <hosts> <keys> <reason regex, "" for none>)
function(expect what url hosts keys wanted)
  kestrava_update_settings_problem(problem "${url}" "${hosts}" "${keys}")
  if(wanted STREQUAL "")
    if(NOT problem STREQUAL "")
      message(SEND_ERROR "${what}: refused although it works: ${problem}")
    endif()
  elseif(NOT problem MATCHES "${wanted}")
    message(SEND_ERROR "${what}: wanted a reason matching '${wanted}', got '${problem}'")
  endif()
endfunction()

expect("nothing set" "" "" "" "")
expect("folder, host and key" "https://www.example.com/updates/" "${hosts}" "main=${key}" "")
expect("explicit port 443" "https://example.com:443/updates/" "${hosts}" "main=${key}" "")
expect("host in another case" "https://WWW.Example.com/updates/" " example.com ; WWW.EXAMPLE.COM " "" "")
expect("two keys, blanks around" "" "" " a=${key} ; b = ${key} " "")

expect("port 8443" "https://example.com:8443/updates/" "${hosts}" "" "must use port 443")
expect("empty port" "https://example.com:/updates/" "${hosts}" "" "must use port 443")
expect("host not allowed" "https://cdn.example.net/updates/" "${hosts}" "" "cdn.example.net is not in KESTRAVA_ALLOWED_UPDATE_HOSTS")
expect("no allowed hosts" "https://example.com/updates/" "" "" "is not in KESTRAVA_ALLOWED_UPDATE_HOSTS")
expect("sub-domain is not the host" "https://updates.example.com/updates/" "${hosts}" "" "is not in KESTRAVA_ALLOWED_UPDATE_HOSTS")
expect("user information" "https://me@example.com/updates/" "${hosts}" "" "user information")
expect("http" "http://example.com/updates/" "${hosts}" "" "must be https://<host>/updates/")
expect("other path" "https://example.com/Updates/" "${hosts}" "" "must be https://<host>/updates/")
expect("query" "https://example.com/updates/?x" "${hosts}" "" "must be https://<host>/updates/")

expect("31-byte key" "" "" "main=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==" "'main' is not the base64 of a 32-byte")
expect("33-byte key" "" "" "main=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA" "'main' is not the base64 of a 32-byte")
expect("padding bits set" "" "" "main=11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURp=" "not the base64")
expect("not base64" "" "" "main=11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcH-Ro=" "not the base64")
expect("hex, not base64" "" "" "main=d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a" "not the base64")
expect("no key id" "" "" "=${key}" "must be key_id=base64")
expect("no equals sign" "" "" "justakey" "must be key_id=base64")
expect("second key bad" "" "" "a=${key};b=short=" "'b' is not the base64")

# Run with cmake -DPROGRAM=<the program> -P: the libraries the program loads before its first
# instruction, its dependencies' included, hold neither libcurl nor OpenSSL. Both are loaded by
# their first use (src/net/curl_calls.h, src/net/openssl_calls.h); a link that brings either back
# slows every start. ctest runs it as start_libraries.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ldd "${PROGRAM}" OUTPUT_VARIABLE loaded ERROR_VARIABLE error RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "ldd ${PROGRAM} failed (${code}): ${error}")
endif()
if(NOT loaded MATCHES "libQt6Widgets")
  message(FATAL_ERROR "ldd listed none of the program's libraries:\n${loaded}")
endif()
foreach(library libcurl libssl libcrypto)
  if(loaded MATCHES "(^|[\n\t /])${library}\\.so")
    message(SEND_ERROR "${library} is loaded at start:\n${loaded}")
  endif()
endforeach()

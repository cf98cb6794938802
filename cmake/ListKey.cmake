# The public key the component list must be signed with, compiled into each program that
# runs the install (one generated source per program, so the test build can link a second
# program with the test key). Without a key the program does not ask for signatures.
set(MIREL_LIST_PUBLIC_KEY "" CACHE FILEPATH
    "PEM public key (ECDSA P-256) the component list must be signed with; empty: lists are not signed")

# mirel_list_key(<target> <pem file or empty>)
function(mirel_list_key target pem)
  set(MIREL_LIST_KEY_TEXT "")
  if(pem)
    if(NOT EXISTS "${pem}")
      message(FATAL_ERROR "list key ${pem} does not exist")
    endif()
    file(READ "${pem}" text)
    # A P-256 key with its curve named and its point uncompressed is 91 DER bytes whose
    # first 27 are always the same: 124 base64 digits beginning with these 36.
    string(REGEX REPLACE "[\r\n\t ]" "" digits "${text}")
    string(REGEX REPLACE "^-----BEGINPUBLICKEY-----([A-Za-z0-9+/=]*)-----ENDPUBLICKEY-----$" "\\1" body "${digits}")
    string(LENGTH "${body}" body_length)
    if(NOT body_length EQUAL 124 OR NOT body MATCHES "^MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE[A-Za-z0-9+/]+==$")
      message(FATAL_ERROR "list key ${pem} is not the PEM public key of an ECDSA P-256 key "
                          "(make one with: list-sign keygen KEY.pem)")
    endif()
    set(MIREL_LIST_KEY_TEXT "${text}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${pem}")
  endif()
  set(out ${CMAKE_BINARY_DIR}/generated/list_key/${target}.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/ListKey.cpp.in ${out} @ONLY)
  target_sources(${target} PRIVATE ${out})
endfunction()

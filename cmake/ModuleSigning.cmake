# Player module signatures. Each build tree makes its own Ed25519 signing key once (kept in the
# build tree, never in the repository), signs every module it builds into "<module>.so.sig", and
# hands that key's public half to the host's trust list. A deployment adds the DER public keys of
# its own signers with -DARVENKO_MODULE_TRUSTED_KEYS=key1.der;key2.der.
# Signature file: the signer's public key (DER SubjectPublicKeyInfo), then the 64-byte Ed25519
# signature of the module's file name, a line feed and the module file's bytes.

find_program(ARVENKO_OPENSSL openssl REQUIRED)
set(ARVENKO_MODULE_TRUSTED_KEYS "" CACHE STRING "DER public keys (files) of further trusted module signers")

set(ARVENKO_MODULE_SIGNING_DIR ${CMAKE_BINARY_DIR}/module-signing)
set(ARVENKO_MODULE_SIGNING_KEY ${ARVENKO_MODULE_SIGNING_DIR}/signing-key.pem)
set(ARVENKO_MODULE_SIGNING_PUBLIC ${ARVENKO_MODULE_SIGNING_DIR}/signing-key.pub.der)

if(NOT EXISTS ${ARVENKO_MODULE_SIGNING_KEY})
    file(MAKE_DIRECTORY ${ARVENKO_MODULE_SIGNING_DIR})
    execute_process(COMMAND ${ARVENKO_OPENSSL} genpkey -algorithm ed25519 -out ${ARVENKO_MODULE_SIGNING_KEY}
                    RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Cannot make the module signing key: ${result}")
    endif()
    file(CHMOD ${ARVENKO_MODULE_SIGNING_KEY} PERMISSIONS OWNER_READ OWNER_WRITE)
endif()
if(NOT EXISTS ${ARVENKO_MODULE_SIGNING_PUBLIC})
    execute_process(COMMAND ${ARVENKO_OPENSSL} pkey -in ${ARVENKO_MODULE_SIGNING_KEY} -pubout -outform DER
                            -out ${ARVENKO_MODULE_SIGNING_PUBLIC}
                    RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Cannot write the module signing key's public half: ${result}")
    endif()
endif()

# Signs the module target after every link (and relinks it when the way of signing changes, so
# no build tree keeps signatures of an older kind).
function(arvenko_sign_module target)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
                 ${PROJECT_SOURCE_DIR}/cmake/sign_module.cmake)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -DOPENSSL=${ARVENKO_OPENSSL} -DKEY=${ARVENKO_MODULE_SIGNING_KEY}
                -DPUBLIC_KEY=${ARVENKO_MODULE_SIGNING_PUBLIC} -DMODULE=$<TARGET_FILE:${target}>
                -P ${PROJECT_SOURCE_DIR}/cmake/sign_module.cmake
        VERBATIM)
endfunction()

# The trust list's keys as C++ initialisers ({0x30, 0x2a, ...}, one per key), for a generated source.
function(arvenko_trusted_key_initialisers outVariable)
    set(text "")
    foreach(keyFile ${ARVENKO_MODULE_SIGNING_PUBLIC} ${ARVENKO_MODULE_TRUSTED_KEYS})
        file(READ ${keyFile} hex HEX)
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
        string(APPEND text "    {${bytes}},\n")
    endforeach()
    set(${outVariable} "${text}" PARENT_SCOPE)
endfunction()
